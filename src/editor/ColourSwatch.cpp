/*
 * Draws a fixed 30 by 16 sunken frame filled with whatever the colour callback returns at paint
 * time, and emits clicked on a left-button release.
 */
#include "editor/ColourSwatch.h"

#include <QMouseEvent>
#include <QPainter>

#include "editor/EditorIds.h"

namespace editor {

ColourSwatch::ColourSwatch(int id, QWidget* parent) : QFrame(parent) {
    setObjectName(ObjectName(id));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFixedSize(30, 16);
    setCursor(Qt::PointingHandCursor);
}

void ColourSwatch::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QColor shown = colour ? colour() : QColor();
    if (shown.isValid()) {
        QPainter painter(this);
        // The fill is inset one pixel inside the contents so the sunken border stays visible.
        painter.fillRect(contentsRect().adjusted(1, 1, -1, -1), shown);
    }
}

void ColourSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only if the pointer is still inside the swatch.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

}  // namespace editor
