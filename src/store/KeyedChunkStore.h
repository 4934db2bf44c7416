#pragma once
// The storage unit of every file and record: byte blobs filed under signed
// 32-bit keys, flattened to one little-endian image and optionally compressed
// with zlib. Stores nest: the image of one store is a blob of another.
//
// Plain image:
//   0            4          count (signed, 0..64000)
//   4            8 * count  directory: key (signed), size (unsigned) per used slot
//   4 + 8*count  sum sizes  the blobs, back to back, in directory order
// Compressed block:
//   0  4  compressed length of the zlib stream
//   4  4  capacity = truncate(plain length * 1.1f + 16)
//   8  .. zlib stream of the plain image followed by 1000 zero bytes
//
// Readers check every size against the bytes present: an image that does not
// hold what its directory claims is corrupt ("config corupt") and loads as an
// empty store.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace store {

class KeyedChunkStore {
public:
    static constexpr int32_t kMaxCount = 64000;
    static constexpr uint32_t kFillerBytes = 1000;
    static constexpr uint32_t kHeaderBytes = 8;
    // The largest plain image a compressed block may inflate to (512 MiB):
    // a block whose directory claims more is refused as "config corupt"
    // before anything beyond the directory is inflated.
    static constexpr uint64_t kMaxInflatedImage = 512ull * 1024 * 1024;

    KeyedChunkStore();

    // Files a copy of size bytes under key (key >= 0), replacing any blob the
    // key had; a new key takes the first free slot or grows the table.
    void Set(int32_t key, const void* bytes, uint32_t size);
    void Set(int32_t key, std::span<const uint8_t> bytes) {
        Set(key, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // The blob under key, or null (size left untouched) when absent. The pointer
    // stays valid until the key is set again or the store is cleared or loaded.
    const uint8_t* Get(int32_t key, uint32_t* size = nullptr) const;
    // The blob as a span; empty and false-y data() when absent.
    std::span<const uint8_t> GetSpan(int32_t key) const;
    bool Has(int32_t key) const { return Get(key) != nullptr; }

    // Position in slot order of the first used slot holding exactly these bytes, or -1.
    int32_t FindBlob(const void* bytes, uint32_t size) const;
    // The smallest non-negative key that is absent.
    int32_t CountSequential() const;

    // Builds the plain image into the store's own buffer; valid until the next
    // Serialize, Clear, Load, LoadCompressed or destruction.
    const uint8_t* Serialize(uint32_t* length);
    // The plain image as a new vector.
    std::vector<uint8_t> SerializeToVector() const;
    // The compressed block (8 header bytes + stream). compressedLength, when
    // given, receives the stream's length without the header.
    std::vector<uint8_t> SerializeCompressed(uint32_t* compressedLength = nullptr);

    // Rebuilds the store from a plain image of the given length. Returns false
    // (after "config corupt", store empty) when the image is corrupt.
    bool Load(const uint8_t* image, size_t length);
    bool Load(std::span<const uint8_t> image) { return Load(image.data(), image.size()); }
    // Rebuilds the store from a compressed block of availableLength bytes. The
    // stream may stop early or fail its checksum: the output produced is used.
    // Only the plain image is inflated (count, directory, then the blob bytes
    // the directory lists), never more than the capacity field or
    // kMaxInflatedImage.
    bool LoadCompressed(const uint8_t* block, size_t availableLength);
    bool LoadCompressed(std::span<const uint8_t> block) {
        return LoadCompressed(block.data(), block.size());
    }

    void Clear();

    // Used slots in slot order, for inspection tools.
    struct Entry {
        int32_t key;
        std::span<const uint8_t> blob;
    };
    std::vector<Entry> Entries() const;
    int32_t UsedCount() const;

    // Checks that image is a well-formed plain image that uses every byte:
    // count in range, directory and blobs inside, nothing left over.
    static bool IsExactImage(std::span<const uint8_t> image);

private:
    struct Slot {
        int32_t key = -1;  // negative marks a free slot
        std::vector<uint8_t> blob;
    };

    size_t PlainLength() const;
    void WriteImage(uint8_t* out) const;
    bool LoadChecked(const uint8_t* image, size_t length);

    std::vector<Slot> m_slots;
    std::unique_ptr<uint8_t[]> m_image;
};

// capacity = truncate(plainLength * 1.1f + 16), computed in extended precision.
uint32_t CompressedCapacity(uint32_t plainLength);

}  // namespace store
