#pragma once
// The screensaver's window: the render window with the screensaver's input.
// Full screen it hides the cursor, stays on top and passes keys, buttons and
// mouse moves to the session's input, followed after every event by the
// mouse-activity decay; the 5 ms pan-and-zoom timer runs on it. Inside a
// window of another program (XScreenSaver, a preview) it takes no input at
// all: events fall through to that program's window.

#include <QTimer>

#include "app/SaverInput.h"
#include "app/qt/RenderWindow.h"

namespace app {

class SaverSession;

// The key of a key event (Qt key code, and whether it came from the numeric
// keypad).
SaverKey SaverKeyFromQt(int key, bool keypad);

class SaverWindow : public RenderWindow {
    Q_OBJECT

public:
    // session null: a window that only draws. Both not owned.
    SaverWindow(RenderApp* app, SaverSession* session);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PanZoomTick();

    SaverSession* m_session;  // Not owned.
    QTimer m_panZoom;
};

}  // namespace app
