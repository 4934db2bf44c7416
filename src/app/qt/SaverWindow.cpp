/*
 * Turns Qt input on the screensaver window into SaverInput calls. SaverKeyFromQt maps key codes,
 * and event() forwards keys, left or right clicks and mouse moves, then ends every event with
 * AfterMessage. resizeEvent places the pin, and a precise timer runs PanZoomTick, which warps the
 * cursor back to the pin when the input asks for it. Without a session none of this is set up and
 * the window only draws.
 */
#include "app/qt/SaverWindow.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/SaverSession.h"

namespace app {

SaverKey SaverKeyFromQt(int key, bool keypad) {
    // Keypad digits map by offset from Pad0, so keypad 7 gives Pad0 + 7. Keypad keys not listed
    // here fall through to the main-keyboard mapping.
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            return static_cast<SaverKey>(static_cast<int>(SaverKey::Pad0) + (key - Qt::Key_0));
        }
        switch (key) {
            case Qt::Key_Asterisk:
                return SaverKey::PadMultiply;
            case Qt::Key_Plus:
                return SaverKey::PadPlus;
            case Qt::Key_Minus:
                return SaverKey::PadMinus;
            default:
                break;  // the keypad's arrows are the arrows
        }
    }
    // Main-row digits start at 1: Key_4 gives Digit1 + 3, and Key_0 ends as Other.
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        return static_cast<SaverKey>(static_cast<int>(SaverKey::Digit1) + (key - Qt::Key_1));
    }
    switch (key) {
        case Qt::Key_A:
            return SaverKey::A;
        case Qt::Key_Q:
            return SaverKey::Q;
        case Qt::Key_Z:
            return SaverKey::Z;
        case Qt::Key_C:
            return SaverKey::C;
        case Qt::Key_M:
            return SaverKey::M;
        case Qt::Key_N:
            return SaverKey::N;
        case Qt::Key_V:
            return SaverKey::V;
        case Qt::Key_Y:
            return SaverKey::Y;
        case Qt::Key_F1:
            return SaverKey::F1;
        case Qt::Key_Space:
            return SaverKey::Space;
        case Qt::Key_Left:
            return SaverKey::Left;
        case Qt::Key_Right:
            return SaverKey::Right;
        case Qt::Key_D:
            return SaverKey::D;
        case Qt::Key_E:
            return SaverKey::E;
        case Qt::Key_F:
            return SaverKey::F;
        case Qt::Key_R:
            return SaverKey::R;
        case Qt::Key_O:
            return SaverKey::O;
        case Qt::Key_P:
            return SaverKey::P;
        case Qt::Key_S:
            return SaverKey::S;
        case Qt::Key_W:
            return SaverKey::W;
        default:
            return SaverKey::Other;
    }
}

SaverWindow::SaverWindow(RenderApp* app, SaverSession* session)
    : RenderWindow(app), m_session(session) {
    // Input passes through the window, and no pan-and-zoom timer is started, so PanZoomTick never
    // runs without a session.
    if (m_session == nullptr) {
        setFlag(Qt::WindowTransparentForInput, true);
        return;
    }
    setCursor(Qt::BlankCursor);
    m_panZoom.setTimerType(Qt::PreciseTimer);
    connect(&m_panZoom, &QTimer::timeout, this, &SaverWindow::PanZoomTick);
    m_panZoom.start(SaverInput::kPanZoomPeriodMs);
}

bool SaverWindow::event(QEvent* event) {
    if (m_session == nullptr) {
        return RenderWindow::event(event);
    }
    SaverInput& input = m_session->Input();
    bool handled = false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Qt's keypad modifier decides between the keypad and the main-row mappings.
            input.KeyDown(SaverKeyFromQt(key->key(), (key->modifiers() & Qt::KeypadModifier) != 0));
            handled = true;
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Every button press is consumed, but only the left and right buttons count as a key.
            if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
                input.KeyDown(SaverKey::MouseButton);
            }
            handled = true;
            break;
        }
        case QEvent::MouseMove: {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            input.MouseMove(at.x(), at.y());
            handled = true;
            break;
        }
        case QEvent::Close:
            // A refused close is ignored and marked handled, so RenderWindow never sees it and the
            // window stays open. An accepted close goes on to the default handling.
            if (!input.CloseRequested()) {
                event->ignore();
                handled = true;
            }
            break;
        default:
            break;
    }
    const bool result = handled || RenderWindow::event(event);
    // Runs after every event the window receives, handled or not, including events that are not
    // input.
    input.AfterMessage();
    return result;
}

void SaverWindow::resizeEvent(QResizeEvent* event) {
    RenderWindow::resizeEvent(event);
    if (m_session != nullptr) {
        // The pin sits at (512, 512) when the window has room for it.
        const QSize room = size();
        // The window must be larger than 512 in both directions. A 1024 x 768 window puts the pin
        // at (512, 512), 800 x 500 puts it at (400, 250), and a width of exactly 512 gives x =
        // 256.
        const bool fits = room.width() > 512 && room.height() > 512;
        m_session->Input().SetPin(fits ? 512 : room.width() / 2, fits ? 512 : room.height() / 2);
    }
}

void SaverWindow::PanZoomTick() {
    SaverInput& input = m_session->Input();
    // The cursor is read in window coordinates. When PanZoomTick returns true, the cursor is moved
    // back to the pin in screen coordinates.
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    if (input.PanZoomTick(cursor.x(), cursor.y())) {
        QCursor::setPos(mapToGlobal(QPoint(input.PinX(), input.PinY())));
    }
}

}  // namespace app
