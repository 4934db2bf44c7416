/*
 * Edits a keys-per-second value and the playing clock's length and mode in a modal form. The
 * constructor fills the fields from the current values, and accept writes them back clamped;
 * Cancel leaves both untouched.
 */
#include "editor/CAnimSetupDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <string>

#include "anim/Clock.h"
#include "editor/EditorIds.h"
#include "editor/NumericField.h"

namespace editor {

namespace {

constexpr int kKeys = 1171;
constexpr int kSeconds = 1172;
constexpr int kFirstMode = 1220;
constexpr int kModeBase = 1219;
constexpr int kMinKeys = 1;
constexpr int kMaxKeys = 100;
constexpr float kMinLength = 0.1f;
constexpr float kMaxLength = 32000.0f;

// The text as an integer ("%d" read back); 0 when it is none.
int ReadInteger(const QLineEdit& field) {
    // A leading '+' is skipped before parsing. Text with no leading digits leaves 0, and
    // characters after the digits are ignored, so "12x" reads as 12.
    const std::string text = field.text().trimmed().toStdString();
    int value = 0;
    std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), text.data() + text.size(),
                    value);
    return value;
}

}  // namespace

CAnimSetupDlg::CAnimSetupDlg(float& keysPerSecond, anim::Clock& clock, QWidget* parent)
    : QDialog(parent), m_keysPerSecond(keysPerSecond), m_clock(clock) {
    setObjectName(ObjectName(Tpl::kAnimSetup));
    setWindowTitle(QStringLiteral("Anim Setup"));
    // The value is shown truncated, so 2.7 displays as 2.
    m_keys = new QLineEdit(QString::number(static_cast<int>(keysPerSecond)), this);
    m_keys->setObjectName(ObjectName(kKeys));
    m_seconds = new QLineEdit(QString::number(static_cast<double>(clock.Length()), 'f', 2), this);
    m_seconds->setObjectName(ObjectName(kSeconds));
    const char* names[] = {"Once", "Loop", "Ping Pong"};
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Keys/Sec"), m_keys);
    form->addRow(QStringLiteral("Secs"), m_seconds);
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = new QRadioButton(QString::fromLatin1(names[i]), this);
        m_modes[i]->setObjectName(ObjectName(kFirstMode + i));
        form->addRow(m_modes[i]);
    }
    // A stored mode outside 1 to 3 checks the nearest radio; for example, 0 checks Once.
    const int mode = std::clamp(clock.Mode(), 1, 3);
    m_modes[mode - 1]->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(ObjectName(1));
    connect(buttons, &QDialogButtonBox::accepted, this, &CAnimSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CAnimSetupDlg::accept() {
    for (int i = 0; i < 3; ++i) {
        if (m_modes[i]->isChecked()) {
            // Radio ids 1220 to 1222 minus 1219 give modes 1, 2 and 3.
            m_clock.SetMode(kFirstMode + i - kModeBase);
        }
    }
    // An unreadable field reads as 0 and becomes 1, and 250 becomes 100.
    m_keysPerSecond = static_cast<float>(std::clamp(ReadInteger(*m_keys), kMinKeys, kMaxKeys));
    // The length uses the same clamp, so 0.05 becomes 0.1.
    m_clock.SetLength(std::clamp(GetFieldValue(*m_seconds), kMinLength, kMaxLength));
    // The base accept runs last, after both values are stored.
    QDialog::accept();
}

}  // namespace editor
