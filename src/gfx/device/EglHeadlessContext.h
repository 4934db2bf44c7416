#pragma once
// An OpenGL 3.3 core context without any window, through EGL on Mesa's
// surfaceless platform (falling back to the default display). Rendering goes
// into framebuffer objects only.

#include <memory>
#include <string>

#include "gfx/device/GlContext.h"

namespace gfx {

class EglHeadlessContext : public GlContext {
public:
    // Null with a reason in *error when no display or no 3.3 core context can be had.
    static std::unique_ptr<EglHeadlessContext> Create(std::string* error);
    ~EglHeadlessContext() override;

    bool MakeCurrent() override;
    bool HasSurface() const override { return false; }
    void SurfaceSize(uint32_t* width, uint32_t* height) const override;
    void SwapBuffers() override {}

    // Whether an EGL display can be opened at all (tests skip when it cannot).
    static bool DisplayAvailable();

private:
    EglHeadlessContext() = default;

    void* m_display = nullptr;  // EGLDisplay
    void* m_context = nullptr;  // EGLContext
};

}  // namespace gfx
