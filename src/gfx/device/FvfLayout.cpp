/*
 * Turns an FVF code into byte offsets by walking the elements in their fixed order and adding each
 * present element's size to a running offset, which ends as the stride. VertexCountFor gives how
 * many vertices a draw of a primitive type reads.
 */
#include "gfx/device/FvfLayout.h"

#include "gfx/device/DeviceTypes.h"

namespace gfx {

FvfLayout FvfLayout::From(uint32_t fvf) {
    FvfLayout l;
    int offset = 0;
    switch (fvf & Fvf::kPositionMask) {
        case Fvf::kXyz:
            offset = 12;
            break;
        case Fvf::kXyzRhw:
            offset = 16;
            l.transformed = true;
            break;
        case Fvf::kXyzB1:
        case Fvf::kXyzB2:
        case Fvf::kXyzB3:
        case Fvf::kXyzB4:
        case Fvf::kXyzB5:
            // Counts the weights as the position code's distance above kXyzRhw in steps of 2. Each
            // weight is a 4-byte float after the 12-byte position, so with 3 weights the normal
            // starts at 24.
            l.blendWeights = static_cast<int>(((fvf & Fvf::kPositionMask) - Fvf::kXyzRhw) / 2);
            offset = 12 + 4 * l.blendWeights;
            break;
        default:
            // A code with no position leaves valid false, every offset absent and the stride 0.
            return l;  // no position: not drawable
    }
    if (fvf & Fvf::kNormal) {
        l.normal = offset;
        offset += 12;
    }
    if (fvf & Fvf::kPSize) {
        l.pointSize = offset;
        offset += 4;
    }
    if (fvf & Fvf::kDiffuse) {
        l.diffuse = offset;
        offset += 4;
    }
    if (fvf & Fvf::kSpecular) {
        l.specular = offset;
        offset += 4;
    }
    const uint32_t sets = (fvf & Fvf::kTexCountMask) >> Fvf::kTexCountShift;
    // More than eight sets leaves valid false and the stride 0, though the offsets set so far stay
    // in the result.
    if (sets > static_cast<uint32_t>(kMaxTexSets)) {
        return l;
    }
    l.texSets = static_cast<int>(sets);
    for (int i = 0; i < l.texSets; ++i) {
        static constexpr int kFloats[4] = {2, 3, 4, 1};
        // Two bits per set, starting at bit 16, pick its float count: codes 0 to 3 give 2, 3, 4
        // and 1. Set 1 with bits 18–19 equal to 3 therefore takes 1 float, 4 bytes.
        const int size = kFloats[(fvf >> (16 + 2 * i)) & 3];
        l.texOffset[i] = offset;
        l.texSize[i] = size;
        offset += 4 * size;
    }
    l.stride = offset;
    l.valid = true;
    return l;
}

// Lists read a fixed number of vertices per primitive, while strips and fans share them: 10
// triangles read 30 vertices as a list and 12 as a strip. Zero primitives or an unknown type give
// 0.
uint32_t VertexCountFor(uint32_t primitiveType, uint32_t primitiveCount) {
    if (primitiveCount == 0) {
        return 0;
    }
    switch (static_cast<PrimitiveType>(primitiveType)) {
        case PrimitiveType::PointList:
            return primitiveCount;
        case PrimitiveType::LineList:
            return primitiveCount * 2;
        case PrimitiveType::LineStrip:
            return primitiveCount + 1;
        case PrimitiveType::TriangleList:
            return primitiveCount * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan:
            return primitiveCount + 2;
    }
    return 0;
}

}  // namespace gfx
