#pragma once
// The colour picker "Palette   " (template 151): one floating window that
// edits one colour with alpha at a time and writes every change back to its
// target at once. The target is a packed colour (alpha, red, green, blue
// from the high byte down), four floats r, g, b, a in 0..1, or a callback
// given the packed colour with an id; after each change the swatch that
// shows the colour in the calling dialog is repainted.
//
// Controls: red 1060, green 1061, blue 1062 (0..255; typed values keep their
// low byte), alpha 1025 (limited to 255) with the slider 1125, the HLS field
// (CColorFieldWnd, named "color", in place of 1063), and hidden hue 1026,
// saturation 1027 and lightness 1028.
//
// The target stays until the next Edit call or Detach: callers whose object
// may go away detach the picker (the main frame does when the scene is put
// back, its materials are replaced or a tree item leaves). A change that
// leaves the target's value as it is writes nothing.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLineEdit;
class QSlider;

namespace editor {

class CColorFieldWnd;

class CColorPickerDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "Palette   ";

    // Gets the packed colour (alpha in the high byte) of every change.
    using ColourCallback = std::function<void(int32_t id, uint32_t argb)>;
    // Runs just before a packed or float target is written (an edit step).
    using BeforeChange = std::function<void()>;

    explicit CColorPickerDlg(QWidget* owner);

    // Each makes its target the only one, shows the window and gives it the
    // focus. The packed and float forms only show the colour; the callback
    // form also delivers it at once.
    void EditPackedColour(uint32_t* colour, QWidget* swatch, BeforeChange before = {});
    void EditFloatColour(float* colour, QWidget* swatch, BeforeChange before = {});
    // The swatch the next EditColourCallback repaints.
    void SetSwatch(QWidget* swatch) { m_swatch = swatch; }
    void EditColourCallback(int32_t id, ColourCallback callback, uint32_t argb);
    // Later changes go nowhere until the next Edit call.
    void Detach();
    bool HasTarget() const { return m_target != Target::None; }

    // The colour shown, packed (alpha << 24 | red << 16 | green << 8 | blue).
    uint32_t Packed() const;
    CColorFieldWnd& Field() { return *m_field; }

signals:
    // A change gesture ended (a button released, a field left, another
    // target): the next change starts a new edit step.
    void gestureEnded();

private:
    enum class Target { None, Packed, Float, Callback };

    void Retarget(Target target);
    void Start(uint32_t argb);
    void OnFieldChanged();
    void ShowValues();
    void Deliver();
    void OnRgbEdited();
    void OnAlphaEdited();
    int32_t Alpha() const;

    CColorFieldWnd* m_field;
    QLineEdit* m_red;
    QLineEdit* m_green;
    QLineEdit* m_blue;
    QLineEdit* m_alpha;
    QSlider* m_slider;
    QLineEdit* m_hue;
    QLineEdit* m_saturation;
    QLineEdit* m_lightness;

    Target m_target = Target::None;
    uint32_t* m_packed = nullptr;  // Not owned.
    float* m_floats = nullptr;     // Not owned.
    ColourCallback m_callback;
    int32_t m_id = 0;
    BeforeChange m_before;
    QPointer<QWidget> m_swatch;
    bool m_suspended = false;
    bool m_writing = false;
};

}  // namespace editor
