// The off-screen context: EGL on Mesa's surfaceless platform (no display, no window system), or the default display
// with a surfaceless context where that platform is missing.
#include "platform/d3d/gl/GLContext.h"

#include <epoxy/egl.h>

#include <cstdio>

namespace platform::d3d::gl
{
namespace
{
class CEGLContext final : public CGLContext
{
public:
    CEGLContext(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}
    ~CEGLContext() override
    {
        ReleaseObjects();
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        // The display stays initialised: EGL hands the same one out again, and terminating it unloads the driver,
        // which would leave its bookkeeping unreachable at exit.
    }
    bool HasWindow() const override { return false; }
    void Present(GLuint, UINT, UINT, const RECT*, const RECT*) override { glFlush(); }

private:
    EGLDisplay m_display;
    EGLContext m_context;
};

EGLDisplay OpenDisplay()
{
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    {
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
            return display;
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
        return display;
    return EGL_NO_DISPLAY;
}
} // namespace

std::shared_ptr<CGLContext> CreateOffscreenContext()
{
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY)
    {
        std::fprintf(stderr, "OpenGL device: no EGL display\n");
        return nullptr;
    }
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") ||
        !epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") || !eglBindAPI(EGL_OPENGL_API))
    {
        std::fprintf(stderr, "OpenGL device: EGL cannot make a context without a surface\n");
        eglTerminate(display);
        return nullptr;
    }
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        std::fprintf(stderr, "OpenGL device: no OpenGL 3.3 core context (EGL error 0x%x)\n", eglGetError());
        eglTerminate(display);
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        std::fprintf(stderr, "OpenGL device: the context cannot be made current\n");
        eglDestroyContext(display, context);
        eglTerminate(display);
        return nullptr;
    }
    return std::make_shared<CEGLContext>(display, context);
}
} // namespace platform::d3d::gl
