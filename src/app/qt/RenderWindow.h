#pragma once
// The window the render shell draws into: a QWindow with an OpenGL 3.3 core
// context, which is the device's GlContext and the shell's RenderHost. The
// 7 ms render tick runs on it.

#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "app/RenderApp.h"
#include "gfx/device/GlContext.h"

namespace app {

class RenderWindow : public QWindow, public gfx::GlContext, public RenderHost {
    Q_OBJECT

public:
    // app must outlive the window. Not owned.
    explicit RenderWindow(RenderApp* app, QWindow* parent = nullptr);
    ~RenderWindow() override;

    // Creates the native window and its context; false when GL is not available.
    bool CreateContext();

    // gfx::GlContext
    bool MakeCurrent() override;
    bool HasSurface() const override { return true; }
    uint32_t SurfaceFramebuffer() const override;
    void SurfaceSize(uint32_t* width, uint32_t* height) const override;
    void SwapBuffers() override;

    // RenderHost
    gfx::GlContext* Context() override { return this; }
    void ClientSize(uint32_t* width, uint32_t* height) const override;
    void AdjustWindowForMode(bool windowed) override;
    bool IsMinimised() const override;
    void StartRenderTick(int periodMs) override;
    std::string AdapterDescription() const override { return m_renderer; }

    // The top-level window whose minimised state pauses rendering (this
    // window when it stands alone). Not owned.
    void SetFrameWindow(QWindow* frame) { m_frameWindow = frame; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    void Tick();

    RenderApp* m_app;  // Not owned.
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_spare;
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    QWindow* m_frameWindow = nullptr;
    std::string m_renderer;
};

}  // namespace app
