/*
 * Renders characters kFirstGlyph through kLastGlyph of a matched font into one square A4R4G4B4
 * image, left to right in rows, and records each glyph's cell as texture coordinates. The texture
 * side grows with the point size and is capped by maxTextureWidth. When the cap applies, glyphs
 * are rendered smaller by the same factor, which is kept in textScale. Each cell is the glyph's
 * advance wide and one line high, with a one-texel gap between cells and between rows.
 */
#include "gfx/font/GlyphAtlas.h"

#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "gfx/font/FontFace.h"

namespace gfx {
namespace {

int TextureSizeForHeight(int heightPoints) {
    if (heightPoints > 40) {
        return 1024;
    }
    if (heightPoints > 20) {
        return 512;
    }
    return 256;
}

}  // namespace

std::optional<GlyphAtlas> BuildGlyphAtlas(const std::string& faceName, int heightPoints,
                                          unsigned flags, int dotsPerInch, int maxTextureWidth) {
    bool bold = (flags & kFontBold) != 0;
    bool italic = (flags & kFontItalic) != 0;
    auto font = FontFace::Open(faceName, bold, italic);
    if (!font) {
        return std::nullopt;
    }
    FT_Face face = font->Face();

    GlyphAtlas atlas;
    atlas.family = font->Match().family;
    atlas.textureSize = TextureSizeForHeight(heightPoints);
    // Example: 48 points picks 1024; with maxTextureWidth 512, the texture becomes 512 and
    // textScale 0.5.
    if (maxTextureWidth > 0 && atlas.textureSize > maxTextureWidth) {
        atlas.textScale = static_cast<float>(maxTextureWidth) / atlas.textureSize;
        atlas.textureSize = maxTextureWidth;
    }
    // Pixel height as the display shows the point size, scaled down with the
    // texture when it had to shrink.
    float pixelHeight = static_cast<float>(heightPoints) * static_cast<float>(dotsPerInch) / 72.0f *
                        atlas.textScale;
    // Example: 12 points at 96 dots per inch gives 12 × 96 / 72 = 16 pixels. The size is rounded
    // and kept at least 1.
    if (FT_Set_Pixel_Sizes(face, 0,
                           std::max(1u, static_cast<unsigned>(std::lround(pixelHeight)))) != 0) {
        return std::nullopt;
    }
    // Metrics are 26.6 fixed point, so shifting by 6 gives whole pixels. The descender is
    // negative, hence the negation.
    int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    atlas.lineHeight = std::max(1, ascent + descent);

    auto image = Image::Create(Format::A4R4G4B4, static_cast<uint32_t>(atlas.textureSize),
                               static_cast<uint32_t>(atlas.textureSize));
    if (!image) {
        return std::nullopt;
    }
    atlas.texture = std::move(*image);
    std::span<uint8_t> texels = atlas.texture.Surface(0, 0);
    const int size = atlas.textureSize;
    const float invSize = 1.0f / static_cast<float>(size);

    int x = 0;
    int y = 0;
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0) {
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        // Emboldening and slanting act on the loaded outline, so both come before rendering.
        if (font->Match().syntheticBold) {
            FT_GlyphSlot_Embolden(slot);
        }
        if (font->Match().syntheticItalic) {
            FT_GlyphSlot_Oblique(slot);
        }
        // The advance is rounded up to whole pixels: 600 in 26.6 (9.375 pixels) becomes (600 + 63)
        // >> 6 = 10.
        int advance = static_cast<int>((slot->advance.x + 63) >> 6);
        if (x + advance >= size) {
            x = 0;
            y += atlas.lineHeight + 1;
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            int left = x + slot->bitmap_left;
            // Places the bitmap so that its baseline lies ascent pixels below the cell top.
            int top = y + ascent - slot->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                int ty = top + static_cast<int>(row);
                if (ty < 0 || ty >= size) {
                    continue;
                }
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    int tx = left + static_cast<int>(col);
                    if (tx < 0 || tx >= size) {
                        continue;
                    }
                    uint8_t coverage = bitmap.buffer[row * bitmap.pitch + col];
                    uint16_t alpha = static_cast<uint16_t>(coverage >> 4);
                    // The top 4 bits of coverage become alpha over white, so coverage 0xC8 gives
                    // 0xCFFF, stored low byte first. Zero alpha stays fully transparent.
                    uint16_t texel = alpha == 0 ? 0 : static_cast<uint16_t>((alpha << 12) | 0x0fff);
                    size_t at = (static_cast<size_t>(ty) * size + static_cast<size_t>(tx)) * 2;
                    texels[at] = static_cast<uint8_t>(texel);
                    texels[at + 1] = static_cast<uint8_t>(texel >> 8);
                }
            }
        }
        // A glyph that loaded but rendered nothing, such as a space, still gets its cell.
        atlas.rects[static_cast<size_t>(c - kFirstGlyph)] = {
            static_cast<float>(x) * invSize, static_cast<float>(y) * invSize,
            static_cast<float>(x + advance) * invSize,
            static_cast<float>(y + atlas.lineHeight) * invSize};
        x += advance + 1;
    }
    return atlas;
}

}  // namespace gfx
