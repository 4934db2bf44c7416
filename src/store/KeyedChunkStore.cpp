/*
 * Implements the keyed blob store: slots hold a key and its bytes, and a negative key marks a free
 * slot. Set, Get and FindBlob work on slot order. WriteImage flattens the used slots into count,
 * directory and blobs, and all three serializers build on it. Load and LoadCompressed both end in
 * LoadChecked, which validates every size before copying and empties the store on failure.
 */
#include "store/KeyedChunkStore.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/ByteIo.h"
#include "platform/MessageBox.h"

namespace store {

uint32_t CompressedCapacity(uint32_t plainLength) {
    // The constant is the single-precision 1.1; the product and sum are formed
    // in extended precision before truncation toward zero.
    const long double factor = static_cast<long double>(1.1f);
    // Example: 1000 bytes give 1000 × 1.10000002384 + 16 = 1116.0000238, truncated to 1116.
    long double capacity = static_cast<long double>(plainLength) * factor + 16.0L;
    return static_cast<uint32_t>(capacity);
}

// The store starts with one free slot.
KeyedChunkStore::KeyedChunkStore() : m_slots(1) {}

void KeyedChunkStore::Set(int32_t key, const void* bytes, uint32_t size) {
    const auto* begin = static_cast<const uint8_t*>(bytes);
    // A null pointer copies nothing, and resize then zero-fills, so Set(key, nullptr, n) stores n
    // zero bytes.
    auto copy = [&](Slot& slot) {
        slot.key = key;
        slot.blob.assign(begin, begin + (begin != nullptr ? size : 0));
        slot.blob.resize(size);
    };
    // An existing key is replaced first. Otherwise the first free slot is reused, and only then
    // does the table grow, so directory order follows slot order, not key order.
    for (Slot& slot : m_slots) {
        if (slot.key >= 0 && slot.key == key) {
            copy(slot);
            return;
        }
    }
    for (Slot& slot : m_slots) {
        if (slot.key < 0) {
            copy(slot);
            return;
        }
    }
    copy(m_slots.emplace_back());
}

const uint8_t* KeyedChunkStore::Get(int32_t key, uint32_t* size) const {
    // Free slots carry negative keys, so a negative query must not match them.
    if (key < 0) {
        return nullptr;
    }
    for (const Slot& slot : m_slots) {
        if (slot.key == key) {
            if (size != nullptr) {
                *size = static_cast<uint32_t>(slot.blob.size());
            }
            // A zero-length blob is present: answer a valid pointer all the same.
            static const uint8_t kEmpty = 0;
            return slot.blob.empty() ? &kEmpty : slot.blob.data();
        }
    }
    return nullptr;
}

std::span<const uint8_t> KeyedChunkStore::GetSpan(int32_t key) const {
    uint32_t size = 0;
    const uint8_t* data = Get(key, &size);
    // An absent key gives a default span whose data() is null.
    return data != nullptr ? std::span<const uint8_t>(data, size) : std::span<const uint8_t>();
}

int32_t KeyedChunkStore::FindBlob(const void* bytes, uint32_t size) const {
    // The position counts only used slots, so it indexes Entries() and is not a key.
    int32_t position = 0;
    for (const Slot& slot : m_slots) {
        if (slot.key < 0) {
            continue;
        }
        if (slot.blob.size() == size &&
            (size == 0 || std::memcmp(slot.blob.data(), bytes, size) == 0)) {
            return position;
        }
        ++position;
    }
    return -1;
}

int32_t KeyedChunkStore::CountSequential() const {
    int32_t key = 0;
    // Example: with keys 0, 1 and 2 present and 3 absent, the result is 3.
    while (Has(key)) {
        ++key;
    }
    return key;
}

size_t KeyedChunkStore::PlainLength() const {
    // The 4 bytes hold the count, each used slot adds 8 directory bytes, and the blob bytes
    // follow. Example: blobs of 3 and 5 bytes give 4 + 16 + 8 = 28.
    size_t length = 4;
    for (const Slot& slot : m_slots) {
        if (slot.key >= 0) {
            length += 8 + slot.blob.size();
        }
    }
    return length;
}

void KeyedChunkStore::WriteImage(uint8_t* out) const {
    int32_t count = UsedCount();
    platform::PutU32(out, static_cast<uint32_t>(count));
    uint8_t* directory = out + 4;
    // The blobs start right after the directory. Both are written in the same slot order, so the
    // i-th entry describes the i-th blob. The out buffer must hold PlainLength() bytes.
    uint8_t* blobs = out + 4 + 8 * static_cast<size_t>(count);
    for (const Slot& slot : m_slots) {
        if (slot.key < 0) {
            continue;
        }
        platform::PutU32(directory, static_cast<uint32_t>(slot.key));
        platform::PutU32(directory + 4, static_cast<uint32_t>(slot.blob.size()));
        directory += 8;
        if (!slot.blob.empty()) {
            std::memcpy(blobs, slot.blob.data(), slot.blob.size());
            blobs += slot.blob.size();
        }
    }
}

const uint8_t* KeyedChunkStore::Serialize(uint32_t* length) {
    size_t plainLength = PlainLength();
    // Replacing the buffer invalidates any pointer an earlier Serialize returned.
    m_image = std::make_unique<uint8_t[]>(plainLength);
    WriteImage(m_image.get());
    if (length != nullptr) {
        *length = static_cast<uint32_t>(plainLength);
    }
    return m_image.get();
}

std::vector<uint8_t> KeyedChunkStore::SerializeToVector() const {
    std::vector<uint8_t> image(PlainLength());
    WriteImage(image.data());
    return image;
}

std::vector<uint8_t> KeyedChunkStore::SerializeCompressed(uint32_t* compressedLength) {
    m_image.reset();
    size_t plainLength = PlainLength();
    // The image is followed by kFillerBytes zero bytes, and the filler is compressed along with
    // it.
    std::vector<uint8_t> plain(plainLength + kFillerBytes, 0);
    WriteImage(plain.data());

    uint32_t capacity = CompressedCapacity(static_cast<uint32_t>(plainLength));
    // Readers size their output by the capacity field, and the stream gets the
    // same room. When it does not fit, the length field takes the capacity and
    // the block holds the stream as far as it went: the image comes first in
    // the stream and the filler after it, so readers still recover the image.
    std::vector<uint8_t> block(kHeaderBytes + capacity, 0);
    uLongf streamLength = capacity;
    int result = compress(block.data() + kHeaderBytes, &streamLength, plain.data(), plain.size());
    if (result != Z_OK) {
        streamLength = capacity;
    }
    block.resize(kHeaderBytes + streamLength);
    // The header is the stream length, then the capacity that readers use as their output limit.
    platform::PutU32(block.data(), static_cast<uint32_t>(streamLength));
    platform::PutU32(block.data() + 4, capacity);
    if (compressedLength != nullptr) {
        *compressedLength = static_cast<uint32_t>(streamLength);
    }
    return block;
}

bool KeyedChunkStore::Load(const uint8_t* image, size_t length) {
    Clear();
    return LoadChecked(image, length);
}

// The directory is walked once to sum the blob sizes in 64 bits, so large sizes cannot wrap. Bytes
// past the last blob are tolerated here, unlike in IsExactImage.
bool KeyedChunkStore::LoadChecked(const uint8_t* image, size_t length) {
    platform::ByteReader reader(image, length);
    int32_t count = reader.I32();
    bool ok = reader.Ok() && count >= 0 && count <= kMaxCount &&
              reader.Has(8 * static_cast<uint64_t>(count));
    // The directory and every blob must lie inside the image.
    uint64_t blobBytes = 0;
    for (int32_t i = 0; ok && i < count; ++i) {
        reader.I32();
        blobBytes += reader.U32();
    }
    ok = ok && reader.Has(blobBytes);
    if (!ok) {
        platform::ShowMessage("config corupt");
        m_slots.clear();
        return false;
    }
    m_slots.clear();
    // The checks passed, so the offsets below stay inside the image. Duplicate keys in a directory
    // become separate slots, and Get returns the first one.
    m_slots.resize(static_cast<size_t>(count));
    size_t blobOffset = 4 + 8 * static_cast<size_t>(count);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = image + 4 + 8 * static_cast<size_t>(i);
        Slot& slot = m_slots[static_cast<size_t>(i)];
        slot.key = static_cast<int32_t>(platform::GetU32(entry));
        uint32_t size = platform::GetU32(entry + 4);
        slot.blob.assign(image + blobOffset, image + blobOffset + size);
        blobOffset += size;
    }
    return true;
}

bool KeyedChunkStore::LoadCompressed(const uint8_t* block, size_t availableLength) {
    Clear();
    platform::ByteReader header(block, availableLength);
    uint32_t compressedLength = header.U32();
    uint32_t capacity = header.U32();
    // Fewer than 8 bytes cannot hold the header.
    if (!header.Ok()) {
        platform::ShowMessage("config corupt");
        m_slots.clear();
        return false;
    }
    // The header check guarantees at least 8 bytes, so the subtraction cannot wrap. The stream is
    // cut to whichever is smaller, the claimed length or the bytes actually present.
    size_t streamBytes = std::min<size_t>(compressedLength, availableLength - kHeaderBytes);

    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        platform::ShowMessage("config corupt");
        m_slots.clear();
        return false;
    }
    z.next_in = const_cast<uint8_t*>(block + kHeaderBytes);
    z.avail_in = static_cast<uInt>(streamBytes);

    // The output grows only as far as the image's own directory reaches:
    // first the count, then the directory, then the blobs it lists. The
    // stream's filler and whatever a damaged header claims are never made.
    std::vector<uint8_t> output;
    bool streamEnded = false;
    const auto inflateTo = [&](uint64_t wanted) {
        const size_t target = static_cast<size_t>(std::min<uint64_t>(wanted, capacity));
        while (!streamEnded && output.size() < target) {
            const size_t produced = output.size();
            // Each inflate call gets at most 1 MiB of fresh output, so the buffer grows only as
            // data actually arrives.
            const size_t chunk = std::min<size_t>(target - produced, 1u << 20);
            output.resize(produced + chunk);
            z.next_out = output.data() + produced;
            z.avail_out = static_cast<uInt>(chunk);
            const int result = inflate(&z, Z_NO_FLUSH);
            output.resize(produced + chunk - z.avail_out);
            // Stopping early, running out of input or a bad checksum all end
            // the stream; what was produced so far is used.
            if (result != Z_OK || (z.avail_out != 0 && z.avail_in == 0)) {
                streamEnded = true;
            }
        }
    };
    bool refused = false;
    inflateTo(4);
    if (output.size() >= 4) {
        const int32_t count = static_cast<int32_t>(platform::GetU32(output.data()));
        // An out-of-range count stops inflation, and LoadChecked then rejects the 4-byte output as
        // corrupt.
        if (count >= 0 && count <= kMaxCount) {
            const uint64_t directoryEnd = 4 + 8 * static_cast<uint64_t>(count);
            inflateTo(directoryEnd);
            if (output.size() >= directoryEnd) {
                uint64_t imageLength = directoryEnd;
                for (int32_t i = 0; i < count; ++i) {
                    // Each size field sits 4 bytes into its 8-byte directory entry, after the
                    // count. Example: with count 2, directoryEnd is 20 and the sizes lie at
                    // offsets 8 and 16.
                    imageLength += platform::GetU32(output.data() + 8 + 8 * static_cast<size_t>(i));
                }
                if (imageLength > kMaxInflatedImage) {
                    refused = true;
                } else {
                    inflateTo(imageLength);
                }
            }
        }
    }
    inflateEnd(&z);
    if (refused) {
        platform::ShowMessage("config corupt");
        m_slots.clear();
        return false;
    }
    // Truncated output, whether from a short stream or the capacity limit, fails LoadChecked's
    // size checks.
    return LoadChecked(output.data(), output.size());
}

void KeyedChunkStore::Clear() {
    m_image.reset();
    for (Slot& slot : m_slots) {
        slot.key = -1;
        slot.blob = {};
    }
    // The blobs are released and a single free slot remains, matching a new store.
    m_slots.resize(1);
}

std::vector<KeyedChunkStore::Entry> KeyedChunkStore::Entries() const {
    std::vector<Entry> entries;
    for (const Slot& slot : m_slots) {
        if (slot.key >= 0) {
            // The spans point into the slots and stay valid only until the store changes.
            entries.push_back({slot.key, std::span<const uint8_t>(slot.blob)});
        }
    }
    return entries;
}

int32_t KeyedChunkStore::UsedCount() const {
    return static_cast<int32_t>(
        std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.key >= 0; }));
}

bool KeyedChunkStore::IsExactImage(std::span<const uint8_t> image) {
    platform::ByteReader reader(image);
    int32_t count = reader.I32();
    if (!reader.Ok() || count < 0 || count > kMaxCount ||
        !reader.Has(8 * static_cast<uint64_t>(count))) {
        return false;
    }
    uint64_t blobBytes = 0;
    for (int32_t i = 0; i < count; ++i) {
        reader.I32();
        blobBytes += reader.U32();
    }
    // Example: one entry with a 3-byte blob is exact only at 4 + 8 + 3 = 15 bytes.
    return reader.Remaining() == blobBytes;
}

}  // namespace store
