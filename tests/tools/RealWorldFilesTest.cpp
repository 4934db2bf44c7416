// Files as other tools write them, drawn the way a user draws them: a scene
// that uses them is saved, and `qlxm-tool render` pictures it.
//
// tests/tools/fixtures/real-world holds the project's own small fixtures:
//   doors.x   two meshes in one frame (a red and a green door)
//   rock.x    textures named "textures\\STONE.png" and "TEXTURES\moss.PNG"
//             while the files are Textures/Stone.png and Textures/Moss.png
//   poster.x  a quad showing tests/gfx/data/extraneous-bytes.jpg, a JPEG
//             with stray bytes before its scan marker

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/setup/AppSetup.h"
#include "gfx/device/EglHeadlessContext.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/image/ImageDecode.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "platform/Files.h"
#include "platform/Runtime.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneRuntime.h"
#include "support/TempDir.h"

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

// Writes an 8 by 8 opaque PNG of one colour, with 32 bytes per row (8 pixels of 4 bytes), and
// returns false if the file cannot be written.
bool WriteSolidPng(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8 * 8; ++i) {
        rgba.insert(rgba.end(), {r, g, b, 255});
    }
    return platform::WriteWholeFile(path, gfx::EncodePngRgba(rgba.data(), 8, 8, 8 * 4));
}

// Wraps a path in single quotes so the shell command in Render keeps paths with spaces as one
// argument.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

class RealWorldFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::GetRuntime().Reset();
        scene::GetSceneRuntime().Reset();
        // The fixtures are copied into the temporary folder so the scene and its textures sit side
        // by side, as a user's files would.
        const std::filesystem::path fixtures =
            std::filesystem::path(QLX_TEST_DIR) / "fixtures" / "real-world";
        for (const char* name : {"doors.x", "rock.x", "poster.x"}) {
            std::filesystem::copy_file(fixtures / name, dir / name);
        }
        std::filesystem::copy_file(
            std::filesystem::path(QLX_SOURCE_DIR) / "tests/gfx/data/extraneous-bytes.jpg",
            dir / "extraneous-bytes.jpg");
        // Stone is blue and Moss is yellow, named with a case and separator that differ from what
        // rock.x asks for, so a hit proves the lookup matched them anyway.
        ASSERT_TRUE(platform::MakeFolders(dir / "Textures"));
        ASSERT_TRUE(WriteSolidPng(dir / "Textures/Stone.png", 0, 0, 255));
        ASSERT_TRUE(WriteSolidPng(dir / "Textures/Moss.png", 255, 255, 0));
    }
    void TearDown() override {
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
    }

    // A scene of the given files seen from the front, saved as scene.X2 the
    // way the editor saves it.
    std::string SaveSceneOf(const std::vector<std::string>& files) {
        // Objects added below read their textures through the setup, which needs a device while it
        // does.
        app::AppSetup setup;
        gfx::RecordingDevice device;
        setup.SetDevice(&device);
        const std::string path = dir / "scene.X2";
        {
            scene::Scene scene;
            scene.SetBackground({0.0f, 0.0f, 0.0f, 1.0f});
            for (const std::string& file : files) {
                // AddObjectFromFile gives a negative result on failure; the file name shows which
                // fixture failed.
                EXPECT_GE(scene.AddObjectFromFile(dir / file), 0) << file;
            }
            scene::Camera* camera = scene.CameraAt(scene.CurrentCameraIndex());
            EXPECT_NE(camera, nullptr);
            if (camera != nullptr) {
                // The camera sits at z = -12 looking along +z with +y up, so the plane z = 0 is 12
                // units in front of it.
                camera->Block().Assign({0.0f, 0.0f, -12.0f}, {0.0f, 0.0f, 1.0f},
                                       {0.0f, 1.0f, 0.0f});
                // A vertical field of view of pi/4 (45 degrees), with aspect 4:3 to match 320x240.
                // At relies on this: tan(22.5 degrees) = 0.41421356.
                camera->SetProjection(0.7853982f, 4.0f / 3.0f, 1.0f, 100.0f);
            }
            EXPECT_TRUE(scene::SaveScene(scene, path));
        }
        setup.Textures().ReleaseAll();
        setup.SetDevice(nullptr);
        return path;
    }

    // The picture qlxm-tool draws of the scene, as ARGB pixels.
    std::vector<uint32_t> Render(const std::string& scenePath) {
        const std::string out = dir / "shot.png";
        // The built tool runs as a separate process at time 0, and its PNG is read back.
        const std::string command = Quoted(QLX_BIN_DIR "/qlxm-tool") + " render " +
                                    Quoted(scenePath) + " --size 320x240 --time 0 --out " +
                                    Quoted(out);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::string error;
        const std::optional<gfx::Image> image = gfx::LoadImageFile(out, &error);
        EXPECT_TRUE(image.has_value()) << error;
        // An empty vector means no usable picture; each test asserts it is not empty before
        // probing.
        if (!image || image->Width() != kWidth || image->Height() != kHeight) {
            return {};
        }
        return gfx::SurfaceToArgb(*image, 0, 0);
    }

    // The pixel where a point of the plane z = 0 lands (the camera above).
    static uint32_t At(const std::vector<uint32_t>& pixels, float x, float y) {
        // Half the visible height at distance 12 is 12 * tan(22.5 degrees), about 4.97, and half
        // the width is about 6.63. For example, (-2.5, -2.5) gives px = (1 - 0.377) * 160 = 99 and
        // py = (1 + 0.503) * 120 = 180.
        const float halfHeight = 12.0f * 0.41421356f;
        const float halfWidth = halfHeight * 4.0f / 3.0f;
        const auto px = static_cast<size_t>((x / halfWidth + 1.0f) * 0.5f * kWidth);
        const auto py = static_cast<size_t>((1.0f - y / halfHeight) * 0.5f * kHeight);
        // at() throws if the point falls outside the picture, and the mask drops alpha so results
        // compare as 0xRRGGBB.
        return pixels.at(py * kWidth + px) & 0xffffff;
    }

    // Each of red, green and blue must lie within 24 levels; alpha is not compared. This is used
    // for the JPEG, whose decoded colours are not exact.
    static bool Near(uint32_t rgb, uint32_t expected) {
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((rgb >> shift) & 0xff);
            const int b = static_cast<int>((expected >> shift) & 0xff);
            if (std::abs(a - b) > 24) {
                return false;
            }
        }
        return true;
    }

    testsupport::IsolatedHome home;
    testsupport::TempDir dir;
};

TEST_F(RealWorldFilesTest, EveryMeshOfAFrameIsDrawn) {
    if (!gfx::EglHeadlessContext::DisplayAvailable()) {
        GTEST_SKIP() << "no EGL display";
    }
    const std::vector<uint32_t> pixels = Render(SaveSceneOf({"doors.x"}));
    ASSERT_FALSE(pixels.empty());
    // Left door red, right door green. Both meshes of the one frame must be drawn.
    EXPECT_EQ(At(pixels, -2.5f, -2.5f), 0xff0000u);
    EXPECT_EQ(At(pixels, 2.5f, -2.5f), 0x00ff00u);
    // The gap between the doors shows the black background set in SaveSceneOf.
    EXPECT_EQ(At(pixels, 0.0f, -2.5f), 0x000000u);
}

TEST_F(RealWorldFilesTest, TexturesNamedThroughAFolderAreFound) {
    if (!gfx::EglHeadlessContext::DisplayAvailable()) {
        GTEST_SKIP() << "no EGL display";
    }
    const std::vector<uint32_t> pixels = Render(SaveSceneOf({"rock.x"}));
    ASSERT_FALSE(pixels.empty());
    // Untextured, both quads would be white.
    EXPECT_EQ(At(pixels, -2.5f, 2.5f), 0x0000ffu);
    EXPECT_EQ(At(pixels, 2.5f, 2.5f), 0xffff00u);
}

TEST_F(RealWorldFilesTest, AJpegWithStrayBytesBetweenMarkersIsDrawn) {
    if (!gfx::EglHeadlessContext::DisplayAvailable()) {
        GTEST_SKIP() << "no EGL display";
    }
    const std::vector<uint32_t> pixels = Render(SaveSceneOf({"poster.x"}));
    ASSERT_FALSE(pixels.empty());
    // The JPEG's four quadrants are red, green, blue and white. Seeing each in place shows the
    // whole image decoded despite the stray bytes.
    EXPECT_TRUE(Near(At(pixels, -1.5f, 1.5f), 0xff0000u)) << std::hex << At(pixels, -1.5f, 1.5f);
    EXPECT_TRUE(Near(At(pixels, 1.5f, 1.5f), 0x00ff00u)) << std::hex << At(pixels, 1.5f, 1.5f);
    EXPECT_TRUE(Near(At(pixels, -1.5f, -1.5f), 0x0000ffu)) << std::hex << At(pixels, -1.5f, -1.5f);
    EXPECT_TRUE(Near(At(pixels, 1.5f, -1.5f), 0xffffffu)) << std::hex << At(pixels, 1.5f, -1.5f);
}

}  // namespace
