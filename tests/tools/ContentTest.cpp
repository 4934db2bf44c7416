// The generated default content: species pictures that fit their body
// plans and differ from each other, and music that a MIDI player reads.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Canvas.h"
#include "ContentSet.h"
#include "Decorations.h"
#include "FishMesh.h"
#include "FishPlan.h"
#include "Music.h"
#include "RenderCommand.h"
#include "SpeciesTextures.h"
#include "TankTextures.h"
#include "app/setup/AppSetup.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "gfx/xfile/XFile.h"
#include "platform/Files.h"
#include "platform/Runtime.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneObject.h"
#include "scene/SceneRuntime.h"
#include "support/TempDir.h"

namespace {

// Species indices start at 2 and follow list order, so entry i must have index i + 2. Each entry
// names a mesh that has a body plan, and its picture is 256 by 128.
TEST(SpeciesArt, EverySpeciesHasAPictureOnItsBodyPlan) {
    const auto& list = content::SpeciesArtList();
    ASSERT_EQ(list.size(), 41u);
    for (size_t i = 0; i < list.size(); ++i) {
        const content::SpeciesArt& species = list[i];
        SCOPED_TRACE(species.name);
        EXPECT_EQ(species.index, static_cast<int>(i) + 2);
        const content::FishPlan* plan = content::FindFishPlan(species.mesh);
        ASSERT_NE(plan, nullptr) << species.mesh;
        const gfx::Image image = content::PaintSpecies(species);
        ASSERT_EQ(image.Width(), 256u);
        ASSERT_EQ(image.Height(), 128u);
        const std::vector<uint32_t> texels = gfx::SurfaceToArgb(image, 0, 0);
        // Maps body-plan coordinates to a texel. x is the fraction along the length, and y runs
        // from +span/2 at row 0 to -span/2 at the bottom, so y = 0 is row 64. For x = 0.01 and y =
        // 0.45 span: u = 2, v = (0.5 - 0.45) x 128 = 6.4, so row 6. Alpha is the top byte of the
        // ARGB word.
        const auto alphaAt = [&](float x, float y) {
            const auto u = static_cast<size_t>(x * 256.0f);
            const auto v = static_cast<size_t>((0.5f - y / plan->span) * 128.0f);
            return texels.at(v * 256 + u) >> 24;
        };
        // Opaque in the middle of the body, clear above and below it and
        // behind the tail.
        const float middle = (plan->bodyStart + plan->bodyEnd) * 0.5f;
        EXPECT_EQ(alphaAt(middle, plan->Top(middle) * 0.5f), 255u);
        EXPECT_EQ(alphaAt(0.01f, plan->span * 0.45f), 0u);
        EXPECT_EQ(alphaAt(0.01f, -plan->span * 0.45f), 0u);
        // Texel (0, 0), the top-left corner of the picture, must be clear as well.
        EXPECT_EQ(texels.front() >> 24, 0u);
    }
}

TEST(SpeciesArt, NoTwoSpeciesLookAlike) {
    // Each picture shrunk to 32 x 16 colours; any two must differ clearly
    // somewhere on the fish.
    const auto& list = content::SpeciesArtList();
    std::vector<std::vector<float>> thumbs;
    for (const content::SpeciesArt& species : list) {
        const std::vector<uint32_t> texels =
            gfx::SurfaceToArgb(content::PaintSpecies(species), 0, 0);
        // One cell per 8 by 8 block of pixels, with three channels each: 256 / 8 = 32 columns and
        // 128 / 8 = 16 rows.
        std::vector<float> thumb(32 * 16 * 3, 0.0f);
        for (uint32_t y = 0; y < 128; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                const uint32_t p = texels[y * 256 + x];
                const float a = static_cast<float>(p >> 24) / 255.0f;
                float* cell = &thumb[((y / 8) * 32 + x / 8) * 3];
                for (int c = 0; c < 3; ++c) {
                    // Channel c = 0, 1, 2 takes the byte at shift 16, 8, 0, which is red, green,
                    // blue. Each of the 64 pixels adds alpha x value / 64, so a cell is the
                    // alpha-weighted mean of its block on a 0..255 scale. An opaque block with red
                    // 200 gives 200; a clear block gives 0.
                    cell[c] += a * static_cast<float>((p >> (16 - 8 * c)) & 0xff) / 64.0f;
                }
            }
        }
        thumbs.push_back(thumb);
    }
    for (size_t i = 0; i < thumbs.size(); ++i) {
        for (size_t j = i + 1; j < thumbs.size(); ++j) {
            float difference = 0.0f;
            for (size_t k = 0; k < thumbs[i].size(); ++k) {
                difference += std::fabs(thumbs[i][k] - thumbs[j][k]);
            }
            // The mean absolute difference over all 1536 cell channels, on the same 0..255 scale,
            // must exceed 10 for every pair of species.
            const float mean = difference / static_cast<float>(thumbs[i].size());
            EXPECT_GT(mean, 10.0f) << list[i].name << " and " << list[j].name;
        }
    }
}

TEST(TankMusic, IsAMidiFileThatEndsOnTheBarAndLoopsInItsLength) {
    // The dummy driver lets the mixer open without sound hardware.
    ASSERT_EQ(SDL_setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    // MIDI support is needed for the MUS_MID load below. Its result is not checked here; the load
    // itself is asserted instead.
    Mix_Init(MIX_INIT_MID);
    for (const content::TankMusic& tank : content::TankMusicList()) {
        SCOPED_TRACE(tank.file);
        content::MusicStyle style;
        style.seed = tank.seed;
        style.tonic = tank.tonic;
        style.mode = tank.mode;
        style.tempo = tank.tempo;
        style.bars = tank.bars;
        style.melodyProgram = tank.melodyProgram;
        // The piece must last between two and four minutes.
        const float seconds = content::MusicLength(style);
        EXPECT_GE(seconds, 120.0f);
        EXPECT_LE(seconds, 240.0f);
        std::vector<uint8_t> midi = content::ComposeMidi(style);
        ASSERT_GT(midi.size(), 100u);
        SDL_RWops* rw = SDL_RWFromConstMem(midi.data(), static_cast<int>(midi.size()));
        // The final 1 hands the RWops to the mixer, which frees it together with the music.
        Mix_Music* music = Mix_LoadMUSType_RW(rw, MUS_MID, 1);
        ASSERT_NE(music, nullptr) << Mix_GetError();
        const double duration = Mix_MusicDuration(music);
        // A duration of zero or below means the player cannot tell the length, so the comparison
        // is skipped.
        if (duration > 0.0) {
            // The player knows the piece's length: it is the bars, no tail.
            EXPECT_NEAR(duration, seconds, 0.5);
        }
        Mix_FreeMusic(music);
    }
    Mix_CloseAudio();
    SDL_Quit();
}

// Every frame the motion animates, within the triangle budget, and a model
// the reader loads; drawn from the side with the species picture, the fish
// fills its outline (the picture lands on the model).
TEST(FishModels, HaveTheirFramesAndShowTheirPictureFromTheSide) {
    // Frame names every fish model must carry, whatever its body plan.
    const std::set<std::string> always = {
        "_body", "b1",     "b2",     "b3",     "b4",     "b5",     "m_top",  "m_bot",  "l_eye",
        "r_eye", "p1_top", "p1_mid", "p1_bot", "p2",     "p2_2",   "p2_3",   "p3_1",   "p3_2",
        "p3_3",  "_pr",    "_pl",    "pr_top", "pr_mid", "pr_bot", "pl_top", "pl_mid", "pl_bot"};
    int count = 0;
    const content::FishPlan* plans = content::FishPlans(&count);
    // There are eleven body plans for 41 species, so some species share a plan.
    ASSERT_EQ(count, 11);
    testsupport::IsolatedHome home;
    testsupport::TempDir dir;
    std::optional<app::AppSetup> setup;
    // Without an EGL display, only the build and load checks run. The runtimes are reset before
    // the setup is made.
    if (gfx::EglHeadlessContext::DisplayAvailable()) {
        platform::GetRuntime().Reset();
        scene::GetSceneRuntime().Reset();
        setup.emplace();
    }
    for (int i = 0; i < count; ++i) {
        const content::FishPlan& plan = plans[i];
        SCOPED_TRACE(plan.mesh);
        // The first species drawn with this model.
        const content::SpeciesArt* species = nullptr;
        // Mesh names are compared without regard to case, and the first matching species supplies
        // the picture.
        for (const content::SpeciesArt& art : content::SpeciesArtList()) {
            if (platform::EqualsNoCase(art.mesh, plan.mesh)) {
                species = &art;
                break;
            }
        }
        ASSERT_NE(species, nullptr);
        content::FishMeshStats stats;
        // The model names its texture picture.png, which is written into the same folder below.
        const std::vector<uint8_t> model = content::BuildFishModel(plan, &stats, "picture.png");
        EXPECT_LE(stats.triangles, 1500u);
        for (const std::string& name : always) {
            EXPECT_NE(std::find(stats.frames.begin(), stats.frames.end(), name), stats.frames.end())
                << name;
        }
        std::string why;
        ASSERT_NE(gfx::StandardXFile().LoadFromMemory(model, &why), nullptr) << why;
        if (!setup) {
            continue;
        }

        // In model space the head is +y, the back -x and the right side -z:
        // seen from -z with -x up, the fish shows its right side, back up.
        const std::string folder = dir / std::to_string(i);
        ASSERT_TRUE(platform::MakeFolders(folder));
        ASSERT_TRUE(platform::WriteWholeFile(folder + "/fish.x", model));
        ASSERT_TRUE(platform::WriteWholeFile(folder + "/picture.png",
                                             gfx::EncodePng(content::PaintSpecies(*species))));
        gfx::RecordingDevice recording;
        // The scene is assembled and saved while the recording device is attached. Its block
        // closes before the textures are released and the device is detached, and the render then
        // reads the saved scene file.
        setup->SetDevice(&recording);
        {
            scene::Scene scene;
            scene.SetBackground({0.0f, 0.0f, 0.0f, 1.0f});
            scene.SetAmbient({1.0f, 1.0f, 1.0f, 1.0f});
            ASSERT_EQ(scene.AddObjectFromFile(folder + "/fish.x", 0), 0);
            scene::Camera* camera = scene.CameraAt(scene.CurrentCameraIndex());
            // The camera sits 62 units out on -z and 4 down in y, looks along +z, and uses -x as
            // up.
            camera->Block().Assign({0.0f, -4.0f, -62.0f}, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f});
            // A 45-degree field of view, square aspect, near plane 1 and far plane 500.
            camera->SetProjection(0.7853982f, 1.0f, 1.0f, 500.0f);
            ASSERT_TRUE(scene::SaveScene(scene, folder + "/fish.X2"));
        }
        setup->Textures().ReleaseAll();
        setup->SetDevice(nullptr);
        tool::RenderRequest request;
        request.scenePath = folder + "/fish.X2";
        request.width = 384;
        request.height = 384;
        gfx::Image image;
        std::string error;
        ASSERT_TRUE(tool::RenderSceneImage(*setup, request, image, error)) << error;
        // Setting QLX_WRITE_IMAGES to a folder saves each render there for inspection.
        if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
            gfx::WritePng(std::string(out) + "/fish-" + plan.mesh + ".png", image);
        }
        // The body's middle is drawn in the species' colours (not black,
        // not the untextured white).
        const std::vector<uint32_t> pixels = gfx::SurfaceToArgb(image, 0, 0);
        int coloured = 0;
        for (uint32_t p : pixels) {
            const int r = static_cast<int>((p >> 16) & 0xff);
            const int g = static_cast<int>((p >> 8) & 0xff);
            const int b = static_cast<int>(p & 0xff);
            // Counts pixels that are neither near-black (channel sum of 60 or less) nor near-white
            // (every channel above 245).
            if (r + g + b > 60 && !(r > 245 && g > 245 && b > 245)) {
                ++coloured;
            }
        }
        // At least 384 x 384 / 30 = 4915 such pixels are required.
        EXPECT_GT(coloured, 384 * 384 / 30);
    }
    // The setup is destroyed before the runtimes are reset again, so later tests start with reset
    // runtimes.
    setup.reset();
    platform::GetRuntime().Reset();
    scene::GetSceneRuntime().Reset();
}

// The decorations carry the frames the aquarium's decorations look for, stay
// small, load, and show their textures when drawn.
TEST(DecorationModels, HaveTheirFramesLoadAndShowTheirTextures) {
    // Expected frame names per decoration file. Files not listed here get only the size, load and
    // drawing checks.
    const std::map<std::string, std::vector<std::string>> frames = {
        {"grass.x", {"grass", "b1", "b2", "b3", "b4", "b5"}},
        {"mushroom.x", {"mushroom", "b1", "b2", "b3", "b4", "b5"}},
        {"algae.x", {"algae", "b1", "b2", "b3", "b4", "b5", "b6", "b7"}},
        {"purpletree.x", {"purple-tree", "b1", "b2", "b3", "b4", "b5", "b6", "b7"}},
        {"growth.x",
         {"m1b1", "m1b2", "m1b3", "m1b4", "m2b1", "m2b2", "m3b1", "m3b2", "m3b3", "m3b4"}},
        {"clam.x", {"front", "back"}},
        {"starfish.x",
         {"root", "t11", "t21", "t31", "t41", "t51", "t12", "t22", "t32", "t42", "t52"}},
    };
    testsupport::IsolatedHome home;
    testsupport::TempDir dir;
    platform::GetRuntime().Reset();
    scene::GetSceneRuntime().Reset();
    std::optional<app::AppSetup> setup;
    if (gfx::EglHeadlessContext::DisplayAvailable()) {
        setup.emplace();
    }
    for (const content::TankTexture& texture : content::TankTextures()) {
        // Textures are written into the same folder as the models, so a model that names a texture
        // file finds it beside itself.
        ASSERT_TRUE(content::WriteDdsFile(dir / texture.file, texture.image));
    }
    for (const content::DecorationModel& model : content::DecorationModels()) {
        SCOPED_TRACE(model.file);
        // Each decoration has a budget of 4000 triangles.
        EXPECT_LE(model.triangles, 4000u);
        std::string why;
        const std::unique_ptr<gfx::XDocument> document =
            gfx::StandardXFile().LoadFromMemory(model.bytes, &why);
        ASSERT_NE(document, nullptr) << why;
        const std::string path = dir / model.file;
        ASSERT_TRUE(platform::WriteWholeFile(path, model.bytes));
        if (!setup) {
            continue;
        }
        gfx::RecordingDevice recording;
        setup->SetDevice(&recording);
        {
            scene::Scene scene;
            scene.SetBackground({0.05f, 0.1f, 0.2f, 1.0f});
            scene.SetAmbient({0.6f, 0.6f, 0.6f, 1.0f});
            ASSERT_EQ(scene.AddObjectFromFile(path, 0), 0);
            scene::SceneObject* object = scene.Object(0);
            object->Block().AssignScale({1.0f, 1.0f, 1.0f});
            // Every frame it should hold is there.
            if (auto expected = frames.find(model.file); expected != frames.end()) {
                for (const std::string& name : expected->second) {
                    bool found = false;
                    // ForEachNode visits the object's nodes; found stays true once any node has
                    // the name.
                    object->ForEachNode(
                        [&](scene::SceneObject& node) { found = found || node.Name() == name; });
                    EXPECT_TRUE(found) << name;
                }
            }
            // reefwall.x is viewed from 1400 units, the others from 260. starfish.x is seen level
            // from height 0; the rest are seen from 60 up, looking slightly down (-0.15 in y).
            const bool wall = model.file == "reefwall.x";
            const bool flat = model.file == "starfish.x";
            scene::Camera* camera = scene.CameraAt(scene.CurrentCameraIndex());
            const float distance = wall ? 1400.0f : 260.0f;
            camera->Block().Assign({0.0f, flat ? 0.0f : 60.0f, -distance},
                                   {0.0f, flat ? 0.0f : -0.15f, 1.0f}, {0.0f, 1.0f, 0.0f});
            camera->SetProjection(0.7853982f, 1.0f, 1.0f, 5000.0f);
            ASSERT_TRUE(scene::SaveScene(scene, dir / "decoration.X2"));
        }
        setup->Textures().ReleaseAll();
        setup->SetDevice(nullptr);
        tool::RenderRequest request;
        request.scenePath = dir / "decoration.X2";
        request.width = 256;
        request.height = 256;
        gfx::Image image;
        std::string error;
        ASSERT_TRUE(tool::RenderSceneImage(*setup, request, image, error)) << error;
        if (const char* out = std::getenv("QLX_WRITE_IMAGES")) {
            gfx::WritePng(std::string(out) + "/decoration-" + model.file + ".png", image);
        }
        // Drawn with its texture: pixels that are neither the background nor
        // plain white.
        int drawn = 0;
        for (uint32_t p : gfx::SurfaceToArgb(image, 0, 0)) {
            const uint32_t rgb = p & 0xffffff;
            // 0x0d1a33 is the background (0.05, 0.1, 0.2) rounded to bytes: 13, 26, 51. 0x0c1933
            // is the same colour truncated: 12, 25, 51. Plain white is also excluded.
            if (rgb != 0x0d1a33 && rgb != 0xffffff && rgb != 0x0c1933) {
                ++drawn;
            }
        }
        // At least 256 x 256 / 50 = 1310 drawn pixels are required.
        EXPECT_GT(drawn, 256 * 256 / 50);
    }
    setup.reset();
    platform::GetRuntime().Reset();
    scene::GetSceneRuntime().Reset();
}

}  // namespace
