/*
 * Renders the help overlay images on a Canvas. Panel paints a rounded, translucent background
 * through Canvas::Paint, then DrawText rasterizes each character with FreeType and blends its
 * coverage over the panel. The canvas then becomes a mipmapped DXT5 image. Faces are opened for
 * each image, and when one is missing its text is left out and only the panel remains.
 */
#include "HelpTextures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Canvas.h"
#include "gfx/font/FontFace.h"

namespace content {
namespace {

// Draws Latin-1 text with its baseline at (x, y) pixels; returns the pen's
// end x. Nothing is drawn without a face.
float DrawText(Canvas& canvas, const gfx::FontFace* face, float x, float y, int pixels,
               const std::string& text, const Rgba& colour) {
    if (face == nullptr) {
        return x;
    }
    FT_Face ft = face->Face();
    // The pixel size is set on the face at each call, so every run of text uses its own size.
    FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixels));
    // Each byte is used as a character code, which matches Latin-1 through Unicode's first 256
    // code points. A glyph that fails to load is skipped without advancing the pen.
    for (unsigned char c : text) {
        if (FT_Load_Char(ft, c, FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot glyph = ft->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int left = static_cast<int>(x) + glyph->bitmap_left;
        // bitmap_top is measured up from the baseline, so it is subtracted from y to reach the
        // bitmap's top row.
        const int top = static_cast<int>(y) - glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int px = left + static_cast<int>(column);
                const int py = top + static_cast<int>(row);
                if (px < 0 || py < 0 || px >= static_cast<int>(canvas.Width()) ||
                    py >= static_cast<int>(canvas.Height())) {
                    continue;
                }
                // Coverage is read as one byte per pixel, with pitch as the row stride, and scaled
                // to 0..1.
                const float coverage =
                    static_cast<float>(
                        bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column]) /
                    255.0f;
                Rgba& p = canvas.At(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
                const float a = coverage * colour.a;
                // The colour is blended over the pixel by coverage × alpha, and alpha builds up as
                // in over-compositing: a half-covered pixel on 0.78 alpha ends at 0.89.
                p = {p.r + (colour.r - p.r) * a, p.g + (colour.g - p.g) * a,
                     p.b + (colour.b - p.b) * a, p.a + (1.0f - p.a) * a};
            }
        }
        // The advance is in 26.6 fixed point, so 704 becomes 11 pixels.
        x += static_cast<float>(glyph->advance.x) / 64.0f;
    }
    return x;
}

// A dark, translucent panel with rounded corners and a light rim.
void Panel(Canvas& canvas, float radius) {
    const float w = static_cast<float>(canvas.Width());
    const float h = static_cast<float>(canvas.Height());
    canvas.Paint([&](float u, float v, Rgba& p) {
        const float x = u * w;
        const float y = v * h;
        // dx and dy measure how far the pixel lies outside the rectangle inset by radius on each
        // side, 0 inside it. So d is the distance to that rectangle, and the corners become
        // quarter circles.
        const float dx = std::max({radius - x, x - (w - radius), 0.0f});
        const float dy = std::max({radius - y, y - (h - radius), 0.0f});
        const float d = std::sqrt(dx * dx + dy * dy);
        // Opacity falls to 0 over the last 1.5 pixels before radius, anti-aliasing the edge. A
        // corner pixel at (0, 0) with radius 28 has d ≈ 39.6 and stays clear.
        const float inside = 1.0f - SmoothStep(radius - 1.5f, radius, d);
        // The rim is a light band that ramps up between 5 and 2 pixels inside the edge and is cut
        // off by the same falloff.
        const float rim = SmoothStep(radius - 5.0f, radius - 2.0f, d) * inside;
        p = Mix(Hex(0x06182c, 0.78f * inside), Hex(0x8fd0f0, inside), rim * 0.8f);
        // Keeps the rim from being more transparent than the dark fill.
        p.a = std::max(p.a, 0.78f * inside);
    });
}

}  // namespace

gfx::Image HelpPanel() {
    Canvas canvas(512, 512);
    Panel(canvas, 28.0f);
    const std::unique_ptr<gfx::FontFace> face = gfx::FontFace::Open("DejaVu Sans", false, false);
    const std::unique_ptr<gfx::FontFace> bold = gfx::FontFace::Open("DejaVu Sans", true, false);
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"1 ... 9", "lighting presets"},
        {"Q / A", "sound louder / softer"},
        {"Z", "sound off / on"},
        {"M / N", "next / previous tank"},
        {"D / E", "water flow"},
        {"F / R", "fog"},
        {"S / W", "caustic light"},
        {"O / P", "contrast"},
        {"Pad + / -", "light intensity"},
        {"Pad 0 / 1", "colour saturation"},
        {"Pad 4 ... 9", "edit a colour (Pad * picks)"},
        {"Pad 2, 3", "reset the preset"},
        {"Left / Right", "pan the view"},
        {"C", "mirrored view"},
        {"F1", "show or hide this help"},
    };
    // The title baseline is at 64. Rows start at 108 and step 25, so the fifteenth row sits at 458
    // and the footer at 495, inside the 512 rows.
    float y = 64.0f;
    DrawText(canvas, bold.get(), 36.0f, y, 30, "Keys", Hex(0xffffff));
    y += 44.0f;
    for (const auto& [key, action] : keys) {
        DrawText(canvas, bold.get(), 36.0f, y, 20, key, Hex(0xffd46a));
        DrawText(canvas, face.get(), 196.0f, y, 20, action, Hex(0xe8f4ff));
        y += 25.0f;
    }
    DrawText(canvas, face.get(), 36.0f, y + 12.0f, 17,
             "Any other key or the mouse ends the screensaver.", Hex(0xa8c8e0));
    return WithMips(canvas.ToImage(), gfx::Format::Dxt5, false);
}

gfx::Image HelpBanner() {
    Canvas canvas(512, 64);
    Panel(canvas, 20.0f);
    const std::unique_ptr<gfx::FontFace> bold = gfx::FontFace::Open("DejaVu Sans", true, false);
    // Both strings share baseline 42; the tagline starts at a fixed x of 170 rather than at the
    // title's returned end.
    DrawText(canvas, bold.get(), 28.0f, 42.0f, 26, "Nerulia", Hex(0xffffff));
    const std::unique_ptr<gfx::FontFace> face = gfx::FontFace::Open("DejaVu Sans", false, false);
    DrawText(canvas, face.get(), 170.0f, 42.0f, 20, "the living aquarium  -  F1 for help",
             Hex(0xbfe0f4));
    return WithMips(canvas.ToImage(), gfx::Format::Dxt5, false);
}

}  // namespace content
