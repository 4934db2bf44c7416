/*
 * Builds glyph atlases from fontconfig matches and checks their shape rather than exact pixels. A
 * face that is not installed still resolves to some installed file, and an 11-point atlas fits a
 * 256 texture whose texels are either zero or white. The texture size steps up with point size and
 * is halved, with a matching text scale, under a device width limit. Coverage sums alpha over one
 * glyph's rectangle, so tests compare how much ink glyphs carry, such as bold against regular.
 */
#include "gfx/font/GlyphAtlas.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/font/FontFace.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"

namespace {

// Sum of alpha over a glyph's rectangle.
uint64_t Coverage(const gfx::GlyphAtlas& atlas, char c) {
    std::vector<uint32_t> argb = gfx::SurfaceToArgb(atlas.texture, 0, 0);
    // rects is indexed from kFirstGlyph, so c must not lie below it. Each rect holds left, top,
    // right and bottom as fractions of the texture, which are scaled back to texel rows and
    // columns by textureSize.
    const auto& rect = atlas.rects[static_cast<size_t>(c - gfx::kFirstGlyph)];
    int size = atlas.textureSize;
    uint64_t sum = 0;
    for (int y = static_cast<int>(rect[1] * size); y < static_cast<int>(rect[3] * size); ++y) {
        for (int x = static_cast<int>(rect[0] * size); x < static_cast<int>(rect[2] * size); ++x) {
            sum += argb[static_cast<size_t>(y * size + x)] >> 24;
        }
    }
    return sum;
}

TEST(FontFace, MissingFacesFallBackToAnInstalledOne) {
    auto match = gfx::MatchFont("Trebucher MS", false, false);
    ASSERT_TRUE(match.has_value());
    EXPECT_FALSE(match->file.empty());
    EXPECT_FALSE(match->family.empty());
    auto face = gfx::FontFace::Open("No Such Face At All", true, true);
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->Face(), nullptr);
}

TEST(GlyphAtlas, ElevenPointFaceFitsA256Texture) {
    auto atlas = gfx::BuildGlyphAtlas("Trebucher MS", 11, 0, 96);
    ASSERT_TRUE(atlas.has_value());
    EXPECT_EQ(atlas->textureSize, 256);
    EXPECT_EQ(atlas->texture.GetFormat(), gfx::Format::A4R4G4B4);
    EXPECT_FLOAT_EQ(atlas->textScale, 1.0f);
    EXPECT_GT(atlas->lineHeight, 10);
    EXPECT_LT(atlas->lineHeight, 25);
    for (const auto& rect : atlas->rects) {
        EXPECT_GE(rect[0], 0.0f);
        EXPECT_LE(rect[2], 1.0f);
        EXPECT_LE(rect[0], rect[2]);
        EXPECT_LE(rect[3], 1.0f);
    }
    // Space has a rectangle but no ink, so its sum is zero. The wide 'W' must carry more alpha
    // than '.', which must still be non-zero.
    EXPECT_EQ(Coverage(*atlas, ' '), 0u);
    EXPECT_GT(Coverage(*atlas, 'W'), Coverage(*atlas, '.'));
    EXPECT_GT(Coverage(*atlas, '.'), 0u);

    // Texels are white where covered and zero elsewhere.
    for (uint32_t texel : gfx::SurfaceToArgb(atlas->texture, 0, 0)) {
        // Only alpha varies across the atlas: the colour bits are either all clear, in an all-zero
        // texel, or all set.
        ASSERT_TRUE(texel == 0 || (texel & 0x00ffffffu) == 0x00ffffffu) << std::hex << texel;
    }
    if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
        gfx::WritePng(std::string(out) + "/glyph-atlas-11pt.png", atlas->texture);
    }
}

TEST(GlyphAtlas, TextureSizeFollowsHeightAndDeviceLimit) {
    struct Case {
        int points;
        int maxWidth;
        int size;
        float scale;
    };
    // At 96 dots per inch, 20 points still fit 256 while 21 needs 512 and 41 needs 1024. With a
    // 512 width limit the 41-point atlas stays at 512, and textScale 0.5 records the halving.
    const Case cases[] = {
        {20, 4096, 256, 1.0f},  {21, 4096, 512, 1.0f}, {40, 4096, 512, 1.0f},
        {41, 4096, 1024, 1.0f}, {41, 512, 512, 0.5f},
    };
    for (const auto& c : cases) {
        auto atlas = gfx::BuildGlyphAtlas("DejaVu Sans", c.points, 0, 96, c.maxWidth);
        ASSERT_TRUE(atlas.has_value());
        EXPECT_EQ(atlas->textureSize, c.size) << c.points;
        EXPECT_FLOAT_EQ(atlas->textScale, c.scale) << c.points;
    }
}

TEST(GlyphAtlas, BoldCoversMoreThanRegular) {
    auto regular = gfx::BuildGlyphAtlas("DejaVu Sans", 14, 0);
    auto bold = gfx::BuildGlyphAtlas("DejaVu Sans", 14, gfx::kFontBold);
    ASSERT_TRUE(regular && bold);
    EXPECT_GT(Coverage(*bold, 'l'), Coverage(*regular, 'l'));
}

}  // namespace
