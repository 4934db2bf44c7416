/*
 * Reads and sets the Caps Lock state through XKB when built with X11 support and running on Qt's
 * X11 platform; otherwise both functions return false.
 */
#include "editor/KeyboardState.h"

#include <QGuiApplication>

#if QLX_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
// Xlib last: its macros (None, Bool, Status, ...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace editor {

#if QLX_HAVE_X11
namespace {

// Null before a QGuiApplication exists or when Qt is not on its X11 platform, which makes both
// functions report false.
Display* X11Display() {
    auto* application = qGuiApp;
    if (application == nullptr) {
        return nullptr;
    }
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace

bool CapsLockOn() {
    Display* display = X11Display();
    if (display == nullptr) {
        return false;
    }
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return false;
    }
    return (state.locked_mods & LockMask) != 0;
}

bool SetCapsLock(bool on) {
    Display* display = X11Display();
    if (display == nullptr) {
        return false;
    }
    const bool done = XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0) != 0;
    // XSync sends the request and waits for the server, so a CapsLockOn straight after sees the
    // new state.
    XSync(display, False);
    return done;
}

#else

bool CapsLockOn() {
    return false;
}

bool SetCapsLock(bool) {
    return false;
}

#endif

}  // namespace editor
