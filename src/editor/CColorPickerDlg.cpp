/*
 * Runs the colour picker window. The HLS field, the red, green, blue and alpha edits and the alpha
 * slider all describe one colour, and Deliver writes that colour to the current target. Field
 * signals, slider moves and alpha typing pass through OnFieldChanged, which refreshes the edits
 * with ShowValues and then delivers. Typed RGB values go back through the field's SetColour, so
 * the field holds the colour. m_writing marks the picker's own writes so its handlers ignore them,
 * and m_suspended holds back delivery while an Edit call shows a new target's colour.
 */
#include "editor/CColorPickerDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <algorithm>

#include "editor/CColorFieldWnd.h"
#include "editor/EditorIds.h"
#include "editor/HlsColour.h"
#include "platform/Colour.h"

namespace editor {

namespace {

constexpr int kRed = 1060;
constexpr int kGreen = 1061;
constexpr int kBlue = 1062;
constexpr int kAlpha = 1025;
constexpr int kSlider = 1125;
constexpr int kField = 1063;
constexpr int kHue = 1026;
constexpr int kSaturation = 1027;
constexpr int kLightness = 1028;

// 88 x 69 dialog units.
constexpr QSize kFieldSize(176, 140);

QLineEdit* NumberEdit(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(ObjectName(id));
    edit->setMaxLength(8);
    edit->setFixedWidth(44);
    return edit;
}

// The edit read as a whole number; 0 for text that is none.
int32_t ReadNumber(const QLineEdit& edit) {
    // Empty text, letters or a number out of int range make toInt fail, and each of these gives 0;
    // spaces around the number are trimmed first.
    bool ok = false;
    const int32_t value = edit.text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Writes a number into an edit unless it is being typed in and already reads as that number.
void ShowNumber(QLineEdit& edit, int32_t value) {
    // A focused edit reading "007" or " 7" for the value 7 keeps its text, so a number being typed
    // is not rewritten under the cursor; an unfocused edit is brought to the plain number.
    if (edit.hasFocus() && ReadNumber(edit) == value) {
        return;
    }
    const QString text = QString::number(value);
    if (edit.text() != text) {
        edit.setText(text);
    }
}

}  // namespace

CColorPickerDlg::CColorPickerDlg(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(ObjectName(Tpl::kColourPicker));
    setWindowTitle(QString::fromLatin1(kCaption));

    m_field = new CColorFieldWnd(this);
    m_field->setObjectName(ObjectName(kField));
    m_field->setFixedSize(kFieldSize);
    m_red = NumberEdit(this, kRed);
    m_green = NumberEdit(this, kGreen);
    m_blue = NumberEdit(this, kBlue);
    m_alpha = NumberEdit(this, kAlpha);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(ObjectName(kSlider));
    m_slider->setRange(0, 255);
    m_slider->setPageStep(16);
    m_hue = new QLineEdit(this);
    m_hue->setObjectName(ObjectName(kHue));
    m_saturation = new QLineEdit(this);
    m_saturation->setObjectName(ObjectName(kSaturation));
    m_lightness = new QLineEdit(this);
    m_lightness->setObjectName(ObjectName(kLightness));
    for (QLineEdit* hidden : {m_hue, m_saturation, m_lightness}) {
        hidden->hide();
    }

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(3);
    // The field spans rows 0 to 4 of column 0, and the labelled edits take rows 0 to 3 of columns
    // 1 and 2. Row 4 takes any spare height, and the slider runs under all three columns in row 5.
    // The window is then fixed at that layout's size.
    layout->addWidget(m_field, 0, 0, 5, 1);
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Red", m_red}, {"Green", m_green}, {"Blue", m_blue}, {"Alpha", m_alpha}};
    int row = 0;
    for (const auto& [label, edit] : rows) {
        layout->addWidget(new QLabel(QString::fromLatin1(label), this), row, 1);
        layout->addWidget(edit, row, 2);
        ++row;
    }
    layout->setRowStretch(4, 1);
    layout->addWidget(m_slider, 5, 0, 1, 3);
    setFixedSize(sizeHint());

    // A press and every drag step take the same path, so each step is shown and delivered alike.
    connect(m_field, &CColorFieldWnd::set, this, &CColorPickerDlg::OnFieldChanged);
    connect(m_field, &CColorFieldWnd::dragged, this, &CColorPickerDlg::OnFieldChanged);
    for (QLineEdit* edit : {m_red, m_green, m_blue}) {
        // textEdited comes only from typing, not from setText, so ShowValues's writes do not come
        // back here.
        connect(edit, &QLineEdit::textEdited, this, &CColorPickerDlg::OnRgbEdited);
    }
    connect(m_alpha, &QLineEdit::textEdited, this, &CColorPickerDlg::OnAlphaEdited);
    for (QLineEdit* edit : {m_red, m_green, m_blue, m_alpha}) {
        connect(edit, &QLineEdit::editingFinished, this, &CColorPickerDlg::gestureEnded);
    }
    // Start and OnAlphaEdited set the slider inside m_writing, so only a user's move copies the
    // value into the alpha edit and delivers it.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_writing) {
            return;
        }
        m_alpha->setText(QString::number(value));
        OnFieldChanged();
    });
    connect(m_slider, &QSlider::sliderReleased, this, &CColorPickerDlg::gestureEnded);
    connect(m_field, &CColorFieldWnd::released, this, &CColorPickerDlg::gestureEnded);
    hide();
}

void CColorPickerDlg::Retarget(Target target) {
    // Emitted before the target changes, so a gesture on the old target ends before anything
    // reaches the new one.
    emit gestureEnded();
    m_target = target;
    m_packed = nullptr;
    m_floats = nullptr;
    m_callback = {};
    m_before = {};
    m_id = 0;
}

void CColorPickerDlg::Detach() {
    Retarget(Target::None);
    m_swatch = nullptr;
}

// m_writing stops the slider's valueChanged from rewriting the alpha edit and delivering. Example:
// 0x80FF0000 puts 128 in the slider and the alpha edit. SetColour then emits set, which delivers
// through OnFieldChanged unless m_suspended is on.
void CColorPickerDlg::Start(uint32_t argb) {
    m_writing = true;
    m_slider->setRange(0, 255);
    m_slider->setValue(static_cast<int>(argb >> 24));
    m_alpha->setText(QString::number(argb >> 24));
    m_writing = false;
    m_field->SetColour(WindowsColour(argb >> 16, argb >> 8, argb));
    show();
    raise();
    activateWindow();
    setFocus();
}

void CColorPickerDlg::EditPackedColour(uint32_t* colour, QWidget* swatch, BeforeChange before) {
    Retarget(Target::Packed);
    m_packed = colour;
    m_before = std::move(before);
    m_swatch = swatch;
    // With m_suspended on, Start's set signal only moves the field. ShowValues then fills the
    // edits, and nothing is written to the target and before does not run until a later change.
    m_suspended = true;
    Start(colour != nullptr ? *colour : 0);
    ShowValues();
    m_suspended = false;
}

void CColorPickerDlg::EditFloatColour(float* colour, QWidget* swatch, BeforeChange before) {
    Retarget(Target::Float);
    m_floats = colour;
    m_before = std::move(before);
    m_swatch = swatch;
    m_suspended = true;
    Start(colour != nullptr ? platform::PackColour(colour[0], colour[1], colour[2], colour[3]) : 0);
    ShowValues();
    m_suspended = false;
}

void CColorPickerDlg::EditColourCallback(int32_t id, ColourCallback callback, uint32_t argb) {
    // The swatch given by SetSwatch is carried across Retarget. m_suspended stays off, so Start's
    // SetColour delivers argb to the new callback at once.
    QPointer<QWidget> swatch = m_swatch;
    Retarget(Target::Callback);
    m_id = id;
    m_callback = std::move(callback);
    m_swatch = swatch;
    Start(argb);
}

int32_t CColorPickerDlg::Alpha() const {
    // Text that is no number counts as 0, and the result is held in 0..255: "300" gives 255 and
    // "-5" gives 0.
    return std::clamp(ReadNumber(*m_alpha), 0, 255);
}

uint32_t CColorPickerDlg::Packed() const {
    const uint32_t colour = m_field->Colour();
    return static_cast<uint32_t>(Alpha()) << 24 | RedOf(colour) << 16 | GreenOf(colour) << 8 |
           BlueOf(colour);
}

void CColorPickerDlg::ShowValues() {
    const uint32_t colour = m_field->Colour();
    m_writing = true;
    ShowNumber(*m_red, static_cast<int32_t>(RedOf(colour)));
    ShowNumber(*m_green, static_cast<int32_t>(GreenOf(colour)));
    ShowNumber(*m_blue, static_cast<int32_t>(BlueOf(colour)));
    m_hue->setText(QString::number(m_field->Hue()));
    m_saturation->setText(QString::number(m_field->Saturation()));
    m_lightness->setText(QString::number(m_field->Lightness()));
    m_writing = false;
}

void CColorPickerDlg::OnFieldChanged() {
    if (m_suspended) {
        return;
    }
    ShowValues();
    Deliver();
}

void CColorPickerDlg::Deliver() {
    // Callback targets receive every change, even a repeat of the same colour. Packed and float
    // targets are written, and before run, only when the value differs, so an unchanged value adds
    // no edit step.
    const uint32_t packed = Packed();
    switch (m_target) {
        case Target::None:
            return;
        case Target::Callback:
            if (m_callback) {
                m_callback(m_id, packed);
            }
            break;
        case Target::Packed:
            if (m_packed == nullptr || *m_packed == packed) {
                return;
            }
            if (m_before) {
                m_before();
            }
            *m_packed = packed;
            break;
        case Target::Float: {
            if (m_floats == nullptr) {
                return;
            }
            const platform::ColourF c = platform::UnpackColour(packed);
            const float values[4] = {c.r, c.g, c.b, c.a};
            if (std::equal(values, values + 4, m_floats)) {
                return;
            }
            if (m_before) {
                m_before();
            }
            std::copy(values, values + 4, m_floats);
            break;
        }
    }
    if (m_swatch != nullptr) {
        m_swatch->repaint();
    }
}

void CColorPickerDlg::OnRgbEdited() {
    if (m_writing) {
        return;
    }
    // The typed channels go into the field, whose set signal runs OnFieldChanged: the other edits
    // are refreshed and the colour is delivered, while the focused edit keeps its text as long as
    // it reads as the field's value.
    m_field->SetColour(WindowsColour(static_cast<uint32_t>(ReadNumber(*m_red)),
                                     static_cast<uint32_t>(ReadNumber(*m_green)),
                                     static_cast<uint32_t>(ReadNumber(*m_blue))));
}

void CColorPickerDlg::OnAlphaEdited() {
    if (m_writing) {
        return;
    }
    // m_writing stops the slider handler from writing the alpha edit back while it is typed in.
    // Values above 255 move the slider to 255, and the slider's range holds negative values at 0.
    m_writing = true;
    m_slider->setValue(std::min(ReadNumber(*m_alpha), 255));
    m_writing = false;
    OnFieldChanged();
}

}  // namespace editor
