// The viewport's input driven by Qt key and mouse events sent to the render
// view: flying the camera and its keys while recording, the steps and the
// view bend, picking, drags of the selected item, scaling with Caps Lock,
// and the texture wrap's drags.

#include <QKeyEvent>
#include <QMouseEvent>

#include "EditorTestSupport.h"
#include "editor/EditorIds.h"
#include "editor/KeyboardState.h"
#include "fx/TextureWrap.h"
#include "platform/Runtime.h"
#include "scene/Camera.h"

namespace {

using editortest::VecNear;

class ViewportTest : public editortest::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // No frames in between: the test evaluates what it needs itself.
        mainApp->Shell().Pause(true);
        view = frame->RenderSurface()->View();
        ASSERT_NE(view, nullptr);
        const QRect screen = view->screen()->geometry();
        centre = {screen.x() + screen.width() / 2, screen.y() + screen.height() / 2};
    }

    void TearDown() override {
        platform::GetRuntime().recording = false;
        scene::GetSceneRuntime().viewOffset = 0.0f;
        EditorTest::TearDown();
    }

    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool autoRepeat = false) {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QCoreApplication::sendEvent(view, &event);
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Key(QEvent::KeyPress, key, modifiers);
    }
    void Release(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Key(QEvent::KeyRelease, key, modifiers);
    }
    void Tap(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Press(key, modifiers);
        Release(key, modifiers);
    }
    // Mouse events at a place in the view; moves carry the cursor's offset
    // from the screen centre, where drags pin it.
    void Mouse(QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint global = {}) {
        QMouseEvent event(type, local, local, global, button, buttons, modifiers);
        QCoreApplication::sendEvent(view, &event);
    }
    void MoveBy(QPoint offset, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Mouse(QEvent::MouseMove, {10, 10}, Qt::NoButton, buttons, modifiers, centre + offset);
    }

    scene::Camera& Camera() { return *Scene().CurrentCamera(); }
    scene::EvalContext Context(float time, float step) {
        scene::EvalContext context = Scene().MakeEvalContext(time);
        context.frameStep = step;
        return context;
    }

    QWindow* view = nullptr;
    QPoint centre;
};

TEST_F(ViewportTest, HoldingUpFliesAlongTheCameraUpAndItsReleaseRecordsAKey) {
    scene::TransformBlock& block = Camera().Block();
    // A camera looking along +x whose up is +z.
    block.Assign({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    block.Evaluate(Context(0.0f, 0.0f));
    Run(editor::Cmd::kRecordAnimation);
    Scene().Clock().SetTime(2.0f);  // key frame 2 x 6 = 12

    Press(Qt::Key_Up);
    EXPECT_TRUE(VecNear(block.Motion(), {0.0f, 15.0f, 0.0f}));
    EXPECT_EQ(block.MotionReference(), &block.LocalMatrix());
    // The frame's evaluation moves it along its own up: 15 x 0.1 s.
    block.Evaluate(Context(2.0f, 0.1f));
    EXPECT_TRUE(VecNear(block.Position(), {0.0f, 0.0f, 1.5f}));
    // Auto-repeat sends releases that are no releases.
    Key(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, true);
    Key(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, true);
    EXPECT_TRUE(VecNear(block.Motion(), {0.0f, 15.0f, 0.0f}));
    const anim::KeyTrack* track = block.PositionChannel().Track();
    EXPECT_TRUE(track == nullptr || track->Find(12) == nullptr);

    Release(Qt::Key_Up);
    EXPECT_TRUE(VecNear(block.Motion(), {0.0f, 0.0f, 0.0f}));
    track = block.PositionChannel().Track();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->Find(12), nullptr);
    EXPECT_EQ(track->KeyCount(), 1);
    // One step of the history for the flight, with its key.
    ASSERT_TRUE(frame->History().CanUndo(&Scene()));
    Run(editor::Cmd::kEditUndo);
    EXPECT_TRUE(VecNear(Camera().Block().Position(), {0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Camera().Block().PositionChannel().Track(), nullptr);
}

TEST_F(ViewportTest, WithoutRecordingReleasingStopsAndLeavesNoKey) {
    scene::TransformBlock& block = Camera().Block();
    Tap(Qt::Key_5, Qt::KeypadModifier);
    EXPECT_TRUE(VecNear(block.Motion(), {0.0f, 0.0f, 0.0f}));
    Press(Qt::Key_5, Qt::KeypadModifier);
    EXPECT_TRUE(VecNear(block.Motion(), {0.0f, 0.0f, 15.0f}));
    Release(Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(block.PositionChannel().Track(), nullptr);
    EXPECT_FALSE(frame->History().CanUndo(&Scene()));  // looking around is no edit
}

TEST_F(ViewportTest, StepKeysSetTheSpeeds) {
    const std::pair<int, float> steps[] = {{Qt::Key_1, 1.5f},  {Qt::Key_2, 5.0f},
                                           {Qt::Key_3, 10.0f}, {Qt::Key_4, 20.0f},
                                           {Qt::Key_5, 40.0f}, {Qt::Key_6, 80.0f}};
    for (const auto& [key, step] : steps) {
        Tap(key);
        EXPECT_EQ(frame->Input().TranslationStep(), step);
    }
    Press(Qt::Key_Left);
    EXPECT_TRUE(VecNear(Camera().Block().Motion(), {-80.0f, 0.0f, 0.0f}));
    Release(Qt::Key_Left);
}

TEST_F(ViewportTest, NinePressedOverTwoHundredTimesReversesTurning) {
    Tap(Qt::Key_6, Qt::KeypadModifier);
    EXPECT_TRUE(VecNear(Camera().Block().WorldRotation(), {0.0f, 0.0f, 0.0f}));
    Press(Qt::Key_6, Qt::KeypadModifier);
    EXPECT_TRUE(VecNear(Camera().Block().WorldRotation(), {0.0f, 1.0f, 0.0f}));
    // The world frame turns nothing: no reference.
    EXPECT_EQ(Camera().Block().WorldRotationReference(), nullptr);
    Release(Qt::Key_6, Qt::KeypadModifier);
    for (int i = 0; i < 200; ++i) {
        Tap(Qt::Key_9);
    }
    EXPECT_GT(frame->Input().RotationStep(), 0.0f);
    Tap(Qt::Key_9);
    EXPECT_LT(frame->Input().RotationStep(), 0.0f);
    Press(Qt::Key_6, Qt::KeypadModifier);
    EXPECT_LT(Camera().Block().WorldRotation().y, 0.0f);
    Release(Qt::Key_6, Qt::KeypadModifier);
    // Keypad 8 turns about the camera's own x axis.
    Tap(Qt::Key_8);  // the main keyboard's 8: one step back up
    Press(Qt::Key_8, Qt::KeypadModifier);
    EXPECT_EQ(Camera().Block().WorldRotationReference(), &Camera().Block().LocalMatrix());
    Release(Qt::Key_8, Qt::KeypadModifier);
}

TEST_F(ViewportTest, PressingAElevenTimesGivesNineteenHundredths) {
    for (int i = 0; i < 10; ++i) {
        Tap(Qt::Key_A);
    }
    EXPECT_NEAR(editor::ViewportInput::BendFactor(), 0.2f, 1e-6f);
    Tap(Qt::Key_A);
    EXPECT_EQ(editor::ViewportInput::BendFactor(), 0.19f);
    for (int i = 0; i < 30; ++i) {
        Tap(Qt::Key_S);
    }
    EXPECT_EQ(editor::ViewportInput::BendFactor(), -0.19f);
}

TEST_F(ViewportTest, PlaybackKeysRunTheirCommands) {
    Tap(Qt::Key_I);
    EXPECT_EQ(Scene().Clock().Mode(), 2);
    EXPECT_EQ(Scene().Clock().Direction(), 1);
    Tap(Qt::Key_O);
    EXPECT_EQ(Scene().Clock().Mode(), 3);
    Tap(Qt::Key_Y);
    EXPECT_EQ(Scene().Clock().Direction(), 0);
    Tap(Qt::Key_T);
    EXPECT_EQ(Scene().Clock().Time(), Scene().Clock().Length());
    Tap(Qt::Key_W);
    EXPECT_EQ(Scene().Clock().Time(), 0.0f);
}

class PickTest : public ViewportTest {
protected:
    void SetUp() override {
        ViewportTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const std::string model = editortest::WriteBodyWithArm(work / "body.x");
        slot = Scene().AddObjectFromFile(model);
        ASSERT_EQ(slot, 0);
        // 70 units ahead of the camera (loading puts it 10 units ahead,
        // where its 10 units fill the view), placed as a frame would.
        Scene().Object(slot)->Block().SetPosition({60.0f, 3.0f, 0.0f});
        Scene().UpdateCameras(0.0f);
        Scene().UpdateObjects(gfx::Matrix::Identity(), 0.0f, true);
        size = view->size();
    }

    int32_t slot = -1;
    QSize size;
};

TEST_F(PickTest, CtrlClickPicksAndOnEmptySpaceClearsTheSelection) {
    const QPointF middle(size.width() / 2.0, size.height() / 2.0);
    Mouse(QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    Mouse(QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Scene().CurrentSelection().kind, scene::SelectionKind::kObject);
    EXPECT_EQ(Scene().CurrentSelection().slot, slot);

    Mouse(QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Scene().CurrentSelection().kind, scene::SelectionKind::kNone);
    EXPECT_EQ(Scene().CurrentSelection().item, nullptr);
    // A drag that follows stops the camera rather than turning anything.
    Camera().Block().SetWorldRotation({0.0f, 0.5f, 0.0f});
    MoveBy({30, 12}, Qt::LeftButton);
    EXPECT_TRUE(VecNear(Camera().Block().WorldRotation(), {0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(VecNear(Scene().Object(slot)->Block().WorldRotation(), {0.0f, 0.0f, 0.0f}));
    Mouse(QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(frame->History().CanUndo(&Scene()));
}

TEST_F(PickTest, DragsMoveAndTurnTheSelectedItemInTheCameraFrame) {
    Scene().Select(scene::SelectionKind::kObject, slot);
    scene::TransformBlock& block = Scene().Object(slot)->Block();
    const gfx::Matrix* cameraFrame = &Camera().Block().LocalMatrix();

    // A right drag without Shift moves nothing.
    Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(frame->Input().OtherDrag());
    MoveBy({30, 12}, Qt::RightButton);
    EXPECT_TRUE(VecNear(block.Motion(), {0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(VecNear(block.WorldRotation(), {0.0f, 0.0f, 0.0f}));
    Mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(frame->History().CanUndo(&Scene()));

    // With Shift: in the view's horizontal plane; s = (0 + d) / 3.
    Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
    MoveBy({30, 12}, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_TRUE(VecNear(block.Motion(), {10.0f, 0.0f, -4.0f}));
    EXPECT_EQ(block.MotionReference(), cameraFrame);
    // The next move smooths: (10 + 3) / 3, (4 + 0) / 3.
    MoveBy({3, 0}, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_TRUE(VecNear(block.Motion(), {13.0f / 3.0f, 0.0f, -4.0f / 3.0f}));
    Mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(VecNear(block.Motion(), {0.0f, 0.0f, 0.0f}));

    // Middle: the screen plane; left: turning.
    Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::MiddleButton, Qt::MiddleButton);
    MoveBy({-6, 9}, Qt::MiddleButton);
    EXPECT_TRUE(VecNear(block.Motion(), {-2.0f, -3.0f, 0.0f}));
    Mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::MiddleButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    MoveBy({6, 9}, Qt::LeftButton);
    EXPECT_TRUE(VecNear(block.WorldRotation(), {-3.0f, -2.0f, 0.0f}));
    EXPECT_EQ(block.WorldRotationReference(), cameraFrame);
    Mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(VecNear(block.WorldRotation(), {0.0f, 0.0f, 0.0f}));
    // Each drag that moved something is one step.
    EXPECT_EQ(frame->History().UndoCount(), 3u);
}

TEST_F(PickTest, CapsLockMakesTheKeypadScaleTheWholeObject) {
    if (!editor::SetCapsLock(false)) {
        GTEST_SKIP() << "no X keyboard to switch Caps Lock on";
    }
    scene::SceneObject* object = Scene().Object(slot);
    scene::SceneObject* arm = nullptr;
    object->ForEachNode([&arm](scene::SceneObject& node) {
        if (node.Name() == "Arm") {
            arm = &node;
        }
    });
    ASSERT_NE(arm, nullptr);
    Scene().SelectNode(slot, arm);
    ASSERT_EQ(Scene().CurrentSelection().item, &arm->Block());
    const gfx::Vec3 objectScale = object->Block().Scale();

    // Caps Lock off: the selected frame.
    Tap(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(VecNear(arm->Block().Scale(), {1.03f, 1.03f, 1.03f}));
    EXPECT_TRUE(VecNear(object->Block().Scale(), objectScale));

    // Caps Lock on, read from the keyboard: the whole object.
    ASSERT_TRUE(editor::SetCapsLock(true));
    Tap(Qt::Key_Minus, Qt::KeypadModifier);
    editor::SetCapsLock(false);
    EXPECT_TRUE(VecNear(arm->Block().Scale(), {1.03f, 1.03f, 1.03f}));
    EXPECT_TRUE(VecNear(object->Block().Scale(), objectScale * 0.97f));
    // Two presses, two steps; undo puts the object's scale back.
    EXPECT_EQ(frame->History().UndoCount(), 2u);
    Run(editor::Cmd::kEditUndo);
    EXPECT_TRUE(VecNear(Scene().Object(slot)->Block().Scale(), objectScale));
}

TEST_F(ViewportTest, DragsTurnIntoTheModifiedWrapsMotion) {
    // A camera with the identity orientation: the camera frame turns nothing.
    Camera().Block().Assign({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    Camera().Block().Evaluate(Context(0.0f, 0.0f));
    fx::TextureWrap wrap;
    frame->Input().SetModifiedWrap(&wrap);
    Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::MiddleButton, Qt::MiddleButton);
    MoveBy({30, 60}, Qt::MiddleButton);
    // w = (d / 3) x 0.001; the velocity vector is (w.x, -w.y, 0).
    EXPECT_TRUE(VecNear(wrap.VelocityVector(), {0.01f, -0.02f, 0.0f}, 1e-6f));
    EXPECT_TRUE(wrap.Moving());
    Mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::MiddleButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    MoveBy({30, 60}, Qt::LeftButton);
    EXPECT_TRUE(VecNear(wrap.RotationStep(), {-0.02f, 0.01f, 0.0f}, 1e-6f));
    Mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    // A move without a drag stops it.
    MoveBy({0, 0}, Qt::NoButton);
    EXPECT_FALSE(wrap.Moving());
    EXPECT_FALSE(wrap.Rotating());
    // The keypad changes its tile, not a scale.
    Tap(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_NEAR(wrap.Tile().x, 1.02f, 1e-6f);
    frame->Input().SetModifiedWrap(nullptr);
}

TEST_F(ViewportTest, DragsPinTheCursorToTheScreenCentreAndGiveItBack) {
    Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(frame->Input().CursorCaptured());
    EXPECT_TRUE(frame->Input().LeftDrag());
    EXPECT_EQ(QCursor::pos(), centre);
    EXPECT_EQ(view->cursor().shape(), Qt::BlankCursor);
    Mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(frame->Input().CursorCaptured());
    EXPECT_FALSE(frame->Input().LeftDrag());
    EXPECT_NE(view->cursor().shape(), Qt::BlankCursor);
}

}  // namespace
