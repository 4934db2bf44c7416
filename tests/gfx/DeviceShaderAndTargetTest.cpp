// Vertex shaders, their constants and render-target surfaces as every device
// keeps them (checked on the RecordingDevice, which records the calls too).

#include <gtest/gtest.h>

#include <cstring>

#include "gfx/device/RecordingDevice.h"

namespace gfx {
namespace {

// Three inputs, a float3 in register 0, a float3 in register 3 and a float2 in register 7, which
// FurShade accepts; several tests reuse it as a known-good declaration.
const std::vector<VertexElement> kFur = {
    {0, VertexElementType::Float3}, {3, VertexElementType::Float3}, {7, VertexElementType::Float2}};

// One row of the table: the test's name suffix, the declaration, the program and whether
// CreateVertexShader must accept the pair.
struct DeclarationCase {
    const char* name;
    std::vector<VertexElement> declaration;
    VertexProgram program;
    bool ok;
};

class DeviceDeclarations : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(DeviceDeclarations, ShaderIsMadeOnlyFromADeclarationThatFeedsTheProgram) {
    const DeclarationCase& c = GetParam();
    RecordingDevice device;
    uint32_t handle = 0;
    // A rejected pair gives kErrInvalidCall; only an accepted one is checked for a valid handle.
    EXPECT_EQ(device.CreateVertexShader(c.declaration, c.program, &handle),
              c.ok ? kOk : kErrInvalidCall);
    if (c.ok) {
        EXPECT_TRUE(IsVertexShaderHandle(handle));
    }
}

// By the rows: BumpPoint refuses kFur, while BumpDirectional accepts the same three inputs once a
// float3 in register 8 is added; ToonShade accepts a float3 in register 1 and fails without it; an
// empty declaration, a register listed twice, register 16, element type 9 and program 9 all fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceDeclarations,
    ::testing::Values(
        DeclarationCase{"Fur", kFur, VertexProgram::FurShade, true},
        DeclarationCase{"BumpNeedsTheTangent", kFur, VertexProgram::BumpPoint, false},
        DeclarationCase{"BumpWithTangent",
                        {{0, VertexElementType::Float3},
                         {3, VertexElementType::Float3},
                         {7, VertexElementType::Float2},
                         {8, VertexElementType::Float3}},
                        VertexProgram::BumpDirectional,
                        true},
        DeclarationCase{"ToonNormalInV1",
                        {{0, VertexElementType::Float3},
                         {1, VertexElementType::Float3},
                         {2, VertexElementType::Float1},
                         {3, VertexElementType::Float1}},
                        VertexProgram::ToonShade,
                        true},
        DeclarationCase{"ToonWithoutNormal",
                        {{0, VertexElementType::Float3}, {3, VertexElementType::Float3}},
                        VertexProgram::ToonShade,
                        false},
        DeclarationCase{"Empty", {}, VertexProgram::FurShade, false},
        DeclarationCase{"RegisterTwice",
                        {{0, VertexElementType::Float3},
                         {3, VertexElementType::Float3},
                         {3, VertexElementType::Float3},
                         {7, VertexElementType::Float2}},
                        VertexProgram::FurShade,
                        false},
        DeclarationCase{"RegisterSixteen",
                        {{0, VertexElementType::Float3},
                         {3, VertexElementType::Float3},
                         {7, VertexElementType::Float2},
                         {16, VertexElementType::Float1}},
                        VertexProgram::FurShade,
                        false},
        DeclarationCase{"UnknownType",
                        {{0, VertexElementType::Float3},
                         {3, VertexElementType::Float3},
                         {7, static_cast<VertexElementType>(9)}},
                        VertexProgram::FurShade,
                        false},
        DeclarationCase{"UnknownProgram", kFur, static_cast<VertexProgram>(9), false}),
    [](const ::testing::TestParamInfo<DeclarationCase>& info) { return info.param.name; });

// Two shaders made from the same declaration and program still get different handles.
TEST(DeviceVertexShaders, HandlesAreOddDistinctAndSetBesideFvfCodes) {
    RecordingDevice device;
    uint32_t a = 0;
    uint32_t b = 0;
    ASSERT_EQ(device.CreateVertexShader(kFur, VertexProgram::FurShade, &a), kOk);
    ASSERT_EQ(device.CreateVertexShader(kFur, VertexProgram::FurShade, &b), kOk);
    EXPECT_NE(a, b);
    // Handles have their low bit set; SetVertexShader takes both these handles and FVF codes such
    // as kXyz | kDiffuse.
    EXPECT_EQ(a & 1u, 1u);
    EXPECT_EQ(device.SetVertexShader(a), kOk);
    uint32_t current = 0;
    device.GetVertexShader(&current);
    EXPECT_EQ(current, a);
    EXPECT_EQ(device.SetVertexShader(Fvf::kXyz | Fvf::kDiffuse), kOk);
    // b | 0x100 is still odd but names no created shader, so it is rejected rather than taken as
    // an FVF code.
    EXPECT_EQ(device.SetVertexShader(b | 0x100u), kErrInvalidCall) << "no such handle";
    ASSERT_EQ(device.DeleteVertexShader(a), kOk);
    // A deleted handle can be neither deleted again nor set, and the next created shader gets a
    // different handle.
    EXPECT_EQ(device.DeleteVertexShader(a), kErrInvalidCall);
    EXPECT_EQ(device.SetVertexShader(a), kErrInvalidCall);
    uint32_t c = 0;
    ASSERT_EQ(device.CreateVertexShader(kFur, VertexProgram::FurShade, &c), kOk);
    EXPECT_NE(c, a) << "a deleted handle is not given out again";
    // Deleting a does not disturb b, which can still be set.
    EXPECT_EQ(device.SetVertexShader(b), kOk);
}

// The device holds 96 constant registers, c0 to c95, each four floats.
TEST(DeviceVertexShaders, ConstantsCoverC0ToC95) {
    RecordingDevice device;
    float block[7 * 4];
    for (int i = 0; i < 7 * 4; ++i) {
        block[i] = static_cast<float>(i) + 0.5f;
    }
    // From c90, 6 registers end exactly at c95; 7 would need c96, and a start of 96 is out at
    // once.
    EXPECT_EQ(device.SetVertexShaderConstant(90, block, 6), kOk);
    EXPECT_EQ(device.SetVertexShaderConstant(90, block, 7), kErrInvalidCall);
    EXPECT_EQ(device.SetVertexShaderConstant(96, block, 1), kErrInvalidCall);
    // A start of 0xffffffff, where start plus count wraps around in 32 bits, is also rejected, as
    // is a null source.
    EXPECT_EQ(device.SetVertexShaderConstant(0xffffffffu, block, 2), kErrInvalidCall);
    EXPECT_EQ(device.SetVertexShaderConstant(0, nullptr, 1), kErrInvalidCall);
    float back[6 * 4] = {};
    ASSERT_EQ(device.GetVertexShaderConstant(90, back, 6), kOk);
    EXPECT_EQ(std::memcmp(back, block, sizeof(back)), 0);
    // c95 is the sixth register written from c90, so it holds block[20..23]; its last float is 23
    // + 0.5 = 23.5.
    float c95[4] = {};
    ASSERT_EQ(device.GetVertexShaderConstant(95, c95, 1), kOk);
    EXPECT_EQ(c95[3], 23.5f);
    // c0 was never written; seeding the output with ones proves the zero was read from the device.
    float c0[4] = {1, 1, 1, 1};
    ASSERT_EQ(device.GetVertexShaderConstant(0, c0, 1), kOk);
    EXPECT_EQ(c0[0], 0.0f) << "constants start at zero";
    // Reads keep the same bound: from c95, 2 registers would reach c96.
    EXPECT_EQ(device.GetVertexShaderConstant(95, back, 2), kErrInvalidCall);
}

TEST(DeviceVertexShaders, StateBlocksHoldTheShaderAndItsConstants) {
    RecordingDevice device;
    uint32_t shader = 0;
    ASSERT_EQ(device.CreateVertexShader(kFur, VertexProgram::FurShade, &shader), kOk);
    const float shell[4] = {0.06f, 0.1f, 0, 0};
    // The shader and c15 go into a recorded block, so the device itself keeps c15 at zero until
    // the block is applied.
    ASSERT_EQ(device.BeginStateBlock(), kOk);
    device.SetVertexShader(shader);
    device.SetVertexShaderConstant(15, shell, 1);
    uint32_t recorded = 0;
    ASSERT_EQ(device.EndStateBlock(&recorded), kOk);
    float c15[4] = {1, 1, 1, 1};
    device.GetVertexShaderConstant(15, c15, 1);
    EXPECT_EQ(c15[0], 0.0f) << "recording changes nothing";
    ASSERT_EQ(device.ApplyStateBlock(recorded), kOk);
    device.GetVertexShaderConstant(15, c15, 1);
    EXPECT_EQ(c15[0], 0.06f);
    uint32_t current = 0;
    device.GetVertexShader(&current);
    EXPECT_EQ(current, shader);

    struct Case {
        StateBlockType type;
        bool holdsConstants;
    };
    // Each block is created after c40 is set to 1..4 and applied after it is set to 5..8: All and
    // VertexState blocks bring back 1.0, while a PixelState block holds no vertex constants and
    // 5.0 stays.
    for (const Case& c : {Case{StateBlockType::All, true}, Case{StateBlockType::VertexState, true},
                          Case{StateBlockType::PixelState, false}}) {
        const float before[4] = {1, 2, 3, 4};
        const float after[4] = {5, 6, 7, 8};
        device.SetVertexShaderConstant(40, before, 1);
        uint32_t token = 0;
        ASSERT_EQ(device.CreateStateBlock(c.type, &token), kOk);
        device.SetVertexShaderConstant(40, after, 1);
        device.ApplyStateBlock(token);
        float c40[4] = {};
        device.GetVertexShaderConstant(40, c40, 1);
        EXPECT_EQ(c40[0], c.holdsConstants ? 1.0f : 5.0f) << ToU32(c.type);
    }
}

TEST(DeviceVertexShaders, CallsAreRecordedWithTheirArguments) {
    RecordingDevice device;
    uint32_t handle = 0;
    ASSERT_EQ(device.CreateVertexShader(kFur, VertexProgram::FurShade, &handle), kOk);
    const float c4[4] = {1.0f, 0.0f, -1.0f, 1.0f};
    device.SetVertexShaderConstant(4, c4, 1);
    device.SetVertexShader(handle);
    device.DeleteVertexShader(handle);
    // Constants are logged as register, count, then each float as its 32-bit pattern: 1.0f shows
    // as 1065353216 and -1.0f as 3212836864.
    const std::vector<std::string> expected = {
        "CreateVertexShader(3, " + std::to_string(handle) + ")",
        "SetVertexShaderConstant(4, 1, 1065353216, 0, 3212836864, 1065353216)",
        "SetVertexShader(" + std::to_string(handle) + ")",
        "DeleteVertexShader(" + std::to_string(handle) + ")"};
    EXPECT_EQ(device.Log(), expected);
    // Beside the strings, Calls() keeps the full declaration passed to CreateVertexShader.
    EXPECT_EQ(device.Calls()[0].declaration, kFur);

    Caps caps;
    device.GetDeviceCaps(&caps);
    // The caps report 96 constants, the same bound the constant calls enforce.
    EXPECT_EQ(caps.vertexShaderVersion, 0xfffe0101u);
    EXPECT_EQ(caps.maxVertexShaderConst, 96u);
}

TEST(DeviceSurfaces, TargetsAndDepthSurfacesAreKeptAndRecorded) {
    RecordingDevice device;
    std::shared_ptr<Surface> backBuffer;
    std::shared_ptr<Surface> ownDepth;
    // A fresh device already has a back buffer and, by default, an automatic D24S8 depth surface.
    device.GetRenderTarget(&backBuffer);
    device.GetDepthStencilSurface(&ownDepth);
    ASSERT_NE(backBuffer, nullptr);
    ASSERT_NE(ownDepth, nullptr);
    EXPECT_EQ(ownDepth->GetKind(), Surface::Kind::AutoDepthStencil);
    EXPECT_EQ(ownDepth->GetFormat(), Format::D24S8);

    std::shared_ptr<Texture> cube;
    // A 32x32 cube texture usable as a render target; its +z face at level 0 becomes the target,
    // paired with a separate 32x32 D32 depth surface.
    ASSERT_EQ(device.CreateCubeTexture(32, 1, Usage::kRenderTarget, Format::X8R8G8B8, Pool::Default,
                                       &cube),
              kOk);
    std::shared_ptr<Surface> face;
    ASSERT_EQ(cube->GetCubeMapSurface(CubeFace::PositiveZ, 0, &face), kOk);
    std::shared_ptr<Surface> depth;
    ASSERT_EQ(device.CreateDepthStencilSurface(32, 32, Format::D32, &depth), kOk);
    // Emptying the record here leaves only the calls below in the comparison.
    device.ClearCalls();
    // Setting a target resets the viewport to cover that target, 32x32, so a 64x64 viewport is
    // then refused, yet it still appears in the log.
    ASSERT_EQ(device.SetRenderTarget(face, depth), kOk);
    Viewport viewport;
    device.GetViewport(&viewport);
    EXPECT_EQ(viewport, (Viewport{0, 0, 32, 32, 0.0f, 1.0f}));
    EXPECT_EQ(device.SetViewport(Viewport{0, 0, 64, 64, 0.0f, 1.0f}), kErrInvalidCall);
    ASSERT_EQ(device.SetRenderTarget(backBuffer, ownDepth), kOk);
    // Surfaces are logged as the words res and depth; the actual pointers are in the resource and
    // depth fields of Calls().
    const std::vector<std::string> expected = {"SetRenderTarget(res, depth)",
                                               "SetViewport(0, 0, 64, 64, 0, 1065353216)",
                                               "SetRenderTarget(res, depth)"};
    EXPECT_EQ(device.Log(), expected);
    EXPECT_EQ(device.Calls()[0].resource, face.get());
    EXPECT_EQ(device.Calls()[0].depth, depth.get());

    // The face's surface keeps its texture alive.
    Texture* raw = cube.get();
    cube.reset();
    EXPECT_EQ(face->Container(), raw);
    EXPECT_EQ(face->Container()->FaceCount(), 6u);

    // Without an automatic depth buffer the back buffer has none.
    PresentParameters params;
    params.enableAutoDepthStencil = false;
    // This device is built from parameters instead of the defaults every other test here uses.
    RecordingDevice bare(params);
    std::shared_ptr<Surface> none;
    bare.GetDepthStencilSurface(&none);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
}  // namespace gfx
