/*
 * Builds one saved scene by hand and checks which files store::CollectSceneFiles gathers from it,
 * and in what order. The scene holds two objects under keys 1000 and 1003, a path list under key
 * 20 and a texture list under key 101. Some paths exist and some point at missing places. The
 * runtime search is narrowed to the tex folder as project folder so texture names resolve there.
 */
#include "store/SceneFiles.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "support/TempDir.h"

namespace {

// Zeroed field of offset + width bytes with text at offset, cut to width - 1 bytes so it always
// ends in a zero.
std::vector<uint8_t> Field(const std::string& text, size_t width, size_t offset = 0) {
    std::vector<uint8_t> bytes(offset + width, 0);
    std::memcpy(bytes.data() + offset, text.data(), std::min(text.size(), width - 1));
    return bytes;
}

TEST(SceneFiles, CollectsMeshesPathListAndTexturesOfASavedScene) {
    testsupport::TempDir dir;
    platform::MakeFolders(dir / "objects");
    platform::MakeFolders(dir / "tex");
    for (const char* file : {"objects/reef.x", "tex/sand.bmp", "tex/Kelp.TGA", "song.mid"}) {
        platform::WriteWholeFile(dir / file, platform::Bytes{1});
    }
    platform::SearchLocations& search = platform::GetRuntime().search;
    platform::SearchLocations saved = search;
    search = {};
    search.projectFolder = dir / "tex";

    store::KeyedChunkStore object;
    object.Set(1000, Field(dir / "objects/reef.x", 255));
    store::KeyedChunkStore missingMesh;
    missingMesh.Set(1000, Field("C:\\gone\\rock.x", 255));
    store::KeyedChunkStore pathList;
    std::string song = dir / "song.mid";
    // Path-list entries sit at even keys as zero-terminated strings whose stored size counts the
    // terminator, so "/nowhere/x.wav" is 14 characters plus one, giving 15.
    pathList.Set(2, song.c_str(), static_cast<uint32_t>(song.size() + 1));
    pathList.Set(4, "/nowhere/x.wav", 15);
    store::KeyedChunkStore textureList;
    textureList.Set(0, Field("", 4));
    std::vector<uint8_t> entry = Field("C:\\art\\sand.bmp", 257, 255);
    entry.resize(520);
    textureList.Set(101, entry);
    std::vector<uint8_t> kelp = Field("D:\\kelp.tga", 257, 255);
    kelp.resize(520);
    textureList.Set(107, kelp);

    store::KeyedChunkStore scene;
    scene.Set(0, std::vector<uint8_t>(140, 0));
    scene.Set(1000, object.SerializeToVector());
    scene.Set(1003, missingMesh.SerializeToVector());
    scene.Set(20, pathList.SerializeToVector());
    scene.Set(101, textureList.SerializeToVector());
    platform::WriteWholeFile(dir / "a.X2", scene.SerializeCompressed());

    store::FileCollector collector;
    EXPECT_TRUE(store::CollectSceneFiles(dir / "a.X2", collector));
    // The expected order is meshes, then path-list entries, then textures. The missing rock.x and
    // x.wav are dropped, while C:\art\sand.bmp and D:\kelp.tga are found in the project folder,
    // the second despite the case change to Kelp.TGA.
    EXPECT_EQ(collector.PathList(),
              (std::vector<std::string>{dir / "objects/reef.x", dir / "song.mid",
                                        dir / "tex/sand.bmp", dir / "tex/Kelp.TGA"}));

    platform::MessageRecorder messages;
    EXPECT_FALSE(store::CollectSceneFiles(dir / "gone.X2", collector));
    EXPECT_TRUE(messages.Saw("ERR 43007"));
    search = saved;
}

}  // namespace
