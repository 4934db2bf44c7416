#include "gfx/font/TextMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace {

using Key = std::tuple<long, long, long>;

Key Weld(const gfx::Vec3& p) {
    return {std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5)};
}

// Every edge of a closed, consistently wound solid is met once in each
// direction once vertices at the same place are taken as one.
void ExpectClosedSolid(const gfx::Mesh& mesh) {
    std::map<std::pair<Key, Key>, int> directed;
    for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
        for (int k = 0; k < 3; ++k) {
            Key a = Weld(mesh.Position(mesh.Index(f, k)));
            Key b = Weld(mesh.Position(mesh.Index(f, (k + 1) % 3)));
            ++directed[{a, b}];
        }
    }
    size_t open = 0;
    for (const auto& [edge, count] : directed) {
        auto reverse = directed.find({edge.second, edge.first});
        int back = reverse == directed.end() ? 0 : reverse->second;
        if (count != back) {
            ++open;
        }
    }
    EXPECT_EQ(open, 0u) << "edges without a matching opposite edge";
}

// Face winding agrees with the stored normals: Cross(b - a, c - a) points
// the way the vertex normal does.
void ExpectOutwardFaces(const gfx::Mesh& mesh) {
    size_t wrong = 0;
    for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
        gfx::Vec3 a = mesh.Position(mesh.Index(f, 0));
        gfx::Vec3 b = mesh.Position(mesh.Index(f, 1));
        gfx::Vec3 c = mesh.Position(mesh.Index(f, 2));
        gfx::Vec3 n = gfx::Cross(b - a, c - a);
        if (gfx::Dot(n, mesh.Normal(mesh.Index(f, 0))) < 0.0f) {
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(TextMesh, DeviationControlsDetailAndBothAreClosedSolids) {
    gfx::TextMeshRequest fine{"Quillax", "DejaVu Sans", 400, false, 0.01f, 0.5f};
    gfx::TextMeshRequest coarse = fine;
    coarse.deviation = 0.5f;
    std::string error;
    auto fineMesh = gfx::CreateTextMesh(fine, &error);
    ASSERT_TRUE(fineMesh.has_value()) << error;
    auto coarseMesh = gfx::CreateTextMesh(coarse, &error);
    ASSERT_TRUE(coarseMesh.has_value()) << error;

    // The outline's own points stay at any deviation; only curve subdivisions go.
    EXPECT_GT(fineMesh->VertexCount(), coarseMesh->VertexCount() * 13 / 10)
        << fineMesh->VertexCount() << " vs " << coarseMesh->VertexCount();
    EXPECT_GT(fineMesh->FaceCount(), coarseMesh->FaceCount() * 13 / 10);
    for (const gfx::Mesh* mesh : {&*fineMesh, &*coarseMesh}) {
        ExpectClosedSolid(*mesh);
        ExpectOutwardFaces(*mesh);
    }

    gfx::MeshBounds bounds = fineMesh->ComputeBounds();
    EXPECT_NEAR(bounds.minimum.z, -0.5f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.z, 0.0f, 1e-5f);
    EXPECT_GE(bounds.minimum.x, 0.0f);
    EXPECT_GT(bounds.maximum.x, 3.0f);  // seven letters of about half an em
    EXPECT_LT(bounds.maximum.y, 1.0f);  // the em is one unit
    EXPECT_GT(bounds.maximum.y, 0.5f);
    EXPECT_LT(bounds.minimum.y, 0.0f);  // the Q's tail goes below the baseline
}

TEST(TextMesh, LettersWithHolesStayClosed) {
    auto mesh = gfx::CreateTextMesh({"B8o", "DejaVu Sans", 700, true, 0.02f, 0.2f});
    ASSERT_TRUE(mesh.has_value());
    ExpectClosedSolid(*mesh);
    ExpectOutwardFaces(*mesh);
}

TEST(TextMesh, NoOutlineFailsCleanly) {
    for (const char* text : {"", "   "}) {
        std::string error;
        EXPECT_FALSE(gfx::CreateTextMesh({text, "DejaVu Sans"}, &error).has_value()) << text;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
