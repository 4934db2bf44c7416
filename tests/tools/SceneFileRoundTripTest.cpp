// The demo scene (child frames, two-stage materials with wraps, own colour
// sets, keyed positions and colours, three cameras, two lights, fog, render
// groups, a transparent object, render to texture) saved, loaded and saved
// again, and its records as the dump tool shows them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "StoreJson.h"
#include "gfx/device/RecordingDevice.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "store/TextureLibrary.h"
#include "support/TempDir.h"

namespace {

using tool::Json;

class SceneFileRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::GetRuntime().Reset();
        platform::GetRuntime().search.subfolders.clear();
        scene::GetSceneRuntime().Reset();
        library.SetDevice(&device);
        platform::GetRuntime().textureLibrary = &library;
    }
    void TearDown() override {
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
    }

    std::vector<uint8_t> Read(const std::string& path) {
        auto bytes = platform::ReadWholeFile(path);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? *bytes : std::vector<uint8_t>{};
    }

    testsupport::TempDir dir;
    platform::MessageRecorder messages;
    gfx::RecordingDevice device;
    store::TextureLibrary library;
};

// The entry of a key in a dumped store (null when absent).
const Json* Entry(const Json& store, int32_t key) {
    for (const Json& entry : store["entries"]) {
        if (entry["key"] == key) {
            return &entry;
        }
    }
    return nullptr;
}

// Checks that every listed key of a dumped store has its size.
void ExpectSizes(const Json& store, const std::map<int32_t, uint32_t>& sizes,
                 const std::string& where) {
    for (const auto& [key, size] : sizes) {
        const Json* entry = Entry(store, key);
        ASSERT_NE(entry, nullptr) << where << " key " << key;
        EXPECT_EQ((*entry)["size"], size) << where << " key " << key;
    }
}

const Json& Nested(const Json& store, int32_t key, const std::string& where) {
    const Json* entry = Entry(store, key);
    EXPECT_NE(entry, nullptr) << where << " key " << key;
    static const Json kEmpty = Json::parse(R"({"entries": []})");
    if (entry == nullptr || !entry->contains("store")) {
        ADD_FAILURE() << where << " key " << key << " is no store";
        return kEmpty;
    }
    return (*entry)["store"];
}

// The key path of the first blob that differs between two plain images (""
// when they are equal), looking into nested stores.
std::string FirstDifference(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    if (std::equal(a.begin(), a.end(), b.begin(), b.end())) {
        return "";
    }
    if (!store::KeyedChunkStore::IsExactImage(a) || !store::KeyedChunkStore::IsExactImage(b)) {
        return "(bytes)";
    }
    store::KeyedChunkStore left;
    store::KeyedChunkStore right;
    left.Load(a);
    right.Load(b);
    const auto l = left.Entries();
    const auto r = right.Entries();
    for (size_t i = 0; i < std::min(l.size(), r.size()); ++i) {
        if (l[i].key != r[i].key) {
            return "key " + std::to_string(l[i].key) + " / " + std::to_string(r[i].key);
        }
        const std::string inner = FirstDifference(l[i].blob, r[i].blob);
        if (!inner.empty()) {
            return std::to_string(l[i].key) + " > " + inner;
        }
    }
    return "entry count " + std::to_string(l.size()) + " / " + std::to_string(r.size());
}

store::KeyedChunkStore ReadScene(const std::vector<uint8_t>& bytes) {
    store::KeyedChunkStore file;
    EXPECT_TRUE(file.LoadCompressed(bytes));
    return file;
}

void ExpectPlacement(const Json& placement, const std::string& where) {
    ExpectSizes(placement, {{0, 368}, {1, 152}, {100, 1}}, where);
    for (int32_t key : {10, 11, 12, 13}) {
        ExpectSizes(Nested(placement, key, where), {{0, 4}}, where + " channel");
    }
}

TEST_F(SceneFileRoundTripTest, TheDemoSceneSavesLoadsAndSavesAgainByteForByte) {
    // Reading a texture list lifts the library's next id bound to 1000 (and
    // the saved list records that bound), so the library starts as it is
    // after any scene was opened.
    library.LoadTextureList(store::KeyedChunkStore().SerializeToVector());
    ASSERT_EQ(library.NextIdBound(), 1000);
    scene::Scene scene;
    tool::DemoScene files;
    std::string error;
    ASSERT_TRUE(tool::BuildDemoScene(scene, dir.Path(), files, error)) << error;
    scene.SetRenderToTexture(true);
    scene.SetRenderInterval(3);
    // A texture nothing draws stays out of the saved list.
    std::string unused = dir / "unused.png";
    ASSERT_TRUE(platform::WriteWholeFile(unused, Read(files.textureFiles[0])));
    ASSERT_GT(library.AddTexture(unused), 0);

    const std::string first = dir / "first.X2";
    ASSERT_TRUE(scene::SaveScene(scene, first));
    EXPECT_EQ(scene.Name(), "first");

    scene::Scene loaded;
    ASSERT_EQ(scene::LoadScene(loaded, first), 0);
    EXPECT_EQ(loaded.ObjectCount(), 11);
    EXPECT_EQ(loaded.CameraCount(), 3);
    EXPECT_EQ(loaded.LightCount(), 2);
    EXPECT_EQ(loaded.CurrentCameraIndex(), 1);
    ASSERT_NE(loaded.Object(1), nullptr);
    ASSERT_NE(loaded.Object(1)->FirstChild(), nullptr);
    ASSERT_NE(loaded.Object(1)->FirstChild()->FirstChild(), nullptr);
    EXPECT_EQ(loaded.Object(1)->FirstChild()->FirstChild()->Name(), "Top");
    EXPECT_TRUE(messages.Messages().empty());

    const std::string second = dir / "second.X2";
    ASSERT_TRUE(scene::SaveScene(loaded, second));
    const std::vector<uint8_t> firstBytes = Read(first);
    const std::vector<uint8_t> secondBytes = Read(second);
    EXPECT_EQ(FirstDifference(ReadScene(firstBytes).SerializeToVector(),
                              ReadScene(secondBytes).SerializeToVector()),
              "");
    EXPECT_TRUE(firstBytes == secondBytes);
}

TEST_F(SceneFileRoundTripTest, TheDumpShowsEveryRecordAtItsSize) {
    scene::Scene scene;
    tool::DemoScene files;
    std::string error;
    ASSERT_TRUE(tool::BuildDemoScene(scene, dir.Path(), files, error)) << error;
    std::string unused = dir / "unused.png";
    ASSERT_TRUE(platform::WriteWholeFile(unused, Read(files.textureFiles[0])));
    ASSERT_GT(library.AddTexture(unused), 0);
    const std::string path = dir / "demo.X2";
    ASSERT_TRUE(scene::SaveScene(scene, path));

    const std::optional<Json> dump = tool::DescribeStoreFile(Read(path), false);
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ((*dump)["format"], "compressed");
    const Json& file = *dump;
    ExpectSizes(file, {{0, 140}, {1, 12}}, "scene");
    for (int32_t key : {10, 11, 12, 13, 14}) {
        ExpectSizes(Nested(file, key, "scene"), {{0, 4}}, "scene channel");
    }
    // Only the drawn textures are listed: the checker and the stripes of the
    // ground, the glow of the fountain and the flare, the fur and the bumps
    // of the effect materials, and the next id.
    const Json& textures = Nested(file, 101, "texture list");
    ASSERT_EQ(textures["entries"].size(), 6u);
    ExpectSizes(textures, {{0, 4}}, "texture list");
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(textures["entries"][i]["size"], 520);
    }
    EXPECT_NE(Entry(Nested(file, 102, "materials"), 101), nullptr);
    EXPECT_NE(Entry(Nested(file, 102, "materials"), 102), nullptr);

    for (int32_t slot = 0; slot < 4; ++slot) {
        const std::string where = "object " + std::to_string(slot);
        const Json& object = Nested(file, 1000 + slot, where);
        ExpectSizes(object, {{1000, 255}}, where);
        const Json& root = Nested(object, 0, where + " node 0");
        ExpectSizes(root, {{1, 528}}, where + " node 0");
        ExpectPlacement(Nested(root, 10, where), where + " placement");
        ExpectSizes(Nested(root, 8, where), {{0, 84}}, where + " shared wrap");
    }
    // The skinned mesh keeps its kind data on its root: the 260-byte state
    // (time mode and path) and the 40-byte clock.
    const Json& walker = Nested(Nested(file, 1010, "walker"), 0, "walker node 0");
    ExpectSizes(Nested(walker, 9, "skinned mesh"), {{0, 260}, {1, 40}}, "skinned mesh");
    // The tower: root, "Tower", "Top" with its own colours.
    const Json& tower = Nested(file, 1001, "tower");
    const Json& top = Nested(tower, 2, "tower top");
    ExpectSizes(Nested(top, 11, "own colours"), {{0, 64}}, "own colours");
    // The floor's frame with its wrap of pass row 0, stage 1.
    const Json& floorFrame = Nested(Nested(file, 1000, "floor"), 1, "floor frame");
    ExpectSizes(Nested(floorFrame, 101, "wrap"), {{0, 84}}, "wrap");

    for (int32_t slot = 0; slot < 3; ++slot) {
        const std::string where = "camera " + std::to_string(slot);
        const Json& camera = Nested(file, 1900 + slot, where);
        ExpectSizes(camera, {{0, 28}, {2, 24}}, where);
        ExpectPlacement(Nested(camera, 1, where), where + " placement");
    }
    for (int32_t slot = 0; slot < 2; ++slot) {
        const std::string where = "light " + std::to_string(slot);
        const Json& light = Nested(file, 2000 + slot, where);
        ExpectSizes(light, {{0, 160}, {2, 4}}, where);
        ExpectPlacement(Nested(light, 1, where), where + " placement");
    }
    // The kinds' data under key 9 of their root nodes: the particle
    // system's 228-byte block and its tracks 10 to 21, the flare's 24-byte
    // record, the text's 376-byte record.
    const Json& particles =
        Nested(Nested(Nested(file, 1004, "particles"), 0, "particles node"), 9, "particle data");
    ExpectSizes(particles, {{0, 228}}, "particle data");
    ASSERT_EQ(particles["entries"].size(), 13u);
    for (int32_t key = 10; key <= 21; ++key) {
        ExpectSizes(Nested(particles, key, "particle track"), {{0, 4}}, "particle track");
    }
    ExpectSizes(Nested(Nested(file, 1005, "flare"), 0, "flare node"), {{9, 24}}, "flare");
    ExpectSizes(Nested(Nested(file, 1006, "text"), 0, "text node"), {{9, 376}}, "text");

    // Seven mesh files for the builder: floor, tower, pane, wall, the ball
    // (listed once for its two objects), the slab, and the skinned mesh's model.
    EXPECT_EQ(Nested(file, 20, "paths")["entries"].size(), 7u);
}

}  // namespace
