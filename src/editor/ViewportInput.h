#pragma once
// The viewport's mouse and keyboard handling (the render surface's message
// pre-translation): it flies the current scene's active camera with keys,
// drags the selected item with the mouse, picks with Ctrl+click, drives the
// playback keys and, while a texture wrap is being modified, turns drags
// into the wrap's motion. It never moves anything itself: it sets the
// velocity (motion vector) and angular velocity (world rotation speed) of
// transform blocks, which the frame's evaluation integrates, and records a
// key through the blocks' setters, which write keys only while recording.
//
// Keys (key down; keypad keys with the keypad modifier):
//   arrows             camera velocity (-+step, 0, 0) / (0, +-step, 0), camera frame
//   keypad 5 / 0       camera velocity (0, 0, +-step), camera frame
//   keypad 4 / 6       camera angular velocity (0, -+turn, 0), world frame
//   keypad 1 / 3       (0, -+turn, 0), keypad 8 / 2 (-+turn, 0, 0),
//   keypad 7 / 9       (0, 0, +-turn), all in the camera frame
//   keypad .           level the camera, then record its orientation key
//   keypad + / -       the modified wrap's tile x 1.02 / 0.98, else the scale
//                      target's scale x 1.03 / 0.97, then its scale key
//   1 ... 6            translation step 1.5, 5, 10, 20, 40, 80
//   8 / 9              rotation step +- 0.005
//   A / S              view bend +- 0.02, then limited (beyond +-0.2: +-0.19)
//   W E R T U I M O Y  first, previous, next, last key; play once, loop,
//                      loop, ping-pong; stop or continue
// Releasing an arrow or keypad 0/5 stops the camera and records its position
// key; releasing keypad 1-4, 6-9 stops its turning and records its
// orientation key. Auto-repeated releases are not releases.
//
// Mouse: a press (with Ctrl: pick first; a pick that hits nothing clears the
// selection) pins the cursor to the screen centre and hides it; each move
// takes d = cursor - centre, smoothed = (smoothed + d) / 3, and (Caps Lock
// choosing the whole object) moves the selected item: right button + Shift
// in the view's horizontal plane (s.x, 0, -s.y), middle button in the screen
// plane (s.x, -s.y, 0), left button turns it (-s.y, -s.x, 0), each in the
// camera frame with the matching key recorded; without a target, or any
// other move, the camera stops. Releasing the left button stops the target's
// turning, the right or middle button its motion.
//
// Edits (item drags, scaling, wrap drags, and camera flights while recording)
// are recorded in the edit history, one step per gesture.

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <functional>

class QEvent;
class QKeyEvent;

namespace fx {
class TextureWrap;
}
namespace scene {
class Camera;
class Scene;
class TransformBlock;
}  // namespace scene

namespace editor {

class EditHistory;

// The system cursor as the drags use it.
class CursorControl {
public:
    virtual ~CursorControl() = default;
    // The centre of the screen the viewport is on: half its width and
    // height (integer division), in global coordinates.
    virtual QPoint ScreenCentre() const = 0;
    virtual QPoint Position() const = 0;
    virtual void MoveTo(QPoint global) = 0;
    // Hides the cursor over the viewport, remembering its shape.
    virtual void Hide() = 0;
    // Shows it again with the remembered shape.
    virtual void Show() = 0;
};

class ViewportInput {
public:
    static constexpr float kDefaultTranslationStep = 15.0f;
    static constexpr float kDefaultRotationStep = 1.0f;
    static constexpr float kRotationIncrement = 0.005f;
    static constexpr float kBendIncrement = 0.02f;
    static constexpr float kBendLimit = 0.2f;
    static constexpr float kBendLimited = 0.19f;
    static constexpr float kScaleUp = 1.03f;
    static constexpr float kScaleDown = 0.97f;
    static constexpr float kTileUp = 1.02f;
    static constexpr float kTileDown = 0.98f;
    static constexpr float kWrapDragScale = 0.001f;
    // The single-precision value of 1/3.
    static constexpr float kSmoothing = 1.0f / 3.0f;
    static constexpr int kRecentreMs = 1;

    struct Hooks {
        // Runs an editor command (the playback keys use the menu's).
        std::function<void(int command)> runCommand;
        // The Caps Lock state of the keyboard.
        std::function<bool()> capsLock;
        // The render surface's size in the coordinates of the positions given
        // to the mouse handlers (for picking).
        std::function<QSize()> surfaceSize;
        // Gives the keyboard focus to the viewport.
        std::function<void()> focusViewport;
    };

    // history and cursor must outlive the input. Not owned.
    ViewportInput(EditHistory& history, CursorControl& cursor, Hooks hooks);

    // Acts on one event of the render surface, the view around it or the
    // full-screen window; surfacePosition is a mouse event's position in
    // the render surface. Never consumes the event. Without a current scene
    // nothing happens.
    void PreTranslate(QEvent* event, QPointF surfacePosition = {});

    void KeyDown(const QKeyEvent& event);
    void KeyUp(const QKeyEvent& event);
    void ButtonDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                    QPointF surfacePosition);
    void ButtonUp(Qt::MouseButton button);
    void MouseMove(QPoint globalPosition, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers modifiers);

    float TranslationStep() const { return m_translationStep; }
    float RotationStep() const { return m_rotationStep; }
    // The view bend factor (the scene runtime's global view offset).
    static float BendFactor();
    bool LeftDrag() const { return m_leftDrag; }
    bool OtherDrag() const { return m_otherDrag; }
    QPointF SmoothedDrag() const { return {m_smoothedX, m_smoothedY}; }
    bool CursorCaptured() const { return m_captured; }

    // The texture wrap the material page is modifying (null: none); picking
    // is refused while one is set. Not owned.
    void SetModifiedWrap(fx::TextureWrap* wrap) { m_wrap = wrap; }
    fx::TextureWrap* ModifiedWrap() const { return m_wrap; }

    // Forgets the drag target (the scene was replaced or restored).
    void ForgetTarget() { m_dragTarget = nullptr; }

private:
    scene::Scene* CurrentScene() const;
    // The selected object's own transform with Caps Lock and an object
    // selected, else the selected transform, else null.
    scene::TransformBlock* ScaleTarget(scene::Scene& scene) const;
    bool StillSelected(scene::Scene& scene, const scene::TransformBlock* block) const;
    void CaptureMouse(bool on);
    void Recentre();
    void CameraEdit(scene::Scene& scene, const QKeyEvent& event);

    EditHistory& m_history;   // Not owned.
    CursorControl& m_cursor;  // Not owned.
    Hooks m_hooks;
    float m_translationStep = kDefaultTranslationStep;
    float m_rotationStep = kDefaultRotationStep;
    bool m_leftDrag = false;
    bool m_otherDrag = false;
    float m_smoothedX = 0.0f;
    float m_smoothedY = 0.0f;
    scene::TransformBlock* m_dragTarget = nullptr;  // Not owned.
    fx::TextureWrap* m_wrap = nullptr;              // Not owned.
    QPoint m_savedCursor;
    bool m_captured = false;
    QTimer m_recentre;
    // One edit step per gesture: each press and each drag has its own key.
    uintptr_t m_gesture = 0;
    uintptr_t m_dragGesture = 0;
};

}  // namespace editor
