/*
 * Hands out movie displays, made by the installed factory if there is one, otherwise a headless
 * one that reports 32 bits per pixel, draws nothing and opens no stream.
 */
#include "platform/movie/Movie.h"

namespace platform
{
namespace
{
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265);

// A 32-bit primary surface and no decoder.
class CHeadlessMovieDisplay : public IMovieDisplay
{
public:
    DWORD GetBitsPerPixel() const override { return 32; }
    HRESULT OpenStream(const std::string&, const SMovieFilters*, std::unique_ptr<IMovieStream>* ppStream) override
    {
        // Clears the caller's pointer, so no earlier stream is mistaken for a newly opened one.
        ppStream->reset();
        return VFW_E_UNSUPPORTED_STREAM;
    }
    HRESULT BlitFrame(IMovieStream&, const RECT&) override { return S_OK; }
    void BlitFrameWithGdi(IMovieStream&, const RECT&) override {}
    HRESULT ColorFill(const RECT&, DWORD) override { return S_OK; }
    void FillWithGdi(const RECT&, DWORD) override {}
};

std::function<std::unique_ptr<IMovieDisplay>(HWND)>& Factory()
{
    static std::function<std::unique_ptr<IMovieDisplay>(HWND)> s_factory;
    return s_factory;
}
} // namespace

std::unique_ptr<IMovieDisplay> CreateMovieDisplay(HWND hWnd)
{
    // An empty function counts as no factory, so setting one brings the headless display back.
    if (Factory())
        return Factory()(hWnd);
    return std::make_unique<CHeadlessMovieDisplay>();
}

void SetMovieDisplayFactory(std::function<std::unique_ptr<IMovieDisplay>(HWND)> factory)
{
    Factory() = std::move(factory);
}
} // namespace platform
