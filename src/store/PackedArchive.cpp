/*
 * Builds and reads the scrambled archive image laid out in the header. Add copies entries into a
 * pending list. Build lays out the header, directory and data, sums the plain bytes, appends that
 * sum in clear and scrambles everything before it with a stream derived from the sum and the key.
 * Open reverses this in place on a buffer the caller owns, checks the sum and every directory
 * range, and keeps its entries as views into that buffer, so the buffer must outlive them.
 */
#include "store/PackedArchive.h"

#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

namespace store {
namespace {

// Mixed into every scrambling stream; builder and player share it.
constexpr uint32_t kMixConstant = 0x5175696cu;

// The fixed key of tank data files.
constexpr uint8_t kTankKeyTable[] = {
    0x4e, 0x65, 0x72, 0x75, 0x6c, 0x69, 0x61, 0x20, 0x74, 0x61, 0x6e, 0x6b, 0x9d, 0x31, 0xc7, 0x08,
    0x5a, 0xe2, 0x17, 0x93, 0x6b, 0xd0, 0x2f, 0xa4, 0x71, 0x0c, 0xb8, 0x46, 0xf5, 0x3e, 0x89, 0x12,
    0xcd, 0x64, 0x0f, 0xab, 0x58, 0xe7, 0x21, 0x9a, 0x36, 0xfc, 0x83, 0x1d, 0x70, 0xc2, 0x4b, 0xb5,
    0x07, 0x9e, 0x62, 0xd9, 0x2c, 0x85, 0xf1, 0x3a, 0xae, 0x15, 0x6d, 0xc9, 0x50, 0xe4, 0x28, 0x97,
};

// Four bytes of the combined checksum and key sum, least significant first; Scramble and
// Unscramble cycle through them by position.
struct Mix {
    uint8_t bytes[4];
};

// Both sides must derive the same four bytes, so the sum uses only the checksum, the constant and
// the key bytes, wrapping modulo 2^32; an empty key leaves checksum plus the constant.
Mix MixBytes(uint32_t checksum, std::span<const uint8_t> key) {
    uint32_t mix = checksum + kMixConstant;
    for (uint8_t b : key) {
        mix += b;
    }
    return Mix{{static_cast<uint8_t>(mix), static_cast<uint8_t>(mix >> 8),
                static_cast<uint8_t>(mix >> 16), static_cast<uint8_t>(mix >> 24)}};
}

// Repeats the key over the data; an empty key contributes zero instead of taking a modulo by zero.
uint8_t KeyByte(std::span<const uint8_t> key, size_t i) {
    return key.empty() ? 0 : key[i % key.size()];
}

}  // namespace

// The return value is Count(), which also counts the entries of an opened image, not only pending
// ones. A null pointer adds an entry with no bytes, whatever size says.
int PackedArchive::Add(const void* bytes, size_t size, std::string_view name) {
    if (name.size() > kMaxNameLength) {
        return -1;
    }
    const auto* begin = static_cast<const uint8_t*>(bytes);
    Pending entry;
    entry.name = std::string(name);
    if (begin != nullptr) {
        entry.bytes.assign(begin, begin + size);
    }
    m_pending.push_back(std::move(entry));
    return static_cast<int>(Count());
}

uint32_t PackedArchive::Checksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (uint8_t b : bytes) {
        sum += b;
    }
    return sum;
}

void PackedArchive::Scramble(std::span<uint8_t> bytes, uint32_t checksum,
                             std::span<const uint8_t> key) {
    Mix mix = MixBytes(checksum, key);
    uint8_t previous = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Each output byte also adds the previous output byte, so one change spreads to every
        // later byte. Example: plain 200 with mix byte 10, key byte 3 and no previous gives 213;
        // the next plain 5 with mix 20 and key 7 gives 5+20+7+213 = 245 modulo 256.
        bytes[i] = static_cast<uint8_t>(bytes[i] + mix.bytes[i % 4] + KeyByte(key, i) + previous);
        previous = bytes[i];
    }
}

void PackedArchive::Unscramble(std::span<uint8_t> bytes, uint32_t checksum,
                               std::span<const uint8_t> key) {
    Mix mix = MixBytes(checksum, key);
    uint8_t previous = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t scrambled = bytes[i];
        // Subtracts the same terms and chains on the stored byte, not the recovered one:
        // 245-20-7-213 = 5 undoes the second byte of the Scramble example.
        bytes[i] = static_cast<uint8_t>(scrambled - mix.bytes[i % 4] - KeyByte(key, i) - previous);
        previous = scrambled;
    }
}

std::vector<uint8_t> PackedArchive::Build(std::span<const uint8_t> key) const {
    std::vector<uint8_t> image;
    platform::ByteWriter writer(image);
    uint32_t total = 0;
    for (const Pending& entry : m_pending) {
        total += static_cast<uint32_t>(entry.bytes.size());
    }
    writer.U32(kMagic);
    writer.U32(static_cast<uint32_t>(m_pending.size()));
    writer.U32(total);
    // Data starts after the header and directory. With two entries of 100 and 50 bytes the first
    // offset is 12+72 = 84, the second 184, the checksum sits at 234 and the image is 238 bytes.
    uint32_t offset = static_cast<uint32_t>(kHeaderBytes + kEntryBytes * m_pending.size());
    for (const Pending& entry : m_pending) {
        writer.U32(offset);
        writer.FixedString(entry.name, kNameField);
        writer.U32(static_cast<uint32_t>(entry.bytes.size()));
        offset += static_cast<uint32_t>(entry.bytes.size());
    }
    for (const Pending& entry : m_pending) {
        writer.Bytes(entry.bytes.data(), entry.bytes.size());
    }
    // The checksum covers the plain bytes from header through data, before scrambling; it stays
    // unscrambled because Open needs it to rebuild the stream.
    uint32_t checksum = Checksum(image);
    writer.U32(checksum);
    Scramble(std::span<uint8_t>(image.data(), image.size() - 4), checksum, key);
    return image;
}

bool PackedArchive::Open(std::span<uint8_t> image, std::span<const uint8_t> key) {
    m_entries.clear();
    // At least a header and the trailing checksum word are needed.
    if (image.size() < kHeaderBytes + 4) {
        return false;
    }
    std::span<uint8_t> body = image.first(image.size() - 4);
    uint32_t checksum = platform::GetU32(image.data() + body.size());
    // Unscrambling happens in place before any check, so the caller's buffer is altered even when
    // Open then returns false.
    Unscramble(body, checksum, key);

    platform::ByteReader reader(body.data(), body.size());
    if (reader.U32() != kMagic) {
        return false;  // a wrong key or no archive: the callers report what they miss
    }
    uint32_t count = reader.U32();
    reader.U32();  // total data bytes: implied by the directory
    // Computed in 64 bits so that a huge count read from a wrong image cannot wrap.
    uint64_t dataStart = kHeaderBytes + uint64_t{kEntryBytes} * count;
    bool ok = Checksum(body) == checksum && reader.Has(uint64_t{kEntryBytes} * count);
    std::vector<Entry> entries;
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t offset = reader.U32();
        std::string name = reader.FixedString(kNameField);
        uint32_t size = reader.U32();
        // Each entry must start in the data area and end inside the body, so the trailing checksum
        // word is never part of an entry.
        ok = offset >= dataStart && uint64_t{offset} + size <= body.size();
        if (ok) {
            entries.push_back({name, std::span<const uint8_t>(body.data() + offset, size)});
        }
    }
    if (!ok) {
        platform::ShowMessage("Damaged archive: its directory or checksum does not match its data");
        return false;
    }
    // The new list replaces the old one only on success; every false return leaves m_entries
    // empty.
    m_entries = std::move(entries);
    return true;
}

std::optional<std::span<const uint8_t>> PackedArchive::Find(std::string_view name) const {
    for (const Entry& entry : m_entries) {
        if (platform::EqualsNoCase(entry.name, name)) {
            return entry.data;
        }
    }
    return std::nullopt;
}

std::span<const uint8_t> PackedArchive::TankKey() {
    return kTankKeyTable;
}

}  // namespace store
