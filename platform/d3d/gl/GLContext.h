#pragma once
// The OpenGL 3.3 core context every device of the process draws with: off screen on EGL (no display needed) or on an
// SDL window. Resources keep it alive, so it outlives the last of them.
#include "platform/Types.h"

#include <epoxy/gl.h>

#include <memory>
#include <string>

namespace platform::d3d::gl
{
class CGLObjects;

enum class EGLTarget
{
    Offscreen,
    Window,
};

class CGLContext
{
public:
    CGLContext();
    virtual ~CGLContext();
    virtual bool HasWindow() const = 0;
    // Shows the framebuffer (rows stored top first) in the window; off screen it only hands the frame to the driver.
    // With rectangles only that part of the frame goes to that part of the window (in back-buffer pixels), at once
    // and without a swap, and the rest of the window keeps what it shows.
    virtual void Present(GLuint framebuffer, UINT width, UINT height, const RECT* pSource = nullptr,
                         const RECT* pDest = nullptr) = 0;
    // The window follows a new back-buffer size.
    virtual void Resize(UINT width, UINT height) {}
    // Off screen, the framebuffer the last present handed over, which holds the frame a window would have shown.
    virtual GLuint PresentedFramebuffer() const { return 0; }

    CGLObjects& Objects() { return *m_objects; }

    // Whether the driver has the optional parts the backend uses when present.
    bool bAnisotropy = false;
    bool bMirrorOnce = false;

protected:
    // Deletes the shared objects while the context is still current; the first thing a context's destructor does.
    void ReleaseObjects();

private:
    friend std::shared_ptr<CGLContext> AcquireContext(EGLTarget, HWND, UINT, UINT);
    std::unique_ptr<CGLObjects> m_objects;
};

// Whether the driver has ended at exit with objects still kept (in statics): deleting them then is neither needed nor
// possible, as no context can be current any more.
bool HasDriverEnded();
void SetDriverEnded();

// The process's context, made on first use; null (and a line on the error stream) when none can be made. A window
// context opens its window at that size, titled like hWnd.
std::shared_ptr<CGLContext> AcquireContext(EGLTarget target, HWND hWnd = nullptr, UINT width = 0, UINT height = 0);

// Why the last context could not be made, as a person reads it; empty after one was made. The makers below report
// through ReportContextFailure, which also writes the line on the error stream.
std::string LastContextFailure();
void ReportContextFailure(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));

std::shared_ptr<CGLContext> CreateOffscreenContext();
std::shared_ptr<CGLContext> CreateWindowContext(HWND hWnd, UINT width, UINT height);
} // namespace platform::d3d::gl
