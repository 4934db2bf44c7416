#pragma once
// 2D text on the device: the glyph atlas in an A4R4G4B4 texture, drawn as
// pre-transformed textured quads in a given colour. Used for the frame
// statistics and the player's overlay texts.
//
// Lifecycle with the device: InitDeviceObjects (texture), RestoreDeviceObjects
// (state blocks), InvalidateDeviceObjects, DeleteDeviceObjects. The device
// states the font changes are saved before drawing and put back afterwards.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/device/Device.h"
#include "gfx/font/GlyphAtlas.h"

namespace gfx {

class TextureFont {
public:
    // flags: kFontBold, kFontItalic, kFontFilterLinear.
    TextureFont(std::string faceName, int heightPoints, unsigned flags, int dotsPerInch = 96);
    ~TextureFont();

    HResult InitDeviceObjects(Device* device);  // Not owned; must outlive the font's objects.
    HResult RestoreDeviceObjects();
    HResult InvalidateDeviceObjects();
    HResult DeleteDeviceObjects();

    // Draws text with its top-left corner at (x, y) pixels; '\n' starts a new
    // line one glyph height lower at x. colour is A8R8G8B8.
    HResult DrawText(float x, float y, uint32_t colour, std::string_view text);
    // Width of the widest line and total height, in pixels.
    void TextExtent(std::string_view text, float* width, float* height) const;

    const std::optional<GlyphAtlas>& Atlas() const { return m_atlas; }

private:
    void RecordStates();

    std::string m_faceName;
    int m_heightPoints;
    unsigned m_flags;
    int m_dotsPerInch;
    Device* m_device = nullptr;  // Not owned.
    std::optional<GlyphAtlas> m_atlas;
    std::shared_ptr<Texture> m_texture;
    uint32_t m_savedStates = 0;
    uint32_t m_drawStates = 0;
};

}  // namespace gfx
