// Meshes built in code: vertex layouts, the box, normals, tangents, attribute
// sorting, adjacency, cloning, bounds and ray hits.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/mesh/Mesh.h"

namespace {

using gfx::Mesh;
using gfx::Vec2;
using gfx::Vec3;
using gfx::Vec4;
namespace Fvf = gfx::Fvf;

// Each test builds meshes in code with Mesh::Create(faces, vertices, options, fvf), fills them
// through the Set* methods and Attributes(), runs one operation, then reads the results back
// through the accessors. FvfLayout::From turns a flag word into a stride and element offsets, and
// the same flags choose what a mesh or a CloneFvf copy stores. Positions and faces are always set
// before ComputeNormals, GenerateAdjacency, AttributeSort or Intersect is called. Adjacency holds
// three entries per face, entry k for the edge from corner k to corner k+1, with kNoNeighbour
// where no other face shares that edge.
constexpr float kTolerance = 1e-5f;

// An absolute tolerance per component, suited to the small coordinates used here.
void ExpectNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// The bit values show each texture set's size code taking a two-bit field from bit 16 upward: set
// 1's field starts at bit 18 and set 7's at bit 30. The set count sits from bit 8, so 8 sets is
// 0x800.
TEST(Fvf, LayoutsFollowTheFixedElementOrder) {
    EXPECT_EQ(Fvf::kTex8, 0x800u);
    // Set 1's field starts at bit 18, and 0x40000 is 1 << 18.
    EXPECT_EQ(Fvf::TexCoordSize3(1), 0x40000u);
    // The size-1 code fills both bits, so sets 0 and 1 together cover bits 16–19.
    EXPECT_EQ(Fvf::TexCoordSize1(0) | Fvf::TexCoordSize1(1), 0xf0000u);
    EXPECT_EQ(Fvf::TexCoordSize4(7), 0x80000000u);

    // Offsets are in bytes from the start of a vertex, and −1 means the element is absent.
    struct Case {
        const char* name;
        uint32_t fvf;
        bool valid;
        int stride, normal, diffuse, specular, texSets;
        std::vector<std::pair<int, int>> sets;  // offset, floats
    };
    // Elements follow a fixed order: position, blend weights, normal, point size, diffuse,
    // specular, then texture sets. For the blend case: 12 + 3·4 = 24 for position and weights,
    // normal 24–36, diffuse 36, specular 40, then set 0 with 4 floats at 44, giving a stride of
    // 60.
    const std::vector<Case> cases = {
        {"xyz", Fvf::kXyz, true, 12, -1, -1, -1, 0, {}},
        {"xyz normal tex1",
         Fvf::kXyz | Fvf::kNormal | Fvf::kTex1,
         true,
         32,
         12,
         -1,
         -1,
         1,
         {{24, 2}}},
        {"bump output",
         Fvf::kXyz | Fvf::kNormal | Fvf::kTex2 | Fvf::TexCoordSize3(1),
         true,
         44,
         12,
         -1,
         -1,
         2,
         {{24, 2}, {32, 3}}},
        {"toon",
         Fvf::kXyz | Fvf::kNormal | Fvf::kTex2 | Fvf::TexCoordSize1(0) | Fvf::TexCoordSize1(1),
         true,
         32,
         12,
         -1,
         -1,
         2,
         {{24, 1}, {28, 1}}},
        {"blend weights and colours",
         Fvf::kXyzB3 | Fvf::kNormal | Fvf::kDiffuse | Fvf::kSpecular | Fvf::kTex1 |
             Fvf::TexCoordSize4(0),
         true,
         60,
         24,
         36,
         40,
         1,
         {{44, 4}}},
        {"point size", Fvf::kXyz | Fvf::kPSize | Fvf::kDiffuse, true, 20, -1, 16, -1, 0, {}},
        {"pre-transformed",
         Fvf::kXyzRhw | Fvf::kDiffuse | Fvf::kTex1,
         true,
         28,
         -1,
         16,
         -1,
         1,
         {{20, 2}}},
        {"no position", Fvf::kNormal | Fvf::kTex1, false, 0, 0, 0, 0, 0, {}},
        {"nine sets", Fvf::kXyz | Fvf::Tex(9), false, 0, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::FvfLayout layout = gfx::FvfLayout::From(c.fvf);
        // For an invalid layout only the flag is checked; its other fields are not examined.
        ASSERT_EQ(layout.valid, c.valid);
        if (!c.valid) {
            continue;
        }
        EXPECT_EQ(layout.stride, c.stride);
        EXPECT_EQ(layout.normal, c.normal);
        EXPECT_EQ(layout.diffuse, c.diffuse);
        EXPECT_EQ(layout.specular, c.specular);
        // ASSERT so that c.sets[i] below is never read past its end.
        ASSERT_EQ(layout.texSets, c.texSets);
        for (int i = 0; i < c.texSets; ++i) {
            EXPECT_EQ(layout.texOffset[i], c.sets[i].first);
            EXPECT_EQ(layout.texSize[i], c.sets[i].second);
        }
    }
    EXPECT_TRUE(gfx::FvfLayout::From(Fvf::kXyzRhw).transformed);
    EXPECT_EQ(gfx::FvfLayout::From(Fvf::kXyzB5).blendWeights, 5);
}

// Creation fails for pre-transformed positions, for no position, and above the size limits. 16-bit
// indices stop at 65535, so 65536 vertices need kMesh32Bit.
TEST(Mesh, CreateRefusesWhatCannotBeAMesh) {
    EXPECT_FALSE(Mesh::Create(1, 3, 0, Fvf::kXyzRhw).has_value());
    EXPECT_FALSE(Mesh::Create(1, 3, 0, Fvf::kNormal).has_value());
    EXPECT_FALSE(Mesh::Create(1, 65536, 0, Fvf::kXyz).has_value());
    EXPECT_TRUE(Mesh::Create(1, 65536, gfx::kMesh32Bit, Fvf::kXyz).has_value());
    EXPECT_FALSE(Mesh::Create(gfx::kMaxMeshFaces + 1, 3, 0, Fvf::kXyz).has_value());
    EXPECT_FALSE(
        Mesh::Create(1, gfx::kMaxMeshVertices + 1, gfx::kMesh32Bit, Fvf::kXyz).has_value());

    auto mesh = Mesh::Create(2, 3, 0, Fvf::kXyz);
    ASSERT_TRUE(mesh.has_value());
    mesh->SetFace(0, 0, 1, 2);
    // On this 16-bit mesh, 0x12345 is out of range for 3 vertices, and the byte view below shows
    // only its low 16 bits.
    mesh->SetFace(1, 2, 1, 0x12345);
    EXPECT_FALSE(mesh->IndicesValid());
    // Index bytes are little-endian: face 1's last index reads 0x45, 0x23.
    EXPECT_EQ(mesh->IndexBufferBytes(),
              (std::vector<uint8_t>{0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 0x45, 0x23}));
    // The 32-bit copy's bytes 20 and 22 hold 0x45 and 0x01, so the full value 0x12345 survived
    // even though the 16-bit byte view showed only 0x2345.
    auto wide = mesh->CloneFvf(gfx::kMesh32Bit, Fvf::kXyz);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->IndexBufferBytes().size(), 24u);
    EXPECT_EQ(wide->IndexBufferBytes()[20], 0x45);
    EXPECT_EQ(wide->IndexBufferBytes()[22], 0x01);
}

// The box has 24 vertices, four per side, so each side's corners carry that side's own normal. The
// single attribute range fits the order attribute, first face, face count, first vertex, vertex
// count, which the sorted table in the attribute test also follows.
TEST(Mesh, BoxFacesPointOutwardAndBoundsEnclose) {
    auto box = gfx::CreateBox(2, 4, 6);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->VertexCount(), 24u);
    EXPECT_EQ(box->FaceCount(), 12u);
    EXPECT_EQ(box->GetFvf(), Fvf::kXyz | Fvf::kNormal);
    EXPECT_FALSE(box->Uses32BitIndices());
    ASSERT_EQ(box->AttributeTable().size(), 1u);
    EXPECT_EQ(box->AttributeTable()[0], (gfx::AttributeRange{0, 0, 12, 0, 24}));

    Vec3 normalSum;
    for (uint32_t face = 0; face < 12; ++face) {
        const Vec3 a = box->Position(box->Index(face, 0));
        const Vec3 b = box->Position(box->Index(face, 1));
        const Vec3 c = box->Position(box->Index(face, 2));
        // Clockwise from outside: the winding normal points away from the centre.
        const Vec3 winding = gfx::Normalize(gfx::Cross(b - a, c - a));
        const Vec3 centroid = (a + b + c) / 3.0f;
        // The box is centred on the origin, so an outward normal has a positive dot product with
        // the face centre.
        EXPECT_GT(gfx::Dot(winding, centroid), 0.0f) << face;
        for (int k = 0; k < 3; ++k) {
            ExpectNear(box->Normal(box->Index(face, k)), winding);
        }
        // The face lies on the side its normal names.
        const float extent =
            std::fabs(winding.x) * 1 + std::fabs(winding.y) * 2 + std::fabs(winding.z) * 3;
        // For sizes 2, 4, 6 the half-extents are 1, 2 and 3; a face with normal ±axis lies at n·p
        // = that axis's half-extent.
        EXPECT_NEAR(gfx::Dot(winding, a), extent, kTolerance);
        normalSum += winding;
    }
    ExpectNear(normalSum, Vec3(0, 0, 0));  // two faces on each of the six sides

    // The expected values fit centre = (min + max)/2, size = max − min and radius √(1 + 4 + 9) to
    // a corner.
    gfx::MeshBounds bounds = box->ComputeBounds();
    ExpectNear(bounds.minimum, Vec3(-1, -2, -3));
    ExpectNear(bounds.maximum, Vec3(1, 2, 3));
    ExpectNear(bounds.centre, Vec3(0, 0, 0));
    ExpectNear(bounds.size, Vec3(2, 4, 6));
    EXPECT_NEAR(bounds.radius, std::sqrt(14.0f), kTolerance);

    // Recomputed normals agree: every vertex belongs to one side only.
    Mesh copy = *box;
    // Junk normals force ComputeNormals to overwrite every vertex, or the comparison below fails.
    for (uint32_t v = 0; v < 24; ++v) {
        copy.SetNormal(v, Vec3(9, 9, 9));
    }
    ASSERT_TRUE(copy.ComputeNormals());
    for (uint32_t v = 0; v < 24; ++v) {
        ExpectNear(copy.Normal(v), box->Normal(v));
    }
    // A negative size and a NaN size are both refused.
    EXPECT_FALSE(gfx::CreateBox(-1, 1, 1).has_value());
    EXPECT_FALSE(gfx::CreateBox(1, NAN, 1).has_value());
}

// Intersect reports the nearest hit in multiples of the direction, plus how many faces the whole
// ray crosses. From +x: the plane x = 1 lies 9 away and the direction has length 2, so the
// distance is 4.5. A ray that starts inside crosses only one face.
TEST(Mesh, RaysHitTheBoxAtTheRightDistance) {
    auto box = gfx::CreateBox(2, 4, 6);
    ASSERT_TRUE(box.has_value());
    struct Case {
        const char* name;
        Vec3 origin, direction;
        bool hit;
        float distance;
        Vec3 faceNormal;
        uint32_t hitCount;
    };
    const std::vector<Case> cases = {
        {"front", {0.2f, 0.3f, -10}, {0, 0, 1}, true, 7.0f, {0, 0, -1}, 2},
        {"from +x, direction twice as long", {10, 0.5f, 1}, {-2, 0, 0}, true, 4.5f, {1, 0, 0}, 2},
        {"from inside up", {0.1f, 0, 0.3f}, {0, 1, 0}, true, 2.0f, {0, 1, 0}, 1},
        {"from below", {0.5f, -20, 0.5f}, {0, 1, 0}, true, 18.0f, {0, -1, 0}, 2},
        {"slanting into the +x side", {4, 0.5f, -4}, {-1, 0, 1}, true, 3.0f, {1, 0, 0}, 2},
        {"beside", {5, 5, -10}, {0, 0, 1}, false, 0, {}, 0},
        {"pointing away", {0, 0, -10}, {0, 0, -1}, false, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = box->Intersect(c.origin, c.direction);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (!c.hit) {
            continue;
        }
        EXPECT_NEAR(hit->distance, c.distance, kTolerance);
        EXPECT_EQ(hit->hitCount, c.hitCount);
        // The normal at the hit face's first corner names the side that was hit.
        ExpectNear(box->Normal(box->Index(hit->face, 0)), c.faceNormal);
        // The barycentric weights rebuild the hit point.
        const Vec3 a = box->Position(box->Index(hit->face, 0));
        const Vec3 b = box->Position(box->Index(hit->face, 1));
        const Vec3 cc = box->Position(box->Index(hit->face, 2));
        // u and v weight corners 1 and 2 against corner 0, the same form as the triangle test in
        // the maths tests.
        ExpectNear(a + (b - a) * hit->u + (cc - a) * hit->v,
                   c.origin + c.direction * hit->distance);
    }
}

// The unnormalised cross product has length twice the face area, so summing those products weights
// each face by its area. Vertex 0 gets 4·(−z) + 1·(−x), which normalises to the direction of (−1,
// 0, −4).
TEST(Mesh, NormalsWeighFacesByArea) {
    auto mesh = Mesh::Create(2, 5, 0, Fvf::kXyz | Fvf::kNormal);
    ASSERT_TRUE(mesh.has_value());
    const Vec3 points[5] = {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (uint32_t v = 0; v < 5; ++v) {
        mesh->SetPosition(v, points[v]);
    }
    mesh->SetFace(0, 0, 1, 2);  // area 2, winding normal −z
    mesh->SetFace(1, 0, 3, 4);  // area 1/2, winding normal −x
    ASSERT_TRUE(mesh->ComputeNormals());
    ExpectNear(mesh->Normal(0), gfx::Normalize(Vec3(-1, 0, -4)));
    ExpectNear(mesh->Normal(1), Vec3(0, 0, -1));
    ExpectNear(mesh->Normal(3), Vec3(-1, 0, 0));
    auto noNormals = Mesh::Create(1, 3, 0, Fvf::kXyz);
    // A mesh without kNormal has nowhere to store normals, so ComputeNormals returns false.
    EXPECT_FALSE(noNormals->ComputeNormals());
}

// A unit quad facing −z, drawn clockwise, with texture u along +x and v down −y.
Mesh TexturedQuad(const Vec2 uv[4]) {
    // This function returns a Mesh, and ASSERT cannot be used outside a void function, so EXPECT
    // only records the failure.
    auto quad = Mesh::Create(2, 4, gfx::kMeshManaged, Fvf::kXyz | Fvf::kTex1);
    EXPECT_TRUE(quad.has_value());
    const Vec3 corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    for (uint32_t v = 0; v < 4; ++v) {
        quad->SetPosition(v, corners[v]);
        quad->SetTexCoord(v, 0, uv[v]);
    }
    quad->SetFace(0, 0, 1, 2);
    quad->SetFace(1, 0, 2, 3);
    // Moves the mesh out of the optional rather than copying it.
    return std::move(*quad);
}

// ComputeTangent takes the source mesh and its texture set, then the target mesh, the set that
// receives the u tangent, the set for the v tangent (−1 for none) and whether u wraps. Wrapped,
// the step 0.9 → 0.1 counts as +0.2 rather than −0.8, so the tangent flips to +x.
TEST(Mesh, TangentsFollowGrowingU) {
    const Vec2 plain[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    // u runs 0.9 → 1.1 written as 0.9 → 0.1: increasing only when wrapped.
    const Vec2 wrapped[4] = {{0.9f, 1}, {0.9f, 0}, {0.1f, 0}, {0.1f, 1}};
    struct Case {
        const char* name;
        const Vec2* uv;
        bool wrap;
        Vec3 tangent;
    };
    const std::vector<Case> cases = {
        {"plain", plain, true, {1, 0, 0}},
        {"plain without wrap", plain, false, {1, 0, 0}},
        {"across the seam, wrapped", wrapped, true, {1, 0, 0}},
        {"across the seam, not wrapped", wrapped, false, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh quad = TexturedQuad(c.uv);
        // The bump conversion: two clones, normals on both, tangent into set 1.
        auto input = quad.CloneFvf(gfx::kMeshManaged, Fvf::kXyz | Fvf::kNormal | Fvf::kTex3);
        auto output = quad.CloneFvf(gfx::kMeshManaged,
                                    Fvf::kXyz | Fvf::kNormal | Fvf::kTex2 | Fvf::TexCoordSize3(1));
        ASSERT_TRUE(input && output);
        ASSERT_TRUE(input->ComputeNormals() && output->ComputeNormals());
        // Set 0 of the input supplies u and v; only set 1 of the output receives the tangent.
        ASSERT_TRUE(gfx::ComputeTangent(*input, 0, *output, 1, -1, c.wrap));
        for (uint32_t v = 0; v < 4; ++v) {
            ExpectNear(output->Normal(v), Vec3(0, 0, -1));
            const Vec4 t = output->TexCoord(v, 1);
            // Only xyz of the four-wide coordinate holds the tangent.
            ExpectNear(t.Xyz(), c.tangent);
            // Set 0 keeps its texture coordinates.
            EXPECT_EQ(output->TexCoord(v, 0), Vec4(c.uv[v].x, c.uv[v].y, 0, 0));
        }
    }

    // With a v set too: v grows downwards, along −y.
    Mesh quad = TexturedQuad(plain);
    // Options 0 keeps 16-bit indices; sets 1 and 2 get three floats each, for the u and v
    // tangents.
    auto out =
        quad.CloneFvf(0, Fvf::kXyz | Fvf::kTex3 | Fvf::TexCoordSize3(1) | Fvf::TexCoordSize3(2));
    ASSERT_TRUE(out.has_value());
    ASSERT_TRUE(gfx::ComputeTangent(quad, 0, *out, 1, 2, false));
    ExpectNear(out->TexCoord(3, 1).Xyz(), Vec3(1, 0, 0));
    // The quad's v grows from y = 1 to y = 0, so the v tangent is −y.
    ExpectNear(out->TexCoord(3, 2).Xyz(), Vec3(0, -1, 0));

    // Mismatched meshes and missing sets are refused without change.
    auto box = gfx::CreateBox(1, 1, 1);
    // The box has 24 vertices and the quad 4, so the two meshes do not match.
    EXPECT_FALSE(gfx::ComputeTangent(quad, 0, *box, 0, -1, true));
    // The quad has only texture set 0.
    EXPECT_FALSE(gfx::ComputeTangent(quad, 1, *out, 1, -1, true));
    // out has sets 0–2, so set 3 does not exist.
    EXPECT_FALSE(gfx::ComputeTangent(quad, 0, *out, 3, -1, true));
}

// Faces {0,1,2} and {2,1,6} meet on the edge 1–2, seen in opposite directions. It is edge 1 of
// face 0 and edge 0 of face 2, hence the 2 and the 0 in the adjacency.
TEST(Mesh, AttributeSortGroupsFacesAndBuildsTheTable) {
    auto mesh = Mesh::Create(4, 8, 0, Fvf::kXyz | Fvf::kDiffuse);
    ASSERT_TRUE(mesh.has_value());
    for (uint32_t v = 0; v < 8; ++v) {
        mesh->SetPosition(v, Vec3(static_cast<float>(v), static_cast<float>(v % 3), 0));
        mesh->SetDiffuse(v, 0xff000000u | v);
    }
    const uint32_t faces[4][3] = {{0, 1, 2}, {3, 4, 5}, {2, 1, 6}, {6, 7, 3}};
    const uint32_t attributes[4] = {2, 0, 2, 1};
    for (uint32_t f = 0; f < 4; ++f) {
        mesh->SetFace(f, faces[f][0], faces[f][1], faces[f][2]);
        // Attributes() returns writable storage, one value per face.
        mesh->Attributes()[f] = attributes[f];
    }
    mesh->GenerateAdjacency(0.0f);
    // Faces 0 and 2 share the edge 1–2; no other edge is shared.
    const uint32_t n = gfx::kNoNeighbour;
    EXPECT_EQ(mesh->Adjacency(), (std::vector<uint32_t>{n, 2, n, n, n, n, 0, n, n, n, n, n}));
    // Unsorted: attribute 2 is drawn as two runs.
    EXPECT_EQ(mesh->SubsetRanges(2).size(), 2u);

    // Keeps a full copy so that every moved vertex and face can be compared with where it came
    // from.
    const Mesh before = *mesh;
    std::vector<uint32_t> faceRemap, vertexRemap;
    // Both remaps map new index to old. Faces are kept in their old order within each attribute
    // (1, 3, 0, 2), and vertices are renumbered in order of first use by the sorted faces: old
    // face 1 gives 3,4,5 → 0,1,2, old face 3 adds 6,7 → 3,4, and old face 0 adds 0,1,2 → 5,6,7.
    mesh->AttributeSort(&faceRemap, &vertexRemap);
    EXPECT_EQ(faceRemap, (std::vector<uint32_t>{1, 3, 0, 2}));
    EXPECT_EQ(vertexRemap, (std::vector<uint32_t>{3, 4, 5, 6, 7, 0, 1, 2}));
    const std::vector<uint32_t> indices(mesh->Indices().begin(), mesh->Indices().end());
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 0, 5, 6, 7, 7, 6, 3}));
    const std::vector<uint32_t> sorted(mesh->Attributes().begin(), mesh->Attributes().end());
    EXPECT_EQ(sorted, (std::vector<uint32_t>{0, 1, 2, 2}));
    // Attribute 1's one face uses vertices 3, 4 and 0, so its vertex range starts at 0 and spans
    // 5.
    EXPECT_EQ(mesh->AttributeTable(), (std::vector<gfx::AttributeRange>{
                                          {0, 0, 1, 0, 3}, {1, 1, 1, 0, 5}, {2, 2, 2, 3, 5}}));
    // Vertices moved with their data; faces still name the same corners.
    for (uint32_t v = 0; v < 8; ++v) {
        // The remap is applied to position and diffuse alike, so each vertex's data moves
        // together.
        EXPECT_EQ(mesh->Position(v), before.Position(vertexRemap[v]));
        EXPECT_EQ(mesh->Diffuse(v), before.Diffuse(vertexRemap[v]));
    }
    for (uint32_t f = 0; f < 4; ++f) {
        for (int k = 0; k < 3; ++k) {
            // Translating the new indices back through vertexRemap must give the original face's
            // corners in the original order.
            EXPECT_EQ(vertexRemap[mesh->Index(f, k)], before.Index(faceRemap[f], k));
        }
    }
    // Adjacency follows the faces: old 0 and 2 are now 2 and 3.
    EXPECT_EQ(mesh->Adjacency()[2 * 3 + 1], 3u);
    // Adjacency holds face numbers, so those values are remapped too, not just reordered.
    EXPECT_EQ(mesh->Adjacency()[3 * 3 + 0], 2u);
    // After sorting, attribute 2 is one contiguous run.
    EXPECT_EQ(mesh->SubsetRanges(2), (std::vector<gfx::AttributeRange>{{2, 2, 2, 3, 5}}));
    // An attribute that no face uses gives no ranges.
    EXPECT_TRUE(mesh->SubsetRanges(7).empty());
}

// The copies of the shared corners differ by 0.0005 in x and 0.0004 in y, within 0.001 but not
// equal.
TEST(Mesh, AdjacencyJoinsSplitVerticesWithinEpsilon) {
    // Two triangles of a square with their own vertices on the shared edge.
    auto mesh = Mesh::Create(2, 6, 0, Fvf::kXyz);
    ASSERT_TRUE(mesh.has_value());
    const Vec3 points[6] = {{0, 0, 0},       {0, 1, 0},       {1, 1, 0},
                            {0.0005f, 0, 0}, {1, 1.0004f, 0}, {1, 0, 0}};
    for (uint32_t v = 0; v < 6; ++v) {
        mesh->SetPosition(v, points[v]);
    }
    mesh->SetFace(0, 0, 1, 2);
    mesh->SetFace(1, 3, 4, 5);
    // With epsilon 0, only identical positions join, so the shared edge stays open.
    mesh->GenerateAdjacency(0.0f);
    EXPECT_EQ(mesh->Adjacency()[2], gfx::kNoNeighbour);
    // Face 0's edge 2 runs (1,1) → (0,0), and face 1's edge 0 runs the same corners the other way.
    mesh->GenerateAdjacency(0.001f);
    EXPECT_EQ(mesh->Adjacency()[2], 1u);  // edge 2 → 0 of face 0
    EXPECT_EQ(mesh->Adjacency()[3], 0u);  // edge 3 → 4 of face 1
}

// The clone keeps what both formats share, pads wider texture sets with zeros, truncates narrower
// ones and zeroes new elements. Indices, attributes and the requested options carry over.
TEST(Mesh, CloneCopiesSharedElementsAndZeroesNewOnes) {
    auto mesh = Mesh::Create(1, 3, 0, Fvf::kXyz | Fvf::kNormal | Fvf::kDiffuse | Fvf::kTex2);
    ASSERT_TRUE(mesh.has_value());
    for (uint32_t v = 0; v < 3; ++v) {
        const float f = static_cast<float>(v + 1);
        mesh->SetPosition(v, Vec3(f, 2 * f, 3 * f));
        mesh->SetNormal(v, Vec3(0, 1, 0));
        mesh->SetDiffuse(v, 0x80402010u + v);
        mesh->SetTexCoord(v, 0, Vec2(f / 10, f / 20));
        mesh->SetTexCoord(v, 1, Vec2(7, 8));
    }
    mesh->SetFace(0, 2, 1, 0);
    mesh->Attributes()[0] = 5;

    auto clone =
        mesh->CloneFvf(gfx::kMeshSystemMem, Fvf::kXyz | Fvf::kSpecular | Fvf::kTex3 |
                                                Fvf::TexCoordSize3(0) | Fvf::TexCoordSize1(1));
    ASSERT_TRUE(clone.has_value());
    // 12 for xyz, 4 for specular, 12 for set 0 with 3 floats, 4 for set 1 with 1 float and 8 for
    // set 2 with 2 floats.
    EXPECT_EQ(clone->Stride(), 12u + 4 + 12 + 4 + 8);
    for (uint32_t v = 0; v < 3; ++v) {
        const float f = static_cast<float>(v + 1);
        EXPECT_EQ(clone->Position(v), Vec3(f, 2 * f, 3 * f));
        EXPECT_EQ(clone->Normal(v), Vec3());  // not in the new format
        EXPECT_EQ(clone->Specular(v), 0u);    // new: zero
        EXPECT_EQ(clone->TexCoord(v, 0), Vec4(f / 10, f / 20, 0, 0));
        // Set 1 shrinks to one float, so the 8 is dropped.
        EXPECT_EQ(clone->TexCoord(v, 1), Vec4(7, 0, 0, 0));
        EXPECT_EQ(clone->TexCoord(v, 2), Vec4());
    }
    EXPECT_EQ(clone->Index(0, 0), 2u);
    EXPECT_EQ(clone->Attributes()[0], 5u);
    EXPECT_EQ(clone->Options(), gfx::kMeshSystemMem);
    // A pre-transformed target format is refused, just as Create refuses it.
    EXPECT_FALSE(mesh->CloneFvf(0, Fvf::kXyzRhw).has_value());
}

// The radius is the distance from the origin to the farthest vertex, not from the box centre:
// (3,2,1) gives √14, more than half the diagonal, √5/2.
TEST(Mesh, BoundsRadiusIsMeasuredFromTheOrigin) {
    auto mesh = Mesh::Create(1, 3, 0, Fvf::kXyz);
    ASSERT_TRUE(mesh.has_value());
    mesh->SetPosition(0, Vec3(1, 1, 1));
    mesh->SetPosition(1, Vec3(3, 1, 1));
    mesh->SetPosition(2, Vec3(3, 2, 1));
    gfx::MeshBounds b = mesh->ComputeBounds();
    ExpectNear(b.minimum, Vec3(1, 1, 1));
    ExpectNear(b.maximum, Vec3(3, 2, 1));
    ExpectNear(b.centre, Vec3(2, 1.5f, 1));
    ExpectNear(b.size, Vec3(2, 1, 0));
    EXPECT_NEAR(b.radius, std::sqrt(14.0f), kTolerance);
    EXPECT_GT(b.radius, gfx::Length(b.size) / 2);

    // A mesh with no vertices gives all-zero bounds rather than infinite ones.
    auto empty = Mesh::Create(0, 0, 0, Fvf::kXyz);
    gfx::MeshBounds none = empty->ComputeBounds();
    EXPECT_EQ(none.minimum, Vec3());
    EXPECT_EQ(none.radius, 0.0f);
}

// Face 1 points at a vertex that does not exist. Each operation must pass over it while still
// keeping its slots.
TEST(Mesh, FacesWithIndicesOutOfRangeAreSkipped) {
    auto mesh = Mesh::Create(2, 3, gfx::kMesh32Bit, Fvf::kXyz | Fvf::kNormal);
    ASSERT_TRUE(mesh.has_value());
    mesh->SetPosition(0, Vec3(0, 0, 0));
    mesh->SetPosition(1, Vec3(0, 1, 0));
    mesh->SetPosition(2, Vec3(1, 0, 0));
    mesh->SetFace(0, 0, 1, 2);
    // Setting attribute 1 on the broken face gives it its own attribute range after the sort.
    mesh->SetFace(1, 0, 1, 0xfffffff0u);
    mesh->Attributes()[1] = 1;
    // Only face 0 adds to the normals, so vertex 0 gets face 0's −z.
    EXPECT_TRUE(mesh->ComputeNormals());
    ExpectNear(mesh->Normal(0), Vec3(0, 0, -1));
    auto hit = mesh->Intersect(Vec3(0.2f, 0.2f, -1), Vec3(0, 0, 1));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->face, 0u);
    mesh->GenerateAdjacency(0.0f);
    // The broken face keeps its three adjacency slots, so the size stays 3 per face.
    EXPECT_EQ(mesh->Adjacency().size(), 6u);
    mesh->AttributeSort();
    EXPECT_EQ(mesh->AttributeTable().size(), 2u);
    // The sort leaves the out-of-range index as it was.
    EXPECT_EQ(mesh->Index(1, 2), 0xfffffff0u);
}

}  // namespace
