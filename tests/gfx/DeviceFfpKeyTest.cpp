// The fixed-function key: what it keeps, what it drops, and that the
// generated programs compile for every operation, modifier and feature.

#include <gtest/gtest.h>

#include "GlDeviceFixture.h"
#include "gfx/device/FfpKey.h"
#include "gfx/device/FfpShaderGen.h"

namespace gfx {
namespace {

// Every key test starts from this state: the device state reset, then a fixed-function vertex
// format with position, normal, diffuse colour and one texture set, so lighting and stage 0
// texturing both have inputs. Lighting is on after the reset, as LightsCountOnlyWithLightingOn
// relies on.
DeviceState BaseState() {
    DeviceState s;
    s.Reset(true, 640, 480);
    s.vertexShader = Fvf::kXyz | Fvf::kNormal | Fvf::kDiffuse | Fvf::Tex(1);
    return s;
}

// stage0Kind is the kind of texture bound to stage 0, and the other stages keep FfpTextureKinds'
// defaults; passing 0 means no texture, which changes stage 0's alpha argument in the key.
FfpKey KeyOf(const DeviceState& s, uint8_t stage0Kind = 1) {
    FfpTextureKinds kinds;
    kinds.kind[0] = stage0Kind;
    return BuildFfpKey(s, kinds);
}

// Writes straight into the state arrays without a device, so BuildFfpKey sees exactly the value
// given.
void SetTss(DeviceState& s, uint32_t stage, StageState which, uint32_t value) {
    s.stageStates[stage][static_cast<uint32_t>(which)] = value;
}
void SetRs(DeviceState& s, RenderState which, uint32_t value) {
    s.renderStates[static_cast<uint32_t>(which)] = value;
}

// Each change is applied to a fresh copy of the base state; the first table must leave the key and
// its hash unchanged, and the second table must change the key.
TEST(FfpKey, StatesThatDrawAlikeShareAKey) {
    const DeviceState base = BaseState();
    const FfpKey reference = KeyOf(base);
    struct Change {
        const char* name;
        void (*apply)(DeviceState&);
    };
    // Each change here alters only state the drawn result ignores: an argument the operation never
    // reads, settings of stages past the first disabled one, modes of features that are switched
    // off, and plain numbers the key does not hold.
    const Change same[] = {
        {"unused arg0 of MODULATE",
         [](DeviceState& s) { SetTss(s, 0, StageState::ColorArg0, TextureArg::kTFactor); }},
        {"arg2 of SELECTARG1",
         [](DeviceState& s) {
             SetTss(s, 0, StageState::AlphaArg2, TextureArg::kSpecular);  // alpha op selects arg1
         }},
        {"stage after the first disabled one",
         [](DeviceState& s) { SetTss(s, 2, StageState::ColorOp, ToU32(TextureOp::Add)); }},
        {"texture coordinates of a disabled stage",
         [](DeviceState& s) {
             SetTss(s, 1, StageState::TexCoordIndex, TexCoordGen::kCameraSpaceNormal);
         }},
        {"fog mode while fog is off",
         [](DeviceState& s) { SetRs(s, RenderState::FogTableMode, ToU32(FogMode::Exp)); }},
        {"alpha function while the test is off",
         [](DeviceState& s) { SetRs(s, RenderState::AlphaFunc, ToU32(Cmp::Less)); }},
        {"numbers: fog range, texture factor, alpha reference, ambient",
         [](DeviceState& s) {
             SetRs(s, RenderState::FogEnd, FloatBits(9.0f));
             SetRs(s, RenderState::TextureFactor, 0x11223344u);
             SetRs(s, RenderState::AlphaRef, 0x80);
             SetRs(s, RenderState::Ambient, 0xff808080u);
             s.world = Matrix::Translation(1, 2, 3);
         }},
    };
    // The hash is checked as well as equality because equal keys must hash alike, or a hash lookup
    // would miss a program that matches.
    for (const Change& c : same) {
        DeviceState s = base;
        c.apply(s);
        EXPECT_TRUE(KeyOf(s) == reference) << c.name;
        EXPECT_EQ(KeyOf(s).Hash(), reference.Hash()) << c.name;
    }
    // Only inequality is checked here, since two different keys may still share a hash.
    const Change different[] = {
        {"colour operation",
         [](DeviceState& s) { SetTss(s, 0, StageState::ColorOp, ToU32(TextureOp::Add)); }},
        {"argument complement",
         [](DeviceState& s) {
             SetTss(s, 0, StageState::ColorArg1, TextureArg::kTexture | TextureArg::kComplement);
         }},
        {"a second stage",
         [](DeviceState& s) { SetTss(s, 1, StageState::ColorOp, ToU32(TextureOp::Add)); }},
        {"an enabled light",
         [](DeviceState& s) {
             // A light counts only once it is enabled, and lighting is already on in the base
             // state.
             s.lights.resize(1);
             s.lights[0].enabled = true;
         }},
        {"fog on",
         [](DeviceState& s) {
             // Fog needs both the switch and a vertex mode, unlike the "same" case that changes
             // only the table mode while fog stays off.
             SetRs(s, RenderState::FogEnable, 1);
             SetRs(s, RenderState::FogVertexMode, ToU32(FogMode::Linear));
         }},
        {"flat shading",
         [](DeviceState& s) { SetRs(s, RenderState::ShadeMode, ToU32(Shade::Flat)); }},
        {"alpha test",
         [](DeviceState& s) {
             // The alpha function changes the key only when the test is on; with the test off, the
             // same function was in the "same" table.
             SetRs(s, RenderState::AlphaTestEnable, 1);
             SetRs(s, RenderState::AlphaFunc, ToU32(Cmp::Less));
         }},
        {"texture matrix",
         [](DeviceState& s) {
             SetTss(s, 0, StageState::TextureTransformFlags, TextureTransform::kCount2);
         }},
    };
    for (const Change& c : different) {
        DeviceState s = base;
        c.apply(s);
        EXPECT_FALSE(KeyOf(s) == reference) << c.name;
    }
}

// Only enabled lights are counted, and their types are packed in order: lights 0 and 2 give a
// count of 2, with the spot light of index 2 at lightTypes[1].
TEST(FfpKey, LightsCountOnlyWithLightingOn) {
    DeviceState s = BaseState();
    s.lights.resize(3);
    s.lights[0].enabled = true;
    s.lights[2].enabled = true;
    s.lights[2].light.type = LightType::Spot;
    FfpKey key = KeyOf(s);
    EXPECT_EQ(key.lightCount, 2);
    EXPECT_EQ(key.lightTypes[1], ToU32(LightType::Spot));
    // With lighting off, the key drops both the switch and the count.
    SetRs(s, RenderState::Lighting, 0);
    key = KeyOf(s);
    EXPECT_EQ(key.lighting, 0);
    EXPECT_EQ(key.lightCount, 0);
    // With pre-transformed positions the key reports no lighting even though the Lighting state is
    // switched back on.
    s.vertexShader = Fvf::kXyzRhw | Fvf::kDiffuse;  // pre-transformed vertices are never lit
    SetRs(s, RenderState::Lighting, 1);
    EXPECT_EQ(KeyOf(s).lighting, 0);
}

// With no texture in stage 0 (kind 0), the key rewrites alpha argument 1 to the incoming colour;
// with a texture it stays the texture. kSelectMask removes modifier bits before the comparison.
TEST(FfpKey, MissingTextureKeepsTheIncomingAlpha) {
    DeviceState s = BaseState();
    const FfpKey without = KeyOf(s, 0);
    EXPECT_EQ(without.stages[0].textureKind, 0);
    EXPECT_EQ(without.stages[0].alphaArg[1] & TextureArg::kSelectMask, TextureArg::kCurrent);
    const FfpKey with = KeyOf(s, 1);
    EXPECT_EQ(with.stages[0].alphaArg[1] & TextureArg::kSelectMask, TextureArg::kTexture);
}

// A vertex program replaces transform, lighting and coordinate generation, so the key keeps only
// the pixel stages and the coordinate set each stage reads.
TEST(FfpKey, AVertexProgramLeavesOnlyThePixelStagesAndItsCoordinateSets) {
    DeviceState s = BaseState();
    SetRs(s, RenderState::Lighting, 1);
    s.lights.resize(1);
    s.lights[0].enabled = true;
    // The generation flag is ORed with set index 1, so the fixed-function key has both texGen and
    // texSet.
    SetTss(s, 0, StageState::TexCoordIndex, TexCoordGen::kCameraSpaceNormal | 1u);
    SetTss(s, 0, StageState::TextureTransformFlags, TextureTransform::kCount2);
    const FfpKey fixed = KeyOf(s);
    EXPECT_EQ(fixed.lighting, 1);
    EXPECT_EQ(fixed.stages[0].texGen, 1);
    FfpTextureKinds kinds;
    kinds.kind[0] = 1;
    // The same state and texture kinds, now with a program handle value, give a key without
    // lighting, normals, generation or texture matrix.
    const FfpKey program = BuildFfpKey(s, kinds, ToU32(VertexProgram::FurShade));
    EXPECT_EQ(program.vertexProgram, ToU32(VertexProgram::FurShade));
    EXPECT_EQ(program.lighting, 0);
    EXPECT_EQ(program.lightCount, 0);
    EXPECT_EQ(program.hasNormal, 0);
    EXPECT_EQ(program.stages[0].texGen, 0);
    EXPECT_EQ(program.stages[0].texSet, 1) << "the set still picks the program's output";
    EXPECT_EQ(program.stages[0].texSetSize, 4);
    EXPECT_EQ(program.stages[0].transformCount, 0) << "no matrix on a program's coordinates";
    // A projected transform keeps its count even under a program, because the count names the
    // component that divides.
    SetTss(s, 0, StageState::TextureTransformFlags,
           TextureTransform::kCount3 | TextureTransform::kProjected);
    const FfpKey projected = BuildFfpKey(s, kinds, ToU32(VertexProgram::FurShade));
    EXPECT_EQ(projected.stages[0].transformCount, 3) << "names the divisor";
    EXPECT_EQ(projected.stages[0].projected, 1);
}

// Table fog takes depth from z when the projection has no perspective w: the identity projection
// gives fogFromZ 1, and a perspective projection gives 0.
TEST(FfpKey, TableFogUsesDepthWithoutAPerspectiveW) {
    DeviceState s = BaseState();
    SetRs(s, RenderState::FogEnable, 1);
    SetRs(s, RenderState::FogTableMode, ToU32(FogMode::Linear));
    EXPECT_EQ(KeyOf(s).fogFromZ, 1);  // identity projection
    s.projection = Matrix::PerspectiveFovLH(0.8f, 1.3f, 1.0f, 100.0f);
    EXPECT_EQ(KeyOf(s).fogFromZ, 0);
    EXPECT_EQ(KeyOf(s).fog, 2);
}

// The key keeps the ClipPlaneEnable value as set, and holds 0 once the Clipping state is off.
TEST(FfpKey, ClippingOffDropsTheUserClipPlanes) {
    DeviceState s = BaseState();
    SetRs(s, RenderState::ClipPlaneEnable, 5);
    EXPECT_EQ(KeyOf(s).clipPlanes, 5);
    SetRs(s, RenderState::Clipping, 0);
    EXPECT_EQ(KeyOf(s).clipPlanes, 0);
}

}  // namespace

namespace testing {
namespace {

// Every value of colour and alpha operation from 2 to 26, each with every combination of the
// complement and alpha-replicate modifiers, must produce a shader the device can draw with; a
// failure prints the device's last shader error.
TEST_F(GlDeviceTest, EveryOperationAndModifierCompiles) {
    device->SetRenderState(RenderState::Lighting, false);
    device->SetTexture(0, SolidTexture(0x80ff8040u));
    device->SetTexture(1, SolidTexture(0xff2040ffu));
    // Stage 1 reads coordinate set 0, because the vertices carry only one set.
    device->SetTextureStageState(1, StageState::TexCoordIndex, 0);
    const uint32_t modifiers[] = {0, TextureArg::kComplement, TextureArg::kAlphaReplicate,
                                  TextureArg::kComplement | TextureArg::kAlphaReplicate};
    for (uint32_t op = 2; op <= 26; ++op) {
        for (uint32_t m : modifiers) {
            device->SetTextureStageState(0, StageState::ColorOp, op);
            device->SetTextureStageState(0, StageState::AlphaOp, op);
            device->SetTextureStageState(0, StageState::ColorArg0, TextureArg::kSpecular | m);
            device->SetTextureStageState(0, StageState::ColorArg1, TextureArg::kTexture | m);
            device->SetTextureStageState(0, StageState::ColorArg2, TextureArg::kDiffuse | m);
            device->SetTextureStageState(0, StageState::AlphaArg1, TextureArg::kTFactor | m);
            device->SetTextureStageState(1, StageState::ColorOp, op);
            device->SetTextureStageState(1, StageState::ColorArg1, TextureArg::kTemp | m);
            device->SetTextureStageState(1, StageState::ColorArg2, TextureArg::kCurrent);
            // With no modifier stage 0 writes to the temporary register, which stage 1 then reads;
            // otherwise it writes to current, so both result targets get compiled.
            device->SetTextureStageState(0, StageState::ResultArg,
                                         m == 0 ? TextureArg::kTemp : TextureArg::kCurrent);
            const uint32_t w = 0xffffffffu;
            // A quad over the clip square at depth 0.5, white, with u along x and v down, drawn as
            // a strip.
            const ColorTexVertex v[4] = {{-1, 1, 0.5f, w, 0, 0},
                                         {1, 1, 0.5f, w, 1, 0},
                                         {-1, -1, 0.5f, w, 0, 1},
                                         {1, -1, 0.5f, w, 1, 1}};
            device->SetVertexShader(kColorTexFvf);
            ASSERT_EQ(DrawStrip(v), kOk)
                << "op " << op << " modifier " << m << ": " << device->LastShaderError();
        }
    }
}

// Three enabled lights, one of each type, and user clip plane 1 stay fixed while sixteen variants
// switch the vertex-side features on and off.
TEST_F(GlDeviceTest, EveryVertexFeatureCompiles) {
    Light lights[3];
    lights[0].type = LightType::Directional;
    lights[1].type = LightType::Point;
    lights[1].range = 10.0f;
    lights[1].attenuation0 = 1.0f;
    lights[2].type = LightType::Spot;
    lights[2].range = 10.0f;
    lights[2].attenuation0 = 1.0f;
    lights[2].theta = 0.5f;
    lights[2].phi = 1.0f;
    for (uint32_t i = 0; i < 3; ++i) {
        device->SetLight(i, lights[i]);
        device->LightEnable(i, true);
    }
    device->SetTexture(0, SolidTexture(0xffffffffu));
    const float plane[4] = {0, 0, 1, 1};
    device->SetClipPlane(1, plane);
    // The bits of variant choose the switches. For example, variant 9 gives specular on with flat
    // shading, vertex fog mode 1, table fog mode 2, range fog, and a projected transform with
    // count 4.
    for (uint32_t variant = 0; variant < 16; ++variant) {
        device->SetRenderState(RenderState::SpecularEnable, (variant & 1) != 0);
        device->SetRenderState(RenderState::LocalViewer, (variant & 2) != 0);
        device->SetRenderState(RenderState::NormalizeNormals, (variant & 4) != 0);
        device->SetRenderState(RenderState::FogEnable, true);
        device->SetRenderState(RenderState::FogVertexMode, variant % 4);
        device->SetRenderState(RenderState::FogTableMode, (variant / 4) % 4);
        device->SetRenderState(RenderState::RangeFogEnable, (variant & 8) != 0);
        device->SetRenderState(RenderState::ShadeMode,
                               (variant & 1) ? Shade::Flat : Shade::Gouraud);
        device->SetRenderState(RenderState::ClipPlaneEnable, (variant & 2) ? 2u : 0u);
        device->SetRenderState(RenderState::DiffuseMaterialSource, variant % 3);
        device->SetRenderState(RenderState::SpecularMaterialSource, (variant + 1) % 3);
        device->SetTextureStageState(0, StageState::TexCoordIndex, (variant % 4) << 16);
        device->SetTextureStageState(
            0, StageState::TextureTransformFlags,
            (variant % 5) | ((variant & 8) ? TextureTransform::kProjected : 0));
        const NormalColorVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xffffffffu},
                                        {1, 1, 0.5f, 0, 0, -1, 0xffffffffu},
                                        {-1, -1, 0.5f, 0, 0, -1, 0xffffffffu},
                                        {1, -1, 0.5f, 0, 0, -1, 0xffffffffu}};
        device->SetVertexShader(kNormalColorFvf | Fvf::kSpecular);
        // Each vertex's bytes are a NormalColorVertex followed by a 4-byte specular colour, so the
        // stride is sizeof(NormalColorVertex) + 4, matching the format with kSpecular added.
        std::vector<uint8_t> bytes;  // NormalColorVertex plus a specular colour
        for (const auto& vertex : v) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&vertex);
            bytes.insert(bytes.end(), p, p + sizeof(vertex));
            const uint32_t specular = 0x80ffffffu;
            const uint8_t* s = reinterpret_cast<const uint8_t*>(&specular);
            bytes.insert(bytes.end(), s, s + 4);
        }
        ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, bytes.data(),
                                          sizeof(NormalColorVertex) + 4),
                  kOk)
            << "variant " << variant << ": " << device->LastShaderError();
    }
    // The sixteen variants must yield at least eight cached programs, which they cannot do if the
    // key collapses too many distinct feature sets.
    EXPECT_GE(device->CachedProgramCount(), 8u);
}

// Each of programs 1 to 4 is created from one declaration and bound, then drawn under eight
// pixel-side variants of fog, shading, specular, clip planes and stage 1 coordinates.
TEST_F(GlDeviceTest, EveryVertexProgramCompilesWithEveryPixelFeature) {
    // The elements' numbers and types follow the field order of Vertex below: position, normal,
    // one float, four floats, uv and tangent.
    const std::vector<VertexElement> declaration = {
        {0, VertexElementType::Float3}, {1, VertexElementType::Float3},
        {2, VertexElementType::Float1}, {3, VertexElementType::Float4},
        {7, VertexElementType::Float2}, {8, VertexElementType::Float3}};
    struct Vertex {
        float p[3], n[3], s, t[4], uv[2], tangent[3];
    };
    const Vertex v[4] = {{{-1, 1, 0.5f}, {0, 0, -1}, 0, {}, {0, 0}, {1, 0, 0}},
                         {{1, 1, 0.5f}, {0, 0, -1}, 0, {}, {1, 0}, {1, 0, 0}},
                         {{-1, -1, 0.5f}, {0, 0, -1}, 0, {}, {0, 1}, {1, 0, 0}},
                         {{1, -1, 0.5f}, {0, 0, -1}, 0, {}, {1, 1}, {1, 0, 0}}};
    device->SetTexture(0, SolidTexture(0xffffffffu));
    device->SetTexture(1, SolidTexture(0xff808080u));
    device->SetTextureStageState(1, StageState::ColorOp, TextureOp::Modulate);
    for (uint32_t program = 1; program <= 4; ++program) {
        uint32_t handle = 0;
        // A program must be created successfully before the variants run; ASSERT stops the test on
        // the first refusal.
        ASSERT_EQ(
            device->CreateVertexShader(declaration, static_cast<VertexProgram>(program), &handle),
            kOk);
        ASSERT_EQ(device->SetVertexShader(handle), kOk);
        for (uint32_t variant = 0; variant < 8; ++variant) {
            device->SetRenderState(RenderState::FogEnable, variant != 0);
            device->SetRenderState(RenderState::FogVertexMode, variant % 4);
            device->SetRenderState(RenderState::FogTableMode, (variant / 4) % 4);
            device->SetRenderState(RenderState::ShadeMode,
                                   (variant & 1) ? Shade::Flat : Shade::Gouraud);
            device->SetRenderState(RenderState::SpecularEnable, (variant & 2) != 0);
            device->SetRenderState(RenderState::ClipPlaneEnable, (variant & 4) ? 5u : 0u);
            // Stage 1 reads coordinate set index variant % 8, and odd variants add a projected
            // four-component transform.
            device->SetTextureStageState(1, StageState::TexCoordIndex, variant % 8);
            device->SetTextureStageState(
                1, StageState::TextureTransformFlags,
                (variant & 1) ? TextureTransform::kCount4 | TextureTransform::kProjected : 0u);
            ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(Vertex)),
                      kOk)
                << "program " << program << " variant " << variant << ": "
                << device->LastShaderError();
        }
    }
}

}  // namespace
}  // namespace testing
}  // namespace gfx
