#pragma once
// The screensaver's overlay texts as the font draws them: a shadowed text is
// drawn first in black at its shadow position, then in its colour.

#include <cstdint>
#include <string>
#include <vector>

namespace gfx {
class TextureFont;
}

namespace app {

struct OverlayText {
    float x = 0.0f;
    float y = 0.0f;
    uint32_t colour = 0;  // A8R8G8B8
    std::string text;
    bool operator==(const OverlayText&) const = default;
};

// The transient message at (11, 16) white over black at (10, 15) while it
// shows; otherwise, with the frame counter on, "FPS: %.0f" at the same place.
std::vector<OverlayText> MessageTexts(const std::string& message, bool messageShowing,
                                      bool frameCounter, float framesPerSecond);

// The "Loading" message of a tank switch, outlined: four times in black at the
// diagonal one-pixel offsets around (width / 2 - 100, trunc(height x
// 0.4347826)), then there in 0x60DD00, all with alpha trunc(fade x 255)
// limited to 0..255.
std::vector<OverlayText> LoadingTexts(const std::string& message, uint32_t width, uint32_t height,
                                      float fadeLevel);

// Draws the texts in order (inside the frame's BeginScene/EndScene).
void DrawOverlayTexts(gfx::TextureFont& font, const std::vector<OverlayText>& texts);

}  // namespace app
