// Meshes drawn through the passes of a scene material.

#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "fx/DrawContext.h"
#include "fx/Material.h"
#include "fx/MaterialTable.h"
#include "fx/TexturePass.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/Image.h"
#include "gfx/image/PngWriter.h"
#include "scene/Scene.h"
#include "store/TextureLibrary.h"

namespace {

using gfx::CallKind;
using scene::MaterialBinding;
using scene::MeshObject;
using scene::SceneObject;

// Camera render textures that exist but hold nothing yet.
class EmptyCameraTextures final : public store::RenderTextureSource {
public:
    // Every camera texture is null and never ready, so a pass whose stage names one cannot draw,
    // as the Mirror test relies on.
    std::shared_ptr<gfx::Texture> SceneTexture(int32_t) override { return nullptr; }
    std::shared_ptr<gfx::Texture> CameraTexture(int32_t) override { return nullptr; }
    bool CameraTextureReady(int32_t) const override { return false; }
};

class MaterialPathTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        library.SetDevice(&device);
        // The library is made the runtime's texture library before the file is loaded, so the
        // mesh's texture file can be added to it.
        platform::GetRuntime().textureLibrary = &library;
        ASSERT_TRUE(
            gfx::WritePng(dir / "skin.png", *gfx::Image::Create(gfx::Format::A8R8G8B8, 2, 2)));
        gfx::MeshMaterial first;
        first.diffuse = {1, 0, 0, 1};
        first.textureFile = dir / "skin.png";
        gfx::MeshMaterial second;
        second.diffuse = {0, 0, 1, 1};
        meshes.push_back(*gfx::CreateBox(1, 1, 1));
        // Faces 6 to 11 get attribute 1, which splits the box into two subsets: faces 0 to 5 use
        // the red textured material, and 6 to 11 use the blue untextured one.
        for (uint32_t face = 6; face < 12; ++face) {
            meshes.back().Attributes()[face] = 1;
        }
        gfx::XFrameNode frame;
        frame.name = "Cube";
        frame.meshes.push_back({"Cube", &meshes.back(), {first, second}});
        ASSERT_EQ(root.LoadFile(WriteFrames("cube.x", {frame})), gfx::kOk);
        node = root.FirstChild();
        // The mesh's device objects are created here, before any test draws it.
        node->Mesh()->RestoreDeviceObjects(device);
        context.device = &device;
        context.textures = &library;
    }

    fx::TexturePass& AddPass(fx::Material& material) {
        // The cast holds because the pass was created with the texture pass kind.
        return static_cast<fx::TexturePass&>(*material.AddPass(fx::kTexturePassKind));
    }
    size_t Count(CallKind kind) const { return device.CallsOf(kind).size(); }

    gfx::RecordingDevice device;
    store::TextureLibrary library;
    SceneObject root;
    SceneObject* node = nullptr;
    fx::DrawContext context;
};

// The middle pass is disabled, so the two enabled passes each draw both subsets: 2 x 2 = 4 indexed
// draws.
TEST_F(MaterialPathTest, EveryEnabledPassDrawsTheMeshThenTheStateIsReset) {
    fx::Material material("Two passes");
    AddPass(material);
    AddPass(material).enabled = 0;
    AddPass(material);
    device.ClearCalls();
    ASSERT_TRUE(node->Mesh()->RenderMaterial(material, nullptr, 0.0f, context));
    EXPECT_EQ(Count(CallKind::DrawIndexedPrimitive), 4u);  // two subsets, two passes
    // The pass set its own colours: the file materials are not used.
    for (const gfx::DeviceCall& call : device.CallsOf(CallKind::SetMaterial)) {
        EXPECT_EQ(call.material->diffuse, (platform::ColourF{1, 1, 1, 1}));
    }
    // The reset comes last: stage 0 modulates again, stage 3 is unbound.
    const gfx::DeviceCall& last = device.Calls().back();
    // The final calls restore state, and afterwards lighting reads back as on.
    EXPECT_TRUE(last.kind == CallKind::SetRenderState ||
                last.kind == CallKind::SetTextureStageState)
        << last.ToString();
    uint32_t lighting = 0;
    device.GetRenderState(gfx::RenderState::Lighting, &lighting);
    EXPECT_EQ(lighting, 1u);
}

TEST_F(MaterialPathTest, PassesWithoutColoursLeaveTheFileMaterials) {
    fx::Material material("Plain");
    // With colours.use off the pass sets no colour, so each subset sets its file material: red,
    // then blue.
    AddPass(material).colours.use = 0;
    device.ClearCalls();
    node->Mesh()->RenderMaterial(material, nullptr, 0.0f, context);
    const auto materials = device.CallsOf(CallKind::SetMaterial);
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].material->diffuse, (platform::ColourF{1, 0, 0, 1}));
    EXPECT_EQ(materials[1].material->diffuse, (platform::ColourF{0, 0, 1, 1}));
}

TEST_F(MaterialPathTest, TheMeshsOwnTextureGoesWhereAStageNamesIt) {
    fx::Material material("Own texture");
    fx::TexturePass& pass = AddPass(material);
    pass.stages[0].enabled = 1;
    // kMeshTextureId makes stage 0 take each subset's own texture: the image for subset 0 and none
    // for subset 1.
    pass.stages[0].textureId = store::kMeshTextureId;
    device.ClearCalls();
    node->Mesh()->RenderMaterial(material, nullptr, 0.0f, context);
    // Before each subset: the first subset's file texture, then none for the
    // second; the reset unbinds the four stages afterwards.
    std::vector<const void*> stage0;
    for (const gfx::DeviceCall& call : device.CallsOf(CallKind::SetTexture)) {
        if (call.args.at(0) == 0) {
            stage0.push_back(call.resource);
        }
    }
    ASSERT_GE(stage0.size(), 2u);
    const int32_t id = node->Mesh()->TextureIds()[0];
    EXPECT_EQ(stage0[0], library.GetTexture(id).get());
    EXPECT_EQ(stage0[1], nullptr);

    // A pass with a library texture keeps it: the mesh's texture is not set.
    pass.stages[0].textureId = id;
    device.ClearCalls();
    node->Mesh()->RenderMaterial(material, nullptr, 0.0f, context);
    size_t meshTextureSets = 0;
    for (const gfx::DeviceCall& call : device.CallsOf(CallKind::SetTexture)) {
        if (call.args.at(0) == 0 && call.resource != nullptr) {
            ++meshTextureSets;
        }
    }
    // Only non-null stage 0 sets are counted, so the null sets from the reset do not add to the
    // one from the pass.
    EXPECT_EQ(meshTextureSets, 1u);  // the pass's own stage only
}

TEST_F(MaterialPathTest, WrapsOfThePassRowAreAppliedBeforeThePass) {
    fx::Material material("Wrapped");
    AddPass(material);
    fx::TexturePass& second = AddPass(material);
    second.applyWrap = 0;
    MaterialBinding binding;
    // The wraps are row 0 stage 1 and row 1 stage 0. The first pass applies row 0; the second pass
    // has applyWrap off, so row 1 is never used.
    binding.MakeWrap(0, 1)->SetMode(1);
    binding.MakeWrap(1, 0)->SetMode(1);
    device.ClearCalls();
    node->Mesh()->RenderMaterial(material, &binding, 0.0f, context);
    // Row 0 stage 1 sets texture transform 1 before the first draw; row 1 is
    // skipped because the second pass does not apply wraps.
    const auto& calls = device.Calls();
    // calls.size() marks that no draw has been seen yet, so firstDraw ends at the index of the
    // first indexed draw.
    size_t firstDraw = calls.size();
    std::vector<size_t> wrapTransforms;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == CallKind::DrawIndexedPrimitive && firstDraw == calls.size()) {
            firstDraw = i;
        }
        if (calls[i].kind == CallKind::SetTransform &&
            calls[i].args.at(0) == static_cast<uint32_t>(gfx::TransformState::Texture1) &&
            calls[i].matrix != gfx::Matrix::Identity()) {
            wrapTransforms.push_back(i);
        }
    }
    ASSERT_EQ(wrapTransforms.size(), 1u);
    EXPECT_LT(wrapTransforms[0], firstDraw);
    for (const gfx::DeviceCall& call : calls) {
        if (call.kind == CallKind::SetTransform &&
            call.args.at(0) == static_cast<uint32_t>(gfx::TransformState::Texture0)) {
            EXPECT_EQ(call.matrix, gfx::Matrix::Identity());  // only the reset touches stage 0
        }
    }
}

TEST_F(MaterialPathTest, APassThatIsNotReadyStopsTheMaterialForTheFrame) {
    EmptyCameraTextures cameras;
    library.SetRenderTextureSource(&cameras);
    fx::Material material("Mirror");
    AddPass(material);
    fx::TexturePass& waiting = AddPass(material);
    waiting.stages[0].enabled = 1;
    // This stage's texture comes from EmptyCameraTextures, which is never ready, so this pass
    // cannot draw.
    waiting.stages[0].textureId = 2101;
    AddPass(material);
    device.ClearCalls();
    // RenderMaterial returns false after the first pass draws both subsets. The third pass does
    // not draw, yet the reset still runs, so stage 0 modulates again.
    EXPECT_FALSE(node->Mesh()->RenderMaterial(material, nullptr, 0.0f, context));
    EXPECT_EQ(Count(CallKind::DrawIndexedPrimitive), 2u);  // the first pass only
    uint32_t op = 0;
    device.GetTextureStageState(0, gfx::StageState::ColorOp, &op);
    EXPECT_EQ(op, static_cast<uint32_t>(gfx::TextureOp::Modulate));  // still reset
    // The library's pointer is cleared before the local source object goes out of scope.
    library.SetRenderTextureSource(nullptr);
}

TEST_F(MaterialPathTest, NodesUseTheirBindingsMaterialFromTheTable) {
    fx::MaterialTable table;
    fx::Material* material = table.CreateMaterial();
    ASSERT_NE(material, nullptr);
    fx::TexturePass& pass = static_cast<fx::TexturePass&>(*material->AddPass(fx::kTexturePassKind));
    pass.colours.diffuse = {0, 1, 0, 1};

    MaterialBinding& binding = node->MakeBinding();
    binding.materialNumber = 1;
    device.ClearCalls();
    // The binding names material 1, but with use still off the node draws through the plain path:
    // red, then blue.
    root.Draw(context, &table, 0.0f);  // not in use yet: the plain path
    ASSERT_EQ(Count(CallKind::SetMaterial), 2u);
    EXPECT_EQ(device.CallsOf(CallKind::SetMaterial)[0].material->diffuse,
              (platform::ColourF{1, 0, 0, 1}));

    binding.use = 1;
    device.ClearCalls();
    // With use on, the table material's single pass draws both subsets and ends with its green
    // diffuse.
    root.Draw(context, &table, 0.0f);
    const auto materials = device.CallsOf(CallKind::SetMaterial);
    ASSERT_FALSE(materials.empty());
    EXPECT_EQ(materials.back().material->diffuse, (platform::ColourF{0, 1, 0, 1}));
    EXPECT_EQ(Count(CallKind::DrawIndexedPrimitive), 2u);

    // A number that names no material draws plainly.
    binding.materialNumber = 7;
    device.ClearCalls();
    root.Draw(context, &table, 0.0f);
    EXPECT_EQ(device.CallsOf(CallKind::SetMaterial).front().material->diffuse,
              (platform::ColourF{1, 0, 0, 1}));
}

TEST_F(MaterialPathTest, OwnColoursReplaceTheFileMaterials) {
    MaterialBinding& binding = node->MakeBinding();
    // Own colours set one material for the whole mesh, and both subsets still draw.
    binding.ownColours = std::make_unique<fx::ColourSet>();
    binding.ownColours->diffuse = {0.5f, 0.25f, 1, 1};
    device.ClearCalls();
    root.Draw(context, nullptr, 0.0f);
    const auto materials = device.CallsOf(CallKind::SetMaterial);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0].material->diffuse, (platform::ColourF{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(Count(CallKind::DrawIndexedPrimitive), 2u);
}

TEST_F(MaterialPathTest, BindingWrapsStayInRange) {
    MaterialBinding binding;
    // A row of 20 or a stage of 4 is rejected, and looking up row -1 gives null. Row 3, stage 2
    // lies in range.
    EXPECT_EQ(binding.MakeWrap(20, 0), nullptr);
    EXPECT_EQ(binding.MakeWrap(0, 4), nullptr);
    EXPECT_EQ(binding.Wrap(-1, 0), nullptr);
    EXPECT_FALSE(binding.HasRow(3));
    fx::TextureWrap* wrap = binding.MakeWrap(3, 2);
    ASSERT_NE(wrap, nullptr);
    // A second MakeWrap on the same cell returns the existing wrap, and a new wrap starts with a
    // tile of (1, 1).
    EXPECT_EQ(binding.MakeWrap(3, 2), wrap);
    EXPECT_TRUE(binding.HasRow(3));
    EXPECT_EQ(wrap->Tile(), gfx::Vec2(1, 1));
    binding.DeleteWrap(3, 2);
    EXPECT_EQ(binding.Wrap(3, 2), nullptr);
}

}  // namespace
