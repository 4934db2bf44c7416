/*
 * Implements the blending declared in SoftwareSkin.h. For each vertex, the bone matrices named by
 * its compressed influence row are summed, weighted, into four-float rows. The position and normal
 * are then transformed once by that blend and written into the target record. ToSkinMatrix
 * prepares the bone matrices in the row layout that this loop reads.
 */
#include "anim/SoftwareSkin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace anim {
namespace {

// Four floats handled as one: the compiler maps the arithmetic onto the
// target's vector unit (SSE on x86-64) or onto plain floats.
using V4 = float __attribute__((vector_size(16)));

// memcpy means p needs no 16-byte alignment. All four floats must still exist, which every
// SkinMatrix row provides.
inline V4 Load(const float* p) {
    V4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

}  // namespace

// Takes the differences of neighbouring row starts, so with first empty or holding one entry the
// loop never runs and 0 is returned. Example: first = {0, 2, 5} gives max(2, 3) = 3.
uint32_t SkinInfluences::MaxPerVertex() const {
    uint32_t most = 0;
    for (size_t v = 0; v + 1 < first.size(); ++v) {
        most = std::max(most, first[v + 1] - first[v]);
    }
    return most;
}

// Copies the first three columns of each row and zeroes the fourth, so the fourth lane of every
// blend stays 0 and m's projective column is dropped.
SkinMatrix ToSkinMatrix(const gfx::Matrix& m) {
    SkinMatrix s{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            s.row[r][c] = m.m[r][c];
        }
        s.row[r][3] = 0.0f;
    }
    return s;
}

void SkinVertices(const SkinInfluences& influences, std::span<const SkinMatrix> bones,
                  const uint8_t* source, const SkinLayout& sourceLayout, uint8_t* target,
                  const SkinLayout& targetLayout) {
    const uint32_t count = influences.VertexCount();
    const uint32_t* first = influences.first.data();
    const uint32_t* bone = influences.bone.data();
    const float* weight = influences.weight.data();
    const SkinMatrix* matrices = bones.data();
    // Normals are written only when both layouts carry them; a target with normals fed from a
    // source without them keeps its old normals.
    const bool normals = sourceLayout.normal >= 0 && targetLayout.normal >= 0;
    const uint8_t* in = source;
    uint8_t* out = target;
    for (uint32_t v = 0; v < count; ++v, in += sourceLayout.stride, out += targetLayout.stride) {
        // A vertex with no influences (first[v] equal to first[v + 1]) keeps all-zero rows, so its
        // position comes out as (0, 0, 0).
        V4 r0 = {0, 0, 0, 0};
        V4 r1 = r0;
        V4 r2 = r0;
        V4 t = r0;
        for (uint32_t i = first[v], end = first[v + 1]; i < end; ++i) {
            const SkinMatrix& m = matrices[bone[i]];
            const float w = weight[i];
            r0 += Load(m.row[0]) * w;
            r1 += Load(m.row[1]) * w;
            r2 += Load(m.row[2]) * w;
            t += Load(m.row[3]) * w;
        }
        float p[3];
        std::memcpy(p, in + sourceLayout.position, sizeof(p));
        // p is taken as (x, y, z, 1), so the translation row is added once. Only the first three
        // lanes are stored.
        const V4 position = r0 * p[0] + r1 * p[1] + r2 * p[2] + t;
        std::memcpy(out + targetLayout.position, &position, 3 * sizeof(float));
        if (normals) {
            float n[3];
            std::memcpy(n, in + sourceLayout.normal, sizeof(n));
            // The translation row is left out because n is taken as (x, y, z, 0).
            V4 normal = r0 * n[0] + r1 * n[1] + r2 * n[2];
            const float lengthSq =
                normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
            // A zero-length normal is written unchanged instead of being divided by zero.
            if (lengthSq > 0.0f) {
                normal *= 1.0f / std::sqrt(lengthSq);
            }
            std::memcpy(out + targetLayout.normal, &normal, 3 * sizeof(float));
        }
    }
}

}  // namespace anim
