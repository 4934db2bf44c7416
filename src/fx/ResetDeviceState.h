#pragma once
// The state every mesh leaves behind after its material's passes: lighting,
// dithering, solid fill, counter-clockwise culling (clockwise when mirrored),
// specular, no blending, depth writes and tests, all four texture stages
// unbound and disabled with plain coordinates and linear filters, stage 0's
// colour operation MODULATE and the scene's own fog switch.

#include "fx/DrawContext.h"

namespace fx {

void ResetDeviceState(const DrawContext& context);

}  // namespace fx
