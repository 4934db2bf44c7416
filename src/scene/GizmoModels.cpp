/*
 * Builds the gizmo meshes from triangles in code and turns them into .x file bytes. Each shape
 * function feeds a local Builder, which sets each triangle's winding against an inside point and
 * then emits a flat-shaded mesh with three unshared vertices per face. MakeGizmoFile wraps that
 * mesh in one frame with a white material, and WriteGizmoFiles writes all three models under their
 * file names.
 */
#include "scene/GizmoModels.h"

#include <array>
#include <cmath>
#include <numbers>

#include "gfx/xfile/XSceneWriter.h"
#include "platform/Files.h"
#include "scene/Gizmos.h"

namespace scene {
namespace {

using gfx::Vec3;

struct Triangle {
    Vec3 a, b, c;
};

// Collects triangles of convex pieces, each wound so that its normal points
// away from the piece's inside point.
class Builder {
public:
    void Add(Vec3 a, Vec3 b, Vec3 c, const Vec3& inside) {
        const Vec3 centroid = (a + b + c) / 3.0f;
        // The face normal (b - a) x (c - a) is compared with the direction from the inside point
        // to the centroid, and a negative dot product means it faces inward, so swapping b and c
        // flips it. For example, (0.3,0,0), (0,0.3,0), (0,0,0.3) with inside at the origin give a
        // cross product of (0.09, 0.09, 0.09) and a centroid of (0.1, 0.1, 0.1), so the dot is
        // positive and the order is kept.
        if (gfx::Dot(gfx::Cross(b - a, c - a), centroid - inside) < 0.0f) {
            std::swap(b, c);
        }
        m_triangles.push_back({a, b, c});
    }
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& inside) {
        Add(a, b, c, inside);
        Add(a, c, d, inside);
    }
    // A frustum along z: a rectangle of half sizes (w0, h0) at z0 to (w1, h1) at z1.
    void Frustum(float z0, float w0, float h0, float z1, float w1, float h1) {
        // The midpoint of the axis lies inside the frustum for any positive half sizes, so all six
        // sides (two caps and four walls, twelve triangles) can be wound against it.
        const Vec3 inside{0.0f, 0.0f, (z0 + z1) / 2.0f};
        const std::array<Vec3, 4> near = {Vec3{-w0, -h0, z0}, Vec3{w0, -h0, z0}, Vec3{w0, h0, z0},
                                          Vec3{-w0, h0, z0}};
        const std::array<Vec3, 4> far = {Vec3{-w1, -h1, z1}, Vec3{w1, -h1, z1}, Vec3{w1, h1, z1},
                                         Vec3{-w1, h1, z1}};
        Quad(near[0], near[1], near[2], near[3], inside);
        Quad(far[0], far[1], far[2], far[3], inside);
        for (size_t i = 0; i < 4; ++i) {
            const size_t j = (i + 1) % 4;
            Quad(near[i], near[j], far[j], far[i], inside);
        }
    }

    gfx::Mesh Build() const {
        const uint32_t faces = static_cast<uint32_t>(m_triangles.size());
        gfx::Mesh mesh =
            *gfx::Mesh::Create(faces, faces * 3, 0, gfx::Fvf::kXyz | gfx::Fvf::kNormal);
        for (uint32_t f = 0; f < faces; ++f) {
            const Triangle& t = m_triangles[f];
            const Vec3 normal = gfx::Normalize(gfx::Cross(t.b - t.a, t.c - t.a));
            const Vec3 corners[3] = {t.a, t.b, t.c};
            for (uint32_t k = 0; k < 3; ++k) {
                mesh.SetPosition(f * 3 + k, corners[k]);
                mesh.SetNormal(f * 3 + k, normal);
            }
            mesh.SetFace(f, f * 3, f * 3 + 1, f * 3 + 2);
        }
        return mesh;
    }

private:
    std::vector<Triangle> m_triangles;
};

gfx::Mesh Point() {
    constexpr float r = 0.3f;
    const Vec3 tips[6] = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
    Builder builder;
    for (int x = 0; x < 2; ++x) {
        for (int y = 2; y < 4; ++y) {
            for (int z = 4; z < 6; ++z) {
                // One triangle per octant, each taking one x tip, one y tip and one z tip: 2 x 2 x
                // 2 = 8 faces form a diamond of half size 0.3 around the origin, which serves as
                // the inside point.
                builder.Add(tips[x], tips[y], tips[z], {});
            }
        }
    }
    return builder.Build();
}

gfx::Mesh Spot() {
    constexpr int kSides = 12;
    constexpr float kLength = 0.5f;
    constexpr float kRadius = 0.25f;
    const Vec3 apex{0, 0, 0};
    const Vec3 centre{0, 0, kLength};
    // A point on the axis inside the cone. Because Add corrects the winding, the side and cap
    // triangles below may be passed in either order, giving 12 x 2 = 24 faces.
    const Vec3 inside{0, 0, kLength * 0.6f};
    std::array<Vec3, kSides> ring;
    for (int i = 0; i < kSides; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSides;
        ring[static_cast<size_t>(i)] = {kRadius * std::cos(a), kRadius * std::sin(a), kLength};
    }
    Builder builder;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Vec3& p0 = ring[i];
        const Vec3& p1 = ring[(i + 1) % ring.size()];
        builder.Add(apex, p0, p1, inside);
        builder.Add(centre, p1, p0, inside);
    }
    return builder.Build();
}

gfx::Mesh Camera() {
    Builder builder;
    builder.Frustum(-0.45f, 0.15f, 0.2f, -0.05f, 0.15f, 0.2f);  // body
    builder.Frustum(-0.05f, 0.08f, 0.08f, 0.2f, 0.14f, 0.12f);  // lens hood
    return builder.Build();
}

}  // namespace

gfx::Mesh MakeGizmoMesh(GizmoModel model) {
    switch (model) {
        case GizmoModel::Point:
            return Point();
        case GizmoModel::Spot:
            return Spot();
        case GizmoModel::Camera:
            break;
    }
    // Camera is also what any value outside the three listed cases gets.
    return Camera();
}

const char* GizmoFileName(GizmoModel model) {
    switch (model) {
        case GizmoModel::Point:
            return Gizmos::kPointFile;
        case GizmoModel::Spot:
            return Gizmos::kSpotFile;
        case GizmoModel::Camera:
            break;
    }
    return Gizmos::kCameraFile;
}

std::vector<uint8_t> MakeGizmoFile(GizmoModel model) {
    const gfx::Mesh mesh = MakeGizmoMesh(model);
    gfx::MeshMaterial white;
    white.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    white.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    white.emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    gfx::XFrameNode frame;
    frame.name = "Gizmo";
    // The frame holds the mesh's address, and mesh lives until this function returns, after
    // WriteFramesToX has used it.
    frame.meshes.push_back({"Gizmo", &mesh, {white}});
    return gfx::WriteFramesToX(std::vector<gfx::XFrameNode>{frame});
}

bool WriteGizmoFiles(const std::string& folder) {
    if (!platform::MakeFolders(folder)) {
        return false;
    }
    bool written = true;
    for (GizmoModel model : {GizmoModel::Point, GizmoModel::Spot, GizmoModel::Camera}) {
        // The write call comes before && written, so every file is still attempted after an
        // earlier failure. The result is false if any one write fails.
        written = platform::WriteWholeFile(platform::JoinPath(folder, GizmoFileName(model)),
                                           MakeGizmoFile(model)) &&
                  written;
    }
    return written;
}

}  // namespace scene
