/*
 * Renders text through TextureFont on the GL test device and judges the result from read-back
 * pixels. Glyph colours must fall inside boxes measured with TextExtent, the background far from
 * the text must keep its clear colour, and the render states and stage-0 texture in place before
 * drawing must be back afterwards. DrawText must fail until both InitDeviceObjects and
 * RestoreDeviceObjects have run, in that order.
 */
#include "gfx/font/TextureFont.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "GlDeviceFixture.h"
#include "gfx/image/PngWriter.h"

namespace gfx::testing {
namespace {

class TextureFontTest : public GlDeviceTest {};

// Counts pixels in the half-open box x0 ≤ x < x1, y0 ≤ y < y1 whose colour is within tolerance of
// rgb; the read-back buffer is row-major with kWidth pixels per row.
int CountNear(const std::vector<uint32_t>& pixels, int x0, int y0, int x1, int y1, uint32_t rgb,
              int tolerance) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (ColorNear(pixels[static_cast<size_t>(y) * kWidth + x], rgb, tolerance)) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(TextureFontTest, DrawsReadableTextAndRestoresTheDeviceStates) {
    TextureFont font("Trebucher MS", 11, 0);
    ASSERT_EQ(font.InitDeviceObjects(device.get()), kOk);
    ASSERT_EQ(font.RestoreDeviceObjects(), kOk);

    // These states are set on purpose so the checks after drawing can tell whether the font put
    // them back.
    device->SetRenderState(RenderState::ZEnable, true);
    device->SetRenderState(RenderState::AlphaBlendEnable, false);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    ClearAll(0xff102080);
    ASSERT_EQ(device->BeginScene(), kOk);
    ASSERT_EQ(font.DrawText(10, 10, 0xffffffff, "60.00 fps (1280x1024x32) (D24S8)"), kOk);
    ASSERT_EQ(font.DrawText(10, 40, 0xffffff00, "Quillax\nNerulia"), kOk);
    device->EndScene();

    std::vector<uint32_t> pixels = Read();
    float width = 0;
    float height = 0;
    font.TextExtent("60.00 fps (1280x1024x32) (D24S8)", &width, &height);
    EXPECT_GT(width, 150.0f);
    EXPECT_LT(width, 400.0f);
    // The statistics line: white glyph pixels inside its box, none below it.
    int lineBottom = 10 + static_cast<int>(height);
    EXPECT_GT(CountNear(pixels, 10, 10, 10 + static_cast<int>(width), lineBottom, 0xffffff, 40),
              100);
    // The gap check starts two rows under the measured line and stops just above row 40, where the
    // yellow text begins; with a height of 14 it covers rows 26 to 37.
    EXPECT_EQ(CountNear(pixels, 10, lineBottom + 2, 400, 38, 0xffffff, 40), 0);
    // Two yellow lines, the second one glyph height lower.
    EXPECT_GT(CountNear(pixels, 10, 40, 120, 40 + static_cast<int>(height), 0xffff00, 40), 30);
    EXPECT_GT(CountNear(pixels, 10, 40 + static_cast<int>(height), 120,
                        40 + 2 * static_cast<int>(height), 0xffff00, 40),
              30);
    // Background untouched far from the text.
    EXPECT_TRUE(ColorNear(pixels[static_cast<size_t>(400) * kWidth + 600], 0x102080, 2));

    uint32_t value = 0;
    device->GetRenderState(RenderState::ZEnable, &value);
    EXPECT_EQ(value, 1u);
    device->GetRenderState(RenderState::AlphaBlendEnable, &value);
    EXPECT_EQ(value, 0u);
    device->GetRenderState(RenderState::CullMode, &value);
    EXPECT_EQ(value, static_cast<uint32_t>(Cull::None));
    std::shared_ptr<Texture> bound;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);

    // Setting QLX_WRITE_IMAGES to a directory also saves the frame there as texture-font.png.
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        Image shot;
        device->ReadTarget(&shot);
        WritePng(std::string(out) + "/texture-font.png", shot);
    }
}

TEST_F(TextureFontTest, DrawingBeforeRestoreFails) {
    TextureFont font("DejaVu Sans", 11, 0);
    EXPECT_NE(font.DrawText(0, 0, 0xffffffff, "x"), kOk);
    ASSERT_EQ(font.InitDeviceObjects(device.get()), kOk);
    EXPECT_NE(font.DrawText(0, 0, 0xffffffff, "x"), kOk);
}

}  // namespace
}  // namespace gfx::testing
