// The vertex-shader passes: their conversions, the constants their applies
// set, the program the bump pass picks by light type, the fur pass's shells,
// programs the device refuses, and the toon pass drawn on the OpenGL device
// (flat colour with both switches off, the generated shading ramp with
// shading on).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "fx/EffectRuntime.h"
#include "fx/ToonTextures.h"
#include "fx/VertexShaderPass.h"
#include "gfx/GlDeviceFixture.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/ImageDecode.h"
#include "gfx/image/PixelConvert.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "support/TempDir.h"

namespace {

using gfx::CallKind;
using gfx::DeviceCall;
using gfx::Matrix;
using gfx::Vec3;

class Lights final : public fx::LightTable {
public:
    const gfx::Light* LightAt(int32_t index) const override {
        return index >= 0 && static_cast<size_t>(index) < lights.size()
                   ? &lights[static_cast<size_t>(index)]
                   : nullptr;
    }
    std::vector<gfx::Light> lights;
};

// A quad facing -z at depth 0.5 covering the clip square, with texture
// coordinates u along +x and v down, in two subsets (one per triangle).
gfx::Mesh Quad() {
    gfx::Mesh quad =
        *gfx::Mesh::Create(2, 4, 0, gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex1);
    const Vec3 corners[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    for (uint32_t v = 0; v < 4; ++v) {
        quad.SetPosition(v, corners[v]);
        quad.SetNormal(v, Vec3(0, 0, -1));
        quad.SetTexCoord(v, 0, gfx::Vec2(static_cast<float>(v % 2), static_cast<float>(v / 2)));
    }
    quad.SetFace(0, 0, 1, 2);
    quad.SetFace(1, 2, 1, 3);
    quad.Attributes()[1] = 1;
    return quad;
}

// The floats of the last SetVertexShaderConstant that wrote register reg
// (each call writes count registers from its first).
std::optional<gfx::Vec4> LastConstant(const std::vector<DeviceCall>& calls, uint32_t reg) {
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
        if (call->kind != CallKind::SetVertexShaderConstant) {
            continue;
        }
        const uint32_t first = call->args[0];
        const uint32_t count = call->args[1];
        if (reg < first || reg >= first + count) {
            continue;
        }
        float v[4];
        std::memcpy(v, &call->args[2 + (reg - first) * 4], sizeof(v));
        return gfx::Vec4(v[0], v[1], v[2], v[3]);
    }
    return std::nullopt;
}

::testing::AssertionResult Near(const std::optional<gfx::Vec4>& a, const gfx::Vec4& b) {
    if (!a) {
        return ::testing::AssertionFailure() << "never set";
    }
    const float d[4] = {a->x - b.x, a->y - b.y, a->z - b.z, a->w - b.w};
    for (float x : d) {
        if (std::fabs(x) > 1e-5f) {
            return ::testing::AssertionFailure()
                   << "(" << a->x << ", " << a->y << ", " << a->z << ", " << a->w << ") is not ("
                   << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class PassTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::GetRuntime().Reset();
        fx::GetEffectRuntime().Reset();
        context.device = &device;
        context.lights = &lights;
        context.cameraPosition = {0, 0, -10};
        device.SetTransform(gfx::TransformState::World, Matrix::Translation(1, 2, 3));
        device.SetTransform(gfx::TransformState::View, Matrix::Scaling(2, 2, 2));
        device.SetTransform(gfx::TransformState::Projection, Matrix::Identity());
    }
    void TearDown() override { fx::GetEffectRuntime().Reset(); }

    fx::PassMesh Converted(fx::ShaderPass& pass) {
        EXPECT_TRUE(pass.ConvertContainer(quad, converted));
        fx::PassMesh mesh;
        mesh.converted = &converted;
        mesh.materials = materials;
        return mesh;
    }

    // SetVertexShader values in call order.
    std::vector<uint32_t> Shaders() const {
        std::vector<uint32_t> values;
        for (const DeviceCall& call : device.CallsOf(CallKind::SetVertexShader)) {
            values.push_back(call.args[0]);
        }
        return values;
    }

    gfx::RecordingDevice device;
    Lights lights;
    fx::DrawContext context;
    gfx::Mesh quad = Quad();
    fx::ConvertedMesh converted;
    std::vector<gfx::Material> materials = std::vector<gfx::Material>(2);
    platform::MessageRecorder messages;
};

TEST_F(PassTest, ConversionsHaveTheirLayoutsAndTables) {
    fx::BumpMapPass bump;
    ASSERT_TRUE(bump.ConvertContainer(quad, converted));
    EXPECT_EQ(converted.kindCode, 102);
    ASSERT_TRUE(converted.mesh);
    EXPECT_EQ(converted.mesh->Stride(), fx::BumpMapPass::kStride);
    EXPECT_EQ(converted.faceCount, 2u);
    EXPECT_EQ(converted.vertexCount, 4u);
    // u grows along +x on the quad: the tangent in set 1 points along +x.
    for (uint32_t v = 0; v < 4; ++v) {
        const gfx::Vec4 t = converted.mesh->TexCoord(v, 1);
        EXPECT_NEAR(t.x, 1.0f, 1e-5f) << v;
        EXPECT_NEAR(t.y, 0.0f, 1e-5f) << v;
        EXPECT_NEAR(t.z, 0.0f, 1e-5f) << v;
        EXPECT_EQ(converted.mesh->TexCoord(v, 0), quad.TexCoord(v, 0));
    }

    fx::ToonPass toon;
    ASSERT_TRUE(toon.ConvertContainer(quad, converted));
    EXPECT_EQ(converted.kindCode, 103);
    EXPECT_EQ(converted.mesh->Stride(), fx::ToonPass::kStride);
    ASSERT_EQ(converted.attributes.size(), 2u);
    EXPECT_EQ(converted.attributes[1].attributeId, 1u);
    EXPECT_EQ(converted.attributes[1].faceStart, 1u);

    // The fur pass recomputes normals: a quad written with no normals gets
    // the facing ones.
    gfx::Mesh flat = *quad.CloneFvf(0, gfx::Fvf::kXyz | gfx::Fvf::kTex1);
    fx::FurGrassPass fur;
    ASSERT_TRUE(fur.ConvertContainer(flat, converted));
    EXPECT_EQ(converted.kindCode, 104);
    EXPECT_EQ(converted.mesh->Stride(), fx::FurGrassPass::kStride);
    for (uint32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(converted.mesh->Normal(v), Vec3(0, 0, -1)) << v;
    }
    EXPECT_EQ(converted.attributes.size(), 2u);
}

TEST_F(PassTest, ABumpPassWithoutALightChangesNoStateAndDrawsFixedFunction) {
    fx::BumpMapPass bump;
    bump.lightIndex = 3;  // names no light
    fx::PassMesh mesh = Converted(bump);
    device.ClearCalls();
    bump.ApplyPass(0.0f, context);
    EXPECT_EQ(bump.applied, 0);
    for (const DeviceCall& call : device.Calls()) {
        EXPECT_EQ(call.kind, CallKind::CreateVertexShader) << call.ToString();
    }
    bump.DrawSubset(mesh, context);
    EXPECT_EQ(Shaders(), std::vector<uint32_t>{converted.buffers.fvf});
    EXPECT_EQ(converted.buffers.fvf,
              gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex2 | gfx::Fvf::TexCoordSize3(1));
    EXPECT_EQ(device.CallsOf(CallKind::DrawIndexedPrimitive).size(), 1u);
}

TEST_F(PassTest, TheBumpProgramFollowsTheLightTypeAtTheNextDraw) {
    gfx::Light light;
    light.type = gfx::LightType::Directional;
    light.direction = {0, 0, 2};
    light.position = {4, 5, 6};
    lights.lights = {light};
    fx::BumpMapPass bump;
    bump.lightIndex = 0;
    fx::PassMesh mesh = Converted(bump);
    bump.ApplyPass(0.0f, context);
    ASSERT_EQ(bump.applied, 1);
    const std::vector<DeviceCall> calls = device.Calls();
    // The light vector: minus the normalised direction, w 0.
    EXPECT_TRUE(Near(LastConstant(calls, 12), {0, 0, -1, 0}));
    EXPECT_TRUE(Near(LastConstant(calls, 32), {1, 1, 1, 1}));
    EXPECT_TRUE(Near(LastConstant(calls, 33), {0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(Near(LastConstant(calls, 34), {10.1f, 10.1f, 10.1f, 10.1f}));
    // c0..c3 the world matrix transposed: c0 is its first column (1, 0, 0, 1)
    // for a translation by (1, 2, 3); c3 its last (0, 0, 0, 1).
    EXPECT_TRUE(Near(LastConstant(calls, 0), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(LastConstant(calls, 3), {0, 0, 0, 1}));
    // c8..c11 world x view x projection: the view doubles, so the first
    // column is (2, 0, 0, 2).
    EXPECT_TRUE(Near(LastConstant(calls, 8), {2, 0, 0, 2}));
    // c15, c16: scaling (0.1, 0.1, 1), translation (0.002, 0.5, 0), then the
    // world translation (1, 2, 3): columns (0.1, 0, 0, 1.002), (0, 0.1, 0, 2.5).
    EXPECT_TRUE(Near(LastConstant(calls, 15), {0.1f, 0, 0, 1.002f}));
    EXPECT_TRUE(Near(LastConstant(calls, 16), {0, 0.1f, 0, 2.5f}));
    EXPECT_FALSE(LastConstant(calls, 17).has_value());

    const fx::EffectPrograms& programs = fx::GetEffectRuntime().programs;
    ASSERT_NE(programs.bumpPoint, 0u);
    ASSERT_NE(programs.bumpDirectional, 0u);
    bump.DrawSubset(mesh, context);
    lights.lights[0].type = gfx::LightType::Point;
    bump.DrawSubset(mesh, context);
    EXPECT_EQ(Shaders(), (std::vector<uint32_t>{programs.bumpDirectional, programs.bumpPoint}));

    // A point light's vector is its negated position.
    bump.ApplyPass(0.0f, context);
    EXPECT_TRUE(Near(LastConstant(device.Calls(), 12), {-4, -5, -6, 0}));
}

TEST_F(PassTest, ToonAndFurApplySetTheirConstants) {
    gfx::Light light;
    light.direction = {0, -3, 0};
    lights.lights = {light};
    fx::ToonPass toon;
    toon.lightIndex = 0;
    toon.ApplyPass(0.0f, context);
    ASSERT_EQ(toon.applied, 1);
    std::vector<DeviceCall> calls = device.Calls();
    EXPECT_TRUE(Near(LastConstant(calls, 4), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(LastConstant(calls, 9), {0, 0.5f, 1, -1}));
    EXPECT_TRUE(Near(LastConstant(calls, 10), {0, 0, -1, 0}));
    EXPECT_TRUE(Near(LastConstant(calls, 0), {2, 0, 0, 2}));
    // c5..c8 the inverse world matrix's rows: translation by (-1, -2, -3).
    EXPECT_TRUE(Near(LastConstant(calls, 5), {1, 0, 0, 0}));
    EXPECT_TRUE(Near(LastConstant(calls, 8), {-1, -2, -3, 1}));
    EXPECT_TRUE(Near(LastConstant(calls, 11), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(LastConstant(calls, 14), {0, 0, 0, 1}));
    // The toon pass clears what a fur shell left in c15.
    EXPECT_TRUE(Near(LastConstant(calls, 15), {0, 0, 0, 0}));

    // Without a chosen light the light comes from (1, 0, -1).
    fx::FurGrassPass fur;
    device.ClearCalls();
    fur.ApplyPass(0.0f, context);
    ASSERT_EQ(fur.applied, 1);
    const float r = 1.0f / std::sqrt(2.0f);
    EXPECT_TRUE(Near(LastConstant(device.Calls(), 4), {r, 0, -r, 1}));
}

TEST_F(PassTest, FurDrawsABaseAndFifteenShellsWithFallingAlpha) {
    fx::FurGrassPass fur;
    fx::PassMesh mesh = Converted(fur);
    fur.ApplyPass(0.0f, context);
    device.ClearCalls();
    fur.DrawSubset(mesh, context);

    // c15 and the blend switch in force at each draw.
    std::vector<gfx::Vec4> shells;
    std::vector<bool> blending;
    std::vector<gfx::Vec4> offsets;
    bool blend = false;
    std::vector<DeviceCall> seen;
    for (const DeviceCall& call : device.Calls()) {
        seen.push_back(call);
        if (call.kind == CallKind::SetRenderState &&
            call.args[0] == static_cast<uint32_t>(gfx::RenderState::AlphaBlendEnable)) {
            blend = call.args[1] != 0;
        }
        if (call.kind == CallKind::DrawIndexedPrimitive) {
            shells.push_back(*LastConstant(seen, 15));
            offsets.push_back(LastConstant(seen, 30).value_or(gfx::Vec4()));
            blending.push_back(blend);
        }
    }
    ASSERT_EQ(shells.size(), 16u);
    EXPECT_EQ(shells[0], gfx::Vec4(0, 0, 0, 0));
    EXPECT_FALSE(blending[0]);
    for (int k = 1; k <= 15; ++k) {
        const double alpha = 0.9 - k * (0.8 / 15.0);
        EXPECT_NEAR(shells[static_cast<size_t>(k)].x, k * 0.004, 1e-6) << k;
        EXPECT_NEAR(shells[static_cast<size_t>(k)].y, alpha, 1e-6) << k;
        EXPECT_TRUE(blending[static_cast<size_t>(k)]) << k;
    }
    EXPECT_NEAR(shells[1].y, 0.846667, 1e-6);
    EXPECT_NEAR(shells[15].y, 0.1, 1e-6);
    // The first shell has no wind offset; the last is swayed by the wind
    // (0.02 turned by 0.1 x 0.25 about z) times 14/15 x 0.5.
    EXPECT_EQ(offsets[1], gfx::Vec4(0, 0, 0, 0));
    const double sway = 0.02 * 14.0 / 15.0 * 0.5;
    EXPECT_NEAR(offsets[15].x, sway * std::cos(0.025), 1e-6);
    EXPECT_NEAR(offsets[15].y, sway * std::sin(0.025), 1e-6);
    // Afterwards blending is off and the offset cleared.
    EXPECT_FALSE(blend);
    EXPECT_TRUE(Near(LastConstant(device.Calls(), 30), {0, 0, 0, 0}));

    // Not applied: one fixed-function draw, blending still switched off.
    fur.applied = 0;
    device.ClearCalls();
    fur.DrawSubset(mesh, context);
    EXPECT_EQ(device.CallsOf(CallKind::DrawIndexedPrimitive).size(), 1u);
    EXPECT_EQ(Shaders(), std::vector<uint32_t>{converted.buffers.fvf});
}

// A device that refuses every vertex program.
class NoProgramsDevice final : public gfx::RecordingDevice {
public:
    gfx::HResult CreateVertexShader(const std::vector<gfx::VertexElement>&, gfx::VertexProgram,
                                    uint32_t*) override {
        return gfx::kFail;
    }
};

TEST(VertexShaderPassPrograms, ARefusedProgramIsReportedOnceAndThePassDrawsFixedFunction) {
    platform::GetRuntime().Reset();
    fx::GetEffectRuntime().Reset();
    NoProgramsDevice device;
    fx::DrawContext context;
    context.device = &device;
    Lights lights;
    lights.lights.resize(1);
    context.lights = &lights;
    platform::MessageRecorder messages;
    struct Case {
        int32_t kind;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {102, {"dwBump_pointVertexShader", "vs error"}},
        {104, {"eeeee", "vs FurShader----- error"}},
        {103, {"vs error"}},
    };
    for (const Case& c : cases) {
        messages.Clear();
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<fx::ShaderPass> pass = fx::CreatePass(c.kind);
            auto& program = static_cast<fx::VertexShaderPass&>(*pass);
            program.lightIndex = 0;
            EXPECT_EQ(pass->Init(device), 0);
            pass->ApplyPass(0.0f, context);
            EXPECT_EQ(program.applied, 0);
            gfx::Mesh quad = Quad();
            fx::ConvertedMesh converted;
            ASSERT_TRUE(pass->ConvertContainer(quad, converted));
            device.ClearCalls();
            pass->DrawSubset({&converted, {}, true}, context);
            const auto shaders = device.CallsOf(gfx::CallKind::SetVertexShader);
            ASSERT_EQ(shaders.size(), 1u);
            EXPECT_EQ(shaders[0].args[0], converted.buffers.fvf);
        }
        EXPECT_EQ(messages.Messages(), c.expected) << c.kind;
    }
    fx::GetEffectRuntime().Reset();
}

// The toon pass on the OpenGL device ------------------------------------------

class ToonDrawTest : public gfx::testing::GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        platform::GetRuntime().Reset();
        fx::GetEffectRuntime().Reset();
        std::string error;
        ASSERT_TRUE(fx::WriteToonTextures(dir.Path(), error)) << error;
        platform::GetRuntime().search.lastSceneFolder = dir.Path();
        library.SetDevice(device.get());
        context.device = device.get();
        context.textures = &library;
        context.lights = &lights;
        context.cameraPosition = {0, 0, -10};
    }
    void TearDown() override {
        library.ReleaseAll();
        fx::GetEffectRuntime().Reset();
        GlDeviceTest::TearDown();
        platform::GetRuntime().Reset();
    }

    // Draws the quad (one material, diffuse) through the pass; the centre.
    uint32_t Draw(fx::ToonPass& toon, const platform::ColourF& diffuse) {
        ClearAll(0xff0000ffu);
        gfx::Mesh mesh = Quad();
        mesh.Attributes()[1] = 0;
        fx::ConvertedMesh converted;
        EXPECT_TRUE(toon.ConvertContainer(mesh, converted));
        gfx::Material material;
        material.diffuse = diffuse;
        const std::vector<gfx::Material> materials = {material};
        toon.ApplyPass(0.0f, context);
        EXPECT_EQ(toon.applied, 1);
        toon.DrawSubset({&converted, materials, true}, context);
        return Centre();
    }

    testsupport::TempDir dir;
    store::TextureLibrary library;
    fx::DrawContext context;
    Lights lights;
};

TEST_F(ToonDrawTest, BothSwitchesOffDrawTheFlatTextureFactorColour) {
    fx::ToonPass toon;
    toon.SetShading(false);
    toon.SetSilhouettes(false);
    toon.Inner().colours.use = 0;
    // The file material's diffuse (0.2, 0.6, 0.4) becomes the texture factor.
    EXPECT_TRUE(gfx::testing::ColorNear(Draw(toon, {0.2f, 0.6f, 0.4f, 1.0f}), 0x339966, 2));

    // With the inner colour set in use, its diffuse is the colour instead.
    fx::ToonPass own;
    own.SetShading(false);
    own.SetSilhouettes(false);
    own.Inner().colours.diffuse = {0.8f, 0.2f, 0.2f, 1.0f};
    EXPECT_TRUE(gfx::testing::ColorNear(Draw(own, {0.2f, 0.6f, 0.4f, 1.0f}), 0xcc3333, 2));
}

TEST_F(ToonDrawTest, ShadingLooksUpTheRampByTheLightAngle) {
    struct Case {
        Vec3 towardsLight;  // the light shines the other way
        uint8_t grey;       // the ramp step of the cosine with the normal (0, 0, -1)
    };
    // Cosine 1: the last texel (full light); 0.2: texel 12, the dark step.
    const Case cases[] = {{{0, 0, -1}, 0xff}, {{std::sqrt(1.0f - 0.04f), 0, -0.2f}, 0x70}};
    for (const Case& c : cases) {
        gfx::Light light;
        light.direction = -c.towardsLight;
        lights.lights = {light};
        fx::ToonPass toon;
        toon.lightIndex = 0;
        toon.SetSilhouettes(false);
        toon.Inner().colours.use = 0;
        const uint32_t centre = Draw(toon, {1.0f, 1.0f, 1.0f, 1.0f});
        // The pass found the generated ramp beside the scene.
        EXPECT_GT(toon.Inner().stages[0].textureId, 0);
        const uint32_t grey = (uint32_t{c.grey} << 16) | (uint32_t{c.grey} << 8) | c.grey;
        EXPECT_TRUE(gfx::testing::ColorNear(centre, grey, 2)) << int{c.grey};
    }
}

TEST(ToonTextures, TheGeneratedFilesHoldTheRampAndTheEdge) {
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(fx::WriteToonTextures(dir.Path(), error)) << error;
    std::optional<gfx::Image> shade = gfx::LoadImageFile(dir / fx::kToonShadeFile, &error);
    ASSERT_TRUE(shade) << error;
    std::optional<gfx::Image> edge = gfx::LoadImageFile(dir / fx::kToonEdgeFile, &error);
    ASSERT_TRUE(edge) << error;
    EXPECT_EQ(shade->Width(), 64u);
    EXPECT_EQ(edge->Width(), 64u);
    const std::vector<uint32_t> ramp = gfx::SurfaceToArgb(*shade, 0, 0);
    const std::vector<uint32_t> rim = gfx::SurfaceToArgb(*edge, 0, 0);
    // Three steps, darkest at u = 0; the edge dark at u = 0, white at u = 1.
    EXPECT_EQ(ramp[0] & 0xff, 0x70u);
    EXPECT_EQ(ramp[30] & 0xff, 0xb8u);
    EXPECT_EQ(ramp[63] & 0xff, 0xffu);
    EXPECT_EQ(rim[0] & 0xff, 0x18u);
    EXPECT_EQ(rim[63] & 0xffffff, 0xffffffu);
}

}  // namespace
