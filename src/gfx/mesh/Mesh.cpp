/*
 * Holds a triangle mesh as one byte array of vertices laid out by an FvfLayout, three 32-bit
 * indices and one attribute id per face, plus an optional attribute table and per-edge adjacency.
 * Create and CreateWithFaces check the format and counts and zero the vertex bytes, and the
 * element accessors then read and write at the layout's offsets. GenerateAdjacency welds nearby
 * positions and links faces through opposite edges. AttributeSort reorders faces and vertices by
 * attribute and rebuilds the table that SubsetRanges prefers to a scan. Most face loops skip faces
 * whose indices are out of range instead of failing.
 */
#include "gfx/mesh/Mesh.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

#include "gfx/math/Intersect.h"

namespace gfx {

namespace {

// The most vertices a mesh may have without kMesh32Bit, which is the range of a 16-bit index.
constexpr uint32_t k16BitVertexLimit = 65535;

// memcpy lets a value sit at any byte offset of the vertex array, where a cast pointer could be
// misaligned.
float LoadFloat(const uint8_t* at) {
    float v;
    std::memcpy(&v, at, 4);
    return v;
}
void StoreFloat(uint8_t* at, float v) {
    std::memcpy(at, &v, 4);
}
uint32_t LoadWord(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}
void StoreWord(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}

Vec3 LoadVec3(const uint8_t* at) {
    return {LoadFloat(at), LoadFloat(at + 4), LoadFloat(at + 8)};
}
void StoreVec3(uint8_t* at, const Vec3& v) {
    StoreFloat(at, v.x);
    StoreFloat(at + 4, v.y);
    StoreFloat(at + 8, v.z);
}

// Shared by Create and CreateWithFaces. The format must be valid and untransformed (XYZRHW is
// refused), and the counts must be within the mesh limits. Past 65535 vertices kMesh32Bit is
// required, so 70000 vertices without it fails.
bool MeshShapeAllowed(const FvfLayout& layout, size_t faceCount, uint32_t vertexCount,
                      uint32_t options) {
    return layout.valid && !layout.transformed && faceCount <= kMaxMeshFaces &&
           vertexCount <= kMaxMeshVertices &&
           ((options & kMesh32Bit) || vertexCount <= k16BitVertexLimit);
}

}  // namespace

// The counts are checked before the index vector is allocated, so an oversized faceCount fails
// before faceCount*3 zeros are built. Every face starts as (0,0,0) with attribute 0.
std::optional<Mesh> Mesh::Create(uint32_t faceCount, uint32_t vertexCount, uint32_t options,
                                 uint32_t fvf) {
    if (!MeshShapeAllowed(FvfLayout::From(fvf), faceCount, vertexCount, options)) {
        return std::nullopt;
    }
    return CreateWithFaces(vertexCount,
                           std::vector<uint32_t>(static_cast<size_t>(faceCount) * 3, 0),
                           std::vector<uint32_t>(faceCount, 0), options, fvf);
}

std::optional<Mesh> Mesh::CreateWithFaces(uint32_t vertexCount, std::vector<uint32_t> indices,
                                          std::vector<uint32_t> attributes, uint32_t options,
                                          uint32_t fvf) {
    // The face count comes from the attribute vector, and indices must hold exactly three entries
    // per face. The vertex bytes start zeroed, so each element reads 0 until it is set.
    const FvfLayout layout = FvfLayout::From(fvf);
    const size_t faceCount = attributes.size();
    if (!MeshShapeAllowed(layout, faceCount, vertexCount, options) ||
        indices.size() != faceCount * 3) {
        return std::nullopt;
    }
    Mesh mesh;
    mesh.m_fvf = fvf;
    mesh.m_layout = layout;
    mesh.m_options = options;
    mesh.m_vertexCount = vertexCount;
    mesh.m_faceCount = static_cast<uint32_t>(faceCount);
    mesh.m_vertices.assign(static_cast<size_t>(vertexCount) * layout.stride, 0);
    mesh.m_indices = std::move(indices);
    mesh.m_attributes = std::move(attributes);
    return mesh;
}

Vec3 Mesh::Position(uint32_t v) const {
    assert(v < m_vertexCount);
    return LoadVec3(VertexAt(v));
}

void Mesh::SetPosition(uint32_t v, const Vec3& p) {
    assert(v < m_vertexCount);
    StoreVec3(VertexAt(v), p);
}

Vec3 Mesh::Normal(uint32_t v) const {
    assert(v < m_vertexCount);
    // An absent element reads as zero and writes to it are dropped, so any accessor can be used on
    // any format.
    return m_layout.normal == FvfLayout::kAbsent ? Vec3{} : LoadVec3(VertexAt(v) + m_layout.normal);
}

void Mesh::SetNormal(uint32_t v, const Vec3& n) {
    assert(v < m_vertexCount);
    if (m_layout.normal != FvfLayout::kAbsent) {
        StoreVec3(VertexAt(v) + m_layout.normal, n);
    }
}

uint32_t Mesh::Diffuse(uint32_t v) const {
    assert(v < m_vertexCount);
    // Colours are stored as raw A8R8G8B8 words.
    return m_layout.diffuse == FvfLayout::kAbsent ? 0 : LoadWord(VertexAt(v) + m_layout.diffuse);
}

void Mesh::SetDiffuse(uint32_t v, uint32_t argb) {
    assert(v < m_vertexCount);
    if (m_layout.diffuse != FvfLayout::kAbsent) {
        StoreWord(VertexAt(v) + m_layout.diffuse, argb);
    }
}

uint32_t Mesh::Specular(uint32_t v) const {
    assert(v < m_vertexCount);
    return m_layout.specular == FvfLayout::kAbsent ? 0 : LoadWord(VertexAt(v) + m_layout.specular);
}

void Mesh::SetSpecular(uint32_t v, uint32_t argb) {
    assert(v < m_vertexCount);
    if (m_layout.specular != FvfLayout::kAbsent) {
        StoreWord(VertexAt(v) + m_layout.specular, argb);
    }
}

float Mesh::BlendWeight(uint32_t v, int i) const {
    assert(v < m_vertexCount);
    // Blend weights follow the 12-byte position directly. An index outside 0..blendWeights-1 reads
    // 0 and is never written.
    return i >= 0 && i < m_layout.blendWeights ? LoadFloat(VertexAt(v) + 12 + 4 * i) : 0.0f;
}

void Mesh::SetBlendWeight(uint32_t v, int i, float w) {
    assert(v < m_vertexCount);
    if (i >= 0 && i < m_layout.blendWeights) {
        StoreFloat(VertexAt(v) + 12 + 4 * i, w);
    }
}

// Only texSize[set] floats are stored and the remaining components read 0, so a two-float set
// gives (u, v, 0, 0); an unknown set gives all zeros.
Vec4 Mesh::TexCoord(uint32_t v, int set) const {
    assert(v < m_vertexCount);
    float c[4] = {};
    if (set >= 0 && set < m_layout.texSets) {
        const uint8_t* at = VertexAt(v) + m_layout.texOffset[set];
        for (int i = 0; i < m_layout.texSize[set]; ++i) {
            c[i] = LoadFloat(at + 4 * i);
        }
    }
    return {c[0], c[1], c[2], c[3]};
}

// Only the first texSize[set] components of t are written; the others are dropped, and an unknown
// set is ignored.
void Mesh::SetTexCoord(uint32_t v, int set, const Vec4& t) {
    assert(v < m_vertexCount);
    if (set < 0 || set >= m_layout.texSets) {
        return;
    }
    const float c[4] = {t.x, t.y, t.z, t.w};
    uint8_t* at = VertexAt(v) + m_layout.texOffset[set];
    for (int i = 0; i < m_layout.texSize[set]; ++i) {
        StoreFloat(at + 4 * i, c[i]);
    }
}

// Indices are not checked against the vertex count here; IndicesValid reports them, and the face
// loops skip them.
void Mesh::SetFace(uint32_t face, uint32_t a, uint32_t b, uint32_t c) {
    assert(face < m_faceCount);
    m_indices[face * 3] = a;
    m_indices[face * 3 + 1] = b;
    m_indices[face * 3 + 2] = c;
}

// Packs the indices little-endian at 2 or 4 bytes each. At 2 bytes only the low 16 bits of an
// index are kept, so 0x12345 becomes 0x2345.
std::vector<uint8_t> Mesh::IndexBufferBytes() const {
    const size_t width = Uses32BitIndices() ? 4 : 2;
    std::vector<uint8_t> bytes(m_indices.size() * width);
    for (size_t i = 0; i < m_indices.size(); ++i) {
        for (size_t b = 0; b < width; ++b) {
            bytes[i * width + b] = static_cast<uint8_t>(m_indices[i] >> (8 * b));
        }
    }
    return bytes;
}

bool Mesh::IndicesValid() const {
    return std::all_of(m_indices.begin(), m_indices.end(),
                       [&](uint32_t i) { return i < m_vertexCount; });
}

// With an attribute table, its entries for this id are returned as stored, minus empty entries and
// entries running past the face count. The second bound is written as a subtraction so
// faceStart+faceCount cannot overflow. Without a table, each run of consecutive faces carrying the
// id becomes one range.
std::vector<AttributeRange> Mesh::SubsetRanges(uint32_t attributeId) const {
    std::vector<AttributeRange> ranges;
    // A run's vertex span runs from its lowest to its highest index, so indices 4..9 give start 4
    // and count 6. Runs are never empty, so lo<=hi always holds.
    auto addRun = [&](uint32_t start, uint32_t count) {
        AttributeRange r{attributeId, start, count, 0, 0};
        uint32_t lo = UINT32_MAX, hi = 0;
        for (uint32_t i = start * 3; i < (start + count) * 3; ++i) {
            lo = std::min(lo, m_indices[i]);
            hi = std::max(hi, m_indices[i]);
        }
        if (lo <= hi) {
            r.vertexStart = lo;
            r.vertexCount = hi - lo + 1;
        }
        ranges.push_back(r);
    };
    if (!m_attributeTable.empty()) {
        for (const AttributeRange& entry : m_attributeTable) {
            if (entry.attributeId == attributeId && entry.faceCount > 0 &&
                entry.faceStart <= m_faceCount &&
                entry.faceCount <= m_faceCount - entry.faceStart) {
                ranges.push_back(entry);
            }
        }
        return ranges;
    }
    uint32_t face = 0;
    while (face < m_faceCount) {
        if (m_attributes[face] != attributeId) {
            ++face;
            continue;
        }
        uint32_t start = face;
        while (face < m_faceCount && m_attributes[face] == attributeId) {
            ++face;
        }
        addRun(start, face - start);
    }
    return ranges;
}

// Two stages: a union-find welds vertices whose positions lie within epsilon of each other, then
// faces are linked through shared edges between welded vertices. It rebuilds m_adjacency with one
// neighbour face per edge.
void Mesh::GenerateAdjacency(float epsilon) {
    // Point representatives: each vertex maps to the lowest-numbered vertex of
    // its group, vertices joining a group through pairs whose positions differ
    // by at most epsilon on every axis (chains of pairs included).
    std::vector<uint32_t> rep(m_vertexCount);
    std::iota(rep.begin(), rep.end(), 0u);
    // Find with path halving: each step points v at its grandparent, which keeps chains short.
    auto find = [&](uint32_t v) {
        while (rep[v] != v) {
            v = rep[v] = rep[rep[v]];
        }
        return v;
    };
    // The smaller root always wins, so each group's root is its lowest-numbered vertex, as the
    // representative rule requires.
    auto join = [&](uint32_t a, uint32_t b) {
        a = find(a);
        b = find(b);
        if (a != b) {
            rep[std::max(a, b)] = std::min(a, b);
        }
    };
    // A negative or NaN epsilon joins nothing, nor does a coordinate that is
    // not finite (its difference to anything is NaN or infinite).
    if (epsilon >= 0.0f && m_vertexCount > 1) {
        std::vector<Vec3> positions(m_vertexCount);
        std::vector<uint32_t> order;
        order.reserve(m_vertexCount);
        // The largest finite coordinate magnitude, used below to set the minimum cell width.
        double largest = 0.0;
        for (uint32_t v = 0; v < m_vertexCount; ++v) {
            const Vec3 p = Position(v);
            positions[v] = p;
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
                order.push_back(v);
                largest = std::max({largest, std::fabs(static_cast<double>(p.x)),
                                    std::fabs(static_cast<double>(p.y)),
                                    std::fabs(static_cast<double>(p.z))});
            }
        }
        // Equal positions join at once, and only one of them goes on.
        auto less = [&](uint32_t a, uint32_t b) {
            const Vec3& p = positions[a];
            const Vec3& q = positions[b];
            return p.x != q.x ? p.x < q.x : (p.y != q.y ? p.y < q.y : p.z < q.z);
        };
        // Lexicographic order puts equal positions next to each other, so one pass comparing
        // neighbours finds every exact duplicate.
        std::sort(order.begin(), order.end(), less);
        std::vector<uint32_t> distinct;
        for (uint32_t v : order) {
            if (!distinct.empty() && positions[distinct.back()] == positions[v]) {
                join(distinct.back(), v);
            } else {
                distinct.push_back(v);
            }
        }
        // A grid of cells a little wider than epsilon: a pair within epsilon,
        // rounding included, lies in the same or neighbouring cells. Cells
        // never get so narrow that their numbers lose precision.
        double cellSize = std::max(static_cast<double>(epsilon) * (1.0 + 1e-5), largest * 0x1p-30);
        if (!(cellSize > 0.0)) {
            cellSize = 1.0;
        }
        // The cell coordinates are 64-bit integers; Key compares them lexicographically, both for
        // sorting and for lookup.
        struct Cell {
            int64_t x, y, z;
            uint32_t v;
            auto Key() const { return std::tie(x, y, z); }
        };
        std::vector<Cell> cells;
        cells.reserve(distinct.size());
        for (uint32_t v : distinct) {
            const Vec3& p = positions[v];
            cells.push_back({static_cast<int64_t>(std::floor(p.x / cellSize)),
                             static_cast<int64_t>(std::floor(p.y / cellSize)),
                             static_cast<int64_t>(std::floor(p.z / cellSize)), v});
        }
        // Sorting by key gathers the points of each occupied cell into one contiguous block.
        std::sort(cells.begin(), cells.end(),
                  [](const Cell& a, const Cell& b) { return a.Key() < b.Key(); });
        std::vector<size_t> begins;  // where each occupied cell starts in cells, then the end
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i == 0 || cells[i].Key() != cells[i - 1].Key()) {
                begins.push_back(i);
            }
        }
        const size_t occupied = begins.size();
        // With the end sentinel, begins[c+1] bounds every cell, including the last one.
        begins.push_back(cells.size());
        auto within = [&](uint32_t a, uint32_t b) {
            const Vec3& p = positions[a];
            const Vec3& q = positions[b];
            return std::fabs(q.x - p.x) <= epsilon && std::fabs(q.y - p.y) <= epsilon &&
                   std::fabs(q.z - p.z) <= epsilon;
        };
        // The distance test is skipped when both vertices are already in one group.
        auto tryPair = [&](uint32_t a, uint32_t b) {
            if (find(a) != find(b) && within(a, b)) {
                join(a, b);
            }
        };
        // For each cell, every pair inside it is tested, then every pair with the up to 13
        // neighbour cells whose key is larger. Each neighbouring pair of cells is therefore
        // visited once.
        for (size_t c = 0; c < occupied; ++c) {
            const size_t first = begins[c], last = begins[c + 1];
            for (size_t i = first; i < last; ++i) {
                for (size_t j = i + 1; j < last; ++j) {
                    tryPair(cells[i].v, cells[j].v);
                }
            }
            // Neighbours after this cell in key order; those before visited it.
            const Cell& here = cells[first];
            for (int64_t dx = -1; dx <= 1; ++dx) {
                for (int64_t dy = -1; dy <= 1; ++dy) {
                    for (int64_t dz = -1; dz <= 1; ++dz) {
                        const auto key = std::make_tuple(here.x + dx, here.y + dy, here.z + dz);
                        if (key <= here.Key()) {
                            continue;
                        }
                        // The search covers only the cell starts after c, since larger keys can
                        // only lie there. A miss, or a different key, means that neighbour cell is
                        // empty.
                        auto found = std::lower_bound(
                            begins.begin() + static_cast<ptrdiff_t>(c + 1),
                            begins.begin() + static_cast<ptrdiff_t>(occupied), key,
                            [&](size_t at, const auto& k) { return cells[at].Key() < k; });
                        if (found == begins.begin() + static_cast<ptrdiff_t>(occupied) ||
                            cells[*found].Key() != key) {
                            continue;
                        }
                        // found+1 is in range even for the last occupied cell, because of the
                        // sentinel.
                        const size_t otherLast = *(found + 1);
                        for (size_t i = first; i < last; ++i) {
                            for (size_t j = *found; j < otherLast; ++j) {
                                tryPair(cells[i].v, cells[j].v);
                            }
                        }
                    }
                }
            }
        }
    }
    // Directed edges by their end points' representatives.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edges;
    // A face with any index out of range takes no part and keeps kNoNeighbour on all three edges.
    auto valid = [&](uint32_t face) {
        for (int k = 0; k < 3; ++k) {
            if (Index(face, k) >= m_vertexCount) {
                return false;
            }
        }
        return true;
    };
    for (uint32_t face = 0; face < m_faceCount; ++face) {
        if (!valid(face)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            uint32_t a = find(Index(face, k)), b = find(Index(face, (k + 1) % 3));
            // Edge k runs from corner k to corner (k+1)%3. emplace keeps the first face for a
            // directed edge, so a later face with the same directed edge is not recorded.
            edges.emplace(std::make_pair(a, b), face);
        }
    }
    m_adjacency.assign(static_cast<size_t>(m_faceCount) * 3, kNoNeighbour);
    for (uint32_t face = 0; face < m_faceCount; ++face) {
        if (!valid(face)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            uint32_t a = find(Index(face, k)), b = find(Index(face, (k + 1) % 3));
            // A neighbour holds the same edge in the opposite direction, as two consistently wound
            // triangles do: a face with edge (3,7) pairs with the face holding (7,3). A face is
            // never its own neighbour, which could otherwise happen when both ends of an edge weld
            // into one point.
            auto it = edges.find({b, a});
            if (it != edges.end() && it->second != face) {
                m_adjacency[face * 3 + k] = it->second;
            }
        }
    }
}

// Builds a mesh with the same counts in another format, then copies element by element. The
// position is always copied. Blend weights, normal, point size, colours and texture sets are
// copied only where both formats have them, cut to the smaller size, and elements new to the
// target stay zero. Topology, attribute table and adjacency are copied unchanged.
std::optional<Mesh> Mesh::CloneFvf(uint32_t options, uint32_t fvf) const {
    auto clone = Create(m_faceCount, m_vertexCount, options, fvf);
    if (!clone) {
        return std::nullopt;
    }
    const FvfLayout& to = clone->m_layout;
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        const uint8_t* src = VertexAt(v);
        uint8_t* dst = clone->VertexAt(v);
        std::memcpy(dst, src, 12);
        const int weights = std::min(m_layout.blendWeights, to.blendWeights);
        std::memcpy(dst + 12, src + 12, 4 * static_cast<size_t>(weights));
        auto copy = [&](int from, int into, size_t bytes) {
            if (from != FvfLayout::kAbsent && into != FvfLayout::kAbsent) {
                std::memcpy(dst + into, src + from, bytes);
            }
        };
        copy(m_layout.normal, to.normal, 12);
        copy(m_layout.pointSize, to.pointSize, 4);
        copy(m_layout.diffuse, to.diffuse, 4);
        copy(m_layout.specular, to.specular, 4);
        for (int set = 0; set < std::min(m_layout.texSets, to.texSets); ++set) {
            const int floats = std::min(m_layout.texSize[set], to.texSize[set]);
            copy(m_layout.texOffset[set], to.texOffset[set], 4 * static_cast<size_t>(floats));
        }
    }
    clone->m_indices = m_indices;
    clone->m_attributes = m_attributes;
    clone->m_attributeTable = m_attributeTable;
    clone->m_adjacency = m_adjacency;
    return clone;
}

// Area-weighted vertex normals: each face's unnormalised cross product, whose length is twice its
// area, is added to its three corners and the sums are normalised. For corners a,b,c the direction
// is (b-a)x(c-a), so winding decides the side. Returns false when the format has no normal.
bool Mesh::ComputeNormals() {
    if (m_layout.normal == FvfLayout::kAbsent) {
        return false;
    }
    std::vector<Vec3> sums(m_vertexCount);
    for (uint32_t face = 0; face < m_faceCount; ++face) {
        const uint32_t a = Index(face, 0), b = Index(face, 1), c = Index(face, 2);
        if (a >= m_vertexCount || b >= m_vertexCount || c >= m_vertexCount) {
            continue;
        }
        const Vec3 pa = Position(a);
        const Vec3 n = Cross(Position(b) - pa, Position(c) - pa);
        sums[a] += n;
        sums[b] += n;
        sums[c] += n;
    }
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        SetNormal(v, Normalize(sums[v]));
    }
    return true;
}

// Stably sorts faces by attribute id, then renumbers vertices in order of first use by the sorted
// faces, so each subset's vertices form a compact block. Example: faces with ids 1,0 become faces
// 0,1 in swapped order.
void Mesh::AttributeSort(std::vector<uint32_t>* faceRemap, std::vector<uint32_t>* vertexRemap) {
    std::vector<uint32_t> faces(m_faceCount);
    std::iota(faces.begin(), faces.end(), 0u);
    std::stable_sort(faces.begin(), faces.end(),
                     [&](uint32_t a, uint32_t b) { return m_attributes[a] < m_attributes[b]; });
    // New vertex numbers in order of first use; unused vertices keep their order at the end.
    std::vector<uint32_t> newOfOld(m_vertexCount, kNoNeighbour);
    std::vector<uint32_t> oldOfNew;
    oldOfNew.reserve(m_vertexCount);
    for (uint32_t face : faces) {
        for (int k = 0; k < 3; ++k) {
            uint32_t v = Index(face, k);
            if (v < m_vertexCount && newOfOld[v] == kNoNeighbour) {
                newOfOld[v] = static_cast<uint32_t>(oldOfNew.size());
                oldOfNew.push_back(v);
            }
        }
    }
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        if (newOfOld[v] == kNoNeighbour) {
            newOfOld[v] = static_cast<uint32_t>(oldOfNew.size());
            oldOfNew.push_back(v);
        }
    }

    std::vector<uint8_t> vertices(m_vertices.size());
    const size_t stride = static_cast<size_t>(m_layout.stride);
    // New vertex v takes the bytes of old vertex oldOfNew[v].
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        std::memcpy(&vertices[v * stride], &m_vertices[oldOfNew[v] * stride], stride);
    }
    // The inverse of faces, needed to renumber the neighbour faces stored in the adjacency.
    std::vector<uint32_t> newFaceOfOld(m_faceCount);
    for (uint32_t i = 0; i < m_faceCount; ++i) {
        newFaceOfOld[faces[i]] = i;
    }
    std::vector<uint32_t> indices(m_indices.size());
    std::vector<uint32_t> attributes(m_faceCount);
    std::vector<uint32_t> adjacency;
    // Adjacency is remapped only when it holds three entries per face; otherwise m_adjacency is
    // left untouched.
    const bool hasAdjacency = m_adjacency.size() == m_indices.size();
    if (hasAdjacency) {
        adjacency.resize(m_adjacency.size());
    }
    for (uint32_t i = 0; i < m_faceCount; ++i) {
        const uint32_t old = faces[i];
        attributes[i] = m_attributes[old];
        for (int k = 0; k < 3; ++k) {
            uint32_t v = m_indices[old * 3 + k];
            // Indices out of range stay as they were: they belong to no vertex.
            indices[i * 3 + k] = v < m_vertexCount ? newOfOld[v] : v;
            if (hasAdjacency) {
                uint32_t n = m_adjacency[old * 3 + k];
                adjacency[i * 3 + k] = n < m_faceCount ? newFaceOfOld[n] : kNoNeighbour;
            }
        }
    }
    m_vertices = std::move(vertices);
    m_indices = std::move(indices);
    m_attributes = std::move(attributes);
    if (hasAdjacency) {
        m_adjacency = std::move(adjacency);
    }

    // Rebuilds the table from the sorted runs, one entry per attribute id since sorting made each
    // id's faces contiguous. The vertex span covers valid indices only, and a run with none gets
    // start 0 and count 0.
    m_attributeTable.clear();
    uint32_t face = 0;
    while (face < m_faceCount) {
        AttributeRange range{m_attributes[face], face, 0, UINT32_MAX, 0};
        uint32_t hi = 0;
        while (face < m_faceCount && m_attributes[face] == range.attributeId) {
            for (int k = 0; k < 3; ++k) {
                uint32_t v = m_indices[face * 3 + k];
                if (v < m_vertexCount) {
                    range.vertexStart = std::min(range.vertexStart, v);
                    hi = std::max(hi, v);
                }
            }
            ++range.faceCount;
            ++face;
        }
        if (range.vertexStart == UINT32_MAX) {
            range.vertexStart = 0;
        } else {
            range.vertexCount = hi - range.vertexStart + 1;
        }
        m_attributeTable.push_back(range);
    }
    // faceRemap[new] is the old face and vertexRemap[new] is the old vertex.
    if (faceRemap != nullptr) {
        *faceRemap = std::move(faces);
    }
    if (vertexRemap != nullptr) {
        *vertexRemap = std::move(oldOfNew);
    }
}

// Computes the box, centre and size over all vertices. The radius is the largest distance from the
// origin, not from the box centre. An empty mesh returns the default bounds.
MeshBounds Mesh::ComputeBounds() const {
    MeshBounds bounds;
    if (m_vertexCount == 0) {
        return bounds;
    }
    bounds.minimum = bounds.maximum = Position(0);
    float radius2 = 0.0f;
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        const Vec3 p = Position(v);
        bounds.minimum = Minimize(bounds.minimum, p);
        bounds.maximum = Maximize(bounds.maximum, p);
        radius2 = std::max(radius2, LengthSq(p));
    }
    bounds.centre = (bounds.minimum + bounds.maximum) * 0.5f;
    bounds.size = bounds.maximum - bounds.minimum;
    bounds.radius = std::sqrt(radius2);
    return bounds;
}

// Every valid face is tested and the nearest hit by distance is kept while all hits are counted;
// hitCount is set only when there is a hit. The distance sign is not filtered here, unlike
// HitsBefore.
std::optional<MeshHit> Mesh::Intersect(const Vec3& origin, const Vec3& direction) const {
    std::optional<MeshHit> best;
    uint32_t hits = 0;
    for (uint32_t face = 0; face < m_faceCount; ++face) {
        const uint32_t a = Index(face, 0), b = Index(face, 1), c = Index(face, 2);
        if (a >= m_vertexCount || b >= m_vertexCount || c >= m_vertexCount) {
            continue;
        }
        auto hit = IntersectTriangle(Position(a), Position(b), Position(c), origin, direction);
        if (!hit) {
            continue;
        }
        ++hits;
        if (!best || hit->distance < best->distance) {
            best = MeshHit{face, hit->u, hit->v, hit->distance, 0};
        }
    }
    if (best) {
        best->hitCount = hits;
    }
    return best;
}

// Returns true at the first face found hit strictly between 0 and limit. It is not necessarily the
// nearest hit, because faces are visited in index order.
bool Mesh::HitsBefore(const Vec3& origin, const Vec3& direction, float limit) const {
    for (uint32_t face = 0; face < m_faceCount; ++face) {
        const uint32_t a = Index(face, 0), b = Index(face, 1), c = Index(face, 2);
        if (a >= m_vertexCount || b >= m_vertexCount || c >= m_vertexCount) {
            continue;
        }
        const auto hit =
            IntersectTriangle(Position(a), Position(b), Position(c), origin, direction);
        if (hit && hit->distance > 0.0f && hit->distance < limit) {
            return true;
        }
    }
    return false;
}

// Negative, NaN and infinite sizes are rejected; zero sizes are allowed and give a flat box. Each
// of the 6 sides has 4 vertices of its own so its normal stays flat, giving 24 vertices and 12
// triangles.
std::optional<Mesh> CreateBox(float width, float height, float depth) {
    if (!(width >= 0 && height >= 0 && depth >= 0) || !std::isfinite(width) ||
        !std::isfinite(height) || !std::isfinite(depth)) {
        return std::nullopt;
    }
    auto mesh = Mesh::Create(12, 24, kMeshSystemMem, Fvf::kXyz | Fvf::kNormal);
    if (!mesh) {
        return std::nullopt;
    }
    const float x = width / 2, y = height / 2, z = depth / 2;
    // Per side: the outward normal and its corners clockwise seen from outside.
    struct Side {
        Vec3 normal;
        Vec3 corners[4];
    };
    const Side sides[6] = {
        {{-1, 0, 0}, {{-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-x, -y, -z}}},
        {{0, 1, 0}, {{-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z}}},
        {{1, 0, 0}, {{x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z}}},
        {{0, -1, 0}, {{-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}}},
        {{0, 0, 1}, {{x, -y, z}, {x, y, z}, {-x, y, z}, {-x, -y, z}}},
        {{0, 0, -1}, {{-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z}}},
    };
    for (uint32_t s = 0; s < 6; ++s) {
        for (uint32_t k = 0; k < 4; ++k) {
            mesh->SetPosition(s * 4 + k, sides[s].corners[k]);
            mesh->SetNormal(s * 4 + k, sides[s].normal);
        }
        // Each quad is split along its corner 0 to corner 2 diagonal into (0,1,2) and (0,2,3),
        // keeping the corners' winding.
        mesh->SetFace(s * 2, s * 4, s * 4 + 1, s * 4 + 2);
        mesh->SetFace(s * 2 + 1, s * 4, s * 4 + 2, s * 4 + 3);
    }
    // Every attribute is 0, so the sort keeps the face and vertex order. It builds a single table
    // entry covering faces 0..11 and vertices 0..23.
    mesh->AttributeSort();
    return mesh;
}

// Per-vertex tangent (u direction) and binormal (v direction) from the positions of in and its
// texture set texSet. They are written as xyz into sets uSet and vSet of out, which must have the
// same counts, and a negative vSet skips the binormal. Normals are read from out, so they must be
// there before the call.
bool ComputeTangent(const Mesh& in, int texSet, Mesh& out, int uSet, int vSet, bool wrap) {
    const FvfLayout& layout = out.Layout();
    if (in.VertexCount() != out.VertexCount() || in.FaceCount() != out.FaceCount() || texSet < 0 ||
        texSet >= in.Layout().texSets || uSet < 0 || uSet >= layout.texSets ||
        vSet >= layout.texSets) {
        return false;
    }
    const uint32_t vertices = in.VertexCount();
    std::vector<Vec3> uSums(vertices), vSums(vertices);
    // Reduces a difference to within half a texture repeat, so 0.9 becomes -0.1 and a face
    // crossing the seam is measured the short way.
    auto delta = [](float d) { return d - std::round(d); };
    for (uint32_t face = 0; face < in.FaceCount(); ++face) {
        const uint32_t i0 = in.Index(face, 0), i1 = in.Index(face, 1), i2 = in.Index(face, 2);
        if (i0 >= vertices || i1 >= vertices || i2 >= vertices) {
            continue;
        }
        const Vec3 p0 = in.Position(i0);
        const Vec3 e1 = in.Position(i1) - p0, e2 = in.Position(i2) - p0;
        const Vec4 t0 = in.TexCoord(i0, texSet);
        const Vec4 t1 = in.TexCoord(i1, texSet), t2 = in.TexCoord(i2, texSet);
        // Solve e1 = du1·T + dv1·B, e2 = du2·T + dv2·B for T (along u) and B (along v).
        // A face spanning the whole texture (0 to 1) along an axis wraps onto
        // itself there; that axis is then taken as it stands.
        float du1 = 0, dv1 = 0, du2 = 0, dv2 = 0, det = 0;
        // Attempts wrap both axes, then only v, then only u, then neither, stopping at the first
        // nonzero determinant. Without wrap all four attempts are the same.
        for (int attempt = 0; attempt < 4 && det == 0.0f; ++attempt) {
            const bool wrapU = wrap && (attempt & 1) == 0;
            const bool wrapV = wrap && (attempt & 2) == 0;
            du1 = wrapU ? delta(t1.x - t0.x) : t1.x - t0.x;
            du2 = wrapU ? delta(t2.x - t0.x) : t2.x - t0.x;
            dv1 = wrapV ? delta(t1.y - t0.y) : t1.y - t0.y;
            dv2 = wrapV ? delta(t2.y - t0.y) : t2.y - t0.y;
            det = du1 * dv2 - du2 * dv1;
        }
        // Faces whose texture mapping is degenerate, or whose determinant overflows, add nothing.
        if (det == 0.0f || !std::isfinite(det)) {
            continue;
        }
        // Cramer's rule: T = (dv2·e1 − dv1·e2)/det and B = (du1·e2 − du2·e1)/det. The sums collect
        // these unnormalised per-face vectors.
        const float r = 1.0f / det;
        const Vec3 tangent = (e1 * dv2 - e2 * dv1) * r;
        const Vec3 binormal = (e2 * du1 - e1 * du2) * r;
        for (uint32_t v : {i0, i1, i2}) {
            uSums[v] += tangent;
            vSums[v] += binormal;
        }
    }
    const bool hasNormals = layout.normal != FvfLayout::kAbsent;
    for (uint32_t v = 0; v < vertices; ++v) {
        Vec3 t = uSums[v], b = vSums[v];
        // Each sum loses its component along the normal, so the stored vectors lie in the surface
        // plane.
        if (hasNormals) {
            const Vec3 n = Normalize(out.Normal(v));
            t = t - n * Dot(n, t);
            b = b - n * Dot(n, b);
        }
        t = Normalize(t);
        b = Normalize(b);
        // w is 0. A set with fewer than three floats keeps only the leading components.
        out.SetTexCoord(v, uSet, Vec4(t, 0.0f));
        if (vSet >= 0) {
            out.SetTexCoord(v, vSet, Vec4(b, 0.0f));
        }
    }
    return true;
}

}  // namespace gfx
