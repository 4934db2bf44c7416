#pragma once
// The OpenGL context a GlDevice draws with. Contexts come from the edge of the
// program: EglHeadlessContext for tests and tools, the Qt window's context in
// the GUI (it implements this interface around its own surface).

#include <cstdint>

namespace gfx {

class GlContext {
public:
    virtual ~GlContext() = default;

    // Makes the context current on the calling thread.
    virtual bool MakeCurrent() = 0;
    // The framebuffer Present copies the back buffer into (0 for a window's
    // default framebuffer); HasSurface false means there is nothing to show.
    virtual bool HasSurface() const = 0;
    virtual uint32_t SurfaceFramebuffer() const { return 0; }
    virtual void SurfaceSize(uint32_t* width, uint32_t* height) const = 0;
    virtual void SwapBuffers() = 0;
};

}  // namespace gfx
