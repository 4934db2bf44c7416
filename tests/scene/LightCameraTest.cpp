/*
 * Checks the scene's Light and Camera objects on their own. It covers their defaults, how Update
 * turns base colours, animation channels and block orientation into the device light record and
 * the projection, view and rotation matrices, when setters write animation keys, and how a camera
 * is levelled. Each test builds a fresh Light or Camera, and At() supplies an evaluation context
 * that carries only a time. Recording tests set the runtime's recording flag, and where a current
 * scene is set, its clock gives the time the new key lands on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SceneTestSupport.h"
#include "gfx/device/RecordingDevice.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Scene.h"

namespace {

using gfx::Matrix;
using gfx::Vec3;
using platform::ColourF;
using scene::Camera;
using scene::EvalContext;
using scene::Light;
using scenetest::VecNear;

constexpr float kPi = std::numbers::pi_v<float>;

class LightTest : public scenetest::SceneFixture {};
class CameraTest : public scenetest::SceneFixture {};

// Only the time is set; every other field of the context keeps its default.
EvalContext At(float time) {
    EvalContext ctx;
    ctx.time = time;
    return ctx;
}

TEST_F(LightTest, StartsWithItsDefaults) {
    Light light;
    EXPECT_EQ(light.Type(), gfx::LightType::Directional);
    EXPECT_FALSE(light.On());
    EXPECT_EQ(light.BaseDiffuse(), (ColourF{0.86666673f, 0.86666673f, 0.86666673f, 1.0f}));
    EXPECT_EQ(light.BaseSpecular(), (ColourF{0, 0, 0, 1.0f}));
    const gfx::Light& r = light.Record();
    EXPECT_EQ(r.type, gfx::LightType::Directional);
    // Before any Update the record's diffuse equals the base colour even for a directional light;
    // the tenfold boost shown below is only applied by Update.
    EXPECT_EQ(r.diffuse, light.BaseDiffuse());
    EXPECT_EQ(r.specular, (ColourF{0, 0, 0, 1.0f}));
    EXPECT_EQ(r.ambient, (ColourF{0, 0, 0, 1.0f}));
    EXPECT_FLOAT_EQ(r.range, 100000.0f);
    EXPECT_FLOAT_EQ(r.falloff, 0.0f);
    EXPECT_FLOAT_EQ(r.attenuation0, 0.0005f);
    EXPECT_FLOAT_EQ(r.attenuation1, 0.0005f);
    EXPECT_FLOAT_EQ(r.attenuation2, 0.0005f);
    EXPECT_FLOAT_EQ(r.theta, 0.2f);
    EXPECT_FLOAT_EQ(r.phi, 1.2f);
    EXPECT_FLOAT_EQ(light.Constant(), 6.0f);
    EXPECT_EQ(light.Flag(), 1);
    EXPECT_EQ(light.GizmoMaterial().ambient, (ColourF{1, 1, 1, 1}));
}

// One row per light type: the name becomes the test's suffix and expected is the record diffuse
// after Update.
struct BoostCase {
    const char* name;
    gfx::LightType type;
    ColourF expected;
};

class LightDiffuse : public LightTest, public ::testing::WithParamInterface<BoostCase> {};

// Directional lights shine with ten times their base colour (alpha excepted).
TEST_P(LightDiffuse, RecordTakesTheBaseColour) {
    // Directional: base 0.5 x 10 = 5 in r, g and b, while alpha stays 0.5. Point and Spot copy the
    // base unchanged. Specular is never boosted, and Update leaves the base diffuse as set.
    const BoostCase& c = GetParam();
    Light light;
    light.SetType(c.type);
    light.SetDiffuse(0.5f, 0.5f, 0.5f, 0.5f);
    light.SetSpecular(0.25f, 0.5f, 1.0f, 1.0f);
    light.Update(At(0.0f), nullptr);
    EXPECT_EQ(light.Record().diffuse, c.expected) << c.name;
    EXPECT_EQ(light.Record().specular, (ColourF{0.25f, 0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(light.BaseDiffuse(), (ColourF{0.5f, 0.5f, 0.5f, 0.5f}));
}

INSTANTIATE_TEST_SUITE_P(
    Types, LightDiffuse,
    ::testing::Values(BoostCase{"Directional", gfx::LightType::Directional, {5, 5, 5, 0.5f}},
                      BoostCase{"Point", gfx::LightType::Point, {0.5f, 0.5f, 0.5f, 0.5f}},
                      BoostCase{"Spot", gfx::LightType::Spot, {0.5f, 0.5f, 0.5f, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LightTest, UpdatePlacesTheLightInTheDeviceWorld) {
    gfx::RecordingDevice device;
    // The device's world matrix is read by Update: the local position (1, 2, 3) under a
    // translation of (0, 10, 0) becomes (1, 12, 3) in the record.
    device.SetTransform(gfx::TransformState::World, Matrix::Translation(0, 10, 0));
    Light light;
    light.SetType(gfx::LightType::Spot);
    light.Block().SetPosition({1, 2, 3});
    light.Block().SetDirectionUp({0, 0, 5}, {0, 1, 0});
    // The direction (0, 0, 5) reaches the record normalised to (0, 0, 1). Update also replaces the
    // device world matrix with the light's own placement, as the read back below shows.
    light.Update(At(0.0f), &device);
    EXPECT_TRUE(VecNear(light.Record().position, {1, 12, 3}));
    EXPECT_TRUE(VecNear(light.Record().direction, {0, 0, 1}));
    Matrix world;
    device.GetTransform(gfx::TransformState::World, &world);
    EXPECT_EQ(world, Matrix::Translation(1, 12, 3));
}

TEST_F(LightTest, ColourChannelsOverrideTheBaseColours) {
    Light light;
    const float red[4] = {1, 0, 0, 1};
    // A single red key at time 0 is sampled into the base diffuse. The default type is
    // directional, so the record's diffuse becomes (10, 0, 0, 1).
    light.DiffuseChannel().SetValueKey(0, red);
    light.Update(At(0.0f), nullptr);
    EXPECT_EQ(light.BaseDiffuse(), (ColourF{1, 0, 0, 1}));
    EXPECT_EQ(light.Record().diffuse, (ColourF{10, 0, 0, 1}));
    // The same time again does not sample: a colour set by hand stays.
    light.SetDiffuse(0, 1, 0, 1);
    light.Update(At(0.0f), nullptr);
    EXPECT_EQ(light.BaseDiffuse(), (ColourF{0, 1, 0, 1}));
}

// Setters write keys only while the runtime is recording. With the scene clock at 1.0 the keys
// land at 6, the same rate at which the camera's key at 12 is reached at time 2.
TEST_F(LightTest, SettersRecordWhileRecording) {
    scene::Scene current;
    scene::GetSceneRuntime().currentScene = &current;
    current.Clock().SetTime(1.0f);
    Light light;
    light.SetDiffuse(1, 0, 0, 1);
    EXPECT_EQ(light.DiffuseChannel().Track(), nullptr);
    platform::GetRuntime().recording = true;
    light.SetDiffuse(0, 1, 0, 1);
    light.SetSpecular(0, 0, 1, 1);
    ASSERT_NE(light.DiffuseChannel().Track(), nullptr);
    EXPECT_NE(light.DiffuseChannel().Track()->Find(6), nullptr);
    EXPECT_NE(light.SpecularChannel().Track()->Find(6), nullptr);
}

TEST_F(LightTest, PackedColoursAreBytesOver255) {
    Light light;
    // Packed colours are 0xAARRGGBB read as bytes over 255: 0xff804020 gives r 128, g 64, b 32 and
    // a 255. Index 1 sets the diffuse, 2 the specular, and 3 is ignored.
    light.SetColorFromPacked(1, 0xff804020u);
    EXPECT_EQ(light.BaseDiffuse(), (ColourF{128 / 255.0f, 64 / 255.0f, 32 / 255.0f, 1.0f}));
    light.SetColorFromPacked(2, 0x80ff0000u);
    EXPECT_EQ(light.BaseSpecular(), (ColourF{1.0f, 0, 0, 128 / 255.0f}));
    light.SetColorFromPacked(3, 0xffffffffu);  // no such colour: nothing changes
    EXPECT_EQ(light.BaseSpecular(), (ColourF{1.0f, 0, 0, 128 / 255.0f}));
}

TEST_F(LightTest, LabelNamesTheType) {
    Light light;
    light.Block().SetDisplayName("Light 2");
    // The label is the display name, then the type in brackets, then a trailing space.
    EXPECT_EQ(light.Label(), "Light 2 (Directional) ");
    light.SetType(gfx::LightType::Point);
    EXPECT_EQ(light.Label(), "Light 2 (Point) ");
    light.SetType(gfx::LightType::Spot);
    EXPECT_EQ(light.Label(), "Light 2 (Spot) ");
    anim::AnimatedParamList list;
    ASSERT_EQ(light.GetAnimatedParams(list), 2);
    EXPECT_EQ(list.Title(), "Light");
    EXPECT_EQ(list.At(0).name, "Color");
    EXPECT_EQ(list.At(1).name, "Specular");
}

TEST_F(CameraTest, StartsWithItsDefaults) {
    Camera camera;
    EXPECT_EQ(camera.Block().Position(), Vec3(10, 0, 0));
    // The default direction is stored as given, without being normalised to unit length.
    EXPECT_EQ(camera.Block().Direction(), Vec3(1, 0.5f, 0));
    EXPECT_EQ(camera.Block().Up(), Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(camera.FieldOfView(), 0.7853982f);
    EXPECT_FLOAT_EQ(camera.Aspect(), 1.33f);
    EXPECT_FLOAT_EQ(camera.NearPlane(), 0.01f);
    EXPECT_FLOAT_EQ(camera.FarPlane(), 10000.0f);
    EXPECT_FALSE(camera.RenderToTexture());
    EXPECT_EQ(camera.TextureSize(), 512);
    EXPECT_EQ(camera.FlagA(), 1);
    EXPECT_EQ(camera.FlagB(), 1);
    EXPECT_FLOAT_EQ(camera.Constant(), 6.0f);
    EXPECT_FLOAT_EQ(camera.SecondConstant(), -2.0f);
    EXPECT_EQ(camera.GizmoMaterial().ambient, (ColourF{1, 1, 1, 1}));
}

// c = cot(fov / 2), q = far / (far - near).
TEST_F(CameraTest, ProjectionFollowsTheFormula) {
    // With fov pi/2, c = cot(pi/4) = 1, so m00 = c / aspect 2 = 0.5 and m11 = 1. With q = 101 /
    // 100 = 1.01, m22 = q, m23 = 1, m32 = -near x q = -1.01 and m33 = 0. The last check sums
    // entries that must all be zero.
    Camera camera;
    camera.SetProjection(kPi / 2, 2.0f, 1.0f, 101.0f);
    const Matrix& p = camera.Projection();
    EXPECT_NEAR(p.m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(p.m[2][2], 1.01f, 1e-6f);
    EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
    EXPECT_NEAR(p.m[3][2], -1.01f, 1e-6f);
    EXPECT_FLOAT_EQ(p.m[3][3], 0.0f);
    EXPECT_FLOAT_EQ(p.m[0][1] + p.m[0][2] + p.m[1][0] + p.m[2][0] + p.m[3][0], 0.0f);

    // A new camera uses the aspect 1.33 exactly.
    Camera fresh;
    // The constructor already builds the projection from the defaults, fov pi/4 and aspect 1.33.
    const float c = std::cos(0.7853982f / 2) / std::sin(0.7853982f / 2);
    EXPECT_FLOAT_EQ(fresh.Projection().m[0][0], c / 1.33f);
    EXPECT_FLOAT_EQ(fresh.Projection().m[1][1], c);
}

TEST_F(CameraTest, UpdateDerivesViewAndRotation) {
    Camera camera;
    camera.Block().SetPosition({1, 2, 3});
    camera.Block().SetDirectionUp({1, 0, 0}, {0, 1, 0});
    // Update returns the local matrix with the position in row 3. View times local giving the
    // identity shows that View is its inverse.
    const Matrix& local = camera.Update(At(0.0f));
    EXPECT_TRUE(VecNear(local.Row3(3), {1, 2, 3}));
    const Matrix product = camera.View() * local;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
        }
    }
    // Rotation is the local matrix without the translation, and its row 2 is the forward axis (1,
    // 0, 0).
    EXPECT_TRUE(VecNear(camera.Rotation().Row3(3), {0, 0, 0}));
    EXPECT_TRUE(VecNear(camera.Rotation().Row3(2), {1, 0, 0}));
    // A point in front of the camera lands on the view's +z axis.
    EXPECT_TRUE(VecNear(gfx::TransformCoord({6, 2, 3}, camera.View()), {0, 0, 5}));
}

TEST_F(CameraTest, FieldOfViewKeysChangeTheProjectionWhilePlaying) {
    Camera camera;
    const float narrow[2] = {0.5f, 0};
    const float wide[2] = {1.5f, 0};
    // Channel values hold two floats, and only the first is used here. Key 12 is reached by time
    // 2: time 1 falls between the keys, and times 2 and 3 hold 1.5.
    camera.FieldOfViewChannel().SetValueKey(0, narrow);
    camera.FieldOfViewChannel().SetValueKey(12, wide);
    std::vector<float> seen;
    for (float t : {0.0f, 1.0f, 2.0f, 3.0f}) {
        camera.Update(At(t));
        seen.push_back(camera.FieldOfView());
        // The projection is rebuilt at every Update, so m11 always equals cot(fov / 2) for the
        // value just sampled.
        EXPECT_FLOAT_EQ(camera.Projection().m[1][1],
                        std::cos(camera.FieldOfView() / 2) / std::sin(camera.FieldOfView() / 2));
    }
    EXPECT_FLOAT_EQ(seen[0], 0.5f);
    EXPECT_GT(seen[1], 0.5f);
    EXPECT_LT(seen[1], 1.5f);
    EXPECT_FLOAT_EQ(seen[2], 1.5f);
    EXPECT_FLOAT_EQ(seen[3], 1.5f);

    // Without keys the set value stays; a camera that is not animated ignores keys.
    Camera plain;
    // With no keys, Update leaves the value from SetFieldOfView in place.
    plain.SetFieldOfView(0.9f);
    plain.Update(At(1.0f));
    EXPECT_FLOAT_EQ(plain.FieldOfView(), 0.9f);
    Camera still;
    // A camera that is not animated ignores its keys and keeps the default fov of pi/4.
    still.SetAnimated(false);
    still.FieldOfViewChannel().SetValueKey(0, wide);
    still.Update(At(1.0f));
    EXPECT_FLOAT_EQ(still.FieldOfView(), 0.7853982f);
}

TEST_F(CameraTest, KeysAreRecordedOnlyForAnimatedCameras) {
    // No current scene is set here. The aspect key is sampled at time 0, and the projection
    // already reflects SetAspect, so m00 = m11 / 2.
    platform::GetRuntime().recording = true;
    Camera camera;
    camera.SetFieldOfView(1.0f);
    camera.SetAspect(2.0f);
    ASSERT_NE(camera.FieldOfViewChannel().Track(), nullptr);
    ASSERT_NE(camera.AspectChannel().Track(), nullptr);
    ASSERT_TRUE(camera.AspectChannel().Sample(0.0f));
    EXPECT_FLOAT_EQ(camera.AspectChannel().Value()[0], 2.0f);
    EXPECT_NEAR(camera.Projection().m[0][0], camera.Projection().m[1][1] / 2.0f, 1e-6f);

    Camera still;
    still.SetAnimated(false);
    still.SetFieldOfView(1.0f);
    // While recording, the camera that is not animated still gets no track.
    EXPECT_EQ(still.FieldOfViewChannel().Track(), nullptr);
}

TEST_F(CameraTest, LevelRemovesRoll) {
    Camera camera;
    const Vec3 direction = gfx::Normalize(Vec3{1, -0.5f, 0});
    camera.Block().SetPosition({4, 5, 6});
    // The up (0, 0.2, 1) leans sideways off the vertical plane through the direction, so the
    // camera starts rolled.
    camera.Block().SetDirectionUp(direction, {0, 0.2f, 1});  // rolled
    camera.Update(At(0.0f));
    // Level keeps the forward direction and the position. It rebuilds up within the vertical
    // plane, perpendicular to forward with y > 0, and keeps the right axis horizontal.
    camera.Level();
    const Matrix& local = camera.LocalMatrix();
    EXPECT_TRUE(VecNear(local.Row3(2), direction));
    EXPECT_TRUE(VecNear(local.Row3(3), {4, 5, 6}));
    const Vec3 up = local.Row3(1);
    EXPECT_NEAR(up.z, 0.0f, 1e-5f);  // no roll: up lies in the vertical plane
    EXPECT_GT(up.y, 0.0f);
    EXPECT_NEAR(gfx::Dot(up, direction), 0.0f, 1e-5f);
    EXPECT_NEAR(local.Row3(0).y, 0.0f, 1e-5f);  // right stays horizontal
    EXPECT_TRUE(VecNear(gfx::TransformCoord({4, 5, 6}, camera.View()), {0, 0, 0}));
    // The levelled orientation survives the next evaluation.
    camera.Update(At(1.0f));
    EXPECT_TRUE(VecNear(camera.LocalMatrix().Row3(1), up));

    // Looking straight down there is no level: nothing changes.
    Camera down;
    // Forward is parallel to the world vertical, so no horizontal right axis exists, and Level
    // leaves the matrix unchanged.
    down.Block().SetDirectionUp({0, -1, 0}, {0, 0, 1});
    down.Update(At(0.0f));
    const Matrix before = down.LocalMatrix();
    down.Level();
    EXPECT_EQ(down.LocalMatrix(), before);
}

TEST_F(CameraTest, ListsItsAnimatedParameters) {
    Camera camera;
    anim::AnimatedParamList list;
    ASSERT_EQ(camera.GetAnimatedParams(list), 2);
    EXPECT_EQ(list.Title(), "Camera");
    EXPECT_EQ(list.At(0).name, "Field of View");
    // The entry points at the camera's own channel object rather than a copy.
    EXPECT_EQ(list.At(0).channel, &camera.FieldOfViewChannel());
    EXPECT_EQ(list.At(1).name, "Aspect (4:3)");
}

}  // namespace
