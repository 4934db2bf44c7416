#pragma once
// The screensaver window's input: most input ends the screensaver, but a set
// of keys adjusts the running aquarium (sound, presets, light, fog, colours)
// and shows a short message; steady mouse movement ends it when the settings
// say so; in the wide display mode the mouse pans and zooms. The window
// system turns its events into these calls (app/qt/SaverWindow); the exit
// itself is the caller's (SaverSession::ExitScreensaver).
//
// "Display mode" here is the aquarium's scene variant (the runtime's
// sceneVariant, 1..6): modes 5 and up are the wide, interactive ones.

#include <functional>
#include <string>

#include "app/SaverLinks.h"

namespace app {

enum class SaverKey {
    Other,  // any key not in the tables
    MouseButton,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    A,
    Q,
    Z,
    C,
    M,
    N,
    V,
    Y,
    F1,
    Space,
    Left,
    Right,
    D,
    E,
    F,
    R,
    O,
    P,
    S,
    W,
    Pad0,
    Pad1,
    Pad2,
    Pad3,
    Pad4,
    Pad5,
    Pad6,
    Pad7,
    Pad8,
    Pad9,
    PadMultiply,
    PadPlus,
    PadMinus,
};

// A message shown for a while over the picture.
struct TransientMessage {
    std::string text;
    float secondsLeft = 0.0f;
    bool Showing() const { return secondsLeft > 0.0f; }
};

// The colour the numeric keypad edits.
enum class EditedColour { Light, Fog, BackgroundFade };

class SaverInput {
public:
    static constexpr float kMessageSeconds = 1.5f;
    static constexpr float kZoomHintSeconds = 6.0f;
    static constexpr float kExitActivity = 10.0f;
    static constexpr float kActivityDecay = 0.98f;
    // The fade level at and above which a running scene fade holds the
    // screensaver (mouse exit, tank switching).
    static constexpr float kFadeHold = 0.3f;

    // exitScreensaver runs the orderly exit; it is called at most when the
    // rules allow it (it may still be called more than once).
    SaverInput(SaverLinks links, std::function<void()> exitScreensaver);

    // Where the pan-and-zoom timer puts the cursor back to; a mouse move to a
    // point whose x + y equal the pin's is not counted. Default (512, 512).
    void SetPin(int x, int y);
    int PinX() const { return m_pinX; }
    int PinY() const { return m_pinY; }

    // A mouse move to (x, y) in window coordinates.
    void MouseMove(int x, int y);
    // A key pressed, or a mouse button (SaverKey::MouseButton).
    void KeyDown(SaverKey key);
    // A close or destroy request: ends the screensaver unless a preset
    // transition runs. Returns whether it ended.
    bool CloseRequested();
    // Called after every message the window receives: decays the mouse
    // activity and ends the screensaver on steady movement.
    void AfterMessage();

    // The pan-and-zoom timer (every kPanZoomPeriodMs) with the cursor
    // position; returns true when the cursor must be put back to the pin.
    static constexpr int kPanZoomPeriodMs = 5;
    bool PanZoomTick(int cursorX, int cursorY);
    // Takes pan and zoom from the settings' display-mode entry.
    void LoadPanZoom();

    // Counts the transient message down by the scene's frame step.
    void Advance(float frameStep);

    const TransientMessage& Message() const { return m_message; }
    float MouseActivity() const { return m_activity; }
    float Pan() const { return m_pan; }
    float Zoom() const { return m_zoom; }
    bool ZoomHintRunning() const { return m_zoomHint; }
    EditedColour Edited() const { return m_edited; }
    bool Mirrored() const;

private:
    bool MayClose() const;
    bool AquariumWithTransition() const;
    bool FirstTable(SaverKey key);
    bool SecondTable(SaverKey key);
    void Show(std::string text, float seconds = kMessageSeconds);
    void Exit();
    void SetPan(float pan);
    void StepVolume(float step);
    void EditWord(int word, float step);
    void EditColour(int channel, float step);
    void PresetEdited();
    int DisplayMode() const;

    SaverLinks m_links;
    std::function<void()> m_exit;
    int m_pinX = 512;
    int m_pinY = 512;
    float m_activity = 0.0f;
    TransientMessage m_message;
    float m_pan = 0.0f;
    float m_zoom = 0.0f;
    float m_panVelocity = 0.0f;
    float m_zoomVelocity = 0.0f;
    bool m_zoomHint = false;
    bool m_mirrored = false;  // without an aquarium: the cameras flipped here
    EditedColour m_edited = EditedColour::Light;
};

// The percentage a key's message shows: truncated to an integer, 100 from
// fullFrom up.
int ShownPercent(float computed, float fullFrom = 98.0f);

// The names the numeric keypad's colour keys show.
const char* EditedColourName(EditedColour colour);

}  // namespace app
