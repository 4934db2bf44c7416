#pragma once
// The texture font's glyphs: the printable characters 32..126 rendered
// antialiased into one square A4R4G4B4 texture image, white texels whose alpha
// is the glyph coverage (a texel with no coverage is 0 in all channels).
//
// Texture size: 1024 texels for heights above 40 points, 512 above 20, else
// 256, reduced to the device's largest texture width (the text is then drawn
// smaller by the same ratio). Glyphs go left to right in rows, each taking its
// advance and the line height plus one texel of spacing; a glyph that would
// pass the right edge starts a new row one line height + 1 lower.

#include <array>
#include <optional>
#include <string>

#include "gfx/image/Image.h"

namespace gfx {

inline constexpr int kFirstGlyph = 32;
inline constexpr int kLastGlyph = 126;
inline constexpr int kGlyphCount = kLastGlyph - kFirstGlyph + 1;

enum FontFlags : unsigned {
    kFontBold = 1,
    kFontItalic = 2,
    kFontFilterLinear = 4,  // draw with linear texture filtering
};

struct GlyphAtlas {
    Image texture;        // A4R4G4B4, textureSize square
    int textureSize = 0;  // texels per side
    // Ratio by which the text is drawn smaller than the glyphs' pixel size
    // (1 unless the texture had to shrink to the device's limit).
    float textScale = 1.0f;
    int lineHeight = 0;  // texels
    // Per character: texture rectangle (left, top, right, bottom) divided by
    // the texture size.
    std::array<std::array<float, 4>, kGlyphCount> rects{};
    std::string family;  // the face actually used
};

// Renders the glyphs of faceName at a height in points for a display of the
// given dots per inch. Nothing when no font can be loaded.
std::optional<GlyphAtlas> BuildGlyphAtlas(const std::string& faceName, int heightPoints,
                                          unsigned flags, int dotsPerInch = 96,
                                          int maxTextureWidth = 4096);

}  // namespace gfx
