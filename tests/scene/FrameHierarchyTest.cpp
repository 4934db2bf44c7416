// Frame hierarchies loaded from .x files, and the mesh object: bounds,
// materials, textures, device copies and both render paths.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/Image.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "gfx/xfile/XWriter.h"
#include "scene/MeshObject.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "store/KeyedChunkStore.h"
#include "store/ResourcePack.h"
#include "store/TextureLibrary.h"

namespace {

using gfx::Matrix;
using gfx::Vec3;
using gfx::XFrameNode;
using scene::MeshObject;
using scene::SceneObject;
using scenetest::VecNear;

// The helpers build frame trees for WriteFrames. Box meshes are stored in the fixture's meshes
// list, so the frames can point at them until they are written.
class FrameHierarchyTest : public scenetest::SceneFixture {
protected:
    XFrameNode Frame(const std::string& name, std::vector<XFrameNode> children = {}) {
        // The frame's matrix is whatever XFrameNode holds by default unless a test sets it.
        XFrameNode frame;
        frame.name = name;
        frame.children = std::move(children);
        return frame;
    }
    // A box mesh with its positions moved by offset.
    const gfx::Mesh& Box(float size, const Vec3& offset = {}) {
        // The box is copied into meshes so the returned reference outlives this call.
        meshes.push_back(*gfx::CreateBox(size, size, size));
        gfx::Mesh& mesh = meshes.back();
        // Every vertex is moved by offset. For example, Box(2, {6, 0, 0}) spans x from 5 to 7 and
        // y and z from -1 to 1.
        for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
            mesh.SetPosition(v, mesh.Position(v) + offset);
        }
        return mesh;
    }
    std::vector<std::string> ChildNames(const SceneObject& node) {
        // Follows FirstChild and then NextSibling, so names come out in list order. The loader
        // puts frames in that list in reverse of their file order.
        std::vector<std::string> names;
        for (SceneObject* child = node.FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            names.push_back(child->Name());
        }
        return names;
    }
};

// The file holds A (with A1 and A2) and then B. Each new sibling goes to the head of the list, so
// B comes before A, and A2 before A1. The root takes the file name, and depth counts from 0 at the
// root.
TEST_F(FrameHierarchyTest, SiblingsEndInReverseFileOrder) {
    const std::string path =
        WriteFrames("tree.x", {Frame("A", {Frame("A1"), Frame("A2")}), Frame("B")});
    SceneObject root;
    ASSERT_EQ(root.LoadFile(path), gfx::kOk);
    EXPECT_EQ(root.Name(), "tree.x");
    EXPECT_EQ(root.SourcePath(), path);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"B", "A"}));
    const SceneObject* a = root.FirstChild()->NextSibling();
    EXPECT_EQ(ChildNames(*a), (std::vector<std::string>{"A2", "A1"}));
    EXPECT_EQ(root.Depth(), 0);
    EXPECT_EQ(a->Depth(), 1);
    EXPECT_EQ(a->FirstChild()->Depth(), 2);

    // Tree order: a node, its children, then its later siblings.
    std::vector<std::string> order;
    // Pre-order walk: each node, then its children, then its next sibling.
    root.ForEachNode([&order](SceneObject& node) { order.push_back(node.Name()); });
    EXPECT_EQ(order, (std::vector<std::string>{"tree.x", "B", "A", "A2", "A1"}));
    // NumberNodes numbers nodes in that same order from 0: tree.x 0, B 1, A 2, A2 3, A1 4. A's
    // first child is A2, so its next sibling A1 has ordinal 4.
    root.NumberNodes();
    EXPECT_EQ(a->FirstChild()->NextSibling()->NodeOrdinal(), 4);
}

TEST_F(FrameHierarchyTest, AScaledFrameMatrixKeepsUnitDirectionAndUp) {
    XFrameNode frame = Frame("Scaled");
    // Row-vector order: scale, then rotate about Y by 0.5, then translate. The translation row
    // gives position (1, 2, 3), and row 2 of RotationY gives the direction (sin 0.5, 0, cos 0.5).
    frame.matrix =
        Matrix::Scaling(2, 2, 2) * Matrix::RotationY(0.5f) * Matrix::Translation(1, 2, 3);
    const std::string path = WriteFrames("scaled.x", {frame});
    SceneObject root;
    ASSERT_EQ(root.LoadFile(path), gfx::kOk);
    SceneObject* node = root.FirstChild();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(VecNear(node->Block().Position(), {1, 2, 3}));
    const Matrix& local = node->Block().Evaluate({});
    EXPECT_TRUE(VecNear(node->Block().Direction(), {std::sin(0.5f), 0, std::cos(0.5f)}));
    EXPECT_TRUE(VecNear(node->Block().Up(), {0, 1, 0}));
    // Rows 0 and 2 of the rebuilt local matrix have unit length even though the file scaled by 2,
    // so the node keeps no scale and Scale() reports (1, 1, 1).
    EXPECT_NEAR(gfx::Length(local.Row3(0)), 1.0f, 1e-5f);
    EXPECT_NEAR(gfx::Length(local.Row3(2)), 1.0f, 1e-5f);
    EXPECT_TRUE(VecNear(local.Row3(3), {1, 2, 3}));
    EXPECT_EQ(node->Block().Scale(), Vec3(1, 1, 1));
}

TEST_F(FrameHierarchyTest, AOneSidedMeshHasARadiusBeyondHalfItsSize) {
    XFrameNode frame = Frame("Side");
    frame.meshes.push_back({"Side", &Box(2, {6, 0, 0}), {}});
    SceneObject root;
    ASSERT_EQ(root.LoadFile(WriteFrames("side.x", {frame})), gfx::kOk);
    const MeshObject* mesh = root.FirstChild()->Mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Name(), "Side");
    const scene::MeshBox& box = mesh->Bounds();
    // A box 2 wide moved to x = 6 gives minimum (5, -1, -1) and maximum (7, 1, 1).
    EXPECT_TRUE(VecNear(box.minimum, {5, -1, -1}));
    EXPECT_TRUE(VecNear(box.maximum, {7, 1, 1}));
    EXPECT_TRUE(VecNear(box.centre, {6, 0, 0}));
    EXPECT_TRUE(VecNear(box.size, {2, 2, 2}));
    // The radius is measured from the mesh-space origin to the farthest corner (7, 1, 1): 49 + 1 +
    // 1 = 51. It is not measured from the centre, which is why it is larger than half the size.
    EXPECT_NEAR(box.radius, std::sqrt(51.0f), 1e-5f);
    EXPECT_GT(box.radius, box.size.x / 2);
    EXPECT_TRUE(VecNear(root.FirstChild()->MeshBoxSize(), {2, 2, 2}));
    // Twelve faces: two triangles on each of the six sides.
    EXPECT_EQ(mesh->FaceCount(), 12u);
}

TEST_F(FrameHierarchyTest, TheArchiveComesBeforeTheDisk) {
    const std::string path = WriteBoxFile("thing.x", 1, 1, 1);
    // The packed file of the same name holds a box 3 wide.
    testsupport::TempDir other;
    const std::string packedPath = other / "thing.x";
    XFrameNode frame = Frame("Packed");
    frame.meshes.push_back({"Packed", &Box(3), {}});
    // The packed copy is a box 3 wide, while the disk file holds a box 1 wide, so the bounds show
    // which one was read.
    const std::vector<uint8_t> packedBytes = gfx::WriteFramesToX(std::vector<XFrameNode>{frame});
    store::KeyedChunkStore paths;
    const std::string stored = "C:\\tank\\THING.X";
    // Key 2 holds the stored path with its terminating zero, hence size + 1. That path differs in
    // folder and letter case from the file loaded below, yet still matches it.
    paths.Set(2, stored.c_str(), static_cast<uint32_t>(stored.size() + 1));
    store::KeyedChunkStore data;
    // Chunk 0 holds the serialized path store and chunk 1 holds the file bytes.
    data.Set(0, paths.SerializeToVector());
    data.Set(1, packedBytes);
    store::ResourcePacks packs;
    ASSERT_TRUE(packs.First().LoadPlain(data.SerializeToVector()));
    // The loader finds the packs through this runtime pointer. It points at a local object, so it
    // is only valid within this test.
    scene::GetSceneRuntime().packs = &packs;

    platform::GetRuntime().playing = true;
    SceneObject fromPack;
    // The path on disk is passed, but the packed bytes are what get loaded.
    ASSERT_EQ(fromPack.LoadFile(path), gfx::kOk);
    EXPECT_FLOAT_EQ(fromPack.ComputeBounds().x, 3.0f);
    EXPECT_EQ(fromPack.FirstChild()->Name(), "Packed");

    // Packs count only while a built screensaver plays.
    platform::GetRuntime().playing = false;
    SceneObject fromDisk;
    ASSERT_EQ(fromDisk.LoadFile(path), gfx::kOk);
    EXPECT_FLOAT_EQ(fromDisk.ComputeBounds().x, 1.0f);
}

TEST_F(FrameHierarchyTest, FurtherMeshesOfAFrameGetChildNodesOfTheirOwn) {
    // Three meshes in one frame, as other tools write sky boxes and doors.
    XFrameNode doors = Frame("Doors");
    // The meshes are moved apart so each one can be told apart by its bounds.
    doors.meshes.push_back({"Left", &Box(1, {-2, 0, 0}), {}});
    doors.meshes.push_back({"Right", &Box(1, {2, 0, 0}), {}});
    doors.meshes.push_back({"", &Box(1, {0, 3, 0}), {}});
    doors.matrix = Matrix::Translation({0, 0, 5});
    SceneObject root;
    std::string error;
    // The error text is streamed so a failed load shows the loader's reason.
    ASSERT_EQ(root.LoadFile(WriteFrames("doors.x", {doors}), &error), gfx::kOk) << error;
    SceneObject* frame = root.FirstChild();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Mesh(), nullptr);
    // The first mesh of a frame stays on the frame's own node.
    EXPECT_EQ(frame->Mesh()->Name(), "Left");
    // The later meshes sit in children named after them (the newest first,
    // as frames are), with no transform of their own.
    EXPECT_EQ(ChildNames(*frame), (std::vector<std::string>{MeshObject::kDefaultName, "Right"}));
    // Every child gets a mesh whose name matches the node's name, sits one level below the frame,
    // and has no children.
    for (SceneObject* child = frame->FirstChild(); child != nullptr; child = child->NextSibling()) {
        ASSERT_NE(child->Mesh(), nullptr);
        EXPECT_EQ(child->Mesh()->Name(), child->Name());
        EXPECT_EQ(child->Depth(), frame->Depth() + 1);
        EXPECT_TRUE(VecNear(child->Block().Position(), {0, 0, 0}));
        EXPECT_EQ(child->FirstChild(), nullptr);
    }
    // The frame's translation stays on the frame node and is not copied to the mesh children.
    EXPECT_TRUE(VecNear(frame->Block().Position(), {0, 0, 5}));
    // Right is the second child. Its bounds centre (2, 0, 0) is in mesh space, and the frame's z
    // of 5 is not added.
    EXPECT_TRUE(VecNear(frame->FirstChild()->NextSibling()->Mesh()->Bounds().centre, {2, 0, 0}));
}

TEST_F(FrameHierarchyTest, LoadingFailsCleanly) {
    SceneObject root;
    std::string error;
    SceneObject missing;
    // A missing file returns kFail, with the reason given through the optional error string.
    EXPECT_EQ(missing.LoadFile(dir / "none.x", &error), gfx::kFail);
    EXPECT_EQ(error, "file not found");

    const std::string garbage = dir / "garbage.x";
    // Five bytes: a header start with nothing after it.
    ASSERT_TRUE(platform::WriteWholeFile(garbage, std::vector<uint8_t>{'x', 'o', 'f', ' ', '0'}));
    SceneObject broken;
    EXPECT_EQ(broken.LoadFile(garbage, &error), gfx::kFail);
    EXPECT_FALSE(error.empty());
    // Load errors come back only through the error string. Nothing is posted to the message sink.
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(FrameHierarchyTest, ATopLevelMeshBelongsToTheRoot) {
    const gfx::Mesh& box = Box(4);
    // A mesh written at the top level, outside any frame.
    std::unique_ptr<gfx::XDataObject> mesh = gfx::MakeMeshObject(box, {}, "Loose");
    const gfx::XDataObject* objects[] = {mesh.get()};
    const std::string path = dir / "loose.x";
    ASSERT_TRUE(platform::WriteWholeFile(path, gfx::WriteXFile(objects, {}, {})));
    SceneObject root;
    ASSERT_EQ(root.LoadFile(path), gfx::kOk);
    ASSERT_NE(root.Mesh(), nullptr);
    EXPECT_EQ(root.Mesh()->Name(), "Loose");
    // The loose mesh is attached to the root itself, and no child node is made for it.
    EXPECT_EQ(root.FirstChild(), nullptr);
}

TEST_F(FrameHierarchyTest, HierarchyBoundsUniteTheMeshBoxesInMeshSpace) {
    XFrameNode left = Frame("Left");
    // The union below ignores frame matrices. With this translation applied, Left's box would move
    // out to x = 95.
    left.matrix = Matrix::Translation(100, 0, 0);  // not applied to the bounds
    left.meshes.push_back({"L", &Box(2, {-4, 0, 0}), {}});
    XFrameNode right = Frame("Right", {Frame("Empty")});
    right.meshes.push_back({"R", &Box(2, {3, 1, 0}), {}});
    SceneObject root;
    ASSERT_EQ(root.LoadFile(WriteFrames("pair.x", {left, right})), gfx::kOk);
    // Left spans x -5..-3, y and z -1..1. Right spans x 2..4, y 0..2, z -1..1. Their union runs
    // from (-5, -1, -1) to (4, 2, 1): size (9, 3, 2), centre (-0.5, 0.5, 0). The Empty frame adds
    // nothing.
    EXPECT_TRUE(VecNear(root.ComputeBounds(), {9, 3, 2}));
    EXPECT_TRUE(VecNear(root.BoundsMinimum(), {-5, -1, -1}));
    EXPECT_TRUE(VecNear(root.BoundsMaximum(), {4, 2, 1}));
    EXPECT_TRUE(VecNear(root.BoundsCentre(), {-0.5f, 0.5f, 0}));
    EXPECT_FLOAT_EQ(root.BoundsScale(), 1.0f);

    root.NumberNodes();
    std::vector<int32_t> meshOrdinals;
    // Nodes without a mesh report 0. Nodes with one are numbered from 1 in tree order.
    root.ForEachNode([&](SceneObject& node) { meshOrdinals.push_back(node.MeshOrdinal()); });
    // Tree order: root, Right (mesh 1), Empty, Left (mesh 2).
    EXPECT_EQ(meshOrdinals, (std::vector<int32_t>{0, 1, 0, 2}));

    SceneObject empty;
    // A tree with no meshes reports bounds of (1, 1, 1), not zero.
    EXPECT_TRUE(VecNear(empty.ComputeBounds(), {1, 1, 1}));
}

TEST_F(FrameHierarchyTest, MaterialsTakeAmbientFromDiffuseAndRegisterTheirTextures) {
    gfx::RecordingDevice device;
    store::TextureLibrary library;
    library.SetDevice(&device);
    // The mesh registers its textures through this global pointer, which points at a local
    // library.
    platform::GetRuntime().textureLibrary = &library;
    gfx::Image image = *gfx::Image::Create(gfx::Format::A8R8G8B8, 2, 2);
    ASSERT_TRUE(gfx::WritePng(dir / "skin.png", image));

    gfx::MeshMaterial textured;
    textured.diffuse = {0.25f, 0.5f, 0.75f, 1};
    textured.specular = {1, 1, 1, 1};
    textured.power = 8;
    textured.textureFile = "skin.png";
    gfx::MeshMaterial plain;
    plain.diffuse = {1, 0, 0, 0.5f};
    meshes.push_back(*gfx::CreateBox(1, 1, 1));
    // Faces 6 to 11 use the second material and faces 0 to 5 keep the first.
    for (uint32_t face = 6; face < 12; ++face) {
        meshes.back().Attributes()[face] = 1;
    }
    XFrameNode frame = Frame("Skinned");
    frame.meshes.push_back({"Skinned", &meshes.back(), {textured, plain}});
    const std::string path = WriteFrames("skinned.x", {frame});

    scene::Scene scene;
    // Loading runs in the file's folder, so the bare texture name is found.
    const int32_t slot = scene.AddObjectFromFile(path);
    ASSERT_GE(slot, 0);
    const MeshObject* mesh = scene.Object(slot)->FirstChild()->Mesh();
    ASSERT_EQ(mesh->MaterialCount(), 2);
    // Ambient is copied from diffuse for both materials, whatever ambient the file held.
    EXPECT_EQ(mesh->Materials()[0].ambient, textured.diffuse);
    EXPECT_EQ(mesh->Materials()[0].diffuse, textured.diffuse);
    EXPECT_FLOAT_EQ(mesh->Materials()[0].power, 8.0f);
    EXPECT_EQ(mesh->Materials()[1].ambient, plain.diffuse);
    // There is one texture id per material, and 0 means the material has none.
    ASSERT_EQ(mesh->TextureIds().size(), 2u);
    const int32_t id = mesh->TextureIds()[0];
    EXPECT_GT(id, 0);
    EXPECT_EQ(mesh->TextureIds()[1], 0);
    ASSERT_NE(library.Record(id), nullptr);
    // The record is named by the name stored in the material, not by a full path.
    EXPECT_EQ(library.Record(id)->name, "skin.png");

    // The object's end releases the texture.
    scene.DeleteObject(slot);
    // The record goes away as soon as the object is deleted.
    EXPECT_EQ(library.Record(id), nullptr);
}

TEST_F(FrameHierarchyTest, MeshesBuiltInCodeHaveOneWhiteMaterial) {
    auto mesh = MeshObject::FromMesh(*gfx::CreateBox(2, 4, 6));
    EXPECT_EQ(mesh->Name(), "Mesh Object");
    // MaterialCount reports 0 while Materials() holds one white entry, so the two counts differ
    // for meshes not loaded from a file.
    EXPECT_EQ(mesh->MaterialCount(), 0);
    ASSERT_EQ(mesh->Materials().size(), 1u);
    EXPECT_EQ(mesh->Materials()[0].diffuse, (platform::ColourF{1, 1, 1, 1}));
    EXPECT_EQ(mesh->Materials()[0].ambient, (platform::ColourF{1, 1, 1, 1}));
    EXPECT_TRUE(VecNear(mesh->Bounds().size, {2, 4, 6}));
    EXPECT_EQ(mesh->Ordinal(), 0);
    EXPECT_TRUE(mesh->UseMaterials());
    EXPECT_TRUE(mesh->DrawEnabled());
    EXPECT_FALSE(mesh->EffectPrepared());
}

// Loads one box whose faces 0 to 3 use a textured red material and faces 4 to 11 use an untextured
// green one.
class MeshRenderTest : public FrameHierarchyTest {
protected:
    void SetUp() override {
        FrameHierarchyTest::SetUp();
        library.SetDevice(&device);
        platform::GetRuntime().textureLibrary = &library;
        ASSERT_TRUE(
            gfx::WritePng(dir / "skin.png", *gfx::Image::Create(gfx::Format::A8R8G8B8, 2, 2)));
        gfx::MeshMaterial first;
        first.diffuse = {1, 0, 0, 1};
        first.textureFile = dir / "skin.png";
        gfx::MeshMaterial second;
        second.diffuse = {0, 1, 0, 1};
        meshes.push_back(*gfx::CreateBox(1, 1, 1));
        for (uint32_t face = 4; face < 12; ++face) {
            // Eight faces use material 1. Its subset starts after the four faces of material 0, at
            // index 4 × 3 = 12.
            meshes.back().Attributes()[face] = 1;
        }
        XFrameNode frame = Frame("Two");
        frame.meshes.push_back({"Two", &meshes.back(), {first, second}});
        ASSERT_EQ(root.LoadFile(WriteFrames("two.x", {frame})), gfx::kOk);
        mesh = root.FirstChild()->Mesh();
    }

    size_t Count(gfx::CallKind kind) { return device.CallsOf(kind).size(); }

    gfx::RecordingDevice device;
    store::TextureLibrary library;
    SceneObject root;
    MeshObject* mesh = nullptr;
};

TEST_F(MeshRenderTest, DrawsEachSubsetWithItsMaterialAndTexture) {
    mesh->Render(device, {});
    // Drawing needs the device copy made by RestoreDeviceObjects. Before that, Render draws
    // nothing.
    EXPECT_EQ(Count(gfx::CallKind::DrawIndexedPrimitive), 0u);  // no device mesh yet

    root.RestoreDeviceObjects(device);
    ASSERT_TRUE(mesh->HasDeviceMesh());
    device.ClearCalls();
    mesh->Render(device, {});
    const auto draws = device.CallsOf(gfx::CallKind::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    // (type, min index, vertex count, start index, primitive count)
    EXPECT_EQ(draws[0].args[3], 0u);
    // Subset 0 starts at index 0 with 4 triangles. Subset 1 starts at index 12 with 8 triangles,
    // matching the attribute split made in SetUp.
    EXPECT_EQ(draws[0].args[4], 4u);
    EXPECT_EQ(draws[1].args[3], 12u);
    EXPECT_EQ(draws[1].args[4], 8u);
    const auto materials = device.CallsOf(gfx::CallKind::SetMaterial);
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].material->diffuse, (platform::ColourF{1, 0, 0, 1}));
    EXPECT_EQ(materials[1].material->ambient, (platform::ColourF{0, 1, 0, 1}));
    // Only the subset with a texture sets one; it is marked as drawn.
    ASSERT_EQ(Count(gfx::CallKind::SetTexture), 1u);
    EXPECT_TRUE(library.Record(mesh->TextureIds()[0])->used);

    device.ClearCalls();
    // Options that turn off materials and textures still leave both subsets drawn.
    mesh->Render(device, {.materials = false, .textures = false});
    EXPECT_EQ(Count(gfx::CallKind::SetMaterial), 0u);
    EXPECT_EQ(Count(gfx::CallKind::SetTexture), 0u);
    EXPECT_EQ(Count(gfx::CallKind::DrawIndexedPrimitive), 2u);

    device.ClearCalls();
    // The mesh's own switch turns off materials even when the render options leave them on.
    mesh->SetUseMaterials(false);
    mesh->Render(device, {});
    EXPECT_EQ(Count(gfx::CallKind::SetMaterial), 0u);
    mesh->SetDrawEnabled(false);
    mesh->Render(device, {});
    EXPECT_EQ(Count(gfx::CallKind::DrawIndexedPrimitive), 2u);

    // Invalidating the root drops the device mesh of the mesh held by its child.
    root.InvalidateDeviceObjects();
    EXPECT_FALSE(mesh->HasDeviceMesh());
}

// Counts what the mesh asks of it.
class ProbeEffect final : public scene::MeshEffect {
public:
    explicit ProbeEffect(uint32_t fvf) : m_fvf(fvf) {}
    // The mesh stores its effect slot under this id, and Slot(103) looks it up.
    int32_t Id() const override { return 103; }
    uint32_t Fvf() const override { return m_fvf; }
    void Prepare(scene::EffectSlot& slot, MeshObject&, gfx::Device&) override {
        ++prepared;
        // Records whether the mesh had already made a clone in the effect's format before calling
        // Prepare.
        preparedWithClone = slot.clone.has_value();
    }
    void Draw(scene::EffectSlot& slot, MeshObject&, gfx::Device&) override {
        ++drawn;
        if (slot.clone) {
            // Reads the format of the clone the mesh actually passes at draw time.
            drawnFvf = slot.clone->GetFvf();
        }
    }

    int prepared = 0;
    int drawn = 0;
    bool preparedWithClone = false;
    uint32_t drawnFvf = 0;

private:
    uint32_t m_fvf;
};

TEST_F(MeshRenderTest, EffectSlotsAreMadeOnceInTheEffectsFormat) {
    const uint32_t fvf = gfx::Fvf::kXyz | gfx::Fvf::kNormal | gfx::Fvf::kTex2;
    ProbeEffect effect(fvf);
    // Two renders: the slot and its clone are made on the first one and reused on the second.
    mesh->RenderWithEffect(device, effect);
    mesh->RenderWithEffect(device, effect);
    EXPECT_EQ(effect.prepared, 1);
    EXPECT_EQ(effect.drawn, 2);
    EXPECT_TRUE(effect.preparedWithClone);
    EXPECT_EQ(effect.drawnFvf, fvf);
    EXPECT_NE(mesh->Slot(103), nullptr);
    // Only the id of the effect that was used gets a slot.
    EXPECT_EQ(mesh->Slot(104), nullptr);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(MeshRenderTest, AFailedEffectCloneIsReportedTwiceAndStillDrawn) {
    // Without a position component the clone can't be made.
    ProbeEffect effect(gfx::Fvf::kNormal);  // no position: the clone fails
    mesh->RenderWithEffect(device, effect);
    // The first render reports the failure twice, then still calls Prepare and Draw with no clone.
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"err 1232", "err 1232"}));
    EXPECT_EQ(effect.prepared, 1);
    EXPECT_FALSE(effect.preparedWithClone);
    EXPECT_EQ(effect.drawn, 1);
    mesh->RenderWithEffect(device, effect);
    // The second render adds no messages and draws again.
    EXPECT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(effect.drawn, 2);
}

// Remembers the order of device-part calls against the mesh of its node.
class PartsProbe final : public scene::ObjectExtension {
public:
    PartsProbe(SceneObject& node, std::vector<std::string>& log) : m_node(node), m_log(log) {}
    void RestoreDeviceParts() override {
        // Logs whether the node's mesh already had its device copy when the extension was called.
        m_log.push_back(m_node.Mesh()->HasDeviceMesh() ? "restore after mesh"
                                                       : "restore before mesh");
    }
    void InvalidateDeviceParts() override { m_log.push_back("invalidate"); }
    void DeleteDeviceParts() override { m_log.push_back("delete"); }

private:
    SceneObject& m_node;
    std::vector<std::string>& m_log;
};

TEST_F(FrameHierarchyTest, ExtensionsGetTheirDevicePartsCallsFirst) {
    std::vector<std::string> log;
    gfx::RecordingDevice device;
    {
        // The node lives only in this block, so leaving it destroys the node and gives the
        // "delete" entry.
        SceneObject node;
        node.SetMesh(MeshObject::FromMesh(*gfx::CreateBox(1, 1, 1)));
        node.SetExtension(std::make_unique<PartsProbe>(node, log));
        node.RestoreDeviceObjects(device);
        EXPECT_TRUE(node.Mesh()->HasDeviceMesh());
        node.InvalidateDeviceObjects();
    }
    // The extension is restored before the mesh gets its device copy. InvalidateDeviceObjects logs
    // only "invalidate", and "delete" comes from destroying the node.
    EXPECT_EQ(log, (std::vector<std::string>{"restore before mesh", "invalidate", "delete"}));
}

TEST_F(FrameHierarchyTest, LongSiblingChainsAreDeletedWithoutDeepRecursion) {
    auto root = std::make_unique<SceneObject>();
    for (int i = 0; i < 200000; ++i) {
        // Each child goes to the head of the root's list, making one chain of 200000 siblings.
        root->AddChildAtHead(std::make_unique<SceneObject>());
    }
    int count = 0;
    root->ForEachNode([&count](SceneObject&) { ++count; });
    // The count includes the root.
    EXPECT_EQ(count, 200001);
    // Destroying the root must not recurse once per sibling, or a chain this long could exhaust
    // the stack.
    root.reset();
}

}  // namespace
