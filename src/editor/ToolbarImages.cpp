/*
 * Paints the animation toolbar's nine pictures with QPainter into one 216 x 24 RGB strip on the
 * button-face colour, one 24 x 24 cell per picture index. ToolbarBitmap builds the strip;
 * ToolbarImage copies one cell out of a strip built once and kept for the rest of the run.
 */
#include "editor/ToolbarImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace editor {

namespace {

// Opaque ARGB (alpha ff); the strip has no alpha channel, so this is the background every cell
// starts from.
constexpr QRgb kFace = 0xffd4d0c8;  // the button face the images sit on
const QColor kInk(30, 40, 90);

// Every triangle spans rows 6 to 18 with its tip on row 12, the cell's middle; pointsRight puts
// the tip at right, otherwise at left.
void Triangle(QPainter& painter, double left, double right, bool pointsRight) {
    QPolygonF shape;
    if (pointsRight) {
        shape << QPointF(left, 6) << QPointF(right, 12) << QPointF(left, 18);
    } else {
        shape << QPointF(right, 6) << QPointF(left, 12) << QPointF(right, 18);
    }
    painter.drawPolygon(shape);
}

// A 2.5 x 12 bar over the same rows as the triangles, so bars and triangle bases line up.
void Bar(QPainter& painter, double x) {
    painter.drawRect(QRectF(x, 6, 2.5, 12));
}

// Coordinates are local to one 24 x 24 cell; an index with no case draws nothing and leaves the
// plain face.
void DrawImage(QPainter& painter, int index) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    switch (index) {
        case 0:  // first key: |<<
            Bar(painter, 4);
            Triangle(painter, 7, 13, false);
            Triangle(painter, 13, 19, false);
            break;
        case 1:  // previous key: <|
            Triangle(painter, 7, 15, false);
            Bar(painter, 16);
            break;
        case 2:  // play once: >
            painter.setBrush(QColor(20, 110, 30));
            Triangle(painter, 8, 18, true);
            break;
        case 3:  // stop / continue
            painter.drawRect(QRectF(7, 7, 10, 10));
            break;
        case 4:  // next key: |>
            Bar(painter, 6);
            Triangle(painter, 9, 17, true);
            break;
        case 5:  // last key: >>|
            Triangle(painter, 5, 11, true);
            Triangle(painter, 11, 17, true);
            Bar(painter, 17.5);
            break;
        case 6:  // record, off: a dark ring
            painter.setPen(QPen(QColor(90, 20, 20), 2));
            painter.setBrush(QColor(150, 110, 110));
            painter.drawEllipse(QPointF(12, 12), 6, 6);
            break;
        case 7: {  // loop: a circular arrow
            painter.setPen(QPen(kInk, 2));
            painter.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree: from 30 degrees for 300 degrees, leaving a
            // 60-degree gap on the right, near which the arrowhead is drawn.
            painter.drawArc(QRectF(6, 6, 12, 12), 30 * 16, 300 * 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(kInk);
            QPolygonF head;
            head << QPointF(17, 4) << QPointF(20, 10) << QPointF(13, 9);
            painter.drawPolygon(head);
            break;
        }
        case 8:  // record, on: a bright red disc
            painter.setPen(QPen(QColor(120, 0, 0), 1));
            painter.setBrush(QColor(235, 20, 20));
            painter.drawEllipse(QPointF(12, 12), 7, 7);
            break;
        default:
            break;
    }
}

}  // namespace

QImage ToolbarBitmap() {
    QImage strip(kToolbarImageSize * kToolbarImageCount, kToolbarImageSize, QImage::Format_RGB888);
    strip.fill(kFace);
    QPainter painter(&strip);
    // Antialiasing spreads edges into neighbouring pixels; the clip below keeps that inside each
    // cell.
    painter.setRenderHint(QPainter::Antialiasing);
    for (int index = 0; index < kToolbarImageCount; ++index) {
        // save and restore undo the translation and clip, so each index starts again from the
        // strip's origin.
        painter.save();
        painter.translate(index * kToolbarImageSize, 0);
        painter.setClipRect(0, 0, kToolbarImageSize, kToolbarImageSize);
        DrawImage(painter, index);
        painter.restore();
    }
    return strip;
}

QImage ToolbarImage(int index) {
    // Built on the first call and reused afterwards; each call returns a copy of one cell, so a
    // caller may change it freely.
    static const QImage strip = ToolbarBitmap();
    return strip.copy(index * kToolbarImageSize, 0, kToolbarImageSize, kToolbarImageSize);
}

}  // namespace editor
