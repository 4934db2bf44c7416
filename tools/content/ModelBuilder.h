#pragma once
// Building blocks of the generated models: a shape builder with shared
// vertices (smooth normals) and simple primitives, and a frame tree that
// owns its meshes and writes the .x file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/math/Matrix.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/xfile/XSceneWriter.h"

namespace content {

// Triangles over shared vertices. Triangles are given clockwise as seen
// from the side they face.
class ShapeBuilder {
public:
    uint32_t Vertex(const gfx::Vec3& position, const gfx::Vec2& uv);
    void Triangle(uint32_t a, uint32_t b, uint32_t c);
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // A tube along a path, one ring of sides per point with its radius;
    // u goes round, v along the path (v from v0 to v1). Closed at the end
    // with a point when capEnd is set.
    void Tube(const std::vector<gfx::Vec3>& path, const std::vector<float>& radii, int sides,
              float v0, float v1, bool capEnd);
    // An ellipsoid around centre with radii, stacks x slices, the texture
    // wrapped once round (u) and from top to bottom (v).
    void Ellipsoid(const gfx::Vec3& centre, const gfx::Vec3& radii, int stacks, int slices);
    // A domed disc facing up (+y) around centre, with the texture laid on
    // it from above (the whole texture across the disc); its underside
    // closes it.
    void Dome(const gfx::Vec3& centre, float radius, float height, int rings, int slices);
    // A flat strip seen from both sides: for each step a left and a right
    // point; v runs along it from 1 (first) to 0 (last), u from left 0 to
    // right 1.
    void Ribbon(const std::vector<gfx::Vec3>& left, const std::vector<gfx::Vec3>& right);

    bool Empty() const { return m_indices.empty(); }
    uint32_t TriangleCount() const { return static_cast<uint32_t>(m_indices.size() / 3); }
    // The mesh with positions relative to origin and smooth normals.
    gfx::Mesh Build(const gfx::Vec3& origin = {}) const;

private:
    std::vector<gfx::Vec3> m_positions;
    std::vector<gfx::Vec2> m_uvs;
    std::vector<uint32_t> m_indices;
};

// A frame tree; every frame a translation (and an optional turn) from its
// parent, meshes given in the frame's own coordinates.
class Model {
public:
    struct Frame {
        gfx::XFrameNode node;
        std::vector<std::unique_ptr<Frame>> children;
    };

    explicit Model(const std::string& rootName,
                   const gfx::Matrix& rootMatrix = gfx::Matrix::Identity());

    Frame& Root() { return m_root; }
    // A child frame whose origin is at (relative to its parent's origin).
    Frame& Add(Frame& parent, const std::string& name, const gfx::Vec3& offset,
               const gfx::Matrix* turn = nullptr);
    // The shape as a mesh of the frame (positions relative to the frame's
    // origin, given in model units as seen from origin).
    void Attach(Frame& frame, const ShapeBuilder& shape, const std::string& meshName,
                const std::string& texture, const gfx::Vec3& origin = {},
                const platform::ColourF& colour = {1, 1, 1, 1});

    uint32_t TriangleCount() const { return m_triangles; }
    std::vector<uint8_t> Write() const;

private:
    Frame m_root;
    std::vector<std::unique_ptr<gfx::Mesh>> m_meshes;
    uint32_t m_triangles = 0;
};

}  // namespace content
