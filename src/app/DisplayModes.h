#pragma once
// Display modes of an adapter and the rules that pick one: the mode list, the
// default mode, a start request's mode and the depth-stencil format.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gfx/image/Format.h"

namespace app {

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    gfx::Format format = gfx::Format::Unknown;
    gfx::Format depthFormat = gfx::Format::Unknown;
    bool operator==(const DisplayMode& other) const {
        return width == other.width && height == other.height && format == other.format;
    }
};

// Keeps modes of at least 640 x 400 once each (by size and format) and sorts
// them: format number descending, then width, then height ascending.
std::vector<DisplayMode> BuildModeList(const std::vector<DisplayMode>& offered);

bool Is32BitFormat(gfx::Format format);  // R8G8B8, A8R8G8B8, X8R8G8B8

// The default mode of a sorted list: the last 1280 x 960 mode met up to the
// first 24/32-bit one; failing a 24/32-bit one, the same scan for 1024 x 768;
// the first mode when neither size exists.
size_t DefaultModeIndex(const std::vector<DisplayMode>& modes);

struct ModeRequest {
    uint32_t width = 1280;
    uint32_t height = 960;
    uint32_t bits = 32;
};

// The mode a start request runs in: requests wider than the widest mode of
// 1280 (or 1024) become 1280 x 1024 (or 1024 x 768); then every mode of the
// requested size becomes current until one of the requested depth is met.
// Returns the index of the chosen mode, currentIndex when nothing matches;
// the request takes the chosen mode's size.
size_t ChooseRequestedMode(const std::vector<DisplayMode>& modes, size_t currentIndex,
                           ModeRequest& request);

// The first depth-stencil format, in the order D16, D15S1, D24X8, D24S8,
// D24X4S4, D32, that meets the minimum depth and stencil bits and that the
// device accepts for the target format.
using DepthFormatCheck = std::function<bool(gfx::Format depth, gfx::Format target)>;
std::optional<gfx::Format> FindDepthFormat(uint32_t minDepthBits, uint32_t minStencilBits,
                                           gfx::Format target, const DepthFormatCheck& accepts);
// With the depth buffer in use: 32 minimum depth bits first, then 24, then 16.
std::optional<gfx::Format> FindDepthFormatForMode(gfx::Format target,
                                                  const DepthFormatCheck& accepts);

}  // namespace app
