#pragma once
// The names of the fish species in the order of the species table, as the
// setup offers them for the twelve fish selections ("fishs1" ... "fishs12").
// Index 0 is no fish, index 1 "Random Selected Fish" (a random species each
// time the aquarium starts).

#include <array>
#include <cstdint>
#include <string_view>

namespace saver {

inline constexpr int32_t kSpeciesCount = 43;  // indices 0 to 42
inline constexpr int32_t kNoFish = 0;
inline constexpr int32_t kRandomFish = 1;

// "" for index 0.
const std::array<std::string_view, kSpeciesCount>& FishSpeciesNames();

}  // namespace saver
