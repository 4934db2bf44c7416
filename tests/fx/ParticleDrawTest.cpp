// Drawing particles, call by call on the recording device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fx/ParticleEmitter.h"
#include "gfx/device/RecordingDevice.h"

namespace {

using fx::ParticleEmitter;
using gfx::CallKind;
using gfx::Matrix;
using gfx::Vec3;

// An absolute tolerance, applied to each matrix element and colour component separately.
constexpr float kTolerance = 1e-5f;

::testing::AssertionResult MatrixNear(const Matrix& actual, const float (&expected)[4][4]) {
    // Reports the first element, in row-major order, that is off by more than the tolerance, with
    // its row and column.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(actual.m[r][c] - expected[r][c]) > kTolerance) {
                return ::testing::AssertionFailure()
                       << "element " << r << "," << c << " is " << actual.m[r][c] << ", not "
                       << expected[r][c];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ColourNear(const platform::ColourF& actual,
                                      const platform::ColourF& expected) {
    // Any one of the four components out of tolerance fails the check and prints the whole actual
    // colour.
    if (std::fabs(actual.r - expected.r) > kTolerance ||
        std::fabs(actual.g - expected.g) > kTolerance ||
        std::fabs(actual.b - expected.b) > kTolerance ||
        std::fabs(actual.a - expected.a) > kTolerance) {
        return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", "
                                             << actual.b << ", " << actual.a << ")";
    }
    return ::testing::AssertionSuccess();
}

// The fixture's device holds a material whose diffuse D = (0.5, 1, 0.25, 0.8) and a world
// transform moved to (10, 0, 0). With emissionRate 0, Draw sees only the particles placed here.
class ParticleDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        material.diffuse = {0.5f, 1.0f, 0.25f, 0.8f};
        device.SetMaterial(material);
        device.SetTransform(gfx::TransformState::World, saved);
        emitter.Params().emissionRate = 0;
        // The billboard turns the quad by kTurn about y. Each particle's matrix is this rotation
        // scaled by the particle's size.
        frame.billboard = Matrix::RotationY(kTurn);
        frame.sceneVariant = 2;
        // Three living particles in slots 0, 2 and 5; slot 2 sways.
        Place(0, {1, 2, 3}, 2.0f, {1.0f, 0.5f, 0.0f, 0.5f});
        Place(2, {-4, 0, 1}, 0.5f, {0.2f, 0.4f, 0.8f, 1.0f});
        Place(5, {0, 7, 0}, 1.0f, {1, 1, 1, 1});
        fx::Particle& swaying = emitter.MutableParticleAt(2);
        swaying.wobbleRate = 1.0f;
        swaying.age = 0.2f;
        swaying.wobbleAmplitude = 0.5f;
        // Calls made during set-up are dropped so that each test counts only what Draw issues.
        device.ClearCalls();
    }

    // Age 0 with life 1 makes the slot count as a living particle.
    void Place(int32_t slot, const Vec3& position, float size, const platform::ColourF& colour) {
        fx::Particle& p = emitter.MutableParticleAt(slot);
        p.age = 0.0f;
        p.life = 1.0f;
        p.position = position;
        p.size = size;
        p.colour = colour;
    }

    // Scaling(size) x RotationY(kTurn) with its translation replaced.
    static void Expected(float size, const Vec3& translation, float (&out)[4][4]) {
        // Row 3 carries the translation, so the particle's position sits in the bottom row.
        const float c = std::cos(kTurn);
        const float s = std::sin(kTurn);
        const float rows[4][4] = {{size * c, 0, -size * s, 0},
                                  {0, size, 0, 0},
                                  {size * s, 0, size * c, 0},
                                  {translation.x, translation.y, translation.z, 1}};
        std::memcpy(out, rows, sizeof(rows));
    }

    static constexpr float kTurn = 0.3f;
    gfx::RecordingDevice device;
    gfx::Material material;
    Matrix saved = Matrix::Translation(10, 0, 0);
    ParticleEmitter emitter;
    fx::EmitterFrame frame;
};

TEST_F(ParticleDrawTest, EachLivingParticleGetsAMaterialATransformAndAStrip) {
    emitter.Draw(device, frame);
    const auto materials = device.CallsOf(CallKind::SetMaterial);
    const auto transforms = device.CallsOf(CallKind::SetTransform);
    const auto draws = device.CallsOf(CallKind::DrawPrimitive);
    ASSERT_EQ(materials.size(), 3u);
    ASSERT_EQ(draws.size(), 3u);
    // There are three particle transforms plus a final call that puts the saved world transform
    // back, hence 4. Each strip starts at vertex 0 and draws 2 triangles, which make the quad.
    ASSERT_EQ(transforms.size(), 4u);
    for (const gfx::DeviceCall& draw : draws) {
        EXPECT_EQ(draw.args,
                  (std::vector<uint32_t>{static_cast<uint32_t>(gfx::PrimitiveType::TriangleStrip),
                                         0u, 2u}));
    }
    // The quad is the stream before the first draw, 32-byte vertices.
    const auto streams = device.CallsOf(CallKind::SetStreamSource);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].args[1], 32u);
    const auto shaders = device.CallsOf(CallKind::SetVertexShader);
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_EQ(shaders[0].args[0], fx::kQuadFvf);

    // Material: diffuse (0, 0, 0, D.a x alpha); ambient and emissive the
    // particle's colour times D, with the particle's alpha.
    const gfx::Material& first = *materials[0].material;
    // For the first particle, colour (1, 0.5, 0, 0.5) times D gives ambient and emissive (0.5,
    // 0.5, 0, 0.5). Diffuse alpha is 0.8 × 0.5 = 0.4.
    EXPECT_TRUE(ColourNear(first.diffuse, {0, 0, 0, 0.4f}));
    EXPECT_TRUE(ColourNear(first.ambient, {0.5f, 0.5f, 0.0f, 0.5f}));
    EXPECT_TRUE(ColourNear(first.emissive, {0.5f, 0.5f, 0.0f, 0.5f}));
    EXPECT_TRUE(ColourNear(first.specular, {0, 0, 0, 0}));
    EXPECT_EQ(first.power, 0.0f);
    const gfx::Material& second = *materials[1].material;
    // For the second particle, (0.2, 0.4, 0.8, 1) times D gives (0.1, 0.4, 0.2) with the
    // particle's alpha 1, and diffuse alpha 0.8 × 1.
    EXPECT_TRUE(ColourNear(second.ambient, {0.1f, 0.4f, 0.2f, 1.0f}));
    EXPECT_TRUE(ColourNear(second.diffuse, {0, 0, 0, 0.8f}));

    float expected[4][4];
    Expected(2.0f, {1, 2, 3}, expected);
    EXPECT_TRUE(MatrixNear(*transforms[0].matrix, expected));
    // Sway: phase 1 x 0.2 x 255 = 51, sin(51 x 0.024627453) x 0.5 along the
    // quad's own x (the first row of the scaled billboard).
    const float sway = std::sin(51 * 0.024627453f) * 0.5f;
    // The first row of the billboard scaled by size 0.5 is (0.5 cos, 0, -0.5 sin), which is why
    // the sway offset adds sway × c to x and subtracts sway × s from z.
    const float c = std::cos(kTurn) * 0.5f;
    const float s = std::sin(kTurn) * 0.5f;
    Expected(0.5f, {-4 + sway * c, 0, 1 - sway * s}, expected);
    EXPECT_TRUE(MatrixNear(*transforms[1].matrix, expected));
    Expected(1.0f, {0, 7, 0}, expected);
    EXPECT_TRUE(MatrixNear(*transforms[2].matrix, expected));
    // The world transform is put back.
    EXPECT_EQ(*transforms[3].matrix, saved);
    Matrix world;
    // The device's world transform must end up equal to the saved one, not merely have been set
    // once at the end.
    device.GetTransform(gfx::TransformState::World, &world);
    EXPECT_EQ(world, saved);
}

// From variant 5 on, particle positions are offset by the saved world translation (10, 0, 0). For
// example, (1, 2, 3) becomes (11, 2, 3) and (0, 7, 0) becomes (10, 7, 0).
TEST_F(ParticleDrawTest, FromVariantFiveParticlesAreDrawnAroundTheObject) {
    frame.sceneVariant = 5;
    emitter.Draw(device, frame);
    const auto transforms = device.CallsOf(CallKind::SetTransform);
    ASSERT_EQ(transforms.size(), 4u);
    EXPECT_EQ(transforms[0].matrix->TranslationPart(), Vec3(11, 2, 3));
    EXPECT_EQ(transforms[2].matrix->TranslationPart(), Vec3(10, 7, 0));
}

TEST_F(ParticleDrawTest, TheQuadIsMadeOnceWithItsCornersAndTextureCoordinates) {
    emitter.Draw(device, frame);
    emitter.Draw(device, frame);
    const auto created = device.CallsOf(CallKind::CreateVertexBuffer);
    // The vertex buffer is created on the first Draw and reused afterwards, while the stream
    // source is set on every Draw.
    ASSERT_EQ(created.size(), 1u);
    const auto streams = device.CallsOf(CallKind::SetStreamSource);
    ASSERT_EQ(streams.size(), 2u);
    const auto* buffer = static_cast<const gfx::VertexBuffer*>(streams[0].resource);
    ASSERT_NE(buffer, nullptr);
    // 4 vertices × 32 bytes = 128 bytes. Each vertex is eight floats: a position, the normal (0,
    // 0, -1) and a texture coordinate.
    ASSERT_EQ(buffer->Length(), 128u);
    EXPECT_EQ(buffer->GetFvf(), fx::kQuadFvf);
    // The corners are in strip order: top-left, top-right, bottom-left, bottom-right, with texture
    // coordinates running from (0, 0) to (1, 1).
    const float corners[4][8] = {{-1, 1, 0, 0, 0, -1, 0, 0},
                                 {1, 1, 0, 0, 0, -1, 1, 0},
                                 {-1, -1, 0, 0, 0, -1, 0, 1},
                                 {1, -1, 0, 0, 0, -1, 1, 1}};
    EXPECT_EQ(std::memcmp(buffer->Data(), corners, sizeof(corners)), 0);

    // Without living particles nothing but the stream set-up is drawn.
    emitter.Reset();
    device.ClearCalls();
    emitter.Draw(device, frame);
    EXPECT_TRUE(device.CallsOf(CallKind::DrawPrimitive).empty());
    EXPECT_TRUE(device.CallsOf(CallKind::SetMaterial).empty());
}

TEST(ParticleSine, TheTableHoldsTwoHundredAndFiftyFiveSteps) {
    // Entry i of the table is sin(i × 0.024627453). Entries 0 and 254 are checked as the ends of
    // the 255 entries.
    const auto& table = ParticleEmitter::SineTable();
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_NEAR(table[64], std::sin(64 * 0.024627453), 1e-6);
    EXPECT_NEAR(table[254], std::sin(254 * 0.024627453), 1e-6);
}

}  // namespace
