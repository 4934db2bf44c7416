// Materials drawn on a full-target quad through the OpenGL device, probed
// away from edges.

#include <gtest/gtest.h>

#include "fx/ResetDeviceState.h"
#include "fx/TexturePass.h"
#include "gfx/GlDeviceFixture.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "platform/Runtime.h"
#include "support/TempDir.h"

namespace {

using gfx::testing::ColorNear;
using gfx::testing::ColorTexVertex;

// Largest difference per colour channel that ColorNear accepts between a probed pixel and the
// expected colour.
constexpr int kTolerance = 3;

class MaterialDrawTest : public gfx::testing::GlDeviceTest {
protected:
    // The library and the draw context both point at this test's device, and the context reaches
    // textures through the library, which ApplyPass uses to look up texture ids.
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        platform::GetRuntime().Reset();
        library.SetDevice(device.get());
        context.device = device.get();
        context.textures = &library;
    }
    // Textures are released while the device still exists, before the base fixture tears it down.
    void TearDown() override {
        library.ReleaseAll();
        GlDeviceTest::TearDown();
        platform::GetRuntime().Reset();
    }

    // A 16×16 texture file whose left half is `left` and right half `right`.
    int32_t AddTexture(const std::string& name, uint32_t left, uint32_t right) {
        // Texels are written in A8R8G8B8 format, with columns 0 to 7 taking `left` and columns 8
        // to 15 taking `right`.
        gfx::Image image = *gfx::Image::Create(gfx::Format::A8R8G8B8, 16, 16);
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                gfx::WriteTexel(gfx::Format::A8R8G8B8, x < 8 ? left : right,
                                &image.Surface(0, 0)[(y * 16 + x) * 4]);
            }
        }
        EXPECT_TRUE(gfx::WritePng(dir / name, image));
        std::string path = dir / name;
        // Returns the library's id for the file; the tests require it to be above 0.
        return library.AddTexture(path, -1);
    }

    // Clears to opaque blue, applies the pass at time 0, and draws a quad over the whole target
    // with texture coordinates 0..1 and one vertex colour. ResetDeviceState afterwards lets the
    // next draw start from the device's default state.
    void DrawWith(fx::TexturePass& pass, uint32_t vertexColour) {
        ClearAll(0xff0000ffu);
        pass.ApplyPass(0.0f, context);
        const ColorTexVertex v[4] = {{-1, 1, 0.5f, vertexColour, 0, 0},
                                     {1, 1, 0.5f, vertexColour, 1, 0},
                                     {-1, -1, 0.5f, vertexColour, 0, 1},
                                     {1, -1, 0.5f, vertexColour, 1, 1}};
        device->SetVertexShader(gfx::testing::kColorTexFvf);
        ASSERT_EQ(DrawStrip(v), gfx::kOk) << device->LastShaderError();
        fx::ResetDeviceState(context);
    }

    testsupport::TempDir dir;
    store::TextureLibrary library;
    fx::DrawContext context;
};

TEST_F(MaterialDrawTest, TextureFactorColoursTheSurface) {
    fx::TexturePass pass;
    pass.useLights = 0;
    pass.colours.use = 0;
    pass.stages[0].enabled = 1;
    pass.stages[0].colorOp = 2;    // SELECTARG1
    pass.stages[0].colorArg1 = 3;  // TFACTOR
    // Because stage 0 selects only the texture factor, the red vertex colour is ignored and the
    // output is 0x3366cc.
    pass.textureFactor = 0xff3366ccu;
    DrawWith(pass, 0xffff0000u);
    EXPECT_TRUE(ColorNear(Centre(), 0x3366cc, kTolerance));

    // The same pass through the colour picker's form.
    pass.SetPackedColour(1, 0xff20c040u);
    DrawWith(pass, 0xffff0000u);
    EXPECT_TRUE(ColorNear(Centre(), 0x20c040, kTolerance));
}

TEST_F(MaterialDrawTest, TextureModulatesTheDiffuseColour) {
    const int32_t id = AddTexture("sand.png", 0xff80ff40u, 0xff80ff40u);
    ASSERT_GT(id, 0);
    fx::TexturePass pass;
    pass.useLights = 0;
    pass.stages[0].enabled = 1;
    pass.stages[0].textureId = id;
    DrawWith(pass, 0xff808080u);
    // Modulating grey 0x80 by the texel (0x80, 0xff, 0x40) roughly halves each channel: 0x40,
    // 0x80, 0x20.
    EXPECT_TRUE(ColorNear(Centre(), 0x408020, kTolerance));

    // Disabled, the stage leaves the diffuse colour alone.
    pass.stages[0].enabled = 0;
    DrawWith(pass, 0xff808080u);
    EXPECT_TRUE(ColorNear(Centre(), 0x808080, kTolerance));
}

TEST_F(MaterialDrawTest, AlphaTestedTextureCutsOutItsClearTexels) {
    // Left half is red with alpha 0, right half is opaque green.
    const int32_t id = AddTexture("leaf.png", 0x00ff0000u, 0xff00ff00u);
    ASSERT_GT(id, 0);
    fx::TexturePass pass;
    pass.useLights = 0;
    pass.stages[0].enabled = 1;
    pass.stages[0].textureId = id;
    pass.alphaTest = 1;
    pass.alphaRef = 128.0f;
    pass.alphaFunc = 7;  // GREATEREQUAL
    DrawWith(pass, 0xffffffffu);
    // A quarter of the width lands in the left half; its alpha 0 fails the test against 128, so
    // the blue background shows.
    EXPECT_TRUE(ColorNear(Probe(gfx::testing::kWidth / 4, gfx::testing::kHeight / 2), 0x0000ff,
                          kTolerance));
    EXPECT_TRUE(ColorNear(Probe(gfx::testing::kWidth * 3 / 4, gfx::testing::kHeight / 2), 0x00ff00,
                          kTolerance));

    // Without the test the clear half is drawn (red, as stored).
    pass.alphaTest = 0;
    DrawWith(pass, 0xffffffffu);
    EXPECT_TRUE(ColorNear(Probe(gfx::testing::kWidth / 4, gfx::testing::kHeight / 2), 0xff0000,
                          kTolerance));
}

TEST_F(MaterialDrawTest, HalfTransparentMaterialBlendsWithTheBackground) {
    fx::TexturePass pass;
    pass.useLights = 0;
    pass.alphaBlend = 1;
    pass.srcBlend = 5;   // SRCALPHA
    pass.destBlend = 6;  // INVSRCALPHA
    DrawWith(pass, 0x80ff0000u);
    // Alpha 0x80 is about one half: red 0xff becomes about 0x80, and the blue background's 0xff
    // becomes about 0x7f.
    EXPECT_TRUE(ColorNear(Centre(), 0x80007f, kTolerance));
    // After a draw with blending on, the pass reports itself transparent.
    EXPECT_EQ(pass.transparent, 1);
}

}  // namespace
