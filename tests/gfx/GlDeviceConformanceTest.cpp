// Published expectations for a Direct3D 8 device, rendered headless and
// probed at the centre of a 640×480 A8R8G8B8 target.

#include <cstring>

#include "GlDeviceFixture.h"

namespace gfx::testing {
namespace {

constexpr int kTolerance = 2;

struct TextureOpCase {
    const char* name;
    TextureOp op;
    uint32_t expected;
};

class GlTextureOps : public GlDeviceTest, public ::testing::WithParamInterface<TextureOpCase> {};

TEST_P(GlTextureOps, CombineTextureWithFactor) {
    const TextureOpCase& c = GetParam();
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::TextureFactor, 0xdd333333u);
    device->SetTexture(0, SolidTexture(0x9900ff00u));
    device->SetTextureStageState(0, StageState::ColorOp, c.op);
    device->SetTextureStageState(0, StageState::ColorArg1, TextureArg::kTexture);
    device->SetTextureStageState(0, StageState::ColorArg2, TextureArg::kTFactor);
    const ColorTexVertex v[4] = {{-1, 1, 0.5f, 0x55ff0000u, 0, 0},
                                 {1, 1, 0.5f, 0x55ff0000u, 1, 0},
                                 {-1, -1, 0.5f, 0x55ff0000u, 0, 1},
                                 {1, -1, 0.5f, 0x55ff0000u, 1, 1}};
    device->SetVertexShader(kColorTexFvf);
    ASSERT_EQ(DrawStrip(v), kOk) << device->LastShaderError();
    EXPECT_TRUE(ColorNear(Centre(), c.expected, kTolerance)) << c.name;
}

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

struct AlphaTestCase {
    const char* name;
    Cmp func;
    bool passes;
};

class GlAlphaTest : public GlDeviceTest, public ::testing::WithParamInterface<AlphaTestCase> {};

TEST_P(GlAlphaTest, ComparesVertexAlphaWithTheLowByteOfTheReference) {
    const AlphaTestCase& c = GetParam();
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
    ClearAll(0x80ff0000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::SrcBlend, c.src);
    device->SetRenderState(RenderState::DestBlend, c.dst);
    DrawColorQuad(c.quad);
    EXPECT_TRUE(ColorNear(Centre(), c.expected, kTolerance)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Published, GlBlending,
                         ::testing::Values(BlendCase{"SrcAlpha", 0x4000ff00u, Blend::SrcAlpha,
                                                     Blend::InvSrcAlpha, 0xbf4000},
                                           BlendCase{"DestAlpha", 0xc00000ffu, Blend::DestAlpha,
                                                     Blend::InvDestAlpha, 0x7f0080}),
                         [](const ::testing::TestParamInfo<BlendCase>& info) {
                             return info.param.name;
                         });

TEST_F(GlDeviceTest, LightingOffUsesTheVertexColour) {
    ClearAll(0xff0000ffu);
    device->SetRenderState(RenderState::Lighting, false);
    DrawColorQuad(0xffff0000u);
    EXPECT_TRUE(ColorNear(Centre(), 0xff0000, kTolerance));
}

TEST_F(GlDeviceTest, LightingWithoutNormalsOrLightsIsBlack) {
    ClearAll(0xff0000ffu);
    DrawColorQuad(0xffff0000u);  // lighting is on by default
    EXPECT_TRUE(ColorNear(Centre(), 0x000000, kTolerance));
}

TEST_F(GlDeviceTest, AnEnabledLightNeverSetIsWhiteAndShinesAlongZ) {
    ClearAll(0xffff0000u);
    device->LightEnable(0, true);
    const uint32_t blue = 0xff0000ffu;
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

TEST_F(GlDeviceTest, FlatShadingTakesTheFirstVertexColour) {
    ClearAll(0xff000000u);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::ShadeMode, Shade::Flat);
    const ColorVertex v[3] = {
        {-1, 1, 0.5f, 0xffff0000u}, {1, 1, 0.5f, 0xff00ff00u}, {-1, -1, 0.5f, 0xff0000ffu}};
    device->SetVertexShader(kColorFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(ColorVertex)), kOk);
    EXPECT_TRUE(ColorNear(Probe(100, 100), 0xff0000, kTolerance));
    EXPECT_TRUE(ColorNear(Probe(300, 40), 0xff0000, kTolerance));
    EXPECT_TRUE(ColorNear(Probe(40, 300), 0xff0000, kTolerance));

    device->SetRenderState(RenderState::ShadeMode, Shade::Gouraud);
    device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(ColorVertex));
    const uint32_t near1 = Probe(620, 4);  // next to the green vertex
    EXPECT_TRUE(ColorNear(near1, 0x00ff00, 24));
}

}  // namespace
}  // namespace gfx::testing
