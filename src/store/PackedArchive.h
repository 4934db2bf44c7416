#pragma once
// Named entries packed into one scrambled image: appended to a built
// screensaver (keyed by the executable in front of it) or forming a tank data
// file (keyed by a fixed table).
//
// Image layout (little-endian):
//   0            4       magic 123456
//   4            4       entry count n
//   8            4       total data bytes T
//   12           36 * n  directory: data offset (4), name (28, zero-terminated), size (4)
//   12 + 36n     T       entry data in directory order
//   12 + 36n + T 4       checksum: sum of all preceding bytes, modulo 2^32
// Stored form: bytes [0, L - 4) scrambled, the checksum word in clear.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace store {

class PackedArchive {
public:
    static constexpr uint32_t kMagic = 123456;
    static constexpr size_t kHeaderBytes = 12;
    static constexpr size_t kEntryBytes = 36;
    static constexpr size_t kNameField = 28;
    static constexpr size_t kMaxNameLength = 27;

    struct Entry {
        std::string name;
        std::span<const uint8_t> data;
    };

    // Copies bytes into a pending entry. Returns the entry count, or -1 (and
    // nothing is added) for a name longer than 27 characters.
    int Add(const void* bytes, size_t size, std::string_view name);
    int Add(std::span<const uint8_t> bytes, std::string_view name) {
        return Add(bytes.data(), bytes.size(), name);
    }
    // Lays out, checksums and scrambles the pending entries with the key.
    std::vector<uint8_t> Build(std::span<const uint8_t> key) const;

    // Unscrambles image in place (the caller keeps owning it) and reads its
    // directory. A wrong key or magic gives no entries, silently; a damaged
    // image (checksum, offsets or sizes outside it) gives no entries and a
    // message. Returns true when entries were read.
    bool Open(std::span<uint8_t> image, std::span<const uint8_t> key);

    // The first entry whose name matches without regard to case.
    std::optional<std::span<const uint8_t>> Find(std::string_view name) const;
    const std::vector<Entry>& Entries() const { return m_entries; }
    size_t Count() const { return m_entries.size() + m_pending.size(); }

    // The fixed key of tank data files.
    static std::span<const uint8_t> TankKey();

    static void Scramble(std::span<uint8_t> bytes, uint32_t checksum, std::span<const uint8_t> key);
    static void Unscramble(std::span<uint8_t> bytes, uint32_t checksum,
                           std::span<const uint8_t> key);
    static uint32_t Checksum(std::span<const uint8_t> bytes);

private:
    struct Pending {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Pending> m_pending;
    std::vector<Entry> m_entries;  // views into the opened image
};

}  // namespace store
