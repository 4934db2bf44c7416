#pragma once
// The editor's lines over the picture, drawn with the shared texture font
// after the scene: "FPS: %.1f     Mem Free: %.2f Mb" (the frame rate x 1.3
// and the free texture memory in millions of bytes) in black at (10, 30)
// and (11, 31), then in 0xffffdd00 at (11, 31); and while recording "REC"
// in red (0xffff0000) at (4, 4).

#include <cstdint>
#include <string>

namespace gfx {
class TextureFont;
}

namespace editor {

inline constexpr uint32_t kOverlayShadow = 0xff000000;
inline constexpr uint32_t kOverlayColour = 0xffffdd00;
inline constexpr uint32_t kRecordingColour = 0xffff0000;
inline constexpr float kShownRateFactor = 1.3f;

std::string OverlayLine(float framesPerSecond, double freeTextureBytes);

// Draws the lines (inside the frame's scene).
void DrawEditorOverlay(gfx::TextureFont& font, float framesPerSecond, double freeTextureBytes,
                       bool recording);

// The texture memory the GL driver reports free (NVX or ATI memory
// information); drivers that report none share the system's memory, whose
// available part is given instead. Looked up at most once a second. Needs
// the device's context current.
class TextureMemory {
public:
    double FreeBytes(double nowSeconds);

private:
    double m_bytes = 0.0;
    double m_lookedUp = -1.0e9;
};

}  // namespace editor
