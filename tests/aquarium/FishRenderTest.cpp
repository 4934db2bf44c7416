// The fixture fish drawn headless through GlDevice with its species texture,
// as the aquarium draws fish: a camera follows it from its left side and
// from above while it swims. Probes check the body's colour and the clear
// background; with QLX_AQUARIUM_PICTURES set to a folder the frames are
// written there as PNG files to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FishTestSupport.h"
#include "aquarium/FishSchool.h"
#include "gfx/GlDeviceFixture.h"

namespace {

using gfx::Matrix;
using gfx::Vec3;
using gfx::testing::ColorNear;
using gfx::testing::kHeight;
using gfx::testing::kWidth;

constexpr uint32_t kBackground = 0x183048;

class FishRenderTest : public gfx::testing::GlDeviceTest {
protected:
    void SetUp() override {
        gfx::testing::GlDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        platform::GetRuntime().Reset();
        platform::GetRuntime().search.subfolders.clear();
        scene::GetSceneRuntime().Reset();
        library.SetDevice(device.get());
        platform::GetRuntime().textureLibrary = &library;
        const std::string data = dir / "data";
        platform::MakeFolders(data);
        ASSERT_TRUE(platform::WriteWholeFile(data + "/percula.X", fishtest::FixtureFishX()));
        ASSERT_TRUE(gfx::WritePng(data + "/percula.dds", fishtest::FixtureTexture()));
        random.SetClock([] { return int64_t{1600000000}; });
        school = std::make_unique<aquarium::FishSchool>(random,
                                                        aquarium::FishResources{data, dir.Path()});
        school->SetSceneLevel(2);
        ASSERT_EQ(school->AddFish(4), 1);
        fish = school->FishAt(0);
        fish->Prepare();
    }
    void TearDown() override {
        school.reset();
        library.ReleaseAll();
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
        gfx::testing::GlDeviceTest::TearDown();
    }

    // One frame: the fish clock advances by 0.2 x 1/30 s, the camera looks at
    // the fish from where place() puts it, the fish band is drawn.
    std::vector<uint32_t> Frame(bool fromAbove) {
        school->AdvanceFishClock(1.0f / 30.0f);
        const aquarium::FishView view = school->View(Matrix::Identity(), 0.0f);
        const Vec3 at = fish->World(view).TranslationPart();
        const float h = fish->Motion().heading;
        const Vec3 forward{-std::sin(h), 0.0f, std::cos(h)};
        const Vec3 right{std::cos(h), 0.0f, std::sin(h)};
        // The fixture is about 0.87 units long at scene level 2.
        const Vec3 eye = fromAbove ? at + Vec3{0.0f, 1.6f, 0.0f} : at - right * 1.6f;
        view_ = Matrix::LookAtLH(eye, at, fromAbove ? forward : Vec3{0.0f, 1.0f, 0.0f});
        projection =
            Matrix::PerspectiveFovLH(0.8f, static_cast<float>(kWidth) / kHeight, 0.05f, 50.0f);

        ClearAll(0xff000000u | kBackground);
        device->SetTransform(gfx::TransformState::View, view_);
        device->SetRenderState(gfx::RenderState::Lighting, 1);
        device->SetRenderState(gfx::RenderState::Ambient, 0xffffffffu);
        device->BeginScene();
        aquarium::FishBandContext context;
        context.device = device.get();
        context.fishProjection = &projection;
        context.afterProjection = &projection;
        context.cameraPosition = eye;
        context.frameStep = 1.0f / 30.0f;
        school->SetDrawDistance(aquarium::FishSchool::kInitialDrawDistance);
        school->DrawFishBand(-100.0f, context);
        device->EndScene();
        return Read();
    }

    // The pixel a world point lands on.
    std::pair<int, int> PixelOf(const Vec3& world) const {
        const Vec3 ndc = gfx::TransformCoord(world, view_ * projection);
        return {static_cast<int>((ndc.x + 1.0f) * 0.5f * kWidth),
                static_cast<int>((1.0f - ndc.y) * 0.5f * kHeight)};
    }

    void Save(const std::vector<uint32_t>& pixels, const std::string& name) {
        const char* folder = std::getenv("QLX_AQUARIUM_PICTURES");
        if (folder == nullptr) {
            return;
        }
        std::vector<uint8_t> rgba(pixels.size() * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            rgba[i * 4 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
            rgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
            rgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
            rgba[i * 4 + 3] = 255;
        }
        EXPECT_TRUE(
            platform::WriteWholeFile(std::string(folder) + "/" + name + ".png",
                                     gfx::EncodePngRgba(rgba.data(), kWidth, kHeight, kWidth * 4)));
    }

    testsupport::TempDir dir;
    store::TextureLibrary library;
    aquarium::AquariumRandom random;
    std::unique_ptr<aquarium::FishSchool> school;
    aquarium::Fish* fish = nullptr;
    Matrix view_ = Matrix::Identity();
    Matrix projection = Matrix::Identity();
};

TEST_F(FishRenderTest, SwimmingFishShowsItsTextureFromTheSideAndFromAbove) {
    const aquarium::FishBones& bones = fish->Bones();
    for (int frame = 1; frame <= 60; ++frame) {
        const bool fromAbove = frame > 30;
        const std::vector<uint32_t> pixels = Frame(fromAbove);
        if (frame % 10 != 0) {
            continue;
        }
        Save(pixels, std::string(fromAbove ? "fish-above-" : "fish-side-") + std::to_string(frame));
        // Between the pivots of b2 and b3 the body is plain orange, lit by
        // the ambient light alone at 2/3 (the clownfish's shading flag 2):
        // (255, 140, 0) x 2/3.
        const Vec3 b2 = bones.body[1]->WorldMatrix().TranslationPart();
        const Vec3 b3 = bones.body[2]->WorldMatrix().TranslationPart();
        const auto [x, y] = PixelOf((b2 + b3) * 0.5f);
        ASSERT_GT(x, 10);
        ASSERT_LT(x, static_cast<int>(kWidth) - 10);
        ASSERT_GT(y, 10);
        ASSERT_LT(y, static_cast<int>(kHeight) - 10);
        EXPECT_TRUE(ColorNear(pixels[static_cast<size_t>(y) * kWidth + x], 0xaa5d00, 12))
            << "frame " << frame;
        EXPECT_TRUE(ColorNear(pixels[5 * kWidth + 5], kBackground, 1)) << "frame " << frame;
    }
}

}  // namespace
