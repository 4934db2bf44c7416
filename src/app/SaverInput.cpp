/*
 * Turns the mouse, key and close events of a running screensaver into actions on the linked
 * aquarium, settings and music player, and keeps the on-screen message, the view pan and the zoom.
 * Mouse movement raises an activity level, which AfterMessage decays and compares with the exit
 * threshold. Keys go first through FirstTable (presets, volume, mute, mirror, tanks, help) and
 * then, unless an aquarium preset transition runs, through SecondTable (pan and preset edits); a
 * key that neither table handles exits. Edits write preset words through the settings and notify
 * the aquarium.
 */
#include "app/SaverInput.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "scene/Scene.h"
#include "scene/SceneRuntime.h"

namespace app {
namespace {

// Volume moves in steps of 768 and is kept strictly between 0 and 65280.
constexpr float kVolumeStep = 768.0f;
constexpr float kVolumeTop = 65280.0f;
// Arrow keys move the pan by 0.02; kPanRoom bounds the pan in PanZoomTick, scaled by the zoom.
constexpr float kPanStep = 0.02f;
constexpr float kPanLimit = 0.2f;
constexpr float kPanBack = 0.19f;
constexpr float kPanRoom = 0.185f;

// Formats one name and one integer into a 128-byte buffer; snprintf cuts longer results.
std::string Format(const char* format, const char* name, int value) {
    char text[128];
    std::snprintf(text, sizeof text, format, name, value);
    return text;
}

// Flips the sign of the aspect of cameras 0 and 1 of the current scene.
void FlipCameraAspects() {
    scene::Scene* current = scene::GetSceneRuntime().currentScene;
    if (current == nullptr) {
        return;
    }
    // Slots with no camera are skipped.
    for (int32_t slot : {0, 1}) {
        if (scene::Camera* camera = current->CameraAt(slot)) {
            camera->SetAspect(-camera->Aspect());
        }
    }
}

}  // namespace

// Values at or above fullFrom show as 100 and the rest are truncated toward zero. For example,
// with fullFrom 98, 97.9 shows 97 and 98.0 shows 100.
int ShownPercent(float computed, float fullFrom) {
    if (computed >= fullFrom) {
        return 100;
    }
    return static_cast<int>(computed);
}

// Values outside the enum fall back to the light colour's title.
const char* EditedColourName(EditedColour colour) {
    switch (colour) {
        case EditedColour::Light:
            return "Edit Light Color";
        case EditedColour::Fog:
            return "Edit Fog Color";
        case EditedColour::BackgroundFade:
            return "Edit Background Fade Color";
    }
    return "Edit Light Color";
}

SaverInput::SaverInput(SaverLinks links, std::function<void()> exitScreensaver)
    : m_links(links), m_exit(std::move(exitScreensaver)) {}

// MouseMove compares positions with the pin, and PanZoomTick measures the cursor's offset from it.
void SaverInput::SetPin(int x, int y) {
    m_pinX = x;
    m_pinY = y;
}

// Edits and keys below branch on this runtime scene variant.
int SaverInput::DisplayMode() const {
    return platform::GetRuntime().sceneVariant;
}

// With an aquarium, its own mirror state decides; without one, the flag toggled by key C does.
bool SaverInput::Mirrored() const {
    return m_links.aquarium->Exists() ? m_links.aquarium->Mirrored() : m_mirrored;
}

bool SaverInput::AquariumWithTransition() const {
    return m_links.aquarium->Exists() && m_links.aquarium->PresetTransitionRunning();
}

// A close ends the screensaver unless a preset transition of the aquarium
// runs. (A scene without an aquarium has no transition, so its screensaver
// can always be closed.)
bool SaverInput::MayClose() const {
    return !AquariumWithTransition();
}

void SaverInput::Exit() {
    if (m_exit) {
        m_exit();
    }
}

// Replaces any message being shown; Advance counts its seconds down.
void SaverInput::Show(std::string text, float seconds) {
    m_message.text = std::move(text);
    m_message.secondsLeft = seconds;
}

void SaverInput::MouseMove(int x, int y) {
    // A move counts as pinned when x + y equals the pin's sum. So a move from a pin at (100, 100)
    // to (101, 99) also counts as pinned and adds no activity.
    const bool pinned = x + y == m_pinX + m_pinY;
    if (!pinned) {
        m_activity += 1.0f;
    }
    // Movement while the aquarium blends its presets brings the preset back
    // and holds the exit off.
    if (AquariumWithTransition()) {
        if (!pinned) {
            m_links.aquarium->TransitionBack();
        }
        m_activity = -5.0f;
    }
}

// Returns whether the close went ahead; it is refused while an aquarium preset transition runs.
bool SaverInput::CloseRequested() {
    if (!MayClose()) {
        return false;
    }
    Exit();
    return true;
}

void SaverInput::AfterMessage() {
    // Activity decays on each call. Only when it stays above kExitActivity, exit-on-mouse is set
    // and the display mode is below 5 may the screensaver close. An aquarium fade at or above
    // kFadeHold still holds it open, and CloseRequested also refuses during a preset transition.
    m_activity *= kActivityDecay;
    if (m_activity <= kExitActivity || !m_links.settings->ExitOnMouse() || DisplayMode() >= 5) {
        return;
    }
    const SaverAquarium& aquarium = *m_links.aquarium;
    const bool fadeHolds =
        aquarium.Exists() && aquarium.FadeRunning() && aquarium.FadeLevel() >= kFadeHold;
    if (!fadeHolds) {
        CloseRequested();
    }
}

// With an aquarium, every key first calls TransitionBack. First-table keys act even during a
// preset transition. During one, keys outside the first table are ignored rather than exiting.
void SaverInput::KeyDown(SaverKey key) {
    if (m_links.aquarium->Exists()) {
        m_links.aquarium->TransitionBack();
    }
    if (FirstTable(key)) {
        return;
    }
    if (AquariumWithTransition()) {
        return;
    }
    if (!SecondTable(key)) {
        Exit();
    }
}

// Does nothing until the settings are loaded. The new volume is truncated to a whole number and
// kept only if strictly between 0 and 65280, so a step reaching either end leaves the volume as it
// was. The music follows only when sound is not muted, and the message always shows the resulting
// volume. For example, from 64512 a Q press would give 65280, which is refused, and 64512 / 255 *
// 0.39215687 ≈ 99.2 goes to ShownPercent.
void SaverInput::StepVolume(float step) {
    SaverSettings& settings = *m_links.settings;
    if (!settings.Loaded()) {
        return;
    }
    const float stepped = static_cast<float>(static_cast<int>(settings.Volume() + step));
    if (stepped > 0.0f && stepped < kVolumeTop) {
        settings.SetVolume(stepped);
        if (!settings.SoundMuted()) {
            m_links.music->SetVolume(stepped);
        }
    }
    const float percent = settings.Volume() / 255.0f * 0.39215687f;
    Show(Format("%s: %d%%", "Sound Volume", ShownPercent(percent)));
}

bool SaverInput::FirstTable(SaverKey key) {
    SaverAquarium& aquarium = *m_links.aquarium;
    SaverSettings& settings = *m_links.settings;
    // A digit key selects the preset numbered by its offset from Digit1 plus one. The key is
    // consumed even when the settings are not loaded.
    if (key >= SaverKey::Digit1 && key <= SaverKey::Digit9) {
        const int n = static_cast<int>(key) - static_cast<int>(SaverKey::Digit1) + 1;
        if (settings.Loaded()) {
            settings.SelectPreset(n);
            if (aquarium.Exists()) {
                aquarium.TransitionTo(n);
            }
            char text[64];
            std::snprintf(text, sizeof text, "%s%d", "Settings Preset #", n);
            Show(text);
        }
        return true;
    }
    switch (key) {
        case SaverKey::A:
            StepVolume(-kVolumeStep);
            return true;
        case SaverKey::Q:
            StepVolume(kVolumeStep);
            return true;
        // Muting sets the music volume to 0 and leaves the stored volume as it is, so unmuting
        // restores it.
        case SaverKey::Z:
            if (settings.Loaded()) {
                const bool muted = !settings.SoundMuted();
                settings.SetSoundMuted(muted);
                m_links.music->SetVolume(muted ? 0.0f : settings.Volume());
                Show(muted ? "Sounds OFF" : "Sounds ON");
            }
            return true;
        // Without an aquarium, the camera aspects are flipped and the local flag tracks the state
        // that Mirrored reports.
        case SaverKey::C:
            if (aquarium.Exists()) {
                aquarium.ToggleMirror();
            } else {
                FlipCameraAspects();
                m_mirrored = !m_mirrored;
            }
            return true;
        // Tank changes are refused while an aquarium fade runs at or above kFadeHold. M passes +1
        // and N passes -1 to ChooseTank, and the aquarium starts its switch only when ChooseTank
        // returns true.
        case SaverKey::M:
        case SaverKey::N:
            if (aquarium.Exists() && aquarium.FadeRunning() && aquarium.FadeLevel() >= kFadeHold) {
                return true;
            }
            if (settings.ChooseTank(key == SaverKey::M ? 1 : -1) && aquarium.Exists()) {
                aquarium.StartTankSwitch();
            }
            return true;
        case SaverKey::V:
            if (aquarium.Exists()) {
                aquarium.NextBackgroundMode();
            }
            return true;
        // Y is consumed with no action, so it neither edits nor exits.
        case SaverKey::Y:
            return true;
        case SaverKey::F1:
            if (aquarium.Exists()) {
                aquarium.ToggleHelp();
                // Records "shlp" as 1 in the settings store whenever help is toggled with an
                // aquarium.
                platform::WriteSettingInt("shlp", 1);
            }
            return true;
        default:
            return false;
    }
}

void SaverInput::SetPan(float pan) {
    m_pan = pan;
    scene::GetSceneRuntime().viewOffset = pan;
}

void SaverInput::PresetEdited() {
    if (m_links.aquarium->Exists()) {
        m_links.aquarium->PresetChanged();
    }
}

// Adds step to one preset word, brings the result back into that word's range and shows its
// percent; words not listed here change nothing. Flow speed, caustic brightness and intensity are
// reset rather than clamped when they leave their range. For example, flow speed 2.05 + 0.09 =
// 2.14 exceeds 2.1 and becomes 1.36, shown as (1.36 - 0.12) * 50.505 ≈ 62%.
void SaverInput::EditWord(int word, float step) {
    SaverSettings& settings = *m_links.settings;
    if (!settings.Loaded()) {
        return;
    }
    const int mode = DisplayMode();
    float value = settings.PresetWord(word) + step;
    const char* name = "";
    const char* format = "%s:  %d%%";
    float percent = 0.0f;
    float fullFrom = 98.0f;
    switch (word) {
        case preset::kFlowSpeed:
            if (value < 0.12f || value > 2.1f) {
                value = 1.36f;
            }
            name = "Water Flow Speed";
            percent = (value - 0.12f) * 50.505f;
            // Speeds under 5% show as 0%.
            if (percent < 5.0f) {
                percent = 0.0f;
            }
            break;
        case preset::kHaze:
            name = "Fog";
            // In display mode 3 or above, fog runs from 0 to 0.5 and shows value * 200, reading
            // 100% from 96. Below mode 3 it runs from 0 to 1 and shows inverted, so 0.25 shows
            // 75%.
            if (mode >= 3) {
                value = std::clamp(value, 0.0f, 0.5f);
                percent = value * 200.0f;
                fullFrom = 96.0f;
            } else {
                value = std::clamp(value, 0.0f, 1.0f);
                percent = 100.0f - value * 100.0f;
            }
            break;
        case preset::kCausticBrightness:
            name = "Caustics Light Intensity";
            // Only mode 3 has the wider range; leaving the range jumps to just above its lower end
            // (0.13 or 0.06).
            if (mode == 3) {
                if (value < 0.12f || value > 1.0f) {
                    value = 0.13f;
                }
                percent = (value - 0.12f) * 113.64f;
            } else {
                if (value < 0.05f || value > 0.4f) {
                    value = 0.06f;
                }
                percent = (value - 0.05f) * 285.71f;
                fullFrom = 94.0f;
            }
            break;
        case preset::kSaturation:
            value = std::clamp(value, 0.0f, 1.0f);
            name = "Saturation of Light Color";
            percent = value * 100.0f;
            break;
        case preset::kIntensity:
            if (value < 0.17f || value > 1.0f) {
                value = 0.17f;
            }
            name = "Light Intensity";
            percent = (value - 0.17f) * 120.48f;
            break;
        default:
            return;
    }
    settings.SetPresetWord(word, value);
    PresetEdited();
    Show(Format(format, name, ShownPercent(percent, fullFrom)));
}

// Edits one channel, the key's offset from Pad4 or Pad7, of the colour chosen with keypad
// multiply. Each colour starts at its own preset word, and each channel is clamped to 0..1.
void SaverInput::EditColour(int channel, float step) {
    SaverSettings& settings = *m_links.settings;
    if (!settings.Loaded()) {
        return;
    }
    int first = preset::kLightColour;
    if (m_edited == EditedColour::Fog) {
        first = preset::kFogColour;
    } else if (m_edited == EditedColour::BackgroundFade) {
        first = preset::kFadeColour;
    }
    const int word = first + channel;
    settings.SetPresetWord(word, std::clamp(settings.PresetWord(word) + step, 0.0f, 1.0f));
    PresetEdited();
    Show(EditedColourName(m_edited));
}

bool SaverInput::SecondTable(SaverKey key) {
    SaverSettings& settings = *m_links.settings;
    switch (key) {
        // Space is not handled, so KeyDown treats it as an exit key.
        case SaverKey::Space:
            return false;
        case SaverKey::Left:
        // Passing ±0.2 snaps the pan to ±0.19, so at the edge 0.19 + 0.02 = 0.21 becomes 0.19
        // again.
        case SaverKey::Right: {
            float pan = m_pan + (key == SaverKey::Left ? -kPanStep : kPanStep);
            if (pan > kPanLimit) {
                pan = kPanBack;
            } else if (pan < -kPanLimit) {
                pan = -kPanBack;
            }
            SetPan(pan);
            return true;
        }
        case SaverKey::D:
        case SaverKey::E:
            EditWord(preset::kFlowSpeed, key == SaverKey::D ? -0.09f : 0.09f);
            return true;
        case SaverKey::F:
        case SaverKey::R:
            EditWord(preset::kHaze, key == SaverKey::F ? -0.02f : 0.02f);
            return true;
        case SaverKey::O:
        case SaverKey::P:
            if (settings.Loaded()) {
                // O raises contrast and P lowers it. Reaching 0 or 2 resets it to 1, and the
                // message passes value * 50 to ShownPercent, so 1.0 gives 50.
                float value = settings.Contrast() + (key == SaverKey::O ? 0.02f : -0.02f);
                if (value >= 2.0f || value <= 0.0f) {
                    value = 1.0f;
                }
                settings.SetContrast(value);
                PresetEdited();
                Show(Format("%s: %d%%", "Contrast", ShownPercent(value * 50.0f)));
            }
            return true;
        case SaverKey::S:
        case SaverKey::W:
            EditWord(preset::kCausticBrightness, key == SaverKey::S ? -0.02f : 0.02f);
            return true;
        case SaverKey::Pad0:
        case SaverKey::Pad1:
            EditWord(preset::kSaturation, key == SaverKey::Pad0 ? -0.02f : 0.02f);
            return true;
        case SaverKey::Pad2:
        case SaverKey::Pad3:
            // Resets the current preset when the settings are loaded; the key is consumed either
            // way.
            if (settings.Loaded()) {
                settings.ResetCurrentPreset();
                PresetEdited();
                Show("Reset Settings");
            }
            return true;
        case SaverKey::Pad4:
        case SaverKey::Pad5:
        case SaverKey::Pad6:
            EditColour(static_cast<int>(key) - static_cast<int>(SaverKey::Pad4), -0.03f);
            return true;
        case SaverKey::Pad7:
        case SaverKey::Pad8:
        case SaverKey::Pad9:
            EditColour(static_cast<int>(key) - static_cast<int>(SaverKey::Pad7), 0.03f);
            return true;
        case SaverKey::PadMultiply: {
            const int mode = DisplayMode();
            // The edited colour cycles light, fog, background fade only in display modes 3, 5 and
            // 6; elsewhere the key is consumed and does nothing.
            if (mode == 3 || mode == 5 || mode == 6) {
                m_edited = m_edited == EditedColour::Light ? EditedColour::Fog
                           : m_edited == EditedColour::Fog ? EditedColour::BackgroundFade
                                                           : EditedColour::Light;
                Show(EditedColourName(m_edited));
            }
            return true;
        }
        case SaverKey::PadPlus:
        case SaverKey::PadMinus:
            EditWord(preset::kIntensity, key == SaverKey::PadPlus ? 0.012f : -0.012f);
            return true;
        default:
            return false;
    }
}

// Restores pan and zoom from the settings and clears any velocity or zoom hint left over.
void SaverInput::LoadPanZoom() {
    const PanZoom stored = m_links.settings->StoredPanZoom();
    SetPan(stored.pan);
    m_zoom = stored.zoom;
    m_panVelocity = 0.0f;
    m_zoomVelocity = 0.0f;
    m_zoomHint = false;
}

// Acts only with an aquarium in background mode 3; otherwise returns false. Cursor offsets from
// the pin feed velocities that decay by 0.85 each tick. For example, from rest a 100-pixel offset
// to the right gives a pan velocity of 0.085 and lowers the pan by 0.0085, raising it instead when
// mirrored. The zoom is clamped to 0..1. The pan is limited to ±0.185 × zoom when the aquarium's
// views differ, and to 0 otherwise. Both values are stored in the settings, and the result reports
// display mode above 4.
bool SaverInput::PanZoomTick(int cursorX, int cursorY) {
    SaverAquarium& aquarium = *m_links.aquarium;
    if (!aquarium.Exists() || aquarium.BackgroundMode() != 3) {
        return false;
    }
    const int mode = DisplayMode();
    const float dx = static_cast<float>(cursorX - m_pinX);
    const float dy = static_cast<float>(cursorY - m_pinY);
    const bool putBack = mode > 4;
    // In modes 5 and up, a negative stored zoom starts a hint: the message shows and zoom starts
    // at 1. Each tick then shrinks it by 3% plus 0.003 until it reaches 0, while cursor moves
    // still act on it.
    if (mode >= 5 && m_zoom < 0.0f) {
        Show("Move mouse to zoom in/out.", kZoomHintSeconds);
        m_zoom = 1.0f;
        m_zoomHint = true;
    }
    if (m_zoomHint) {
        m_zoom -= m_zoom * 0.03f + 0.003f;
        if (m_zoom <= 0.0f) {
            m_zoom = 0.0f;
            m_zoomHint = false;
        }
    }
    m_panVelocity = (dx * 0.001f + m_panVelocity) * 0.85f;
    m_zoomVelocity = (dy * 0.001f + m_zoomVelocity) * 0.85f;
    const float side = Mirrored() ? -1.0f : 1.0f;
    float pan = m_pan - side * m_panVelocity * 0.1f;
    m_zoom = std::clamp(m_zoom - m_zoomVelocity, 0.0f, 1.0f);
    const float room = aquarium.ViewsDiffer() ? kPanRoom * m_zoom : 0.0f;
    SetPan(std::clamp(pan, -room, room));
    aquarium.SetPanZoom(m_zoom);
    m_links.settings->StorePanZoom(m_pan, m_zoom);
    return putBack;
}

void SaverInput::Advance(float frameStep) {
    // Counts the message's remaining seconds down by frameStep, so the count may end slightly
    // below zero.
    if (m_message.secondsLeft > 0.0f) {
        m_message.secondsLeft -= frameStep;
    }
}

}  // namespace app
