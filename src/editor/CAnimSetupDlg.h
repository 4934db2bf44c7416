#pragma once
// "Anim Setup" (template 175, modal): keys per second ("Keys/Sec" 1171, shown
// "%d"), the playing clock's length in seconds ("Secs" 1172, "%.2f") and its
// play mode ("Once" 1220, "Loop" 1221, "Ping Pong" 1222). "OK" stores the
// mode (the radio's id - 1219), keys per second limited to 1 ... 100 and the
// length limited to 0.1 ... 32000.

#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace anim {
class Clock;
}

namespace editor {

class CAnimSetupDlg : public QDialog {
    Q_OBJECT

public:
    // keysPerSecond: the value the keys-per-second field edits; clock: the
    // playing clock. Not owned.
    CAnimSetupDlg(float& keysPerSecond, anim::Clock& clock, QWidget* parent);

    void accept() override;

private:
    float& m_keysPerSecond;  // Not owned.
    anim::Clock& m_clock;    // Not owned.
    QLineEdit* m_keys;
    QLineEdit* m_seconds;
    QRadioButton* m_modes[3];
};

}  // namespace editor
