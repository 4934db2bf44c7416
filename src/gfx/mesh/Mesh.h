#pragma once
// A triangle mesh in system memory, shaped like the utility-library mesh the
// engine was written against:
//
// - vertices: VertexCount() records of Layout().stride bytes in the layout of
//   an FVF code (Fvf.h), read and written through the typed accessors or as
//   raw bytes;
// - faces: FaceCount() triangles of three vertex indices each, clockwise when
//   seen from the front (the normal of face (a, b, c) is Cross(b − a, c − a));
//   indices are 16-bit unless the options hold kMesh32Bit (kept as 32-bit
//   numbers here; IndexBufferBytes packs them for a device);
// - one attribute id per face: the subset the face is drawn with;
// - the attribute table: after AttributeSort, one AttributeRange per subset
//   with its faces contiguous;
// - adjacency (optional): three entries per face, the face across the edge
//   from corner k to corner k + 1, kNoNeighbour where there is none.
//
// Loaders build a mesh with Create, fill vertices, indices and attributes, and
// then usually call AttributeSort and GenerateAdjacency.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/math/Vector.h"
#include "gfx/mesh/Fvf.h"
#include "platform/Colour.h"

namespace gfx {

// Mesh option bits with the original values; only kMesh32Bit changes what the
// mesh holds, the pool and usage bits are kept for the device to read.
inline constexpr uint32_t kMesh32Bit = 0x001;
inline constexpr uint32_t kMeshVbSystemMem = 0x010;
inline constexpr uint32_t kMeshVbManaged = 0x020;
inline constexpr uint32_t kMeshVbWriteOnly = 0x040;
inline constexpr uint32_t kMeshVbDynamic = 0x080;
inline constexpr uint32_t kMeshIbSystemMem = 0x100;
inline constexpr uint32_t kMeshIbManaged = 0x200;
inline constexpr uint32_t kMeshIbWriteOnly = 0x400;
inline constexpr uint32_t kMeshIbDynamic = 0x800;
inline constexpr uint32_t kMeshSystemMem = 0x110;
inline constexpr uint32_t kMeshManaged = 0x220;
inline constexpr uint32_t kMeshWriteOnly = 0x440;
inline constexpr uint32_t kMeshDynamic = 0x880;

inline constexpr uint32_t kNoNeighbour = 0xffffffffu;

// The most faces and vertices a mesh may have (16 M each); loaders check the
// counts a file claims against the bytes it holds before creating a mesh.
inline constexpr uint32_t kMaxMeshFaces = 1u << 24;
inline constexpr uint32_t kMaxMeshVertices = 1u << 24;

// One subset of an attribute-sorted mesh (20 bytes as stored: five 32-bit words
// in this order). Faces faceStart..faceStart+faceCount−1 carry attributeId and
// use only vertices vertexStart..vertexStart+vertexCount−1.
struct AttributeRange {
    uint32_t attributeId = 0;
    uint32_t faceStart = 0;
    uint32_t faceCount = 0;
    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
    bool operator==(const AttributeRange&) const = default;
};

// The material of one subset as a mesh file gives it: colours as RGBA floats,
// specular power, and the texture file name ("" for none) as written in the file.
struct MeshMaterial {
    platform::ColourF diffuse;
    platform::ColourF ambient;
    platform::ColourF specular;
    platform::ColourF emissive;
    float power = 0.0f;
    std::string textureFile;
    bool operator==(const MeshMaterial&) const = default;
};

// Bounds of the vertex positions: the box, its centre and size, and the
// radius as the largest distance of a vertex from the mesh origin (not from
// the centre). All zero for a mesh without vertices.
struct MeshBounds {
    Vec3 minimum;
    Vec3 maximum;
    Vec3 centre;
    Vec3 size;
    float radius = 0.0f;
};

// The nearest face a ray meets.
struct MeshHit {
    uint32_t face = 0;
    float u = 0.0f;  // barycentric weights of the face's second and third vertex
    float v = 0.0f;
    float distance = 0.0f;  // in units of the ray direction's length
    uint32_t hitCount = 0;  // faces met along the whole ray
};

class Mesh {
public:
    Mesh() = default;

    // A zeroed mesh, attributes 0, no attribute table. Fails (nothing) for an
    // FVF code without a position or with more than eight sets, a pre-transformed
    // (XYZRHW) code, counts above kMaxMeshFaces / kMaxMeshVertices, or a
    // 16-bit mesh with more than 65535 vertices.
    static std::optional<Mesh> Create(uint32_t faceCount, uint32_t vertexCount, uint32_t options,
                                      uint32_t fvf);
    // The same with the faces given: three indices per face and one attribute
    // each (fails when the counts disagree). The vertices start zeroed.
    static std::optional<Mesh> CreateWithFaces(uint32_t vertexCount, std::vector<uint32_t> indices,
                                               std::vector<uint32_t> attributes, uint32_t options,
                                               uint32_t fvf);

    uint32_t GetFvf() const { return m_fvf; }
    const FvfLayout& Layout() const { return m_layout; }
    uint32_t Stride() const { return static_cast<uint32_t>(m_layout.stride); }
    uint32_t Options() const { return m_options; }
    bool Uses32BitIndices() const { return (m_options & kMesh32Bit) != 0; }
    uint32_t VertexCount() const { return m_vertexCount; }
    uint32_t FaceCount() const { return m_faceCount; }

    // Raw vertex records, VertexCount() × Stride() bytes.
    std::span<uint8_t> VertexBytes() { return m_vertices; }
    std::span<const uint8_t> VertexBytes() const { return m_vertices; }

    // Typed access to vertex v < VertexCount(). Getters of missing elements
    // answer zero; setters of missing elements do nothing.
    Vec3 Position(uint32_t v) const;
    void SetPosition(uint32_t v, const Vec3& p);
    Vec3 Normal(uint32_t v) const;
    void SetNormal(uint32_t v, const Vec3& n);
    uint32_t Diffuse(uint32_t v) const;
    void SetDiffuse(uint32_t v, uint32_t argb);
    uint32_t Specular(uint32_t v) const;
    void SetSpecular(uint32_t v, uint32_t argb);
    float BlendWeight(uint32_t v, int i) const;
    void SetBlendWeight(uint32_t v, int i, float w);
    // Texture coordinates of one set; components beyond the set's size read 0
    // and are not written.
    Vec4 TexCoord(uint32_t v, int set) const;
    void SetTexCoord(uint32_t v, int set, const Vec4& t);
    void SetTexCoord(uint32_t v, int set, const Vec2& t) {
        SetTexCoord(v, set, Vec4(t.x, t.y, 0, 0));
    }

    // Three vertex indices per face.
    std::span<uint32_t> Indices() { return m_indices; }
    std::span<const uint32_t> Indices() const { return m_indices; }
    uint32_t Index(uint32_t face, int corner) const { return m_indices[face * 3 + corner]; }
    void SetFace(uint32_t face, uint32_t a, uint32_t b, uint32_t c);
    // The index buffer as a device takes it: little-endian 16- or 32-bit.
    std::vector<uint8_t> IndexBufferBytes() const;
    // True when every index is below VertexCount().
    bool IndicesValid() const;

    std::span<uint32_t> Attributes() { return m_attributes; }
    std::span<const uint32_t> Attributes() const { return m_attributes; }

    const std::vector<AttributeRange>& AttributeTable() const { return m_attributeTable; }
    void SetAttributeTable(std::vector<AttributeRange> table) {
        m_attributeTable = std::move(table);
    }
    // The face runs drawn for one subset: the table's entries for it when the
    // mesh has a table, else every run of consecutive faces with that attribute.
    // Vertex ranges are exact (smallest index, count up to the largest).
    std::vector<AttributeRange> SubsetRanges(uint32_t attributeId) const;

    const std::vector<uint32_t>& Adjacency() const { return m_adjacency; }
    void SetAdjacency(std::vector<uint32_t> adjacency) { m_adjacency = std::move(adjacency); }
    // Faces sharing an edge (in opposite directions) become neighbours;
    // vertices whose positions differ by at most epsilon per axis count as one.
    void GenerateAdjacency(float epsilon);

    // A copy in another vertex format: elements both formats have are copied
    // (texture sets by number, as many components as both hold), new ones are
    // zero. Faces, attributes, table and adjacency are kept. kMesh32Bit in
    // options chooses the index width (nothing when 16 bits cannot hold it).
    std::optional<Mesh> CloneFvf(uint32_t options, uint32_t fvf) const;

    // Per-vertex normals: the sum over the faces using a vertex of their
    // unnormalised face normals (so larger faces weigh more), normalised.
    // False when the format has no normal.
    bool ComputeNormals();

    // Sorts faces by attribute id (keeping their order within a subset),
    // renumbers vertices in order of first use by the sorted faces (unused
    // ones last), remaps adjacency, and builds the attribute table. The remaps
    // say, for each new face / vertex, which old one it is.
    void AttributeSort(std::vector<uint32_t>* faceRemap = nullptr,
                       std::vector<uint32_t>* vertexRemap = nullptr);

    MeshBounds ComputeBounds() const;

    // The nearest face hit by origin + t × direction (t ≥ 0), either side.
    std::optional<MeshHit> Intersect(const Vec3& origin, const Vec3& direction) const;
    // Whether any face meets the ray at a distance above 0 and below limit
    // (stops at the first such face).
    bool HitsBefore(const Vec3& origin, const Vec3& direction, float limit) const;

private:
    uint8_t* VertexAt(uint32_t v) { return &m_vertices[static_cast<size_t>(v) * m_layout.stride]; }
    const uint8_t* VertexAt(uint32_t v) const {
        return &m_vertices[static_cast<size_t>(v) * m_layout.stride];
    }

    uint32_t m_fvf = 0;
    FvfLayout m_layout;
    uint32_t m_options = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_faceCount = 0;
    std::vector<uint8_t> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<uint32_t> m_attributes;
    std::vector<AttributeRange> m_attributeTable;
    std::vector<uint32_t> m_adjacency;
};

// A box centred on the origin: width along x, height along y, depth along z;
// 6 faces of 2 triangles with their own 4 vertices each (24 vertices, 12
// faces), FVF XYZ | NORMAL, normals pointing out, 16-bit indices, attribute 0.
// Nothing for a negative or non-finite size.
std::optional<Mesh> CreateBox(float width, float height, float depth);

// Tangents of texture set texSet of `in` written into `out`, which must have
// the same vertex and face counts (a clone of `in`): the direction of growing
// u into set uSet and, when vSet ≥ 0, of growing v into vSet, as three floats
// (fewer if the set is smaller). Per face from its positions and texture
// coordinates, summed per vertex, made orthogonal to the vertex normal when
// `out` has normals, normalised. With wrap, texture coordinate differences
// along an edge are taken the short way round (a jump from 0.9 to 0.1 is +0.2),
// except along an axis where that would flatten the face (one spanning 0 to 1).
// False (and `out` unchanged) when the counts differ, a set is missing, or
// `in` has no texture set texSet.
bool ComputeTangent(const Mesh& in, int texSet, Mesh& out, int uSet, int vSet, bool wrap);

}  // namespace gfx
