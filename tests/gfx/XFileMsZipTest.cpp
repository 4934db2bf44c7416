// MSZIP blocks of compressed .x files: 32 KiB blocks, each inflated with the
// output so far as its dictionary, and the messages of damaged data.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gfx/xfile/MsZip.h"
#include "platform/ByteIo.h"

namespace gfx {
namespace {

std::vector<uint8_t> NoisyBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

struct Block {
    size_t offset;  // of its header, within the compressed body
    uint16_t plainSize;
    uint16_t packedSize;
};

std::vector<Block> Blocks(const std::vector<uint8_t>& body) {
    std::vector<Block> blocks;
    size_t at = 4;
    while (at + 4 <= body.size()) {
        Block block{at, static_cast<uint16_t>(body[at] | (body[at + 1] << 8)),
                    static_cast<uint16_t>(body[at + 2] | (body[at + 3] << 8))};
        blocks.push_back(block);
        at += 4 + block.packedSize;
    }
    return blocks;
}

TEST(XFileMsZip, RoundTripsDataOfManySizes) {
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{32767}, size_t{32768}, size_t{32769}, size_t{200000}}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> plain = NoisyBytes(size, static_cast<unsigned>(size));
        std::vector<uint8_t> packed = MsZipCompress(plain);
        EXPECT_EQ(platform::GetU32(packed.data()), size + 16);
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(MsZipDecompress(packed, out, error)) << error;
        EXPECT_EQ(out, plain);
        EXPECT_EQ(Blocks(packed).size(), (size + kMsZipWindow - 1) / kMsZipWindow);
    }
}

TEST(XFileMsZip, LaterBlocksReferBackIntoEarlierOnesThroughTheDictionary) {
    // The first block ends with 16 KiB of noise that the second block
    // repeats: the second block is then only a back-reference, which inflates
    // only with the first block as its dictionary.
    const size_t half = kMsZipWindow / 2;
    std::vector<uint8_t> noise = NoisyBytes(half, 7);
    std::vector<uint8_t> plain(half, 0);
    plain.insert(plain.end(), noise.begin(), noise.end());
    plain.insert(plain.end(), noise.begin(), noise.end());
    std::vector<uint8_t> packed = MsZipCompress(plain);
    auto blocks = Blocks(packed);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_GT(blocks[0].packedSize, half);
    EXPECT_LT(blocks[1].packedSize, 200);
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(MsZipDecompress(packed, out, error)) << error;
    EXPECT_EQ(out, plain);
}

TEST(XFileMsZip, DamagedDataFailsWithTheBlockAndItsOffset) {
    std::vector<uint8_t> plain(70000);
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<uint8_t>("abcdefgh"[i % 8] + (i / 5000));
    }
    const std::vector<uint8_t> good = MsZipCompress(plain);
    auto blocks = Blocks(good);
    ASSERT_EQ(blocks.size(), 3u);
    const size_t second = blocks[1].offset;
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({"no size field", {1, 2}, "ends before its size field"});
    {
        auto body = good;
        body.resize(second + 3);
        cases.push_back(
            {"cut block header", body,
             "block 1 at byte " + std::to_string(16 + second) + " is cut off in its header"});
    }
    {
        auto body = good;
        body.resize(second + 20);
        cases.push_back(
            {"cut block", body, "block 1 at byte " + std::to_string(16 + second) + " claims"});
    }
    {
        auto body = good;
        body[second + 4] = 'X';
        cases.push_back(
            {"signature", body,
             "block 1 at byte " + std::to_string(16 + second) + " has no CK signature"});
    }
    {
        auto body = good;
        body[second + 6] = 0xff;  // first deflate byte: an invalid block type
        cases.push_back({"deflate", body, "deflate error in compressed block 1"});
    }
    const std::string at = "compressed block 1 at byte " + std::to_string(16 + second);
    {
        auto body = good;
        body[second] = static_cast<uint8_t>(body[second] + 1);  // one byte more than it holds
        cases.push_back({"short block", body, at + " gives 32768 bytes instead of 32769"});
    }
    {
        auto body = good;
        body[second] = 0xff;  // 32767: one byte less than it holds
        body[second + 1] = 0x7f;
        cases.push_back({"long block", body, at + " does not end after its 32767 bytes"});
    }
    {
        // The block's stream cut in half, its size field saying so.
        auto body = good;
        uint16_t half = static_cast<uint16_t>(blocks[1].packedSize / 2);
        body[second + 2] = static_cast<uint8_t>(half);
        body[second + 3] = static_cast<uint8_t>(half >> 8);
        body.resize(second + 4 + half);
        cases.push_back({"cut stream", body, at + " is cut off after "});
    }
    {
        auto body = good;
        body.resize(blocks[2].offset);  // whole blocks missing at the end
        cases.push_back(
            {"missing blocks", body, "compressed data ends after 65552 of 70016 bytes"});
    }
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(MsZipDecompress(bad.body, out, error));
        EXPECT_NE(error.find(bad.message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace gfx
