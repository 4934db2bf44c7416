// qlxm-tool render: its arguments, its failures, and the demo scene drawn
// at two times (a golden picture, and probes for the fog colour, the
// transparent pane and the moving tower).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "DemoCommand.h"
#include "RenderCommand.h"
#include "app/setup/AppSetup.h"
#include "gfx/GlGolden.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/math/Matrix.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "support/TempDir.h"

namespace {

// Request and ScreenOf both use this size, and At indexes rows of kWidth pixels.
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

TEST(RenderArguments, AreReadAndCheckedOneByOne) {
    std::string error;
    const auto request = tool::ParseRenderArguments(
        {"a.X2", "--size", "320x200", "--time", "1.5", "--out", "a.png", "--camera", "3"}, error);
    ASSERT_TRUE(request.has_value()) << error;
    EXPECT_EQ(request->scenePath, "a.X2");
    EXPECT_EQ(request->width, 320u);
    EXPECT_EQ(request->height, 200u);
    EXPECT_FLOAT_EQ(request->time, 1.5f);
    EXPECT_EQ(request->outPath, "a.png");
    EXPECT_EQ(request->camera, 3);

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each case must fail, and its error must contain the given text. The cases cover a zero size,
    // a size without an x, an oversized width, a negative or non-numeric time, a camera slot of
    // 20, an option with no value, a second scene and an unknown option.
    const Case cases[] = {
        {{"--size", "1x1", "--time", "0", "--out", "o.png"}, "no scene file given"},
        {{"a.X2", "--time", "0", "--out", "o.png"}, "--size is missing"},
        {{"a.X2", "--size", "1x1", "--out", "o.png"}, "--time is missing"},
        {{"a.X2", "--size", "1x1", "--time", "0"}, "--out is missing"},
        {{"a.X2", "--size", "0x10", "--time", "0", "--out", "o"}, "--size wants"},
        {{"a.X2", "--size", "640", "--time", "0", "--out", "o"}, "--size wants"},
        {{"a.X2", "--size", "9000x10", "--time", "0", "--out", "o"}, "--size wants"},
        {{"a.X2", "--size", "1x1", "--time", "-1", "--out", "o"}, "--time wants"},
        {{"a.X2", "--size", "1x1", "--time", "soon", "--out", "o"}, "--time wants"},
        {{"a.X2", "--size", "1x1", "--time", "0", "--out", "o", "--camera", "20"}, "--camera"},
        {{"a.X2", "--size", "1x1", "--time", "0", "--out"}, "--out needs a value"},
        {{"a.X2", "b.X2", "--size", "1x1", "--time", "0", "--out", "o"}, "unexpected"},
        {{"a.X2", "--fast", "--size", "1x1", "--time", "0", "--out", "o"}, "unexpected"},
    };
    for (const Case& c : cases) {
        // A fresh string per case, so the text found can only come from that call.
        std::string why;
        EXPECT_FALSE(tool::ParseRenderArguments(c.args, why).has_value()) << c.message;
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
    }
}

class RenderCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::GetRuntime().Reset();
        scene::GetSceneRuntime().Reset();
        // The setup sits in an optional so TearDown can destroy it before the global runtimes are
        // reset.
        setup.emplace();
        platform::GetRuntime().search.subfolders.clear();
        // The demo scene is written into the temporary folder, and 0 means it was made.
        ASSERT_EQ(tool::MakeDemoCommand(*setup, {dir.Path()}), 0);
        scenePath = dir / "demo.X2";
    }
    void TearDown() override {
        setup.reset();
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
    }

    tool::RenderRequest Request(float time) const {
        tool::RenderRequest request;
        request.scenePath = scenePath;
        request.outPath = dir / "out.png";
        request.width = kWidth;
        request.height = kHeight;
        request.time = time;
        return request;
    }

    // Where a point of the scene lands on the picture through the current
    // camera of the demo at time.
    std::pair<int, int> ScreenOf(const gfx::Vec3& point, float time) {
        scene::Scene scene;
        EXPECT_EQ(scene::LoadScene(scene, scenePath), 0);
        scene::Camera* camera = scene.CurrentCamera();
        EXPECT_NE(camera, nullptr);
        if (camera == nullptr) {
            return {0, 0};
        }
        camera->Update(scene.MakeEvalContext(time));
        const gfx::Vec3 clip = gfx::TransformCoord(point, camera->View() * camera->Projection());
        return {static_cast<int>((clip.x + 1.0f) * 0.5f * kWidth),
                static_cast<int>((1.0f - clip.y) * 0.5f * kHeight)};
    }

    // The pair is (x, y); at() throws if the probe is off the picture.
    static uint32_t At(const std::vector<uint32_t>& pixels, std::pair<int, int> p) {
        return pixels.at(static_cast<size_t>(p.second) * kWidth + static_cast<size_t>(p.first));
    }
    // A shift of 16 gives red, 8 green and 0 blue.
    static int Channel(uint32_t argb, int shift) {
        return static_cast<int>((argb >> shift) & 0xff);
    }
    // Returns an AssertionResult so a failure prints the colour that was found. Alpha is ignored.
    static ::testing::AssertionResult Near(uint32_t argb, uint32_t rgb, int tolerance) {
        for (int shift : {16, 8, 0}) {
            if (std::abs(Channel(argb, shift) - Channel(rgb, shift)) > tolerance) {
                return ::testing::AssertionFailure()
                       << std::hex << (argb & 0xffffff) << " is not " << rgb;
            }
        }
        return ::testing::AssertionSuccess();
    }

    testsupport::TempDir dir;
    platform::MessageRecorder messages;
    std::optional<app::AppSetup> setup;
    std::string scenePath;
};

TEST_F(RenderCommandTest, MissingFilesAndCamerasAreNamed) {
    gfx::Image image;
    std::string error;
    tool::RenderRequest request = Request(0);
    request.scenePath = dir / "absent.X2";
    EXPECT_FALSE(tool::RenderSceneImage(*setup, request, image, error));
    EXPECT_NE(error.find("cannot find"), std::string::npos) << error;

    // The missing-file check above runs without a display; the checks below need one.
    if (!gfx::EglHeadlessContext::DisplayAvailable()) {
        GTEST_SKIP() << "no EGL display";
    }
    const std::string text = dir / "text.X2";
    ASSERT_TRUE(platform::WriteWholeFile(text, "hello", 5));
    request.scenePath = text;
    EXPECT_FALSE(tool::RenderSceneImage(*setup, request, image, error));
    EXPECT_NE(error.find("is not a scene file"), std::string::npos) << error;

    // Back to the demo scene; its camera slot 7 is empty.
    request = Request(0);
    request.camera = 7;
    EXPECT_FALSE(tool::RenderSceneImage(*setup, request, image, error));
    EXPECT_EQ(error, "the scene has no camera in slot 7");

    // Exit code 2 when required arguments are missing and 1 when rendering fails. A failed render
    // writes no picture.
    EXPECT_EQ(tool::RenderCommand(*setup, {scenePath, "--size", "8x8"}), 2);
    EXPECT_EQ(tool::RenderCommand(*setup, {dir / "absent.X2", "--size", "8x8", "--time", "0",
                                           "--out", dir / "o.png"}),
              1);
    EXPECT_FALSE(platform::FileExists(dir / "o.png"));
}

TEST_F(RenderCommandTest, TheDemoAtTwoTimes) {
    if (!gfx::EglHeadlessContext::DisplayAvailable()) {
        GTEST_SKIP() << "no EGL display";
    }
    struct Shot {
        float time;
        const char* golden;
    };
    std::vector<std::vector<uint32_t>> shots;
    // Each shot is checked against its golden and kept as ARGB pixels for the probes below.
    for (const Shot& shot : {Shot{0.0f, "demo-0s.png"}, Shot{4.0f, "demo-4s.png"}}) {
        SCOPED_TRACE(shot.golden);
        gfx::Image image;
        std::string error;
        ASSERT_TRUE(tool::RenderSceneImage(*setup, Request(shot.time), image, error)) << error;
        ASSERT_EQ(image.Width(), kWidth);
        ASSERT_EQ(image.Height(), kHeight);
        const gfx::testing::GoldenCheck check = gfx::testing::CheckGolden(image, shot.golden);
        EXPECT_TRUE(check.ok) << check.message;
        shots.push_back(gfx::SurfaceToArgb(image, 0, 0));
    }

    // Fog: the far wall lies beyond the fog's end and shows the fog colour.
    const auto wall = ScreenOf({0.0f, 40.0f, 150.0f}, 0.0f);
    for (const auto& pixels : shots) {
        EXPECT_TRUE(Near(At(pixels, wall), 0x9999b3, 8));
    }

    // The tower moves from x = -8 to x = 8: red where it stands, not where it left.
    const auto left = ScreenOf({-8.0f, 0.0f, -1.5f}, 0.0f);
    const auto right = ScreenOf({8.0f, 0.0f, -1.5f}, 4.0f);
    EXPECT_GT(Channel(At(shots[0], left), 16), 180);
    EXPECT_LT(Channel(At(shots[0], left), 8), 80);
    EXPECT_LT(Channel(At(shots[1], left), 16), 120);

    // At 4 s the tower stands behind the half-transparent blue pane: its red
    // still shows, with the pane's blue added to it (an opaque pane would hide
    // the red, no pane would add no blue).
    const uint32_t plain = At(shots[0], left);
    const uint32_t mixed = At(shots[1], right);
    EXPECT_GT(Channel(mixed, 16), 100);
    EXPECT_GT(Channel(mixed, 0), Channel(plain, 0) + 40);
    // The pane over the same place without the tower behind it shows less red.
    EXPECT_LT(Channel(At(shots[0], right), 16), Channel(mixed, 16) - 40);
}

}  // namespace
