// The default tanks as a user gets them: `qlxm-tool make-content` writes the
// content, the default screensaver and the tank files, and `qlxm-tool play`
// plays each tank through the player's frame. The scenes hold every name the
// aquarium binds for their variant, and the frames show fish swimming,
// caustics moving and bubbles rising.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tanks.h"
#include "app/setup/AppSetup.h"
#include "aquarium/FishSpecies.h"
#include "aquarium/Kupus.h"
#include "fx/Material.h"
#include "fx/MaterialTable.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/ImageDecode.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/xfile/XFile.h"
#include "platform/Files.h"
#include "platform/Runtime.h"
#include "saver/TankList.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneObject.h"
#include "scene/SceneRuntime.h"
#include "store/ProjectRecord.h"
#include "support/TempDir.h"

namespace {

// Wraps a path in single quotes for the shell commands below, so spaces in paths survive.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Grey levels of a picture.
std::vector<float> Grey(const std::string& path) {
    // Returns one grey level per pixel, 0..255, weighted 0.3 red, 0.59 green and 0.11 blue. An
    // unreadable picture is recorded as a test failure and yields an empty list, which the
    // callers' size checks then catch.
    std::string error;
    const std::optional<gfx::Image> image = gfx::LoadImageFile(path, &error);
    EXPECT_TRUE(image.has_value()) << path << ": " << error;
    std::vector<float> grey;
    if (!image) {
        return grey;
    }
    for (uint32_t p : gfx::SurfaceToArgb(*image, 0, 0)) {
        grey.push_back(0.3f * static_cast<float>((p >> 16) & 0xff) +
                       0.59f * static_cast<float>((p >> 8) & 0xff) +
                       0.11f * static_cast<float>(p & 0xff));
    }
    return grey;
}

// Where two pictures differ.
std::vector<bool> Mask(const std::vector<float>& a, const std::vector<float>& b) {
    // Compares only up to the shorter length; a pixel differs when its grey levels are more than 8
    // apart.
    std::vector<bool> mask(std::min(a.size(), b.size()));
    for (size_t i = 0; i < mask.size(); ++i) {
        mask[i] = std::fabs(a[i] - b[i]) > 8.0f;
    }
    return mask;
}

// Counts the pixels Mask would mark, using the same 8-level threshold.
int Differing(const std::vector<float>& a, const std::vector<float>& b) {
    int count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        count += std::fabs(a[i] - b[i]) > 8.0f ? 1 : 0;
    }
    return count;
}

class DefaultTanksTest : public ::testing::Test {
protected:
    // make-content runs once for the whole suite into the shared isolated home. Its output is
    // discarded, and only whether it exited with 0 is kept in made.
    static void SetUpTestSuite() {
        home = std::make_unique<testsupport::IsolatedHome>();
        root = home->Dir() / "content";
        const std::string command =
            Quoted(QLX_BIN_DIR "/qlxm-tool") + " make-content " + Quoted(root) + " > /dev/null";
        made = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { home.reset(); }

    // If the content could not be made, every test fails at once instead of failing later on
    // missing files.
    void SetUp() override {
        if (!made) {
            GTEST_FAIL() << "make-content failed";
        }
    }

    // The tank played by the player's frame; the frames at about 2 s and 3 s.
    std::map<int, std::vector<float>> Play(const content::TankInfo& tank, const std::string& label,
                                           const std::string& extra) {
        // Each run writes into its own folder named by label, so the three runs per tank do not
        // overwrite each other.
        const std::string out = root + "/play-" + label;
        // At 20 frames a second with a picture every 20 frames, frame 40 falls at 2 s and frame 60
        // at 3 s. Playing 3.05 s lets frame 60 be reached.
        const std::string command = Quoted(QLX_BIN_DIR "/qlxm-tool") + " play " +
                                    Quoted(root + "/install/data/" + tank.file + ".NR") +
                                    " --saver " + Quoted(root + "/install/Nerulia.scr") +
                                    " --size 320x240 --fps 20 --seconds 3.05 --every 20 --out " +
                                    Quoted(out) + " " + extra + " > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        // The map is keyed by whole seconds.
        return {{2, Grey(out + "/frame_00040.png")}, {3, Grey(out + "/frame_00060.png")}};
    }

    static std::unique_ptr<testsupport::IsolatedHome> home;
    static std::string root;
    static bool made;
};

// Storage for the suite's shared state, which lives from SetUpTestSuite until TearDownTestSuite.
std::unique_ptr<testsupport::IsolatedHome> DefaultTanksTest::home;
std::string DefaultTanksTest::root;
bool DefaultTanksTest::made = false;

TEST_F(DefaultTanksTest, EachTankHoldsTheNamesOfItsVariant) {
    // Material names a variant-6 scene must hold.
    const std::vector<std::string> variant6 = {
        "caust",     "LCaust!",    "LCaust!2",     "RCaust!",      "RCaust!2", "MCaust!",
        "CaustBg",   "Mmorcaust1", "Mmorcaust2",   "BgCaust",      "fog-bg",   "fog-left",
        "fog-right", "caustSand",  "FadeBG",       "water",        "water2",   "water3",
        "Ripple",    "Boubles1",   "more boubles", "more boubles2"};
    // The shorter list for variant 4. The objects list holds the display names every tank needs.
    const std::vector<std::string> variant4 = {"caustSand", "caust2", "FadeBG", "water",
                                               "Boubles1"};
    const std::vector<std::string> objects = {"help1",  "help2",    "Fog",  "Aquarium",
                                              "plankt", "Boubles1", "black"};
    // The runtimes are reset before the setup, and a recording device is attached while the scenes
    // load.
    platform::GetRuntime().Reset();
    scene::GetSceneRuntime().Reset();
    app::AppSetup setup;
    gfx::RecordingDevice device;
    setup.SetDevice(&device);
    for (const content::TankInfo& tank : content::DefaultTanks()) {
        SCOPED_TRACE(tank.title);
        const std::string own = root + "/tanks/" + tank.file;
        const std::optional<platform::Bytes> project =
            platform::ReadWholeFile(own + "/" + tank.file + ".P3");
        ASSERT_TRUE(project.has_value());
        const std::optional<store::ProjectRecord> record =
            store::ProjectRecord::FromImage(*project);
        ASSERT_TRUE(record.has_value());
        // The project's screensaver id must map to the tank's variant, and the scene level is
        // expected to be 2.
        EXPECT_EQ(saver::SceneVariantForScreensaverId(record->screensaverId), tank.variant);
        EXPECT_EQ(record->sceneLevel, 2);
        EXPECT_TRUE(platform::FileExists(root + "/install/data/" + tank.file + ".NR"));
        // Thumbnails are only required when an EGL display exists.
        EXPECT_TRUE(platform::FileExists(root + "/thumbs/" + tank.file + ".png") ||
                    !gfx::EglHeadlessContext::DisplayAvailable());

        scene::Scene scene;
        ASSERT_EQ(scene::LoadScene(scene, own + "/" + tank.file + ".X2"), 0);
        const auto hasMaterial = [&](const std::string& name) {
            // Slot 0 is not searched; the lookup scans slots 1 to kSlots - 1 for a matching name.
            for (int32_t slot = 1; slot < fx::MaterialTable::kSlots; ++slot) {
                const fx::Material* material = scene.Materials().At(slot);
                if (material != nullptr && material->Name() == name) {
                    return true;
                }
            }
            return false;
        };
        for (const std::string& name : tank.variant == 6 ? variant6 : variant4) {
            EXPECT_TRUE(hasMaterial(name)) << name;
        }
        for (const std::string& name : objects) {
            bool found = false;
            // Objects are matched by display name over all object slots, skipping empty ones.
            for (int32_t slot = 0; slot < scene::Scene::kObjectSlots; ++slot) {
                const scene::SceneObject* object = scene.Object(slot);
                found = found || (object != nullptr && object->Block().DisplayName() == name);
            }
            EXPECT_TRUE(found) << name;
        }
        // Device objects are released while the recording device is still attached, before the
        // scene is destroyed.
        scene.InvalidateDeviceObjects();
    }
    setup.Textures().ReleaseAll();
    setup.SetDevice(nullptr);
}

// Every file the species table names is there and loads: the model as a
// .x file, the texture with its whole mip chain; and each plant model is
// recognised as the type it was made for.
TEST_F(DefaultTanksTest, EverySpeciesFileAndPlantModelIsThere) {
    // Only real species are checked, from kFirstRealSpecies up to kSpeciesCount - 1. Their files
    // are found in the fish folder without regard to case.
    for (int32_t index = aquarium::kFirstRealSpecies; index < aquarium::kSpeciesCount; ++index) {
        const aquarium::FishSpecies* species = aquarium::SpeciesAt(index);
        ASSERT_NE(species, nullptr);
        SCOPED_TRACE(std::string(species->name));
        const std::optional<std::string> model =
            platform::FindFileNoCase(root + "/fish", species->meshFile);
        const std::optional<std::string> texture =
            platform::FindFileNoCase(root + "/fish", species->textureFile);
        ASSERT_TRUE(model.has_value()) << species->meshFile;
        ASSERT_TRUE(texture.has_value()) << species->textureFile;
        std::string why;
        EXPECT_NE(gfx::StandardXFile().LoadFromFile(*model, &why), nullptr) << why;
        const std::optional<gfx::Image> image = gfx::LoadImageFile(*texture, &why);
        ASSERT_TRUE(image.has_value()) << why;
        // The texture must carry the full mip chain for its width and height.
        EXPECT_EQ(image->LevelCount(), gfx::FullMipCount(image->Width(), image->Height()));
    }

    platform::GetRuntime().Reset();
    scene::GetSceneRuntime().Reset();
    app::AppSetup setup;
    gfx::RecordingDevice device;
    setup.SetDevice(&device);
    // Each plant file, paired with the model type the plant loader must report for it.
    const std::map<std::string, int> types = {
        {"purpletree.x", 2}, {"algae.x", 3}, {"grass.x", 4}, {"mushroom.x", 4}};
    for (const auto& [file, type] : types) {
        aquarium::Kupus plant;
        plant.SetPath(root + "/tank/" + file);
        ASSERT_TRUE(plant.LoadModel()) << file;
        EXPECT_EQ(plant.ModelType(), type) << file;
        EXPECT_NE(plant.FirstBone(), nullptr) << file;
    }
    setup.Textures().ReleaseAll();
    setup.SetDevice(nullptr);
}

TEST_F(DefaultTanksTest, FishSwimAndBubblesRiseInEveryTank) {
    if (!gfx::EglHeadlessContext::DisplayAvailable()) {
        GTEST_SKIP() << "no EGL display";
    }
    for (const content::TankInfo& tank : content::DefaultTanks()) {
        SCOPED_TRACE(tank.title);
        // Three runs per tank: six listed species, no fish, and neither fish nor bubbles.
        // Comparing them pairwise isolates one kind of motion at a time.
        auto fish = Play(tank, tank.file + "-fish", "--fish 4,11,16,21,8,23");
        auto none = Play(tank, tank.file + "-none", "--fish 0");
        auto still = Play(tank, tank.file + "-still", "--fish 0 --no-bubbles");
        for (auto* frames : {&fish, &none, &still}) {
            // Each frame must hold 320 x 240 = 76800 grey levels, which also catches a missing
            // picture, since that gives an empty list.
            ASSERT_EQ((*frames)[2].size(), 320u * 240u);
            ASSERT_EQ((*frames)[3].size(), 320u * 240u);
        }
        // Fish are where the runs with and without them differ; the place
        // changes between the two times: they swim.
        const std::vector<bool> fishAt2 = Mask(fish[2], none[2]);
        const std::vector<bool> fishAt3 = Mask(fish[3], none[3]);
        int fishPixels = 0;
        int moved = 0;
        for (size_t i = 0; i < fishAt2.size(); ++i) {
            fishPixels += fishAt2[i] ? 1 : 0;
            // moved counts pixels where fish are present at one of the two times but not the
            // other.
            moved += fishAt2[i] != fishAt3[i] ? 1 : 0;
        }
        EXPECT_GT(fishPixels, 500);
        EXPECT_GT(moved, 300);
        // Bubbles are where the runs with and without them differ.
        EXPECT_GT(Differing(none[2], still[2]), 50);
        // Without fish and bubbles the tank still moves: caustics and plants.
        EXPECT_GT(Differing(still[2], still[3]), 300);
        // No broken frame: neither black nor blown out.
        double mean = 0.0;
        // The mean grey of the 3 s frame with fish must lie between 40 and 230.
        for (float g : fish[3]) {
            mean += g;
        }
        mean /= static_cast<double>(fish[3].size());
        EXPECT_GT(mean, 40.0);
        EXPECT_LT(mean, 230.0);
    }
}

}  // namespace
