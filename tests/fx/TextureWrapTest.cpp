/*
 * Tests TextureWrap, which turns a size, tile, origin and mode into a base texture matrix,
 * advances an animation matrix in fixed ticks from each frame step, and sends the resulting
 * transform and stage states for one texture stage to the device. The Apply tests read calls back
 * from a RecordingDevice primed with a world and a view transform. The storage tests check the
 * 84-byte record Save writes through a KeyedChunkStore and what Load accepts.
 */
#include "fx/TextureWrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gfx/device/RecordingDevice.h"
#include "platform/ByteIo.h"
#include "store/KeyedChunkStore.h"

namespace {

using fx::TextureWrap;
using gfx::Matrix;

// Compares all sixteen elements, naming the row and column of any that differ.
void ExpectNear(const Matrix& a, const Matrix& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
        }
    }
}

struct BaseCase {
    int16_t mode;
    Matrix expected;
};

// Worked for the shared matrix: the scale is size over tile, 4 / 2 = 2 and 6 / 3 = 2, and the
// offset is origin times size, 0.25 × 4 = 1 and 0.5 × 6 = 3. Mode 1 scales by one over the tile,
// mode 2 by the tile with the bare origin as offset, mode 5 by the tile with the sized offset;
// mode 9 gets the default mode 3's matrix.
TEST(TextureWrapBase, ScaleAndOffsetByMode) {
    // size (4, 6, 2), tile (2, 3), origin (0.25, 0.5)
    const Matrix sized = Matrix::Scaling(2.0f, 2.0f, 1.0f) * Matrix::Translation(1.0f, 3.0f, 0.0f);
    const BaseCase cases[] = {
        {0, sized},
        {1, Matrix::Scaling(0.5f, 1.0f / 3.0f, 1.0f) * Matrix::Translation(1.0f, 3.0f, 0.0f)},
        {2, Matrix::Scaling(2.0f, 3.0f, 1.0f) * Matrix::Translation(0.25f, 0.5f, 0.0f)},
        {3, sized},
        {4, sized},
        {5, Matrix::Scaling(2.0f, 3.0f, 1.0f) * Matrix::Translation(1.0f, 3.0f, 0.0f)},
        {9, sized},
    };
    for (const BaseCase& c : cases) {
        TextureWrap wrap;
        wrap.SetSize({4.0f, 6.0f, 2.0f});
        wrap.SetTile(2.0f, 3.0f);
        wrap.SetOrigin(0.25f, 0.5f);
        wrap.SetMode(c.mode);
        SCOPED_TRACE(c.mode);
        ExpectNear(wrap.BaseMatrix(), c.expected);
    }
}

// The defaults give a scale of 2 / 1 = 2 and an offset of 0.5 × 2 = 1.
TEST(TextureWrapBase, DefaultsAndZeroTile) {
    TextureWrap wrap;
    EXPECT_EQ(wrap.Mode(), 3);
    EXPECT_EQ(wrap.Size(), (gfx::Vec3{2, 2, 2}));
    EXPECT_EQ(wrap.Origin(), (gfx::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(wrap.Tile(), (gfx::Vec2{1, 1}));
    ExpectNear(wrap.BaseMatrix(),
               Matrix::Scaling(2.0f, 2.0f, 1.0f) * Matrix::Translation(1.0f, 1.0f, 0.0f));

    // A zero tile is clamped to 0.01, each axis on its own, so the scale becomes 2 / 0.01 = 200
    // rather than infinite.
    wrap.SetTile(0.0f, 0.0f);
    EXPECT_EQ(wrap.Tile(), (gfx::Vec2{0.01f, 0.01f}));
    ExpectNear(wrap.BaseMatrix(),
               Matrix::Scaling(200.0f, 200.0f, 1.0f) * Matrix::Translation(1.0f, 1.0f, 0.0f),
               1e-3f);
    wrap.SetTile(0.0f, 4.0f);
    EXPECT_EQ(wrap.Tile(), (gfx::Vec2{0.01f, 4.0f}));
}

class TextureWrapApply : public ::testing::Test {
protected:
    // The world and view set here are what projected mode reads back; the calls are cleared so
    // tests see only Apply's calls.
    void SetUp() override {
        context.device = &device;
        device.SetTransform(gfx::TransformState::World, Matrix::Translation(1.0f, 2.0f, 10.0f));
        device.SetTransform(gfx::TransformState::View, Matrix::RotationY(0.5f));
        device.ClearCalls();
    }

    gfx::RecordingDevice device;
    fx::DrawContext context;
};

// A tick is a sixtieth of a second, so 0.05 s gives three ticks, each multiplying the animation by
// rotation then movement, with only rounding left over. Adding 0.01 s leaves about 0.010002 in the
// accumulator; 0.007 s more passes one tick and makes the fourth.
TEST_F(TextureWrapApply, FrameOfFiftyMillisecondsTakesThreeTicksAndKeepsTheRest) {
    TextureWrap wrap;
    wrap.SetRotationStep({0.0f, 0.0f, 0.1f});
    wrap.SetVelocity(0.01f, 0.0f);
    EXPECT_TRUE(wrap.Rotating());
    EXPECT_TRUE(wrap.Moving());
    context.frameStep = 0.05f;
    wrap.Apply(0, context);

    const Matrix rotation = Matrix::RotationYawPitchRoll(0.0f, 0.0f, 0.1f);
    const Matrix move = Matrix::Translation(0.01f, 0.0f, 0.0f);
    const Matrix tick = rotation * move;
    ExpectNear(wrap.AnimMatrix(), tick * tick * tick);
    EXPECT_GT(wrap.TimeAccumulator(), 0.0f);
    EXPECT_LT(wrap.TimeAccumulator(), 0.0001f);

    // 10 ms more: not yet a tick, the remainder grows.
    context.frameStep = 0.01f;
    wrap.Apply(0, context);
    ExpectNear(wrap.AnimMatrix(), tick * tick * tick);
    EXPECT_NEAR(wrap.TimeAccumulator(), 0.010002f, 1e-6f);
    context.frameStep = 0.007f;
    wrap.Apply(0, context);
    ExpectNear(wrap.AnimMatrix(), tick * tick * tick * tick);
}

TEST_F(TextureWrapApply, WaterFlowOriginScalesTheStep) {
    TextureWrap water;
    // The plain wrap keeps the default origin and its full 0.05 s; with velocity 1 per tick, the x
    // offset equals the tick count.
    water.SetOrigin(69.0f, 0.5f);
    water.SetVelocity(1.0f, 0.0f);
    TextureWrap plain;
    plain.SetVelocity(1.0f, 0.0f);
    context.frameStep = 0.05f;
    context.waterFlowSpeed = 1.0f;
    water.Apply(0, context);
    plain.Apply(0, context);
    // 0.05 × 1.0 × 0.7 = 0.035 s: two ticks instead of three.
    EXPECT_NEAR(water.AnimMatrix().m[3][0], 2.0f, 1e-5f);
    EXPECT_NEAR(plain.AnimMatrix().m[3][0], 3.0f, 1e-5f);
}

TEST_F(TextureWrapApply, VelocityTurnsWithTheDirection) {
    TextureWrap wrap;
    wrap.SetVelocity(1.0f, 0.0f);
    // A quarter turn about z turns the velocity (1, 0) into (0, 1).
    wrap.SetDirection({0.0f, 0.0f, std::numbers::pi_v<float> / 2});
    EXPECT_NEAR(wrap.VelocityVector().x, 0.0f, 1e-6f);
    EXPECT_NEAR(wrap.VelocityVector().y, 1.0f, 1e-6f);
    wrap.SetVelocity(0.0f, 0.0f);
    EXPECT_FALSE(wrap.Moving());
}

TEST_F(TextureWrapApply, BadFrameStepsDoNotHangOrPoison) {
    TextureWrap wrap;
    wrap.SetVelocity(1.0f, 0.0f);
    // NaN, infinite, negative and huge steps must each leave the accumulator finite and no larger
    // than one tick.
    for (float step : {NAN, INFINITY, -1.0f, 1e30f}) {
        context.frameStep = step;
        wrap.Apply(0, context);
        EXPECT_TRUE(std::isfinite(wrap.TimeAccumulator())) << step;
        EXPECT_LE(wrap.TimeAccumulator(), TextureWrap::kTick);
    }
    // At most one second is caught up at once.
    EXPECT_NEAR(wrap.AnimMatrix().m[3][0], 60.0f, 1e-3f);
}

// Mode 0 sends an identity transform for the stage, number 16 plus the stage, and does not advance
// the animation, so the accumulator stays 0 even after 0.1 s.
TEST_F(TextureWrapApply, OriginalModeUsesTheMeshCoordinates) {
    TextureWrap wrap;
    wrap.SetMode(0);
    wrap.SetVelocity(1.0f, 0.0f);
    context.frameStep = 0.1f;
    wrap.Apply(2, context);
    EXPECT_EQ(device.Log(),
              (std::vector<std::string>{"SetTransform(18)", "SetTextureStageState(2, 24, 0)",
                                        "SetTextureStageState(2, 11, 0)"}));
    ExpectNear(*device.Calls()[0].matrix, Matrix::Identity());
    EXPECT_EQ(wrap.TimeAccumulator(), 0.0f);
}

TEST_F(TextureWrapApply, ProjectedModeFollowsWorldAndView) {
    TextureWrap wrap;
    wrap.Apply(1, context);
    EXPECT_EQ(device.Log(),
              (std::vector<std::string>{"SetTransform(17)", "SetTextureStageState(1, 24, 2)",
                                        "SetTextureStageState(1, 11, 131072)"}));
    // Projected mode sends the inverse of base × (world × view), using the matrices SetUp gave the
    // device.
    const Matrix t =
        wrap.BaseMatrix() * (Matrix::Translation(1.0f, 2.0f, 10.0f) * Matrix::RotationY(0.5f));
    ExpectNear(*device.Calls()[0].matrix, *gfx::Inverse(t));
}

TEST_F(TextureWrapApply, SphericalModesFollowThePanning) {
    for (int16_t mode : {1, 2, 5}) {
        TextureWrap wrap;
        wrap.SetMode(mode);
        context.panOffset = 0.25f;
        device.ClearCalls();
        wrap.Apply(0, context);
        // For modes 1, 2 and 5, the pan offset enters as an x translation of ten times its value,
        // here 2.5, before inversion.
        const Matrix t = wrap.BaseMatrix() * Matrix::Translation(0.25f * 10.0f, 0.0f, 0.0f);
        ASSERT_EQ(device.Calls().size(), 3u);
        ExpectNear(*device.Calls()[0].matrix, *gfx::Inverse(t));
    }
}

// Cube mode sends five calls with the transform third; with nothing moving, its matrix is the
// inverse of the base alone.
TEST_F(TextureWrapApply, CubeModeEndsAsBaseTimesAnimation) {
    TextureWrap wrap;
    wrap.SetMode(4);
    wrap.Apply(0, context);
    EXPECT_EQ(device.Log(),
              (std::vector<std::string>{"SetTextureStageState(0, 11, 196608)",
                                        "SetTextureStageState(0, 24, 3)", "SetTransform(16)",
                                        "SetTextureStageState(0, 24, 2)",
                                        "SetTextureStageState(0, 11, 131072)"}));
    ExpectNear(*device.Calls()[2].matrix, *gfx::Inverse(wrap.BaseMatrix()));
}

// A zero size makes the base singular; identity is sent in place of an inverse.
TEST_F(TextureWrapApply, SingularMatrixPassesCoordinatesUnchanged) {
    TextureWrap wrap;
    wrap.SetSize({0.0f, 0.0f, 0.0f});
    wrap.Apply(0, context);
    ExpectNear(*device.Calls()[0].matrix, Matrix::Identity());
}

// Layout worked out: two u16 for mode and pass (4 bytes), nine floats for size, direction and
// rotation step (36), the turned velocity vector (12), origin, tile and velocity (24), then two
// i32 (8), making 84 bytes. The stored tile is the clamped 0.01, not the 0 given.
TEST(TextureWrapStorage, RecordAtItsOffsets) {
    TextureWrap wrap;
    wrap.SetMode(5);
    wrap.SetPass(2);
    wrap.SetSize({1, 2, 3});
    wrap.SetDirection({0.1f, 0.2f, 0.3f});
    wrap.SetRotationStep({0.4f, 0.5f, 0.6f});
    wrap.SetOrigin(0.7f, 0.8f);
    wrap.SetTile(0.0f, 9.0f);
    wrap.SetVelocity(1.5f, -2.5f);

    store::KeyedChunkStore image;
    ASSERT_TRUE(image.Load(wrap.Save()));
    const auto record = image.GetSpan(0);
    ASSERT_EQ(record.size(), 84u);
    platform::ByteReader in(record);
    EXPECT_EQ(in.U16(), 5);
    EXPECT_EQ(in.U16(), 2);
    for (float v : {1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}) {
        EXPECT_EQ(in.F32(), v);
    }
    EXPECT_EQ(in.F32(), wrap.VelocityVector().x);
    EXPECT_EQ(in.F32(), wrap.VelocityVector().y);
    EXPECT_EQ(in.F32(), wrap.VelocityVector().z);
    for (float v : {0.7f, 0.8f, 0.01f, 9.0f, 1.5f, -2.5f}) {
        EXPECT_EQ(in.F32(), v);
    }
    EXPECT_EQ(in.I32(), 1);
    EXPECT_EQ(in.I32(), 1);

    // A loaded copy saves to identical bytes.
    TextureWrap loaded;
    ASSERT_TRUE(loaded.Load(wrap.Save()));
    EXPECT_EQ(loaded.Save(), wrap.Save());
    ExpectNear(loaded.BaseMatrix(), wrap.BaseMatrix());
}

// A record with a zero tile loads with the tile clamped to 0.01, so the base matrix stays finite.
TEST(TextureWrapStorage, ZeroTileInAFileAndShortRecords) {
    std::vector<uint8_t> record(84, 0);
    platform::PutU32(&record[0], 3);  // mode 3, pass 0
    store::KeyedChunkStore image;
    image.Set(0, record);
    TextureWrap loaded;
    ASSERT_TRUE(loaded.Load(image.SerializeToVector()));
    EXPECT_EQ(loaded.Tile(), (gfx::Vec2{0.01f, 0.01f}));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(std::isfinite(loaded.BaseMatrix().m[r][c]));
        }
    }

    // An 80-byte record is too short: Load fails and the object keeps its default mode 3.
    image.Set(0, std::vector<uint8_t>(80, 1));
    TextureWrap untouched;
    EXPECT_FALSE(untouched.Load(image.SerializeToVector()));
    EXPECT_EQ(untouched.Mode(), 3);
}

}  // namespace
