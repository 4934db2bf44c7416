/*
 * Tests the transform block, which Evaluate turns from position, scale, direction, up and
 * per-second rates into a local matrix, given an EvalContext with the time and the frame step. The
 * tests cover its defaults, how setters mark it changed and switch rotations and motion on, the
 * composition scale, basis, translation, and how own and world rotations, motion and centre offset
 * accumulate over several steps. They also cover reference matrices, the matrix cache, camera
 * orientation, keyed channels and key recording while the runtime records; only the recording test
 * installs a current scene.
 */
#include "scene/TransformBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SceneTestSupport.h"
#include "scene/Scene.h"

namespace {

using gfx::Matrix;
using gfx::Vec3;
using scene::EvalContext;
using scene::TransformBlock;
using scenetest::VecNear;

constexpr float kPi = std::numbers::pi_v<float>;

class TransformBlockTest : public scenetest::SceneFixture {};

// Rates are multiplied by the frame step given here: 0.3 rad/s at a step of 0.25 turns 0.075 rad,
// and tests that leave the step at 0 set no rates.
EvalContext At(float time, float step = 0.0f) {
    EvalContext ctx;
    ctx.time = time;
    ctx.frameStep = step;
    return ctx;
}

TEST_F(TransformBlockTest, StartsWithItsDefaults) {
    TransformBlock block;
    EXPECT_EQ(block.Position(), Vec3(0, 0, 0));
    EXPECT_EQ(block.Scale(), Vec3(1, 1, 1));
    EXPECT_EQ(block.Direction(), Vec3(0, 0, 1));
    EXPECT_EQ(block.Up(), Vec3(0, 1, 0));
    EXPECT_EQ(block.LocalMatrix(), Matrix::Identity());
    EXPECT_EQ(block.WorldMatrix(), Matrix::Identity());
    // Both modes start at 100; tests below use 101 for a block outside its parent's space and
    // kCameraOrientation for orientation.
    EXPECT_EQ(block.SpaceMode(), 100);
    EXPECT_EQ(block.OrientationMode(), 100);
    EXPECT_FALSE(block.MotionActive());
    EXPECT_FALSE(block.WorldRotationActive());
    EXPECT_FALSE(block.OwnRotationActive());
    EXPECT_EQ(block.CentreOffset(), Vec3(0, 0, 0));
    EXPECT_EQ(block.MotionReference(), nullptr);
    EXPECT_EQ(block.WorldRotationReference(), nullptr);
    EXPECT_TRUE(block.RecordEnabled());
    EXPECT_FLOAT_EQ(block.Constant(), 6.0f);
    // A new block starts marked changed (1); one Evaluate clears the marker to 0, which the setter
    // test relies on.
    EXPECT_FLOAT_EQ(block.ChangedMarker(), 1.0f);
    EXPECT_TRUE(block.DisplayName().empty());
    EXPECT_EQ(block.PositionChannel().Track(), nullptr);
}

// Each vector setter switches its activity on for anything but zero.
struct ActiveCase {
    const char* name;
    Vec3 value;
    bool active;
};

// Each case first switches all three on with (1, 1, 1), so the Zero case proves a zero vector
// switches them off again rather than merely keeping the default.
class RotationSwitch : public TransformBlockTest,
                       public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(RotationSwitch, FollowsTheVector) {
    const ActiveCase& c = GetParam();
    TransformBlock block;
    block.SetOwnRotation({1, 1, 1});
    block.SetWorldRotation({1, 1, 1});
    block.SetMotion({1, 1, 1});
    block.SetOwnRotation(c.value);
    block.SetWorldRotation(c.value);
    block.SetMotion(c.value);
    EXPECT_EQ(block.OwnRotationActive(), c.active) << c.name;
    EXPECT_EQ(block.WorldRotationActive(), c.active) << c.name;
    EXPECT_EQ(block.MotionActive(), c.active) << c.name;
}

// The Z case, 1e-6 in a single component, shows that any nonzero component counts with no
// tolerance; the last argument names each case after its label.
INSTANTIATE_TEST_SUITE_P(Values, RotationSwitch,
                         ::testing::Values(ActiveCase{"Zero", {0, 0, 0}, false},
                                           ActiveCase{"X", {0.5f, 0, 0}, true},
                                           ActiveCase{"Y", {0, -0.1f, 0}, true},
                                           ActiveCase{"Z", {0, 0, 1e-6f}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformBlockTest, EverySetterMarksTheBlockChanged) {
    const std::vector<std::function<void(TransformBlock&)>> setters = {
        [](TransformBlock& b) {
            b.SetPosition({1, 2, 3});
        },
        [](TransformBlock& b) {
            b.SetScale({2, 2, 2});
        },
        [](TransformBlock& b) {
            b.SetDirectionUp({1, 0, 0}, {0, 1, 0});
        },
        [](TransformBlock& b) {
            // These last setters pass zero vectors, so marking the block changed does not depend
            // on switching anything on.
            b.SetMotion({0, 0, 0});
        },
        [](TransformBlock& b) {
            b.SetWorldRotation({0, 0, 0});
        },
        [](TransformBlock& b) {
            b.SetOwnRotation({0, 0, 0});
        },
        [](TransformBlock& b) {
            b.SetCentreOffset({0, 0, 0});
        },
    };
    // Each setter gets a fresh block evaluated once at time 0, so its marker starts at 0 and only
    // that setter can raise it.
    for (size_t i = 0; i < setters.size(); ++i) {
        TransformBlock block;
        block.Evaluate(At(0.0f));
        ASSERT_FLOAT_EQ(block.ChangedMarker(), 0.0f);
        setters[i](block);
        EXPECT_FLOAT_EQ(block.ChangedMarker(), 1.0f) << "setter " << i;
    }
}

TEST_F(TransformBlockTest, LocalMatrixIsScaleThenBasisThenTranslation) {
    TransformBlock block;
    block.SetScale({2, 3, 4});
    // Looking along +x with up +y: right is -z.
    block.SetDirectionUp({5, 0, 0}, {0, 7, 0});
    block.SetPosition({1, 2, 3});
    const Matrix& m = block.Evaluate(At(0.0f));
    // Rows are right, up and direction scaled by x, y and z: (0, 0, -1) times 2, up times 3, (1,
    // 0, 0) times 4, then the position; the lengths 5 and 7 of the given vectors vanish in
    // normalisation.
    EXPECT_TRUE(VecNear(m.Row3(0), {0, 0, -2}));
    EXPECT_TRUE(VecNear(m.Row3(1), {0, 3, 0}));
    EXPECT_TRUE(VecNear(m.Row3(2), {4, 0, 0}));
    EXPECT_TRUE(VecNear(m.Row3(3), {1, 2, 3}));
    // Direction and up are normalised by the evaluation.
    EXPECT_TRUE(VecNear(block.Direction(), {1, 0, 0}));
    EXPECT_TRUE(VecNear(block.Up(), {0, 1, 0}));
}

TEST_F(TransformBlockTest, UpAlongTheDirectionStillGivesARotation) {
    TransformBlock block;
    block.SetDirectionUp({0, 1, 0}, {0, 2, 0});
    const Matrix& m = block.Evaluate(At(0.0f));
    // With up parallel to the direction, the direction still becomes the third row and the first
    // two rows are picked unit length and perpendicular.
    EXPECT_TRUE(VecNear(m.Row3(2), {0, 1, 0}));
    EXPECT_NEAR(gfx::Length(m.Row3(0)), 1.0f, 1e-5f);
    EXPECT_NEAR(gfx::Length(m.Row3(1)), 1.0f, 1e-5f);
    EXPECT_NEAR(gfx::Dot(m.Row3(0), m.Row3(1)), 0.0f, 1e-5f);
    EXPECT_NEAR(gfx::Dot(m.Row3(1), m.Row3(2)), 0.0f, 1e-5f);
}

// Own rotation about y at 0.3 rad/s and world rotation about y at 0.5 rad/s
// turn the basis by 0.8 rad per second of frame step; the centre offset
// (1, 0, 0) is turned by the basis of the previous frame and this frame's
// world rotation; motion adds 2 units along +z per second.
TEST_F(TransformBlockTest, CentreOffsetRotationsAndMotionOverSeveralSteps) {
    TransformBlock block;
    block.SetPosition({10, 0, 0});
    block.SetCentreOffset({1, 0, 0});
    block.SetOwnRotation({0, 0.3f, 0});
    block.SetWorldRotation({0, 0.5f, 0});
    block.SetMotion({0, 0, 2});
    const float dt = 0.25f;
    for (int n = 1; n <= 4; ++n) {
        const Matrix& m = block.Evaluate(At(dt * static_cast<float>(n), dt));
        // Worked step 1 with dt 0.25: the basis has turned 0.2 rad, the offset 0.125 rad (no
        // earlier basis plus 0.5 × 0.25), the position is (10, 0, 0.5), so the translation row is
        // about (10.992, 0, 0.375).
        const float basis = 0.8f * dt * static_cast<float>(n);
        const float offsetAngle = 0.8f * dt * static_cast<float>(n - 1) + 0.5f * dt;
        // RotationY(a) takes +x to (cos a, 0, -sin a) and +z to (sin a, 0, cos a).
        EXPECT_TRUE(VecNear(m.Row3(0), {std::cos(basis), 0, -std::sin(basis)})) << "step " << n;
        EXPECT_TRUE(VecNear(m.Row3(2), {std::sin(basis), 0, std::cos(basis)})) << "step " << n;
        EXPECT_TRUE(VecNear(m.Row3(1), {0, 1, 0})) << "step " << n;
        // Position holds only the integrated motion; the turned centre offset appears only in the
        // matrix translation.
        const Vec3 position{10, 0, 2 * dt * static_cast<float>(n)};
        EXPECT_TRUE(VecNear(block.Position(), position)) << "step " << n;
        EXPECT_TRUE(
            VecNear(m.Row3(3), position + Vec3{std::cos(offsetAngle), 0, -std::sin(offsetAngle)}))
            << "step " << n;
        EXPECT_TRUE(VecNear(block.Direction(), {std::sin(basis), 0, std::cos(basis)}));
    }
}

// Own rotation is applied before the basis and world rotation after it: with
// roll a (own, about z) and yaw b (world, about y) from the identity basis,
// direction = z x RotY(b) and up = (y x RotZ(a)) x RotY(b).
TEST_F(TransformBlockTest, OwnRotationComesBeforeWorldRotation) {
    TransformBlock block;
    block.SetOwnRotation({0, 0, 0.4f});
    block.SetWorldRotation({0, 0.6f, 0});
    block.Evaluate(At(1.0f, 1.0f));
    const float a = 0.4f;
    const float b = 0.6f;
    EXPECT_TRUE(VecNear(block.Direction(), {std::sin(b), 0, std::cos(b)}));
    // Worked: roll 0.4 takes y to (-sin 0.4, cos 0.4, 0), then yaw 0.6 spreads its x part over x
    // and z; a step of 1 s makes the angles equal to the rates.
    EXPECT_TRUE(
        VecNear(block.Up(), {-std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)}));
}

TEST_F(TransformBlockTest, ReferencesTurnWorldRotationAndMotion) {
    // A reference turned a quarter about y (with scale, which is ignored):
    // x becomes -z, z becomes x.
    const Matrix reference = Matrix::Scaling(3, 3, 3) * Matrix::RotationY(kPi / 2);
    TransformBlock block;
    // Motion (1, 0, 0) through the reference becomes (0, 0, -1) and a step of 0.5 reaches z =
    // -0.5; counting the scale of 3 would give -1.5.
    block.SetMotion({1, 0, 0}, &reference);
    block.Evaluate(At(1.0f, 0.5f));
    EXPECT_TRUE(VecNear(block.Position(), {0, 0, -0.5f}));

    // Outside the parent's space the motion reference is not used.
    TransformBlock attached;
    attached.SetSpaceMode(101);
    attached.SetMotion({1, 0, 0}, &reference);
    attached.Evaluate(At(1.0f, 0.5f));
    // In space mode 101 the motion stays in its own axes: 1 unit/s along x for 0.5 s.
    EXPECT_TRUE(VecNear(attached.Position(), {0.5f, 0, 0}));

    // A world rotation about x seen through the reference turns about -z
    // (roll): direction z stays, up y turns towards +x.
    TransformBlock turning;
    turning.SetWorldRotation({kPi / 2, 0, 0}, &reference);
    // π/2 rad/s over a 1 s step is a quarter turn, which takes up from +y to +x about the z axis.
    turning.Evaluate(At(1.0f, 1.0f));
    EXPECT_TRUE(VecNear(turning.Direction(), {0, 0, 1}));
    EXPECT_TRUE(VecNear(turning.Up(), {1, 0, 0}));
}

TEST_F(TransformBlockTest, ReusesTheCachedMatrixOnlyWhileNothingChanges) {
    TransformBlock block;
    block.SetPosition({1, 0, 0});
    block.Evaluate(At(2.0f));
    // Changing a field behind the block's back is not noticed while cached...
    block.SetLocalMatrix(Matrix::Translation(9, 9, 9));
    EXPECT_EQ(block.Evaluate(At(2.0f)), Matrix::Translation(9, 9, 9));
    // ...but a new time, a setter or orientation mode 101 recompute it.
    EXPECT_EQ(block.Evaluate(At(3.0f)), Matrix::Translation(1, 0, 0));
    block.SetLocalMatrix(Matrix::Translation(9, 9, 9));
    block.SetScale({1, 1, 1});
    EXPECT_EQ(block.Evaluate(At(3.0f)), Matrix::Translation(1, 0, 0));
    block.SetOrientationMode(TransformBlock::kCameraOrientation);
    block.Evaluate(At(3.0f));
    block.SetLocalMatrix(Matrix::Translation(9, 9, 9));
    // In camera orientation even a second evaluation at the same time, with no setter called,
    // discards the written matrix.
    EXPECT_EQ(block.Evaluate(At(3.0f)), Matrix::Translation(1, 0, 0));
}

TEST_F(TransformBlockTest, ActiveMotionIsAppliedOnEveryEvaluation) {
    TransformBlock block;
    block.SetMotion({0, 1, 0});
    block.Evaluate(At(1.0f, 0.5f));
    block.Evaluate(At(1.0f, 0.5f));
    // Motion is added on each call, not once per time: two steps of 0.5 at the same time 1 give y
    // = 1.
    EXPECT_TRUE(VecNear(block.Position(), {0, 1, 0}));
}

TEST_F(TransformBlockTest, CameraOrientationTakesTheCameraRotation) {
    // Only the camera's rotation is used: its translation (5, 5, 5) never reaches the result,
    // whose last row is the block's own position.
    const Matrix camera = Matrix::RotationY(kPi / 2) * Matrix::Translation(5, 5, 5);
    TransformBlock block;
    block.SetOrientationMode(TransformBlock::kCameraOrientation);
    block.SetScale({2, 2, 2});
    block.SetPosition({1, 2, 3});
    EvalContext ctx = At(0.0f);
    ctx.cameraRotation = &camera;
    const Matrix& m = block.Evaluate(ctx);
    // RotY(π/2) takes x to -z and z to x, so with scale 2 the rows become (0, 0, -2) and (2, 0,
    // 0).
    EXPECT_TRUE(VecNear(m.Row3(0), {0, 0, -2}));
    EXPECT_TRUE(VecNear(m.Row3(2), {2, 0, 0}));
    EXPECT_TRUE(VecNear(m.Row3(3), {1, 2, 3}));
    // Its own direction is kept.
    EXPECT_TRUE(VecNear(block.Direction(), {0, 0, 1}));
}

TEST_F(TransformBlockTest, ChannelKeysOverrideTheValues) {
    TransformBlock block;
    const float position[3] = {4, 5, 6};
    block.PositionChannel().SetValueKey(6, position);
    const float direction[3] = {1, 0, 0};
    const float up[3] = {0, 0, 1};
    block.DirectionChannel().SetValueKey(6, direction);
    block.UpChannel().SetValueKey(6, up);
    block.SetScale({2, 2, 2});
    block.Evaluate(At(1.0f));  // key frame 6 at 6 keys per second
    EXPECT_TRUE(VecNear(block.Position(), {4, 5, 6}));
    EXPECT_TRUE(VecNear(block.Direction(), {1, 0, 0}));
    EXPECT_TRUE(VecNear(block.Up(), {0, 0, 1}));
    EXPECT_TRUE(VecNear(block.Scale(), {2, 2, 2}));  // no scale keys
    // The time of the latest evaluation is kept as the last time.
    EXPECT_FLOAT_EQ(block.LastTime(), 1.0f);
}

TEST_F(TransformBlockTest, SettersRecordKeysAtTheSceneKeyFrameWhileRecording) {
    scene::Scene current;
    scene::GetSceneRuntime().currentScene = &current;
    current.Clock().SetTime(2.5f);  // frame 15 at 6 keys per second
    TransformBlock block;
    // Without recording, setters change the values but create no track.
    block.SetPosition({1, 1, 1});
    EXPECT_EQ(block.PositionChannel().Track(), nullptr);

    platform::GetRuntime().recording = true;
    block.SetPosition({1, 2, 3});
    block.SetScale({2, 2, 2});
    block.SetDirectionUp({1, 0, 0}, {0, 0, 1});
    ASSERT_NE(block.PositionChannel().Track(), nullptr);
    // Each keyed setter adds its key at frame 15, and SetDirectionUp keys direction and up in
    // separate channels.
    EXPECT_NE(block.PositionChannel().Track()->Find(15), nullptr);
    EXPECT_NE(block.ScaleChannel().Track()->Find(15), nullptr);
    EXPECT_NE(block.DirectionChannel().Track()->Find(15), nullptr);
    EXPECT_NE(block.UpChannel().Track()->Find(15), nullptr);
    ASSERT_TRUE(block.PositionChannel().Sample(15.0f));
    EXPECT_FLOAT_EQ(block.PositionChannel().Value()[1], 2.0f);
    // Motion and rotations are not keyed.
    block.SetMotion({1, 0, 0});
    // Still one key: SetMotion adds nothing to the position track.
    EXPECT_EQ(block.PositionChannel().Track()->KeyCount(), 1);

    TransformBlock disabled;
    // With recording switched off on the block, the setter creates no track even though the
    // runtime is still recording.
    disabled.SetRecordEnabled(0);
    disabled.SetPosition({1, 2, 3});
    EXPECT_EQ(disabled.PositionChannel().Track(), nullptr);
}

TEST_F(TransformBlockTest, PlacesInFrontOfACamera) {
    TransformBlock block;
    // Without a camera the block goes the given distance along +z from the origin.
    block.PlaceInFrontOf(nullptr, 12.0f);
    EXPECT_TRUE(VecNear(block.Position(), {0, 0, 12}));
    const Matrix camera = Matrix::RotationY(kPi / 2) * Matrix::Translation(1, 2, 3);
    block.PlaceInFrontOf(&camera, 10.0f);
    // RotY(π/2) turns the camera's +z into +x, so 10 units in front of (1, 2, 3) is (11, 2, 3).
    EXPECT_TRUE(VecNear(block.Position(), {11, 2, 3}));
}

TEST_F(TransformBlockTest, DisplayNameIsCutTo255Characters) {
    TransformBlock block;
    block.SetDisplayName(std::string(300, 'a'));
    // 300 characters are cut to the first 255.
    EXPECT_EQ(block.DisplayName().size(), 255u);
}

TEST_F(TransformBlockTest, ListsItsAnimatedParameters) {
    TransformBlock block;
    anim::AnimatedParamList list;
    ASSERT_EQ(block.GetAnimatedParams(list), 3);
    EXPECT_EQ(list.Title(), "Transformation");
    EXPECT_EQ(list.At(0).name, "Position");
    EXPECT_EQ(list.At(0).channel, &block.PositionChannel());
    EXPECT_EQ(list.At(1).name, "Direction");
    EXPECT_EQ(list.At(1).channel, &block.DirectionChannel());
    EXPECT_EQ(list.At(2).name, "Scale");
    EXPECT_EQ(list.At(2).channel, &block.ScaleChannel());
    // Up is not listed on its own; it is reached as the channel linked to direction.
    EXPECT_EQ(block.DirectionChannel().Linked(), &block.UpChannel());
}

}  // namespace
