#pragma once
// Flexible vertex formats: the D3DFVF bit codes that meshes, vertex buffers
// and stored records use, and the byte layout a code describes. Elements follow
// each other in the fixed order position, blend weights, normal, point size,
// diffuse, specular, texture coordinate sets; all are floats except the
// diffuse and specular colours (one A8R8G8B8 word each).

#include <array>
#include <cstdint>

namespace gfx {

namespace Fvf {
inline constexpr uint32_t kXyz = 0x002;
inline constexpr uint32_t kXyzRhw = 0x004;
inline constexpr uint32_t kXyzB1 = 0x006;
inline constexpr uint32_t kXyzB2 = 0x008;
inline constexpr uint32_t kXyzB3 = 0x00a;
inline constexpr uint32_t kXyzB4 = 0x00c;
inline constexpr uint32_t kXyzB5 = 0x00e;
inline constexpr uint32_t kPositionMask = 0x00e;
inline constexpr uint32_t kNormal = 0x010;
inline constexpr uint32_t kPSize = 0x020;
inline constexpr uint32_t kDiffuse = 0x040;
inline constexpr uint32_t kSpecular = 0x080;
inline constexpr uint32_t kTexCountMask = 0xf00;
inline constexpr uint32_t kTexCountShift = 8;
inline constexpr uint32_t kLastBetaUByte4 = 0x1000;
inline constexpr uint32_t Tex(uint32_t count) {
    return count << kTexCountShift;
}
inline constexpr uint32_t kTex0 = Tex(0);
inline constexpr uint32_t kTex1 = Tex(1);
inline constexpr uint32_t kTex2 = Tex(2);
inline constexpr uint32_t kTex3 = Tex(3);
inline constexpr uint32_t kTex4 = Tex(4);
inline constexpr uint32_t kTex5 = Tex(5);
inline constexpr uint32_t kTex6 = Tex(6);
inline constexpr uint32_t kTex7 = Tex(7);
inline constexpr uint32_t kTex8 = Tex(8);
// Per-set coordinate size codes at bits 16 + 2·set: 0 two floats, 1 three, 2 four, 3 one.
inline constexpr uint32_t TexCoordSize1(uint32_t set) {
    return 3u << (set * 2 + 16);
}
inline constexpr uint32_t TexCoordSize2(uint32_t /*set*/) {
    return 0u;
}
inline constexpr uint32_t TexCoordSize3(uint32_t set) {
    return 1u << (set * 2 + 16);
}
inline constexpr uint32_t TexCoordSize4(uint32_t set) {
    return 2u << (set * 2 + 16);
}
}  // namespace Fvf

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

}  // namespace gfx
