// The scene's line-of-sight test from the current camera to a point.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SceneTestSupport.h"
#include "scene/Scene.h"

namespace {

using gfx::Vec3;

// The default camera's projection: cot(pi / 8) = 2.4142135 vertically,
// divided by the aspect 1.33 horizontally.
constexpr float kCotY = 2.4142135f;
constexpr float kCotX = kCotY / 1.33f;
constexpr float kWidth = 640.0f;
constexpr float kHeight = 480.0f;

class LineOfSightTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        scene = std::make_unique<scene::Scene>();
        scene::GetSceneRuntime().currentScene = scene.get();
        scene->CameraAt(0)->Block().Assign({0, 0, -20}, {0, 0, 1}, {0, 1, 0});
        // A box loaded 10 wide (and high and deep) at the origin.
        const int32_t slot = scene->AddObjectFromFile(WriteBoxFile("box.x", 1, 1, 1));
        ASSERT_GE(slot, 0);
        box = scene->Object(slot);
        box->Block().Assign({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
        Place();
    }
    void TearDown() override {
        scene.reset();
        SceneFixture::TearDown();
    }

    void Place() {
        scene->UpdateCameras(0.0f);
        scene->UpdateObjects(gfx::Matrix::Identity(), 0.0f, true);
    }

    scene::Scene::SightLine Sight(const Vec3& point) const {
        return scene->LineOfSight(point, kWidth, kHeight);
    }

    std::unique_ptr<scene::Scene> scene;
    scene::SceneObject* box = nullptr;
};

TEST_F(LineOfSightTest, MeshesBetweenTheCameraAndThePointBlockIt) {
    struct Case {
        Vec3 point;
        bool unobstructed;
    };
    const Case cases[] = {
        {{0, 0, 10}, false},     // straight behind the box
        {{3, -2, 40}, false},    // behind it, off the axis
        {{0, 0, -10}, true},     // in front of it
        {{0, 0, -5}, true},      // on its front face
        {{12, 0, 10}, true},     // beside it: the line passes x = 8 at z = 0
        {{0, 0, 10.0f}, false},  // again, to see nothing was cached
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sight(c.point).unobstructed, c.unobstructed)
            << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
}

TEST_F(LineOfSightTest, PointsOffTheScreenOrBehindTheCameraCountAsUnobstructed) {
    box->Block().AssignScale({20, 20, 1});  // a wall 200 wide at z = 0
    Place();
    ASSERT_FALSE(Sight({0, 0, 10}).unobstructed);
    // x = 40 at 30 ahead projects to 40 x 1.8152 / 30 = 2.42, right of the
    // screen, though the wall is in the way.
    EXPECT_TRUE(Sight({40, 0, 10}).unobstructed);
    EXPECT_TRUE(Sight({0, 30, 10}).unobstructed);
    const scene::Scene::SightLine behind = Sight({0, 0, -30});
    EXPECT_TRUE(behind.unobstructed);
    EXPECT_EQ(behind.centring, 0.0f);
}

TEST_F(LineOfSightTest, MeshesThatAreNotDrawnDoNotBlock) {
    box->FirstChild()->Mesh()->SetDrawEnabled(false);
    EXPECT_TRUE(Sight({0, 0, 10}).unobstructed);
}

TEST_F(LineOfSightTest, TheCentringValueFollowsTheProjection) {
    scene->DeleteObject(0);
    // 40 ahead: x = 0.5 x 40 / kCotX lands at three quarters of the width,
    // y = 0.3 x 40 / kCotY at 0.35 of the height from the top.
    const float d = 40.0f;
    const Vec3 point{0.5f * d / kCotX, 0.3f * d / kCotY, 20.0f};
    const scene::Scene::SightLine sight = Sight(point);
    EXPECT_TRUE(sight.unobstructed);
    EXPECT_NEAR(sight.centring, 1.0f - std::sqrt(0.5f * 0.5f + 0.3f * 0.3f), 1e-4f);
    EXPECT_NEAR(Sight({0, 0, 20}).centring, 1.0f, 1e-6f);
    // On the right edge's midpoint: 0; in the corner: 1 - sqrt(2).
    EXPECT_NEAR(Sight({d / kCotX, 0, 20}).centring, 0.0f, 1e-4f);
    EXPECT_NEAR(Sight({d / kCotX, d / kCotY, 20}).centring, 1.0f - std::sqrt(2.0f), 1e-4f);

    scene->DeleteCamera(0);
    const scene::Scene::SightLine none = Sight({0, 0, 20});
    EXPECT_TRUE(none.unobstructed);
    EXPECT_EQ(none.centring, 0.0f);
}

}  // namespace
