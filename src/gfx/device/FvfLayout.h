#pragma once
// Byte layout of a vertex described by a D3DFVF code: the elements follow each
// other in the fixed order position, blend weights, normal, point size,
// diffuse, specular, texture coordinate sets.

#include <array>
#include <cstdint>

namespace gfx {

struct FvfLayout {
    static constexpr int kMaxTexSets = 8;
    static constexpr int kAbsent = -1;

    bool valid = false;        // the code names a position and at most 8 sets
    bool transformed = false;  // XYZRHW: x, y in pixels, z depth, reciprocal w
    int blendWeights = 0;
    int normal = kAbsent;  // byte offsets, kAbsent when the element is missing
    int pointSize = kAbsent;
    int diffuse = kAbsent;
    int specular = kAbsent;
    int texSets = 0;
    std::array<int, kMaxTexSets> texOffset{};
    std::array<int, kMaxTexSets> texSize{};  // floats per set, 1 to 4
    int stride = 0;

    static FvfLayout From(uint32_t fvf);
};

// Number of vertices a draw of primitiveCount primitives of the type reads.
uint32_t VertexCountFor(uint32_t primitiveType, uint32_t primitiveCount);

}  // namespace gfx
