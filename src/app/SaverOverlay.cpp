/*
 * Builds the overlay text lists that the scene pass draws: the transient message or the frame
 * counter in the top-left corner, and the outlined "Loading" message of a tank switch. Each
 * builder only returns OverlayText values, and DrawOverlayTexts hands them to the font in order,
 * so later entries are drawn over earlier ones.
 */
#include "app/SaverOverlay.h"

#include <algorithm>
#include <cstdio>

#include "gfx/font/TextureFont.h"

namespace app {
namespace {

constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kWhite = 0xffffffff;
// Its top byte is zero, so ORing it with the fade's alpha bits gives the final colour.
constexpr uint32_t kLoadingColour = 0x0060dd00;

}  // namespace

std::vector<OverlayText> MessageTexts(const std::string& message, bool messageShowing,
                                      bool frameCounter, float framesPerSecond) {
    std::string text;
    // A showing message wins over the frame counter; with neither, nothing is drawn.
    if (messageShowing) {
        text = message;
    } else if (frameCounter) {
        char fps[64];
        std::snprintf(fps, sizeof fps, "FPS: %.0f", static_cast<double>(framesPerSecond));
        text = fps;
    } else {
        return {};
    }
    // The black copy comes first so the white one, one pixel right and down, lands on top of it.
    return {{10.0f, 15.0f, kBlack, text}, {11.0f, 16.0f, kWhite, text}};
}

std::vector<OverlayText> LoadingTexts(const std::string& message, uint32_t width, uint32_t height,
                                      float fadeLevel) {
    if (message.empty()) {
        return {};
    }
    // Worked: fade 0.5 gives 127 and alpha bits 0x7f000000; a fade of 1.2 gives 306, which is
    // clamped to 255.
    const int alpha = std::clamp(static_cast<int>(fadeLevel * 255.0f), 0, 255);
    const uint32_t alphaBits = static_cast<uint32_t>(alpha) << 24;
    // Worked: a width of 1280 puts x at 540.
    const float x = static_cast<float>(static_cast<int>(width / 2) - 100);
    const float y = static_cast<float>(static_cast<int>(static_cast<float>(height) * 0.4347826f));
    std::vector<OverlayText> texts;
    for (const auto& [dx, dy] :
         {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}}) {
        texts.push_back({x + dx, y + dy, alphaBits, message});
    }
    texts.push_back({x, y, alphaBits | kLoadingColour, message});
    return texts;
}

void DrawOverlayTexts(gfx::TextureFont& font, const std::vector<OverlayText>& texts) {
    for (const OverlayText& text : texts) {
        font.DrawText(text.x, text.y, text.colour, text.text);
    }
}

}  // namespace app
