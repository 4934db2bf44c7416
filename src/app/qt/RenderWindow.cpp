/*
 * Hosts the GL context the renderer draws with. CreateContext makes the native window, a 3.3 core
 * context and an offscreen fallback surface. MakeCurrent binds the context to the window or,
 * failing that, to the fallback. A QTimer drives Tick, which measures the time since the last tick
 * and asks the RenderApp to render; resize events reach the app only once a device exists.
 */
#include "app/qt/RenderWindow.h"

#include <QOffscreenSurface>
#include <QOpenGLFunctions>
#include <QResizeEvent>
#include <QSurfaceFormat>

namespace app {

RenderWindow::RenderWindow(RenderApp* app, QWindow* parent) : QWindow(parent), m_app(app) {
    setSurfaceType(QWindow::OpenGLSurface);
    QSurfaceFormat format;
    // Requests a 3.3 core profile with no depth buffer; CreateContext rejects a context that comes
    // back older than 3.3.
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0);
    format.setSwapInterval(0);  // the render tick paces frames, not the display
    setFormat(format);
    connect(&m_tick, &QTimer::timeout, this, &RenderWindow::Tick);
}

RenderWindow::~RenderWindow() {
    m_tick.stop();
    if (m_context) {
        m_context->makeCurrent(this);
    }
}

bool RenderWindow::CreateContext() {
    // The native window has to exist before the context can be made current on it.
    create();
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(requestedFormat());
    if (!m_context->create()) {
        m_context.reset();
        return false;
    }
    m_spare = std::make_unique<QOffscreenSurface>();
    m_spare->setFormat(m_context->format());
    m_spare->create();
    QSurfaceFormat actual = m_context->format();
    // The driver may return a different version than requested: 3.2 fails here, while 3.3 and any
    // 4.x pass.
    if (actual.majorVersion() < 3 || (actual.majorVersion() == 3 && actual.minorVersion() < 3)) {
        m_context.reset();
        return false;
    }
    if (MakeCurrent()) {
        const auto* renderer =
            reinterpret_cast<const char*>(m_context->functions()->glGetString(GL_RENDERER));
        // glGetString can return null, in which case the adapter description is empty.
        m_renderer = renderer != nullptr ? renderer : "";
    }
    return true;
}

bool RenderWindow::MakeCurrent() {
    if (!m_context) {
        return false;
    }
    // A window that is gone from the screen still needs its context current
    // to release the device's objects: the offscreen surface stands in.
    return m_context->makeCurrent(this) || m_context->makeCurrent(m_spare.get());
}

uint32_t RenderWindow::SurfaceFramebuffer() const {
    return m_context ? m_context->defaultFramebufferObject() : 0;
}

void RenderWindow::SurfaceSize(uint32_t* width, uint32_t* height) const {
    ClientSize(width, height);
}

void RenderWindow::SwapBuffers() {
    if (m_context && isExposed()) {
        m_context->swapBuffers(this);
    }
}

// Sizes are in physical pixels and never below 1: an 800 x 600 window at ratio 1.5 gives 1200 x
// 900, and a zero-sized one gives 1 x 1.
void RenderWindow::ClientSize(uint32_t* width, uint32_t* height) const {
    const qreal ratio = devicePixelRatio();
    *width = static_cast<uint32_t>(std::max(1, static_cast<int>(size().width() * ratio)));
    *height = static_cast<uint32_t>(std::max(1, static_cast<int>(size().height() * ratio)));
}

void RenderWindow::AdjustWindowForMode(bool windowed) {
    // Full screen is a borderless full-screen window; the back buffer keeps the
    // mode's size and is scaled on present.
    QWindow* frame = m_frameWindow != nullptr ? m_frameWindow : this;
    if (windowed) {
        // Going windowed only undoes full screen; a normal or maximised frame is left as it is.
        if (frame->windowState() == Qt::WindowFullScreen) {
            frame->showNormal();
        }
    } else {
        frame->showFullScreen();
    }
}

bool RenderWindow::IsMinimised() const {
    const QWindow* frame = m_frameWindow != nullptr ? m_frameWindow : this;
    return (frame->windowStates() & Qt::WindowMinimized) != 0;
}

void RenderWindow::StartRenderTick(int periodMs) {
    m_sinceTick.start();
    m_tick.start(periodMs);
}

void RenderWindow::Tick() {
    // Milliseconds since the previous tick. Restarting right after the read makes each tick
    // measure only its own interval.
    float milliseconds = static_cast<float>(m_sinceTick.nsecsElapsed()) / 1.0e6f;
    m_sinceTick.restart();
    if (!MakeCurrent()) {
        return;
    }
    m_app->RenderTick(milliseconds);
}

void RenderWindow::resizeEvent(QResizeEvent* event) {
    QWindow::resizeEvent(event);
    // Resizes that come before a device exists are skipped. The context is made current first, so
    // the app's GL calls go to this window's context.
    if (m_app->Device() != nullptr && MakeCurrent()) {
        m_app->ClientResized();
    }
}

void RenderWindow::exposeEvent(QExposeEvent* event) {
    QWindow::exposeEvent(event);
}

}  // namespace app
