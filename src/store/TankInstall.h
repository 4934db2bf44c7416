#pragma once
// Installing a tank data file ("*.NR") into the data folder.

#include <string>

#include "platform/Folders.h"

namespace store {

// Reads the tank file at path (one trailing double quote is dropped), checks
// that it opens with the tank key, writes its "pflash" entry, when it has one,
// beside it as <title>.bin, copies the file into the data folder and makes it
// the current tank (setting "AQ"). Messages: "Cant find:%s" for a missing
// file, "err 564 %d" (entry count) for a file that is not a tank.
bool InstallTank(std::string path, const platform::Folders& folders);

}  // namespace store
