/*
 * Exercises scene::Scene through its public calls: the defaults Reset restores, the slot limits
 * for objects, cameras and lights, and where new lights, cameras and objects are placed relative
 * to the current camera. It also covers how deletion clears references and notifies the editor,
 * picking, lights applied to a recording device, keys written while recording, clock commands and
 * the device-object lifecycle. Each test uses the SceneFixture from SceneTestSupport.h, which
 * resets the process-wide platform and scene runtimes around every test and records messages and
 * editor notifications for the checks. Evaluate mimics one frame update, cameras first and objects
 * second, and is used where a test needs current camera or world matrices. ProbeKind and
 * KindRegistration plug a recording object kind into the kind registry for the tests that create
 * objects by kind code.
 */
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "SceneTestSupport.h"
#include "gfx/device/RecordingDevice.h"
#include "scene/ObjectKinds.h"

namespace {

using gfx::Matrix;
using gfx::Vec3;
using platform::ColourF;
using scene::Scene;
using scenetest::VecNear;

constexpr float kPi = std::numbers::pi_v<float>;

// Tests set flags on platform::GetRuntime() and scene::GetSceneRuntime() freely, because the
// fixture's TearDown resets both runtimes so nothing carries into the next test.
class SceneTest : public scenetest::SceneFixture {
protected:
    // Cameras and objects placed as the frame does it.
    void Evaluate(Scene& scene) {
        // Cameras are updated before objects because objects placed relative to the camera, and
        // picking, read the camera matrices this call produces.
        scene.UpdateCameras(scene.Clock().Time());
        scene.UpdateObjects(Matrix::Identity(), scene.Clock().Time(), true);
    }
};

// A kind that remembers what it was asked.
class ProbeKind final : public scene::ObjectExtension {
public:
    // Static so the test can read them after the scene has created and taken the instance;
    // KindRegistration zeroes the counter, while lastRender is only ever overwritten.
    static inline int renders = 0;
    static inline int lastRender[4] = {};

    ObjectExtension* Self() override { return this; }
    // Reports the code it was registered under, which the test reads back through
    // SceneObject::KindCode.
    int32_t Kind() const override { return scene::KindCode::kKupus; }
    void Attach(scene::SceneObject* owner) override {
        m_owner = owner;
        // The name set here is what the scene object ends up with, as
        // KindObjectsSitTwelveUnitsInFrontOfTheCamera checks.
        owner->SetName("Probe");
    }
    // Counts calls and keeps the four arguments; adding a kind object calls this once, with the
    // last two arguments equal to 1 in the test below.
    int32_t Render(int32_t a, int32_t b, int32_t c, int32_t d) override {
        ++renders;
        lastRender[0] = a;
        lastRender[1] = b;
        lastRender[2] = c;
        lastRender[3] = d;
        return 0;
    }

private:
    scene::SceneObject* m_owner = nullptr;
};

// Registers the probe factory for kKupus for the life of one test and removes it again by
// registering nullptr, so a test without the registration, such as CodesWithoutAKindCreateNothing,
// finds no factory for that code.
class KindRegistration {
public:
    KindRegistration() {
        scene::RegisterKind(scene::KindCode::kKupus, [] { return std::make_unique<ProbeKind>(); });
        ProbeKind::renders = 0;
    }
    ~KindRegistration() { scene::RegisterKind(scene::KindCode::kKupus, nullptr); }
};

// Reset is called after lights, cameras, colours and the clock were all changed, so each
// expectation below checks a value that Reset restored rather than one left over from
// construction.
TEST_F(SceneTest, ResetLeavesAnEmptySceneWithTheDefaultCamera) {
    Scene scene;
    scene.AddLight(gfx::LightType::Point);
    scene.AddCamera();
    scene.SetBackground({1, 1, 1, 1});
    scene.Clock().SetTime(5.0f);
    scene.Clock().SetDirection(1);
    scene.SetCurrentCameraIndex(1);
    scene.Reset();

    EXPECT_EQ(scene.Name(), "Untitled Scene");
    EXPECT_EQ(scene.ObjectCount(), 0);
    EXPECT_EQ(scene.LightCount(), 0);
    ASSERT_EQ(scene.CameraCount(), 1);
    EXPECT_EQ(scene.CurrentCameraIndex(), 0);
    scene::Camera* camera = scene.CameraAt(0);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->Block().DisplayName(), "Default Cam");
    EXPECT_EQ(camera->Block().Position(), Vec3(-10, 3, 0));
    EXPECT_EQ(camera->Block().Direction(), Vec3(1, 0, 0));
    EXPECT_EQ(camera->Block().Up(), Vec3(0, 1, 0));
    // (0, 3, 0) lies 10 units along +x from the default camera at (-10, 3, 0), so in view space it
    // sits 10 ahead on z with no sideways or vertical offset.
    Evaluate(scene);
    EXPECT_TRUE(VecNear(gfx::TransformCoord({0, 3, 0}, camera->View()), {0, 0, 10}));

    EXPECT_EQ(scene.Background(), (ColourF{0, 0, 0, 0.13333334f}));
    EXPECT_EQ(scene.Ambient(), (ColourF{0.53333336f, 0.53333336f, 0.53333336f, 0}));
    EXPECT_EQ(scene.FogColour(), (ColourF{0, 0, 0, 1}));
    EXPECT_FALSE(scene.FogEnabled());
    EXPECT_FLOAT_EQ(scene.FogBegin(), 0.0f);
    EXPECT_FLOAT_EQ(scene.FogEnd(), 150.0f);
    EXPECT_FLOAT_EQ(scene.TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(scene.KeysPerSecond(), 6.0f);
    EXPECT_FLOAT_EQ(scene.Clock().Time(), 0.0f);
    EXPECT_FLOAT_EQ(scene.Clock().Length(), 30.0f);
    EXPECT_FLOAT_EQ(scene.Clock().Speed(), 3.0f);
    EXPECT_EQ(scene.Clock().Direction(), 0);
    EXPECT_FALSE(scene.RenderToTexture());
    EXPECT_EQ(scene.TextureSize(), 512);
    EXPECT_EQ(scene.RenderInterval(), 1);
    EXPECT_EQ(scene.CurrentSelection().kind, scene::SelectionKind::kNone);
    // Reset outside playback tells the editor to rebuild its tree, timeline and material views.
    EXPECT_TRUE(notifications.Saw("RefreshTree"));
    EXPECT_TRUE(notifications.Saw("RefreshTimeline"));
    EXPECT_TRUE(notifications.Saw("RefreshMaterialEditor"));
    EXPECT_TRUE(notifications.Saw("ResetMaterialList"));
}

// The constructor resets the scene while recording is on; no position key may be written for the
// default camera, and the recording flag must still be set afterwards.
TEST_F(SceneTest, ResetWhileRecordingWritesNoKeys) {
    platform::GetRuntime().recording = true;
    Scene scene;
    EXPECT_EQ(scene.CameraAt(0)->Block().PositionChannel().Track(), nullptr);
    EXPECT_TRUE(platform::GetRuntime().recording);
}

// Keys set on the previous scene's channels, a background key at 3 and an event at 4, must not
// survive Reset.
TEST_F(SceneTest, ResetDropsThePreviousScenesKeys) {
    Scene scene;
    const float red[4] = {1, 0, 0, 1};
    scene.BackgroundChannel().SetValueKey(3, red);
    scene.EventTrack().Set(4, nullptr);
    scene.Reset();
    EXPECT_FALSE(scene.BackgroundChannel().Sample(3.0f));
    EXPECT_EQ(scene.EventTrack().KeyCount(), 0);
}

// With playing set, none of the editor refresh notifications fire while cameras and lights are
// added.
TEST_F(SceneTest, NothingIsRefreshedWhilePlaying) {
    platform::GetRuntime().playing = true;
    Scene scene;
    scene.AddCamera();
    scene.AddLight(gfx::LightType::Point);
    EXPECT_FALSE(notifications.Saw("RefreshTree"));
    EXPECT_FALSE(notifications.Saw("RefreshTimeline"));
    EXPECT_FALSE(notifications.Saw("ResetMaterialList"));
}

// Slots are handed out from 0 in order, so the loop index is the returned slot; the 501st add
// returns -1, leaves the count and the used-slot mark at 500, and is the only call that shows a
// message.
TEST_F(SceneTest, TheFiveHundredthObjectFitsAndTheNextIsRefused) {
    const std::string path = WriteBoxFile("box.x", 1, 1, 1);
    Scene scene;
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(scene.AddObjectFromFile(path), i);
    }
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(scene.AddObjectFromFile(path), -1);
    EXPECT_TRUE(messages.Saw("Maximum number of Objects is 500!"));
    EXPECT_EQ(scene.ObjectCount(), 500);
    EXPECT_EQ(scene.UsedSlotMark(), 500);
}

// Slot 0 already holds the default camera, so additions start at 1 and stop at 19, for 20 in all;
// display names run one below the slot, so slot 1 is Camera 0 and slot 19 is Camera 18.
TEST_F(SceneTest, TwentyCamerasFitAndTheNextIsRefused) {
    Scene scene;
    for (int i = 1; i < 20; ++i) {
        ASSERT_EQ(scene.AddCamera(), i);
    }
    EXPECT_EQ(scene.CameraAt(1)->Block().DisplayName(), "Camera 0");
    EXPECT_EQ(scene.CameraAt(19)->Block().DisplayName(), "Camera 18");
    EXPECT_EQ(scene.CameraAt(5)->Index(), 5);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(scene.AddCamera(), -1);
    EXPECT_TRUE(messages.Saw("Maximum number of Cameras is 20!"));
    EXPECT_EQ(scene.CameraCount(), 20);
}

TEST_F(SceneTest, EightLightsFitAndTheNinthIsRefused) {
    Scene scene;
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(scene.AddLight(gfx::LightType::Point), i);
    }
    EXPECT_EQ(scene.AddLight(gfx::LightType::Point), -1);
    EXPECT_TRUE(messages.Saw("Maximum number of lights is 8!"));
    EXPECT_EQ(scene.LightCount(), 8);
    // A slot given outright beyond the first eight is still taken (scene files hold nine).
    EXPECT_EQ(scene.AddLight(gfx::LightType::Spot, 8), 8);
    // A slot far beyond the table is refused even when it is given outright.
    EXPECT_EQ(scene.AddLight(gfx::LightType::Spot, 300), -1);
}

// Evaluate runs first so the camera's matrices are current when the new lights are placed from
// them.
TEST_F(SceneTest, NewLightsAreOnNamedAndInFrontOfTheCamera) {
    Scene scene;
    Evaluate(scene);
    ASSERT_EQ(scene.AddLight(gfx::LightType::Spot), 0);
    ASSERT_EQ(scene.AddLight(gfx::LightType::Point), 1);
    scene::Light* light = scene.LightAt(1);
    EXPECT_TRUE(light->On());
    EXPECT_EQ(light->Type(), gfx::LightType::Point);
    EXPECT_EQ(light->Block().DisplayName(), "Light 1");
    // The label keeps its trailing space.
    EXPECT_EQ(light->Label(), "Light 1 (Point) ");
    // The default camera at (-10, 3, 0) looks along +x.
    EXPECT_TRUE(VecNear(light->Block().Position(), {2, 3, 0}));
    EXPECT_TRUE(notifications.Saw("RefreshTree"));
}

TEST_F(SceneTest, NewCamerasFaceAlongZInFrontOfTheCurrentCamera) {
    Scene scene;
    Evaluate(scene);
    ASSERT_EQ(scene.AddCamera(), 1);
    scene::Camera* camera = scene.CameraAt(1);
    // Also 12 ahead of the current camera at (2, 3, 0), but facing +z whichever way the camera
    // looks.
    EXPECT_TRUE(VecNear(camera->Block().Position(), {2, 3, 0}));
    EXPECT_EQ(camera->Block().Direction(), Vec3(0, 0, 1));
    EXPECT_EQ(camera->Block().Up(), Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(camera->Aspect(), 1.33f);
    // Replacing the current camera's own slot puts the new one at (0, 0, 12).
    ASSERT_EQ(scene.AddCamera(0), 0);
    EXPECT_EQ(scene.CameraAt(0)->Block().Position(), Vec3(0, 0, 12));
    // Display names stay one below the slot, so slot 0 gives Camera -1.
    EXPECT_EQ(scene.CameraAt(0)->Block().DisplayName(), "Camera -1");
}

// Camera 0 is the current camera: selecting and deleting it leaves both cameras and sends no
// removal. Camera 1 is removed, reported as tree kind 2 slot 1, and the selection is cleared.
TEST_F(SceneTest, DeletingTheCurrentCameraDoesNothing) {
    Scene scene;
    scene.AddCamera();
    scene.Select(scene::SelectionKind::kCamera, 0);
    scene.DeleteSelected();
    EXPECT_NE(scene.CameraAt(0), nullptr);
    EXPECT_EQ(scene.CameraCount(), 2);
    EXPECT_FALSE(notifications.Saw("RemoveTreeItem 2 0"));

    scene.Select(scene::SelectionKind::kCamera, 1);
    scene.DeleteSelected();
    EXPECT_EQ(scene.CameraAt(1), nullptr);
    EXPECT_TRUE(notifications.Saw("RemoveTreeItem 2 1"));
    EXPECT_EQ(scene.CurrentSelection().kind, scene::SelectionKind::kNone);
}

TEST_F(SceneTest, DeletingALightDisablesItsDeviceLight) {
    gfx::RecordingDevice device;
    Scene scene;
    // Restoring device objects first gives the scene the device whose light it must switch off
    // when the light is deleted.
    scene.RestoreDeviceObjects(device);
    scene.AddLight(gfx::LightType::Point);
    scene.AddLight(gfx::LightType::Point);
    // Turned on by hand so the false read below shows that DeleteSelected disabled device light 1.
    device.LightEnable(1, true);
    scene.Select(scene::SelectionKind::kLight, 1);
    scene.DeleteSelected();
    EXPECT_EQ(scene.LightAt(1), nullptr);
    bool enabled = true;
    device.GetLightEnable(1, &enabled);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(notifications.Saw("RemoveTreeItem 4 1"));
}

TEST_F(SceneTest, KindObjectsSitTwelveUnitsInFrontOfTheCamera) {
    KindRegistration registration;
    Scene scene;
    // With camera 0 deleted there is no camera to measure from, and the object lands at (0, 0,
    // 12).
    scene.DeleteCamera(0);
    const int32_t slot = scene.AddObjectOfKind(scene::KindCode::kKupus);
    ASSERT_EQ(slot, 0);
    scene::SceneObject* object = scene.Object(slot);
    EXPECT_EQ(object->Block().Position(), Vec3(0, 0, 12));
    EXPECT_EQ(object->Name(), "Probe");
    EXPECT_EQ(object->KindCode(), scene::KindCode::kKupus);
    // Adding the object rendered it once through the probe, with the last two arguments 1.
    EXPECT_EQ(ProbeKind::renders, 1);
    EXPECT_EQ(ProbeKind::lastRender[2], 1);
    EXPECT_EQ(ProbeKind::lastRender[3], 1);

    scene.AddCamera(0);
    // Camera at (5, 0, 0) looking along -x: 12 ahead is 5 - 12 = -7 on x.
    scene.CameraAt(0)->Block().Assign({5, 0, 0}, {-1, 0, 0}, {0, 1, 0});
    Evaluate(scene);
    const int32_t second = scene.AddObjectOfKind(scene::KindCode::kKupus);
    EXPECT_TRUE(VecNear(scene.Object(second)->Block().Position(), {-7, 0, 0}));
    // Kind objects face +z regardless of the camera's direction.
    EXPECT_EQ(scene.Object(second)->Block().Direction(), Vec3(0, 0, 1));
}

// No KindRegistration here, so kKupus has no factory and fails like the other codes. FindKind
// still returns table entries with their attach names, and null for 111.
TEST_F(SceneTest, CodesWithoutAKindCreateNothing) {
    Scene scene;
    for (int32_t code : {0, 100, 107, scene::KindCode::kWorm, 116, scene::KindCode::kKupus}) {
        EXPECT_EQ(scene.AddObjectOfKind(code), -1) << code;
    }
    EXPECT_EQ(scene.ObjectCount(), 0);
    EXPECT_STREQ(scene::FindKind(110)->attachName, "Aquarium ");
    EXPECT_STREQ(scene::FindKind(103)->attachName, "Particle System");
    EXPECT_STREQ(scene::FindKind(106)->attachName, "Scene: not specified");
    EXPECT_EQ(scene::FindKind(111), nullptr);
}

TEST_F(SceneTest, LoadedObjectsAreTenUnitsWideInFrontOfTheCamera) {
    const std::string path = WriteBoxFile("wide.x", 4, 1, 2);
    Scene scene;
    Evaluate(scene);
    const int32_t slot = scene.AddObjectFromFile(path);
    ASSERT_EQ(slot, 0);
    scene::SceneObject* object = scene.Object(slot);
    // The name is the bare file name, SourcePath the absolute path, and the display name the path
    // exactly as passed.
    EXPECT_EQ(object->Name(), "wide.x");
    EXPECT_EQ(object->SourcePath(), std::filesystem::absolute(path).string());
    EXPECT_EQ(object->Block().DisplayName(), path);
    EXPECT_TRUE(VecNear(object->BoundsSize(), {4, 1, 2}));
    // The largest extent, 4, is scaled to 10: 10 / 4 = 2.5 on every axis, so the box keeps its
    // proportions.
    EXPECT_TRUE(VecNear(object->Block().Scale(), {2.5f, 2.5f, 2.5f}));
    // Placed 10 units ahead of the default camera: -10 + 10 = 0 on x.
    EXPECT_TRUE(VecNear(object->Block().Position(), {0, 3, 0}));
    EXPECT_EQ(object->Block().Direction(), Vec3(0, 0, 1));
    // Root 0, frame 1 (with the mesh, mesh number 1).
    ASSERT_NE(object->FirstChild(), nullptr);
    EXPECT_EQ(object->NodeOrdinal(), 0);
    EXPECT_EQ(object->FirstChild()->NodeOrdinal(), 1);
    EXPECT_EQ(object->FirstChild()->MeshOrdinal(), 1);
    EXPECT_EQ(object->FirstChild()->Mesh()->Ordinal(), 1);
    EXPECT_TRUE(notifications.Saw("RefreshTree"));
}

// One box size and the x scale it should get; name labels the generated test.
struct WidthCase {
    const char* name;
    Vec3 size;
    float scale;
};

class FlatObjects : public SceneTest, public ::testing::WithParamInterface<WidthCase> {};

// Without width the largest other extent is scaled to 10; without any
// extent the object keeps its size.
TEST_P(FlatObjects, AreScaledSensibly) {
    // Worked values: Wide has extent 20, so 10 / 20 = 0.5; NoWidth's largest extent is its depth
    // of 5, so 10 / 5 = 2; Point has no extent and keeps scale 1.
    const WidthCase& c = GetParam();
    const std::string path = WriteBoxFile("flat.x", c.size.x, c.size.y, c.size.z);
    Scene scene;
    const int32_t slot = scene.AddObjectFromFile(path);
    ASSERT_GE(slot, 0);
    EXPECT_FLOAT_EQ(scene.Object(slot)->Block().Scale().x, c.scale) << c.name;
}

// The lambda names each generated test after its case, so a failure reads as
// Sizes/FlatObjects.AreScaledSensibly/NoWidth.
INSTANTIATE_TEST_SUITE_P(Sizes, FlatObjects,
                         ::testing::Values(WidthCase{"Wide", {20, 1, 1}, 0.5f},
                                           WidthCase{"NoWidth", {0, 2, 5}, 2.0f},
                                           WidthCase{"Point", {0, 0, 0}, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The working folder is restored before any ASSERT, so a failing check cannot return early and
// leave later tests running in the temporary folder.
TEST_F(SceneTest, RelativePathsLoadAndTheWorkingFolderComesBack) {
    std::filesystem::create_directories(dir / "models");
    const std::string path = WriteBoxFile("models/box.x", 2, 2, 2);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Scene scene;
    // Loaded relative to the working folder; the display name keeps the relative form, and
    // SourcePath resolves to the file that was written.
    const int32_t slot = scene.AddObjectFromFile("models/box.x");
    const std::filesystem::path after = std::filesystem::current_path();
    std::filesystem::current_path(before);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(after, std::filesystem::path(dir.Path()));
    EXPECT_EQ(scene.Object(slot)->Block().DisplayName(), "models/box.x");
    EXPECT_EQ(std::filesystem::path(scene.Object(slot)->SourcePath()), std::filesystem::path(path));
}

// Slot 3 is given outright. A failed load into the same occupied slot returns -1 and keeps the
// object there, with exactly one message for the missing file.
TEST_F(SceneTest, AMissingFileLeavesTheSceneAsItWas) {
    const std::string path = WriteBoxFile("box.x", 1, 1, 1);
    Scene scene;
    ASSERT_EQ(scene.AddObjectFromFile(path, 3), 3);
    EXPECT_EQ(scene.AddObjectFromFile(dir / "missing.x", 3), -1);
    EXPECT_NE(scene.Object(3), nullptr);
    EXPECT_EQ(messages.Messages().size(), 1u);
    // Slots run from 0 to 499, so 500 and negative slots are refused.
    EXPECT_EQ(scene.AddObjectFromFile(path, 500), -1);
    EXPECT_EQ(scene.AddObjectFromFile(path, -2), -1);
}

TEST_F(SceneTest, ObjectsOutsideTheParentSpaceFollowTheCamera) {
    const std::string path = WriteBoxFile("box.x", 1, 1, 1);
    Scene scene;
    const int32_t slot = scene.AddObjectFromFile(path);
    scene::SceneObject* object = scene.Object(slot);
    // In mode 101 the object's position is read in the current camera's frame, as the expectations
    // below show.
    object->Block().SetSpaceMode(101);
    object->Block().Assign({0, 0, 5}, {0, 0, 1}, {0, 1, 0});
    Evaluate(scene);
    // The default camera at (-10, 3, 0) looks along +x: 5 ahead is (-5, 3, 0).
    EXPECT_TRUE(VecNear(object->WorldMatrix().TranslationPart(), {-5, 3, 0}));
    // Only the camera's position changes; still looking along +x from the origin, 5 ahead is (5,
    // 0, 0).
    scene.CameraAt(0)->Block().SetPosition({0, 0, 0});
    Evaluate(scene);
    EXPECT_TRUE(VecNear(object->WorldMatrix().TranslationPart(), {5, 0, 0}));

    // Mode 100 uses the assigned position as it stands.
    object->Block().SetSpaceMode(100);
    Evaluate(scene);
    EXPECT_TRUE(VecNear(object->WorldMatrix().TranslationPart(), {0, 0, 5}));
}

TEST_F(SceneTest, TheViewOffsetShiftsNodesByTheirDepth) {
    const std::string path = WriteBoxFile("box.x", 1, 1, 1);
    Scene scene;
    const int32_t slot = scene.AddObjectFromFile(path);
    scene::SceneObject* object = scene.Object(slot);
    object->Block().Assign({1, 0, -20}, {0, 0, 1}, {0, 1, 0});
    // Worked value: a depth of 20 times the offset of 0.1 is 2, added to x = 1 to give 3; the node
    // and world matrices agree.
    scene::GetSceneRuntime().viewOffset = 0.1f;
    Evaluate(scene);
    EXPECT_TRUE(VecNear(object->NodeMatrix().TranslationPart(), {3, 0, -20}));
    EXPECT_TRUE(VecNear(object->WorldMatrix().TranslationPart(), {3, 0, -20}));
}

TEST_F(SceneTest, PickingCyclesThroughOverlappingObjectsNearestFirst) {
    const std::string path = WriteBoxFile("box.x", 1, 1, 1);
    Scene scene;
    // Picking only works for the scene registered as current, as the next test checks.
    scene::GetSceneRuntime().currentScene = &scene;
    scene.CameraAt(0)->Block().Assign({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    const int32_t far = scene.AddObjectFromFile(path);
    const int32_t near = scene.AddObjectFromFile(path);
    const int32_t aside = scene.AddObjectFromFile(path);
    scene.Object(far)->Block().Assign({0, 0, 40}, {0, 0, 1}, {0, 1, 0});
    scene.Object(near)->Block().Assign({0, 0, 20}, {0, 0, 1}, {0, 1, 0});
    scene.Object(aside)->Block().Assign({30, 0, 20}, {0, 0, 1}, {0, 1, 0});
    Evaluate(scene);

    std::vector<int32_t> picked;
    for (int i = 0; i < 3; ++i) {
        // The centre of a 640 × 480 view sends a ray straight along +z from the camera at the
        // origin. It crosses near at z 20 and far at z 40 but misses aside at x 30. Repeated hits
        // at the same point step to the next object, then wrap back to the nearest.
        ASSERT_TRUE(scene.Pick(320, 240, 640, 480));
        EXPECT_EQ(scene.CurrentSelection().kind, scene::SelectionKind::kObject);
        picked.push_back(scene.CurrentSelection().slot);
    }
    EXPECT_EQ(picked, (std::vector<int32_t>{near, far, near}));
    EXPECT_EQ(scene.CurrentSelection().object, scene.Object(near));
    EXPECT_EQ(scene.CurrentSelection().item, &scene.Object(near)->Block());
    // A pick also selects the object in the editor tree, as kind 1 with its slot.
    EXPECT_TRUE(notifications.Saw("SelectTreeItem 1 " + std::to_string(near)));

    // A miss forgets the last pick: the next hit starts from the nearest again.
    EXPECT_FALSE(scene.Pick(5, 5, 640, 480));
    ASSERT_TRUE(scene.Pick(320, 240, 640, 480));
    EXPECT_EQ(scene.CurrentSelection().slot, near);
}

// Three states refuse a pick that would otherwise hit: the scene not being current, an extension
// box being edited, and a reflection being drawn. Only with all three cleared does the pick
// succeed.
TEST_F(SceneTest, PickingIsRefusedOutsideTheCurrentScene) {
    const std::string path = WriteBoxFile("box.x", 1, 1, 1);
    Scene scene;
    scene.CameraAt(0)->Block().Assign({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    const int32_t slot = scene.AddObjectFromFile(path);
    scene.Object(slot)->Block().Assign({0, 0, 20}, {0, 0, 1}, {0, 1, 0});
    Evaluate(scene);
    EXPECT_FALSE(scene.Pick(320, 240, 640, 480));
    scene::GetSceneRuntime().currentScene = &scene;
    scene::GetSceneRuntime().editingExtensionBox = true;
    EXPECT_FALSE(scene.Pick(320, 240, 640, 480));
    scene::GetSceneRuntime().editingExtensionBox = false;
    scene.SetDrawingReflection(true);
    EXPECT_FALSE(scene.Pick(320, 240, 640, 480));
    scene.SetDrawingReflection(false);
    EXPECT_TRUE(scene.Pick(320, 240, 640, 480));
}

// ApplyLights drives device light 0 from scene light slot 0 alone. An empty slot 0, a light only
// in slot 1, or slot 0 switched off all leave it disabled, even after it was enabled by hand.
TEST_F(SceneTest, OnlyLightSlotZeroLightsTheScene) {
    gfx::RecordingDevice device;
    Scene scene;
    device.SetTransform(gfx::TransformState::World, Matrix::Translation(1, 1, 1));
    scene.ApplyLights(device, 0.0f);
    bool enabled = true;
    device.GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);

    scene.AddLight(gfx::LightType::Point, 1);
    device.LightEnable(0, true);
    scene.ApplyLights(device, 0.0f);
    device.GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);

    scene.AddLight(gfx::LightType::Directional, 0);
    scene.LightAt(0)->SetDiffuse(0.5f, 0.5f, 0.5f, 1.0f);
    scene.ApplyLights(device, 0.0f);
    device.GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
    gfx::Light applied;
    device.GetLight(0, &applied);
    // A diffuse of 0.5 reaches the device as 5, ten times the value set.
    EXPECT_EQ(applied.diffuse, (ColourF{5, 5, 5, 1}));
    Matrix world;
    device.GetTransform(gfx::TransformState::World, &world);
    // The world transform set before the call is unchanged afterwards.
    EXPECT_EQ(world, Matrix::Translation(1, 1, 1));

    scene.LightAt(0)->SetOn(false);
    scene.ApplyLights(device, 0.0f);
    device.GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);
}

// Keys are written only while recording, so SetFogEnd before that creates no track. The key number
// is time times keys per second, 2 × 6 = 12, so each channel gains a key at 12, and sampling there
// gives the recorded 80.
TEST_F(SceneTest, ValueSettersRecordKeysWhileRecording) {
    Scene scene;
    scene.Clock().SetTime(2.0f);
    scene.SetFogEnd(90.0f);
    EXPECT_EQ(scene.FogEndChannel().Track(), nullptr);
    platform::GetRuntime().recording = true;
    scene.SetBackground({0.1f, 0.2f, 0.3f, 0.4f});
    scene.SetAmbient({0.5f, 0.5f, 0.5f, 0});
    scene.SetFogColour({1, 0, 0, 1});
    scene.SetFogBegin(10.0f);
    scene.SetFogEnd(80.0f);
    for (anim::AnimChannel* channel :
         {&scene.BackgroundChannel(), &scene.AmbientChannel(), &scene.FogColourChannel(),
          &scene.FogBeginChannel(), &scene.FogEndChannel()}) {
        ASSERT_NE(channel->Track(), nullptr);
        EXPECT_NE(channel->Track()->Find(12), nullptr);
    }
    ASSERT_TRUE(scene.FogEndChannel().Sample(12.0f));
    EXPECT_FLOAT_EQ(scene.FogEndChannel().Value()[0], 80.0f);
    EXPECT_EQ(scene.Background(), (ColourF{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST_F(SceneTest, PackedColoursSelectTheirTarget) {
    Scene scene;
    // The first argument picks the target: 1 is the background, 2 the ambient light and 3 the fog
    // colour, as the expectations below show.
    scene.SetColorFromPacked(1, 0xff000000u);
    scene.SetColorFromPacked(2, 0x00ff0000u);
    scene.SetColorFromPacked(3, 0x000000ffu);
    EXPECT_EQ(scene.Background(), (ColourF{0, 0, 0, 1}));
    EXPECT_EQ(scene.Ambient(), (ColourF{1, 0, 0, 0}));
    EXPECT_EQ(scene.FogColour(), (ColourF{0, 0, 1, 0}));
}

// GoToEnd moves to the clock length of 30, and StepBack(2) then plays backward to stop at 28. GoTo
// with a negative time leaves the clock stopped.
TEST_F(SceneTest, ClockCommandsDriveTheSceneClock) {
    Scene scene;
    scene.Play(anim::PlayMode::Loop);
    EXPECT_EQ(scene.Clock().Direction(), 1);
    EXPECT_EQ(scene.Clock().Mode(), 2);
    scene.StopContinue();
    EXPECT_EQ(scene.Clock().Direction(), 0);
    scene.GoToEnd();
    EXPECT_FLOAT_EQ(scene.Clock().Time(), 30.0f);
    scene.StepBack(2.0f);
    EXPECT_EQ(scene.Clock().Direction(), -1);
    EXPECT_FLOAT_EQ(scene.Clock().StopAt(), 28.0f);
    scene.GoToStart();
    EXPECT_FLOAT_EQ(scene.Clock().Time(), 0.0f);
    scene.StepForward(1.0f);
    EXPECT_EQ(scene.Clock().Direction(), 1);
    scene.GoTo(-1.0f);
    EXPECT_EQ(scene.Clock().Direction(), 0);
}

TEST_F(SceneTest, DeletingAnObjectDropsReferencesToIt) {
    const std::string path = WriteBoxFile("box.x", 1, 1, 1);
    Scene scene;
    const int32_t leader = scene.AddObjectFromFile(path);
    const int32_t follower = scene.AddObjectFromFile(path);
    // The follower's motion points at the leader's world matrix; deleting the leader must set that
    // pointer to null rather than leave it pointing at a removed object.
    scene.Object(follower)->Block().SetMotion({1, 0, 0}, &scene.Object(leader)->WorldMatrix());
    scene.Select(scene::SelectionKind::kObject, leader);
    scene.DeleteSelected();
    EXPECT_EQ(scene.Object(leader), nullptr);
    EXPECT_EQ(scene.Object(follower)->Block().MotionReference(), nullptr);
    EXPECT_TRUE(notifications.Saw("RemoveTreeItem 1 " + std::to_string(leader)));
}

// Meshes get device copies on restore, and objects added afterwards get them straight away.
// Invalidating drops camera render targets, the scene's render texture and the device meshes.
TEST_F(SceneTest, LosingTheDeviceReleasesRenderTargetsAndDeviceMeshes) {
    const std::string path = WriteBoxFile("box.x", 1, 1, 1);
    gfx::RecordingDevice device;
    Scene scene;
    const int32_t slot = scene.AddObjectFromFile(path);
    scene.RestoreDeviceObjects(device);
    EXPECT_TRUE(scene.HasDeviceObjects());
    EXPECT_TRUE(scene.Object(slot)->FirstChild()->Mesh()->HasDeviceMesh());
    // Objects added while the scene holds device objects get them at once.
    const int32_t later = scene.AddObjectFromFile(path);
    EXPECT_TRUE(scene.Object(later)->FirstChild()->Mesh()->HasDeviceMesh());
    std::shared_ptr<gfx::Texture> texture;
    ASSERT_EQ(device.CreateTexture(4, 4, 1, gfx::Usage::kRenderTarget, gfx::Format::A8R8G8B8,
                                   gfx::Pool::Default, &texture),
              gfx::kOk);
    scene.CameraAt(0)->Target(1) = texture;
    scene.RenderTexture() = texture;
    scene.InvalidateDeviceObjects();
    EXPECT_FALSE(scene.HasDeviceObjects());
    EXPECT_EQ(scene.CameraAt(0)->Target(1), nullptr);
    EXPECT_EQ(scene.RenderTexture(), nullptr);
    EXPECT_FALSE(scene.Object(slot)->FirstChild()->Mesh()->HasDeviceMesh());
}

TEST_F(SceneTest, ReferencesToCamerasAndLightsGoWithThem) {
    const std::string path = WriteBoxFile("box.x", 1, 1, 1);
    Scene scene;
    const int32_t slot = scene.AddObjectFromFile(path);
    const int32_t camera = scene.AddCamera();
    scene.AddLight(gfx::LightType::Point, 20);  // kept by Reset (beyond the first nine)
    scene::TransformBlock& block = scene.Object(slot)->Block();
    block.SetMotion({1, 0, 0}, &scene.CameraAt(camera)->LocalMatrix());
    block.SetWorldRotation({0, 1, 0}, &scene.CameraAt(0)->LocalMatrix());
    // Deleting a camera clears only references into that camera's matrices; the reference to
    // camera 0 stays.
    scene.DeleteCamera(camera);
    EXPECT_EQ(block.MotionReference(), nullptr);
    EXPECT_EQ(block.WorldRotationReference(), &scene.CameraAt(0)->LocalMatrix());

    scene::TransformBlock& kept = scene.LightAt(20)->Block();
    kept.SetMotion({1, 0, 0}, &scene.Object(slot)->WorldMatrix());
    // Reset keeps the light in slot 20 but removes the object, so the light's motion reference to
    // that object's world matrix is cleared.
    scene.Reset();
    ASSERT_NE(scene.LightAt(20), nullptr);
    EXPECT_EQ(kept.MotionReference(), nullptr);
}

TEST_F(SceneTest, ListsItsAnimatedParameters) {
    Scene scene;
    anim::AnimatedParamList list;
    // Five parameters in a fixed order, each naming the channel it animates.
    ASSERT_EQ(scene.GetAnimatedParams(list), 5);
    EXPECT_EQ(list.Title(), "Scene");
    const char* names[] = {"Scene Color", "Ambient Light", "Fog Color", "Fog Begin", "Fog End"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.At(i).name, names[i]);
    }
    EXPECT_EQ(list.At(3).channel, &scene.FogBeginChannel());
}

}  // namespace
