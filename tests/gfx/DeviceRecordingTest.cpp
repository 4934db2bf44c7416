/*
 * Checks RecordingDevice as a Direct3D-style device: the defaults a new device reports, the log it
 * keeps of each call and its arguments, how it rejects out-of-range arguments, how immediate draws
 * and state blocks change its state, and the bounds a buffer lock keeps. Each test builds its own
 * device, so no state passes from one test to the next. Set calls both change the state that the
 * Get calls read back and add an entry to the record, which Log() shows as strings and Calls() as
 * entries carrying each call's result.
 */
#include <gtest/gtest.h>

#include "gfx/device/RecordingDevice.h"

namespace gfx {
namespace {

TEST(RecordingDevice, StartsWithDirect3DDefaults) {
    RecordingDevice device;
    // Each Case pairs a render state with the value a fresh device must report; float states such
    // as FogEnd are compared by their 32-bit pattern through FloatBits.
    struct Case {
        RenderState state;
        uint32_t value;
    };
    const Case cases[] = {
        {RenderState::ZEnable, 1},
        {RenderState::FillMode, ToU32(Fill::Solid)},
        {RenderState::ShadeMode, ToU32(Shade::Gouraud)},
        {RenderState::ZWriteEnable, 1},
        {RenderState::SrcBlend, ToU32(Blend::One)},
        {RenderState::DestBlend, ToU32(Blend::Zero)},
        {RenderState::CullMode, ToU32(Cull::Ccw)},
        {RenderState::ZFunc, ToU32(Cmp::LessEqual)},
        {RenderState::AlphaFunc, ToU32(Cmp::Always)},
        {RenderState::FogEnd, FloatBits(1.0f)},
        {RenderState::FogDensity, FloatBits(1.0f)},
        {RenderState::TextureFactor, 0xffffffffu},
        {RenderState::Lighting, 1},
        {RenderState::Ambient, 0},
        {RenderState::ColorVertex, 1},
        {RenderState::LocalViewer, 1},
        {RenderState::DiffuseMaterialSource, ToU32(MaterialSource::Color1)},
        {RenderState::SpecularMaterialSource, ToU32(MaterialSource::Color2)},
        {RenderState::AmbientMaterialSource, ToU32(MaterialSource::Material)},
        {RenderState::ColorWriteEnable, 0xf},
        {RenderState::SpecularEnable, 0},
        {RenderState::FogEnable, 0},
    };
    for (const auto& c : cases) {
        // Seeded with a value that no case expects, so a Get that returns kOk without writing
        // still fails the comparison.
        uint32_t value = 0xdeadbeef;
        ASSERT_EQ(device.GetRenderState(c.state, &value), kOk);
        // The state's number goes into the failure message, so a mismatch names the table entry
        // that broke.
        EXPECT_EQ(value, c.value) << "render state " << ToU32(c.state);
    }
    // Stage defaults: stage 0 modulates colour and selects arg1 for alpha, stage 1 is disabled,
    // and a stage's TexCoordIndex equals its own index (stage 3 gives 3).
    uint32_t v = 0;
    device.GetTextureStageState(0, StageState::ColorOp, &v);
    EXPECT_EQ(v, ToU32(TextureOp::Modulate));
    device.GetTextureStageState(0, StageState::AlphaOp, &v);
    EXPECT_EQ(v, ToU32(TextureOp::SelectArg1));
    device.GetTextureStageState(1, StageState::ColorOp, &v);
    EXPECT_EQ(v, ToU32(TextureOp::Disable));
    device.GetTextureStageState(3, StageState::TexCoordIndex, &v);
    EXPECT_EQ(v, 3u);
    device.GetTextureStageState(2, StageState::MinFilter, &v);
    EXPECT_EQ(v, ToU32(TextureFilter::Point));
    // The default viewport covers the whole 640x480 target with depth 0 to 1.
    Viewport viewport;
    device.GetViewport(&viewport);
    EXPECT_EQ(viewport, (Viewport{0, 0, 640, 480, 0.0f, 1.0f}));
}

TEST(RecordingDevice, RecordsCallsInOrderWithTheirArguments) {
    RecordingDevice device;
    device.SetRenderState(RenderState::CullMode, Cull::None);
    device.SetTextureStageState(1, StageState::ColorOp, TextureOp::Modulate2x);
    device.SetRenderState(RenderState::FogEnable, true);
    device.LightEnable(0, true);
    device.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    // Each entry is the method name with its arguments as plain numbers in call order: CullMode
    // appears as 22, Cull::None as 1, a bool true as 1 and TriangleStrip as 5.
    const std::vector<std::string> expected = {
        "SetRenderState(22, 1)", "SetTextureStageState(1, 1, 5)", "SetRenderState(28, 1)",
        "LightEnable(0, 1)", "DrawPrimitive(5, 0, 2)"};
    EXPECT_EQ(device.Log(), expected);
    // Recording does not stop a call from taking effect: the state read back is the value just
    // set.
    uint32_t cull = 0;
    device.GetRenderState(RenderState::CullMode, &cull);
    EXPECT_EQ(cull, ToU32(Cull::None));
}

TEST(RecordingDevice, RejectsBadArgumentsAndRecordsTheFailure) {
    RecordingDevice device;
    // Each call breaks one rule: render state 11, stage 8, stage state 12, a viewport at x 600
    // with width 100 that reaches 700 on a 640-wide target, MinZ 0.5 above MaxZ 0.2, the index
    // kMaxLightIndex itself, primitive type 9, and an FVF with a normal but no position.
    EXPECT_EQ(device.SetRenderState(static_cast<RenderState>(11), 1), kErrInvalidCall);
    EXPECT_EQ(device.SetTextureStageState(8, StageState::ColorOp, 1), kErrInvalidCall);
    EXPECT_EQ(device.SetTextureStageState(0, static_cast<StageState>(12), 1), kErrInvalidCall);
    EXPECT_EQ(device.SetViewport(Viewport{600, 0, 100, 10, 0.0f, 1.0f}), kErrInvalidCall);
    EXPECT_EQ(device.SetViewport(Viewport{0, 0, 10, 10, 0.5f, 0.2f}), kErrInvalidCall);
    EXPECT_EQ(device.LightEnable(DeviceState::kMaxLightIndex, true), kErrInvalidCall);
    EXPECT_EQ(device.DrawPrimitive(static_cast<PrimitiveType>(9), 0, 1), kErrInvalidCall);
    EXPECT_EQ(device.SetVertexShader(Fvf::kNormal), kErrInvalidCall);  // no position
    // All eight rejected calls are still recorded, each with a failing result, so the record
    // covers failures as well as successes.
    ASSERT_EQ(device.Calls().size(), 8u);
    for (const auto& call : device.Calls()) {
        EXPECT_TRUE(Failed(call.result)) << call.ToString();
    }
}

TEST(RecordingDevice, LightEnabledWithoutBeingSetIsTheDefaultLight) {
    RecordingDevice device;
    // LightEnable on an index that SetLight never touched succeeds and creates that light with
    // default values, which GetLight then returns.
    ASSERT_EQ(device.LightEnable(3, true), kOk);
    Light light;
    ASSERT_EQ(device.GetLight(3, &light), kOk);
    EXPECT_EQ(light.type, LightType::Directional);
    EXPECT_EQ(light.diffuse, (ColourF{1.0f, 1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(light.direction, (Vec3{0.0f, 0.0f, 1.0f}));
    bool enabled = false;
    device.GetLightEnable(3, &enabled);
    EXPECT_TRUE(enabled);
    // Index 4 was never enabled, so no default light exists for it and GetLight fails.
    EXPECT_EQ(device.GetLight(4, &light), kErrInvalidCall);
}

TEST(RecordingDevice, ImmediateDrawsUnbindStreamAndIndices) {
    RecordingDevice device;
    std::shared_ptr<VertexBuffer> vb;
    std::shared_ptr<IndexBuffer> ib;
    ASSERT_EQ(device.CreateVertexBuffer(64, 0, Fvf::kXyz, Pool::Managed, &vb), kOk);
    ASSERT_EQ(device.CreateIndexBuffer(12, 0, Format::Index16, Pool::Managed, &ib), kOk);
    // Stream and indices are bound first so the test can see the immediate draw clear them; the
    // stride of 12 bytes is three floats, matching Fvf::kXyz.
    device.SetStreamSource(0, vb, 12);
    device.SetIndices(ib, 0);
    // One triangle of three xyz positions: 9 floats read with a 12-byte stride.
    const float tri[9] = {};
    ASSERT_EQ(device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, 12), kOk);
    // After DrawPrimitiveUP both bindings are null, so a caller must bind them again before the
    // next stream or indexed draw.
    EXPECT_EQ(device.State().streamSource, nullptr);
    EXPECT_EQ(device.State().indices, nullptr);
}

TEST(RecordingDevice, StateBlocksRecordCaptureAndApply) {
    RecordingDevice device;
    // Between BeginStateBlock and EndStateBlock, set calls go into the block instead of the
    // device; EndStateBlock returns a non-zero token.
    ASSERT_EQ(device.BeginStateBlock(), kOk);
    device.SetRenderState(RenderState::AlphaBlendEnable, true);
    device.SetTextureStageState(0, StageState::MagFilter, TextureFilter::Linear);
    uint32_t token = 0;
    ASSERT_EQ(device.EndStateBlock(&token), kOk);
    EXPECT_NE(token, 0u);
    // Recording does not change the device.
    uint32_t blend = 7;
    device.GetRenderState(RenderState::AlphaBlendEnable, &blend);
    EXPECT_EQ(blend, 0u);

    // Applying the token writes the recorded AlphaBlendEnable value into the device.
    ASSERT_EQ(device.ApplyStateBlock(token), kOk);
    device.GetRenderState(RenderState::AlphaBlendEnable, &blend);
    EXPECT_EQ(blend, 1u);

    device.SetRenderState(RenderState::AlphaBlendEnable, false);
    device.SetRenderState(RenderState::ZEnable, false);
    // CaptureStateBlock refreshes only the states the block already holds: AlphaBlendEnable (now
    // 0) is captured but ZEnable is not, so the later apply brings blend back to 0 while z keeps
    // the 1 set after the capture.
    ASSERT_EQ(device.CaptureStateBlock(token), kOk);  // captures only what it holds
    device.SetRenderState(RenderState::AlphaBlendEnable, true);
    device.SetRenderState(RenderState::ZEnable, true);
    device.ApplyStateBlock(token);
    uint32_t z = 0;
    device.GetRenderState(RenderState::AlphaBlendEnable, &blend);
    device.GetRenderState(RenderState::ZEnable, &z);
    EXPECT_EQ(blend, 0u);
    EXPECT_EQ(z, 1u);

    uint32_t all = 0;
    device.SetRenderState(RenderState::FogColor, 0x123456u);
    // A block of type All snapshots the whole state when created, here FogColor 0x123456 and an
    // identity world transform, so applying it undoes the later FogColor change and the
    // translation.
    ASSERT_EQ(device.CreateStateBlock(StateBlockType::All, &all), kOk);
    device.SetRenderState(RenderState::FogColor, 0u);
    device.SetTransform(TransformState::World, Matrix::Translation(1, 2, 3));
    device.ApplyStateBlock(all);
    uint32_t fog = 0;
    device.GetRenderState(RenderState::FogColor, &fog);
    EXPECT_EQ(fog, 0x123456u);
    Matrix world;
    device.GetTransform(TransformState::World, &world);
    EXPECT_EQ(world, Matrix::Identity());
    // After DeleteStateBlock the token is no longer valid, and applying it fails.
    EXPECT_EQ(device.DeleteStateBlock(all), kOk);
    EXPECT_EQ(device.ApplyStateBlock(all), kErrInvalidCall);
}

TEST(RecordingDevice, BufferLocksStayInsideTheBuffer) {
    RecordingDevice device;
    std::shared_ptr<VertexBuffer> vb;
    ASSERT_EQ(device.CreateVertexBuffer(64, 0, 0, Pool::Managed, &vb), kOk);
    uint8_t* data = nullptr;
    // On a 64-byte buffer, offset 60 with size 8 ends at 68, past the end, and offset 65 is
    // already outside even with size 0; offset 16 with size 0 is accepted.
    EXPECT_EQ(vb->Lock(60, 8, &data), kErrInvalidCall);
    EXPECT_EQ(vb->Lock(65, 0, &data), kErrInvalidCall);
    ASSERT_EQ(vb->Lock(16, 0, &data), kOk);
    // A second Lock fails while the buffer is locked, and each Lock allows one Unlock only.
    EXPECT_EQ(vb->Lock(0, 0, &data), kErrInvalidCall);  // already locked
    EXPECT_EQ(vb->Unlock(), kOk);
    EXPECT_EQ(vb->Unlock(), kErrInvalidCall);
    std::shared_ptr<VertexBuffer> none;
    // A zero-length buffer is refused, as is a texture 1<<20 texels wide.
    EXPECT_EQ(device.CreateVertexBuffer(0, 0, 0, Pool::Managed, &none), kErrInvalidCall);
    std::shared_ptr<Texture> tex;
    EXPECT_EQ(device.CreateTexture(1u << 20, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &tex),
              kErrInvalidCall);
}

}  // namespace
}  // namespace gfx
