#pragma once
// A window of another program that the player draws into: XScreenSaver's
// window on a screen, its settings' preview box, or the root window. The
// render window goes inside it as a child that fills it; a watch polls the
// window's size, so the picture follows when it is resized, and reports when
// the window is gone, so the player never outlives it.

#include <QObject>
#include <QSize>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class ForeignWindow : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollMs = 100;

    // The window that "-root" draws on: the virtual root an older
    // XScreenSaver marks with the property __SWM_VROOT, else the root
    // window of the default screen. 0 without an X display.
    static uint64_t RootTarget();
    static bool IsRootWindow(uint64_t window);
    // The window's size, or nothing when it does not exist (or there is no
    // X display).
    static std::optional<QSize> SizeOf(uint64_t window);

    // gone is called once, from the event loop, when the window no longer
    // exists.
    ForeignWindow(uint64_t window, std::function<void()> gone);

    uint64_t Id() const { return m_window; }
    // Makes child a child of the window, filling it, and keeps it so.
    // Not owned.
    bool Embed(QWindow* child);

private:
    void Poll();

    uint64_t m_window;
    std::function<void()> m_gone;
    std::unique_ptr<QWindow> m_foreign;  // the child must go before it
    QWindow* m_child = nullptr;          // Not owned.
    QSize m_size;
    QTimer m_poll;
    bool m_reported = false;
};

// SIGTERM and SIGINT end the player through its orderly exit: the signal is
// noted by an async-signal-safe handler and the exit runs in the event loop.
class SignalExit : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; exit is called once per signal received.
    explicit SignalExit(std::function<void()> exit);
    // Puts the default handlers back.
    ~SignalExit() override;

private:
    std::function<void()> m_exit;
    QSocketNotifier* m_notifier = nullptr;  // child of this
};

}  // namespace app
