// qlxm-tool play: its arguments, and an aquarium tank made by the test
// (tests/aquarium/FixtureTank.h) played headless. Runs that differ in one
// setting (no fish, no bubbles) draw everything else alike (the particles'
// generator starts from the same seed), so the pixels where two runs
// differ are the fish, or the bubbles. With QLX_AQUARIUM_PICTURES set to a
// folder the frames looked at are kept there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PlayCommand.h"
#include "app/setup/AppSetup.h"
#include "aquarium/FixtureTank.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/PngWriter.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "store/FileCollector.h"
#include "store/PackedArchive.h"
#include "store/ProjectRecord.h"
#include "store/ResourcePack.h"
#include "store/SceneFiles.h"
#include "support/TempDir.h"

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

TEST(PlayArguments, AreReadAndCheckedOneByOne) {
    std::string error;
    const auto request =
        tool::ParsePlayArguments({"tank.NR", "--size", "320x200", "--fps", "25", "--seconds", "2.5",
                                  "--out", "frames", "--every", "5", "--stats", "--fish", "4,4,7",
                                  "--change-at", "1", "--saver", "s.bin", "--no-bubbles"},
                                 error);
    ASSERT_TRUE(request.has_value()) << error;
    EXPECT_EQ(request->path, "tank.NR");
    EXPECT_EQ(request->width, 320u);
    EXPECT_EQ(request->height, 200u);
    EXPECT_DOUBLE_EQ(request->fps, 25.0);
    EXPECT_DOUBLE_EQ(request->seconds, 2.5);
    EXPECT_EQ(request->outDir, "frames");
    EXPECT_EQ(request->every, 5u);
    EXPECT_TRUE(request->stats);
    EXPECT_EQ(request->fish, (std::vector<int32_t>{4, 4, 7}));
    EXPECT_DOUBLE_EQ(request->changeAt, 1.0);
    EXPECT_EQ(request->companion, "s.bin");
    EXPECT_TRUE(request->noBubbles);
    EXPECT_FALSE(request->noWater);

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--size", "1x1", "--fps", "1", "--seconds", "1"}, "no file to play given"},
        {{"a.X2", "--fps", "1", "--seconds", "1"}, "--size is missing"},
        {{"a.X2", "--size", "1x1", "--seconds", "1"}, "--fps is missing"},
        {{"a.X2", "--size", "1x1", "--fps", "1"}, "--seconds is missing"},
        {{"a.X2", "--size", "1x1", "--fps", "0", "--seconds", "1"}, "--fps wants"},
        {{"a.X2", "--size", "1x1", "--fps", "1", "--seconds", "-2"}, "--seconds wants"},
        {{"a.X2", "--size", "1x1", "--fps", "1", "--seconds", "1", "--every", "0"}, "--every"},
        {{"a.X2", "--size", "1x1", "--fps", "1", "--seconds", "1", "--fish", "4,,5"}, "--fish"},
        {{"a.X2", "--size", "1x1", "--fps", "1", "--seconds", "1", "--fish", "43"}, "--fish"},
        {{"a.X2", "--size", "1x1", "--fps", "1", "--seconds", "1", "--fps"}, "--fps needs"},
        {{"a.X2", "b.X2", "--size", "1x1", "--fps", "1", "--seconds", "1"}, "unexpected"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(tool::ParsePlayArguments(c.args, error).has_value()) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// One grey level per pixel (the mean of red, green and blue).
struct Frame {
    std::vector<float> grey;
    float Mean() const {
        double sum = 0.0;
        for (float g : grey) {
            sum += g;
        }
        return static_cast<float>(sum / static_cast<double>(grey.size()));
    }
};

Frame ToFrame(const gfx::Image& image) {
    Frame frame;
    std::span<const uint8_t> texels = image.Surface(0, 0);
    frame.grey.resize(texels.size() / 4);
    for (size_t i = 0; i < frame.grey.size(); ++i) {
        frame.grey[i] =
            (static_cast<float>(texels[i * 4]) + texels[i * 4 + 1] + texels[i * 4 + 2]) / 3.0f;
    }
    return frame;
}

// Pixels of the rectangle (fractions of the picture) where a and b differ
// by more than a few levels.
int Differing(const Frame& a, const Frame& b, float x0 = 0.0f, float y0 = 0.0f, float x1 = 1.0f,
              float y1 = 1.0f) {
    int count = 0;
    for (uint32_t y = static_cast<uint32_t>(y0 * kHeight); y < static_cast<uint32_t>(y1 * kHeight);
         ++y) {
        for (uint32_t x = static_cast<uint32_t>(x0 * kWidth);
             x < static_cast<uint32_t>(x1 * kWidth); ++x) {
            const size_t i = y * kWidth + x;
            count += std::fabs(a.grey[i] - b.grey[i]) > 6.0f ? 1 : 0;
        }
    }
    return count;
}

// The pixels where two pictures differ, as a mask.
std::vector<bool> Mask(const Frame& a, const Frame& b) {
    std::vector<bool> mask(a.grey.size());
    for (size_t i = 0; i < mask.size(); ++i) {
        mask[i] = std::fabs(a.grey[i] - b.grey[i]) > 6.0f;
    }
    return mask;
}

class PlayTankTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gfx::EglHeadlessContext::DisplayAvailable()) {
            GTEST_SKIP() << "no EGL display";
        }
        platform::GetRuntime().Reset();
        scene::GetSceneRuntime().Reset();
        setup = std::make_unique<app::AppSetup>();
        messages = std::make_unique<platform::MessageRecorder>();
        folder = home.Dir() / "tank";
        ASSERT_TRUE(platform::MakeFolders(folder));
        {
            // The textures are read into the library, which needs a device.
            gfx::RecordingDevice recording;
            setup->SetDevice(&recording);
            scene::Scene tank;
            std::string error;
            ASSERT_TRUE(tanktest::BuildFixtureTank(tank, folder, fixture, error)) << error;
            scenePath = platform::JoinPath(folder, "tank.X2");
            ASSERT_TRUE(scene::SaveScene(tank, scenePath));
            tank.InvalidateDeviceObjects();
            setup->Textures().ReleaseAll();
            setup->SetDevice(nullptr);
        }
        if (const char* keep = std::getenv("QLX_KEEP_TANK")) {
            std::filesystem::copy(folder, keep,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        // What building the tank left (its aquarium raised the guard).
        platform::GetRuntime().sceneChangeGuard = 0;
        scene::GetSceneRuntime().currentAquarium = nullptr;
        if (const char* keep = std::getenv("QLX_AQUARIUM_PICTURES")) {
            pictures = keep;
        }
    }
    void TearDown() override {
        messages.reset();
        setup.reset();
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
    }

    // A tank data file holding the scene, every file it draws from and the
    // fish, as the screensaver builder packs a tank.
    std::string WriteTankFile() {
        store::FileCollector files;
        EXPECT_TRUE(store::CollectSceneFiles(scenePath, files));
        files.Add(scenePath);
        files.Add(platform::JoinPath(fixture.dataFolder, "percula.X"));
        files.Add(platform::JoinPath(fixture.dataFolder, "percula.dds"));
        store::ProjectRecord record;
        record.scenePaths[0] = scenePath;
        store::KeyedChunkStore pack = store::BuildPack(files);
        pack.Set(store::kProjectRecordKey, record.Build().SerializeToVector());
        store::PackedArchive archive;
        archive.Add(pack.SerializeCompressed(), "bgdata");
        const std::string path = home.Dir() / "Reef.NR";
        EXPECT_TRUE(platform::WriteWholeFile(path, archive.Build(store::PackedArchive::TankKey())));
        return path;
    }

    // Plays the tank (or file) and keeps the frames at the given times
    // (seconds).
    std::map<int, Frame> PlayTank(const std::vector<std::string>& extra,
                                  const std::vector<double>& times, const std::string& label,
                                  const std::string& file = {}) {
        std::vector<std::string> args = {file.empty() ? scenePath : file,
                                         "--size",
                                         "320x240",
                                         "--fps",
                                         "30",
                                         "--seconds",
                                         std::to_string(times.back() + 0.05),
                                         "--data",
                                         fixture.dataFolder};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        std::optional<tool::PlayRequest> request = tool::ParsePlayArguments(args, error);
        EXPECT_TRUE(request.has_value()) << error;
        std::map<int, Frame> frames;
        if (!request) {
            return frames;
        }
        std::map<int, int> wanted;
        for (double t : times) {
            wanted[static_cast<int>(std::lround(t * 30.0)) - 1] = static_cast<int>(t * 1000.0);
        }
        tool::PlayStats stats;
        const bool played = tool::Play(
            *setup, *request, stats, error, [&](uint32_t index, double, const gfx::Image& image) {
                auto found = wanted.find(static_cast<int>(index));
                if (found == wanted.end()) {
                    return;
                }
                frames[found->second] = ToFrame(image);
                if (!pictures.empty()) {
                    gfx::WritePng(
                        pictures + "/" + label + "_" + std::to_string(found->second) + "ms.png",
                        image);
                }
            });
        EXPECT_TRUE(played) << error;
        EXPECT_EQ(stats.frames, static_cast<uint32_t>(std::lround((times.back() + 0.05) * 30.0)));
        return frames;
    }

    testsupport::IsolatedHome home;
    std::unique_ptr<app::AppSetup> setup;
    std::unique_ptr<platform::MessageRecorder> messages;
    std::string folder;
    std::string scenePath;
    std::string pictures;
    tanktest::FixtureTank fixture;
};

TEST_F(PlayTankTest, FishSwimCausticsMoveAndBubblesRise) {
    const std::vector<double> times = {2.0, 3.0};
    std::map<int, Frame> withFish = PlayTank({"--fish", "4,4,4,4,4,4"}, times, "fish");
    std::map<int, Frame> noFish = PlayTank({"--fish", "0"}, times, "nofish");
    std::map<int, Frame> noBubbles = PlayTank({"--fish", "0", "--no-bubbles"}, times, "still");
    ASSERT_EQ(withFish.size(), 2u);
    ASSERT_EQ(noFish.size(), 2u);
    ASSERT_EQ(noBubbles.size(), 2u);
    for (const std::string& m : messages->Messages()) {
        ADD_FAILURE() << m;
    }

    // The fish: where the runs with and without fish differ; they moved
    // between the two times.
    const std::vector<bool> fishAt2 = Mask(withFish[2000], noFish[2000]);
    const std::vector<bool> fishAt3 = Mask(withFish[3000], noFish[3000]);
    int fishPixels2 = 0;
    int fishPixels3 = 0;
    int moved = 0;
    for (size_t i = 0; i < fishAt2.size(); ++i) {
        fishPixels2 += fishAt2[i] ? 1 : 0;
        fishPixels3 += fishAt3[i] ? 1 : 0;
        moved += fishAt2[i] != fishAt3[i] ? 1 : 0;
    }
    EXPECT_GT(fishPixels2, 300);
    EXPECT_GT(fishPixels3, 300);
    EXPECT_GT(moved, 300);

    // The caustic layers scroll: the top left of the tank (the back wall
    // and its caustics, above the fish and away from the bubbles) changes.
    EXPECT_GT(Differing(noBubbles[2000], noBubbles[3000], 0.05f, 0.05f, 0.4f, 0.3f), 200);

    // The bubbles: where the runs with and without bubbles differ; they lie
    // in a column above the emitter and rise (the column changes).
    const std::vector<bool> bubblesAt2 = Mask(noFish[2000], noBubbles[2000]);
    const std::vector<bool> bubblesAt3 = Mask(noFish[3000], noBubbles[3000]);
    int bubblePixels = 0;
    int changed = 0;
    int above = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const size_t i = y * kWidth + x;
            bubblePixels += bubblesAt2[i] ? 1 : 0;
            changed += bubblesAt2[i] != bubblesAt3[i] ? 1 : 0;
            // The emitter sits at about 0.65 of the width, 0.7 of the height.
            above += bubblesAt2[i] && y < kHeight / 2 ? 1 : 0;
        }
    }
    EXPECT_GT(bubblePixels, 50);
    EXPECT_GT(above, 10);
    EXPECT_GT(changed, 50);
}

TEST_F(PlayTankTest, SceneChangeFadesToBlackAndBack) {
    const std::vector<double> times = {0.9, 2.5, 2.7, 3.2, 6.0};
    std::map<int, Frame> frames = PlayTank({"--fish", "4,4,4", "--change-at", "1"}, times, "fade");
    ASSERT_EQ(frames.size(), times.size());
    const float before = frames[900].Mean();
    EXPECT_GT(before, 20.0f);
    // 0.6 of the fade a second from 1 s: at 2.5 s nearly black, black when
    // it ends (2.67 s) and while the scene is set up again; back in at 0.4 a
    // second, done by about 5.2 s.
    EXPECT_LT(frames[2500].Mean(), before * 0.2f);
    EXPECT_LT(frames[2700].Mean(), 1.0f);
    EXPECT_GT(frames[3200].Mean(), frames[2700].Mean() + 2.0f);
    EXPECT_LT(frames[3200].Mean(), before);
    EXPECT_NEAR(frames[6000].Mean(), before, before * 0.25f);
}

TEST_F(PlayTankTest, ATankDataFilePlaysTheSceneAndFishItCarries) {
    const std::string tankFile = WriteTankFile();
    // The scene's files are taken from the tank, not from the disk.
    ASSERT_TRUE(std::filesystem::remove_all(folder) > 0);
    ASSERT_TRUE(platform::MakeFolders(fixture.dataFolder));
    std::map<int, Frame> packed = PlayTank({"--fish", "0"}, {2.0}, "tank", tankFile);
    std::map<int, Frame> packedFish = PlayTank({"--fish", "4,4,4"}, {2.0}, "tankfish", tankFile);
    ASSERT_EQ(packed.size(), 1u);
    ASSERT_EQ(packedFish.size(), 1u);
    for (const std::string& m : messages->Messages()) {
        ADD_FAILURE() << m;
    }
    EXPECT_GT(packed[2000].Mean(), 40.0f);
    EXPECT_GT(Differing(packed[2000], packedFish[2000]), 100);
}

}  // namespace
