#include "platform/d3d/gl/GLContext.h"

#include "platform/ErrorText.h"
#include "platform/d3d/gl/GLObjects.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform::d3d::gl
{
namespace
{
std::mutex s_mutex;
std::weak_ptr<CGLContext> s_context;
std::atomic<bool> s_hasDriverEnded = false;
// Under s_mutex.
std::string s_strLastFailure;

// A software rasteriser stores its whole fragment state (some 33 KB) in the frame's memory at every draw that changes
// a texture or program, and frees that memory once the frame is drawn. Under the C library's default trim threshold
// the heap's top then goes back to the system, and every such draw of the next frame faults fresh pages in (frames of
// 1,000 texture switches took 50 times longer). Keeping this much free heap lets the next frame reuse the pages.
constexpr int c_keptHeapBytes = 128 << 20;

void KeepFrameMemory()
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, c_keptHeapBytes);
#endif
}
} // namespace

bool HasDriverEnded()
{
    return s_hasDriverEnded;
}

void SetDriverEnded()
{
    s_hasDriverEnded = true;
}

std::string LastContextFailure()
{
    std::lock_guard lock(s_mutex);
    return s_strLastFailure;
}

// Called by the makers, under AcquireContext's lock.
void ReportContextFailure(const char* c_szFormat, ...)
{
    char szText[512];
    va_list args;
    va_start(args, c_szFormat);
    std::vsnprintf(szText, sizeof(szText), c_szFormat, args);
    va_end(args);
    platform::PrintError("OpenGL device: %s\n", szText);
    s_strLastFailure = szText;
}

CGLContext::CGLContext() = default;

CGLContext::~CGLContext() = default;

void CGLContext::ReleaseObjects()
{
    m_objects.reset();
}

std::shared_ptr<CGLContext> AcquireContext(EGLTarget target, HWND hWnd, UINT width, UINT height)
{
    std::lock_guard lock(s_mutex);
    if (auto context = s_context.lock())
    {
        // One context per process: a window asked for while only the off-screen one lives cannot be had.
        if (context->HasWindow() == (target == EGLTarget::Window))
            return context;
        return nullptr;
    }
    s_strLastFailure.clear();
    auto context = target == EGLTarget::Window ? CreateWindowContext(hWnd, width, height) : CreateOffscreenContext();
    if (context)
    {
        KeepFrameMemory();
        // A software rasteriser's anisotropic sampling takes seconds for one terrain pass seen at a low angle.
        const auto* pRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string_view renderer = pRenderer ? pRenderer : "";
        const bool bSoftware =
            renderer.find("llvmpipe") != std::string_view::npos || renderer.find("softpipe") != std::string_view::npos;
        context->bAnisotropy = !bSoftware && (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                                              epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"));
        context->bMirrorOnce = epoxy_gl_version() >= 44 ||
                               epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge") ||
                               epoxy_has_gl_extension("GL_EXT_texture_mirror_clamp");
        context->m_objects = std::make_unique<CGLObjects>();
    }
    s_context = context;
    return context;
}
} // namespace platform::d3d::gl
