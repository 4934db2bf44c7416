#pragma once
// The built-screensaver marker and the archive appended to a built screensaver.
//
// The program carries a marker string: a unique signature followed by "rog".
// The builder finds the signature in the program's own bytes and writes "SCR"
// over the three bytes after it; a program whose own copy reads "SCR" is a
// built screensaver and plays the archive appended to its file:
//   [program with the marker][scrambled archive image, L bytes][L, 4 bytes]
// The archive's key is the whole program part in front of it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace store {

enum class MarkerState { Absent, Unmarked, Marked };

// Where the marker's three state bytes lie in a program image, if anywhere.
std::optional<size_t> FindMarker(std::span<const uint8_t> program);
MarkerState ReadMarker(std::span<const uint8_t> program);
// Writes "SCR" (marked) or "rog" into the marker; false when there is none.
bool WriteMarker(std::span<uint8_t> program, bool marked);

// Whether this running program is marked (reads its own file once).
bool OwnProgramIsMarked();
std::string OwnExecutablePath();

// A built screensaver's file split into its parts.
struct SaverFile {
    std::vector<uint8_t> bytes;  // the whole file
    size_t imageOffset = 0;      // the archive image starts here
    size_t imageLength = 0;      // L

    std::span<uint8_t> Image() { return {bytes.data() + imageOffset, imageLength}; }
    std::span<const uint8_t> Key() const { return {bytes.data(), imageOffset}; }
};

// Splits a file read whole: L is its last 4 bytes; nothing when L does not fit.
std::optional<SaverFile> SplitSaverFile(std::vector<uint8_t> bytes);
std::optional<SaverFile> ReadSaverFile(const std::string& path);

}  // namespace store
