/*
 * Turns viewport key and mouse events into velocity and angular velocity settings on transform
 * blocks of the current scene, read afresh from the scene runtime on each call. PreTranslate
 * refreshes the runtime's Caps Lock flag and dispatches to KeyDown, KeyUp, ButtonDown, ButtonUp
 * and MouseMove. A button press starts a drag: the cursor is hidden, pinned to the screen centre
 * and re-pinned by a 1 ms timer, so each move reads the offset since the last recentring. Edits
 * checkpoint the edit history first; drag checkpoints share one gesture key from the first move
 * until ButtonUp ends coalescing.
 */
#include "editor/ViewportInput.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "editor/EditHistory.h"
#include "editor/EditorIds.h"
#include "fx/TextureWrap.h"
#include "gfx/math/Matrix.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneRuntime.h"

namespace editor {

namespace {

using gfx::Vec3;

// Indexed by key - Qt::Key_1 for the plain keys 1 to 6: key 3 gives index 2, a step of 10.
constexpr float kTranslationSteps[] = {1.5f, 5.0f, 10.0f, 20.0f, 40.0f, 80.0f};

// The keypad modifier tells keypad digits from row digits: Key_5 with it moves the camera, without
// it sets a translation step of 40.
bool IsKeypad(const QKeyEvent& event) {
    return (event.modifiers() & Qt::KeypadModifier) != 0;
}

bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Camera keys on the keypad that move (0, 5) and that turn (1-4, 6-9).
bool IsKeypadMove(int key) {
    return key == Qt::Key_0 || key == Qt::Key_5;
}
bool IsKeypadTurn(int key) {
    return key >= Qt::Key_1 && key <= Qt::Key_9 && key != Qt::Key_5;
}

// Records the keys a block's setters write while recording, with the
// values it has now.
void RecordPosition(scene::TransformBlock& block) {
    block.SetPosition(block.Position());
}
void RecordOrientation(scene::TransformBlock& block) {
    block.SetDirectionUp(block.Direction(), block.Up());
}

// Zeroes both the angular velocity and the velocity of the active camera; with no camera nothing
// happens.
void StopCamera(scene::Scene& scene) {
    if (scene::Camera* camera = scene.CurrentCamera()) {
        camera->Block().SetWorldRotation({}, nullptr);
        camera->Block().SetMotion({}, nullptr);
    }
}

}  // namespace

// The recentring timer gets its interval here but only runs between CaptureMouse(true) and
// CaptureMouse(false).
ViewportInput::ViewportInput(EditHistory& history, CursorControl& cursor, Hooks hooks)
    : m_history(history), m_cursor(cursor), m_hooks(std::move(hooks)) {
    m_recentre.setInterval(kRecentreMs);
    QObject::connect(&m_recentre, &QTimer::timeout, [this] { Recentre(); });
}

// Read on every call, so a switch of scene takes effect at the next event.
scene::Scene* ViewportInput::CurrentScene() const {
    return scene::GetSceneRuntime().currentScene;
}

float ViewportInput::BendFactor() {
    return scene::GetSceneRuntime().viewOffset;
}

// The Caps Lock flag in the scene runtime is refreshed on every event, before dispatch, so the
// handlers see the keyboard's current state. A double click is handled as a press. Moves pass the
// global position, since drags are measured against the screen centre, while presses pass the
// surface position for picking.
void ViewportInput::PreTranslate(QEvent* event, QPointF surfacePosition) {
    if (CurrentScene() == nullptr) {
        return;
    }
    if (m_hooks.capsLock) {
        scene::GetSceneRuntime().capsLock = m_hooks.capsLock();
    }
    switch (event->type()) {
        case QEvent::KeyPress:
            KeyDown(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::KeyRelease:
            KeyUp(*static_cast<QKeyEvent*>(event));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            ButtonDown(mouse->button(), mouse->modifiers(), surfacePosition);
            break;
        }
        case QEvent::MouseButtonRelease:
            ButtonUp(static_cast<QMouseEvent*>(event)->button());
            break;
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            MouseMove(mouse->globalPosition().toPoint(), mouse->buttons(), mouse->modifiers());
            break;
        }
        default:
            break;
    }
}

scene::TransformBlock* ViewportInput::ScaleTarget(scene::Scene& scene) const {
    const scene::Selection& selection = scene.CurrentSelection();
    // Without a capsLock hook the selected transform is always the one chosen.
    const bool capsLock = m_hooks.capsLock && m_hooks.capsLock();
    if (capsLock && selection.object != nullptr) {
        return &selection.object->Block();
    }
    return selection.item;
}

// Guards the drag target at release: it is touched only while it is still the selected item or the
// selected object's own block; a null block never counts as selected.
bool ViewportInput::StillSelected(scene::Scene& scene, const scene::TransformBlock* block) const {
    const scene::Selection& selection = scene.CurrentSelection();
    return block != nullptr && (block == selection.item || (selection.object != nullptr &&
                                                            block == &selection.object->Block()));
}

void ViewportInput::CameraEdit(scene::Scene& scene, const QKeyEvent& event) {
    // Flying the camera is looking around, not editing, unless it leaves
    // keys behind; a held key is one step.
    if (scene::Recording() && !event.isAutoRepeat()) {
        m_history.Checkpoint(scene, "Camera Keys");
    }
}

void ViewportInput::KeyDown(const QKeyEvent& event) {
    scene::Scene* scene = CurrentScene();
    // Any key with Alt held is ignored entirely.
    if (scene == nullptr || (event.modifiers() & Qt::AltModifier) != 0) {
        return;
    }
    const int key = event.key();
    scene::Camera* camera = scene->CurrentCamera();
    // Both pointers are null without an active camera; the move and turn helpers then do nothing,
    // so no checkpoint is made either.
    scene::TransformBlock* cameraBlock = camera != nullptr ? &camera->Block() : nullptr;
    const gfx::Matrix* cameraFrame = camera != nullptr ? &camera->Block().LocalMatrix() : nullptr;
    const float step = m_translationStep;
    const float turn = m_rotationStep;

    // The velocity replaces the camera's motion rather than adding to it, expressed in the
    // camera's local frame; it lasts until KeyUp zeroes it.
    auto move = [&](const Vec3& velocity) {
        if (cameraBlock != nullptr) {
            CameraEdit(*scene, event);
            cameraBlock->SetMotion(velocity, cameraFrame);
        }
    };
    // The world reference frame is the identity, which turns nothing.
    auto turnCamera = [&](const Vec3& speed, bool inCameraFrame) {
        if (cameraBlock != nullptr) {
            CameraEdit(*scene, event);
            cameraBlock->SetWorldRotation(speed, inCameraFrame ? cameraFrame : nullptr);
        }
    };

    // Arrows are tested before the keypad, so an arrow takes this path with or without the keypad
    // modifier; the default case is Key_Down.
    if (IsArrow(key)) {
        switch (key) {
            case Qt::Key_Left:
                move({-step, 0.0f, 0.0f});
                break;
            case Qt::Key_Right:
                move({step, 0.0f, 0.0f});
                break;
            case Qt::Key_Up:
                move({0.0f, step, 0.0f});
                break;
            default:
                move({0.0f, -step, 0.0f});
                break;
        }
        return;
    }

    // Every keypad key returns inside this block, so keypad digits never reach the step keys
    // below.
    if (IsKeypad(event)) {
        switch (key) {
            case Qt::Key_5:
                move({0.0f, 0.0f, step});
                return;
            case Qt::Key_0:
                move({0.0f, 0.0f, -step});
                return;
            case Qt::Key_4:
                turnCamera({0.0f, -turn, 0.0f}, false);
                return;
            case Qt::Key_6:
                turnCamera({0.0f, turn, 0.0f}, false);
                return;
            case Qt::Key_1:
                turnCamera({0.0f, -turn, 0.0f}, true);
                return;
            case Qt::Key_3:
                turnCamera({0.0f, turn, 0.0f}, true);
                return;
            case Qt::Key_8:
                turnCamera({-turn, 0.0f, 0.0f}, true);
                return;
            case Qt::Key_2:
                turnCamera({turn, 0.0f, 0.0f}, true);
                return;
            case Qt::Key_7:
                turnCamera({0.0f, 0.0f, turn}, true);
                return;
            case Qt::Key_9:
                turnCamera({0.0f, 0.0f, -turn}, true);
                return;
            // Comma is accepted as well as period for the keypad decimal key. After Level,
            // RecordOrientation writes the orientation the camera then has.
            case Qt::Key_Period:
            case Qt::Key_Comma:
                if (camera != nullptr) {
                    CameraEdit(*scene, event);
                    camera->Level();
                    RecordOrientation(camera->Block());
                }
                return;
            case Qt::Key_Plus:
            case Qt::Key_Minus: {
                const bool up = key == Qt::Key_Plus;
                // A modified wrap takes precedence over the scale target. Each press or repeat
                // multiplies again, so ten repeats of + tile by 1.02^10, about 1.22, while only
                // the first, non-repeated press makes a checkpoint.
                if (m_wrap != nullptr) {
                    if (!event.isAutoRepeat()) {
                        m_history.Checkpoint(*scene, "Texture Tile");
                    }
                    const float factor = up ? kTileUp : kTileDown;
                    m_wrap->SetTile(m_wrap->Tile().x * factor, m_wrap->Tile().y * factor);
                } else if (scene::TransformBlock* target = ScaleTarget(*scene)) {
                    if (!event.isAutoRepeat()) {
                        m_history.Checkpoint(*scene, "Scale");
                    }
                    // With nothing selected there is no target and the key has no effect.
                    target->SetScale(target->Scale() * (up ? kScaleUp : kScaleDown));
                }
                return;
            }
            default:
                return;
        }
    }

    // Plain digits 1 to 6, reached only without the keypad modifier, pick a translation step; 7
    // does nothing.
    if (key >= Qt::Key_1 && key <= Qt::Key_6) {
        m_translationStep = kTranslationSteps[key - Qt::Key_1];
        return;
    }
    // Adds to the runtime's view offset; once the sum passes +-0.2 it is set to +-0.19, not to the
    // limit itself. Example: 0.19 + 0.02 = 0.21 becomes 0.19.
    auto bend = [](float change) {
        float& factor = scene::GetSceneRuntime().viewOffset;
        factor += change;
        if (factor > kBendLimit) {
            factor = kBendLimited;
        } else if (factor < -kBendLimit) {
            factor = -kBendLimited;
        }
    };
    // Without a runCommand hook the playback keys do nothing.
    auto run = [this](int command) {
        if (m_hooks.runCommand) {
            m_hooks.runCommand(command);
        }
    };
    switch (key) {
        case Qt::Key_8:
            // The rotation step has no bound here: enough presses of 9 take it past zero, flipping
            // the sign of later keypad turns.
            m_rotationStep += kRotationIncrement;
            break;
        case Qt::Key_9:
            m_rotationStep -= kRotationIncrement;
            break;
        case Qt::Key_A:
            bend(kBendIncrement);
            break;
        case Qt::Key_S:
            bend(-kBendIncrement);
            break;
        case Qt::Key_W:
            run(Cmd::kFirstKey);
            break;
        case Qt::Key_E:
            run(Cmd::kPrevKey);
            break;
        case Qt::Key_R:
            run(Cmd::kNextKey);
            break;
        case Qt::Key_T:
            run(Cmd::kLastKey);
            break;
        case Qt::Key_U:
            run(Cmd::kPlayOnce);
            break;
        case Qt::Key_I:
        case Qt::Key_M:
            run(Cmd::kPlayLoop);
            break;
        case Qt::Key_O:
            run(Cmd::kPlayPingPong);
            break;
        case Qt::Key_Y:
            run(Cmd::kStopContinue);
            break;
        default:
            break;
    }
}

// Auto-repeated releases are ignored, so a held key keeps the camera moving until the real
// release.
void ViewportInput::KeyUp(const QKeyEvent& event) {
    scene::Scene* scene = CurrentScene();
    if (scene == nullptr || event.isAutoRepeat()) {
        return;
    }
    const int key = event.key();
    // Ends the scale or tile coalescing before the camera test, so it also happens without a
    // camera.
    if (IsKeypad(event) && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
        m_history.EndCoalescing();
        return;
    }
    scene::Camera* camera = scene->CurrentCamera();
    if (camera == nullptr) {
        return;
    }
    // The velocity is zeroed before the position key is written, so the key holds where the camera
    // is when the key is released.
    if (IsArrow(key) || (IsKeypad(event) && IsKeypadMove(key))) {
        camera->Block().SetMotion({}, nullptr);
        RecordPosition(camera->Block());
    } else if (IsKeypad(event) && IsKeypadTurn(key)) {
        camera->Block().SetWorldRotation({}, nullptr);
        RecordOrientation(camera->Block());
    }
}

void ViewportInput::ButtonDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                               QPointF surfacePosition) {
    scene::Scene* scene = CurrentScene();
    if (scene == nullptr ||
        (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton)) {
        return;
    }
    // Ctrl picking is skipped while a wrap is modified or an extension box is being edited.
    if ((modifiers & Qt::ControlModifier) != 0 && m_wrap == nullptr &&
        !scene::GetSceneRuntime().editingExtensionBox) {
        // Without a surfaceSize hook the size is empty, no pick is tried and the selection is
        // cleared.
        const QSize size = m_hooks.surfaceSize ? m_hooks.surfaceSize() : QSize();
        const bool hit =
            size.width() > 0 && size.height() > 0 &&
            scene->Pick(static_cast<float>(surfacePosition.x()),
                        static_cast<float>(surfacePosition.y()),
                        static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height()));
        if (!hit) {
            // A click on empty space leaves nothing selected.
            scene->ClearSelection();
            scene::Notifications().ShowSelection(*scene);
        }
    }
    // Right and middle both set m_otherDrag; which of them is held is read from the button state
    // at each move.
    if (button == Qt::LeftButton) {
        m_leftDrag = true;
    } else {
        m_otherDrag = true;
    }
    // Smoothing and the gesture key restart with each press, so a new drag neither inherits the
    // last drag's speed nor joins its history step.
    CaptureMouse(true);
    m_smoothedX = 0.0f;
    m_smoothedY = 0.0f;
    m_dragGesture = 0;
}

void ViewportInput::ButtonUp(Qt::MouseButton button) {
    scene::Scene* scene = CurrentScene();
    if (scene == nullptr) {
        return;
    }
    // Computed before the flags change; a target deselected during the drag is left alone.
    const bool stillSelected = StillSelected(*scene, m_dragTarget);
    if (button == Qt::LeftButton) {
        m_leftDrag = false;
        CaptureMouse(false);
        if (stillSelected) {
            m_dragTarget->SetWorldRotation({}, nullptr);
        }
    } else if (button == Qt::RightButton || button == Qt::MiddleButton) {
        m_otherDrag = false;
        CaptureMouse(false);
        if (stillSelected) {
            m_dragTarget->SetMotion({}, nullptr);
        }
    } else {
        // Any other button changes nothing, not even the coalescing of the current gesture.
        return;
    }
    m_dragGesture = 0;
    m_history.EndCoalescing();
}

void ViewportInput::MouseMove(QPoint globalPosition, Qt::MouseButtons buttons,
                              Qt::KeyboardModifiers modifiers) {
    if (m_hooks.focusViewport) {
        m_hooks.focusViewport();
    }
    scene::Scene* scene = CurrentScene();
    if (scene == nullptr) {
        return;
    }
    // The cursor was pinned to the centre, so d is the movement since the last recentring.
    const QPoint d = globalPosition - m_cursor.ScreenCentre();
    // With a steady d of 30 the smoothed value runs 10, 13.3, 14.4 and so on, approaching d / 2 =
    // 15.
    m_smoothedX = (m_smoothedX + static_cast<float>(d.x())) * kSmoothing;
    m_smoothedY = (m_smoothedY + static_cast<float>(d.y())) * kSmoothing;
    scene::Camera* camera = scene->CurrentCamera();
    const gfx::Matrix* cameraFrame = camera != nullptr ? &camera->Block().LocalMatrix() : nullptr;

    // One edit step for the whole drag, made when it first moves something.
    auto edit = [&](const char* name) {
        // The gesture counter only grows, so each drag gets a new non-zero key and never joins an
        // earlier drag's step.
        if (m_dragGesture == 0) {
            m_dragGesture = ++m_gesture;
        }
        m_history.Checkpoint(*scene, name, m_dragGesture);
    };

    // While a wrap is modified, drags drive the wrap; the camera's rotation makes the screen-space
    // drag follow the view, and a smoothed x of 15 gives a wrap component of 0.015. If neither
    // drag applies, the wrap's velocity and rotation are zeroed and handling falls through to the
    // item.
    if (m_wrap != nullptr) {
        const float wx = m_smoothedX * kWrapDragScale;
        const float wy = m_smoothedY * kWrapDragScale;
        const gfx::Matrix turn = camera != nullptr ? scene::RotationPart(camera->LocalMatrix())
                                                   : gfx::Matrix::Identity();
        if ((buttons & Qt::MiddleButton) != 0 && m_otherDrag) {
            edit("Texture Motion");
            m_wrap->SetVelocityVector(gfx::TransformNormal(Vec3{wx, -wy, 0.0f}, turn));
            return;
        }
        if ((buttons & Qt::LeftButton) != 0 && m_leftDrag) {
            edit("Texture Rotation");
            m_wrap->SetRotationStep(gfx::TransformNormal(Vec3{-wy, wx, 0.0f}, turn));
            return;
        }
        m_wrap->SetVelocity(0.0f, 0.0f);
        m_wrap->SetRotationStep({});
    }

    // The target is chosen again on every move, so toggling Caps Lock mid-drag switches between
    // the item and the whole object; ButtonUp stops whichever was chosen last.
    m_dragTarget = ScaleTarget(*scene);
    scene::TransformBlock* target = m_dragTarget;
    const float sx = m_smoothedX;
    const float sy = m_smoothedY;
    if (target != nullptr) {
        // Right with Shift is tested before middle, so holding both takes this branch; right
        // without Shift moves nothing and ends in StopCamera.
        if ((buttons & Qt::RightButton) != 0 && (modifiers & Qt::ShiftModifier) != 0 &&
            m_otherDrag) {
            edit("Move");
            target->SetMotion({sx, 0.0f, -sy}, cameraFrame);
            RecordPosition(*target);
            return;
        }
        if ((buttons & Qt::MiddleButton) != 0 && m_otherDrag) {
            edit("Move");
            target->SetMotion({sx, -sy, 0.0f}, cameraFrame);
            RecordPosition(*target);
            return;
        }
        if ((buttons & Qt::LeftButton) != 0 && m_leftDrag) {
            edit("Rotate");
            target->SetWorldRotation({-sy, -sx, 0.0f}, cameraFrame);
            RecordOrientation(*target);
            return;
        }
    }
    // Reached by any move with no target or no matching drag, including plain hovering, so such a
    // move always stops the camera.
    StopCamera(*scene);
}

// The position is saved and the cursor hidden only on the first capture, so a second button
// pressed mid-drag keeps the original position to restore. Releasing also stops the camera's
// turning.
void ViewportInput::CaptureMouse(bool on) {
    if (on) {
        if (!m_captured) {
            m_savedCursor = m_cursor.Position();
            m_cursor.Hide();
            m_captured = true;
        }
        m_cursor.MoveTo(m_cursor.ScreenCentre());
        m_recentre.start();
        return;
    }
    if (m_captured) {
        m_recentre.stop();
        m_cursor.MoveTo(m_savedCursor);
        m_cursor.Show();
        m_captured = false;
    }
    if (scene::Scene* scene = CurrentScene()) {
        if (scene::Camera* camera = scene->CurrentCamera()) {
            camera->Block().SetWorldRotation({}, nullptr);
        }
    }
}

// Called by the timer every millisecond while it runs; it re-pins the cursor only while a drag
// flag is set.
void ViewportInput::Recentre() {
    if (m_leftDrag || m_otherDrag) {
        m_cursor.MoveTo(m_cursor.ScreenCentre());
    }
}

}  // namespace editor
