// The device calls a TexturePass makes, checked call by call on the
// RecordingDevice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fx/ResetDeviceState.h"
#include "fx/TexturePass.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/PngWriter.h"
#include "platform/Runtime.h"
#include "support/TempDir.h"

namespace {

using Log = std::vector<std::string>;

// Fixture that connects one RecordingDevice to both the texture library and the draw context, so
// every call a pass makes, texture binds included, lands in one log. SetUp writes a 2×2 PNG into
// the temp dir and registers it under id 5, the one real texture the tests use; AddTexture answers
// the id it stored. The runtime is reset on both sides so no state carries between tests.
class PassApplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::GetRuntime().Reset();
        library.SetDevice(&device);
        context.device = &device;
        context.textures = &library;
        gfx::Image image = *gfx::Image::Create(gfx::Format::A8R8G8B8, 2, 2);
        ASSERT_TRUE(gfx::WritePng(dir / "sand.png", image));
        std::string path = dir / "sand.png";
        ASSERT_EQ(library.AddTexture(path, 5), 5);
    }
    void TearDown() override { platform::GetRuntime().Reset(); }

    // Clears the recorded calls first, so the returned log holds only what this one ApplyPass
    // sent; two results can be compared without the first run showing up in the second.
    Log Apply(fx::TexturePass& pass, float t = 1.0f) {
        device.ClearCalls();
        pass.ApplyPass(t, context);
        return device.Log();
    }
    // Writes a render-state call in the device log's own text, with the enum as its number, so
    // expected logs can be written by state name.
    static std::string Rs(gfx::RenderState state, uint32_t value) {
        return "SetRenderState(" + std::to_string(static_cast<uint32_t>(state)) + ", " +
               std::to_string(value) + ")";
    }
    static std::string Tss(uint32_t stage, gfx::StageState state, uint32_t value) {
        return "SetTextureStageState(" + std::to_string(stage) + ", " +
               std::to_string(static_cast<uint32_t>(state)) + ", " + std::to_string(value) + ")";
    }
    // Expected calls for one applied stage, in the order the pass sends them: an optional
    // SetTexture carrying a resource, the six colour and alpha op and argument states, then mag,
    // min and mip filter and the LOD bias. The defaults 2, 2, 0 and 0 are what a stage gets when
    // the pass's own filters are not used; the bias is compared as the bit pattern of the float.
    static Log StageCalls(uint32_t stage, bool texture, const fx::TextureStage& s, uint32_t mag = 2,
                          uint32_t min = 2, uint32_t mip = 0, uint32_t bias = 0) {
        using gfx::StageState;
        Log log;
        if (texture) {
            log.push_back("SetTexture(" + std::to_string(stage) + ", res)");
        }
        for (auto [state, value] : {std::pair{StageState::ColorOp, s.colorOp},
                                    {StageState::ColorArg1, s.colorArg1},
                                    {StageState::ColorArg2, s.colorArg2},
                                    {StageState::AlphaOp, s.alphaOp},
                                    {StageState::AlphaArg1, s.alphaArg1},
                                    {StageState::AlphaArg2, s.alphaArg2}}) {
            log.push_back(Tss(stage, state, static_cast<uint32_t>(value)));
        }
        log.push_back(Tss(stage, StageState::MagFilter, mag));
        log.push_back(Tss(stage, StageState::MinFilter, min));
        log.push_back(Tss(stage, StageState::MipFilter, mip));
        log.push_back(Tss(stage, StageState::MipMapLodBias, bias));
        return log;
    }
    // An unused stage: SetTexture with no resource, then ColorOp and AlphaOp set to 1.
    static Log DisabledStage(uint32_t stage) {
        return {"SetTexture(" + std::to_string(stage) + ")",
                Tss(stage, gfx::StageState::ColorOp, 1), Tss(stage, gfx::StageState::AlphaOp, 1)};
    }
    static Log Join(std::initializer_list<Log> parts) {
        Log all;
        for (const Log& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    testsupport::TempDir dir;
    gfx::RecordingDevice device;
    store::TextureLibrary library;
    fx::DrawContext context;
};

// Only stage 0 is enabled, so stage 1 is switched off and stages 2 and 3 never appear. The
// defaults send cull 3, z function 4 and fill 3, and no fog or lighting state is sent.
TEST_F(PassApplyTest, DefaultPassWithOneTextureSetsStatesInOrder) {
    fx::TexturePass pass;
    pass.stages[0].enabled = 1;
    pass.stages[0].textureId = 5;
    pass.textureFactor = 0x80402010;
    using gfx::RenderState;
    const Log expected =
        Join({StageCalls(0, true, pass.stages[0]),
              DisabledStage(1),
              {"SetMaterial()", Rs(RenderState::TextureFactor, 0x80402010),
               Rs(RenderState::CullMode, 3), Rs(RenderState::AlphaBlendEnable, 0),
               Rs(RenderState::ZWriteEnable, 1), Rs(RenderState::ZFunc, 4),
               Rs(RenderState::FillMode, 3), Rs(RenderState::AlphaTestEnable, 0)}});
    EXPECT_EQ(Apply(pass), expected);
    // A pass without blending is opaque; colours are on by default, which is why SetMaterial is in
    // the log.
    EXPECT_EQ(pass.transparent, 0);
    EXPECT_EQ(pass.coloursInUse, 1);
    EXPECT_EQ(pass.usesMeshTexture, 0);
    EXPECT_TRUE(pass.Initialised());
    // Drawing with the texture marks it used, so a saved scene lists it.
    EXPECT_TRUE(library.Record(5)->used);
    // The material comes back from the device: white diffuse, black ambient and emissive with full
    // alpha, power 10.
    gfx::Material material;
    device.GetMaterial(&material);
    EXPECT_EQ(material.diffuse, (platform::ColourF{1, 1, 1, 1}));
    EXPECT_EQ(material.ambient, (platform::ColourF{0, 0, 0, 1}));
    EXPECT_EQ(material.emissive, (platform::ColourF{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(material.power, 10.0f);
}

TEST_F(PassApplyTest, EveryOptionalStateInItsPlace) {
    fx::TexturePass pass;
    pass.stages[0].enabled = 1;
    pass.stages[0].textureId = 5;
    pass.stages[1].enabled = 1;
    pass.stages[1].textureId = 77;  // no such texture: a null texture is set
    pass.stages[1].colorOp = 7;
    pass.stages[1].colorArg1 = 0x12;
    // Turning colours off drops SetMaterial from the log and clears coloursInUse.
    pass.colours.use = 0;
    pass.alphaBlend = 1;
    pass.srcBlend = 6;
    pass.destBlend = 9;
    pass.fogOff = 1;
    pass.useLights = 0;
    pass.alphaTest = 1;
    pass.alphaRef = 200.75f;
    pass.alphaFunc = 5;
    pass.zWrite = 0;
    pass.zFunc = 8;
    pass.fillMode = 2;
    pass.cullMode = 2;
    pass.magFilter = 1;
    pass.minFilter = 3;
    pass.mipFilter = 2;
    pass.mipLodBias = -0.5f;
    // Variant 0 at width 1024 keeps the pass's own filters, so both stages get 1, 3, 2 and the
    // bits of -0.5 instead of the defaults; mirroring turns cull 2 into a sent 3.
    context.sceneVariant = 0;
    context.fullScreenWidth = 1024;
    context.mirrored = true;

    using gfx::RenderState;
    // Stage 1's texture is missing, so it gets a bare SetTexture(1), but its stage states still
    // follow in full.
    Log stage1 = StageCalls(1, false, pass.stages[1], 1, 3, 2, gfx::FloatBits(-0.5f));
    stage1.insert(stage1.begin(), "SetTexture(1)");
    // fogOff sends FogEnable 0, useLights 0 sends Lighting 0, and alphaRef 200.75 goes out
    // truncated to 200.
    const Log expected = Join(
        {StageCalls(0, true, pass.stages[0], 1, 3, 2, gfx::FloatBits(-0.5f)),
         stage1,
         {Rs(RenderState::TextureFactor, 0), Rs(RenderState::CullMode, 3),
          Rs(RenderState::FogEnable, 0), Rs(RenderState::AlphaBlendEnable, 1),
          Rs(RenderState::SrcBlend, 6), Rs(RenderState::DestBlend, 9),
          Rs(RenderState::ZWriteEnable, 0), Rs(RenderState::ZFunc, 8), Rs(RenderState::FillMode, 2),
          Rs(RenderState::Lighting, 0), Rs(RenderState::AlphaRef, 200),
          Rs(RenderState::AlphaTestEnable, 1), Rs(RenderState::AlphaFunc, 5)}});
    EXPECT_EQ(Apply(pass), expected);
    // Blending makes the pass transparent.
    EXPECT_EQ(pass.transparent, 1);
    EXPECT_EQ(pass.coloursInUse, 0);
}

// One row of the filter table: scene variant, full-screen width and whether the pass's own filters
// apply.
struct FilterCase {
    int32_t variant;
    uint32_t width;
    bool own;
};

TEST_F(PassApplyTest, OwnFiltersOnlyForTheMatchingVariantAndWidth) {
    // Own filters hold for variants 0, 1, 2 and 4 at width 1024 and for 3 and 5 at 1280; the
    // swapped widths, variant 6 and width 800 fall back.
    const FilterCase cases[] = {{0, 1024, true},  {1, 1024, true},  {2, 1024, true},
                                {4, 1024, true},  {3, 1280, true},  {5, 1280, true},
                                {3, 1024, false}, {0, 1280, false}, {5, 1024, false},
                                {6, 1024, false}, {6, 1280, false}, {0, 800, false}};
    // Each row is checked twice: through UsesOwnFilters directly and through the states stage 0
    // ends with after a real apply, where the pass asks for 1, 1, 1 and the fallback is 2, 2, 0.
    for (const FilterCase& c : cases) {
        EXPECT_EQ(fx::UsesOwnFilters(c.variant, c.width), c.own) << c.variant << " " << c.width;
        fx::TexturePass pass;
        pass.stages[0].enabled = 1;
        pass.magFilter = 1;
        pass.minFilter = 1;
        pass.mipFilter = 1;
        context.sceneVariant = c.variant;
        context.fullScreenWidth = c.width;
        Apply(pass);
        uint32_t mag = 0, min = 0, mip = 0;
        device.GetTextureStageState(0, gfx::StageState::MagFilter, &mag);
        device.GetTextureStageState(0, gfx::StageState::MinFilter, &min);
        device.GetTextureStageState(0, gfx::StageState::MipFilter, &mip);
        EXPECT_EQ(mag, c.own ? 1u : 2u);
        EXPECT_EQ(min, c.own ? 1u : 2u);
        EXPECT_EQ(mip, c.own ? 1u : 0u);
    }
}

// Blending is switched on by the diffuse alpha alone, with alphaBlend left unset, and uses source
// 5 and destination 2.
TEST_F(PassApplyTest, HalfTransparentDiffuseBlendsAndIsTransparent) {
    fx::TexturePass pass;
    pass.colours.diffuse.a = 0.5f;
    const Log log = Apply(pass);
    EXPECT_EQ(pass.transparent, 1);
    uint32_t blend = 0, src = 0, dest = 0;
    device.GetRenderState(gfx::RenderState::AlphaBlendEnable, &blend);
    device.GetRenderState(gfx::RenderState::SrcBlend, &src);
    device.GetRenderState(gfx::RenderState::DestBlend, &dest);
    EXPECT_EQ(blend, 1u);
    EXPECT_EQ(src, 5u);
    EXPECT_EQ(dest, 2u);
}

// noSort clears the transparent mark only when sceneLevel is above 1, so levels 0 and 1 still
// sort; blending stays on at every level. The pass without noSort stays transparent at level 2.
TEST_F(PassApplyTest, NoSortDrawsInPlaceAboveSceneLevelOne) {
    for (int32_t level : {0, 1, 2, 3}) {
        fx::TexturePass pass;
        pass.alphaBlend = 1;
        pass.noSort = 1;
        context.sceneLevel = level;
        Apply(pass);
        EXPECT_EQ(pass.transparent, level > 1 ? 0 : 1) << level;
        uint32_t blend = 0;
        device.GetRenderState(gfx::RenderState::AlphaBlendEnable, &blend);
        EXPECT_EQ(blend, 1u);
    }
    fx::TexturePass sorted;
    sorted.alphaBlend = 1;
    context.sceneLevel = 2;
    Apply(sorted);
    EXPECT_EQ(sorted.transparent, 1);
}

// Stages 2 and 3, even enabled with a real texture, leave the log identical to a plain pass and
// never mark texture 5 used. Since Apply clears the log first, the order in which EXPECT_EQ
// evaluates its two arguments does not matter.
TEST_F(PassApplyTest, StagesTwoAndThreeAreNeverApplied) {
    fx::TexturePass plain;
    fx::TexturePass withStage2;
    withStage2.stages[2].enabled = 1;
    withStage2.stages[2].textureId = 5;
    withStage2.stages[3].enabled = 1;
    withStage2.stages[3].textureId = 5;
    EXPECT_EQ(Apply(withStage2), Apply(plain));
    EXPECT_FALSE(library.Record(5)->used);
}

// Cull values outside 1 to 3 are rewritten to 3 in the pass itself, so the corrected value is what
// Save writes and Load reads back.
TEST_F(PassApplyTest, CullModeOutsideTheRangeBecomesCounterClockwise) {
    for (int32_t cull : {0, 7, -1}) {
        fx::TexturePass pass;
        pass.cullMode = cull;
        Apply(pass);
        EXPECT_EQ(pass.cullMode, 3);
        uint32_t sent = 0;
        device.GetRenderState(gfx::RenderState::CullMode, &sent);
        EXPECT_EQ(sent, 3u);
        fx::TexturePass loaded;
        ASSERT_TRUE(loaded.Load(pass.Save()));
        EXPECT_EQ(loaded.cullMode, 3);
    }
    // Mirroring swaps 2 and 3 on the way to the device and leaves 1 alone, while the pass keeps
    // its own value: cull 3 mirrored is sent as 2 but cullMode stays 3.
    struct Mirrored {
        int32_t cull;
        bool mirrored;
        uint32_t sent;
    };
    for (const Mirrored& m : {Mirrored{1, true, 1}, Mirrored{2, true, 3}, Mirrored{3, true, 2},
                              Mirrored{2, false, 2}}) {
        fx::TexturePass pass;
        pass.cullMode = m.cull;
        context.mirrored = m.mirrored;
        Apply(pass);
        uint32_t sent = 0;
        device.GetRenderState(gfx::RenderState::CullMode, &sent);
        EXPECT_EQ(sent, m.sent);
        EXPECT_EQ(pass.cullMode, m.cull);
    }
}

// With the mesh texture id, the pass sends no SetTexture for stage 0, so the log opens with its
// ColorOp; the one SetTexture counted is the disabled stage 1's.
TEST_F(PassApplyTest, MeshTextureStageLeavesTheTextureToTheDrawer) {
    fx::TexturePass pass;
    pass.stages[0].enabled = 1;
    pass.stages[0].textureId = store::kMeshTextureId;
    const Log log = Apply(pass);
    EXPECT_EQ(pass.usesMeshTexture, 1);
    EXPECT_EQ(log.front(), Tss(0, gfx::StageState::ColorOp, 4));
    EXPECT_EQ(device.CallsOf(gfx::CallKind::SetTexture).size(), 1u);  // stage 1 only
}

// Render texture source whose textures are all null and which reports every camera ready except
// number 3.
class UnreadyCamera : public store::RenderTextureSource {
public:
    std::shared_ptr<gfx::Texture> SceneTexture(int32_t) override { return nullptr; }
    std::shared_ptr<gfx::Texture> CameraTexture(int32_t) override { return nullptr; }
    bool CameraTextureReady(int32_t n) const override { return n != 3; }
};

// Id 2103 is reported unready while 2104 is not, and 3 is the only camera this source calls
// unready. An unready stage stops the apply after stage 0: no stage 1 calls and no render states
// are sent.
TEST_F(PassApplyTest, CameraTextureWithoutContentStopsTheApply) {
    UnreadyCamera cameras;
    library.SetRenderTextureSource(&cameras);
    fx::TexturePass pass;
    pass.stages[0].enabled = 1;
    pass.stages[0].textureId = 5;
    pass.stages[1].enabled = 1;
    pass.stages[1].textureId = 2103;
    const Log log = Apply(pass);
    EXPECT_EQ(pass.notReady, 1);
    EXPECT_EQ(log, StageCalls(0, true, pass.stages[0]));

    pass.stages[1].textureId = 2104;
    Apply(pass);
    EXPECT_EQ(pass.notReady, 0);
    // The library outlives this local source, so its pointer is cleared before the source goes out
    // of scope.
    library.SetRenderTextureSource(nullptr);
}

// Texture factor keys run from red at key 0 to blue at key 12; at 6 keys per second, t = 1 is key
// 6, half way, so each channel is the mean: (0.5, 0, 0.5, 0.75).
TEST_F(PassApplyTest, AnimatedTextureFactorAndColours) {
    fx::TexturePass pass;
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 0.5f};
    pass.TextureFactorTrack().SetValueKey(0, red);
    pass.TextureFactorTrack().SetValueKey(12, blue);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // A single diffuse key gives that colour at any time.
    pass.colours.DiffuseTrack().SetValueKey(0, grey);
    context.keysPerSecond = 6.0f;

    Apply(pass, 1.0f);  // key time 6: half way
    EXPECT_EQ(pass.textureFactor, platform::PackColour(0.5f, 0.0f, 0.5f, 0.75f));
    uint32_t factor = 0;
    device.GetRenderState(gfx::RenderState::TextureFactor, &factor);
    EXPECT_EQ(factor, pass.textureFactor);
    EXPECT_EQ(pass.colours.diffuse, (platform::ColourF{0.5f, 0.5f, 0.5f, 1.0f}));

    // The same time again: the track is not read, a value set meanwhile stays.
    pass.textureFactor = 0x11223344;
    Apply(pass, 1.0f);
    EXPECT_EQ(pass.textureFactor, 0x11223344u);
    // A new time reads the track again: t = 2 is key 12, exactly the blue key.
    Apply(pass, 2.0f);
    EXPECT_EQ(pass.textureFactor, platform::PackColour(0.0f, 0.0f, 1.0f, 0.5f));
}

// With sceneFog and mirrored set, reset sends nine render states, then the same thirteen calls for
// each of the four stages, then stage 0's ColorOp 4, fog on and the z states once more. Each
// stage's SetTransform is number 16 plus the stage, so 16 to 19.
TEST_F(PassApplyTest, ResetLeavesTheDefaultState) {
    using gfx::RenderState;
    using gfx::StageState;
    context.sceneFog = true;
    context.mirrored = true;
    device.ClearCalls();
    fx::ResetDeviceState(context);
    Log expected = {Rs(RenderState::Lighting, 1),       Rs(RenderState::DitherEnable, 1),
                    Rs(RenderState::FillMode, 3),       Rs(RenderState::CullMode, 2),
                    Rs(RenderState::SpecularEnable, 1), Rs(RenderState::AlphaBlendEnable, 0),
                    Rs(RenderState::ZWriteEnable, 1),   Rs(RenderState::ZVisible, 1),
                    Rs(RenderState::ZFunc, 4)};
    for (uint32_t s = 0; s < 4; ++s) {
        const Log stage = {"SetTexture(" + std::to_string(s) + ")",
                           Tss(s, StageState::TextureTransformFlags, 0),
                           "SetTransform(" + std::to_string(16 + s) + ")",
                           Tss(s, StageState::TexCoordIndex, 0),
                           Tss(s, StageState::ColorArg1, 2),
                           Tss(s, StageState::ColorArg2, 1),
                           Tss(s, StageState::AlphaArg1, 2),
                           Tss(s, StageState::AlphaArg2, 1),
                           Tss(s, StageState::ColorOp, 1),
                           Tss(s, StageState::AlphaOp, 1),
                           Tss(s, StageState::MagFilter, 2),
                           Tss(s, StageState::MinFilter, 2),
                           Tss(s, StageState::MipFilter, 0)};
        expected.insert(expected.end(), stage.begin(), stage.end());
    }
    const Log tail = {Tss(0, StageState::ColorOp, 4), Rs(RenderState::FogEnable, 1),
                      Rs(RenderState::ZWriteEnable, 1), Rs(RenderState::ZVisible, 1),
                      Rs(RenderState::ZFunc, 4)};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(device.Log(), expected);
    // Every texture transform is reset to identity.
    for (const auto& call : device.CallsOf(gfx::CallKind::SetTransform)) {
        ASSERT_TRUE(call.matrix.has_value());
        EXPECT_EQ(*call.matrix, gfx::Matrix::Identity());
    }
    // Without mirroring, the cull sent is 3 rather than 2, the same swap a pass makes.
    context.mirrored = false;
    fx::ResetDeviceState(context);
    uint32_t cull = 0;
    device.GetRenderState(RenderState::CullMode, &cull);
    EXPECT_EQ(cull, 3u);
}

}  // namespace
