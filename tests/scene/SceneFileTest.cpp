// Scene files: the key set and write order, the fixed records with their
// offsets, the older node header, slots kept across a round trip, and the
// failures (missing file, no scene settings, missing mesh).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "fx/TexturePass.h"
#include "fx/VertexShaderPass.h"
#include "gfx/device/RecordingDevice.h"
#include "platform/ByteIo.h"
#include "platform/Files.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneObject.h"
#include "scene/SceneRecords.h"
#include "store/KeyedChunkStore.h"
#include "store/ResourcePack.h"
#include "store/TextureLibrary.h"

namespace {

using gfx::Vec3;
using scene::Scene;
using scene::SceneObject;
using scenetest::VecNear;
namespace Key = scene::SceneFileKey;
namespace Rec = scene::SceneRecord;

// Keys of a store in the order it lists them, which the tests compare with the write order.
std::vector<int32_t> KeysOf(const store::KeyedChunkStore& store) {
    std::vector<int32_t> keys;
    for (const auto& entry : store.Entries()) {
        keys.push_back(entry.key);
    }
    return keys;
}

// Loads an uncompressed store image, the form the per-item save functions return; a failed load is
// recorded without stopping the test.
store::KeyedChunkStore StoreOf(std::span<const uint8_t> image) {
    store::KeyedChunkStore store;
    EXPECT_TRUE(store.Load(image));
    return store;
}

// Overwrites the four bytes at offset at with value, so tests can plant values inside a record's
// fixed layout.
void PutI32(std::vector<uint8_t>& record, size_t at, int32_t value) {
    platform::PutU32(&record[at], static_cast<uint32_t>(value));
}

// A kind object that keeps the block it was given, for the key 9 dispatch.
class TestKind final : public scene::ObjectExtension {
public:
    // Registered under the lens flare code, so node loading creates this kind for that code.
    static constexpr int32_t kCode = scene::KindCode::kLensFlare;
    int32_t Kind() const override { return kCode; }
    ObjectExtension* Self() override { return this; }
    // Attach renames the owner, so a test can tell whether the stored name is applied after it.
    void Attach(SceneObject* owner) override { owner->SetName("Attached Name"); }
    // Save and Load pass the block through unchanged, so its bytes show exactly what the node
    // record carries.
    std::vector<uint8_t> Save() override { return state; }
    void Load(std::span<const uint8_t> block) override { state.assign(block.begin(), block.end()); }
    std::vector<uint8_t> state;
};

class SceneFileTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The factory is registered for every test and removed in TearDown by registering an empty
        // one, so no test leaves it behind.
        scene::RegisterKind(TestKind::kCode, [] { return std::make_unique<TestKind>(); });
    }
    void TearDown() override {
        scene::RegisterKind(TestKind::kCode, {});
        SceneFixture::TearDown();
    }

    std::string Save(Scene& scene, const std::string& name) {
        const std::string path = dir / name;
        EXPECT_TRUE(scene::SaveScene(scene, path));
        return path;
    }
    // Scene files are compressed stores, unlike the images the item save functions return.
    store::KeyedChunkStore ReadFile(const std::string& path) {
        store::KeyedChunkStore file;
        auto bytes = platform::ReadWholeFile(path);
        EXPECT_TRUE(bytes.has_value());
        if (bytes) {
            EXPECT_TRUE(file.LoadCompressed(*bytes));
        }
        return file;
    }
};

TEST_F(SceneFileTest, AnEmptySceneWritesTheFixedKeysInOrderAndReadsBack) {
    Scene scene;
    // Clear first, so that only the settings set below differ from an empty scene.
    scene.Clear();
    scene.SetFogEnabled(true);
    scene.SetFogBegin(12.5f);
    scene.SetFogEnd(80.0f);
    scene.SetBackground({1.0f, 0.5f, 0.25f, 1.0f});
    scene.SetFogColour({0.2f, 0.4f, 0.6f, 1.0f});
    scene.Clock().SetLength(45.0f);
    scene.Clock().SetMode(2);
    scene.SetKeysPerSecond(10.0f);
    scene.SetTimeScale(0.5f);
    scene.SetRenderToTexture(true);
    scene.SetTextureSize(256);
    scene.SetBackgroundImage(true);

    const std::string path = Save(scene, "empty.X2");
    const store::KeyedChunkStore file = ReadFile(path);
    // Write order is part of the format: 102 is written before 15, and 101 after it.
    EXPECT_EQ(KeysOf(file), (std::vector<int32_t>{0, 1, 10, 11, 12, 13, 14, 102, 15, 101, 20}));
    EXPECT_EQ(file.GetSpan(Key::kSettings).size(), Rec::kSettingsSize);
    EXPECT_EQ(file.GetSpan(Key::kRenderToTexture).size(), Rec::kRenderToTextureSize);
    const auto settings = file.GetSpan(Key::kSettings);
    // The background is packed as ARGB bytes: alpha 1.0 and red 1.0 give 0xFF, green 0.5 gives
    // 0x80 and blue 0.25 gives 0x40.
    EXPECT_EQ(platform::GetU32(&settings[0]), 0xFFFF8040u);
    EXPECT_EQ(platform::GetU32(&settings[136]), 1u);
    // An empty path list is an empty store.
    EXPECT_EQ(file.GetSpan(Key::kPathList).size(), 4u);

    Scene loaded;
    ASSERT_EQ(scene::LoadScene(loaded, path), 0);
    EXPECT_TRUE(loaded.FogEnabled());
    EXPECT_FLOAT_EQ(loaded.FogBegin(), 12.5f);
    EXPECT_FLOAT_EQ(loaded.FogEnd(), 80.0f);
    // Colours come back quantized to bytes: green 0.5 was stored as 128 and reads as 128 / 255.
    EXPECT_FLOAT_EQ(loaded.Background().g, 128 * 0.003921569f);
    // Fog blue 0.6 was stored as 153.
    EXPECT_FLOAT_EQ(loaded.FogColour().b, 153 * 0.003921569f);
    EXPECT_FLOAT_EQ(loaded.Clock().Length(), 45.0f);
    EXPECT_EQ(loaded.Clock().Mode(), 2);
    EXPECT_FLOAT_EQ(loaded.KeysPerSecond(), 10.0f);
    EXPECT_FLOAT_EQ(loaded.TimeScale(), 0.5f);
    EXPECT_TRUE(loaded.RenderToTexture());
    EXPECT_EQ(loaded.TextureSize(), 256);
    EXPECT_TRUE(loaded.BackgroundImage());
    EXPECT_EQ(loaded.ObjectCount(), 0);
    EXPECT_EQ(loaded.LightCount(), 0);
    // The name is the file name without its extension, and loading records the file's folder, with
    // a trailing slash, as the last scene folder.
    EXPECT_EQ(loaded.Name(), "empty");
    EXPECT_EQ(loaded.FilePath(), path);
    EXPECT_EQ(platform::GetRuntime().search.lastSceneFolder, dir.Path() + "/");

    // Loading and saving again gives the same store.
    loaded.Clear();
    // The store saved from the loaded scene must match the first one byte for byte, so load and
    // save together keep every field.
    const store::KeyedChunkStore again = ReadFile(Save(loaded, "again.X2"));
    EXPECT_EQ(again.SerializeToVector(), file.SerializeToVector());
}

TEST_F(SceneFileTest, TheTexturesOfMaterialsNoMeshDrawsAreListed) {
    gfx::RecordingDevice device;
    store::TextureLibrary library;
    library.SetDevice(&device);
    // The library is reached through the runtime during the save, so it is installed there and
    // removed right after the file is read.
    platform::GetRuntime().textureLibrary = &library;
    std::string kelp = PutPng("kelp.png", 0xff00ff00);
    std::string rock = PutPng("rock.png", 0xff808080);
    std::string sand = PutPng("sand.png", 0xffc0a080);
    // Ids are handed out in order from 1, so kelp, rock and sand are 1, 2 and 3.
    ASSERT_EQ(library.AddTexture(kelp), 1);
    ASSERT_EQ(library.AddTexture(rock), 2);
    ASSERT_EQ(library.AddTexture(sand), 3);
    // A material bound to no node: an enabled stage with kelp, a disabled
    // one with rock, and sand in an enabled stage of a toon's inner pass.
    Scene scene;
    fx::Material* material = scene.Materials().CreateMaterial();
    auto* pass = static_cast<fx::TexturePass*>(material->AddPass(fx::kTexturePassKind));
    pass->stages[0].enabled = 1;
    pass->stages[0].textureId = 1;
    pass->stages[1].textureId = 2;
    auto* toon = static_cast<fx::ToonPass*>(material->AddPass(fx::kToonPassKind));
    toon->Inner().stages[2].enabled = 1;
    toon->Inner().stages[2].textureId = 3;

    const store::KeyedChunkStore file = ReadFile(Save(scene, "unbound.X2"));
    const store::KeyedChunkStore list = StoreOf(file.GetSpan(Key::kTextureList));
    platform::GetRuntime().textureLibrary = nullptr;
    // Entries are keyed by the base plus the texture id: kelp and sand are listed although no mesh
    // uses the material, while rock, in a disabled stage, is not.
    EXPECT_TRUE(list.Has(store::kTextureListEntryKeyBase + 1));
    EXPECT_FALSE(list.Has(store::kTextureListEntryKeyBase + 2));
    EXPECT_TRUE(list.Has(store::kTextureListEntryKeyBase + 3));
}

TEST_F(SceneFileTest, LightSpecularIsPackedAlphaRedGreenBlue) {
    scene::Light light;
    light.SetSpecular(1.0f, 0.5f, 0.25f, 1.0f);
    light.SetDiffuse(0.0f, 1.0f, 0.0f, 1.0f);
    light.SetOn(true);
    light.SetType(gfx::LightType::Spot);
    light.MutableRecord().range = 42.0f;
    // SaveLight returns an uncompressed store image.
    const std::vector<uint8_t> image = scene::SaveLight(light);
    const store::KeyedChunkStore record = StoreOf(image);
    EXPECT_EQ(KeysOf(record), (std::vector<int32_t>{0, 2, 1, 12, 13}));
    // The specular colour is one 32-bit ARGB value written low byte first, so the bytes run blue
    // 0.25 as 0x40, green 0.5 as 0x80, then red and alpha as 0xFF.
    const auto specular = record.GetSpan(Rec::kItemExtraKey);
    ASSERT_EQ(specular.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(specular.begin(), specular.end()),
              (std::vector<uint8_t>{0x40, 0x80, 0xFF, 0xFF}));
    const auto data = record.GetSpan(Rec::kItemDataKey);
    ASSERT_EQ(data.size(), Rec::kLightDataSize);
    EXPECT_EQ(platform::GetU32(&data[0]), 2u);
    EXPECT_FLOAT_EQ(platform::GetF32(&data[76]), 42.0f);
    EXPECT_EQ(platform::GetU32(&data[104]), 2u);
    // Diffuse is packed the same way: alpha and green 0xFF, red and blue 0.
    EXPECT_EQ(platform::GetU32(&data[148]), 0xFF00FF00u);
    EXPECT_EQ(platform::GetU32(&data[152]), 1u);

    scene::Light loaded;
    scene::LoadLight(loaded, image);
    EXPECT_FLOAT_EQ(loaded.BaseSpecular().r, 1.0f);
    // Packing to bytes loses precision: 0.5 comes back as 128 / 255 and 0.25 as 64 / 255.
    EXPECT_NEAR(loaded.BaseSpecular().g, 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(loaded.BaseSpecular().b, 64.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(loaded.BaseSpecular().a, 1.0f);
    EXPECT_EQ(loaded.Type(), gfx::LightType::Spot);
    EXPECT_TRUE(loaded.On());
    EXPECT_FLOAT_EQ(loaded.Record().range, 42.0f);
    // Saving the loaded light gives the same bytes.
    EXPECT_EQ(scene::SaveLight(loaded), image);
}

TEST_F(SceneFileTest, RotationAndMotionFlagsFollowTheStoredSpeeds) {
    struct Case {
        const char* name;
        Vec3 motion;
        Vec3 world;
        Vec3 own;
        int32_t storedFlags;  // written into the record's active flags
    };
    const Case cases[] = {
        {"all still", {}, {}, {}, 1},
        {"world rotation", {}, {0, 0.5f, 0}, {}, 0},
        {"own rotation", {}, {}, {0.25f, 0, 0}, 0},
        {"motion", {0, 0, -2}, {}, {}, 0},
        {"everything", {1, 0, 0}, {0, 0, 3}, {0, 1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene::TransformBlock block;
        block.SetMotion(c.motion);
        block.SetWorldRotation(c.world);
        block.SetOwnRotation(c.own);
        std::vector<uint8_t> image = scene::SavePlacement(block);
        store::KeyedChunkStore placement = StoreOf(image);
        ASSERT_EQ(placement.GetSpan(Rec::kPlacementDataKey).size(), Rec::kPlacementSize);
        // A copy of the data record is edited and then stored back under the placement data key.
        std::vector<uint8_t> data(placement.GetSpan(0).begin(), placement.GetSpan(0).end());
        // On save the word at offset 100 follows whether world rotation is active.
        EXPECT_EQ(platform::GetU32(&data[100]), block.WorldRotationActive() ? 1u : 0u);
        // The stored flags are not what decides.
        PutI32(data, 96, c.storedFlags);
        PutI32(data, 100, c.storedFlags);
        placement.Set(Rec::kPlacementDataKey, data);

        scene::TransformBlock loaded;
        scene::LoadPlacement(loaded, placement.SerializeToVector());
        // On load each active flag is worked out from the speeds alone: motion from x or z, world
        // rotation from y or z, own rotation from x or y. So all still, stored as 1, loads
        // inactive, and the single-speed cases, stored as 0, load active.
        EXPECT_EQ(loaded.MotionActive(), c.motion.x != 0 || c.motion.z != 0);
        EXPECT_EQ(loaded.WorldRotationActive(), c.world.y != 0 || c.world.z != 0);
        EXPECT_EQ(loaded.OwnRotationActive(), c.own.x != 0 || c.own.y != 0);
        // The speeds themselves come back unchanged.
        EXPECT_TRUE(VecNear(loaded.WorldRotation(), c.world));
        EXPECT_TRUE(VecNear(loaded.OwnRotation(), c.own));
        EXPECT_TRUE(VecNear(loaded.Motion(), c.motion));
    }
}

TEST_F(SceneFileTest, PlacementKeepsEveryFieldAndTheModes) {
    scene::TransformBlock block;
    block.Assign({1, 2, 3}, {0, 1, 0}, {1, 0, 0});
    block.AssignScale({2, 3, 4});
    block.SetCentreOffset({0.5f, 0, -0.5f});
    block.SetDisplayName("Placed");
    block.SetRecordEnabled(0);
    block.SetSpaceMode(101);
    block.SetOrientationMode(101);
    const float key[3] = {5, 6, 7};
    // A position key at frame 12 gives the block a channel track to write.
    block.PositionChannel().SetValueKey(12, key);

    const std::vector<uint8_t> image = scene::SavePlacement(block);
    const store::KeyedChunkStore placement = StoreOf(image);
    EXPECT_EQ(KeysOf(placement), (std::vector<int32_t>{0, 1, 100, 10, 11, 12, 13}));
    EXPECT_EQ(placement.GetSpan(1).size(), Rec::kSpaceRecordSize);
    // Space mode 101 is stored as one byte at the layout's space mode offset.
    EXPECT_EQ(placement.GetSpan(1)[Rec::kSpaceModeOffset], 101);
    ASSERT_EQ(placement.GetSpan(100).size(), 1u);
    const auto data = placement.GetSpan(0);
    // The display name sits as a NUL-terminated string at offset 104 of the data record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[104])), "Placed");
    EXPECT_FLOAT_EQ(platform::GetF32(&data[360]), 6.0f);

    scene::TransformBlock loaded;
    scene::LoadPlacement(loaded, image);
    EXPECT_TRUE(VecNear(loaded.Position(), {1, 2, 3}));
    EXPECT_TRUE(VecNear(loaded.Scale(), {2, 3, 4}));
    EXPECT_TRUE(VecNear(loaded.Direction(), {0, 1, 0}));
    EXPECT_TRUE(VecNear(loaded.Up(), {1, 0, 0}));
    EXPECT_TRUE(VecNear(loaded.CentreOffset(), {0.5f, 0, -0.5f}));
    EXPECT_EQ(loaded.DisplayName(), "Placed");
    EXPECT_FALSE(loaded.RecordEnabled());
    EXPECT_EQ(loaded.SpaceMode(), 101);
    EXPECT_EQ(loaded.OrientationMode(), 101);
    // The channel's track comes back with its key at frame 12.
    ASSERT_NE(loaded.PositionChannel().Track(), nullptr);
    EXPECT_NE(loaded.PositionChannel().Track()->Find(12), nullptr);
    // A loaded block saves to the same bytes.
    EXPECT_EQ(scene::SavePlacement(loaded), image);

    // Without the space record the block is in its parent's space.
    store::KeyedChunkStore withoutSpace = StoreOf(image);
    // Every entry except the space record is copied into a new store.
    store::KeyedChunkStore rebuilt;
    for (const auto& entry : withoutSpace.Entries()) {
        if (entry.key != Rec::kPlacementSpaceKey) {
            rebuilt.Set(entry.key, entry.blob);
        }
    }
    // loaded still has mode 101 from the earlier load, so the check shows that a missing space
    // record sets parent space instead of keeping the old mode.
    scene::LoadPlacement(loaded, rebuilt.SerializeToVector());
    EXPECT_EQ(loaded.SpaceMode(), scene::TransformBlock::kParentSpace);
}

TEST_F(SceneFileTest, RecordsShorterThanTheirLayoutAreSkipped) {
    // Each record cut by one byte: the item keeps what it had.
    scene::Light light;
    light.SetSpecular(1, 1, 1, 1);
    light.MutableRecord().range = 5.0f;
    store::KeyedChunkStore lightRecord = StoreOf(scene::SaveLight(light));
    for (int32_t key : {Rec::kItemDataKey, Rec::kItemExtraKey}) {
        const auto blob = lightRecord.GetSpan(key);
        // Each blob is stored back one byte short.
        lightRecord.Set(key, blob.first(blob.size() - 1));
    }
    scene::Light loadedLight;
    scene::LoadLight(loadedLight, lightRecord.SerializeToVector());
    // Both cut records are ignored: range keeps 100000, the value a new light has, and specular
    // red stays 0.
    EXPECT_FLOAT_EQ(loadedLight.Record().range, 100000.0f);
    EXPECT_FLOAT_EQ(loadedLight.BaseSpecular().r, 0.0f);

    scene::Camera camera;
    camera.SetProjection(0.3f, 2.0f, 1.0f, 10.0f);
    store::KeyedChunkStore cameraRecord = StoreOf(scene::SaveCamera(camera));
    const auto view = cameraRecord.GetSpan(Rec::kItemDataKey);
    cameraRecord.Set(Rec::kItemDataKey, view.first(view.size() - 1));
    scene::Camera loadedCamera;
    scene::LoadCamera(loadedCamera, cameraRecord.SerializeToVector());
    // A cut view record leaves the default field of view.
    EXPECT_FLOAT_EQ(loadedCamera.FieldOfView(), scene::Camera::kDefaultFieldOfView);

    SceneObject node;
    node.SetName("Named");
    store::KeyedChunkStore nodeRecord = StoreOf(scene::SaveNode(node));
    const auto header = nodeRecord.GetSpan(Rec::kNodeHeaderKey);
    nodeRecord.Set(Rec::kNodeHeaderKey, header.first(header.size() - 1));
    SceneObject loadedNode;
    scene::LoadNode(loadedNode, nodeRecord.SerializeToVector());
    // A cut header leaves the default name.
    EXPECT_EQ(loadedNode.Name(), SceneObject::kDefaultName);

    Scene scene;
    scene.SetFogEnd(10.0f);
    // A settings blob one byte short is skipped whole, so fog end keeps 10 despite the 0xff bytes.
    scene::LoadSceneSettings(scene, std::vector<uint8_t>(Rec::kSettingsSize - 1, 0xff));
    EXPECT_FLOAT_EQ(scene.FogEnd(), 10.0f);
    // An active camera index outside the table becomes camera 0.
    std::vector<uint8_t> settings = scene::SaveSceneSettings(scene);
    // Offset 52 holds the active camera index; 25 is outside the camera table.
    PutI32(settings, 52, 25);
    // Index 3 is set first, so the result shows that the load replaced it with 0 rather than
    // keeping it.
    scene.SetCurrentCameraIndex(3);
    scene::LoadSceneSettings(scene, settings);
    EXPECT_EQ(scene.CurrentCameraIndex(), 0);
}

TEST_F(SceneFileTest, CameraRecordsKeepViewTargetsAndChannels) {
    scene::Camera camera;
    camera.SetProjection(0.5f, 1.5f, 0.25f, 500.0f);
    camera.SetRenderToTexture(true);
    camera.SetTextureSize(128);
    camera.SetTextureCount(2);
    camera.SetAnimated(false);
    const float fov[2] = {0.9f, 0};
    // A field of view key at frame 6.
    camera.FieldOfViewChannel().SetValueKey(6, fov);
    const std::vector<uint8_t> image = scene::SaveCamera(camera);
    const store::KeyedChunkStore record = StoreOf(image);
    EXPECT_EQ(KeysOf(record), (std::vector<int32_t>{0, 2, 1, 10, 11}));
    ASSERT_EQ(record.GetSpan(0).size(), Rec::kCameraViewSize);
    ASSERT_EQ(record.GetSpan(2).size(), Rec::kCameraTargetSize);
    EXPECT_FLOAT_EQ(platform::GetF32(&record.GetSpan(0)[20]), 6.0f);
    // Texture size 128 is stored at offset 4 of the target record.
    EXPECT_EQ(platform::GetU32(&record.GetSpan(2)[4]), 128u);

    // New cameras: 1 at offsets 0 and 16 of key 2, 512 at 4, the rest 0.
    scene::Camera fresh;
    const store::KeyedChunkStore freshRecord = StoreOf(scene::SaveCamera(fresh));
    const auto target = freshRecord.GetSpan(2);
    // Six 32-bit words, at offsets 0 to 20.
    const uint32_t expected[6] = {1, 512, 0, 0, 1, 0};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(platform::GetU32(&target[4 * i]), expected[i]) << "offset " << 4 * i;
    }

    scene::Camera loaded;
    scene::LoadCamera(loaded, image);
    EXPECT_FLOAT_EQ(loaded.FieldOfView(), 0.5f);
    EXPECT_FLOAT_EQ(loaded.Aspect(), 1.5f);
    EXPECT_FLOAT_EQ(loaded.NearPlane(), 0.25f);
    EXPECT_FLOAT_EQ(loaded.FarPlane(), 500.0f);
    EXPECT_TRUE(loaded.RenderToTexture());
    EXPECT_EQ(loaded.TextureCount(), 2);
    EXPECT_FALSE(loaded.Animated());
    // The loaded projection values are used to rebuild the matrix, which must equal
    // CameraProjection's bit for bit.
    const gfx::Matrix expectedProjection = scene::CameraProjection(0.5f, 1.5f, 0.25f, 500.0f);
    EXPECT_EQ(std::memcmp(&loaded.Projection(), &expectedProjection, sizeof(gfx::Matrix)), 0);
    EXPECT_EQ(scene::SaveCamera(loaded), image);

    // Flags other than 0 and 1 at offsets 0 and 8 of key 2 come back as stored.
    store::KeyedChunkStore odd = StoreOf(image);
    std::vector<uint8_t> target2(odd.GetSpan(2).begin(), odd.GetSpan(2).end());
    // Values other than 0 and 1 are planted in the flag words.
    PutI32(target2, 0, 5);
    PutI32(target2, 8, -2);
    odd.Set(2, target2);
    scene::Camera kept;
    scene::LoadCamera(kept, odd.SerializeToVector());
    // Nonzero values read as true, yet the raw values are kept and written back exactly as stored.
    EXPECT_TRUE(kept.Animated());
    EXPECT_TRUE(kept.RenderToTexture());
    const store::KeyedChunkStore again = StoreOf(scene::SaveCamera(kept));
    EXPECT_EQ(platform::GetU32(&again.GetSpan(2)[0]), 5u);
    EXPECT_EQ(static_cast<int32_t>(platform::GetU32(&again.GetSpan(2)[8])), -2);
}

TEST_F(SceneFileTest, AChildFramesRenderGroupIsLocked) {
    // The render group is the object's: a child frame stores 0 and ignores a
    // stored value; the root keeps its own.
    SceneObject root;
    SceneObject& child = root.AddChildAtHead(std::make_unique<SceneObject>());
    root.SetRenderGroup(2);
    child.SetRenderGroup(1);
    // Offset 520 of node record key 1 holds the render group; the root writes its own 2.
    EXPECT_EQ(platform::GetU32(&StoreOf(scene::SaveNode(root)).GetSpan(1)[520]), 2u);
    const std::vector<uint8_t> childImage = scene::SaveNode(child);
    // The child's group 1 is written as 0.
    EXPECT_EQ(platform::GetU32(&StoreOf(childImage).GetSpan(1)[520]), 0u);

    store::KeyedChunkStore grouped = StoreOf(scene::SaveNode(root));
    SceneObject otherRoot;
    SceneObject& otherChild = otherRoot.AddChildAtHead(std::make_unique<SceneObject>());
    otherChild.SetRenderGroup(1);
    // Loading a record holding 2 into a child leaves the child's group at 1, while the root takes
    // the stored 2.
    scene::LoadNode(otherChild, grouped.SerializeToVector());
    EXPECT_EQ(otherChild.RenderGroup(), 1);
    scene::LoadNode(otherRoot, grouped.SerializeToVector());
    EXPECT_EQ(otherRoot.RenderGroup(), 2);
}

TEST_F(SceneFileTest, AnOlderNodeRecordRestoresNameKindMaterialAndWraps) {
    // An older node header under its own key, with the fields this test sets: name at 12, Use at
    // 540, material number at 544, render group at 548 and kind code at 552.
    std::vector<uint8_t> old(Rec::kOldNodeHeaderSize + 8, 0);
    const char name[] = "Old Frame";
    std::memcpy(&old[12], name, sizeof(name));
    PutI32(old, 540, 1);
    PutI32(old, 544, 7);
    PutI32(old, 548, 2);
    PutI32(old, 552, TestKind::kCode);
    fx::TextureWrap wrap;
    wrap.SetMode(1);
    wrap.SetTile(3, 4);
    store::KeyedChunkStore record;
    record.Set(Rec::kOldNodeHeaderKey, old);
    // Older wrap keys count up from the first wrap key by 2 × 3 + 1, which the loader maps back to
    // the wrap at (3, 1).
    record.Set(Rec::kFirstOldWrapKey + 2 * 3 + 1, wrap.Save());
    const std::vector<uint8_t> kindState{1, 2, 3};
    // Kind data goes to the kind created from the code at offset 552.
    record.Set(Rec::kKindDataKey, kindState);

    SceneObject node;
    scene::LoadNode(node, record.SerializeToVector());
    EXPECT_EQ(node.Name(), "Old Frame");
    EXPECT_EQ(node.KindCode(), TestKind::kCode);
    // TestKind kept the block, so the kind data reached the kind that was created.
    EXPECT_EQ(static_cast<TestKind*>(node.Extension())->state, kindState);
    ASSERT_NE(node.Binding(), nullptr);
    EXPECT_EQ(node.Binding()->use, 1);
    EXPECT_EQ(node.Binding()->materialNumber, 7);
    EXPECT_EQ(node.RenderGroup(), 2);
    ASSERT_NE(node.Binding()->Wrap(3, 1), nullptr);
    EXPECT_EQ(node.Binding()->Wrap(3, 1)->Mode(), 1);
    // Tile y is 4, the second value given to SetTile.
    EXPECT_FLOAT_EQ(node.Binding()->Wrap(3, 1)->Tile().y, 4.0f);

    // With "Use" off the older material number is not taken.
    PutI32(old, 540, 0);
    record.Set(Rec::kOldNodeHeaderKey, old);
    SceneObject off;
    scene::LoadNode(off, record.SerializeToVector());
    ASSERT_NE(off.Binding(), nullptr);
    EXPECT_EQ(off.Binding()->materialNumber, 0);

    // A header too short for its layout is not read.
    record.Set(Rec::kOldNodeHeaderKey, std::vector<uint8_t>(old.begin(), old.begin() + 555));
    SceneObject shortHeader;
    scene::LoadNode(shortHeader, record.SerializeToVector());
    EXPECT_EQ(shortHeader.Name(), SceneObject::kDefaultName);
    EXPECT_EQ(shortHeader.KindCode(), 0);
}

TEST_F(SceneFileTest, NodeRecordsKeepHeaderColoursWrapsAndKindData) {
    SceneObject node;
    auto kind = std::make_unique<TestKind>();
    kind->state = {9, 8, 7, 6};
    node.SetExtension(std::move(kind));
    node.SetName("Stored Name");
    node.SetRenderGroup(1);
    scene::MaterialBinding& binding = node.MakeBinding();
    binding.use = 1;
    binding.materialNumber = 3;
    binding.ownColours = std::make_unique<fx::ColourSet>();
    binding.ownColours->diffuse = {1, 0, 0, 0.5f};
    // Wraps are made at (19, 3) and at (0, 0) of the binding.
    binding.MakeWrap(19, 3)->SetMode(5);
    binding.MakeWrap(0, 0)->SetOrigin(0.25f, 0.75f);
    // The shared wrap gets a mode, to show that it is saved with the node and restored on load.
    scene::SharedTextureWrap().SetMode(2);

    const std::vector<uint8_t> image = scene::SaveNode(node);
    const store::KeyedChunkStore record = StoreOf(image);
    // Key order of a node store that has a binding, wraps and a kind.
    EXPECT_EQ(KeysOf(record), (std::vector<int32_t>{1, 10, 11, 100, 293, 8, 9}));
    EXPECT_EQ(record.GetSpan(1).size(), Rec::kNodeHeaderSize);
    // The kind code is stored at offset 524 of the header.
    EXPECT_EQ(platform::GetU32(&record.GetSpan(1)[524]), static_cast<uint32_t>(TestKind::kCode));

    // The shared wrap is reset before loading, so mode 2 afterwards can only come from the record.
    scene::SharedTextureWrap().SetMode(0);
    SceneObject loaded;
    scene::LoadNode(loaded, image);
    // The stored name wins over the one the kind writes when attached.
    EXPECT_EQ(loaded.Name(), "Stored Name");
    EXPECT_EQ(loaded.KindCode(), TestKind::kCode);
    EXPECT_EQ(loaded.RenderGroup(), 1);
    ASSERT_NE(loaded.Binding(), nullptr);
    EXPECT_EQ(loaded.Binding()->materialNumber, 3);
    ASSERT_NE(loaded.Binding()->ownColours, nullptr);
    EXPECT_FLOAT_EQ(loaded.Binding()->ownColours->diffuse.a, 0.5f);
    EXPECT_EQ(loaded.Binding()->Wrap(19, 3)->Mode(), 5);
    EXPECT_EQ(scene::SharedTextureWrap().Mode(), 2);
    // The loaded node saves to the same bytes.
    EXPECT_EQ(scene::SaveNode(loaded), image);
}

TEST_F(SceneFileTest, ObjectsKeepTheirSlotsAndFrames) {
    const std::string mesh = WriteBoxFile("box.x", 2, 2, 2);
    Scene scene;
    // The object, light and camera are added at chosen slots 8, 3 and 5, leaving the lower slots
    // empty.
    ASSERT_EQ(scene.AddObjectFromFile(mesh, 8), 8);
    scene.Object(8)->Block().SetPosition({4, 5, 6});
    scene.Object(8)->SetRenderGroup(2);
    ASSERT_EQ(scene.AddLight(gfx::LightType::Point, 3), 3);
    ASSERT_EQ(scene.AddCamera(5), 5);
    const std::string path = Save(scene, "slots.X2");

    const store::KeyedChunkStore file = ReadFile(path);
    // Object keys are the first object key plus the slot; empty slot 7 writes nothing.
    EXPECT_FALSE(file.Has(Key::kFirstObject + 7));
    ASSERT_TRUE(file.Has(Key::kFirstObject + 8));
    const store::KeyedChunkStore object = StoreOf(file.GetSpan(Key::kFirstObject + 8));
    // The object store holds keys 1000, 0 and 1 in this order, with the mesh path padded to a
    // fixed width.
    EXPECT_EQ(KeysOf(object), (std::vector<int32_t>{1000, 0, 1}));
    EXPECT_EQ(object.GetSpan(Key::kMeshPath).size(), Key::kMeshPathWidth);
    const store::KeyedChunkStore paths = StoreOf(file.GetSpan(Key::kPathList));
    // The path list holds one entry, under key 2.
    EXPECT_EQ(KeysOf(paths), (std::vector<int32_t>{2}));

    Scene loaded;
    ASSERT_EQ(scene::LoadScene(loaded, path), 0);
    // Empty slots stay empty after loading, and the object at 8 gets its mesh back as a child
    // frame along with its position and render group.
    EXPECT_EQ(loaded.Object(7), nullptr);
    SceneObject* object8 = loaded.Object(8);
    ASSERT_NE(object8, nullptr);
    EXPECT_EQ(object8->SourcePath(), mesh);
    EXPECT_TRUE(VecNear(object8->Block().Position(), {4, 5, 6}));
    ASSERT_NE(object8->FirstChild(), nullptr);
    EXPECT_NE(object8->FirstChild()->Mesh(), nullptr);
    EXPECT_EQ(object8->RenderGroup(), 2);
    ASSERT_NE(loaded.LightAt(3), nullptr);
    EXPECT_EQ(loaded.LightAt(3)->Type(), gfx::LightType::Point);
    EXPECT_EQ(loaded.LightAt(0), nullptr);
    ASSERT_NE(loaded.CameraAt(5), nullptr);
    EXPECT_EQ(loaded.CameraAt(5)->Index(), 5);
    EXPECT_EQ(loaded.ObjectCount(), 1);
}

TEST_F(SceneFileTest, AMissingMeshLeavesAnEmptyPathAndStillAppliesTheRootRecord) {
    const std::string mesh = WriteBoxFile("gone.x", 1, 1, 1);
    Scene scene;
    ASSERT_EQ(scene.AddObjectFromFile(mesh, 0), 0);
    scene.Object(0)->Block().SetPosition({7, 8, 9});
    scene.Object(0)->Block().SetDisplayName("Still here");
    const std::string path = Save(scene, "missing-mesh.X2");
    // The mesh is deleted after saving, so loading cannot find it.
    ASSERT_TRUE(std::filesystem::remove(mesh));

    Scene loaded;
    ASSERT_EQ(scene::LoadScene(loaded, path), 0);
    SceneObject* object = loaded.Object(0);
    ASSERT_NE(object, nullptr);
    // The object is still created at slot 0, with an empty source path and no frames, and its root
    // placement record still applies.
    EXPECT_EQ(object->SourcePath(), "");
    EXPECT_EQ(object->FirstChild(), nullptr);
    EXPECT_EQ(object->Block().DisplayName(), "Still here");
    EXPECT_TRUE(VecNear(object->Block().Position(), {7, 8, 9}));
}

TEST_F(SceneFileTest, APlayingScreensaverTakesMeshesFromItsPack) {
    // A scene saved with a mesh that then goes; the pack holds a 3-wide box
    // under the same file name.
    const std::string mesh = WriteBoxFile("packed.x", 1, 1, 1);
    Scene scene;
    ASSERT_EQ(scene.AddObjectFromFile(mesh, 4), 4);
    const std::string path = Save(scene, "packed.X2");
    ASSERT_TRUE(std::filesystem::remove(mesh));
    meshes.push_back(*gfx::CreateBox(3, 3, 3));
    gfx::XFrameNode frame;
    frame.name = "Packed";
    frame.meshes.push_back({"Packed", &meshes.back(), {}});
    store::KeyedChunkStore paths;
    // The pack's path list names another folder and an upper-case name; the load still finds the
    // entry under the same file name.
    const std::string stored = "C:\\tank\\PACKED.X";
    // The length counts the terminating NUL.
    paths.Set(2, stored.c_str(), static_cast<uint32_t>(stored.size() + 1));
    // Pack data: key 0 holds the path list and key 1 the frames written in X format.
    store::KeyedChunkStore data;
    data.Set(0, paths.SerializeToVector());
    data.Set(1, gfx::WriteFramesToX(std::vector<gfx::XFrameNode>{frame}));
    store::ResourcePacks packs;
    ASSERT_TRUE(packs.First().LoadPlain(data.SerializeToVector()));
    // The pack and the playing flag are both set in the runtime before loading.
    scene::GetSceneRuntime().packs = &packs;
    platform::GetRuntime().playing = true;

    Scene loaded;
    ASSERT_EQ(scene::LoadScene(loaded, path), 0);
    ASSERT_NE(loaded.Object(4), nullptr);
    // The source path stays the saved one although the mesh came from the pack.
    EXPECT_EQ(loaded.Object(4)->SourcePath(), mesh);
    ASSERT_NE(loaded.Object(4)->FirstChild(), nullptr);
    // Node records apply by node number: the stored frame name wins.
    EXPECT_EQ(loaded.Object(4)->FirstChild()->Name(), "Box");
    // The bounds come from the 3-wide box in the pack, not the 1-wide one that was saved.
    EXPECT_FLOAT_EQ(loaded.Object(4)->ComputeBounds().x, 3.0f);
}

TEST_F(SceneFileTest, AScenePackedInMemoryLoadsUnderTheNameItIsGiven) {
    Scene scene;
    ASSERT_EQ(scene.AddLight(gfx::LightType::Spot, 2), 2);
    // The store is built and compressed in memory, as a scene file would hold it; no file is
    // written.
    const std::vector<uint8_t> bytes = scene::BuildSceneStore(scene).SerializeCompressed();

    Scene loaded;
    ASSERT_EQ(scene::LoadSceneFromBytes(loaded, bytes, "/packs/reef.X2"), 0);
    // Name, file path and last scene folder come from the given path, as they do for a file.
    EXPECT_EQ(loaded.Name(), "reef");
    EXPECT_EQ(loaded.FilePath(), "/packs/reef.X2");
    EXPECT_EQ(platform::GetRuntime().search.lastSceneFolder, "/packs/");
    ASSERT_NE(loaded.LightAt(2), nullptr);
    EXPECT_EQ(loaded.LightAt(2)->Type(), gfx::LightType::Spot);

    // Forty identical bytes form no scene store.
    const std::vector<uint8_t> noise(40, 0x5a);
    EXPECT_EQ(scene::LoadSceneFromBytes(loaded, noise, "/packs/noise.X2"),
              scene::kSceneFileNotAScene);
    // The failed load clears the scene, so the light added by the earlier load is gone.
    EXPECT_EQ(loaded.LightCount(), 0);
}

TEST_F(SceneFileTest, AMissingFileLeavesTheSceneAsItWas) {
    const std::string mesh = WriteBoxFile("kept.x", 1, 1, 1);
    Scene scene;
    ASSERT_EQ(scene.AddObjectFromFile(mesh, 2), 2);
    scene.SetName("Kept");
    // A missing file returns its own code and leaves objects and name untouched, with no message.
    EXPECT_EQ(scene::LoadScene(scene, dir / "nothing.X2"), scene::kSceneFileMissing);
    EXPECT_NE(scene.Object(2), nullptr);
    EXPECT_EQ(scene.Name(), "Kept");
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(SceneFileTest, AFileWithoutSceneSettingsIsNoScene) {
    const std::string mesh = WriteBoxFile("other.x", 1, 1, 1);
    store::KeyedChunkStore notAScene;
    // A store whose only entry is the render-to-texture record, with its first byte set to 1.
    const uint8_t rtt[12] = {1};
    notAScene.Set(Key::kRenderToTexture, rtt, sizeof(rtt));
    const std::vector<uint8_t> block = notAScene.SerializeCompressed();
    const std::string storePath = dir / "store.X2";
    ASSERT_TRUE(platform::WriteWholeFile(storePath, block.data(), block.size()));
    const std::string textPath = dir / "text.X2";
    // Plain text that is no store at all.
    ASSERT_TRUE(platform::WriteWholeFile(textPath, "not a scene at all", 18));

    for (const std::string& path : {storePath, textPath}) {
        SCOPED_TRACE(path);
        Scene scene;
        ASSERT_EQ(scene.AddObjectFromFile(mesh, 0), 0);
        scene.SetName("Before");
        messages.Clear();
        // Both fail the same way, and unlike a missing file the scene is reset: objects gone,
        // default name, render-to-texture off, and a message saying the file is not a scene file.
        EXPECT_EQ(scene::LoadScene(scene, path), scene::kSceneFileNotAScene);
        EXPECT_EQ(scene.ObjectCount(), 0);
        EXPECT_EQ(scene.Name(), Scene::kDefaultName);
        EXPECT_FALSE(scene.RenderToTexture());
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_NE(messages.Messages().back().find("is not a scene file"), std::string::npos);
    }
}

TEST_F(SceneFileTest, TitlesAreFileNamesWithoutExtensionCutToThirtyCharacters) {
    // The folder and the extension are dropped, with either kind of separator.
    EXPECT_EQ(scene::SceneTitleOfPath("/a/b/Tank.X2"), "Tank");
    EXPECT_EQ(scene::SceneTitleOfPath("C:\\scenes\\reef.x2"), "reef");
    // A 40-character name is cut to 30 characters.
    EXPECT_EQ(scene::SceneTitleOfPath("/a/" + std::string(40, 'n') + ".X2"), std::string(30, 'n'));
    // A name that is only a leading dot and an extension is kept whole.
    EXPECT_EQ(scene::SceneTitleOfPath("/a/.hidden"), ".hidden");
}

}  // namespace
