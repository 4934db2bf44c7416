#pragma once
// The colour picker's HLS field: a hue/saturation square (hue runs down,
// saturation across, drawn at lightness 0.5), a lightness bar 20 pixels
// wide on its right (black at the top, white at the bottom, in the current
// hue and saturation) and a strip 20 pixels high along the bottom showing
// the current colour. A left press in the square picks hue and saturation
// (Ctrl keeps the marker's x, Shift its y: Shift changes only the
// saturation); in the bar it picks the lightness. Dragging goes on beyond
// the field's edges, held at them.
//
// Changes are told by two signals: set (SetColour, a press) and dragged
// (a move with the button held); released ends a press and its drag.

#include <QImage>
#include <QWidget>
#include <cstdint>

namespace editor {

class CColorFieldWnd : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBarWidth = 20;
    static constexpr int kStripHeight = 20;

    explicit CColorFieldWnd(QWidget* parent = nullptr);

    // colour: a Windows colour value (red in the low byte). Converts it to
    // hue, lightness and saturation, puts the square's marker at
    // (W x saturation, H x hue), tells set and repaints.
    void SetColour(uint32_t colour);
    uint32_t Colour() const { return m_colour; }
    double Hue() const { return m_hue; }
    double Saturation() const { return m_saturation; }
    double Lightness() const { return m_lightness; }
    QPoint Marker() const { return {m_markerX, m_markerY}; }

    // The square's size: W = width - 20, H = height - 20.
    int SquareWidth() const { return width() - kBarWidth; }
    int SquareHeight() const { return height() - kStripHeight; }

signals:
    void set();
    void dragged();
    // The left button went up: a press and its drag are one gesture.
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { Bar = 1, Square = 2, None = 3 };

    void PickSquare(int x, int y, Qt::KeyboardModifiers modifiers, bool limit);
    void BuildSquare();
    void BuildBar();

    uint32_t m_colour = 0;
    double m_hue = 0.0;
    double m_saturation = 0.0;
    double m_lightness = 0.0;
    int m_markerX = 0;
    int m_markerY = 0;
    Drag m_drag = Drag::None;
    QImage m_square;
    QImage m_bar;
    bool m_barStale = true;
};

}  // namespace editor
