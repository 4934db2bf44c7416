/*
 * Tests the JSON dump of keyed chunk stores. A sample store holding a nested store, a text, a long
 * blob and a zero integer is described in plain and in compressed form. A full dump is turned back
 * into the identical bytes, malformed JSON shapes are refused with an error naming the problem,
 * and byte runs that are no store image give no description.
 */
#include "StoreJson.h"

#include <gtest/gtest.h>

namespace {

using tool::Json;

// The entry sizes 12 and 6 count the terminating zero byte, since the literals are 11 and 5
// characters long; keys go in as 7, 2, 0, 9, and the first test expects the dump in that insertion
// order rather than sorted by key.
store::KeyedChunkStore SampleStore() {
    store::KeyedChunkStore inner;
    inner.Set(0, "Default Cam", 12);
    inner.Set(1, "\x01\x02\x03", 3);
    store::KeyedChunkStore outer;
    outer.Set(7, "hello", 6);
    outer.Set(2, inner.SerializeToVector());
    // One hundred bytes is more than the 64 a short dump spells out in hex, so this entry shows
    // the truncation.
    std::vector<uint8_t> big(100, 0xab);
    outer.Set(0, big);
    uint32_t zero = 0;
    outer.Set(9, &zero, 4);
    return outer;
}

TEST(StoreJson, DescribesNestedStoresTextsAndHex) {
    store::KeyedChunkStore store = SampleStore();
    auto json = tool::DescribeStoreFile(store.SerializeToVector(), /*full=*/false);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ((*json)["format"], "plain");
    const Json& entries = (*json)["entries"];
    // Index 0 is key 7, index 1 the nested store under key 2, index 2 the 100-byte blob, index 3
    // the zero integer, following insertion order.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0]["key"], 7);
    EXPECT_EQ(entries[0]["size"], 6);
    EXPECT_EQ(entries[0]["text"], "hello");
    EXPECT_EQ(entries[1]["store"]["entries"][0]["text"], "Default Cam");
    EXPECT_EQ(entries[1]["store"]["entries"][1]["hex"], "010203");
    // The short form keeps only the first 64 bytes, 128 hex digits, and marks the cut with "...".
    std::string shortHex;
    for (int i = 0; i < 64; ++i) {
        shortHex += "ab";
    }
    EXPECT_EQ(entries[2]["hex"], shortHex + "...");
    EXPECT_EQ(entries[3]["hex"], "00000000");  // a zero integer is not an empty store
}

TEST(StoreJson, CompressedFilesShowTheirCapacity) {
    store::KeyedChunkStore store = SampleStore();
    uint32_t plainLength = static_cast<uint32_t>(store.SerializeToVector().size());
    auto json = tool::DescribeStoreFile(store.SerializeCompressed(), false);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ((*json)["format"], "compressed");
    // The capacity reported is the one CompressedCapacity gives for the plain serialised length,
    // not the compressed size.
    EXPECT_EQ((*json)["capacity"], store::CompressedCapacity(plainLength));
}

// With full set every byte is in the dump, so StoreFromJson can rebuild the store; dumping the
// rebuilt store again also checks that the JSON form itself is stable.
TEST(StoreJson, FullDumpRebuildsTheSameBytes) {
    store::KeyedChunkStore store = SampleStore();
    auto json = tool::DescribeStoreFile(store.SerializeToVector(), /*full=*/true);
    ASSERT_TRUE(json.has_value());
    store::KeyedChunkStore rebuilt;
    std::string error;
    ASSERT_TRUE(tool::StoreFromJson(*json, rebuilt, error)) << error;
    EXPECT_EQ(rebuilt.SerializeToVector(), store.SerializeToVector());
    EXPECT_EQ(*tool::DescribeStoreFile(rebuilt.SerializeToVector(), true), *json);
}

TEST(StoreJson, RefusesMalformedShapes) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each case pairs a bad input with a fragment its error must contain: a truncated hex string
    // from a short dump points at --full, one hex digit is no whole byte, a 2-byte size clashes
    // with a text that takes 3 bytes with its terminator, and errors inside nested stores are
    // prefixed with the path of keys.
    const Case cases[] = {
        {R"({"entries": 3})", "entries"},
        {R"({"entries": [{"key": "a", "hex": ""}]})", "integer"},
        {R"({"entries": [{"key": -1, "hex": ""}]})", "out of range"},
        {R"({"entries": [{"key": 1, "hex": "abab..."}]})", "--full"},
        {R"({"entries": [{"key": 1, "hex": "0"}]})", "hexadecimal"},
        {R"({"entries": [{"key": 1}]})", "needs one of"},
        {R"({"entries": [{"key": 1, "text": "ab", "size": 2}]})", "size"},
        {R"({"entries": [{"key": 1, "text": ""}, {"key": 1, "text": ""}]})", "twice"},
        {R"({"entries": [{"key": 1, "store": {"entries": [{"key": 2}]}}]})", "key 1: key 2"},
    };
    for (const auto& c : cases) {
        store::KeyedChunkStore store;
        std::string error;
        EXPECT_FALSE(tool::StoreFromJson(Json::parse(c.json), store, error)) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " -> " << error;
    }
}

TEST(StoreJson, OtherBytesAreNotStoreFiles) {
    // An empty run, two short runs and 40 filler bytes; none of them may be taken for a store
    // image.
    const std::vector<uint8_t> notStores[] = {
        {}, {1, 2}, {5, 0, 0, 0, 1, 2, 3}, std::vector<uint8_t>(40, 0xee)};
    for (const auto& bytes : notStores) {
        EXPECT_FALSE(tool::DescribeStoreFile(bytes, false).has_value());
    }
}

}  // namespace
