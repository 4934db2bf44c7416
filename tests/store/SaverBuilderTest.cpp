/*
 * Builds whole screensavers from two saved scenes and checks what store::BuildScreensaver writes.
 * WriteScene stores a compressed chunk store holding chunk 0, one object under key 1000 naming a
 * mesh, and a texture list under key 101 naming one texture. SetUp writes two such scenes whose
 * textures share the name sand.bmp but differ in content. Input points a build at those scenes, a
 * song, an output tank path and a player path. The tests then open the written player and tank
 * archives and read back what they hold.
 */
#include "store/SaverBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "store/PackedArchive.h"
#include "store/ResourcePack.h"
#include "store/SaverMarker.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns offset + width zero bytes with text copied at offset, cut to width - 1 bytes so the
// field always ends in a zero: Field("reef", 255) is "reef" followed by 251 zeros, and Field(path,
// 257, 255) leaves the first 255 bytes blank.
Bytes Field(const std::string& text, size_t width, size_t offset = 0) {
    Bytes bytes(offset + width, 0);
    std::memcpy(bytes.data() + offset, text.data(), std::min(text.size(), width - 1));
    return bytes;
}

// A saved scene as the builder reads it: one object with a mesh path and a
// texture list naming one texture.
void WriteScene(const std::string& path, const std::string& mesh, const std::string& texture) {
    store::KeyedChunkStore object;
    object.Set(1000, Field(mesh, 255));
    store::KeyedChunkStore textures;
    // A texture-list entry is 520 bytes: a 255-byte name left empty, the 257-byte path at offset
    // 255, then eight zero bytes added by resize (255 + 257 + 8 = 520).
    Bytes entry = Field(texture, 257, 255);
    entry.resize(520);
    textures.Set(101, entry);
    store::KeyedChunkStore scene;
    scene.Set(0, Bytes(140, 0));
    scene.Set(1000, object.SerializeToVector());
    scene.Set(101, textures.SerializeToVector());
    platform::WriteWholeFile(path, scene.SerializeCompressed());
}

class SaverBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"a", "b", "music", "res", "fish", "thumbs", "out"}) {
            platform::MakeFolders(dir / folder);
        }
        platform::WriteWholeFile(dir / "a/reef.x", Bytes{'x', 'o', 'f'});
        platform::WriteWholeFile(dir / "b/rock.x", Bytes{'x', 'o', 'f', '2'});
        platform::WriteWholeFile(dir / "a/sand.bmp", Bytes{'B', 'M', 1});
        platform::WriteWholeFile(dir / "b/sand.bmp", Bytes{'B', 'M', 2});
        platform::WriteWholeFile(dir / "music/song.mid", Bytes{'M', 'T', 'h', 'd'});
        WriteScene(dir / "a/one.X2", dir / "a/reef.x", dir / "a/sand.bmp");
        WriteScene(dir / "b/two.X2", dir / "b/rock.x", dir / "b/sand.bmp");
        // The shared runtime is copied aside and its search folders are cleared, so each test
        // starts from empty search locations; TearDown puts the copy back.
        saved = platform::GetRuntime();
        platform::GetRuntime().search = {};
    }
    void TearDown() override { platform::GetRuntime() = saved; }

    store::BuildInput Input() {
        store::BuildInput input;
        input.record.name = "Two Scenes";
        input.record.musicPath = dir / "music/song.mid";
        input.record.scenePaths[0] = dir / "a/one.X2";
        input.record.scenePaths[1] = dir / "b/two.X2";
        input.record.outputPath = dir / "out/Tank.NR";
        // The running test executable serves as the player program, so the output can be compared
        // against exactly those bytes.
        input.programPath = store::OwnExecutablePath();
        input.locations.playerPath = dir / "out/Saver.scr";
        input.locations.resourceInclude = dir / "res";
        input.locations.fishData = dir / "fish";
        input.locations.thumbnails = dir / "thumbs";
        return input;
    }

    testsupport::TempDir dir;
    platform::Runtime saved;
};

TEST_F(SaverBuilderTest, BuildsAMarkedPlayerWhosePackServesEveryFile) {
    platform::MessageRecorder messages;
    store::BuildResult result = store::BuildScreensaver(Input());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(messages.Saw("Done!"));
    // Same-named textures are packed once: the first one found.
    EXPECT_EQ(result.packedFiles, (std::vector<std::string>{
                                      dir / "music/song.mid", dir / "a/reef.x", dir / "a/sand.bmp",
                                      dir / "a/one.X2", dir / "b/rock.x", dir / "b/two.X2"}));

    // The player file is the program bytes with their marker set, followed by the packed image.
    // imageOffset must equal the program size, clearing the marker must give back the program byte
    // for byte, and the last four bytes hold the image length.
    auto written = platform::ReadWholeFile(dir / "out/Saver.scr");
    auto own = platform::ReadWholeFile(store::OwnExecutablePath());
    ASSERT_TRUE(written && own);
    auto saver = store::SplitSaverFile(*written);
    ASSERT_TRUE(saver.has_value());
    ASSERT_EQ(saver->imageOffset, own->size());
    Bytes program(written->begin(), written->begin() + static_cast<long>(own->size()));
    EXPECT_EQ(store::ReadMarker(program), store::MarkerState::Marked);
    store::WriteMarker(program, false);
    EXPECT_EQ(program, *own);
    EXPECT_EQ(platform::GetU32(written->data() + written->size() - 4), saver->imageLength);

    store::PackedArchive archive;
    Bytes key(saver->Key().begin(), saver->Key().end());
    ASSERT_TRUE(archive.Open(saver->Image(), key));
    auto scrdata = archive.Find("scrdata");
    ASSERT_TRUE(scrdata.has_value());
    store::ResourcePacks packs;
    ASSERT_TRUE(packs.First().Load(*scrdata));
    // Pack lookups are made with the playing flag set. REEF.X and a path in an unrelated folder
    // still find the stored files by file name regardless of case and folder, and sand.bmp yields
    // the first scene's bytes.
    platform::GetRuntime().playing = true;
    auto mesh = packs.Find("REEF.X");
    ASSERT_TRUE(mesh.has_value());
    EXPECT_EQ(Bytes(mesh->begin(), mesh->end()), (Bytes{'x', 'o', 'f'}));
    auto sand = packs.Find("C:\\textures\\sand.bmp");
    ASSERT_TRUE(sand.has_value());
    EXPECT_EQ(Bytes(sand->begin(), sand->end()), (Bytes{'B', 'M', 1}));
    EXPECT_TRUE(packs.Find("song.mid").has_value());

    // The project record stored in the pack names its scenes by paths the packs can resolve, and
    // each resolved scene still decompresses with its chunk 0.
    auto record = store::ProjectRecord::FromImage(*packs.First().ProjectRecord());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->name, "Two Scenes");
    for (int slot : {0, 1}) {
        auto scene = packs.Find(record->scenePaths[static_cast<size_t>(slot)]);
        ASSERT_TRUE(scene.has_value()) << slot;
        store::KeyedChunkStore loaded;
        EXPECT_TRUE(loaded.LoadCompressed(*scene));
        EXPECT_TRUE(loaded.Has(0));
    }
}

TEST_F(SaverBuilderTest, MusicOutsideEverySearchFolderIsLeftOut) {
    store::BuildInput input = Input();
    // A music path that no search folder can resolve is dropped from the pack without failing the
    // build.
    input.record.musicPath = "C:\\Music\\lost.mid";
    platform::MessageRecorder messages;
    store::BuildResult result = store::BuildScreensaver(input);
    ASSERT_TRUE(result.ok);
    for (const std::string& file : result.packedFiles) {
        EXPECT_EQ(file.find("lost.mid"), std::string::npos);
    }
}

TEST_F(SaverBuilderTest, AquariumBuildWritesTheTankAndThumbnails) {
    platform::WriteWholeFile(dir / "res/caustic00.bmp", Bytes{1});
    platform::WriteWholeFile(dir / "res/song.mid", Bytes{2});  // already collected: once
    platform::WriteWholeFile(dir / "fish/angel.x", Bytes{3});
    platform::WriteWholeFile(dir / "fish/angel.bmp", Bytes{4});
    platform::WriteWholeFile(dir / "thumbs/tank1.jpg", Bytes{5});
    store::BuildInput input = Input();
    input.aquarium = true;
    // One species names files in the fish folder; the other names a mesh that does not exist and
    // no texture, so only the first adds files.
    input.species = {{"angel.x", "angel.bmp"}, {"missing.x", ""}};
    platform::MessageRecorder messages;
    store::BuildResult result = store::BuildScreensaver(input);
    ASSERT_TRUE(result.ok) << result.error;
    // In an aquarium build the scene files and the files they use go to the tank. The player pack
    // keeps the music, the resource-include files and the species files. res/song.mid is skipped
    // because a song.mid was already collected.
    EXPECT_EQ(result.packedFiles,
              (std::vector<std::string>{dir / "music/song.mid", dir / "res/caustic00.bmp",
                                        dir / "fish/angel.x", dir / "fish/angel.bmp"}));
    EXPECT_EQ(result.tankFiles,
              (std::vector<std::string>{dir / "a/reef.x", dir / "a/sand.bmp", dir / "a/one.X2",
                                        dir / "b/rock.x", dir / "b/two.X2"}));

    auto tank = platform::ReadWholeFile(dir / "out/Tank.NR");
    ASSERT_TRUE(tank.has_value());
    store::PackedArchive archive;
    // The tank archive opens with the fixed PackedArchive::TankKey rather than a key read from the
    // player file.
    ASSERT_TRUE(archive.Open(*tank, store::PackedArchive::TankKey()));
    EXPECT_TRUE(archive.Find("pr").has_value());
    EXPECT_TRUE(archive.Find("bgdata").has_value());
    EXPECT_FALSE(archive.Find("pflash").has_value());

    auto saver = store::ReadSaverFile(dir / "out/Saver.scr");
    ASSERT_TRUE(saver.has_value());
    Bytes key(saver->Key().begin(), saver->Key().end());
    store::PackedArchive player;
    ASSERT_TRUE(player.Open(saver->Image(), key));
    auto thumbs = player.Find("thumbs");
    ASSERT_TRUE(thumbs.has_value());
    store::ResourcePack pack;
    // The thumbs entry is read with LoadPlain rather than the Load used for scrdata.
    ASSERT_TRUE(pack.LoadPlain(*thumbs));
    EXPECT_TRUE(pack.FindFile("tank1.jpg").has_value());
}

}  // namespace
