/*
 * Uses Qt's X11 connection through xcb to find the desktop window, read window sizes and host a Qt
 * window inside a window owned by another client. ForeignWindow polls its foreign window's size on
 * a timer, keeps the embedded child sized to match, and calls its gone callback once when the
 * window can no longer be queried. SignalExit routes SIGTERM and SIGINT into the Qt event loop
 * through a process-wide non-blocking pipe. The signal handler only writes a byte to that pipe; a
 * socket notifier drains it and runs the exit routine on the GUI thread.
 */
#include "app/qt/ForeignWindow.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <memory>

namespace app {
namespace {

// Null when there is no application or it is not running on X11; the helpers below then return 0,
// false or nullopt.
xcb_connection_t* Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// xcb replies are allocated with malloc, so std::free releases them.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Take(T* reply) {
    return Reply<T>(reply, &std::free);
}

xcb_window_t DefaultRoot(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // The root of the first screen, or XCB_WINDOW_NONE when the set-up lists no screens.
    return screens.rem > 0 ? screens.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// The write end of the signal pipe, read by the handler. A signal handler
// can reach nothing else.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char note = 1;
    // A failed or short write is ignored; a full pipe already holds unread notes, so the exit
    // routine will still run.
    const ssize_t written = write(g_signalPipe[1], &note, 1);
    static_cast<void>(written);
}

}  // namespace

// Returns 0 without a connection; otherwise returns the window named by the first root child
// carrying the virtual-root property, or the default root when the atom, the tree query or that
// property is missing.
uint64_t ForeignWindow::RootTarget() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        return 0;
    }
    const xcb_window_t root = DefaultRoot(connection);
    auto atom = Take(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, 11, "__SWM_VROOT"), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return root;
    }
    auto tree = Take(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) {
        return root;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        auto property = Take(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, children[i], atom->atom, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        if (property && property->type == XCB_ATOM_WINDOW &&
            xcb_get_property_value_length(property.get()) >= 4) {
            return *static_cast<const xcb_window_t*>(xcb_get_property_value(property.get()));
        }
    }
    return root;
}

bool ForeignWindow::IsRootWindow(uint64_t window) {
    xcb_connection_t* connection = Connection();
    // The check is against the default root only, not against a virtual root.
    return connection != nullptr && window == DefaultRoot(connection);
}

std::optional<QSize> ForeignWindow::SizeOf(uint64_t window) {
    xcb_connection_t* connection = Connection();
    // 0 and values wider than 32 bits cannot be X window ids, so the server is not asked about
    // them.
    if (connection == nullptr || window == 0 || window > 0xffffffffu) {
        return std::nullopt;
    }
    xcb_generic_error_t* error = nullptr;
    auto geometry = Take(xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(window)), &error));
    // The error is not examined; a failed request shows up as a null reply.
    std::free(error);
    if (!geometry) {
        return std::nullopt;
    }
    return QSize(geometry->width, geometry->height);
}

ForeignWindow::ForeignWindow(uint64_t window, std::function<void()> gone)
    : m_window(window), m_gone(std::move(gone)) {
    // Polling starts at construction, so a window that disappears before Embed is still reported.
    connect(&m_poll, &QTimer::timeout, this, &ForeignWindow::Poll);
    m_poll.start(kPollMs);
}

bool ForeignWindow::Embed(QWindow* child) {
    const std::optional<QSize> size = SizeOf(m_window);
    if (!size) {
        return false;
    }
    // m_foreign owns the wrapper; a null wrapper fails the embed before the child is touched.
    m_foreign.reset(QWindow::fromWinId(static_cast<WId>(m_window)));
    if (!m_foreign) {
        return false;
    }
    m_child = child;
    m_size = *size;
    child->setParent(m_foreign.get());
    child->setGeometry(QRect(QPoint(0, 0), m_size));
    return true;
}

void ForeignWindow::Poll() {
    const std::optional<QSize> size = SizeOf(m_window);
    if (!size) {
        // The flag and the stopped timer make the gone callback run at most once.
        if (!m_reported) {
            m_reported = true;
            m_poll.stop();
            if (m_gone) {
                m_gone();
            }
        }
        return;
    }
    // The child is resized only after Embed, and only when the size has changed.
    if (m_child != nullptr && *size != m_size) {
        m_size = *size;
        m_child->setGeometry(QRect(QPoint(0, 0), m_size));
    }
}

SignalExit::SignalExit(std::function<void()> exit) : m_exit(std::move(exit)) {
    // The pipe is made once for the process, and later SignalExit objects reuse it; if it fails,
    // no handlers are installed and the exit routine never runs. Non-blocking ends keep the
    // handler from stalling and let the drain loop stop.
    if (g_signalPipe[0] < 0 && pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_signalPipe[0] = g_signalPipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char notes[16];
        // Every pending note is drained, so several signals arriving together cause a single exit
        // call.
        while (read(g_signalPipe[0], notes, sizeof notes) > 0) {
        }
        if (m_exit) {
            m_exit();
        }
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

SignalExit::~SignalExit() {
    // Only the default dispositions are restored; the pipe stays open for any later SignalExit.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace app
