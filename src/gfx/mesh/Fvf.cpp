/*
 * Converts an FVF code into the byte offset of each vertex element by walking the elements in
 * their fixed order and advancing a running offset; a code with no position, or with more than
 * eight texture sets, leaves the layout invalid.
 */
#include "gfx/mesh/Fvf.h"

namespace gfx {

FvfLayout FvfLayout::From(uint32_t fvf) {
    FvfLayout layout;
    int offset = 0;
    const uint32_t position = fvf & Fvf::kPositionMask;
    if (position == Fvf::kXyz) {
        offset = 12;
    } else if (position == Fvf::kXyzRhw) {
        offset = 16;
        layout.transformed = true;
    } else if (position >= Fvf::kXyzB1) {
        // XYZB1..XYZB5: x, y, z and 1 to 5 blend weights.
        layout.blendWeights = static_cast<int>((position - Fvf::kXyzRhw) / 2);
        offset = 12 + 4 * layout.blendWeights;
    } else {
        return layout;
    }
    // A present element takes the current offset and the offset moves past it; an absent one keeps
    // kAbsent.
    auto take = [&](uint32_t bit, int* field, int bytes) {
        if (fvf & bit) {
            *field = offset;
            offset += bytes;
        }
    };
    take(Fvf::kNormal, &layout.normal, 12);
    take(Fvf::kPSize, &layout.pointSize, 4);
    take(Fvf::kDiffuse, &layout.diffuse, 4);
    take(Fvf::kSpecular, &layout.specular, 4);
    const uint32_t sets = (fvf & Fvf::kTexCountMask) >> Fvf::kTexCountShift;
    if (sets > static_cast<uint32_t>(kMaxTexSets)) {
        return layout;
    }
    static constexpr int kFloats[4] = {2, 3, 4, 1};
    layout.texSets = static_cast<int>(sets);
    for (int i = 0; i < layout.texSets; ++i) {
        layout.texOffset[i] = offset;
        // Example: Xyz|Normal|Tex1 with size code 0 puts the normal at 12 and set 0 at 24 with two
        // floats, giving a stride of 32.
        layout.texSize[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
        offset += 4 * layout.texSize[i];
    }
    layout.stride = offset;
    layout.valid = true;
    return layout;
}

}  // namespace gfx
