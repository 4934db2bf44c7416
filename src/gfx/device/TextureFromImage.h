#pragma once
// Device textures from decoded images: every format and level of the image
// goes to the device as it is (DXT blocks stay compressed); six faces make a
// cube texture.

#include <memory>

#include "gfx/device/Device.h"
#include "gfx/image/Image.h"

namespace gfx {

HResult CreateTextureFromImage(Device& device, const Image& image, Pool pool,
                               std::shared_ptr<Texture>* texture);

}  // namespace gfx
