/*
 * Shows an HLS colour picker. A square runs saturation across and hue down at a fixed lightness of
 * 0.5, a lightness bar to its right shows the current hue and saturation, and a strip below is
 * filled with the picked colour. A press chooses a bar or square drag and emits set, moves emit
 * dragged, and a release emits released. The square image is cached until a resize; the bar is
 * rebuilt whenever hue, saturation or size changes.
 */
#include "editor/CColorFieldWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "editor/HlsColour.h"

namespace editor {

namespace {

constexpr int kMarkerSize = 6;

QRgb Rgb(uint32_t colour) {
    return qRgb(static_cast<int>(RedOf(colour)), static_cast<int>(GreenOf(colour)),
                static_cast<int>(BlueOf(colour)));
}

// A small raised box centred on a point.
void DrawMarker(QPainter& painter, int x, int y) {
    // Lighter top and left edges with darker bottom and right edges make the box look raised.
    const QRect box(x - kMarkerSize / 2, y - kMarkerSize / 2, kMarkerSize, kMarkerSize);
    painter.setPen(Qt::white);
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(Qt::black);
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
    painter.setPen(Qt::gray);
    painter.drawRect(box.adjusted(1, 1, -1, -1));
}

}  // namespace

CColorFieldWnd::CColorFieldWnd(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("color"));
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CColorFieldWnd::SetColour(uint32_t colour) {
    const Hls hls = ColourToHls(colour);
    m_hue = hls.hue;
    m_saturation = hls.saturation;
    m_lightness = hls.lightness;
    // The markers follow the stored components, so a colour set from outside moves them. For
    // example, saturation 0.5 in a 200-wide square puts the marker at x = 100.
    m_markerX = static_cast<int>(SquareWidth() * m_saturation);
    m_markerY = static_cast<int>(SquareHeight() * m_hue);
    m_colour = colour & 0xFFFFFF;
    emit set();
    m_barStale = true;
    update();
}

void CColorFieldWnd::PickSquare(int x, int y, Qt::KeyboardModifiers modifiers, bool limit) {
    const int w = SquareWidth();
    const int h = SquareHeight();
    // Ctrl holds the column (saturation) and Shift holds the row (hue), so a drag can change just
    // one of the two.
    if (modifiers & Qt::ControlModifier) {
        x = m_markerX;
    } else if (limit) {
        // Only drags are clamped, because a press has already been checked against the square.
        x = std::clamp(x, 0, w);
    }
    if (modifiers & Qt::ShiftModifier) {
        y = m_markerY;
    } else if (limit) {
        y = std::clamp(y, 0, h);
    }
    m_markerX = x;
    m_markerY = y;
    // Example: x = 50 in a 200-wide square gives saturation 0.25. A zero size gives 0 instead of
    // dividing by zero.
    m_saturation = w > 0 ? static_cast<double>(x) / w : 0.0;
    m_hue = h > 0 ? static_cast<double>(y) / h : 0.0;
    m_colour = HlsToColour(m_hue, m_lightness, m_saturation);
    m_barStale = true;
}

void CColorFieldWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const int w = SquareWidth();
    const int h = SquareHeight();
    // Presses in the strip below the square, or before the widget has any height, are ignored and
    // start no drag.
    if (at.y() >= h || at.y() < 0 || h <= 0) {
        return;
    }
    // x above the square width selects the bar; x equal to the width still counts as the square.
    if (at.x() > w) {
        m_drag = Drag::Bar;
        m_lightness = static_cast<double>(at.y()) / h;
        m_colour = HlsToColour(m_hue, m_lightness, m_saturation);
    } else {
        m_drag = Drag::Square;
        PickSquare(at.x(), at.y(), event->modifiers(), false);
    }
    emit set();
    update();
}

void CColorFieldWnd::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || m_drag == Drag::None) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const int h = SquareHeight();
    if (h <= 0) {
        return;
    }
    if (m_drag == Drag::Bar) {
        m_lightness = static_cast<double>(std::clamp(at.y(), 0, h)) / h;
        m_colour = HlsToColour(m_hue, m_lightness, m_saturation);
    } else {
        PickSquare(at.x(), at.y(), event->modifiers(), true);
    }
    emit dragged();
    update();
}

void CColorFieldWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_drag = Drag::None;
        emit released();
    }
}

void CColorFieldWnd::resizeEvent(QResizeEvent* /*event*/) {
    // A null image makes paintEvent rebuild the square at the new size.
    m_square = QImage();
    m_barStale = true;
}

void CColorFieldWnd::BuildSquare() {
    // The image is at least 1 x 1, so it stays valid and the divisions never divide by zero on a
    // collapsed widget.
    const int w = std::max(SquareWidth(), 1);
    const int h = std::max(SquareHeight(), 1);
    m_square = QImage(w, h, QImage::Format_RGB32);
    for (int j = 0; j < h; ++j) {
        auto* row = reinterpret_cast<QRgb*>(m_square.scanLine(j));
        for (int i = 0; i < w; ++i) {
            row[i] = Rgb(HlsToColour(static_cast<double>(j) / h, 0.5, static_cast<double>(i) / w));
        }
    }
}

void CColorFieldWnd::BuildBar() {
    const int h = std::max(SquareHeight(), 1);
    m_bar = QImage(kBarWidth, h, QImage::Format_RGB32);
    for (int i = 0; i < h; ++i) {
        const QRgb colour = Rgb(HlsToColour(m_hue, static_cast<double>(i) / h, m_saturation));
        auto* row = reinterpret_cast<QRgb*>(m_bar.scanLine(i));
        std::fill(row, row + kBarWidth, colour);
    }
    m_barStale = false;
}

void CColorFieldWnd::paintEvent(QPaintEvent* /*event*/) {
    if (m_square.isNull()) {
        BuildSquare();
    }
    if (m_barStale || m_bar.isNull()) {
        BuildBar();
    }
    const int w = SquareWidth();
    const int h = SquareHeight();
    QPainter painter(this);
    painter.drawImage(0, 0, m_square);
    painter.drawImage(w, 0, m_bar);
    painter.fillRect(QRect(0, h, width(), kStripHeight), QColor::fromRgb(Rgb(m_colour)));
    DrawMarker(painter, m_markerX, m_markerY);
    // The bar marker is centred in the bar, at the height of the current lightness.
    DrawMarker(painter, w + kBarWidth / 2, static_cast<int>(h * m_lightness));
}

}  // namespace editor
