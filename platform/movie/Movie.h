#pragma once
// The media layer of the intro movie: a display with a primary surface for one window, movie streams that decode
// frames into a frame surface of the video's size, and the copies and fills on the screen. Headless there is a
// display but no decoder: every movie fails to open, so nothing is ever played.
#include "platform/Com.h"
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <string>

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
    // A frame surface of the video's size (system memory, 32-bit RGB); false when it cannot be made.
    virtual bool CreateFrameSurface() = 0;
    virtual HRESULT Run() = 0;
    // S_OK: a new frame is in the frame surface; anything else ends the playback.
    virtual HRESULT Update() = 0;
    virtual void Stop() = 0;
};

class IMovieDisplay
{
public:
    virtual ~IMovieDisplay() = default;
    virtual DWORD GetBitsPerPixel() const = 0;
    // Opens the file (audio to the default output); pkFilters null: the decoders are chosen by the stream itself.
    virtual HRESULT OpenStream(const std::string& c_rstPath, const SMovieFilters* pkFilters,
                               std::unique_ptr<IMovieStream>* ppStream) = 0;
    // The frame stretched over the screen rectangle; on failure the caller copies it with GDI.
    virtual HRESULT BlitFrame(IMovieStream& rkStream, const RECT& c_rcScreen) = 0;
    virtual void BlitFrameWithGdi(IMovieStream& rkStream, const RECT& c_rcScreen) = 0;
    // A colour (0x00RRGGBB) fill of the primary surface; on failure the caller paints with GDI.
    virtual HRESULT ColorFill(const RECT& c_rcScreen, DWORD dwColor) = 0;
    virtual void FillWithGdi(const RECT& c_rcScreen, DWORD dwColor) = 0;
};

// The display of the window; null when no primary surface can be made.
std::unique_ptr<IMovieDisplay> CreateMovieDisplay(HWND hWnd);

// Tests: another backend; an empty function restores the headless one.
void SetMovieDisplayFactory(std::function<std::unique_ptr<IMovieDisplay>(HWND)> factory);
} // namespace platform
