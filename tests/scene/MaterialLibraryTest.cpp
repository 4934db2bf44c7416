/*
 * Checks saving a scene's material table into a library file and merging such a file into another
 * scene. The file is a compressed keyed chunk store that holds a texture list and a nested table
 * of materials. Opening places the library's materials into the target's free slots in order,
 * re-adds their textures to the texture library and rewrites stage ids when a texture ends up
 * under a new id. An empty path goes through the platform file choosers, which the tests replace.
 * The fixture's texture library uses a recording device.
 */
#include "scene/MaterialLibrary.h"

#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "fx/TexturePass.h"
#include "gfx/device/RecordingDevice.h"
#include "platform/FileChooser.h"
#include "platform/Files.h"
#include "scene/Scene.h"
#include "store/KeyedChunkStore.h"
#include "store/TextureLibrary.h"

namespace {

using scene::Scene;

class MaterialLibraryTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        textures.SetDevice(&device);
    }

    // A material named name whose texture pass draws texture id in stage 0.
    static fx::Material* AddMaterial(Scene& scene, const std::string& name, int32_t textureId) {
        fx::Material* material = scene.Materials().CreateMaterial();
        material->SetName(name);
        auto* pass = static_cast<fx::TexturePass*>(material->AddPass(fx::kTexturePassKind));
        pass->stages[0].enabled = 1;
        pass->stages[0].textureId = textureId;
        return material;
    }

    // Returns -1 for an empty slot or a material with no passes; otherwise it returns stage 0's
    // texture id in pass 0.
    static int32_t StageTexture(const Scene& scene, int32_t slot) {
        const fx::Material* material = scene.Materials().At(slot);
        if (material == nullptr || material->PassCount() == 0) {
            return -1;
        }
        return static_cast<const fx::TexturePass*>(material->Pass(0))->stages[0].textureId;
    }

    gfx::RecordingDevice device;
    store::TextureLibrary textures;
};

TEST_F(MaterialLibraryTest, MergesIntoFreeSlotsAndRenumbersMovedTextures) {
    std::string sand = PutPng("sand.png", 0xffc0a080);
    ASSERT_EQ(textures.AddTexture(sand), 1);
    // No mesh has drawn with it: the library holds it all the same.
    Scene source;
    // The materials fill the source's first two slots in creation order: Sand uses texture 1 and
    // Plain uses 0.
    AddMaterial(source, "Sand", 1);
    AddMaterial(source, "Plain", 0);
    const std::string path = dir / "lib.d3M";
    ASSERT_TRUE(scene::SaveMaterialLibrary(source, path, &textures));

    // Another session: id 1 now holds another file, slots 1 and 3 are taken.
    textures.ReleaseAll();
    std::string weed = PutPng("weed.png", 0xff00ff00);
    ASSERT_EQ(textures.AddTexture(weed), 1);
    Scene target;
    // A, B and C take slots 1 to 3, then slot 2 is freed. The free slots are therefore 2 and 4,
    // and the library's two materials fill them in order.
    AddMaterial(target, "A", 1);
    AddMaterial(target, "B", 1);
    AddMaterial(target, "C", 1);
    target.Materials().DeleteMaterial(2);

    const std::vector<int32_t> filled = scene::OpenMaterialLibrary(target, path, &textures);
    EXPECT_EQ(filled, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(target.Materials().At(2)->Name(), "Sand");
    EXPECT_EQ(target.Materials().At(4)->Name(), "Plain");
    // weed.png already holds id 1, so sand.png is re-added as 2 and Sand's stage is rewritten from
    // 1 to 2. Id 0 is left as 0.
    ASSERT_EQ(textures.FindByName("sand.png"), 2);
    EXPECT_EQ(StageTexture(target, 2), 2);
    EXPECT_EQ(StageTexture(target, 4), 0);
    // What was there keeps its texture.
    EXPECT_EQ(StageTexture(target, 1), 1);
    EXPECT_TRUE(notifications.Saw("RefreshMaterialEditor"));
}

TEST_F(MaterialLibraryTest, FileHoldsTheTextureListAndTheTable) {
    Scene source;
    AddMaterial(source, "Only", 0);
    const std::string path = dir / "lib.d3M";
    ASSERT_TRUE(scene::SaveMaterialLibrary(source, path, &textures));
    store::KeyedChunkStore file;
    ASSERT_TRUE(file.LoadCompressed(platform::ReadWholeFile(path).value()));
    EXPECT_TRUE(file.Has(scene::kLibraryTextureListKey));
    store::KeyedChunkStore table;
    // The materials entry is itself a keyed chunk store. One saved material gives exactly one used
    // entry, under key 101.
    ASSERT_TRUE(table.Load(file.GetSpan(scene::kLibraryMaterialsKey)));
    EXPECT_TRUE(table.Has(101));
    EXPECT_EQ(table.UsedCount(), 1);
}

TEST_F(MaterialLibraryTest, AFullTableTakesNothingAndOverwritesNothing) {
    Scene source;
    AddMaterial(source, "New", 0);
    const std::string path = dir / "lib.d3M";
    ASSERT_TRUE(scene::SaveMaterialLibrary(source, path, &textures));
    Scene full;
    // CreateMaterial is called until it returns null. The count then shows one slot fewer than
    // kSlots in use.
    while (full.Materials().CreateMaterial() != nullptr) {
    }
    const std::string before = full.Materials().At(1)->Name();
    EXPECT_TRUE(scene::OpenMaterialLibrary(full, path, &textures).empty());
    EXPECT_EQ(full.Materials().At(1)->Name(), before);
    EXPECT_EQ(full.Materials().Count(), fx::MaterialTable::kSlots - 1);
}

TEST_F(MaterialLibraryTest, MissingFilesAndUnchosenPathsAreIgnored) {
    Scene scene;
    AddMaterial(scene, "Kept", 0);
    EXPECT_TRUE(scene::OpenMaterialLibrary(scene, dir / "absent.d3M", &textures).empty());
    // A path that does not exist gives an empty result and posts no message.
    EXPECT_TRUE(messages.Messages().empty());
    // No dialog can answer here.
    platform::OpenFileChooser previousOpen = platform::SetOpenFileChooser({});
    platform::SaveFileChooser previousSave = platform::SetSaveFileChooser({});
    EXPECT_TRUE(scene::OpenMaterialLibrary(scene, "", &textures).empty());
    EXPECT_FALSE(scene::SaveMaterialLibrary(scene, "", &textures));
    // The dialogs ask with their titles and the library filter.
    std::vector<std::string> titles;
    platform::SetSaveFileChooser([&](const platform::OpenFileRequest& request) {
        titles.push_back(request.title + " " + request.filters.at(0).label);
        return std::optional<std::string>(dir / "chosen.d3M");
    });
    platform::SetOpenFileChooser([&](const platform::OpenFileRequest& request) {
        titles.push_back(request.title + " " + request.filters.at(0).label);
        return std::optional<std::string>(dir / "chosen.d3M");
    });
    // Both choosers now answer chosen.d3M. Save writes Kept there, and Open merges it into slot 2
    // because Kept already holds slot 1.
    EXPECT_TRUE(scene::SaveMaterialLibrary(scene, "", &textures));
    EXPECT_EQ(scene::OpenMaterialLibrary(scene, "", &textures), (std::vector<int32_t>{2}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Save Material Library Files (*.d3M)",
                                                "Open Material Library Files (*.d3M)"}));
    // The previous choosers are put back. The checks above are EXPECTs, so this restore runs even
    // when they fail.
    platform::SetOpenFileChooser(previousOpen);
    platform::SetSaveFileChooser(previousSave);
    EXPECT_EQ(scene.Materials().At(1)->Name(), "Kept");
}

}  // namespace
