/*
 * Checks KeyedChunkStore's plain image (a count word, one key and size pair per entry in first-set
 * order, then the blobs back to back), how it loads damaged images, and its compressed block: an
 * eight-byte header followed by a deflate stream. Helpers build the expected images word by word
 * and make compressed blocks whose streams carry long runs of zeros, so the loader's size bound
 * and memory use can be measured. The corrupt-input tests install a message recorder and load the
 * image, then check that the store is empty and still accepts new entries.
 */
#include "store/KeyedChunkStore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ByteIo.h"
#include "platform/MessageBox.h"

namespace {

using store::KeyedChunkStore;
using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A compressed block whose stream holds head, then zeros bytes of zeros,
// with the given capacity field. The zeros are deflated a megabyte at a
// time, so building a large stream needs little memory.
Bytes ZeroPaddedBlock(const Bytes& head, uint64_t zeros, uint32_t capacity) {
    // The stream is fed in pieces through one z_stream, so the whole payload never exists in
    // memory at once; level 1 keeps deflating hundreds of megabytes quick.
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 1), Z_OK);
    // The first eight bytes are reserved for the length and capacity words, written once the
    // stream size is known.
    Bytes block(8);
    Bytes out(1 << 16);
    const Bytes chunk(1 << 20, 0);
    // Output is drained 64 KB at a time; a completely filled buffer means deflate may hold more,
    // so the loop repeats until a call leaves space unused.
    const auto pump = [&](const uint8_t* data, size_t size, int flush) {
        z.next_in = const_cast<uint8_t*>(data);
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            block.insert(block.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
    };
    pump(head.data(), head.size(), Z_NO_FLUSH);
    // Zeros go in megabyte slices from one reused buffer; 256 MB takes 256 calls.
    for (uint64_t left = zeros; left > 0;) {
        const size_t now = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        pump(chunk.data(), now, Z_NO_FLUSH);
        left -= now;
    }
    // Z_FINISH with no input flushes what deflate still buffers and ends the stream.
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    // The length word counts only stream bytes, so the eight header bytes are subtracted.
    platform::PutU32(block.data(), static_cast<uint32_t>(block.size() - 8));
    platform::PutU32(block.data() + 4, capacity);
    return block;
}

// ru_maxrss is a high-water mark (kilobytes on Linux), so a difference of two readings shows how
// far a step raised the peak.
long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Expected plain image: each word in ByteWriter's U32 encoding, then the raw tail.
Bytes Image(std::initializer_list<uint32_t> words, const Bytes& tail = {}) {
    Bytes out;
    platform::ByteWriter writer(out);
    for (uint32_t w : words) {
        writer.U32(w);
    }
    writer.Bytes(tail.data(), tail.size());
    return out;
}

TEST(KeyedChunkStore, NewStoreSerialisesToFourZeroBytes) {
    KeyedChunkStore store;
    // Starts at 99 so the assertion proves that Serialize writes the length.
    uint32_t length = 99;
    const uint8_t* image = store.Serialize(&length);
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(Bytes(image, image + 4), Bytes(4, 0));

    KeyedChunkStore loaded;
    ASSERT_TRUE(loaded.Load(image, length));
    EXPECT_EQ(loaded.CountSequential(), 0);
    EXPECT_EQ(loaded.Get(0), nullptr);
    loaded.Set(3, Text("abc"));
    EXPECT_EQ(loaded.GetSpan(3).size(), 3u);
}

TEST(KeyedChunkStore, SerialisesInFirstSetOrder) {
    KeyedChunkStore store;
    store.Set(5, Text("five"));
    store.Set(0, Text("z"));
    store.Set(7, Text("seven!"));
    store.Set(5, Text("FIVE"));  // replacing keeps the slot
    // 39 bytes: count 3, pairs (5,4) (0,1) (7,6), then the blobs; key 5 keeps the first slot
    // though its blob was replaced last.
    EXPECT_EQ(store.SerializeToVector(), Image({3, 5, 4, 0, 1, 7, 6}, Text("FIVEzseven!")));
}

TEST(KeyedChunkStore, ShorterReplacementHasOnlyTheNewBytes) {
    KeyedChunkStore store;
    store.Set(1, Text("long blob"));
    store.Set(1, Text("ab"));
    uint32_t size = 0;
    const uint8_t* blob = store.Get(1, &size);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(std::memcmp(blob, "ab", 2), 0);
    // 14 bytes: the count word, one key-size pair and two blob bytes; nothing of the nine-byte
    // blob survives.
    EXPECT_EQ(store.SerializeToVector().size(), 4u + 8u + 2u);
}

TEST(KeyedChunkStore, AbsentKeyLeavesTheSizeUntouched) {
    KeyedChunkStore store;
    store.Set(1, Text("x"));
    // The sentinel shows that Get writes the size only when it finds the key.
    uint32_t size = 1234;
    EXPECT_EQ(store.Get(2, &size), nullptr);
    EXPECT_EQ(size, 1234u);
}

TEST(KeyedChunkStore, ZeroLengthBlobsArePresent) {
    KeyedChunkStore store;
    // A null pointer with zero length still creates an entry, and Get gives a non-null pointer for
    // it.
    store.Set(4, nullptr, 0);
    uint32_t size = 9;
    EXPECT_NE(store.Get(4, &size), nullptr);
    EXPECT_EQ(size, 0u);
    KeyedChunkStore loaded;
    ASSERT_TRUE(loaded.Load(store.SerializeToVector()));
    EXPECT_TRUE(loaded.Has(4));
}

TEST(KeyedChunkStore, CountSequentialStopsAtTheFirstGap) {
    KeyedChunkStore store;
    for (int key : {0, 1, 2, 4}) {
        store.Set(key, Text("v"));
    }
    // Key 3 is missing, so counting stops at 3 even though key 4 exists.
    EXPECT_EQ(store.CountSequential(), 3);
}

TEST(KeyedChunkStore, FindBlobAnswersPositionInSlotOrder) {
    KeyedChunkStore store;
    store.Set(10, Text("a.bmp"));
    store.Set(3, Text("b.bmp"));
    store.Set(20, Text("b.bmp"));
    // The answer is the slot position, not the key: key 3 sits in slot 1. The four-byte probe
    // fails because lengths must match too.
    EXPECT_EQ(store.FindBlob("b.bmp", 5), 1);
    EXPECT_EQ(store.FindBlob("a.bmp", 5), 0);
    EXPECT_EQ(store.FindBlob("a.bm", 4), -1);
}

TEST(KeyedChunkStore, ClearedStoreReusesFreeSlotsInOrder) {
    KeyedChunkStore store;
    store.Set(1, Text("a"));
    store.Set(2, Text("b"));
    store.Clear();
    EXPECT_FALSE(store.Has(1));
    store.Set(9, Text("c"));
    store.Set(8, Text("d"));
    // After Clear, keys 9 and 8 appear in the order they were set, with no trace of 1 and 2.
    EXPECT_EQ(store.SerializeToVector(), Image({2, 9, 1, 8, 1}, Text("cd")));
}

TEST(KeyedChunkStore, NestedStoresRoundTrip) {
    KeyedChunkStore inner;
    inner.Set(0, Text("node"));
    KeyedChunkStore outer;
    // A serialized store is an ordinary blob, so stores nest and reload from the outer entry's
    // span.
    outer.Set(100, inner.SerializeToVector());
    KeyedChunkStore loaded;
    ASSERT_TRUE(loaded.Load(outer.SerializeToVector()));
    KeyedChunkStore innerLoaded;
    ASSERT_TRUE(innerLoaded.Load(loaded.GetSpan(100)));
    EXPECT_EQ(innerLoaded.GetSpan(0).size(), 4u);
}

struct CorruptCase {
    const char* name;
    Bytes image;
};

TEST(KeyedChunkStore, CorruptImagesSayConfigCorruptAndLoadEmpty) {
    // Count 2 with one pair gives 12 bytes where the directory needs 20; the two sizes of
    // 0x80000000 sum to zero in 32-bit arithmetic.
    const CorruptCase cases[] = {
        {"count 64001", Image({64001})},
        {"negative count", Image({0xffffffffu})},
        {"shorter than the count", Bytes{1, 0}},
        {"directory past the end", Image({2, 1, 0})},
        {"blob past the end", Image({1, 1, 10}, Text("short"))},
        {"huge blob size", Image({1, 1, 0xfffffff0u})},
        {"sizes that wrap", Image({2, 1, 0x80000000u, 2, 0x80000000u}, Text("x"))},
    };
    for (const auto& c : cases) {
        platform::MessageRecorder messages;
        KeyedChunkStore store;
        // The earlier entry shows that a failed Load also discards what the store held.
        store.Set(1, Text("old"));
        EXPECT_FALSE(store.Load(c.image)) << c.name;
        EXPECT_TRUE(messages.Saw("config corupt")) << c.name;
        EXPECT_EQ(store.UsedCount(), 0) << c.name;
        EXPECT_EQ(store.SerializeToVector(), Bytes(4, 0)) << c.name;
        store.Set(2, Text("after"));
        EXPECT_TRUE(store.Has(2)) << c.name;
    }
}

TEST(KeyedChunkStore, CapacityIsTruncatedFromElevenTenths) {
    // Each value is n * 1.1 + 16 truncated: 22 gives 40.2, so 40; 4 gives 20.4, so 20.
    EXPECT_EQ(store::CompressedCapacity(22), 40u);
    EXPECT_EQ(store::CompressedCapacity(4), 20u);
    EXPECT_EQ(store::CompressedCapacity(0), 16u);
    // 1.1f is slightly above 1.1: 10 * 1.1f + 16 = 27.0000002 truncates to 27.
    EXPECT_EQ(store::CompressedCapacity(10), 27u);
    EXPECT_EQ(store::CompressedCapacity(1000000), 1100016u);
}

TEST(KeyedChunkStore, CompressedBlockOfATenByteBlob) {
    KeyedChunkStore store;
    store.Set(3, Text("0123456789"));
    uint32_t compressedLength = 0;
    Bytes block = store.SerializeCompressed(&compressedLength);
    ASSERT_EQ(block.size(), 8u + compressedLength);
    EXPECT_EQ(platform::GetU32(block.data()), compressedLength);
    // 40 is CompressedCapacity(22), the image being 4 + 8 + 10 bytes.
    EXPECT_EQ(platform::GetU32(block.data() + 4), 40u);

    // The stream holds the 22-byte image and 1000 zero bytes of filler.
    Bytes inflated(2000);
    uLongf inflatedLength = inflated.size();
    ASSERT_EQ(uncompress(inflated.data(), &inflatedLength, block.data() + 8, compressedLength),
              Z_OK);
    EXPECT_EQ(inflatedLength, 22u + 1000u);

    KeyedChunkStore loaded;
    ASSERT_TRUE(loaded.LoadCompressed(block));
    EXPECT_EQ(loaded.SerializeToVector(), store.SerializeToVector());
}

TEST(KeyedChunkStore, CompressedFileUpToEightBytesShortStillLoads) {
    KeyedChunkStore store;
    for (int key = 0; key < 50; ++key) {
        store.Set(key, Text("record " + std::to_string(key * 37)));
    }
    Bytes block = store.SerializeCompressed();
    // Cuts of zero through eight bytes from the end must each load to the identical image.
    for (size_t cut = 0; cut <= 8; ++cut) {
        KeyedChunkStore loaded;
        ASSERT_TRUE(loaded.LoadCompressed(block.data(), block.size() - cut)) << cut;
        EXPECT_EQ(loaded.SerializeToVector(), store.SerializeToVector()) << cut;
    }
}

TEST(KeyedChunkStore, IncompressibleImageStillRoundTrips) {
    KeyedChunkStore store;
    Bytes noise(20000);
    // A linear congruential step, keeping the top byte of each state, gives bytes deflate can
    // barely shrink, so the stream may exceed the image.
    uint32_t state = 12345;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 24);
    }
    store.Set(1, noise);
    KeyedChunkStore loaded;
    ASSERT_TRUE(loaded.LoadCompressed(store.SerializeCompressed()));
    EXPECT_EQ(loaded.SerializeToVector(), store.SerializeToVector());
}

TEST(KeyedChunkStore, DamagedCompressedBlocksLoadEmptyWithoutReadingPastTheEnd) {
    KeyedChunkStore store;
    store.Set(1, Text("a blob long enough to span some deflate output"));
    Bytes good = store.SerializeCompressed();

    // Five bytes cannot hold the eight-byte header.
    Bytes headerOnly(good.begin(), good.begin() + 5);
    Bytes lyingLength = good;
    platform::PutU32(lyingLength.data(), 0x7fffffff);
    Bytes hugeCapacity = good;
    platform::PutU32(hugeCapacity.data() + 4, 0xffffffffu);
    Bytes garbage = good;
    // XOR with 0x5a over every stream byte keeps the header but garbles the stream.
    for (size_t i = 8; i < garbage.size(); ++i) {
        garbage[i] ^= 0x5a;
    }
    Bytes truncatedHalf(good.begin(), good.begin() + 8 + (good.size() - 8) / 2);

    platform::MessageRecorder messages;
    for (const Bytes* bad : {&headerOnly, &garbage, &truncatedHalf}) {
        KeyedChunkStore loaded;
        EXPECT_FALSE(loaded.LoadCompressed(*bad));
        EXPECT_EQ(loaded.UsedCount(), 0);
    }
    // A lying length or capacity field does not matter while the stream is whole.
    for (const Bytes* odd : {&lyingLength, &hugeCapacity}) {
        KeyedChunkStore loaded;
        EXPECT_TRUE(loaded.LoadCompressed(*odd));
        EXPECT_EQ(loaded.SerializeToVector(), store.SerializeToVector());
    }
}

TEST(KeyedChunkStore, OnlyThePlainImageIsInflated) {
    // A three-byte store followed by 256 MB of zeros in the stream, and a
    // capacity field that would allow all of it: the zeros are never made.
    const Bytes image = Image({1, 7, 3}, Text("abc"));
    // A 15-byte image plus 256 MB of zeros, deflated to under 2 MB; inflating up to the capacity
    // field would allocate hundreds of megabytes.
    const Bytes bomb = ZeroPaddedBlock(image, 256ull << 20, 0xffffffffu);
    ASSERT_LT(bomb.size(), 2u << 20);
    const long before = PeakResidentKilobytes();
    KeyedChunkStore loaded;
    ASSERT_TRUE(loaded.LoadCompressed(bomb));
    // 64 * 1024 KB: the peak may rise by less than 64 MB, far below the 256 MB of zeros.
    EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024);
    EXPECT_EQ(loaded.SerializeToVector(), image);
}

TEST(KeyedChunkStore, ADirectoryClaimingMoreThanTheBoundIsRefused) {
    // The stream really holds the claimed blob: only the bound refuses it.
    const uint32_t claimed = static_cast<uint32_t>(KeyedChunkStore::kMaxInflatedImage);
    // The plain image would be 12 directory bytes plus the claimed blob, 12 bytes over
    // kMaxInflatedImage.
    const Bytes bomb = ZeroPaddedBlock(Image({1, 7, claimed}), claimed, 0xffffffffu);
    platform::MessageRecorder messages;
    KeyedChunkStore loaded;
    EXPECT_FALSE(loaded.LoadCompressed(bomb));
    EXPECT_EQ(loaded.UsedCount(), 0);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"config corupt"});
}

}  // namespace
