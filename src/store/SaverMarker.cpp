/*
 * Finds, reads and flips the three state bytes that follow the marker signature in a program
 * image, and splits a built screensaver's file into its archive image and key. The signature is
 * rebuilt at run time from the marker array, so searching a program's bytes finds the array's
 * stored copy. OwnProgramIsMarked applies the same reading to this process's own executable and
 * keeps the answer.
 */
#include "store/SaverMarker.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/ByteIo.h"
#include "platform/Files.h"

namespace store {
namespace {

// The one copy of the marker in the program. The signature is long and odd
// enough not to occur by chance; "rog" after it is replaced by "SCR" in a
// built screensaver.
__attribute__((used)) volatile const char kMarker[] = "<<QLXM:saver-marker:9c41e7d2>>rog";
constexpr size_t kSignatureLength = sizeof(kMarker) - 1 - 3;

// Copies element by element because the marker is volatile. The three state bytes are left out, so
// the signature matches marked and unmarked programs alike.
std::string Signature() {
    std::string signature(kSignatureLength, '\0');
    for (size_t i = 0; i < kSignatureLength; ++i) {
        signature[i] = kMarker[i];
    }
    return signature;
}

}  // namespace

std::optional<size_t> FindMarker(std::span<const uint8_t> program) {
    std::string signature = Signature();
    auto it = std::search(program.begin(), program.end(), signature.begin(), signature.end(),
                          [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    if (it == program.end()) {
        return std::nullopt;
    }
    // The offset points just past the signature; a match whose three state bytes would run past
    // the end counts as no marker.
    size_t at = static_cast<size_t>(it - program.begin()) + kSignatureLength;
    if (at + 3 > program.size()) {
        return std::nullopt;
    }
    return at;
}

MarkerState ReadMarker(std::span<const uint8_t> program) {
    auto at = FindMarker(program);
    if (!at) {
        return MarkerState::Absent;
    }
    return std::memcmp(program.data() + *at, "SCR", 3) == 0 ? MarkerState::Marked
                                                            : MarkerState::Unmarked;
}

bool WriteMarker(std::span<uint8_t> program, bool marked) {
    auto at = FindMarker(program);
    if (!at) {
        return false;
    }
    std::memcpy(program.data() + *at, marked ? "SCR" : "rog", 3);
    return true;
}

std::string OwnExecutablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

bool OwnProgramIsMarked() {
    // Computed on the first call only; an unreadable executable or an empty path reads as not
    // marked.
    static const bool marked = [] {
        auto bytes = platform::ReadWholeFile(OwnExecutablePath());
        return bytes && ReadMarker(*bytes) == MarkerState::Marked;
    }();
    return marked;
}

std::optional<SaverFile> SplitSaverFile(std::vector<uint8_t> bytes) {
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    // Example: a 1000-byte file ending in L = 200 gives imageOffset 796 and a key of bytes 0..795,
    // while L = 0 gives an empty image.
    uint64_t length = platform::GetU32(bytes.data() + bytes.size() - 4);
    if (length > bytes.size() - 4) {
        return std::nullopt;
    }
    SaverFile file;
    file.imageLength = static_cast<size_t>(length);
    file.imageOffset = bytes.size() - 4 - file.imageLength;
    file.bytes = std::move(bytes);
    return file;
}

std::optional<SaverFile> ReadSaverFile(const std::string& path) {
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return SplitSaverFile(std::move(*bytes));
}

}  // namespace store
