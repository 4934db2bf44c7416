/*
 * Draws 2D text from a glyph atlas texture. InitDeviceObjects builds the atlas, fitted to the
 * device's largest texture width, and uploads it. RestoreDeviceObjects then records two state
 * blocks with the same list of states. DrawText turns each printable character into a screen-space
 * quad whose size comes from the atlas rectangle and whose texture coordinates are the rectangle
 * itself. It captures the device's current values into one block, applies the other for drawing,
 * and applies the first again afterwards. TextExtent measures text with the same rules but draws
 * nothing.
 */
#include "gfx/font/TextureFont.h"

#include <algorithm>
#include <vector>

#include "gfx/device/TextureFromImage.h"
#include "gfx/mesh/Fvf.h"

namespace gfx {
namespace {

// Pre-transformed, coloured, one texture set: 28 bytes.
struct FontVertex {
    // rhw 1 with pre-transformed coordinates puts x and y straight into screen pixels.
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(FontVertex) == 28);
constexpr uint32_t kFontFvf = Fvf::kXyzRhw | Fvf::kDiffuse | Fvf::Tex(1);
// Depth testing is off in the recorded states, so this z has no effect on what shows.
constexpr float kTextDepth = 0.9f;

}  // namespace

TextureFont::TextureFont(std::string faceName, int heightPoints, unsigned flags, int dotsPerInch)
    : m_faceName(std::move(faceName)),
      m_heightPoints(heightPoints),
      m_flags(flags),
      m_dotsPerInch(dotsPerInch) {}

// State blocks are deleted while m_device is still known, then the texture is released.
TextureFont::~TextureFont() {
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
}

// The device is kept even when the atlas fails, in which case kFail comes back with no texture and
// RestoreDeviceObjects will refuse.
HResult TextureFont::InitDeviceObjects(Device* device) {
    m_device = device;
    Caps caps;
    device->GetDeviceCaps(&caps);
    m_atlas = BuildGlyphAtlas(m_faceName, m_heightPoints, m_flags, m_dotsPerInch,
                              static_cast<int>(caps.maxTextureWidth));
    if (!m_atlas) {
        return kFail;
    }
    return CreateTextureFromImage(*device, m_atlas->texture, Pool::Managed, &m_texture);
}

// The states text drawing sets, recorded once into a block; the same list is
// captured into the saved block before each draw.
void TextureFont::RecordStates() {
    Device& d = *m_device;
    const bool linear = (m_flags & kFontFilterLinear) != 0;
    d.SetTexture(0, m_texture);
    d.SetRenderState(RenderState::AlphaBlendEnable, true);
    d.SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    d.SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    d.SetRenderState(RenderState::AlphaTestEnable, true);
    // The atlas stores zero coverage as 0 in every channel, so this test skips those texels
    // instead of blending them.
    d.SetRenderState(RenderState::AlphaRef, 0x08u);
    d.SetRenderState(RenderState::AlphaFunc, Cmp::GreaterEqual);
    d.SetRenderState(RenderState::FillMode, Fill::Solid);
    // Both triangles of each glyph quad wind clockwise on screen, so culling counterclockwise ones
    // leaves them drawn.
    d.SetRenderState(RenderState::CullMode, Cull::Ccw);
    d.SetRenderState(RenderState::ZEnable, false);
    d.SetRenderState(RenderState::StencilEnable, false);
    d.SetRenderState(RenderState::FogEnable, false);
    d.SetRenderState(RenderState::ClipPlaneEnable, 0u);
    d.SetRenderState(RenderState::VertexBlend, 0u);
    d.SetTextureStageState(0, StageState::ColorOp, TextureOp::Modulate);
    d.SetTextureStageState(0, StageState::ColorArg1, TextureArg::kTexture);
    d.SetTextureStageState(0, StageState::ColorArg2, TextureArg::kDiffuse);
    d.SetTextureStageState(0, StageState::AlphaOp, TextureOp::Modulate);
    d.SetTextureStageState(0, StageState::AlphaArg1, TextureArg::kTexture);
    d.SetTextureStageState(0, StageState::AlphaArg2, TextureArg::kDiffuse);
    // Point filtering unless kFontFilterLinear is set; no mip filter, because the atlas texture is
    // built without extra levels from here.
    d.SetTextureStageState(0, StageState::MinFilter,
                           linear ? TextureFilter::Linear : TextureFilter::Point);
    d.SetTextureStageState(0, StageState::MagFilter,
                           linear ? TextureFilter::Linear : TextureFilter::Point);
    d.SetTextureStageState(0, StageState::MipFilter, TextureFilter::None);
    d.SetTextureStageState(0, StageState::TexCoordIndex, 0u);
    d.SetTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::kDisable);
    d.SetTextureStageState(1, StageState::ColorOp, TextureOp::Disable);
    d.SetTextureStageState(1, StageState::AlphaOp, TextureOp::Disable);
}

// Needs InitDeviceObjects first for the device and texture. Old blocks are deleted first, so
// calling this again after a device reset does not leave blocks behind.
HResult TextureFont::RestoreDeviceObjects() {
    if (m_device == nullptr || !m_texture) {
        return kFail;
    }
    InvalidateDeviceObjects();
    // Both blocks hold the same list of states: one with the text's values,
    // one captured from the device before drawing.
    for (uint32_t* block : {&m_savedStates, &m_drawStates}) {
        m_device->BeginStateBlock();
        // Called between BeginStateBlock and EndStateBlock, the setters go into the block being
        // built.
        RecordStates();
        HResult result = m_device->EndStateBlock(block);
        if (!Succeeded(result)) {
            return result;
        }
    }
    return kOk;
}

// A handle of 0 means no block, which is why DrawText refuses to draw while m_drawStates is 0.
HResult TextureFont::InvalidateDeviceObjects() {
    if (m_device != nullptr) {
        for (uint32_t* block : {&m_savedStates, &m_drawStates}) {
            if (*block != 0) {
                m_device->DeleteStateBlock(*block);
                *block = 0;
            }
        }
    }
    return kOk;
}

// Only the texture goes; the atlas stays, so TextExtent still measures.
HResult TextureFont::DeleteDeviceObjects() {
    m_texture.reset();
    return kOk;
}

void TextureFont::TextExtent(std::string_view text, float* width, float* height) const {
    float lineWidth = 0.0f;
    float widest = 0.0f;
    float lines = 1.0f;
    if (m_atlas) {
        // Rectangles are fractions of the texture, so width = fraction × textureSize / textScale,
        // e.g. 0.02 × 512 / 1 = 10.24 pixels. With no atlas, both results are 0.
        const float scale = static_cast<float>(m_atlas->textureSize) / m_atlas->textScale;
        for (char c : text) {
            if (c == '\n') {
                lineWidth = 0.0f;
                lines += 1.0f;
                continue;
            }
            // Going through unsigned char sends bytes 128 and above past kGlyphCount, so they and
            // control characters add no width.
            int index = static_cast<unsigned char>(c) - kFirstGlyph;
            if (index < 0 || index >= kGlyphCount) {
                continue;
            }
            const auto& rect = m_atlas->rects[static_cast<size_t>(index)];
            lineWidth += (rect[2] - rect[0]) * scale;
            widest = std::max(widest, lineWidth);
        }
    }
    *width = widest;
    *height = m_atlas ? lines * static_cast<float>(m_atlas->lineHeight) / m_atlas->textScale : 0.0f;
}

HResult TextureFont::DrawText(float x, float y, uint32_t colour, std::string_view text) {
    if (m_device == nullptr || !m_atlas || !m_texture || m_drawStates == 0) {
        return kFail;
    }
    // This uses the same scale as TextExtent, so measured and drawn sizes agree.
    const float scale = static_cast<float>(m_atlas->textureSize) / m_atlas->textScale;
    const float lineHeight = static_cast<float>(m_atlas->lineHeight) / m_atlas->textScale;
    std::vector<FontVertex> vertices;
    vertices.reserve(text.size() * 6);
    // Texel centres land on pixel centres with the half-pixel shift.
    x -= 0.5f;
    y -= 0.5f;
    const float left = x;
    for (char c : text) {
        if (c == '\n') {
            x = left;
            y += lineHeight;
            continue;
        }
        // Characters outside 32..126 neither draw nor advance.
        int index = static_cast<unsigned char>(c) - kFirstGlyph;
        if (index < 0 || index >= kGlyphCount) {
            continue;
        }
        const auto& r = m_atlas->rects[static_cast<size_t>(index)];
        const float w = (r[2] - r[0]) * scale;
        const float h = (r[3] - r[1]) * scale;
        // A blank advances the pen but makes no quad, since its texels have no coverage.
        if (c != ' ') {
            FontVertex topLeft{x, y, kTextDepth, 1.0f, colour, r[0], r[1]};
            FontVertex topRight{x + w, y, kTextDepth, 1.0f, colour, r[2], r[1]};
            FontVertex bottomLeft{x, y + h, kTextDepth, 1.0f, colour, r[0], r[3]};
            FontVertex bottomRight{x + w, y + h, kTextDepth, 1.0f, colour, r[2], r[3]};
            vertices.insert(vertices.end(),
                            {bottomLeft, topLeft, bottomRight, topRight, bottomRight, topLeft});
        }
        x += w;
    }
    // Capture must come before Apply so the saved block holds the caller's values, not the font's.
    // They are restored after drawing, even when the draw fails.
    m_device->CaptureStateBlock(m_savedStates);
    m_device->ApplyStateBlock(m_drawStates);
    m_device->SetVertexShader(kFontFvf);
    HResult result = kOk;
    // Text with nothing visible still sets and restores states but draws nothing.
    if (!vertices.empty()) {
        result = m_device->DrawPrimitiveUP(PrimitiveType::TriangleList,
                                           static_cast<uint32_t>(vertices.size() / 3),
                                           vertices.data(), sizeof(FontVertex));
    }
    m_device->ApplyStateBlock(m_savedStates);
    return result;
}

}  // namespace gfx
