#pragma once
// Software skinning: each vertex's position and normal blended from the bone
// matrices that move it.
//
// For vertex v with influences (b_i, w_i):
//   M        = sum of w_i × bone[b_i]   (the bone matrices blended first, so a
//              vertex costs one blend per influence and one transform)
//   position = p × M                    (p as (x, y, z, 1))
//   normal   = normalise(n × M)         (n as (x, y, z, 0))
// Weights are taken as they are given (not renormalised), as the weights of
// a skin are meant to sum to 1.

#include <cstdint>
#include <span>
#include <vector>

#include "gfx/math/Matrix.h"

namespace anim {

// The influences of a mesh's vertices, in compressed rows: vertex v is moved
// by entries first[v] .. first[v + 1] - 1 of bone and weight.
struct SkinInfluences {
    std::vector<uint32_t> first;  // VertexCount() + 1 entries, first[0] = 0
    std::vector<uint32_t> bone;   // index into the bone matrices
    std::vector<float> weight;

    uint32_t VertexCount() const {
        return first.empty() ? 0 : static_cast<uint32_t>(first.size() - 1);
    }
    uint32_t InfluenceCount() const { return static_cast<uint32_t>(bone.size()); }
    // The most influences any vertex has.
    uint32_t MaxPerVertex() const;
};

// An affine bone matrix laid out for blending: rows 0, 1, 2 and the
// translation row, four floats each (the fourth of each unused).
struct alignas(16) SkinMatrix {
    float row[4][4];
};

SkinMatrix ToSkinMatrix(const gfx::Matrix& m);

// Where the position (three floats) and the normal (three floats, or none)
// lie in a vertex record.
struct SkinLayout {
    uint32_t stride = 0;
    uint32_t position = 0;
    int32_t normal = -1;  // byte offset, -1 without normals
};

// Writes the skinned position (and normal, when both layouts have one) of
// every vertex of influences from the records at source into the records at
// target; nothing else of the target records changes. Every bone index must
// be below bones.size(); source and target hold VertexCount() records each.
void SkinVertices(const SkinInfluences& influences, std::span<const SkinMatrix> bones,
                  const uint8_t* source, const SkinLayout& sourceLayout, uint8_t* target,
                  const SkinLayout& targetLayout);

}  // namespace anim
