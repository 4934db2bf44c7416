#pragma once
// The grid setup (template 153), a modeless child of the main frame: "Enable
// Grid" 1020 switches the grid at once; "Grid Size" 1053 and "Grid Density"
// 1054 (four decimals, the shared numeric fields) and the colour swatch 1062
// are applied by "Apply" 1106 and "OK" 1265 (the density truncated to a
// whole count), which rebuild the grid. Enter or Escape close it without
// applying. Any end of the dialog calls the closed callback, so that "Setup
// Grid" can open it again.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace scene {
class EditorAids;
}

namespace editor {

class CGridSetupDlg : public QDialog {
    Q_OBJECT

public:
    // aids: the settings edited. Not owned.
    CGridSetupDlg(scene::EditorAids& aids, QWidget* parent);

    // Points the colour picker at the grid colour (with the swatch to repaint).
    std::function<void(float* colour, QWidget* swatch)> editColour;
    // The dialog ended (in any way).
    std::function<void()> closed;

    void Apply();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    scene::EditorAids& m_aids;  // Not owned.
    QCheckBox* m_enable;
    QLineEdit* m_size;
    QLineEdit* m_density;
    QWidget* m_swatch;
    bool m_initialised = false;
};

}  // namespace editor
