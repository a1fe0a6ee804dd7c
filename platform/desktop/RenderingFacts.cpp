#include "platform/desktop/RenderingFacts.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gdk/gdkx.h>
#include <glib.h>

#include <optional>
#include <string>

#include "platform/DesktopSession.h"

namespace platform {
namespace {

// The proprietary kernel driver's own file; nouveau has none.
constexpr const char* kNvidiaDriverFile = "/proc/driver/nvidia/version";

std::string GlString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

// One EGL display, initialised; terminated (and the driver's threads ended) when it goes.
class EglDisplay {
public:
    explicit EglDisplay(Display* xdisplay)
        : m_display(eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, xdisplay, nullptr)) {
        if (m_display != EGL_NO_DISPLAY && eglInitialize(m_display, nullptr, nullptr) != EGL_TRUE) {
            m_display = EGL_NO_DISPLAY;
        }
    }
    EglDisplay(const EglDisplay&) = delete;
    EglDisplay& operator=(const EglDisplay&) = delete;
    ~EglDisplay() {
        if (m_display != EGL_NO_DISPLAY) {
            eglTerminate(m_display);
        }
        eglReleaseThread();
    }

    EGLDisplay Get() const { return m_display; }

private:
    EGLDisplay m_display;
};

// A GLES 2 context with a 1 x 1 off-screen surface, current on this thread while it lives.
class CurrentContext {
public:
    explicit CurrentContext(EGLDisplay display) : m_display(display) {
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE ||
            eglChooseConfig(display, configAttributes, &config, 1, &configs) != EGL_TRUE ||
            configs < 1) {
            return;
        }
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        m_context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        m_surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
        m_current = m_context != EGL_NO_CONTEXT && m_surface != EGL_NO_SURFACE &&
                    eglMakeCurrent(display, m_surface, m_surface, m_context) == EGL_TRUE;
    }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;
    ~CurrentContext() {
        if (m_current) {
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (m_surface != EGL_NO_SURFACE) {
            eglDestroySurface(m_display, m_surface);
        }
        if (m_context != EGL_NO_CONTEXT) {
            eglDestroyContext(m_display, m_context);
        }
    }

    bool IsCurrent() const { return m_current; }

private:
    EGLDisplay m_display;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLSurface m_surface = EGL_NO_SURFACE;
    bool m_current = false;
};

// X errors on the display are ignored while it lives.
class XErrorTrap {
public:
    explicit XErrorTrap(GdkDisplay* display) : m_display(display) {
        gdk_x11_display_error_trap_push(display);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    ~XErrorTrap() { gdk_x11_display_error_trap_pop_ignored(m_display); }

private:
    GdkDisplay* m_display;
};

std::optional<GlRenderer> ReadGlRenderer() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return std::nullopt;
    }
    // The driver talks to the X server over GDK's own connection; an error it provokes there
    // must not end the program as GDK's handler would.
    const XErrorTrap trap(display);
    const EglDisplay egl(gdk_x11_display_get_xdisplay(display));
    if (egl.Get() == EGL_NO_DISPLAY) {
        return std::nullopt;
    }
    const CurrentContext context(egl.Get());
    if (!context.IsCurrent()) {
        return std::nullopt;
    }
    GlRenderer gl{GlString(GL_VENDOR), GlString(GL_RENDERER)};
    // A context that gives no names is no GL to judge by.
    if (gl.renderer.empty()) {
        return std::nullopt;
    }
    return gl;
}

}  // namespace

RenderingFacts ReadRenderingFacts() {
    RenderingFacts facts;
    facts.gl = ReadGlRenderer();
    facts.nvidiaKernelDriver = g_file_test(kNvidiaDriverFile, G_FILE_TEST_EXISTS) == TRUE;
    facts.session = InWaylandSession() ? SessionType::XWayland : SessionType::X11;
    return facts;
}

}  // namespace platform
