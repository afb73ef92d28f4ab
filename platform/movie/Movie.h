#pragma once
// The media layer of the intro movie: a display on the application's graphics device for one window, movie streams
// that decode frames (FFmpeg) into a frame texture of the video's size, paced by the program's clock with their sound
// fed to the sound runtime, and the draws, fills and presents on the screen.
#include "platform/Com.h"
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <string>

class IDirect3DDevice8;

namespace platform
{
// The splitter, video decoder and audio decoder to build the graph with.
struct SMovieFilters
{
    CLSID clsidSplitter;
    CLSID clsidVideoDecoder;
    CLSID clsidAudioDecoder;
};

class IMovieStream
{
public:
    virtual ~IMovieStream() = default;
    virtual void GetVideoSize(LONG* plWidth, LONG* plHeight) const = 0;
    // A frame surface of the video's size (32-bit RGB); false when it cannot be made.
    virtual bool CreateFrameSurface() = 0;
    // Starts the sound; the clock starts with the first frame.
    virtual HRESULT Run() = 0;
    // S_OK: the next frame is in the frame surface and due now; S_FALSE: the movie has ended; a failure: it cannot go
    // on (ErrorText says why).
    virtual HRESULT Update() = 0;
    virtual void Stop() = 0;
    virtual const std::string& ErrorText() const = 0;
};

class IMovieDisplay
{
public:
    virtual ~IMovieDisplay() = default;
    virtual DWORD GetBitsPerPixel() const = 0;
    // Opens the file (sound to the program's output); pkFilters null: the container and decoders are chosen by what
    // the file holds. On failure ErrorText says why.
    virtual HRESULT OpenStream(const std::string& c_rstPath, const SMovieFilters* pkFilters,
                               std::unique_ptr<IMovieStream>* ppStream) = 0;
    virtual const std::string& ErrorText() const = 0;
    // The frame stretched over the screen rectangle.
    virtual HRESULT BlitFrame(IMovieStream& rkStream, const RECT& c_rcScreen) = 0;
    // A colour (0x00RRGGBB) fill; on failure the caller paints with the slower way.
    virtual HRESULT ColorFill(const RECT& c_rcScreen, DWORD dwColor) = 0;
    virtual void FillWithGdi(const RECT& c_rcScreen, DWORD dwColor) = 0;
    // Shows what was drawn since the last present.
    virtual void Present() = 0;
};

// OpenStream's failures: a missing file, and a file that holds no playable movie.
constexpr HRESULT MOVIE_E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022F);

// The display of the window on the device; null without a device (nothing can be shown).
std::unique_ptr<IMovieDisplay> CreateMovieDisplay(HWND hWnd, IDirect3DDevice8* pDevice);
// The display the program uses, whatever the factory says.
std::unique_ptr<IMovieDisplay> CreateDeviceMovieDisplay(HWND hWnd, IDirect3DDevice8* pDevice);

// Tests: another backend; an empty function restores the device's.
void SetMovieDisplayFactory(std::function<std::unique_ptr<IMovieDisplay>(HWND, IDirect3DDevice8*)> factory);
} // namespace platform
