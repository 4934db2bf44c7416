// Mesh::GenerateAdjacency against a plain reference: vertices sorted on x and
// swept, every pair within epsilon on all three axes joined. The grid the
// mesh uses must give the same neighbours, also where many vertices share a
// coordinate, positions repeat, or coordinates are not finite.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "gfx/mesh/Fvf.h"
#include "gfx/mesh/Mesh.h"

namespace gfx {
namespace {

std::vector<uint32_t> ReferenceAdjacency(const Mesh& mesh, float epsilon) {
    const uint32_t count = mesh.VertexCount();
    std::vector<uint32_t> rep(count);
    std::iota(rep.begin(), rep.end(), 0u);
    std::vector<Vec3> positions(count);
    std::vector<uint32_t> order;
    for (uint32_t v = 0; v < count; ++v) {
        positions[v] = mesh.Position(v);
        // The sweep needs an order on x; vertices that are not finite join
        // nothing (their differences are never within epsilon).
        if (std::isfinite(positions[v].x) && std::isfinite(positions[v].y) &&
            std::isfinite(positions[v].z)) {
            order.push_back(v);
        }
    }
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return positions[a].x < positions[b].x; });
    auto find = [&](uint32_t v) {
        while (rep[v] != v) {
            v = rep[v];
        }
        return v;
    };
    for (size_t i = 0; i < order.size(); ++i) {
        const Vec3& p = positions[order[i]];
        for (size_t j = i + 1; j < order.size() && positions[order[j]].x - p.x <= epsilon; ++j) {
            const Vec3& q = positions[order[j]];
            if (std::fabs(q.y - p.y) <= epsilon && std::fabs(q.z - p.z) <= epsilon) {
                uint32_t a = find(order[i]), b = find(order[j]);
                if (a != b) {
                    rep[std::max(a, b)] = std::min(a, b);
                }
            }
        }
    }
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edges;
    for (uint32_t face = 0; face < mesh.FaceCount(); ++face) {
        for (int k = 0; k < 3; ++k) {
            edges.emplace(
                std::make_pair(find(mesh.Index(face, k)), find(mesh.Index(face, (k + 1) % 3))),
                face);
        }
    }
    std::vector<uint32_t> adjacency(static_cast<size_t>(mesh.FaceCount()) * 3, kNoNeighbour);
    for (uint32_t face = 0; face < mesh.FaceCount(); ++face) {
        for (int k = 0; k < 3; ++k) {
            auto it = edges.find({find(mesh.Index(face, (k + 1) % 3)), find(mesh.Index(face, k))});
            if (it != edges.end() && it->second != face) {
                adjacency[face * 3 + k] = it->second;
            }
        }
    }
    return adjacency;
}

// Triangles over vertices whose coordinates come from a few values, so that
// positions repeat, many share x, and some differ by less than epsilon.
Mesh ClusteredMesh(uint32_t vertices, uint32_t faces, uint32_t seed, bool withSpecials) {
    std::mt19937 random(seed);
    const float kValues[] = {0.0f, -0.0f, 1.0f, 1.0004f, 1.002f, 2.0f, 2.0009f, 2.5f, -1.0f};
    const float kSpecials[] = {std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
    Mesh mesh = *Mesh::Create(faces, vertices, kMesh32Bit, Fvf::kXyz);
    auto pick = [&]() {
        if (withSpecials && random() % 40 == 0) {
            return kSpecials[random() % 3];
        }
        return kValues[random() % std::size(kValues)];
    };
    for (uint32_t v = 0; v < vertices; ++v) {
        mesh.SetPosition(v, Vec3(pick(), pick(), pick()));
    }
    for (uint32_t f = 0; f < faces; ++f) {
        mesh.SetFace(f, random() % vertices, random() % vertices, random() % vertices);
    }
    return mesh;
}

TEST(MeshAdjacency, MatchesTheReferenceOnClusteredPositions) {
    struct Case {
        uint32_t vertices;
        uint32_t faces;
        bool specials;
    };
    const Case kCases[] = {{12, 20, false}, {60, 80, false}, {300, 200, true}, {2, 1, false}};
    for (const Case& c : kCases) {
        for (float epsilon : {0.0f, 0.0005f, 0.001f, 0.01f, 0.6f, 5.0f}) {
            for (uint32_t seed = 1; seed <= 4; ++seed) {
                SCOPED_TRACE(testing::Message() << c.vertices << " vertices, epsilon " << epsilon
                                                << ", seed " << seed);
                Mesh mesh = ClusteredMesh(c.vertices, c.faces, seed, c.specials);
                mesh.GenerateAdjacency(epsilon);
                EXPECT_EQ(mesh.Adjacency(), ReferenceAdjacency(mesh, epsilon));
            }
        }
    }
}

TEST(MeshAdjacency, JoinsAColumnOfVerticesWithOneX) {
    // A strip of quads in the y-z plane: every vertex has x = 0, each quad's
    // triangles have their own copies of the shared corners, nudged by less
    // than epsilon.
    constexpr uint32_t kQuads = 1500;
    Mesh mesh = *Mesh::Create(kQuads * 2, kQuads * 6, kMesh32Bit, Fvf::kXyz);
    for (uint32_t q = 0; q < kQuads; ++q) {
        const float y = static_cast<float>(q);
        const Vec3 corners[6] = {{0, y, 0},        {0, y + 1, 0}, {0, y + 1, 1},
                                 {0, y, 0.00001f}, {0, y + 1, 1}, {0, y, 1}};
        for (uint32_t k = 0; k < 6; ++k) {
            mesh.SetPosition(q * 6 + k, corners[k]);
        }
        mesh.SetFace(q * 2, q * 6, q * 6 + 1, q * 6 + 2);
        mesh.SetFace(q * 2 + 1, q * 6 + 3, q * 6 + 4, q * 6 + 5);
    }
    mesh.GenerateAdjacency(0.001f);
    EXPECT_EQ(mesh.Adjacency(), ReferenceAdjacency(mesh, 0.001f));
    // Each quad's diagonal joins its two triangles; neighbouring quads meet
    // along y + 1.
    EXPECT_EQ(mesh.Adjacency()[2], 1u);
    EXPECT_EQ(mesh.Adjacency()[3 + 0], 0u);
    EXPECT_EQ(mesh.Adjacency()[1], 3u);  // quad 0 meets quad 1 along y + 1
    mesh.GenerateAdjacency(0.0f);
    EXPECT_EQ(mesh.Adjacency()[3 + 0], kNoNeighbour);  // the nudged copy no longer joins
}

TEST(MeshAdjacency, NegativeOrNanEpsilonJoinsOnlyShared) {
    Mesh mesh = *Mesh::Create(2, 6, 0, Fvf::kXyz);
    const Vec3 corners[6] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}};
    for (uint32_t v = 0; v < 6; ++v) {
        mesh.SetPosition(v, corners[v]);
    }
    mesh.SetFace(0, 0, 1, 2);
    mesh.SetFace(1, 3, 4, 5);
    mesh.GenerateAdjacency(0.0f);
    EXPECT_EQ(mesh.Adjacency()[2], 1u);  // equal positions join at epsilon 0
    for (float epsilon : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        mesh.GenerateAdjacency(epsilon);
        EXPECT_EQ(mesh.Adjacency(), std::vector<uint32_t>(6, kNoNeighbour));
    }
}

}  // namespace
}  // namespace gfx
