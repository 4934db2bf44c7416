// Published expectations for a Direct3D 8 device, rendered headless and
// probed at the centre of a 640×480 A8R8G8B8 target.

#include <cmath>
#include <cstring>

#include "GlDeviceFixture.h"

namespace gfx::testing {
namespace {

// The difference ColorNear allows between the probed and the expected colour, enough for rounding
// such as half of 255 reading as 0x7f or 0x80.
constexpr int kTolerance = 2;

// One stage-0 colour operation and the colour expected at the centre, written as 0xRRGGBB with no
// alpha.
struct TextureOpCase {
    const char* name;
    TextureOp op;
    uint32_t expected;
};

class GlTextureOps : public GlDeviceTest, public ::testing::WithParamInterface<TextureOpCase> {};

// Fixed inputs: texture 0x9900ff00 (alpha 0.6, green 1.0) as arg1, factor 0xdd333333 (alpha about
// 0.87, each channel 0.2) as arg2, and vertex colour 0x55ff0000 (alpha about 0.33, red), which
// only the ops that read diffuse or current alpha use.
TEST_P(GlTextureOps, CombineTextureWithFactor) {
    const TextureOpCase& c = GetParam();
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::TextureFactor, 0xdd333333u);
    device->SetTexture(0, SolidTexture(0x9900ff00u));
    device->SetTextureStageState(0, StageState::ColorOp, c.op);
    device->SetTextureStageState(0, StageState::ColorArg1, TextureArg::kTexture);
    device->SetTextureStageState(0, StageState::ColorArg2, TextureArg::kTFactor);
    // A full-screen strip at depth 0.5; the texture is one solid colour, so its coordinates do not
    // change the result.
    const ColorTexVertex v[4] = {{-1, 1, 0.5f, 0x55ff0000u, 0, 0},
                                 {1, 1, 0.5f, 0x55ff0000u, 1, 0},
                                 {-1, -1, 0.5f, 0x55ff0000u, 0, 1},
                                 {1, -1, 0.5f, 0x55ff0000u, 1, 1}};
    device->SetVertexShader(kColorTexFvf);
    ASSERT_EQ(DrawStrip(v), kOk) << device->LastShaderError();
    EXPECT_TRUE(ColorNear(Centre(), c.expected, kTolerance)) << c.name;
}

// Worked numbers: Modulate gives green 1.0 x 0.2 = 0.2, 0x33; AddSigned gives green 1.0 + 0.2 -
// 0.5 = 0.7, 0xb2, while red 0 + 0.2 - 0.5 clamps to 0; BlendTextureAlpha gives 0.6 x arg1 + 0.4 x
// arg2, so green 0.68 is 0xad and red 0.08 is 0x14; DotProduct3 gives 4 x ((0-.5)(.2-.5) +
// (1-.5)(.2-.5) + (0-.5)(.2-.5)) = 4 x 0.15 = 0.6, 0x99 in every channel.
INSTANTIATE_TEST_SUITE_P(
    Published, GlTextureOps,
    ::testing::Values(
        TextureOpCase{"SelectArg1", TextureOp::SelectArg1, 0x00ff00},
        TextureOpCase{"SelectArg2", TextureOp::SelectArg2, 0x333333},
        TextureOpCase{"Modulate", TextureOp::Modulate, 0x003300},
        TextureOpCase{"Modulate2x", TextureOp::Modulate2x, 0x006600},
        TextureOpCase{"Modulate4x", TextureOp::Modulate4x, 0x00cc00},
        TextureOpCase{"Add", TextureOp::Add, 0x33ff33},
        TextureOpCase{"AddSigned", TextureOp::AddSigned, 0x00b200},
        TextureOpCase{"AddSigned2x", TextureOp::AddSigned2x, 0x00ff00},
        TextureOpCase{"Subtract", TextureOp::Subtract, 0x00cc00},
        TextureOpCase{"AddSmooth", TextureOp::AddSmooth, 0x33ff33},
        TextureOpCase{"BlendDiffuseAlpha", TextureOp::BlendDiffuseAlpha, 0x227722},
        TextureOpCase{"BlendTextureAlpha", TextureOp::BlendTextureAlpha, 0x14ad14},
        TextureOpCase{"BlendFactorAlpha", TextureOp::BlendFactorAlpha, 0x07e407},
        TextureOpCase{"BlendTextureAlphaPm", TextureOp::BlendTextureAlphaPm, 0x14ff14},
        TextureOpCase{"BlendCurrentAlpha", TextureOp::BlendCurrentAlpha, 0x227722},
        TextureOpCase{"ModulateAlphaAddColor", TextureOp::ModulateAlphaAddColor, 0x1fff1f},
        TextureOpCase{"ModulateColorAddAlpha", TextureOp::ModulateColorAddAlpha, 0x99cc99},
        TextureOpCase{"ModulateInvAlphaAddColor", TextureOp::ModulateInvAlphaAddColor, 0x14ff14},
        TextureOpCase{"ModulateInvColorAddAlpha", TextureOp::ModulateInvColorAddAlpha, 0xcc99cc},
        TextureOpCase{"DotProduct3", TextureOp::DotProduct3, 0x999999}),
    [](const ::testing::TestParamInfo<TextureOpCase>& info) { return info.param.name; });

// A comparison function and whether a pixel with alpha 0x80 passes it against a reference of 0x70.
struct AlphaTestCase {
    const char* name;
    Cmp func;
    bool passes;
};

class GlAlphaTest : public GlDeviceTest, public ::testing::WithParamInterface<AlphaTestCase> {};

TEST_P(GlAlphaTest, ComparesVertexAlphaWithTheLowByteOfTheReference) {
    const AlphaTestCase& c = GetParam();
    // 0x70 and 0xff70 must give the same result, because only the low byte is compared; 0x80 is
    // greater than 0x70, so Greater, NotEqual, GreaterEqual and Always pass and leave the green
    // quad over the blue clear.
    for (uint32_t ref : {0x70u, 0xff70u}) {
        ClearAll(0xff0000ffu);
        device->SetRenderState(RenderState::Lighting, false);
        device->SetRenderState(RenderState::AlphaTestEnable, true);
        device->SetRenderState(RenderState::AlphaRef, ref);
        device->SetRenderState(RenderState::AlphaFunc, c.func);
        DrawColorQuad(0x8000ff00u);
        EXPECT_TRUE(ColorNear(Centre(), c.passes ? 0x00ff00 : 0x0000ff, kTolerance))
            << c.name << " with reference " << std::hex << ref;
    }
}

INSTANTIATE_TEST_SUITE_P(Published, GlAlphaTest,
                         ::testing::Values(AlphaTestCase{"Never", Cmp::Never, false},
                                           AlphaTestCase{"Less", Cmp::Less, false},
                                           AlphaTestCase{"Equal", Cmp::Equal, false},
                                           AlphaTestCase{"LessEqual", Cmp::LessEqual, false},
                                           AlphaTestCase{"Greater", Cmp::Greater, true},
                                           AlphaTestCase{"NotEqual", Cmp::NotEqual, true},
                                           AlphaTestCase{"GreaterEqual", Cmp::GreaterEqual, true},
                                           AlphaTestCase{"Always", Cmp::Always, true}),
                         [](const ::testing::TestParamInfo<AlphaTestCase>& info) {
                             return info.param.name;
                         });

// The quad colour, the two blend factors and the colour expected at the centre.
struct BlendCase {
    const char* name;
    uint32_t quad;
    Blend src;
    Blend dst;
    uint32_t expected;
};

class GlBlending : public GlDeviceTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(GlBlending, BlendsOntoAHalfTransparentRedTarget) {
    const BlendCase& c = GetParam();
    // The target's alpha of 0x80, about 0.5, is what the DestAlpha case reads.
    ClearAll(0x80ff0000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::SrcBlend, c.src);
    device->SetRenderState(RenderState::DestBlend, c.dst);
    DrawColorQuad(c.quad);
    EXPECT_TRUE(ColorNear(Centre(), c.expected, kTolerance)) << c.name;
}

// SrcAlpha: the quad's alpha is 0x40, 0.25, so green 0.25 gives 0x40 and red keeps 0.75 of the
// target, 0xbf. DestAlpha: the target's alpha of 0.5 weights both sides equally, so blue 0.5 gives
// 0x80 and red 0.5 gives 0x7f.
INSTANTIATE_TEST_SUITE_P(Published, GlBlending,
                         ::testing::Values(BlendCase{"SrcAlpha", 0x4000ff00u, Blend::SrcAlpha,
                                                     Blend::InvSrcAlpha, 0xbf4000},
                                           BlendCase{"DestAlpha", 0xc00000ffu, Blend::DestAlpha,
                                                     Blend::InvDestAlpha, 0x7f0080}),
                         [](const ::testing::TestParamInfo<BlendCase>& info) {
                             return info.param.name;
                         });

// With lighting off the unlit vertex colour reaches the target unchanged.
TEST_F(GlDeviceTest, LightingOffUsesTheVertexColour) {
    ClearAll(0xff0000ffu);
    device->SetRenderState(RenderState::Lighting, false);
    DrawColorQuad(0xffff0000u);
    EXPECT_TRUE(ColorNear(Centre(), 0xff0000, kTolerance));
}

// No light is enabled and the default ambient is 0, so the lit red quad comes out black.
TEST_F(GlDeviceTest, LightingWithoutNormalsOrLightsIsBlack) {
    ClearAll(0xff0000ffu);
    DrawColorQuad(0xffff0000u);  // lighting is on by default
    EXPECT_TRUE(ColorNear(Centre(), 0x000000, kTolerance));
}

TEST_F(GlDeviceTest, AnEnabledLightNeverSetIsWhiteAndShinesAlongZ) {
    ClearAll(0xffff0000u);
    // Light 0 is enabled without SetLight, so it has the default values: white, directional, along
    // +z.
    device->LightEnable(0, true);
    const uint32_t blue = 0xff0000ffu;
    // Normals of (0,0,-1) face straight into that light, so the blue vertex colour comes through
    // fully lit over the red clear.
    const NormalColorVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, blue},
                                    {1, 1, 0.5f, 0, 0, -1, blue},
                                    {-1, -1, 0.5f, 0, 0, -1, blue},
                                    {1, -1, 0.5f, 0, 0, -1, blue}};
    device->SetVertexShader(kNormalColorFvf);
    ASSERT_EQ(DrawStrip(v), kOk) << device->LastShaderError();
    EXPECT_TRUE(ColorNear(Centre(), 0x0000ff, kTolerance));
}

struct FogCase {
    const char* name;
    FogMode vertexMode;
    FogMode tableMode;
    uint32_t expected;
};

class GlFog : public GlDeviceTest, public ::testing::WithParamInterface<FogCase> {};

// A quad at depth 1 with fog from 0 to 1 lies at the fog end and is fully fogged in either mode,
// which shows green; with both modes None fog does nothing and the red quad shows.
TEST_P(GlFog, LinearFogAtTheEnd) {
    const FogCase& c = GetParam();
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::FogEnable, true);
    device->SetRenderState(RenderState::FogColor, 0xff00ff00u);
    device->SetRenderStateF(RenderState::FogStart, 0.0f);
    device->SetRenderStateF(RenderState::FogEnd, 1.0f);
    device->SetRenderState(RenderState::FogVertexMode, c.vertexMode);
    device->SetRenderState(RenderState::FogTableMode, c.tableMode);
    DrawColorQuad(0xffff0000u, 1.0f);
    EXPECT_TRUE(ColorNear(Centre(), c.expected, kTolerance)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Published, GlFog,
    ::testing::Values(FogCase{"Vertex", FogMode::Linear, FogMode::None, 0x00ff00},
                      FogCase{"Table", FogMode::None, FogMode::Linear, 0x00ff00},
                      FogCase{"None", FogMode::None, FogMode::None, 0xff0000}),
    [](const ::testing::TestParamInfo<FogCase>& info) { return info.param.name; });

// Perspective projections with near 1, far 10 and unit scale in x and y: the
// left-handed one sees positive eye-space z, the right-handed one negative.
constexpr Matrix kProjectionLH = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 10.0f / 9, 1, 0, 0, -10.0f / 9, 0};
// After the divide by w both map eye depth 1 to 0 and 10 to 1: LH gives z' = (10/9)(z - 1) with w
// = z, and RH gives z' = -(10/9)(z + 1) with w = -z, so at z = -10 this is 10/10 = 1.
constexpr Matrix kProjectionRH = {1, 0, 0,          0,  0, 1, 0,          0,
                                  0, 0, -10.0f / 9, -1, 0, 0, -10.0f / 9, 0};

// A quad covering the columns [x0, x1] of the target (in -1..1 units) at eye
// depth z, drawn through kProjectionLH or kProjectionRH (|z| scales x and y).
void DrawQuadAtDepth(Device& device, float z, uint32_t color, float x0 = -1, float x1 = 1) {
    // d equals w under either projection, so scaling x and y by it cancels the divide: at z = -2
    // the corner (-2, 2) lands at (-1, 1).
    const float d = std::abs(z);
    const ColorVertex v[4] = {{x0 * d, d, z, color},
                              {x1 * d, d, z, color},
                              {x0 * d, -d, z, color},
                              {x1 * d, -d, z, color}};
    device.SetVertexShader(kColorFvf);
    // A failed ASSERT here returns from this helper only; the calling test goes on to its own
    // checks.
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(ColorVertex)), kOk);
}

void SetLinearFog(Device& device, FogMode vertexMode, FogMode tableMode, float start, float end) {
    device.SetRenderState(RenderState::Lighting, false);
    // Culling is off so the quad's winding cannot decide whether it is drawn under either
    // projection.
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetRenderState(RenderState::FogEnable, true);
    device.SetRenderState(RenderState::FogColor, 0xff00ff00u);
    device.SetRenderStateF(RenderState::FogStart, start);
    device.SetRenderStateF(RenderState::FogEnd, end);
    device.SetRenderState(RenderState::FogVertexMode, vertexMode);
    device.SetRenderState(RenderState::FogTableMode, tableMode);
}

struct FogDistanceCase {
    const char* name;
    FogMode vertexMode;
    FogMode tableMode;
    bool rightHanded;
};

class GlFogDistance : public GlDeviceTest, public ::testing::WithParamInterface<FogDistanceCase> {};

// Eye depth 2 under fog from 0 to 4 is half fogged whichever way the eye
// looks: the distance is |z|, never a signed z.
TEST_P(GlFogDistance, IsTheAbsoluteEyeDepth) {
    const FogDistanceCase& c = GetParam();
    ClearAll(0xff0000ffu);
    // With fog from 0 to 4, distance 2 gives (4 - 2) / (4 - 0) = 0.5, half red and half green,
    // which is 0x808000; a signed -2 would give 6/4, clamped to no fog, leaving red.
    SetLinearFog(*device, c.vertexMode, c.tableMode, 0.0f, 4.0f);
    device->SetTransform(TransformState::Projection, c.rightHanded ? kProjectionRH : kProjectionLH);
    DrawQuadAtDepth(*device, c.rightHanded ? -2.0f : 2.0f, 0xffff0000u);
    EXPECT_TRUE(ColorNear(Centre(), 0x808000, kTolerance)) << device->LastShaderError();
}

INSTANTIATE_TEST_SUITE_P(
    Published, GlFogDistance,
    ::testing::Values(FogDistanceCase{"VertexLH", FogMode::Linear, FogMode::None, false},
                      FogDistanceCase{"VertexRH", FogMode::Linear, FogMode::None, true},
                      FogDistanceCase{"TableLH", FogMode::None, FogMode::Linear, false},
                      FogDistanceCase{"TableRH", FogMode::None, FogMode::Linear, true}),
    [](const ::testing::TestParamInfo<FogDistanceCase>& info) { return info.param.name; });

struct FogStepCase {
    const char* name;
    FogMode vertexMode;
    FogMode tableMode;
    bool perspective;  // kProjectionLH, else identity (table fog then reads the depth value)
    uint32_t nearColor;
    uint32_t farColor;
};

class GlFogStartAtEnd : public GlDeviceTest, public ::testing::WithParamInterface<FogStepCase> {};

// Start equal to end: table fog is a step per pixel (nearer than the end
// unfogged, beyond it fogged); vertex fog fogs everything.
TEST_P(GlFogStartAtEnd, StepsPerPixelOnlyForTableFog) {
    const FogStepCase& c = GetParam();
    ClearAll(0xff0000ffu);
    // Start equals end: under perspective the end 2 lies between eye depths 1.5 (left half) and 3
    // (right half); without it the end 0.5 lies between depths 0.25 and 0.75.
    const float end = c.perspective ? 2.0f : 0.5f;
    SetLinearFog(*device, c.vertexMode, c.tableMode, end, end);
    if (c.perspective) {
        device->SetTransform(TransformState::Projection, kProjectionLH);
        DrawQuadAtDepth(*device, 1.5f, 0xffff0000u, -1, 0);
        DrawQuadAtDepth(*device, 3.0f, 0xffff0000u, 0, 1);
    } else {
        DrawColorQuad(0xffff0000u, 0.25f, -1, 1, 0, -1);
        DrawColorQuad(0xffff0000u, 0.75f, 0, 1, 1, -1);
    }
    // The probes sit at a quarter and three quarters of the width, at mid height, one inside each
    // of the two quads.
    EXPECT_TRUE(ColorNear(Probe(kWidth / 4, kHeight / 2), c.nearColor, kTolerance)) << "near";
    EXPECT_TRUE(ColorNear(Probe(kWidth * 3 / 4, kHeight / 2), c.farColor, kTolerance)) << "far";
}

INSTANTIATE_TEST_SUITE_P(
    Published, GlFogStartAtEnd,
    ::testing::Values(
        FogStepCase{"TableDepth", FogMode::None, FogMode::Linear, false, 0xff0000, 0x00ff00},
        FogStepCase{"TableW", FogMode::None, FogMode::Linear, true, 0xff0000, 0x00ff00},
        FogStepCase{"Vertex", FogMode::Linear, FogMode::None, true, 0x00ff00, 0x00ff00},
        FogStepCase{"VertexNoW", FogMode::Linear, FogMode::None, false, 0x00ff00, 0x00ff00}),
    [](const ::testing::TestParamInfo<FogStepCase>& info) { return info.param.name; });

// One depth-clipping case; each fog range is chosen so that z lies at its middle.
struct DepthClipCase {
    const char* name;
    bool transformed;
    bool clipping;
    float z;
    float fogStart;
    float fogEnd;
    uint32_t expected;  // the clear colour (blue) where the quad is clipped away
};

class GlDepthClipping : public GlDeviceTest, public ::testing::WithParamInterface<DepthClipCase> {};

// Outside 0..1 a depth is clipped while CLIPPING is on; with it off the
// quad is drawn, its depth clamped, and table fog reads the depth as given.
TEST_P(GlDepthClipping, FollowsTheClippingState) {
    const DepthClipCase& c = GetParam();
    ClearAll(0xff0000ffu);
    SetLinearFog(*device, FogMode::None, FogMode::Linear, c.fogStart, c.fogEnd);
    device->SetRenderState(RenderState::Clipping, c.clipping);
    const uint32_t red = 0xffff0000u;
    if (c.transformed) {
        // Pre-transformed vertices in pixel coordinates cover the whole target with rhw 1 and the
        // case's z.
        const float w = static_cast<float>(kWidth);
        const float h = static_cast<float>(kHeight);
        const TlVertex v[4] = {
            {0, 0, c.z, 1, red}, {w, 0, c.z, 1, red}, {0, h, c.z, 1, red}, {w, h, c.z, 1, red}};
        device->SetVertexShader(kTlFvf);
        ASSERT_EQ(DrawStrip(v), kOk) << device->LastShaderError();
    } else {
        DrawColorQuad(red, c.z);
    }
    EXPECT_TRUE(ColorNear(Centre(), c.expected, kTolerance));
}

// In the kept cases the depth sits midway through the fog range (2 in 1..3, -1 in -2..0), so half
// fog gives 0x808000; the clipped cases leave the blue clear.
INSTANTIATE_TEST_SUITE_P(
    Published, GlDepthClipping,
    ::testing::Values(DepthClipCase{"BeyondFarClipped", true, true, 2.0f, 1, 3, 0x0000ff},
                      DepthClipCase{"BeyondFarKept", true, false, 2.0f, 1, 3, 0x808000},
                      DepthClipCase{"BeforeNearClipped", true, true, -1.0f, -2, 0, 0x0000ff},
                      DepthClipCase{"BeforeNearKept", true, false, -1.0f, -2, 0, 0x808000},
                      DepthClipCase{"UntransformedClipped", false, true, 2.0f, 1, 3, 0x0000ff},
                      DepthClipCase{"UntransformedKept", false, false, 2.0f, 1, 3, 0x808000}),
    [](const ::testing::TestParamInfo<DepthClipCase>& info) { return info.param.name; });

// The depth test sees the clamped depth: a quad at -1 with clipping off lies
// at depth 0, where a later quad at 0 fails a LESS test.
TEST_F(GlDeviceTest, DepthOutsideTheRangeIsClampedWithClippingOff) {
    ClearAll(0xff0000ffu);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::ZEnable, true);
    device->SetRenderState(RenderState::Clipping, false);
    DrawColorQuad(0xffff0000u, -1.0f);
    // LESS: the second quad's depth 0 is not below the first quad's clamped 0, so red stays.
    device->SetRenderState(RenderState::ZFunc, Cmp::Less);
    DrawColorQuad(0xff00ff00u, 0.0f);
    EXPECT_TRUE(ColorNear(Centre(), 0xff0000, kTolerance));
    // LESS_EQUAL lets the equal depth pass, so green replaces red.
    device->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
    DrawColorQuad(0xff00ff00u, 0.0f);
    EXPECT_TRUE(ColorNear(Centre(), 0x00ff00, kTolerance));
}

TEST_F(GlDeviceTest, FlatShadingTakesTheFirstVertexColour) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::ShadeMode, Shade::Flat);
    // The triangle covers the upper-left half of the target, points with x/640 + y/480 below 1;
    // all three probes lie inside, for example 300/640 + 40/480 is about 0.55.
    const ColorVertex v[3] = {
        {-1, 1, 0.5f, 0xffff0000u}, {1, 1, 0.5f, 0xff00ff00u}, {-1, -1, 0.5f, 0xff0000ffu}};
    device->SetVertexShader(kColorFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(ColorVertex)), kOk);
    EXPECT_TRUE(ColorNear(Probe(100, 100), 0xff0000, kTolerance));
    EXPECT_TRUE(ColorNear(Probe(300, 40), 0xff0000, kTolerance));
    EXPECT_TRUE(ColorNear(Probe(40, 300), 0xff0000, kTolerance));

    // The smooth redraw over the same triangle is probed 4 pixels from the green top-right corner,
    // where red and blue still add small shares (about 6 and 2 of 255) and green falls to about
    // 247, hence the wider tolerance of 24.
    device->SetRenderState(RenderState::ShadeMode, Shade::Gouraud);
    device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(ColorVertex));
    const uint32_t near1 = Probe(620, 4);  // next to the green vertex
    EXPECT_TRUE(ColorNear(near1, 0x00ff00, 24));
}

}  // namespace
}  // namespace gfx::testing
