#pragma once
// Finding a resource file (mesh, texture, music) that a stored path names,
// when it has moved: the path as given, then its file name in the known
// folders, each with the usual image extensions as alternatives. Names are
// matched without regard to case when the exact name is missing.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Runtime.h"

namespace store {

// Searches with the runtime's current search locations.
std::optional<std::string> FindResourceFile(std::string_view wanted);
std::optional<std::string> FindResourceFile(std::string_view wanted,
                                            const platform::SearchLocations& locations);

}  // namespace store
