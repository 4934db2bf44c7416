// The aquarium object: what creating it sets, the options it reads, the
// frames of a scene being switched in, and a scene change by fade between
// two scenes of a project, each with its own aquarium.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FishTestSupport.h"
#include "TankTestSupport.h"
#include "aquarium/Aquarium.h"
#include "aquarium/SceneBindings.h"
#include "fx/ColourSet.h"
#include "platform/Settings.h"
#include "scene/ObjectKinds.h"
#include "scene/Project.h"
#include "scene/SceneFile.h"

namespace {

using aquarium::Aquarium;
using aquarium::AquariumEnvironment;

class AquariumKindTest : public fishtest::AquariumFixture {
protected:
    // The aquarium kinds are registered with this fixture's services; TearDown clears the kind and
    // drops the home before the base fixture tears down.
    void SetUp() override {
        AquariumFixture::SetUp();
        home = std::make_unique<testsupport::IsolatedHome>();
        aquarium::RegisterAquariumKinds(services);
    }
    void TearDown() override {
        scene::RegisterKind(scene::KindCode::kAquarium, {});
        home.reset();
        AquariumFixture::TearDown();
    }

    // A scene with an aquarium object and a "black" fade object.
    void MakeTank(scene::Scene& scene) {
        // AddObjectOfKind returns the new object's slot, or a negative value on failure.
        ASSERT_GE(scene.AddObjectOfKind(scene::KindCode::kAquarium), 0);
        tanktest::AddObject(scene, "black");
    }

    aquarium::AquariumServices services;
    std::unique_ptr<testsupport::IsolatedHome> home;
};

TEST_F(AquariumKindTest, CreatingItRaisesTheGuardAndMakesItCurrent) {
    platform::WriteSettingInt("se", 10);
    std::unique_ptr<scene::ObjectExtension> made = scene::CreateKind(scene::KindCode::kAquarium);
    ASSERT_NE(made, nullptr);
    auto* aquarium = dynamic_cast<Aquarium*>(made.get());
    ASSERT_NE(aquarium, nullptr);
    // Creating an aquarium sets the scene-change guard to 1, makes it the current aquarium and
    // installs the update hook.
    EXPECT_EQ(platform::GetRuntime().sceneChangeGuard, 1);
    EXPECT_EQ(aquarium::CurrentAquarium(), aquarium);
    EXPECT_TRUE(scene::GetSceneRuntime().hooks.aquariumUpdate);
    scene::SceneObject owner;
    aquarium->Attach(&owner);
    // Attaching names the owner "Aquarium " with a trailing space, and a new aquarium saves no
    // data.
    EXPECT_EQ(owner.Name(), "Aquarium ");
    EXPECT_TRUE(aquarium->Save().empty());
    // "shaq" defaults to on; "se" 10 tenths of a minute is 60 s.
    EXPECT_TRUE(aquarium->Environment().AutoSceneChange());
    EXPECT_FLOAT_EQ(aquarium->Environment().SceneDuration(), 60.0f);

    // A scene of at least 7 s, and the switch off.
    platform::WriteSettingInt("se", 1);
    platform::WriteSettingInt("shaq", 0);
    Aquarium quick;
    // "se" 1 is 6 s, which is raised to the 7 s minimum.
    EXPECT_FLOAT_EQ(quick.Environment().SceneDuration(), 7.0f);
    EXPECT_FALSE(quick.Environment().AutoSceneChange());
    EXPECT_EQ(aquarium::CurrentAquarium(), &quick);

    // Destroying the older aquarium leaves the newer one as current.
    made.reset();
    EXPECT_EQ(aquarium::CurrentAquarium(), &quick);
}

TEST_F(AquariumKindTest, FirstFrameSetsUpThenTheGuardFallsAndFramesRun) {
    scene::Scene tank;
    MakeTank(tank);
    Aquarium* aquarium = aquarium::FindAquarium(tank);
    ASSERT_NE(aquarium, nullptr);
    platform::Runtime& runtime = platform::GetRuntime();
    ASSERT_EQ(runtime.sceneChangeGuard, 1);
    scene::GetSceneRuntime().device = &device;
    runtime.elapsedTime = 0.25f;

    // The first update runs the set-up, moves the guard to 2 and binds the scene without advancing
    // the timer.
    aquarium::UpdateAquarium(tank);
    EXPECT_TRUE(aquarium->SetUpDone());
    EXPECT_EQ(runtime.sceneChangeGuard, 2);
    EXPECT_EQ(aquarium->SceneOf(), &tank);
    EXPECT_FLOAT_EQ(aquarium->Environment().SceneTimer(), 0.0f);
    // The next update drops the guard to 0, and from then on each frame adds the 0.25 s of elapsed
    // time to the scene timer.
    aquarium::UpdateAquarium(tank);
    EXPECT_EQ(runtime.sceneChangeGuard, 0);
    EXPECT_FLOAT_EQ(aquarium->Environment().SceneTimer(), 0.25f);
    aquarium::UpdateAquarium(tank);
    EXPECT_FLOAT_EQ(aquarium->Environment().SceneTimer(), 0.5f);
    // The defaults of variant 6 (no screensaver id, no materials).
    EXPECT_EQ(aquarium->Settings().selection.entries[6].mode, 0);  // level 0: mode 0
    EXPECT_EQ(runtime.sceneVariant, 6);

    // Loading resets it: the set-up runs again.
    aquarium->Load({});
    EXPECT_FALSE(aquarium->SetUpDone());
    aquarium::UpdateAquarium(tank);
    EXPECT_TRUE(aquarium->SetUpDone());
    EXPECT_EQ(runtime.sceneChangeGuard, 2);
}

TEST_F(AquariumKindTest, FadeSwitchesToTheProjectsNextSceneWhoseAquariumFadesBackIn) {
    scene::Scene first;
    scene::Scene second;
    MakeTank(first);
    MakeTank(second);
    ASSERT_TRUE(scene::SaveScene(first, dir / "first.X2"));
    ASSERT_TRUE(scene::SaveScene(second, dir / "second.X2"));

    scene::Project project;
    scene::GetSceneRuntime().project = &project;
    // Opening at index 0 places the first scene in slot 0, and -1 appends the second scene as slot
    // 1.
    ASSERT_EQ(project.OpenSceneIntoProject(dir / "first.X2", 0), 0);
    ASSERT_EQ(project.OpenSceneIntoProject(dir / "second.X2", -1), 1);
    project.SetActiveScene(0);
    scene::Scene& a = *project.SceneAt(0);
    scene::Scene& b = *project.SceneAt(1);
    Aquarium* one = aquarium::FindAquarium(a);
    Aquarium* two = aquarium::FindAquarium(b);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(one, two);
    const int32_t blackSlot = aquarium::FindObject(b, "black");
    ASSERT_GE(blackSlot, 0);

    platform::Runtime& runtime = platform::GetRuntime();
    scene::GetSceneRuntime().device = &device;
    // Starting with the guard at 1, the first frame sets up (guard 2) and the second drops it to
    // 0.
    runtime.sceneChangeGuard = 1;
    runtime.elapsedTime = 0.5f;
    auto frame = [&project] { aquarium::UpdateAquarium(*project.CurrentScene()); };
    frame();
    frame();
    ASSERT_EQ(runtime.sceneChangeGuard, 0);
    EXPECT_EQ(aquarium::CurrentAquarium(), one);

    one->StartSceneChange();
    int frames = 0;
    // The cap of 10 frames ends the loop even if the switch never comes.
    while (project.CurrentSlot() == 0 && frames < 10) {
        frame();
        ++frames;
    }
    // 0.3 per frame: 0.3, 0.6, 0.9, then 1 and the switch.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(project.CurrentSlot(), 1);
    // Switching scenes raises the guard back to 1 for the new scene's set-up.
    EXPECT_EQ(runtime.sceneChangeGuard, 1);

    frame();  // the second scene's aquarium takes the fade and sets up
    EXPECT_EQ(aquarium::CurrentAquarium(), two);
    EXPECT_EQ(one->FadeState(), AquariumEnvironment::Fade::Idle);
    EXPECT_EQ(two->FadeState(), AquariumEnvironment::Fade::In);
    EXPECT_FLOAT_EQ(two->FadeLevel(), 1.0f);
    EXPECT_EQ(runtime.sceneChangeGuard, 2);
    frame();
    EXPECT_NEAR(two->FadeLevel(), 0.8f, 1e-5f);  // 0.2 x 0.5 x 2
    // The black object's diffuse alpha follows the fade level.
    EXPECT_NEAR(aquarium::ColourSetOf(*b.Object(blackSlot)).diffuse.a, 0.8f, 1e-5f);
    // Falling by 0.2 per frame from 0.8, the fade reaches 0 within these five frames and goes
    // idle.
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(two->FadeState(), AquariumEnvironment::Fade::Idle);
    EXPECT_FLOAT_EQ(aquarium::ColourSetOf(*b.Object(blackSlot)).diffuse.a, 0.0f);
    // The project is a local, so the runtime's pointer to it is cleared before it goes out of
    // scope.
    scene::GetSceneRuntime().project = nullptr;
}

}  // namespace
