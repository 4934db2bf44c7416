#pragma once
// A colour swatch of a dialog: a small sunken box painted with the colour it
// shows now (asked for at each paint), which opens the colour picker when
// clicked. Carries its control id as object name.

#include <QColor>
#include <QFrame>
#include <functional>

namespace editor {

class ColourSwatch : public QFrame {
    Q_OBJECT

public:
    ColourSwatch(int id, QWidget* parent);

    // The colour to paint; an invalid colour (or none) leaves the box empty.
    std::function<QColor()> colour;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace editor
