#pragma once
// The player's help overlay textures: help1.dds lists the keys on a dark
// translucent panel, help2.dds is its title banner. Drawn with FreeType
// from the installed sans-serif face.

#include "gfx/image/Image.h"

namespace content {

gfx::Image HelpPanel();
gfx::Image HelpBanner();

}  // namespace content
