#pragma once
// A docking panel of the main frame holding one child dialog (the docking
// kit's sizing control bar on Qt's dock widgets). It keeps the six sizes of
// the kit: docked at the top or bottom (horizontal), at the left or right
// (vertical), and floating, each a width and a height; they are stored in
// the profile section "<profile>-SCBar-<control id>" as "sizeHorzCX",
// "sizeHorzCY", "sizeVertCX", "sizeVertCY", "sizeFloatCX" and
// "sizeFloatCY".

#include <QDockWidget>
#include <QSize>
#include <string>

namespace editor {

class CPanelBar : public QDockWidget {
    Q_OBJECT

public:
    // title: shown in the panel's caption; controlId: the bar's id (its
    // object name "c<id>"); defaultSize: all six sizes until a dialog is
    // attached or the profile says otherwise.
    CPanelBar(const QString& title, QWidget* parent, QSize defaultSize, int controlId);

    int ControlId() const { return m_controlId; }
    // The child dialog (null before AttachDialog). Owned by the panel.
    QWidget* Dialog() const { return m_dialog; }

    // Takes the dialog as the panel's child and sets all six sizes: width =
    // the dialog's width + 7, height = height, or the dialog's height + 7
    // when height is 0. The dialog fills the panel less 2 pixels each side.
    void AttachDialog(QWidget* dialog, int height);

    QSize HorizontalSize() const { return m_horizontal; }
    QSize VerticalSize() const { return m_vertical; }
    QSize FloatingSize() const { return m_floating; }
    // The size for where the panel sits now.
    QSize CurrentSize() const;
    QSize sizeHint() const override;

    void SaveSizes(const std::string& profile) const;
    // Sizes absent from the profile keep their values.
    void LoadSizes(const std::string& profile);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_controlId;
    QWidget* m_dialog = nullptr;  // Owned through the Qt parent.
    QSize m_horizontal;
    QSize m_vertical;
    QSize m_floating;
};

}  // namespace editor
