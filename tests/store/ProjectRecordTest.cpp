/*
 * Tests how ProjectRecord maps its fields to a KeyedChunkStore: Build writes fixed-size blobs
 * under fixed keys plus a key for each non-empty scene path, and FromStore or FromImage read them
 * back. An older layout with one header blob under key 0 is also read. Blobs too short for their
 * layout leave the defaults in place.
 */
#include "store/ProjectRecord.h"

#include <gtest/gtest.h>

#include "platform/ByteIo.h"
#include "platform/MessageBox.h"

namespace {

using store::ProjectRecord;

TEST(ProjectRecord, NewProjectHoldsTheFixedKeysAndNoScenes) {
    ProjectRecord record;
    store::KeyedChunkStore built = record.Build();
    std::vector<int32_t> keys;
    // Entries lists keys in slot order, so this also checks the order in which Build sets them.
    for (const auto& entry : built.Entries()) {
        keys.push_back(entry.key);
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3, 10, 11}));
    EXPECT_EQ(built.GetSpan(1).size(), 8u);
    EXPECT_EQ(built.GetSpan(2).size(), 840u);
    EXPECT_EQ(built.GetSpan(3).size(), 675u);
    EXPECT_EQ(built.GetSpan(11).size(), 255u);
    // Key 2 starts with the zero-terminated name; a float sits at offset 256.
    EXPECT_STREQ(reinterpret_cast<const char*>(built.GetSpan(2).data()), "Untitled Screen Saver");
    EXPECT_FLOAT_EQ(platform::GetF32(built.GetSpan(2).data() + 256), 10.0f);
    EXPECT_FLOAT_EQ(platform::GetF32(built.GetSpan(1).data()), 60.0f);
}

TEST(ProjectRecord, RoundTripsEveryField) {
    ProjectRecord record;
    record.valueA = 12.5f;
    record.valueB = 77;
    record.name = "Coral Reef";
    record.sequenceKeysPerSecond = 4.0f;
    record.musicPath = "/music/reef.mid";
    record.author = "A. Uthor";
    record.authorAddress = "author@example.org";
    record.screensaverId = 1201;
    record.sceneLevel = 3;
    record.setupMovie = "setup.swf";
    record.previewMovie = "preview.swf";
    record.sequenceTrack = {1, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    record.outputPath = "/out/Reef.NR";
    record.scenePaths[0] = "/scenes/a.X2";
    record.scenePaths[3] = "/scenes/d.X2";

    std::vector<uint8_t> image = record.Build().SerializeToVector();
    auto loaded = ProjectRecord::FromImage(image);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->valueA, 12.5f);
    EXPECT_EQ(loaded->valueB, 77u);
    EXPECT_EQ(loaded->name, "Coral Reef");
    EXPECT_EQ(loaded->sequenceKeysPerSecond, 4.0f);
    EXPECT_EQ(loaded->musicPath, "/music/reef.mid");
    EXPECT_EQ(loaded->author, "A. Uthor");
    EXPECT_EQ(loaded->authorAddress, "author@example.org");
    EXPECT_EQ(loaded->screensaverId, 1201);
    EXPECT_EQ(loaded->sceneLevel, 3);
    EXPECT_EQ(loaded->setupMovie, "setup.swf");
    EXPECT_EQ(loaded->previewMovie, "preview.swf");
    EXPECT_EQ(loaded->sequenceTrack, record.sequenceTrack);
    EXPECT_EQ(loaded->outputPath, "/out/Reef.NR");
    EXPECT_EQ(loaded->scenePaths[0], "/scenes/a.X2");
    EXPECT_EQ(loaded->scenePaths[3], "/scenes/d.X2");
    EXPECT_EQ(loaded->scenePaths[1], "");
    // Scene paths come first, in slot order.
    store::KeyedChunkStore built = record.Build();
    // Scene slot n goes under key 100 + n; empty slots 1 and 2 get no key, so key 103 comes
    // second.
    EXPECT_EQ(built.Entries()[0].key, 100);
    EXPECT_EQ(built.Entries()[1].key, 103);
}

TEST(ProjectRecord, ReadsTheOlderHeaderAndLongTextsAreCut) {
    // The older 516-byte header has the name at 0, a float at 256, the music path at 260, the
    // author at 386, a two-byte id at 512 stored low byte first, and the level at 514.
    std::vector<uint8_t> old(516, 0);
    std::memcpy(old.data(), "Old Saver", 9);
    platform::PutF32(old.data() + 256, 8.0f);
    std::memcpy(old.data() + 260, "song.mid", 8);
    std::memcpy(old.data() + 386, "someone", 7);
    old[512] = 0x34;
    old[513] = 0x12;
    old[514] = 2;
    store::KeyedChunkStore store;
    store.Set(0, old);
    ProjectRecord record = ProjectRecord::FromStore(store);
    EXPECT_EQ(record.name, "Old Saver");
    EXPECT_EQ(record.sequenceKeysPerSecond, 8.0f);
    EXPECT_EQ(record.musicPath, "song.mid");
    EXPECT_EQ(record.author, "someone");
    EXPECT_EQ(record.screensaverId, 0x1234);
    EXPECT_EQ(record.sceneLevel, 2);

    ProjectRecord longer;
    longer.musicPath = std::string(300, 'm');
    auto back = ProjectRecord::FromStore(longer.Build());
    // 300 characters come back as 125.
    EXPECT_EQ(back.musicPath, std::string(125, 'm'));

    // Short blobs keep the defaults instead of being read past their end.
    store::KeyedChunkStore shortStore;
    // 100 bytes is under key 2's 840, and 3 is under key 1's 8, so neither blob is read.
    shortStore.Set(2, old.data(), 100);
    shortStore.Set(1, old.data(), 3);
    ProjectRecord defaults = ProjectRecord::FromStore(shortStore);
    EXPECT_EQ(defaults.name, "Untitled Screen Saver");
    EXPECT_EQ(defaults.valueA, 60.0f);

    platform::MessageRecorder quiet;
    // Two bytes cannot form a store image, so FromImage gives no record; the recorder captures any
    // message.
    EXPECT_FALSE(ProjectRecord::FromImage(std::vector<uint8_t>{9, 9}).has_value());
}

}  // namespace
