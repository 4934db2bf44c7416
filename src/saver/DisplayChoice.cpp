/*
 * Turns a chosen display mode into the saved display record and formats that record's size and
 * depth for the setup dialogs.
 */
#include "saver/DisplayChoice.h"

#include <cstdio>

namespace saver {

int DepthOfFormat(gfx::Format format) {
    switch (format) {
        case gfx::Format::R8G8B8:
        case gfx::Format::A8R8G8B8:
        case gfx::Format::X8R8G8B8:
            // R8G8B8 counts as 32 bits here, like the formats with alpha or padding.
            return 32;
        case gfx::Format::R5G6B5:
        case gfx::Format::X1R5G5B5:
        case gfx::Format::A1R5G5B5:
            return 16;
        default:
            return 0;
    }
}

void ApplyDisplayChoice(DisplayMusicRecord& record, uint32_t width, uint32_t height,
                        gfx::Format format, int32_t adapter, int32_t mode) {
    record.width = static_cast<int32_t>(width);
    record.height = static_cast<int32_t>(height);
    // A format of unknown depth leaves the record's stored depth as it was.
    if (int depth = DepthOfFormat(format); depth != 0) {
        record.depth = depth;
    }
    record.adapter = adapter;
    record.mode = mode;
    record.marker = DisplayMusicRecord::kChoiceValid;
}

std::string DisplayModeText(const DisplayMusicRecord& record) {
    char text[128];
    // Output past 127 characters is cut by snprintf.
    std::snprintf(text, sizeof text, " %d x %d %s  %d-bits %s", record.width, record.height,
                  "Pixels", record.depth, "Color Depth");
    return text;
}

std::string PlainDisplayButtonText(const DisplayMusicRecord& record, bool chosen) {
    char text[128];
    std::snprintf(
        text, sizeof text,
        chosen ? " %d x %d Pixels  %d-bits Color Deph" : " %d x %d Pixels  %d-bit Color Deph",
        record.width, record.height, record.depth);
    return text;
}

}  // namespace saver
