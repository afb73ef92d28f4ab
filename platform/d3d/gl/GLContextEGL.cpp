// The off-screen context: EGL on Mesa's surfaceless platform (no display, no window system), or the default display
// with a surfaceless context where that platform is missing.
#include "platform/d3d/gl/GLContext.h"

#include <epoxy/egl.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::d3d::gl
{
namespace
{
std::mutex s_displayMutex;
// The display a context lives on, terminated with its last context or at exit at the latest.
EGLDisplay s_liveDisplay = EGL_NO_DISPLAY;

// A terminated display unloads its driver, and whatever the driver still holds would then lie in memory nobody maps,
// lost in the leak checker's eyes. The driver's modules stay loaded (their memory reachable); its threads and
// contexts still end with the display.
void KeepDriverModulesLoaded()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* pvNames)
        {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string_view::npos || name.find("libgallium") != std::string_view::npos)
                static_cast<std::vector<std::string>*>(pvNames)->emplace_back(name);
            return 0;
        },
        &names);
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void TerminateDisplay(EGLDisplay display)
{
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    KeepDriverModulesLoaded();
    eglTerminate(display);
    eglReleaseThread();
}

// Nothing of the driver (its threads above all) may outlive the program's end, even when a context was never let go.
void TerminateAtExit()
{
    std::lock_guard lock(s_displayMutex);
    if (s_liveDisplay != EGL_NO_DISPLAY)
    {
        TerminateDisplay(s_liveDisplay);
        SetDriverEnded();
    }
    s_liveDisplay = EGL_NO_DISPLAY;
}

class CEGLContext final : public CGLContext
{
public:
    CEGLContext(EGLDisplay display, EGLContext context) : m_display(display), m_context(context)
    {
        static std::once_flag s_once;
        std::call_once(s_once, [] { std::atexit(TerminateAtExit); });
        std::lock_guard lock(s_displayMutex);
        s_liveDisplay = m_display;
    }
    ~CEGLContext() override
    {
        ReleaseObjects();
        std::lock_guard lock(s_displayMutex);
        if (s_liveDisplay != m_display)
            return; // terminated at exit already
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        // One context per process: the display goes with it, and a later context initialises it again.
        TerminateDisplay(m_display);
        s_liveDisplay = EGL_NO_DISPLAY;
    }
    bool HasWindow() const override { return false; }
    void Present(GLuint framebuffer, UINT, UINT, const RECT*, const RECT*) override
    {
        m_presented = framebuffer;
        glFlush();
    }
    GLuint PresentedFramebuffer() const override { return m_presented; }

private:
    EGLDisplay m_display;
    EGLContext m_context;
    GLuint m_presented = 0;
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
        ReportContextFailure("no EGL display");
        return nullptr;
    }
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") ||
        !epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") || !eglBindAPI(EGL_OPENGL_API))
    {
        ReportContextFailure("EGL cannot make a context without a surface");
        TerminateDisplay(display);
        return nullptr;
    }
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        ReportContextFailure("no OpenGL 3.3 core context (EGL error 0x%x)", eglGetError());
        TerminateDisplay(display);
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        ReportContextFailure("the context cannot be made current");
        eglDestroyContext(display, context);
        TerminateDisplay(display);
        return nullptr;
    }
    return std::make_shared<CEGLContext>(display, context);
}
} // namespace platform::d3d::gl
