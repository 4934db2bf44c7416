// Meshes, skins and animation sets from .x data objects built in the tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/mesh/Fvf.h"
#include "gfx/xfile/XAnimationLoader.h"
#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XMeshLoader.h"

namespace gfx {
namespace {

std::unique_ptr<XDocument> Load(const std::string& body) {
    std::string text = "xof 0303txt 0032\n" + body;
    std::string error;
    auto document = StandardXFile().LoadFromMemory(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        &error);
    EXPECT_NE(document, nullptr) << error;
    return document;
}

// Copies the index range into a plain vector of 32-bit values, so it can be compared with a
// literal list and printed whole on failure.
std::vector<uint32_t> Indices(const Mesh& mesh) {
    return std::vector<uint32_t>(mesh.Indices().begin(), mesh.Indices().end());
}

// A quad and a pentagon side by side; the quad uses normal 0 everywhere, the
// pentagon normal 1, so the two shared vertices (1 and 2) get copies.
const char* kTwoFaces = R"(
Mesh shape {
  7;
  0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;0;, 3;1;0;, 2;2;0;;
  2;
  4;0,1,2,3;,
  5;1,4,5,6,2;;
  MeshNormals { 2; 0;0;-1;, 0;0;1;; 2; 4;0,0,0,0;, 5;1,1,1,1,1;; }
  MeshTextureCoords { 7; 0;0;, 1;0;, 1;1;, 0;1;, 2;0;, 3;1;, 2;2;; }
  MeshVertexColors { 1; 2; 1;0;0;1;;; }
  MeshMaterialList {
    2; 2; 1, 0;;
    { shiny }
    Material { 0;0;1;0.5;; 0; 0;0;0;; 0;0;0;; }
  }
}
Material shiny { 1;0.5;0.25;1;; 20; 1;1;1;; 0.1;0.2;0.3;; TextureFilename { "metal.png"; } }
)";

// The quad fans from its first corner into (0,1,2) and (0,2,3). The pentagon fans from its first
// corner, file vertex 1 as copy 7, into (7,4,5), (7,5,6) and (7,6,8). Copies are appended after
// the seven file vertices in the order they are first needed.
TEST(XFileMesh, SplitsFacesIntoFansAndVerticesByNormal) {
    auto document = Load(kTwoFaces);
    ASSERT_NE(document, nullptr);
    XMesh loaded;
    std::string error;
    ASSERT_TRUE(LoadMeshFromXof(*document->Objects()[0], 0, loaded, &error)) << error;
    EXPECT_EQ(loaded.name, "shape");
    EXPECT_EQ(loaded.fileVertexCount, 7u);
    EXPECT_EQ(loaded.fileFaceCount, 2u);
    const Mesh& mesh = loaded.mesh;
    // Each optional list present in the file adds its component: normals, vertex colours and one
    // set of texture coordinates.
    EXPECT_EQ(mesh.GetFvf(), Fvf::kXyz | Fvf::kNormal | Fvf::kDiffuse | Fvf::kTex1);
    // Vertices 1 and 2 carry normal 0 for the quad; the pentagon gets copies 7 and 8.
    ASSERT_EQ(mesh.VertexCount(), 9u);
    // vertexOrigin maps every mesh vertex back to its file vertex, so the copies 7 and 8 name 1
    // and 2.
    EXPECT_EQ(loaded.vertexOrigin, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 1, 2}));
    EXPECT_EQ(Indices(mesh), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3,  // quad
                                                    7, 4, 5, 7, 5, 6, 7, 6, 8}));
    // A face of n corners yields n - 2 triangles, each tagged with its file face: two for the
    // quad, three for the pentagon.
    EXPECT_EQ(loaded.faceOrigin, (std::vector<uint32_t>{0, 0, 1, 1, 1}));
    // The list gives file face 0 material 1 and face 1 material 0, and each triangle inherits the
    // entry of its file face.
    EXPECT_EQ(std::vector<uint32_t>(mesh.Attributes().begin(), mesh.Attributes().end()),
              (std::vector<uint32_t>{1, 1, 0, 0, 0}));
    // Vertex 1 keeps the quad's normal 0, pointing down z, while its copy 7 holds the pentagon's
    // normal 1.
    EXPECT_EQ(mesh.Normal(1), Vec3(0, 0, -1));
    EXPECT_EQ(mesh.Normal(7), Vec3(0, 0, 1));
    EXPECT_EQ(mesh.Position(8), Vec3(1, 1, 0));
    // Copies keep the texture coordinates and colours of their file vertex.
    EXPECT_EQ(mesh.TexCoord(8, 0), Vec4(1, 1, 0, 0));
    // The single colour entry, for file vertex 2, has red 1, green 0, blue 0 and alpha 1, and
    // packs as ARGB 0xffff0000 on the vertex and its copy; vertex 0 has no entry and gets opaque
    // white.
    EXPECT_EQ(mesh.Diffuse(2), 0xffff0000u);
    EXPECT_EQ(mesh.Diffuse(8), 0xffff0000u);
    EXPECT_EQ(mesh.Diffuse(0), 0xffffffffu);
    EXPECT_TRUE(mesh.IndicesValid());
    // Every list here matches its counts, so nothing had to be filled in.
    EXPECT_TRUE(loaded.warnings.empty());
}

// The first list entry is a reference to the top-level Material shiny, declared after the mesh,
// and the second is an inline material; the order follows the list, not the file.
TEST(XFileMesh, ReadsMaterialsInListOrderWithTheirTextures) {
    auto document = Load(kTwoFaces);
    ASSERT_NE(document, nullptr);
    XMesh loaded;
    ASSERT_TRUE(LoadMeshFromXof(*document->Objects()[0], 0, loaded));
    ASSERT_EQ(loaded.materials.size(), 2u);
    const MeshMaterial& shiny = loaded.materials[0];
    EXPECT_EQ(shiny.diffuse, (platform::ColourF{1, 0.5f, 0.25f, 1}));
    EXPECT_FLOAT_EQ(shiny.power, 20);
    // Specular and emissive have three channels in the file and come back with alpha 1, while
    // ambient, absent from the Material data, stays all zero.
    EXPECT_EQ(shiny.specular, (platform::ColourF{1, 1, 1, 1}));
    EXPECT_EQ(shiny.emissive, (platform::ColourF{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(shiny.ambient, (platform::ColourF{0, 0, 0, 0}));
    EXPECT_EQ(shiny.textureFile, "metal.png");
    EXPECT_EQ(loaded.materials[1].diffuse, (platform::ColourF{0, 0, 1, 0.5f}));
    // A material without a TextureFilename child has an empty texture name.
    EXPECT_EQ(loaded.materials[1].textureFile, "");
}

// Adjacency holds three entries per triangle, edge k running from corner k to corner k + 1 (mod
// 3), so five triangles give 15. The copies 7 and 8 still join the quad, because the edges are
// matched by their file vertices.
TEST(XFileMesh, AdjacencyJoinsFacesAcrossSplitVertices) {
    auto document = Load(kTwoFaces);
    ASSERT_NE(document, nullptr);
    XMesh loaded;
    ASSERT_TRUE(LoadMeshFromXof(*document->Objects()[0], 0, loaded));
    const auto& adjacency = loaded.mesh.Adjacency();
    ASSERT_EQ(adjacency.size(), 15u);
    // Triangle 1 (0, 2, 3) meets triangle 0 across 0-2; triangle 0's edge 1-2
    // meets the pentagon's last fan triangle (7, 6, 8) across its edge 8-7.
    EXPECT_EQ(adjacency[0 * 3 + 2], 1u);
    EXPECT_EQ(adjacency[1 * 3 + 0], 0u);
    EXPECT_EQ(adjacency[0 * 3 + 1], 4u);
    EXPECT_EQ(adjacency[4 * 3 + 2], 0u);
    // Edge 0->1 of the first triangle lies on the mesh boundary, with no face across it.
    EXPECT_EQ(adjacency[0 * 3 + 0], kNoNeighbour);
}

// The neighbour of edge a->b by its definition: the first face, in face
// order, with an edge b->a between the same file vertices, other than itself.
std::vector<uint32_t> AdjacencyByDefinition(const XMesh& loaded) {
    const Mesh& mesh = loaded.mesh;
    // Maps corner k of a triangle to its file vertex; taking k mod 3 lets k + 1 wrap from the last
    // corner back to the first.
    auto point = [&](uint32_t face, uint32_t k) {
        return loaded.vertexOrigin[mesh.Index(face, static_cast<int>(k % 3))];
    };
    std::vector<uint32_t> adjacency;
    for (uint32_t face = 0; face < mesh.FaceCount(); ++face) {
        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t found = kNoNeighbour;
            // The outer scan stops at the first face found, so when three faces share one edge the
            // lowest-numbered one wins.
            for (uint32_t other = 0; other < mesh.FaceCount() && found == kNoNeighbour; ++other) {
                // The other != face guard skips a face's own edges, so a face holding both
                // directions of an edge, or an edge from a vertex to itself, never pairs with
                // itself.
                for (uint32_t j = 0; j < 3 && other != face; ++j) {
                    if (point(other, j) == point(face, k + 1) && point(other, j + 1) == point(face, k)) {
                        found = other;
                        break;
                    }
                }
            }
            // An edge whose reverse appears nowhere keeps kNoNeighbour.
            adjacency.push_back(found);
        }
    }
    return adjacency;
}

TEST(XFileMesh, AdjacencyFollowsItsDefinitionOnAwkwardShapes) {
    // A fan of twenty triangles around vertex 0 (longer lists than a search
    // compares at once), closed into a ring; an edge 1-2 shared by three
    // faces; faces repeating a vertex; an edge from a vertex to itself; an
    // edge without a reverse; and normals that split vertex 0 into copies.
    std::string vertices = "22;";
    // Vertex i sits at (i, i mod 3, 0); the last one ends with a second ';' that closes the array.
    for (int i = 0; i < 22; ++i) {
        vertices += std::to_string(i) + ";" + std::to_string(i % 3) + ";0;" + (i < 21 ? "," : ";");
    }
    std::string faces;
    int faceCount = 0;
    // Appends one face as its corner count followed by the comma-separated corners, puts ",\n"
    // between faces and counts them in faceCount.
    auto face = [&](std::initializer_list<int> corners) {
        faces += (faceCount++ ? ",\n" : "") + std::to_string(corners.size()) + ";";
        int k = 0;
        for (int corner : corners) {
            faces += (k++ ? "," : "") + std::to_string(corner);
        }
        faces += ";";
    };
    // i % 20 + 1 turns the last fan face into (0, 20, 1), closing the ring back onto vertex 1.
    for (int i = 1; i <= 20; ++i) {
        face({0, i, i % 20 + 1});
    }
    face({2, 1, 21});  // the third face on edge 1-2
    face({1, 1, 2});   // repeats vertex 1: edge 1->1 and both directions of 1-2
    face({2, 1, 1});
    face({5, 5, 5});
    // Edge 5->7 has no reverse, but the list searched for it lies just before
    // one holding 7->6, which an overlong search would take for it.
    face({5, 7, 21});
    face({7, 6, 21});
    face({0, 3, 4, 5});  // a quad over the fan, split into two triangles
    // Two normals, then one index entry for each face already written.
    std::string normals = "MeshNormals { 2; 0;0;1;, 0;1;0;; " + std::to_string(faceCount) + ";";
    for (int i = 0; i < faceCount; ++i) {
        int corners = i == faceCount - 1 ? 4 : 3;
        // Odd faces give their first corner normal 1 and every other corner normal 0, so vertex 0,
        // first in each fan face, is needed with both normals. The quad's fourth corner also takes
        // normal 1.
        normals += std::string(i ? "," : "") + std::to_string(corners) + ";" +
                   (i % 2 ? "1" : "0") + ",0,0" + (corners == 4 ? ",1" : "") + ";";
    }
    normals += "; }";
    // With the normals the loader copies vertices; without them it does not.
    for (bool withNormals : {true, false}) {
        SCOPED_TRACE(withNormals ? "with normals" : "without normals");
        // The faces string lacks its closing ';', which is added here before the optional normals
        // block.
        auto document = Load("Mesh awkward { " + vertices + " " + std::to_string(faceCount) +
                             "; " + faces + "; " + (withNormals ? normals : "") + " }");
        ASSERT_NE(document, nullptr);
        XMesh loaded;
        ASSERT_TRUE(LoadMeshFromXof(*document->Objects()[0], 0, loaded));
        EXPECT_EQ(loaded.mesh.VertexCount() > 22u, withNormals);  // vertex 0 split or not
        const auto& adjacency = loaded.mesh.Adjacency();
        // The whole list must match the definition in both runs, which shows that copying vertices
        // does not change which faces are neighbours.
        EXPECT_EQ(adjacency, AdjacencyByDefinition(loaded));
        // Spot checks: the fan closes into a ring, and the edge 2->1 of the
        // third face on 1-2 meets the first face with 1->2, fan face 0.
        EXPECT_EQ(adjacency[0 * 3 + 0], 19u);
        EXPECT_EQ(adjacency[19 * 3 + 2], 0u);
        EXPECT_EQ(adjacency[20 * 3 + 0], 0u);
        // Face 24 is (5, 7, 21); its edge 5->7 has no reverse anywhere, even though face 25 starts
        // with 7->6.
        EXPECT_EQ(adjacency[24 * 3 + 0], kNoNeighbour);
    }
}

// The first mesh has only positions and faces, so it gets the bare position format and one opaque
// white material, with no warnings. The second has short lists that are padded or dropped, each
// with a warning that names the mesh.
TEST(XFileMesh, FillsInWhatTheFileLeavesOutWithWarnings) {
    auto document = Load(R"(
Mesh plain { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
Mesh shortLists {
  4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;;
  3; 3;0,1,2;, 2;0,1;, 3;1,3,2;;
  MeshTextureCoords { 2; 0.5;0.5;, 1;1;; }
  MeshMaterialList { 3; 1; 1;; Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } }
}
)");
    ASSERT_NE(document, nullptr);
    XMesh plain;
    ASSERT_TRUE(LoadMeshFromXof(*document->Objects()[0], 0, plain));
    EXPECT_EQ(plain.mesh.GetFvf(), Fvf::kXyz);
    ASSERT_EQ(plain.materials.size(), 1u);
    EXPECT_EQ(plain.materials[0].diffuse, (platform::ColourF{1, 1, 1, 1}));
    EXPECT_TRUE(plain.warnings.empty());

    XMesh loaded;
    ASSERT_TRUE(LoadMeshFromXof(*document->Objects()[1], 0, loaded));
    EXPECT_EQ(loaded.fileFaceCount, 3u);
    EXPECT_EQ(loaded.mesh.FaceCount(), 2u);  // the two-corner face is dropped
    // One face index for three faces: the last index repeats.
    EXPECT_EQ(
        std::vector<uint32_t>(loaded.mesh.Attributes().begin(), loaded.mesh.Attributes().end()),
        (std::vector<uint32_t>{1, 1}));
    // Three materials are claimed but only one Material follows; the absent ones are filled, as
    // the last shows, with opaque white.
    ASSERT_EQ(loaded.materials.size(), 3u);
    EXPECT_EQ(loaded.materials[0].diffuse, (platform::ColourF{1, 0, 0, 1}));
    EXPECT_EQ(loaded.materials[2].diffuse, (platform::ColourF{1, 1, 1, 1}));
    // Vertex 1 takes the second listed coordinate, while vertex 3, beyond the two given, gets
    // zeros.
    EXPECT_EQ(loaded.mesh.TexCoord(1, 0), Vec4(1, 1, 0, 0));
    EXPECT_EQ(loaded.mesh.TexCoord(3, 0), Vec4(0, 0, 0, 0));
    // Joins all warnings, so each search below covers every one of them and a failure prints the
    // full list.
    std::string all;
    for (const auto& warning : loaded.warnings) {
        all += warning + "\n";
    }
    EXPECT_NE(all.find("2 texture coordinates for 4 vertices"), std::string::npos) << all;
    EXPECT_NE(all.find("1 faces with fewer than three corners dropped"), std::string::npos) << all;
    EXPECT_NE(all.find("1 of 3 materials present"), std::string::npos) << all;
    EXPECT_NE(all.find("Mesh 'shortLists'"), std::string::npos) << all;
}

// The colour for vertex 1 has NaN red and blue, written in two spellings, and 1 for green and
// alpha. NaN channels pack as 0 and 1 packs as 0xff, giving ARGB 0xff00ff00.
TEST(XFileMesh, PacksVertexColoursWithNanChannelsAsZero) {
    auto document = Load(
        "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
        "  MeshVertexColors { 1; 1; 1.#QNAN0;1;-1.#IND00;1;;; } }");
    ASSERT_NE(document, nullptr);
    XMesh loaded;
    ASSERT_TRUE(LoadMeshFromXof(*document->Objects()[0], 0, loaded));
    EXPECT_EQ(loaded.mesh.Diffuse(1), 0xff00ff00u);
}

// With 70000 vertices, indices run up to 69999, beyond 65535, the largest 16-bit value. The last
// corner checks that 69999 survives unchanged.
TEST(XFileMesh, ChoosesThirtyTwoBitIndicesForLargeMeshes) {
    std::string body = "Mesh big { 70000;";
    for (int i = 0; i < 70000; ++i) {
        body += std::to_string(i) + ";0;0;" + (i + 1 < 70000 ? "," : ";");
    }
    // One face that reaches the last vertex.
    body += " 1; 3;0,69998,69999;; }";
    auto document = Load(body);
    ASSERT_NE(document, nullptr);
    XMesh loaded;
    ASSERT_TRUE(LoadMeshFromXof(*document->Objects()[0], 0, loaded));
    EXPECT_TRUE(loaded.mesh.Uses32BitIndices());
    EXPECT_EQ(loaded.mesh.Index(0, 2), 69999u);
}

TEST(XFileMesh, BadMeshesFailWithTheMeshAndTheProblem) {
    const struct {
        const char* body;
        const char* message;
    } kCases[] = {
        {"Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }",
         "Mesh 'm' at line 2, column 1: face 0 uses vertex 3 of 3"},
        {"Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
         "  MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }",
         "MeshNormals at line 3, column 3: face 0 uses normal 1 of 1"},
        {"Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
         "  MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }",
         "face 0 has 4 normal indices for 3 corners"},
        {"Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
         "  MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
         "face 0 uses material 1 of 1"},
        {"Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
         "  MeshMaterialList { 268435455; 1; 0;; } }",
         "MeshMaterialList at line 3, column 3: claims 268435455 materials; at most 65536 are "
         "read"},
        {"Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
         "  MeshVertexColors { 1; 5; 1;1;1;1;;; } }",
         "colour 0 is for vertex 5 of 3"},
        {"Frame m { }", "Frame 'm' at line 2, column 1: is not a Mesh data object"},
    };
    for (const auto& bad : kCases) {
        SCOPED_TRACE(bad.body);
        auto document = Load(bad.body);
        ASSERT_NE(document, nullptr);
        XMesh loaded;
        std::string error;
        EXPECT_FALSE(LoadMeshFromXof(*document->Objects()[0], 0, loaded, &error));
        EXPECT_NE(error.find(bad.message), std::string::npos) << error;
        // A failed load leaves the mesh without vertices.
        EXPECT_EQ(loaded.mesh.VertexCount(), 0u);
    }
}

TEST(XFileMesh, SkinWeightsFollowTheirVerticesIntoCopies) {
    // Inserts two SkinWeights children ahead of MeshMaterialList. hip weights file vertices 2, 4
    // and 99 and has an offset whose last row is (5, 6, 7, 1); knee weights vertex 2. The find
    // runs on a second copy of the same text, so its position is valid for the copy being edited.
    auto document = Load(std::string(kTwoFaces).replace(
        std::string(kTwoFaces).find("  MeshMaterialList"), 0,
        "  SkinWeights { \"hip\"; 3; 2, 4, 99; 0.5, 1.0, 0.7;\n"
        "    1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;; }\n"
        "  SkinWeights { \"knee\"; 1; 2; 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"));
    ASSERT_NE(document, nullptr);
    const XDataObject& meshObject = *document->Objects()[0];
    XMesh loaded;
    ASSERT_TRUE(LoadMeshFromXof(meshObject, 0, loaded));
    // The weights are read from the mesh object but placed through the loaded mesh, whose
    // vertexOrigin tells which mesh vertices come from each file vertex.
    XSkinInfo skin = LoadSkinInfoFromXof(meshObject, loaded);
    ASSERT_EQ(skin.bones.size(), 2u);
    const XBoneWeights& hip = skin.bones[0];
    EXPECT_EQ(hip.boneName, "hip");
    // File vertex 2 is mesh vertices 2 and 8; vertex 99 does not exist.
    EXPECT_EQ(hip.vertices, (std::vector<uint32_t>{2, 8, 4}));
    // The weight 0.5 of file vertex 2 is repeated for its copy 8.
    EXPECT_EQ(hip.weights, (std::vector<float>{0.5f, 0.5f, 1.0f}));
    // The offset is stored row by row in file order, so the values after the first twelve land in
    // row 3.
    EXPECT_EQ(hip.offset.m[3][0], 5.0f);
    EXPECT_EQ(hip.offset.m[3][2], 7.0f);
    ASSERT_EQ(skin.warnings.size(), 1u);
    EXPECT_NE(skin.warnings[0].find("1 weights for vertices beyond the 7 of the mesh dropped"),
              std::string::npos)
        << skin.warnings[0];
    // Without a header the limits are counted: vertex 2 has two bones, and so
    // has the quad's first triangle.
    EXPECT_EQ(skin.maxWeightsPerVertex, 2u);
    EXPECT_EQ(skin.maxWeightsPerFace, 2u);
}

TEST(XFileMesh, SkinHeaderGivesTheLimits) {
    // The header's first two values give the per-vertex and per-face limits directly. The one
    // SkinWeights has no weighted vertices, written as two empty lists.
    auto document = Load(
        "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
        "  XSkinMeshHeader { 4; 12; 1; }\n"
        "  SkinWeights { \"a\"; 0; ; ; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }");
    ASSERT_NE(document, nullptr);
    XMesh loaded;
    ASSERT_TRUE(LoadMeshFromXof(*document->Objects()[0], 0, loaded));
    XSkinInfo skin = LoadSkinInfoFromXof(*document->Objects()[0], loaded);
    EXPECT_EQ(skin.maxWeightsPerVertex, 4u);
    EXPECT_EQ(skin.maxWeightsPerFace, 12u);
    ASSERT_EQ(skin.bones.size(), 1u);
    EXPECT_TRUE(skin.bones[0].vertices.empty());
}

// Going by the checks, key type 0 fills rotationKeys, 1 scaleKeys, 2 positionKeys and 4
// matrixKeys. The second animation names its frame with an inline Frame instead of a reference,
// and the last names none.
TEST(XFileMesh, AnimationSetsReadEveryKeyType) {
    auto document = Load(R"(
AnimTicksPerSecond { 4800; }
Frame hip { }
AnimationSet walk {
  Animation turn {
    { hip }
    AnimationKey { 0; 2; 0; 4; 1, 0, 0, 0;;, 4800; 4; 0.7, 0, 0.7, 0;;; }
    AnimationKey { 1; 1; -160; 3; 2, 2, 2;;; }
    AnimationKey { 2; 1; 10; 3; 1, 2, 3;;; }
    AnimationOptions { 0; 1; }
  }
  Animation {
    Frame tail { }
    AnimationKey { 4; 1; 5; 16; 1,0,0,0, 0,1,0,0, 0,0,1,0, 9,8,7,1;;; }
    AnimationKey { 0; 1; 0; 3; 1, 2, 3;;; }
    AnimationKey { 7; 1; 0; 1; 1;;; }
  }
  Animation lost { AnimationKey { 2; 1; 0; 3; 0, 0, 0;;; } }
}
)");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(AnimTicksPerSecond(*document), 4800u);
    XAnimationSet set;
    std::vector<std::string> warnings;
    // Index 2 skips AnimTicksPerSecond and the frame hip.
    ASSERT_TRUE(LoadAnimationSetFromXof(*document->Objects()[2], set, warnings));
    EXPECT_EQ(set.name, "walk");
    ASSERT_EQ(set.animations.size(), 3u);
    const XAnimation& turn = set.animations[0];
    EXPECT_EQ(turn.frameName, "hip");
    ASSERT_EQ(turn.rotationKeys.size(), 2u);
    EXPECT_EQ(turn.rotationKeys[1].time, 4800);
    // Stored w, x, y, z.
    EXPECT_FLOAT_EQ(turn.rotationKeys[1].value.w, 0.7f);
    EXPECT_FLOAT_EQ(turn.rotationKeys[1].value.y, 0.7f);
    EXPECT_FLOAT_EQ(turn.rotationKeys[0].value.w, 1.0f);
    ASSERT_EQ(turn.scaleKeys.size(), 1u);
    EXPECT_EQ(turn.scaleKeys[0].time, -160);  // a negative time stays negative
    ASSERT_EQ(turn.positionKeys.size(), 1u);
    EXPECT_EQ(turn.positionKeys[0].value, Vec3(1, 2, 3));
    // Taken from the first value of AnimationOptions.
    EXPECT_EQ(turn.openClosed, 0u);
    const XAnimation& tail = set.animations[1];
    EXPECT_EQ(tail.frameName, "tail");
    ASSERT_EQ(tail.matrixKeys.size(), 1u);
    EXPECT_EQ(tail.matrixKeys[0].value.m[3][0], 9.0f);
    EXPECT_TRUE(tail.rotationKeys.empty());  // three values for a rotation: dropped
    // The animation without a frame is still kept, with an empty frame name.
    EXPECT_EQ(set.animations[2].frameName, "");
    // The three warnings come in file order: the short rotation key, the unknown type 7, then the
    // frameless animation.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("key 0 has 3 values instead of 4"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("unknown key type 7"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("Animation 'lost'"), std::string::npos) << warnings[2];
    EXPECT_NE(warnings[2].find("names no frame"), std::string::npos) << warnings[2];
}

}  // namespace
}  // namespace gfx
