/*
 * Filters, orders and picks an adapter's display modes, and finds a depth-stencil format the
 * device accepts. BuildModeList makes the sorted list that DefaultModeIndex and
 * ChooseRequestedMode index into, so their indices only hold against that same list. Depth formats
 * are tried in a fixed order through a check the caller supplies, so the device decides which
 * format is accepted.
 */
#include "app/DisplayModes.h"

#include <algorithm>

namespace app {

std::vector<DisplayMode> BuildModeList(const std::vector<DisplayMode>& offered) {
    std::vector<DisplayMode> modes;
    for (const DisplayMode& mode : offered) {
        // The bounds are strict: 640 x 400 passes, 639 or 399 fails. Duplicates compare by width,
        // height and format only, so of two entries that differ only in depthFormat the first
        // offered one stays.
        if (mode.width > 639 && mode.height > 399 &&
            std::find(modes.begin(), modes.end(), mode) == modes.end()) {
            modes.push_back(mode);
        }
    }
    // The sort key is the same as the duplicate key, so no two kept modes tie and the stable order
    // never comes into play.
    std::stable_sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        if (a.format != b.format) {
            return static_cast<uint32_t>(a.format) > static_cast<uint32_t>(b.format);
        }
        if (a.width != b.width) {
            return a.width < b.width;
        }
        return a.height < b.height;
    });
    return modes;
}

bool Is32BitFormat(gfx::Format format) {
    return format == gfx::Format::R8G8B8 || format == gfx::Format::A8R8G8B8 ||
           format == gfx::Format::X8R8G8B8;
}

size_t DefaultModeIndex(const std::vector<DisplayMode>& modes) {
    size_t chosen = 0;
    // Example: if 1280 x 960 exists only in a 16-bit format, chosen holds it, but the 1024 x 768
    // pass still runs and any 1024 x 768 match overwrites it.
    for (uint32_t width : {1280u, 1024u}) {
        uint32_t height = width == 1280 ? 960 : 768;
        for (size_t i = 0; i < modes.size(); ++i) {
            if (modes[i].width == width && modes[i].height == height) {
                chosen = i;
                if (Is32BitFormat(modes[i].format)) {
                    return chosen;
                }
            }
        }
    }
    // An empty list also yields 0, which is then not a valid index.
    return chosen;
}

size_t ChooseRequestedMode(const std::vector<DisplayMode>& modes, size_t currentIndex,
                           ModeRequest& request) {
    uint32_t widest = 0;
    for (const DisplayMode& mode : modes) {
        widest = std::max(widest, mode.width);
    }
    // Only a widest of exactly 1280 or 1024 clamps. With widest 1600 and a 1920 request nothing
    // changes, no mode matches and currentIndex comes back.
    if (widest == 1280 && request.width > 1280) {
        request.width = 1280;
        request.height = 1024;
    } else if (widest == 1024 && request.width > 1024) {
        request.width = 1024;
        request.height = 768;
    }
    size_t chosen = currentIndex;
    for (size_t i = 0; i < modes.size(); ++i) {
        const DisplayMode& mode = modes[i];
        if (mode.width != request.width || mode.height != request.height) {
            continue;
        }
        chosen = i;
        // Any bits other than 32 look for the 16-bit formats. A size match that misses the depth
        // still becomes chosen, so with no depth match the last size match wins.
        bool depthMet =
            request.bits == 32
                ? (mode.format == gfx::Format::X8R8G8B8 || mode.format == gfx::Format::A8R8G8B8)
                : (mode.format == gfx::Format::R5G6B5 || mode.format == gfx::Format::X1R5G5B5);
        if (depthMet) {
            break;
        }
    }
    // currentIndex may lie outside the list, and the request then keeps its possibly clamped size.
    if (chosen < modes.size()) {
        request.width = modes[chosen].width;
        request.height = modes[chosen].height;
    }
    return chosen;
}

std::optional<gfx::Format> FindDepthFormat(uint32_t d, uint32_t s, gfx::Format target,
                                           const DepthFormatCheck& accepts) {
    struct Candidate {
        gfx::Format format;
        bool fits;
    };
    // A flag is true when the format's own bits cover the minimum. For example,
    // FindDepthFormat(24, 0) skips D16 and D15S1 and tries D24X8 first.
    const Candidate candidates[] = {
        {gfx::Format::D16, d <= 16 && s == 0},     {gfx::Format::D15S1, d <= 15 && s <= 1},
        {gfx::Format::D24X8, d <= 24 && s == 0},   {gfx::Format::D24S8, d <= 24 && s <= 8},
        {gfx::Format::D24X4S4, d <= 24 && s <= 4}, {gfx::Format::D32, d <= 32 && s == 0},
    };
    for (const Candidate& candidate : candidates) {
        if (candidate.fits && accepts(candidate.format, target)) {
            return candidate.format;
        }
    }
    return std::nullopt;
}

std::optional<gfx::Format> FindDepthFormatForMode(gfx::Format target,
                                                  const DepthFormatCheck& accepts) {
    // 32 bits leaves only D32. 24 offers D24X8, D24S8, D24X4S4 and D32. 16 tries every format
    // except D15S1, starting at D16.
    for (uint32_t bits : {32u, 24u, 16u}) {
        if (auto found = FindDepthFormat(bits, 0, target, accepts)) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace app
