// The edit history on its own: steps restore the scene as it was, a gesture
// is one step, the memory bound drops the oldest steps, and changes are
// counted against the saved state.

#include <gtest/gtest.h>

#include "editor/EditHistory.h"
#include "platform/Runtime.h"
#include "scene/Scene.h"
#include "scene/SceneRuntime.h"

namespace {

// Each test gets a fresh scene, and the shared scene runtime points its currentScene at it, so
// code that reaches the scene through the runtime sees this one.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both shared runtimes are reset before the pointer is set, so state from an earlier test
        // in the same process cannot carry over.
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
        scene::GetSceneRuntime().currentScene = &scene;
    }
    // The scene runtime is reset again at the end, since its currentScene points at a member that
    // is destroyed with the fixture.
    void TearDown() override { scene::GetSceneRuntime().Reset(); }

    scene::Scene scene;
};

TEST_F(HistoryTest, UndoAndRedoPutTheSceneBackWithItsSelectionAndName) {
    editor::EditHistory history;
    scene.SetName("Reef");
    scene.SetFilePath("/scenes/reef.X2");
    // A checkpoint is taken before the edit it names, so this step holds the scene as it was
    // before the camera existed.
    history.Checkpoint(scene, "New Camera");
    const int32_t camera = scene.AddCamera();
    scene.Select(scene::SelectionKind::kCamera, camera);
    scene.CameraAt(camera)->Block().SetPosition({4.0f, 5.0f, 6.0f});
    history.Checkpoint(scene, "Delete");
    scene.DeleteSelected();
    EXPECT_EQ(scene.CameraAt(camera), nullptr);

    // UndoName reports the name of the newest checkpoint, the one the next Undo would reverse.
    EXPECT_EQ(history.UndoName(&scene), "Delete");
    ASSERT_TRUE(history.Undo(scene));
    ASSERT_NE(scene.CameraAt(camera), nullptr);
    EXPECT_EQ(scene.CameraAt(camera)->Block().Position().x, 4.0f);
    EXPECT_EQ(scene.CurrentSelection().kind, scene::SelectionKind::kCamera);
    // The selection must point at the block of the restored camera, so restoring links the
    // selection to the recreated object rather than to the deleted one.
    EXPECT_EQ(scene.CurrentSelection().item, &scene.CameraAt(camera)->Block());
    EXPECT_EQ(scene.Name(), "Reef");
    EXPECT_EQ(scene.FilePath(), "/scenes/reef.X2");

    ASSERT_TRUE(history.Undo(scene));
    EXPECT_EQ(scene.CameraAt(camera), nullptr);
    // Two checkpoints give exactly two undo steps; a third Undo returns false.
    EXPECT_FALSE(history.Undo(scene));
    EXPECT_EQ(history.RedoName(&scene), "New Camera");
    ASSERT_TRUE(history.Redo(scene));
    ASSERT_TRUE(history.Redo(scene));
    EXPECT_EQ(scene.CameraAt(camera), nullptr);
    EXPECT_FALSE(history.Redo(scene));
    // A new edit forgets what could be redone.
    ASSERT_TRUE(history.Undo(scene));
    // A checkpoint taken after an Undo drops the step that could have been redone ("Delete").
    history.Checkpoint(scene, "Point Light");
    EXPECT_FALSE(history.CanRedo(&scene));
}

TEST_F(HistoryTest, AGestureIsOneStepUntilItEnds) {
    editor::EditHistory history;
    const int32_t camera = scene.AddCamera();
    scene::TransformBlock& block = scene.CameraAt(camera)->Block();
    for (int i = 1; i <= 5; ++i) {
        // Every checkpoint carries the same gesture id 77, so the five merge into one step that
        // keeps the scene as it was before the first move, x = 0.
        history.Checkpoint(scene, "Move", 77);
        block.SetPosition({static_cast<float>(i), 0.0f, 0.0f});
    }
    EXPECT_EQ(history.UndoCount(), 1u);
    history.EndCoalescing();
    // After EndCoalescing the same id starts a new step, which holds the scene as the first
    // gesture left it, x = 5.
    history.Checkpoint(scene, "Move", 77);
    block.SetPosition({9.0f, 0.0f, 0.0f});
    EXPECT_EQ(history.UndoCount(), 2u);
    ASSERT_TRUE(history.Undo(scene));
    EXPECT_EQ(scene.CameraAt(camera)->Block().Position().x, 5.0f);
    ASSERT_TRUE(history.Undo(scene));
    EXPECT_EQ(scene.CameraAt(camera)->Block().Position().x, 0.0f);
}

TEST_F(HistoryTest, TheMemoryBoundDropsTheOldestStepsButKeepsTheNewest) {
    for (int i = 0; i < 8; ++i) {
        scene.AddLight(gfx::LightType::Point);
    }
    scene::TransformBlock& block = scene.CurrentCamera()->Block();
    editor::EditHistory probe;
    probe.Checkpoint(scene, "Probe");
    // The size of one snapshot of this scene serves as the unit for the bound below.
    const size_t one = probe.MemoryUsed();
    ASSERT_GT(one, 0u);

    // Steps of about the same size: three and a half fit, so three stay.
    const size_t limit = one * 7 / 2;
    // For example, if one step takes 1000 bytes the limit is 3500: three steps use 3000, and a
    // fourth would pass the bound, so the oldest are dropped.
    editor::EditHistory history(limit);
    for (int i = 0; i < 8; ++i) {
        history.Checkpoint(scene, "Move " + std::to_string(i));
        block.SetPosition({static_cast<float>(i), 1.0f, 2.0f});
    }
    EXPECT_LE(history.MemoryUsed(), limit);
    EXPECT_EQ(history.UndoCount(), 3u);
    EXPECT_EQ(history.UndoName(&scene), "Move 7");
    ASSERT_TRUE(history.Undo(scene));
    ASSERT_TRUE(history.Undo(scene));
    ASSERT_TRUE(history.Undo(scene));
    EXPECT_FALSE(history.Undo(scene));
    // The three kept steps are "Move 5" to "Move 7"; undoing all three leaves the position that
    // "Move 4" set, x = 4.
    EXPECT_EQ(scene.CurrentCamera()->Block().Position().x, 4.0f);  // before "Move 5"

    // A bound of one byte is smaller than any step, yet the newest step is kept and the older one
    // is dropped.
    editor::EditHistory tiny(1);
    tiny.Checkpoint(scene, "Big");
    tiny.Checkpoint(scene, "Bigger");
    EXPECT_EQ(tiny.UndoCount(), 1u);
    EXPECT_EQ(tiny.UndoName(&scene), "Bigger");
}

TEST_F(HistoryTest, ChangesCountAgainstTheSavedStateOfEachScene) {
    editor::EditHistory history;
    scene::Scene other;
    // A fresh history with no checkpoint counts the scene as unchanged.
    EXPECT_FALSE(history.Changed(scene));
    history.Checkpoint(scene, "Edit");
    EXPECT_TRUE(history.Changed(scene));
    history.MarkSaved(scene);
    EXPECT_FALSE(history.Changed(scene));
    history.Checkpoint(scene, "Edit");
    // An edit of another scene starts its history; the first stays changed.
    history.Checkpoint(other, "Edit");
    EXPECT_TRUE(history.Changed(scene));
    EXPECT_TRUE(history.Changed(other));
    // The history holds the steps of one scene at a time: starting on `other` drops the first
    // scene's undo steps, while its changed state stays.
    EXPECT_FALSE(history.CanUndo(&scene));
    history.MarkSaved(scene);
    EXPECT_FALSE(history.Changed(scene));
    // ForgetChanges clears the changed state that MarkSaved did not touch, here the one of
    // `other`.
    history.ForgetChanges();
    EXPECT_FALSE(history.Changed(other));
}

}  // namespace
