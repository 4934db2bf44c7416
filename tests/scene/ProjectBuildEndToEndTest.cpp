// A project of two scenes with meshes, textures and a music file is built
// into a screensaver; the built file then serves the player: it is marked,
// its archive opens with its own key, its pack serves every mesh and texture
// from memory, and its project record loads both scenes from the pack.
#include <gtest/gtest.h>

#include <filesystem>

#include "SceneTestSupport.h"
#include "gfx/device/RecordingDevice.h"
#include "platform/Files.h"
#include "platform/Runtime.h"
#include "scene/Project.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "store/PackedArchive.h"
#include "store/ResourcePack.h"
#include "store/SaverBuilder.h"
#include "store/SaverMarker.h"
#include "store/TextureLibrary.h"

namespace {

using Bytes = std::vector<uint8_t>;

int32_t MeshCount(const scene::SceneObject* node) {
    int32_t count = 0;
    for (; node != nullptr; node = node->NextSibling()) {
        count += (node->Mesh() != nullptr ? 1 : 0) + MeshCount(node->FirstChild());
    }
    return count;
}

class ProjectBuildEndToEndTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        textures.SetDevice(&device);
        platform::GetRuntime().textureLibrary = &textures;
    }
    void TearDown() override {
        textures.ReleaseAll();
        SceneFixture::TearDown();
    }

    // A mesh file whose one material draws with the texture file.
    std::string MeshWithTexture(const std::string& name, const std::string& texture, float size) {
        gfx::MeshMaterial material;
        material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        material.textureFile = texture;
        return WriteBoxFile(name, size, size, size, {material});
    }

    gfx::RecordingDevice device;
    store::TextureLibrary textures;
};

TEST_F(ProjectBuildEndToEndTest, BuiltScreensaverPlaysTheProjectFromItsOwnArchive) {
    for (const char* folder : {"reef", "cave", "music", "out", "res", "fish", "thumbs"}) {
        ASSERT_TRUE(platform::MakeFolders(dir / folder));
    }
    const std::string sand = PutPng("reef/sand.png", 0xffc0a080);
    const std::string rock = PutPng("cave/rock.png", 0xff606060);
    // The reef's mesh names its texture by full path; the cave's by file
    // name alone, found beside the cave's scene file.
    const std::string reefMesh = MeshWithTexture("reef/reef.x", sand, 2.0f);
    const std::string caveMesh = MeshWithTexture("cave/cave.x", "rock.png", 3.0f);
    const std::string music = dir / "music/song.mid";
    ASSERT_TRUE(platform::WriteWholeFile(music, Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6}));

    // The project: slot 0 shows the reef, slot 1 the cave.
    scene::Project project;
    ASSERT_GE(project.SceneAt(0)->AddObjectFromFile(reefMesh), 0);
    project.SceneAt(0)->SetName("Reef");
    project.SetScenePath(0, dir / "reef/reef.X2");
    const std::string cavePath = dir / "cave/cave.X2";
    {
        scene::Scene cave;
        ASSERT_GE(cave.AddObjectFromFile(caveMesh), 0);
        ASSERT_TRUE(scene::SaveScene(cave, cavePath));
    }
    ASSERT_EQ(project.OpenSceneIntoProject(cavePath, -1), 1);
    project.SetName("Two Scenes");
    project.SetMusicPath(music);
    project.SetSequenceKey(0, 0);
    project.SetSequenceKey(100, 1);
    project.SetOutputPath(dir / "out/Two.NR");
    project.SaveAllScenes();
    ASSERT_TRUE(project.SaveProject(dir / "two.P3"));

    store::BuildInput input;
    input.record = project.Record();
    input.programPath = store::OwnExecutablePath();
    input.locations.playerPath = dir / "out/Two.scr";
    input.locations.resourceInclude = dir / "res";
    input.locations.fishData = dir / "fish";
    input.locations.thumbnails = dir / "thumbs";
    const store::BuildResult built = store::BuildScreensaver(input);
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_TRUE(messages.Saw("Done!"));

    // Only the built file is left: the player must find everything in it.
    std::optional<store::SaverFile> saver = store::ReadSaverFile(dir / "out/Two.scr");
    ASSERT_TRUE(saver.has_value());
    for (const char* folder : {"reef", "cave", "music"}) {
        std::filesystem::remove_all(dir / folder);
    }
    EXPECT_EQ(store::ReadMarker(saver->Key()), store::MarkerState::Marked);
    const Bytes key(saver->Key().begin(), saver->Key().end());
    store::PackedArchive archive;
    ASSERT_TRUE(archive.Open(saver->Image(), key));
    const std::optional<std::span<const uint8_t>> scrdata = archive.Find("scrdata");
    ASSERT_TRUE(scrdata.has_value());
    store::ResourcePacks packs;
    ASSERT_TRUE(packs.First().Load(*scrdata));

    platform::GetRuntime().playing = true;
    scene::GetSceneRuntime().packs = &packs;
    textures.SetResourcePacks(&packs);
    textures.ReleaseAll();
    for (const char* name :
         {"reef.x", "cave.x", "sand.png", "rock.png", "song.mid", "reef.X2", "cave.X2"}) {
        EXPECT_TRUE(packs.Find(name).has_value()) << name;
    }

    const std::optional<std::span<const uint8_t>> record = packs.First().ProjectRecord();
    ASSERT_TRUE(record.has_value());
    scene::Project player;
    EXPECT_EQ(player.ApplyProjectRecord(*record, scene::ApplyMode::Replace), 1);
    EXPECT_EQ(player.Name(), "Two Scenes");
    for (int32_t slot : {0, 1}) {
        scene::Scene* loaded = player.SceneAt(slot);
        ASSERT_NE(loaded, nullptr) << slot;
        ASSERT_EQ(loaded->ObjectCount(), 1) << slot;
        EXPECT_EQ(MeshCount(loaded->Object(0)), 1) << slot;
    }
    EXPECT_EQ(player.SceneAt(0)->Name(), "reef");
    EXPECT_EQ(player.SceneAt(1)->Name(), "cave");
    for (const char* texture : {"sand.png", "rock.png"}) {
        const int32_t id = textures.FindByName(texture);
        ASSERT_NE(id, -1) << texture;
        EXPECT_NE(textures.Record(id)->texture, nullptr) << texture;
    }
    EXPECT_EQ(player.Sequence().KeyCount(), 2);
    player.SeekProject(10.0);
    EXPECT_EQ(player.CurrentSlot(), 1);
}

}  // namespace
