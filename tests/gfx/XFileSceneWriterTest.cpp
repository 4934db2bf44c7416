// Frames and meshes written by the scene writer read back with the same
// hierarchy, matrices, sibling order, mesh data and materials; skins and
// animation sets with the same weights, offsets and keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/mesh/Fvf.h"
#include "gfx/xfile/XAnimationLoader.h"
#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XMeshLoader.h"
#include "gfx/xfile/XSceneWriter.h"

namespace gfx {
namespace {

// A box with texture coordinates and two materials (faces 4 to 7 use the
// second).
Mesh TexturedBox() {
    Mesh box = *CreateBox(2, 4, 6);
    Mesh textured = *box.CloneFvf(0, Fvf::kXyz | Fvf::kNormal | Fvf::kTex1);
    for (uint32_t v = 0; v < textured.VertexCount(); ++v) {
        // The first coordinate alternates 0, 1 with vertex parity and the second is 0 for vertices
        // 0 to 11 and 1 from vertex 12 on, so vertex 13 gets (1, 1). Neighbouring vertices
        // therefore differ, and a dropped or swapped coordinate fails the comparison.
        textured.SetTexCoord(v, 0, Vec2(static_cast<float>(v % 2), static_cast<float>(v / 12)));
    }
    for (uint32_t face = 0; face < textured.FaceCount(); ++face) {
        // Integer division groups faces in fours: face 5 gives 5 / 4 = 1 and uses material 1,
        // while face 3 gives 0 and face 8 gives 2, both using material 0.
        textured.Attributes()[face] = face / 4 == 1 ? 1 : 0;
    }
    return textured;
}

// Only diffuse and texture vary between calls; the other fields are fixed but non-default, so
// comparing a read-back material with a fresh call checks every field.
MeshMaterial Material(float r, float g, float b, const std::string& texture) {
    MeshMaterial material;
    material.diffuse = {r, g, b, 1};
    material.specular = {0.5f, 0.5f, 0.5f, 1};
    material.emissive = {0, 0, 0.25f, 1};
    material.power = 12;
    material.textureFile = texture;
    return material;
}

struct Fixture {
    Mesh box = TexturedBox();
    Mesh coloured;
    // The meshes below are referenced by pointer from roots, so a Fixture must stay where it was
    // built while roots is in use; copying it would leave the copy's frames pointing at the
    // original's meshes.
    std::vector<XFrameNode> roots;

    Fixture() {
        // One face over three vertices, each with its own packed diffuse colour, so a per-vertex
        // colour mix-up shows.
        coloured = *Mesh::Create(1, 3, 0, Fvf::kXyz | Fvf::kDiffuse);
        coloured.SetPosition(0, Vec3(0, 0, 0));
        coloured.SetPosition(1, Vec3(1, 0, 0));
        coloured.SetPosition(2, Vec3(0, 1, 0));
        coloured.SetDiffuse(0, 0xff0000ffu);
        coloured.SetDiffuse(1, 0x80ff0000u);
        coloured.SetDiffuse(2, 0xff00ff00u);
        coloured.SetFace(0, 0, 1, 2);

        XFrameNode root;
        root.name = "Tank";
        // Translation times uniform scale gives a matrix with non-zero scale and translation
        // entries, so a transposed or truncated matrix fails the comparison.
        root.matrix = Matrix::Translation(1.5f, -2, 3) * Matrix::Scaling(2, 2, 2);
        XFrameNode rock;
        rock.name = "rock-01";
        rock.matrix = Matrix::RotationY(0.5f);
        rock.meshes.push_back(
            {"rockMesh",
             &box,
             {Material(0.5f, 0.4f, 0.3f, "rock.dds"), Material(0.1f, 0.9f, 0.1f, "moss.png")}});
        XFrameNode plant;
        // The lack of a matrix is checked later: no FrameTransformMatrix child must be written for
        // this frame.
        plant.name = "plant";  // no matrix
        plant.meshes.push_back({"leaf", &coloured, {}});
        XFrameNode stem;
        stem.name = "b1";
        stem.matrix = Matrix::Translation(0, 1, 0);
        plant.children.push_back(stem);
        // Rock is added before plant, and the test expects that sibling order back: child 1 is
        // rock and child 2 is plant, after the matrix at index 0.
        root.children.push_back(rock);
        root.children.push_back(plant);
        roots.push_back(root);
        XFrameNode second;
        // A second top-level frame with no matrix or mesh, so the document must hold two root
        // objects in this order.
        second.name = "Camera";
        roots.push_back(second);
    }
};

const XDataObject& Child(const XDataObject& object, size_t index) {
    // at() throws on a bad index instead of reading past the end. The index counts every child,
    // including the matrix and meshes.
    return *object.Children().at(index).object;
}

std::vector<float> MatrixValues(const XDataObject& frame) {
    // Returns an empty vector when the frame has no FrameTransformMatrix, which is how the plant
    // frame is checked.
    const XDataObject* matrix = frame.FindChild("FrameTransformMatrix");
    std::vector<float> values;
    if (matrix != nullptr) {
        for (size_t i = 0; i < matrix->ValueCount(); ++i) {
            values.push_back(static_cast<float>(matrix->Number(i)));
        }
    }
    return values;
}

std::vector<float> Flat(const Matrix& m) {
    // Flattens row by row, 16 floats, in the same order the read-back matrix values are compared.
    std::vector<float> values;
    for (const auto& row : m.m) {
        values.insert(values.end(), row, row + 4);
    }
    return values;
}

void ExpectSameMesh(const Mesh& written, const Mesh& read) {
    // Format and counts are asserted first so the loops below never index past the end of the read
    // mesh.
    ASSERT_EQ(read.GetFvf(), written.GetFvf());
    ASSERT_EQ(read.VertexCount(), written.VertexCount());
    ASSERT_EQ(read.FaceCount(), written.FaceCount());
    for (uint32_t v = 0; v < written.VertexCount(); ++v) {
        EXPECT_EQ(read.Position(v), written.Position(v)) << v;
        EXPECT_EQ(read.Normal(v), written.Normal(v)) << v;
        EXPECT_EQ(read.TexCoord(v, 0), written.TexCoord(v, 0)) << v;
        EXPECT_EQ(read.Diffuse(v), written.Diffuse(v)) << v;
    }
    // Copied into vectors so gtest can compare them whole and print both sides on failure.
    EXPECT_EQ(std::vector<uint32_t>(read.Indices().begin(), read.Indices().end()),
              std::vector<uint32_t>(written.Indices().begin(), written.Indices().end()));
    EXPECT_EQ(std::vector<uint32_t>(read.Attributes().begin(), read.Attributes().end()),
              std::vector<uint32_t>(written.Attributes().begin(), written.Attributes().end()));
}

TEST(XFileSceneWriter, HierarchyRoundTripsThroughEveryEncoding) {
    Fixture fixture;
    // Every format is tried; the last entry also changes the second option from 32 to 64.
    const XWriteOptions kEncodings[] = {{XFormat::Text, 32},
                                        {XFormat::Binary, 32},
                                        {XFormat::TextCompressed, 32},
                                        {XFormat::BinaryCompressed, 64}};
    for (const XWriteOptions& options : kEncodings) {
        // Failures inside the loop are labelled with the format's numeric value.
        SCOPED_TRACE(static_cast<int>(options.format));
        std::vector<uint8_t> bytes = WriteFramesToX(fixture.roots, options);
        std::string error;
        auto document = StandardXFile().LoadFromMemory(bytes, &error);
        ASSERT_NE(document, nullptr) << error;
        EXPECT_TRUE(document->Warnings().empty());
        ASSERT_EQ(document->Objects().size(), 2u);
        const XDataObject& tank = *document->Objects()[0];
        EXPECT_EQ(tank.Name(), "Tank");
        EXPECT_EQ(document->Objects()[1]->Name(), "Camera");
        EXPECT_EQ(MatrixValues(tank), Flat(*fixture.roots[0].matrix));
        // Children in the order given: the matrix, then rock, then plant.
        ASSERT_EQ(tank.Children().size(), 3u);
        // Index 0 is tank's matrix, so the frames follow at 1 and 2.
        const XDataObject& rock = Child(tank, 1);
        const XDataObject& plant = Child(tank, 2);
        EXPECT_EQ(rock.Name(), "rock-01");
        EXPECT_EQ(plant.Name(), "plant");
        EXPECT_EQ(MatrixValues(rock), Flat(Matrix::RotationY(0.5f)));
        EXPECT_TRUE(MatrixValues(plant).empty());
        // Plant has no matrix, so its child 0 is the leaf mesh and child 1 is frame b1. The mesh
        // is written before the child frames.
        EXPECT_EQ(Child(plant, 1).Name(), "b1");

        XMesh rockMesh;
        ASSERT_TRUE(LoadMeshFromXof(*rock.FindChild("Mesh"), 0, rockMesh, &error)) << error;
        EXPECT_EQ(rockMesh.name, "rockMesh");
        ExpectSameMesh(fixture.box, rockMesh.mesh);
        ASSERT_EQ(rockMesh.materials.size(), 2u);
        EXPECT_EQ(rockMesh.materials[0], Material(0.5f, 0.4f, 0.3f, "rock.dds"));
        EXPECT_EQ(rockMesh.materials[1], Material(0.1f, 0.9f, 0.1f, "moss.png"));
        EXPECT_TRUE(rockMesh.warnings.empty());

        XMesh leaf;
        ASSERT_TRUE(LoadMeshFromXof(*plant.FindChild("Mesh"), 0, leaf, &error)) << error;
        ExpectSameMesh(fixture.coloured, leaf.mesh);
        EXPECT_EQ(leaf.materials.size(), 1u);  // none written: one white material
    }
}

TEST(XFileSceneWriter, WritesTheUsualTextLayout) {
    Fixture fixture;
    std::vector<uint8_t> bytes = WriteFramesToX(fixture.roots);
    std::string text(bytes.begin(), bytes.end());
    // The 16-byte header names text format and the 32 option.
    EXPECT_EQ(text.substr(0, 16), "xof 0303txt 0032");
    EXPECT_NE(text.find("Frame rock-01 {"), std::string::npos);
    EXPECT_NE(text.find("Mesh leaf {"), std::string::npos);
    // Vectors end with ';', elements are separated by ',' and the array ends with ';'.
    size_t leaf = text.find("Mesh leaf {");
    // Floats keep a decimal point, as other readers of the format require.
    EXPECT_NE(text.find("0.0;0.0;0.0;,\n", leaf), std::string::npos) << text;
    EXPECT_NE(text.find("0.0;1.0;0.0;;\n", leaf), std::string::npos) << text;
    // Face list: vertex count 3, the indices, then ';' ending the face and ';' ending the array.
    EXPECT_NE(text.find("3;0,1,2;;\n", leaf), std::string::npos) << text;
    // Texture file names are written as quoted strings.
    EXPECT_NE(text.find("\"moss.png\";\n"), std::string::npos) << text;
}

TEST(XFileSceneWriter, SkinsAndAnimationSetsRoundTrip) {
    // A strip of two triangles: vertices 0 and 1 follow "root" only, 2 both
    // bones, 3 "tip" only.
    Mesh strip = *Mesh::Create(2, 4, 0, Fvf::kXyz | Fvf::kNormal);
    for (uint32_t v = 0; v < 4; ++v) {
        // Positions (v % 2, v / 2) give (0,0), (1,0), (0,1), (1,1) for vertices 0 to 3.
        strip.SetPosition(v, Vec3(static_cast<float>(v % 2), static_cast<float>(v / 2), 0));
        strip.SetNormal(v, Vec3(0, 0, -1));
    }
    strip.SetFace(0, 0, 2, 1);
    strip.SetFace(1, 1, 2, 3);
    // Vertex 2 gets 0.25 from root and 0.75 from tip, so its weights sum to 1. The offsets differ,
    // identity against a translation, so swapping bones is caught.
    XBoneWeights root{"root", {0, 1, 2}, {1.0f, 1.0f, 0.25f}, Matrix::Identity()};
    XBoneWeights tip{"tip", {2, 3}, {0.75f, 1.0f}, Matrix::Translation(0, -1, 0)};
    XFrameNode frame;
    frame.name = "root";
    // The fourth member carries the skin bones for this mesh, in this order.
    frame.meshes.push_back({"strip", &strip, {}, {root, tip}});
    XFrameNode child;
    child.name = "tip";
    child.matrix = Matrix::Translation(0, 1, 0);
    frame.children.push_back(child);

    XAnimationSet set;
    set.name = "bend";
    XAnimation move;
    move.name = "moveTip";
    move.frameName = "tip";
    // Times 0, 2400 and 4800 differ between the key kinds, so keys mixed across rotation and scale
    // lists are detected.
    move.rotationKeys = {{0, Quaternion::Identity()},
                         {4800, Quaternion::RotationAxis(Vec3(0, 0, 1), 0.5f)}};
    move.scaleKeys = {{0, Vec3(1, 1, 1)}, {2400, Vec3(2, 1, 1)}};
    move.positionKeys = {{0, Vec3(0, 1, 0)}};
    XAnimation snap;
    snap.frameName = "root";
    // Snap has no name and only matrix keys; only its frame name and matrix keys are checked after
    // reading.
    snap.matrixKeys = {{0, Matrix::Identity()}, {100, Matrix::RotationX(1.0f)}};
    set.animations = {move, snap};

    for (const XFormat format : {XFormat::Text, XFormat::Binary}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::vector<XFrameNode> roots = {frame};
        const std::vector<XAnimationSet> sets = {set};
        const std::vector<uint8_t> bytes = WriteFramesToX(roots, sets, {format, 32});
        std::string error;
        auto document = StandardXFile().LoadFromMemory(bytes, &error);
        ASSERT_NE(document, nullptr) << error;
        EXPECT_TRUE(document->Warnings().empty());
        // The two objects are the root frame and the animation set, in writing order.
        ASSERT_EQ(document->Objects().size(), 2u);

        const XDataObject& meshObject = *document->Objects()[0]->FindChild("Mesh");
        XMesh mesh;
        ASSERT_TRUE(LoadMeshFromXof(meshObject, 0, mesh, &error)) << error;
        // Skin data is read from the same mesh object, together with the mesh already loaded from
        // it.
        const XSkinInfo skin = LoadSkinInfoFromXof(meshObject, mesh);
        EXPECT_TRUE(skin.warnings.empty());
        // Both counts are 2. Vertex 2 is in both bones, and each face touches both bones: face 0
        // (0, 2, 1) and face 1 (1, 2, 3) each contain vertex 2 plus a root-only vertex, and face 1
        // also has tip-only vertex 3.
        EXPECT_EQ(skin.maxWeightsPerVertex, 2u);
        EXPECT_EQ(skin.maxWeightsPerFace, 2u);
        ASSERT_EQ(skin.bones.size(), 2u);
        for (size_t b = 0; b < 2; ++b) {
            // Bones are expected back in the order they were written.
            const XBoneWeights& written = b == 0 ? root : tip;
            EXPECT_EQ(skin.bones[b].boneName, written.boneName);
            EXPECT_EQ(skin.bones[b].vertices, written.vertices);
            EXPECT_EQ(skin.bones[b].weights, written.weights);
            EXPECT_EQ(skin.bones[b].offset, written.offset);
        }

        XAnimationSet read;
        std::vector<std::string> warnings;
        ASSERT_TRUE(LoadAnimationSetFromXof(*document->Objects()[1], read, warnings, &error));
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(read.name, "bend");
        ASSERT_EQ(read.animations.size(), 2u);
        const XAnimation& moved = read.animations[0];
        EXPECT_EQ(moved.frameName, "tip");
        ASSERT_EQ(moved.rotationKeys.size(), 2u);
        EXPECT_EQ(moved.rotationKeys[1].time, 4800);
        // The quaternion is compared exactly with the written value, so the writer must keep full
        // float precision in both formats.
        EXPECT_EQ(moved.rotationKeys[1].value, move.rotationKeys[1].value);
        ASSERT_EQ(moved.scaleKeys.size(), 2u);
        EXPECT_EQ(moved.scaleKeys[1].time, 2400);
        EXPECT_EQ(moved.scaleKeys[1].value, Vec3(2, 1, 1));
        ASSERT_EQ(moved.positionKeys.size(), 1u);
        EXPECT_EQ(moved.positionKeys[0].value, Vec3(0, 1, 0));
        const XAnimation& snapped = read.animations[1];
        EXPECT_EQ(snapped.frameName, "root");
        ASSERT_EQ(snapped.matrixKeys.size(), 2u);
        // Compared exactly against a freshly computed RotationX(1.0f), like the matrices in the
        // hierarchy test.
        EXPECT_EQ(snapped.matrixKeys[1].value, Matrix::RotationX(1.0f));
    }
}

}  // namespace
}  // namespace gfx
