#pragma once
// The display mode a tank plays in: the texts that show it and the record of
// a choice made in the device selection.

#include <cstdint>
#include <string>

#include "gfx/image/Format.h"
#include "saver/SettingsRecords.h"

namespace saver {

// 32 for R8G8B8, A8R8G8B8 and X8R8G8B8; 16 for R5G6B5, X1R5G5B5 and
// A1R5G5B5; 0 for any other format.
int DepthOfFormat(gfx::Format format);

// Records a chosen mode: its size, the depth of its format (kept when the
// format has none of the depths above), the adapter and mode index, and the
// marker 123 that makes them valid.
void ApplyDisplayChoice(DisplayMusicRecord& record, uint32_t width, uint32_t height,
                        gfx::Format format, int32_t adapter, int32_t mode);

// The setup form's text: " %d x %d %s  %d-bits %s" with "Pixels" and
// "Color Depth" (" 1280 x 1024 Pixels  32-bits Color Depth").
std::string DisplayModeText(const DisplayMusicRecord& record);
// The plain setup dialog's button: " %d x %d Pixels  %d-bit Color Deph" as it
// opens, "-bits" once a mode was chosen.
std::string PlainDisplayButtonText(const DisplayMusicRecord& record, bool chosen);

}  // namespace saver
