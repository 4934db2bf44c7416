/*
 * ShapeBuilder collects positions, texture coordinates and triangle indices from tube, ellipsoid,
 * dome and ribbon primitives. Build turns them into a gfx::Mesh, shifted by an origin and with
 * normals computed. Model keeps a frame tree under a named root: Add hangs translated child
 * frames, Attach builds a shape's mesh and hangs it with one material, and Write flattens the tree
 * into XFrameNode copies for a binary .x file. Model owns every mesh, and the frame nodes point
 * into that storage.
 */
#include "ModelBuilder.h"

#include <cmath>

#include "gfx/mesh/Fvf.h"

namespace content {
namespace {

constexpr float kPi = 3.14159265f;
// Every built mesh has a position, a normal and one texture-coordinate set.
constexpr uint32_t kFvf = gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::Tex(1);

}  // namespace

uint32_t ShapeBuilder::Vertex(const gfx::Vec3& position, const gfx::Vec2& uv) {
    m_positions.push_back(position);
    m_uvs.push_back(uv);
    // m_positions and m_uvs grow together, so the returned index addresses both.
    return static_cast<uint32_t>(m_positions.size() - 1);
}

void ShapeBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
    m_indices.insert(m_indices.end(), {a, b, c});
}

void ShapeBuilder::Tube(const std::vector<gfx::Vec3>& path, const std::vector<float>& radii,
                        int sides, float v0, float v1, bool capEnd) {
    // A tube needs at least two path points to have a direction; a shorter path adds nothing.
    if (path.size() < 2) {
        return;
    }
    const size_t count = path.size();
    std::vector<std::vector<uint32_t>> rings;
    for (size_t i = 0; i < count; ++i) {
        // A frame across the path: its direction, then any vector not along it.
        const gfx::Vec3 along =
            gfx::Normalize(path[std::min(i + 1, count - 1)] - path[i > 0 ? i - 1 : 0]);
        // The helper axis switches to x when the path runs nearly along y, keeping the cross
        // product away from zero length.
        const gfx::Vec3 helper =
            std::fabs(along.y) < 0.9f ? gfx::Vec3{0, 1, 0} : gfx::Vec3{1, 0, 0};
        const gfx::Vec3 side = gfx::Normalize(gfx::Cross(helper, along));
        const gfx::Vec3 other = gfx::Cross(along, side);
        // v runs evenly from v0 at the first point to v1 at the last.
        const float v = v0 + (v1 - v0) * static_cast<float>(i) / static_cast<float>(count - 1);
        std::vector<uint32_t> ring;
        // Each ring has sides + 1 vertices: the last repeats the first position with u = 1 so the
        // texture does not wrap back across the seam.
        for (int s = 0; s <= sides; ++s) {
            const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sides);
            const gfx::Vec3 p = path[i] + (side * std::cos(a) + other * std::sin(a)) *
                                              radii[std::min(i, radii.size() - 1)];
            ring.push_back(Vertex(p, {static_cast<float>(s) / static_cast<float>(sides), v}));
        }
        rings.push_back(std::move(ring));
    }
    // Neighbouring rings are joined by one quad per side.
    for (size_t i = 0; i + 1 < count; ++i) {
        for (int s = 0; s < sides; ++s) {
            const uint32_t a = rings[i][static_cast<size_t>(s)];
            const uint32_t b = rings[i][static_cast<size_t>(s + 1)];
            const uint32_t c = rings[i + 1][static_cast<size_t>(s + 1)];
            const uint32_t d = rings[i + 1][static_cast<size_t>(s)];
            Quad(a, d, c, b);
        }
    }
    if (capEnd) {
        // The cap's tip lies half the last radius beyond the end, along the last segment, and is
        // joined to the final ring by a fan.
        const gfx::Vec3 tip =
            path.back() + gfx::Normalize(path.back() - path[count - 2]) * (radii.back() * 0.5f);
        const uint32_t t = Vertex(tip, {0.5f, v1});
        for (int s = 0; s < sides; ++s) {
            Triangle(rings.back()[static_cast<size_t>(s)], rings.back()[static_cast<size_t>(s + 1)],
                     t);
        }
    }
}

void ShapeBuilder::Ellipsoid(const gfx::Vec3& centre, const gfx::Vec3& radii, int stacks,
                             int slices) {
    std::vector<std::vector<uint32_t>> rows;
    // A (stacks + 1) × (slices + 1) grid runs from the +y pole (polar 0) to the −y pole. Each pole
    // row is slices + 1 copies of one point, and the seam column is duplicated for u. With 8
    // stacks and 12 slices that gives 117 vertices and 96 quads.
    for (int i = 0; i <= stacks; ++i) {
        const float polar = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        std::vector<uint32_t> row;
        for (int j = 0; j <= slices; ++j) {
            const float azimuth = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(slices);
            const gfx::Vec3 unit{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                 std::sin(polar) * std::sin(azimuth)};
            // The unit sphere point is scaled per axis by radii.
            row.push_back(Vertex({centre.x + unit.x * radii.x, centre.y + unit.y * radii.y,
                                  centre.z + unit.z * radii.z},
                                 {static_cast<float>(j) / static_cast<float>(slices),
                                  static_cast<float>(i) / static_cast<float>(stacks)}));
        }
        rows.push_back(std::move(row));
    }
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const uint32_t a = rows[static_cast<size_t>(i)][static_cast<size_t>(j)];
            const uint32_t b = rows[static_cast<size_t>(i)][static_cast<size_t>(j + 1)];
            const uint32_t c = rows[static_cast<size_t>(i + 1)][static_cast<size_t>(j + 1)];
            const uint32_t d = rows[static_cast<size_t>(i + 1)][static_cast<size_t>(j)];
            Quad(a, b, c, d);
        }
    }
}

void ShapeBuilder::Dome(const gfx::Vec3& centre, float radius, float height, int rings,
                        int slices) {
    const auto uv = [](float x, float z) { return gfx::Vec2{0.5f + 0.5f * x, 0.5f + 0.5f * z}; };
    // The apex and the base centre share uv (0.5, 0.5), the middle of the top-down projection that
    // uv gives.
    const uint32_t top = Vertex(centre + gfx::Vec3{0, height, 0}, uv(0, 0));
    const uint32_t bottom = Vertex(centre, uv(0, 0));
    std::vector<std::vector<uint32_t>> rows;
    for (int i = 1; i <= rings; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rings);
        std::vector<uint32_t> row;
        // Unlike Tube and Ellipsoid, the rows have no seam duplicate; the wrap is closed by k = (j
        // + 1) % slices.
        for (int j = 0; j < slices; ++j) {
            const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(slices);
            const float x = t * std::cos(a);
            const float z = t * std::sin(a);
            // A wavy rim, as mushroom corals have.
            const float y =
                height * (1.0f - t * t) + (i == rings ? 0.08f * radius * std::sin(a * 5.0f) : 0.0f);
            row.push_back(Vertex(centre + gfx::Vec3{x * radius, y, z * radius}, uv(x, z)));
        }
        rows.push_back(std::move(row));
    }
    for (int j = 0; j < slices; ++j) {
        const int k = (j + 1) % slices;
        // Fans close the top at the apex and the underside at the base centre, with opposite
        // vertex orders so they face opposite ways.
        Triangle(top, rows[0][static_cast<size_t>(k)], rows[0][static_cast<size_t>(j)]);
        Triangle(bottom, rows.back()[static_cast<size_t>(j)], rows.back()[static_cast<size_t>(k)]);
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            Quad(rows[i][static_cast<size_t>(j)], rows[i][static_cast<size_t>(k)],
                 rows[i + 1][static_cast<size_t>(k)], rows[i + 1][static_cast<size_t>(j)]);
        }
    }
}

void ShapeBuilder::Ribbon(const std::vector<gfx::Vec3>& left, const std::vector<gfx::Vec3>& right) {
    // Points past the end of the shorter list are ignored, and fewer than two pairs make no strip.
    const size_t count = std::min(left.size(), right.size());
    if (count < 2) {
        return;
    }
    // Two passes build two faces, each with its own copy of the vertices and the opposite quad
    // order, so the strip shows from both sides and the sides share no vertices.
    for (int face = 0; face < 2; ++face) {
        std::vector<uint32_t> l;
        std::vector<uint32_t> r;
        for (size_t i = 0; i < count; ++i) {
            // v is 1 at the first pair and 0 at the last; u is 0 on the left edge and 1 on the
            // right.
            const float v = 1.0f - static_cast<float>(i) / static_cast<float>(count - 1);
            l.push_back(Vertex(left[i], {0.0f, v}));
            r.push_back(Vertex(right[i], {1.0f, v}));
        }
        for (size_t i = 0; i + 1 < count; ++i) {
            if (face == 0) {
                Quad(l[i], l[i + 1], r[i + 1], r[i]);
            } else {
                Quad(l[i], r[i], r[i + 1], l[i + 1]);
            }
        }
    }
}

gfx::Mesh ShapeBuilder::Build(const gfx::Vec3& origin) const {
    // Every triangle goes in attribute group 0, matching the single material that Attach gives
    // each mesh.
    std::vector<uint32_t> attributes(m_indices.size() / 3, 0);
    gfx::Mesh mesh = *gfx::Mesh::CreateWithFaces(static_cast<uint32_t>(m_positions.size()),
                                                 m_indices, std::move(attributes), 0, kFvf);
    for (uint32_t i = 0; i < m_positions.size(); ++i) {
        // Positions are shifted by origin, so origin becomes the mesh's local zero within its
        // frame.
        mesh.SetPosition(i, m_positions[i] - origin);
        mesh.SetTexCoord(i, 0, m_uvs[i]);
    }
    // Normals are computed only after the final positions are in place.
    mesh.ComputeNormals();
    return mesh;
}

Model::Model(const std::string& rootName, const gfx::Matrix& rootMatrix) {
    m_root.node.name = rootName;
    m_root.node.matrix = rootMatrix;
}

// Returns a reference into the parent's children. Each child is held by a unique_ptr, so the
// reference stays valid as more children are added.
Model::Frame& Model::Add(Frame& parent, const std::string& name, const gfx::Vec3& offset,
                         const gfx::Matrix* turn) {
    auto frame = std::make_unique<Frame>();
    frame->node.name = name;
    gfx::Matrix local = gfx::Matrix::Translation(offset);
    if (turn != nullptr) {
        // With a turn, the local matrix is turn × translation.
        local = *turn * local;
    }
    frame->node.matrix = local;
    parent.children.push_back(std::move(frame));
    return *parent.children.back();
}

void Model::Attach(Frame& frame, const ShapeBuilder& shape, const std::string& meshName,
                   const std::string& texture, const gfx::Vec3& origin,
                   const platform::ColourF& colour) {
    // An empty shape adds no mesh and no triangles, leaving the frame unchanged.
    if (shape.Empty()) {
        return;
    }
    m_meshes.push_back(std::make_unique<gfx::Mesh>(shape.Build(origin)));
    m_triangles += shape.TriangleCount();
    gfx::MeshMaterial material;
    material.diffuse = colour;
    material.specular = {0.15f, 0.15f, 0.15f, 1.0f};
    material.power = 12.0f;
    material.textureFile = texture;
    // The frame keeps a raw pointer to the mesh owned by m_meshes, so the pointer stays valid as
    // long as the Model lives.
    frame.node.meshes.push_back({meshName, m_meshes.back().get(), {material}});
}

std::vector<uint8_t> Model::Write() const {
    // A generic lambda cannot name itself, so it receives itself as self in order to recurse. Each
    // level copies the node and appends its flattened children.
    const auto flatten = [](const auto& self, const Frame& frame) -> gfx::XFrameNode {
        gfx::XFrameNode out = frame.node;
        for (const auto& child : frame.children) {
            out.children.push_back(self(self, *child));
        }
        return out;
    };
    const gfx::XFrameNode roots[] = {flatten(flatten, m_root)};
    // The single root tree is written in the binary .x format.
    return gfx::WriteFramesToX(roots, {gfx::XFormat::Binary, 32});
}

}  // namespace content
