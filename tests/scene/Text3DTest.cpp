// The 3D text kind: its 376-byte record, the mesh it builds (detail, the
// default face, failure), the rebuild after loading or editing, and the
// turn a new text gets.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "SceneTestSupport.h"
#include "gfx/device/RecordingDevice.h"
#include "platform/ByteIo.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/ScenePass.h"
#include "scene/StandardKinds.h"
#include "scene/Text3D.h"

namespace {

using gfx::Vec3;
using scene::MeshObject;
using scenetest::VecNear;

// Each test starts with the standard kinds registered and a fresh current scene holding one 3D
// text object, whose extension is cast without a check because the slot was created with that kind
// code.
class Text3DTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        scene::RegisterStandardKinds();
        scene = std::make_unique<scene::Scene>();
        scene::GetSceneRuntime().currentScene = scene.get();
        slot = scene->AddObjectOfKind(scene::KindCode::kText3D);
        ASSERT_GE(slot, 0);
        object = scene->Object(slot);
        text = static_cast<scene::Text3D*>(object->Extension());
    }
    void TearDown() override {
        scene.reset();
        SceneFixture::TearDown();
    }

    // Vertices of the mesh built for these settings.
    uint32_t VerticesFor(const std::string& content, float deviation) {
        text->SetText(content);
        text->SetDeviation(deviation);
        EXPECT_TRUE(text->Build());
        // A build that left no mesh object or no system mesh reads as zero vertices.
        const gfx::Mesh* mesh = object->Mesh() != nullptr ? object->Mesh()->SystemMesh() : nullptr;
        return mesh != nullptr ? mesh->VertexCount() : 0;
    }

    std::unique_ptr<scene::Scene> scene;
    int32_t slot = -1;
    scene::SceneObject* object = nullptr;
    scene::Text3D* text = nullptr;
};

TEST_F(Text3DTest, TheRecordHoldsTheDefaultsAtTheirOffsets) {
    const std::vector<uint8_t> record = text->Save();
    // The fixed 376 bytes hold 256 bytes of text from offset 0, floats at 256 and 260, an integer
    // at 264, 100 bytes of face name from 268, then integers at 368 and 372.
    ASSERT_EQ(record.size(), 376u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[0]), "Your 3D Text Here");
    EXPECT_EQ(platform::GetF32(&record[256]), 0.01f);
    EXPECT_EQ(platform::GetF32(&record[260]), 0.5f);
    EXPECT_EQ(platform::GetI32(&record[264]), 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[268]), "Webdings");
    EXPECT_EQ(platform::GetI32(&record[368]), 400);
    EXPECT_EQ(platform::GetI32(&record[372]), 0);
    // The rest of both text fields is zero.
    for (size_t i = 17; i < 256; ++i) {
        ASSERT_EQ(record[i], 0) << i;
    }
}

TEST_F(Text3DTest, ABuiltTextNamesItsFrameAndMeshAndStandsTowardsTheDefaultCamera) {
    // AddObjectOfKind renders once: the mesh is there.
    ASSERT_TRUE(text->Built());
    ASSERT_NE(object->Mesh(), nullptr);
    EXPECT_EQ(object->Name(), "3D Text Frame");
    EXPECT_EQ(object->Mesh()->Name(), "Settings");
    EXPECT_TRUE(object->Mesh()->DrawEnabled());
    // Yaw 1.57: the text's +x runs along -z and its face looks along +x.
    EXPECT_TRUE(VecNear(object->Block().Direction(), {std::sin(1.57f), 0, std::cos(1.57f)}));
    EXPECT_TRUE(VecNear(object->Block().Up(), {0, 1, 0}));
    // A rebuild after an edit leaves the placement alone.
    object->Block().Assign({1, 2, 3}, {0, 0, 1}, {0, 1, 0});
    text->SetExtrusion(2.0f);
    object->Extension()->Render(0, 0, 0, 0);
    EXPECT_EQ(object->Block().Direction(), Vec3(0, 0, 1));
    // Extrusion 2 makes the mesh reach down to z = -2, so depth grows along -z, while the
    // direction just assigned stays +z.
    EXPECT_NEAR(object->Mesh()->Bounds().minimum.z, -2.0f, 1e-5f);
}

TEST_F(Text3DTest, TheDefaultFaceShowsLetters) {
    // "Webdings" is a face of pictures; the text falls back to a face with
    // its letters, in which an "o" has curves and an "l" has none.
    ASSERT_EQ(text->FaceName(), "Webdings");
    const uint32_t o = VerticesFor("o", 0.01f);
    const uint32_t l = VerticesFor("l", 0.01f);
    // Requiring more than twice the vertices of l keeps the check independent of the exact
    // tessellation.
    EXPECT_GT(o, 2 * l) << o << " vs " << l;
    // The default text builds, several letters wide.
    text->SetText("Your 3D Text Here");
    ASSERT_TRUE(text->Build());
    EXPECT_GT(object->Mesh()->Bounds().size.x, 6.0f);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(Text3DTest, ACoarserDeviationGivesCoarserOutlines) {
    const uint32_t fine = VerticesFor("Quillax 3D", 0.01f);
    const uint32_t coarse = VerticesFor("Quillax 3D", 0.5f);
    // Integer arithmetic: with coarse = 100 the bound is 130, so the fine outline needs at least
    // 131 vertices, over 30 percent more.
    EXPECT_GT(fine, coarse * 13 / 10) << fine << " vs " << coarse;
}

TEST_F(Text3DTest, ALongTextIsStoredAndRestoredUnchanged) {
    std::string longText;
    for (int i = 0; i < 255; ++i) {
        // Characters cycle through the 90 codes from '!' to 'z', so all 255 are printable and none
        // is a zero byte that would end the stored string early.
        longText += static_cast<char>('!' + i % 90);
    }
    text->SetText(longText);
    text->SetFaceName("DejaVu Serif");
    text->SetWeight(700);
    text->SetItalic(true);
    const std::vector<uint8_t> record = text->Save();
    ASSERT_EQ(record.size(), 376u);
    // Byte 255 stays the terminator, so 255 characters are the most the 256-byte text field holds.
    EXPECT_EQ(record[255], 0);

    scene::Text3D copy;
    copy.Load(record);
    EXPECT_EQ(copy.Text(), longText);
    EXPECT_EQ(copy.FaceName(), "DejaVu Serif");
    EXPECT_EQ(copy.Weight(), 700);
    EXPECT_TRUE(copy.Italic());
    // Saving the loaded copy yields the same bytes, so loading and saving are exact inverses for
    // this record.
    EXPECT_EQ(copy.Save(), record);

    // Longer texts are cut to 255 characters.
    text->SetText(longText + "tail");
    EXPECT_EQ(text->Text(), longText);
}

TEST_F(Text3DTest, LoadingRebuildsAndKeepsThePlacement) {
    text->SetText("Saved");
    text->Build();
    object->Block().Assign({4, 5, 6}, {1, 0, 0}, {0, 1, 0});
    const std::string path = dir / "text.X2";
    ASSERT_TRUE(scene::SaveScene(*scene, path));

    scene::Scene loaded;
    ASSERT_EQ(scene::LoadScene(loaded, path), 0);
    scene::SceneObject* copy = loaded.Object(slot);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->KindCode(), scene::KindCode::kText3D);
    auto* kind = static_cast<scene::Text3D*>(copy->Extension());
    // Loading restores the record but builds nothing; the first Render builds a mesh with the
    // original's vertex count.
    EXPECT_FALSE(kind->Built());
    EXPECT_EQ(kind->Text(), "Saved");
    EXPECT_EQ(kind->Save(), text->Save());
    kind->Render(0, 0, 0, 0);
    ASSERT_TRUE(kind->Built());
    ASSERT_NE(copy->Mesh(), nullptr);
    EXPECT_EQ(copy->Mesh()->SystemMesh()->VertexCount(),
              object->Mesh()->SystemMesh()->VertexCount());
    EXPECT_EQ(copy->Name(), "3D Text Frame");
    EXPECT_EQ(copy->Block().Direction(), Vec3(1, 0, 0));
}

TEST_F(Text3DTest, ALoadedTextIsDrawnInItsFirstFrame) {
    text->SetText("First");
    const std::string path = dir / "first.X2";
    ASSERT_TRUE(scene::SaveScene(*scene, path));
    scene::Scene loaded;
    ASSERT_EQ(scene::LoadScene(loaded, path), 0);
    // Right after loading there is no mesh, so the first scene frame must both build and draw it.
    ASSERT_EQ(loaded.Object(slot)->Mesh(), nullptr);

    gfx::RecordingDevice device;
    ASSERT_EQ(scene::RenderSceneFrame(device, loaded), gfx::kOk);
    const MeshObject* mesh = loaded.Object(slot)->Mesh();
    ASSERT_NE(mesh, nullptr);
    size_t drawn = 0;
    for (const gfx::DeviceCall& call : device.CallsOf(gfx::CallKind::DrawIndexedPrimitive)) {
        // A draw counts when its last argument equals the mesh's face count, which singles out the
        // text's own draw among the frame's calls.
        drawn += call.args.back() == mesh->SystemMesh()->FaceCount() ? 1 : 0;
    }
    EXPECT_EQ(drawn, 1u);
}

TEST_F(Text3DTest, ATextWithoutOutlinesShowsTheMessageAndDrawsNothing) {
    text->SetText("   ");
    // Only spaces give no outlines, so the build fails, reports a message and leaves the object
    // without a mesh.
    EXPECT_FALSE(text->Build());
    EXPECT_TRUE(messages.Saw("errfdsfds"));
    EXPECT_EQ(object->Mesh(), nullptr);
    // A short record is skipped.
    scene::Text3D fresh;
    // 375 bytes is one short of the record size, so Load ignores the block and the default text
    // stays.
    fresh.Load(std::vector<uint8_t>(375, 'x'));
    EXPECT_EQ(fresh.Text(), "Your 3D Text Here");
}

}  // namespace
