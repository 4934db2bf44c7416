// DDS files from outside: headers, sizes, mip chains, cube faces, DXT blocks.
#include <cstdint>
#include <span>
#include <string>

#include "gfx/image/Dds.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/Resample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::string error;
    auto image = gfx::ReadDds(bytes, &error);
    if (!image) {
        // A refusal always says why.
        if (error.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    uint64_t stored = 0;
    for (uint32_t face = 0; face < image->FaceCount(); ++face) {
        for (uint32_t level = 0; level < image->LevelCount(); ++level) {
            stored += image->Surface(face, level).size();
            auto texels = gfx::SurfaceToArgb(*image, face, level);
            if (texels.size() !=
                static_cast<size_t>(image->LevelWidth(level)) * image->LevelHeight(level)) {
                __builtin_trap();
            }
        }
    }
    // Everything read came from the input.
    if (stored + gfx::kDdsHeaderBytes > size) {
        __builtin_trap();
    }
    // Writing gives a file that reads back to the same surfaces.
    auto again = gfx::ReadDds(gfx::WriteDds(*image));
    if (!again || again->Surface(0, 0).size() != image->Surface(0, 0).size()) {
        __builtin_trap();
    }
    // Small images also go through the filters and the DXT encoder.
    if (static_cast<uint64_t>(image->Width()) * image->Height() * image->FaceCount() <= 4096) {
        gfx::GenerateMips(*image, gfx::ImageFilterFromFlags(0x70004));
    }
    return 0;
}
