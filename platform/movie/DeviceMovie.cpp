// The movie display on the application's graphics device: each frame a texture drawn over the frame rectangle, the
// strips cleared black, then a present. The device's states the movie changes are given back when it ends.
#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3D8.h"
#include "platform/movie/Movie.h"
#include "platform/movie/MovieDecoder.h"
#include "platform/sound/SoundRuntime.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace platform
{
namespace
{
// Sound decoded further than this ahead of the pictures is dropped (a file whose sound outlasts its pictures).
constexpr double c_dAudioLead = 2.0;
// After the last picture the sound may play on for at most this long.
constexpr double c_dAudioTail = 1.0;

// The file kind a graph's splitter stands for.
const SMovieDemand* DemandOf(const SMovieFilters& c_rkFilters)
{
    // Only the first field of the CLSID is compared. An unknown splitter gives null, which leaves
    // the decoder opened just as if no filters had been passed.
    switch (c_rkFilters.clsidSplitter.Data1)
    {
    case 0x336475D0: // MPEG-1 stream splitter
        return &c_kMpegDemand;
    case 0x1B544C20: // AVI splitter
        return &c_kMp43Demand;
    default:
        return nullptr;
    }
}

// Plays one movie into a texture. Run connects the sound, each Update decodes a picture and holds
// the caller until it is due, and BlitFrame of the display then draws the texture. Times from the
// decoder are turned into distances from the first picture before they are compared with the
// clock.
class CDeviceMovieStream final : public IMovieStream
{
public:
    CDeviceMovieStream(ComPtr<IDirect3DDevice8> device, std::unique_ptr<CMovieDecoder> pDecoder)
        : m_device(std::move(device)), m_pDecoder(std::move(pDecoder))
    {
    }
    ~CDeviceMovieStream() override { Stop(); }

    void GetVideoSize(LONG* plWidth, LONG* plHeight) const override
    {
        *plWidth = m_pDecoder->Width();
        *plHeight = m_pDecoder->Height();
    }

    bool CreateFrameSurface() override
    {
        // Releases the old texture before the new one is made, so a failure leaves none and
        // BlitFrame then returns E_FAIL.
        m_texture = nullptr;
        // One mip level is enough, as mip filtering is off while the movie draws. The managed pool
        // can be locked by the CPU and survives a device reset.
        return m_device->CreateTexture(UINT(m_pDecoder->Width()), UINT(m_pDecoder->Height()), 1, 0, D3DFMT_A8R8G8B8,
                                       D3DPOOL_MANAGED, m_texture.GetAddressOf()) == D3D_OK;
    }

    HRESULT Run() override
    {
        uint32_t rate = 0;
        // A movie without sound, or without a free feed, still plays: m_iFeed stays negative and
        // no sink is set.
        if (m_pDecoder->HasAudio() && (m_iFeed = soundrt::OpenPcmFeed(&rate)) >= 0)
            m_pDecoder->SetAudioSink(rate,
                                     [this](const int16_t* pPcm, size_t frames)
                                     {
                                         // Both sides are in the file's own time. With the first
                                         // picture at 0.5 and the shown pictures ending at 3.0,
                                         // sound is fed while it ends by 5.5. Before the first
                                         // picture m_dOrigin is -1, so max makes the limit 2.0.
                                         if (m_pDecoder->AudioEnd() <=
                                             std::max(0.0, m_dOrigin) + m_dFrameEnd + c_dAudioLead)
                                             soundrt::FeedPcm(m_iFeed, pPcm, frames, 2);
                                     });
        return S_OK;
    }

    HRESULT Update() override
    {
        double time = 0.0;
        double duration = 0.0;
        switch (m_pDecoder->NextFrame(&time, &duration))
        {
        case CMovieDecoder::ENext::Frame:
            break;
        case CMovieDecoder::ENext::End:
            // Lets the sound finish within bounds. With pictures ending at 10.0, sound ending at
            // 10.4 waits until 10.4, sound ending at 14.0 only until 11.0, and sound ending at 9.0
            // until 10.0 so that the last picture gets its full time.
            WaitUntil(std::clamp(m_pDecoder->AudioEnd() - m_dOrigin, m_dFrameEnd, m_dFrameEnd + c_dAudioTail));
            return S_FALSE;
        case CMovieDecoder::ENext::Error:
            m_stError = m_pDecoder->Error();
            return E_FAIL;
        }
        D3DLOCKED_RECT locked{};
        // Without a texture or a lock the picture is not converted, but the timing below still
        // advances, so the movie keeps its pace.
        if (m_texture && m_texture->LockRect(0, &locked, nullptr, 0) == D3D_OK)
        {
            // Pitch is the byte distance between rows, which may be larger than width times 4.
            m_pDecoder->ConvertFrame(static_cast<uint8_t*>(locked.pBits), int(locked.Pitch));
            m_texture->UnlockRect(0);
        }
        // The first picture shows at once; the others by their distance from it.
        if (m_dOrigin < 0.0)
        {
            m_dOrigin = time;
            m_dwStart = timeGetTime();
        }
        // Set before the wait. With the first picture at 0.50, one at 0.54 lasting 0.04 is due at
        // 0.04 and ends at 0.08.
        m_dFrameEnd = time - m_dOrigin + duration;
        WaitUntil(time - m_dOrigin);
        return S_OK;
    }

    void Stop() override
    {
        // May be called repeatedly, as the destructor calls it too; the reset to -1 keeps the feed
        // from being closed twice.
        if (m_iFeed >= 0)
            soundrt::ClosePcmFeed(m_iFeed);
        m_iFeed = -1;
    }

    const std::string& ErrorText() const override { return m_stError; }
    IDirect3DTexture8* Texture() const { return m_texture.Get(); }

private:
    // Holds the caller until that many seconds after the first picture by the program's clock.
    void WaitUntil(double seconds) const
    {
        // Rounds to the nearest millisecond: 1/24 second is 41.67, plus 0.5 gives 42. A time of
        // zero or less is due at once.
        const DWORD dwDue = DWORD(std::max(0.0, seconds) * 1000.0 + 0.5);
        // The unsigned subtraction stays right when timeGetTime wraps around. The loop checks the
        // clock again after each Sleep in case it returned early.
        for (DWORD dwElapsed = timeGetTime() - m_dwStart; dwElapsed < dwDue; dwElapsed = timeGetTime() - m_dwStart)
            Sleep(dwDue - dwElapsed);
    }

    ComPtr<IDirect3DDevice8> m_device;
    std::unique_ptr<CMovieDecoder> m_pDecoder;
    ComPtr<IDirect3DTexture8> m_texture;
    int m_iFeed = -1;
    DWORD m_dwStart = 0;
    // Negative until the first picture arrives, then that picture's time in the file.
    double m_dOrigin = -1.0;
    // When the last picture shown ends, from the first.
    double m_dFrameEnd = 0.0;
    std::string m_stError;
};

// The layout must match c_dwQuadFvf: position with rhw, then diffuse colour, then one pair of
// texture coordinates.
struct SQuadVertex
{
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD c_dwQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Save, SetStates and Restore all walk this table, and the values in SetStates match it by
// position. A state the movie newly changes must be added here, or it will not be given back.
constexpr D3DRENDERSTATETYPE c_aeRenderStates[] = {
    D3DRS_ZENABLE,       D3DRS_ZWRITEENABLE,   D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE,
    D3DRS_CULLMODE,      D3DRS_LIGHTING,       D3DRS_FOGENABLE,        D3DRS_FILLMODE,
    D3DRS_STENCILENABLE, D3DRS_SPECULARENABLE, D3DRS_COLORWRITEENABLE,
};
// The same scheme for texture stages. Stage 1 is listed so that it can be switched off, which ends
// the texture cascade after stage 0.
constexpr std::pair<DWORD, D3DTEXTURESTAGESTATETYPE> c_akStageStates[] = {
    {0, D3DTSS_COLOROP},
    {0, D3DTSS_COLORARG1},
    {0, D3DTSS_ALPHAOP},
    {0, D3DTSS_ALPHAARG1},
    {0, D3DTSS_MINFILTER},
    {0, D3DTSS_MAGFILTER},
    {0, D3DTSS_MIPFILTER},
    {0, D3DTSS_ADDRESSU},
    {0, D3DTSS_ADDRESSV},
    {0, D3DTSS_TEXCOORDINDEX},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS},
    {1, D3DTSS_COLOROP},
    {1, D3DTSS_ALPHAOP},
};

// Draws the movie on the application's own device for as long as it lives: the constructor saves
// the device's states and sets the movie's, the destructor puts them back. Draws and fills open a
// scene when needed, and Present closes it.
class CDeviceMovieDisplay final : public IMovieDisplay
{
public:
    CDeviceMovieDisplay(HWND hWnd, IDirect3DDevice8* pDevice) : m_hWnd(hWnd), m_device(pDevice)
    {
        // Must come before SetStates, or the movie's own states would be saved as the
        // application's.
        Save();
        SetStates();
    }
    ~CDeviceMovieDisplay() override
    {
        // Closes a scene left open by a draw that had no Present after it.
        EndScene();
        Restore();
    }

    DWORD GetBitsPerPixel() const override
    {
        D3DSURFACE_DESC desc{};
        ComPtr<IDirect3DSurface8> backBuffer;
        if (m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.GetAddressOf()) != D3D_OK ||
            backBuffer->GetDesc(&desc) != D3D_OK)
            return 0;
        // The two 8-bit-per-channel formats count as 32; other back buffer formats are reported as
        // 16, and a failed query as 0.
        return desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8 ? 32 : 16;
    }

    HRESULT OpenStream(const std::string& c_rstPath, const SMovieFilters* pkFilters,
                       std::unique_ptr<IMovieStream>* ppStream) override
    {
        ppStream->reset();
        std::unique_ptr<CMovieDecoder> pDecoder =
            CMovieDecoder::OpenFile(c_rstPath, pkFilters ? DemandOf(*pkFilters) : nullptr, &m_stError);
        // The choice of code rests on the decoder's exact error text. If that wording changed, a
        // missing file would be reported as an invalid format.
        if (!pDecoder)
            return m_stError == "file not found" ? MOVIE_E_FILE_NOT_FOUND : VFW_E_INVALID_FILE_FORMAT;
        *ppStream = std::make_unique<CDeviceMovieStream>(m_device, std::move(pDecoder));
        return S_OK;
    }

    const std::string& ErrorText() const override { return m_stError; }

    HRESULT BlitFrame(IMovieStream& rkStream, const RECT& c_rcScreen) override
    {
        // The cast is unchecked, so the stream must be one that this kind of display opened.
        IDirect3DTexture8* pTexture = static_cast<CDeviceMovieStream&>(rkStream).Texture();
        return pTexture ? DrawQuad(c_rcScreen, pTexture, 0xFFFFFFFF) : E_FAIL;
    }

    HRESULT ColorFill(const RECT& c_rcScreen, DWORD dwColor) override
    {
        BeginScene();
        const RECT rc = ToBackBuffer(c_rcScreen);
        // The rectangle's corners are back buffer pixels. Clear is clipped to the viewport, which
        // SetStates makes cover the whole back buffer.
        const D3DRECT area = {rc.left, rc.top, rc.right, rc.bottom};
        return m_device->Clear(1, &area, D3DCLEAR_TARGET, 0xFF000000 | dwColor, 1.0f, 0);
    }

    void FillWithGdi(const RECT& c_rcScreen, DWORD dwColor) override
    {
        // Uses no GDI: it draws an untextured quad in the fill colour, a second way for when Clear
        // fails.
        DrawQuad(c_rcScreen, nullptr, 0xFF000000 | dwColor);
    }

    void Present() override
    {
        // The scene must be ended before the present; the next draw begins a new one.
        EndScene();
        m_device->Present(nullptr, nullptr, nullptr, nullptr);
    }

private:
    void BeginScene()
    {
        // Remembers success only, so after a failed BeginScene the next draw tries again and
        // EndScene is not called without a scene.
        if (!m_bInScene)
            m_bInScene = m_device->BeginScene() == D3D_OK;
    }
    void EndScene()
    {
        if (m_bInScene)
            m_device->EndScene();
        m_bInScene = false;
    }

    // Screen coordinates to the back buffer's, which covers the client area.
    RECT ToBackBuffer(const RECT& c_rcScreen) const
    {
        RECT rcClient{};
        GetClientRect(m_hWnd, &rcClient);
        POINT ptOrigin{0, 0};
        ClientToScreen(m_hWnd, &ptOrigin);
        // At least 1, since a minimised window can have an empty client area and the size is a
        // divisor below.
        const int64_t clientWidth = std::max<LONG>(1, rcClient.right - rcClient.left);
        const int64_t clientHeight = std::max<LONG>(1, rcClient.bottom - rcClient.top);
        // Without a known back buffer size the client size is used, which makes the scale 1.
        const int64_t width = m_viewport.Width ? m_viewport.Width : clientWidth;
        const int64_t height = m_viewport.Height ? m_viewport.Height : clientHeight;
        // Moves to the client origin, then scales, in 64 bits so that the product cannot overflow.
        // With the client area at screen x 100, 800 wide, and a back buffer of 1600, x 500 becomes
        // 400 * 1600 / 800 = 800.
        auto x = [&](LONG v) { return LONG((int64_t(v) - ptOrigin.x) * width / clientWidth); };
        auto y = [&](LONG v) { return LONG((int64_t(v) - ptOrigin.y) * height / clientHeight); };
        return {x(c_rcScreen.left), y(c_rcScreen.top), x(c_rcScreen.right), y(c_rcScreen.bottom)};
    }

    HRESULT DrawQuad(const RECT& c_rcScreen, IDirect3DTexture8* pTexture, D3DCOLOR color)
    {
        BeginScene();
        const RECT rc = ToBackBuffer(c_rcScreen);
        const float l = float(rc.left), t = float(rc.top), r = float(rc.right), b = float(rc.bottom);
        // Vertices are already in screen space. The order top left, top right, bottom left, bottom
        // right makes two triangles of the strip.
        const SQuadVertex quad[4] = {{l, t, 0.0f, 1.0f, color, 0.0f, 0.0f},
                                     {r, t, 0.0f, 1.0f, color, 1.0f, 0.0f},
                                     {l, b, 0.0f, 1.0f, color, 0.0f, 1.0f},
                                     {r, b, 0.0f, 1.0f, color, 1.0f, 1.0f}};
        m_device->SetTexture(0, pTexture);
        // Stage 0 passes on its first argument alone, so this picks the picture or, without a
        // texture, the vertex colour.
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, pTexture ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
        // A frame at its own size takes each texel as it is (and the rasteriser's fast copy), a scaled one is filtered.
        D3DSURFACE_DESC desc{};
        const bool bOwnSize = pTexture && pTexture->GetLevelDesc(0, &desc) == D3D_OK &&
                              LONG(desc.Width) == rc.right - rc.left && LONG(desc.Height) == rc.bottom - rc.top;
        const DWORD dwFilter = bOwnSize ? D3DTEXF_POINT : D3DTEXF_LINEAR;
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, dwFilter);
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, dwFilter);
        return m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SQuadVertex));
    }

    void SetStates()
    {
        D3DSURFACE_DESC desc{};
        ComPtr<IDirect3DSurface8> backBuffer;
        if (m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.GetAddressOf()) == D3D_OK &&
            backBuffer->GetDesc(&desc) == D3D_OK)
            m_viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
        m_device->SetViewport(&m_viewport);
        // One value per entry of c_aeRenderStates, in the same order; 0xF enables writing of all
        // four colour channels.
        const DWORD c_adwRenderValues[] = {FALSE, FALSE,         FALSE, FALSE, D3DCULL_NONE, FALSE,
                                           FALSE, D3DFILL_SOLID, FALSE, FALSE, 0xF};
        for (size_t i = 0; i < std::size(c_aeRenderStates); ++i)
            m_device->SetRenderState(c_aeRenderStates[i], c_adwRenderValues[i]);
        // One value per entry of c_akStageStates, in the same order. DrawQuad later changes the
        // colour argument and the two filters for each quad.
        const DWORD c_adwStageValues[] = {
            D3DTOP_SELECTARG1, D3DTA_TEXTURE,  D3DTOP_DISABLE,    D3DTA_DIFFUSE,     D3DTEXF_LINEAR,
            D3DTEXF_LINEAR,    D3DTEXF_NONE,   D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, 0,
            D3DTTFF_DISABLE,   D3DTOP_DISABLE, D3DTOP_DISABLE};
        for (size_t i = 0; i < std::size(c_akStageStates); ++i)
            m_device->SetTextureStageState(c_akStageStates[i].first, c_akStageStates[i].second, c_adwStageValues[i]);
        // Direct3D 8 takes either a vertex format code or a shader handle here, so the value saved
        // from the application may be either.
        m_device->SetVertexShader(c_dwQuadFvf);
    }

    void Save()
    {
        m_device->GetViewport(&m_savedViewport);
        for (size_t i = 0; i < std::size(c_aeRenderStates); ++i)
            m_device->GetRenderState(c_aeRenderStates[i], &m_adwSavedRender[i]);
        for (size_t i = 0; i < std::size(c_akStageStates); ++i)
            m_device->GetTextureStageState(c_akStageStates[i].first, c_akStageStates[i].second, &m_adwSavedStage[i]);
        m_device->GetVertexShader(&m_dwSavedShader);
        IDirect3DBaseTexture8* pTexture = nullptr;
        m_device->GetTexture(0, &pTexture);
        // GetTexture has already added a reference; Attach takes it over, so the application's
        // texture stays alive until Restore.
        m_savedTexture.Attach(pTexture);
    }

    void Restore()
    {
        m_device->SetViewport(&m_savedViewport);
        for (size_t i = 0; i < std::size(c_aeRenderStates); ++i)
            m_device->SetRenderState(c_aeRenderStates[i], m_adwSavedRender[i]);
        for (size_t i = 0; i < std::size(c_akStageStates); ++i)
            m_device->SetTextureStageState(c_akStageStates[i].first, c_akStageStates[i].second, m_adwSavedStage[i]);
        m_device->SetVertexShader(m_dwSavedShader);
        m_device->SetTexture(0, m_savedTexture.Get());
    }

    HWND m_hWnd;
    ComPtr<IDirect3DDevice8> m_device;
    D3DVIEWPORT8 m_viewport{};
    bool m_bInScene = false;
    std::string m_stError;

    D3DVIEWPORT8 m_savedViewport{};
    std::array<DWORD, std::size(c_aeRenderStates)> m_adwSavedRender{};
    std::array<DWORD, std::size(c_akStageStates)> m_adwSavedStage{};
    DWORD m_dwSavedShader = 0;
    ComPtr<IDirect3DBaseTexture8> m_savedTexture;
};

std::function<std::unique_ptr<IMovieDisplay>(HWND, IDirect3DDevice8*)>& Factory()
{
    static std::function<std::unique_ptr<IMovieDisplay>(HWND, IDirect3DDevice8*)> s_factory;
    return s_factory;
}
} // namespace

// Ignores the factory, so a factory can call it to wrap the device's display without calling
// itself.
std::unique_ptr<IMovieDisplay> CreateDeviceMovieDisplay(HWND hWnd, IDirect3DDevice8* pDevice)
{
    if (!pDevice)
        return nullptr;
    return std::make_unique<CDeviceMovieDisplay>(hWnd, pDevice);
}

std::unique_ptr<IMovieDisplay> CreateMovieDisplay(HWND hWnd, IDirect3DDevice8* pDevice)
{
    // An installed factory is asked even when the device is null.
    if (Factory())
        return Factory()(hWnd, pDevice);
    return CreateDeviceMovieDisplay(hWnd, pDevice);
}

void SetMovieDisplayFactory(std::function<std::unique_ptr<IMovieDisplay>(HWND, IDirect3DDevice8*)> factory)
{
    Factory() = std::move(factory);
}
} // namespace platform
