/*
 * Creates a device texture with the image's format and level count, or a cube texture when the
 * image is a cube, then copies each face's levels into it byte for byte between LockRect and
 * UnlockRect. *texture is set only after every level has been copied, and is left as it was on any
 * failure.
 */
#include "gfx/device/TextureFromImage.h"

#include <cstring>

namespace gfx {

HResult CreateTextureFromImage(Device& device, const Image& image, Pool pool,
                               std::shared_ptr<Texture>* texture) {
    if (texture == nullptr || image.Empty()) {
        return kErrInvalidCall;
    }
    std::shared_ptr<Texture> made;
    HResult r = image.IsCube()
                    ? device.CreateCubeTexture(image.Width(), image.LevelCount(), 0,
                                               image.GetFormat(), pool, &made)
                    : device.CreateTexture(image.Width(), image.Height(), image.LevelCount(), 0,
                                           image.GetFormat(), pool, &made);
    if (Failed(r)) {
        return r;
    }
    if (made->LevelCount() != image.LevelCount()) {
        return kErrInvalidCall;  // a non-square cube or a chain longer than the size allows
    }
    for (uint32_t face = 0; face < image.FaceCount(); ++face) {
        for (uint32_t level = 0; level < image.LevelCount(); ++level) {
            const std::span<const uint8_t> src = image.Surface(face, level);
            LockedRect rect;
            r = made->LockRect(level, &rect, 0, face);
            if (Failed(r)) {
                return r;
            }
            const size_t bytes = made->LevelData(level, face).size();
            // Both sides hold the level in the same format, so differing sizes mean the device
            // laid it out differently. The level is unlocked before failing so that no lock is
            // left behind.
            if (bytes != src.size()) {
                made->UnlockRect(level, face);
                return kErrInvalidCall;
            }
            std::memcpy(rect.bits, src.data(), bytes);
            made->UnlockRect(level, face);
        }
    }
    *texture = std::move(made);
    return kOk;
}

}  // namespace gfx
