/*
 * Creates a windowless OpenGL 3.3 core context through EGL. OpenDisplay prefers Mesa's surfaceless
 * platform display and otherwise takes the default display. Create initialises that display, binds
 * desktop OpenGL, picks a config when one exists and makes the new context current with no
 * surface. If making it current fails, the unique_ptr still destroys the context, because the
 * destructor unbinds it when it is current on the calling thread and then destroys it. The display
 * is never terminated here, and with no surface all drawing must go into framebuffer objects.
 */
#include "gfx/device/EglHeadlessContext.h"

#include <epoxy/egl.h>

#include <cstdio>

namespace gfx {

namespace {

EGLDisplay OpenDisplay() {
    // Asking with EGL_NO_DISPLAY queries the client extensions, which is where platform extensions
    // are listed. When the surfaceless platform is missing or yields no display, the plain default
    // display is tried.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY) {
            return display;
        }
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

bool EglHeadlessContext::DisplayAvailable() {
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY) {
        return false;
    }
    EGLint major = 0;
    EGLint minor = 0;
    const bool ok = eglInitialize(display, &major, &minor) == EGL_TRUE;
    // The display stays initialised: EGL displays are shared per process and
    // terminating it would pull it away from contexts made earlier.
    return ok;
}

std::unique_ptr<EglHeadlessContext> EglHeadlessContext::Create(std::string* error) {
    // eglGetError is read at the moment of failure, so the code in the message is the one left by
    // the last failing EGL call. With a null error pointer only null is returned.
    auto fail = [error](const char* what) {
        if (error != nullptr) {
            char code[32];
            std::snprintf(code, sizeof(code), " (EGL error 0x%x)",
                          static_cast<unsigned>(eglGetError()));
            *error = std::string(what) + code;
        }
        return nullptr;
    };
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY) {
        return fail("no EGL display");
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
        return fail("EGL display cannot be initialised");
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        return fail("EGL has no desktop OpenGL");
    }
    EGLConfig config = nullptr;
    EGLint count = 0;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    if (eglChooseConfig(display, configAttribs, &config, 1, &count) != EGL_TRUE || count < 1) {
        config = nullptr;  // configless contexts (EGL_KHR_no_config_context) still work
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        return fail("no OpenGL 3.3 core context");
    }
    std::unique_ptr<EglHeadlessContext> result(new EglHeadlessContext());
    result->m_display = display;
    result->m_context = context;
    // If this fails, returning through fail drops result, and its destructor destroys the context
    // just created.
    if (!result->MakeCurrent()) {
        return fail("the OpenGL context cannot be made current without a surface");
    }
    return result;
}

EglHeadlessContext::~EglHeadlessContext() {
    if (m_context != nullptr) {
        if (eglGetCurrentContext() == static_cast<EGLContext>(m_context)) {
            eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                           EGL_NO_CONTEXT);
        }
        eglDestroyContext(static_cast<EGLDisplay>(m_display), static_cast<EGLContext>(m_context));
    }
}

bool EglHeadlessContext::MakeCurrent() {
    return eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(m_context)) == EGL_TRUE;
}

void EglHeadlessContext::SurfaceSize(uint32_t* width, uint32_t* height) const {
    if (width != nullptr) {
        *width = 0;
    }
    if (height != nullptr) {
        *height = 0;
    }
}

}  // namespace gfx
