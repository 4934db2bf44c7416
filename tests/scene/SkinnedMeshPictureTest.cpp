// Every skinned model of the shared sample files drawn headless through the
// scene pass at two animation times, against golden pictures (looked at
// before they were blessed: the models keep their shapes).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "gfx/GlDeviceFixture.h"
#include "gfx/GlGolden.h"
#include "platform/Runtime.h"
#include "scene/Camera.h"
#include "scene/EditorAids.h"
#include "scene/Light.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"
#include "scene/SkinnedMesh.h"
#include "store/TextureLibrary.h"

namespace {

// The back buffer of this test's own device is 160 by 120, which also gives the camera's aspect
// ratio and the size of every golden picture.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;

struct Sample {
    std::string path;   // below the sample folder
    std::string label;  // for the golden's name
};

std::string CorpusDir() {
    return std::string(QLX_TESTDATA_DIR) + "/x";
}

// Manifest rows with skin weights that are expected to load.
std::vector<Sample> SkinnedSamples() {
    std::vector<Sample> samples;
    std::ifstream in(CorpusDir() + "/manifest.tsv");
    std::string line;
    // The first manifest line is read and dropped before the loop, so a header row never becomes a
    // sample; a missing manifest gives no lines and an empty list.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t')) {
            fields.push_back(field);
        }
        // A row is kept only with at least 11 tab-separated fields, the word load in the eleventh
        // and a number above zero in the ninth; the short-circuit means the number is parsed only
        // for long enough rows marked load.
        if (fields.size() >= 11 && fields[10] == "load" && std::stol(fields[8]) > 0) {
            std::string label = fields[0];
            // Slashes, dots and spaces become dashes, so a path such as a/b c.x gives the label
            // a-b-c-x, usable inside a golden's file name.
            for (char& c : label) {
                if (c == '/' || c == '.' || c == ' ') {
                    c = '-';
                }
            }
            samples.push_back({fields[0], label});
        }
    }
    return samples;
}

class SkinnedMeshPictureTest : public gfx::testing::GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        // When the base fixture skipped or failed there is no usable context, so the global setup
        // below is not run.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        platform::GetRuntime().Reset();
        platform::GetRuntime().search.subfolders.clear();
        scene::GetSceneRuntime().Reset();
        scene::SharedEditorAids().Reset();
        scene::SharedEditorAids().ClearForPlayer();
        scene::RegisterSkinnedMeshKind();
        gfx::PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        std::string error;
        // A second device with the small back buffer is made on the fixture's shared context, and
        // the texture library is bound to it and installed in the runtime so model textures load
        // through this device.
        small = gfx::GlDevice::Create(s_context, params, &error);
        ASSERT_NE(small, nullptr) << error;
        library.SetDevice(small.get());
        platform::GetRuntime().textureLibrary = &library;
    }
    void TearDown() override {
        // Teardown runs in reverse order: textures are released while their device still exists,
        // and registering the kind with an empty entry undoes the registration made in SetUp.
        library.ReleaseAll();
        platform::GetRuntime().textureLibrary = nullptr;
        small.reset();
        scene::RegisterKind(scene::KindCode::kSkinnedMesh, {});
        scene::SharedEditorAids().Reset();
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
        GlDeviceTest::TearDown();
    }

    std::unique_ptr<gfx::GlDevice> small;
    store::TextureLibrary library;
};

TEST_F(SkinnedMeshPictureTest, EverySkinnedSampleAtTwoTimes) {
    const std::vector<Sample> samples = SkinnedSamples();
    if (samples.empty()) {
        GTEST_SKIP() << "no shared test data";
    }
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.path);
        scene::Scene scene;
        scene::GetSceneRuntime().currentScene = &scene;
        const int32_t slot = scene.AddObjectOfKind(scene::KindCode::kSkinnedMesh);
        ASSERT_GE(slot, 0);
        scene::SceneObject* object = scene.Object(slot);
        object->Block().Assign({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
        auto* kind = dynamic_cast<scene::SkinnedMesh*>(object->Extension());
        ASSERT_NE(kind, nullptr);
        kind->SetPath(CorpusDir() + "/" + sample.path);
        // Time mode 0 takes the animation time from the key channel instead of the kind's own
        // clock, so each picture shows a chosen pose.
        kind->SetTimeMode(0);
        ASSERT_TRUE(kind->LoadModel());
        const float radius = kind->Model()->SphereRadius();
        ASSERT_GT(radius, 0.0f);

        // The camera looks at the model's sphere, which the kind centres on
        // the object's origin, from the front left and a little above.
        scene::Camera* camera = scene.CurrentCamera();
        ASSERT_NE(camera, nullptr);
        // The eye is about 2.615 radii from the origin (the square root of 6.84), so the sphere
        // spans asin(1/2.615), about 22.5 degrees either side, just filling the vertical half
        // field of 0.785/2 rad; near 0.05r and far 10r enclose it.
        const gfx::Vec3 eye(-1.8f * radius, 0.6f * radius, -1.8f * radius);
        camera->Block().Assign(eye, -eye, {0, 1, 0});
        camera->SetProjection(0.785f, static_cast<float>(kWidth) / kHeight, 0.05f * radius,
                              10.0f * radius);
        ASSERT_EQ(scene.AddLight(gfx::LightType::Directional, 0), 0);
        scene.LightAt(0)->SetDiffuse(0.08f, 0.08f, 0.08f, 1.0f);
        scene.LightAt(0)->Block().Assign({0, 0, 0}, {0.4f, -0.5f, 1.0f}, {0, 1, 0});
        scene.SetAmbient({0.35f, 0.35f, 0.35f, 1.0f});
        scene.SetBackground({0.15f, 0.15f, 0.2f, 1.0f});

        // The key at frame 0 holds the seconds and the scene clock is set to 0, so the model time
        // must equal seconds times ticks per second; the name carries tenths, 0 and 6 (0.6 × 10).
        for (const float seconds : {0.0f, 0.6f}) {
            const float key[2] = {seconds, 0.0f};
            kind->KeyChannel().SetValueKey(0, key);
            scene.Clock().SetTime(0.0f);
            ASSERT_TRUE(gfx::Succeeded(scene::RenderSceneFrame(*small, scene)));
            gfx::Image image;
            ASSERT_TRUE(gfx::Succeeded(small->ReadTarget(&image)));
            EXPECT_DOUBLE_EQ(kind->Model()->CurrentTime(),
                             seconds * kind->Model()->TicksPerSecond());
            const std::string golden = "skinned-" + sample.label + "-" +
                                       std::to_string(static_cast<int>(seconds * 10)) + "ds.png";
            const gfx::testing::GoldenCheck check = gfx::testing::CheckGolden(image, golden);
            EXPECT_TRUE(check.ok) << check.message;
        }
        // Device objects are released and the runtime's pointer cleared before the local scene is
        // destroyed at the end of the loop body.
        scene.InvalidateDeviceObjects();
        scene::GetSceneRuntime().currentScene = nullptr;
    }
}

}  // namespace
