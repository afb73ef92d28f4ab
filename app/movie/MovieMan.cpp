/*
 * Plays one movie from start to end inside a single call. PlayMovie creates a display on the
 * application's device, opens a stream for the file, renders until the stream stops reporting
 * S_OK, then frees both and empties the input queue. The video size and the 32-bit colour flag
 * live in members that PlayMovie sets before rendering, and the render loop and the fill helper
 * rely on them. For each frame the loop reads the window's screen rectangle again, fits the movie
 * into it, paints the two strips, blits and presents.
 */
#include "app/movie/MovieMan.h"

#include "foundation/base/Path.h"
#include "foundation/base/Utils.h"
#include "foundation/log/Debug.h"
#include "graphics/base/GraphicBase.h"
#include "platform/File.h"

#include <filesystem>

namespace
{
// FlushInput removes two inclusive ranges: keyboard messages 0x0100 to 0x0109 and mouse messages
// 0x0200 to 0x020E.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_UNICHAR = 0x0109;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr DWORD c_dwBlack = 0x000000;

// MPEG-1 system streams, and MPEG-4 V3 in an AVI container.
constexpr platform::SMovieFilters c_kMpegFilters = {
    {0x336475D0, 0x942A, 0x11CE, {0xA8, 0x70, 0x00, 0xAA, 0x00, 0x2F, 0xEA, 0xB5}},
    {0xFEB50740, 0x7BEF, 0x11CE, {0x9B, 0xD9, 0x00, 0x00, 0xE2, 0x02, 0x59, 0x9C}},
    {0x4A2286E0, 0x7BEF, 0x11CE, {0x9B, 0xD9, 0x00, 0x00, 0xE2, 0x02, 0x59, 0x9C}},
};
constexpr platform::SMovieFilters c_kMp43Filters = {
    {0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}},
    {0x82CCD3E0, 0xF71A, 0x11D0, {0x9F, 0xE5, 0x00, 0x60, 0x97, 0x78, 0xEA, 0x66}},
    {0x38BE3000, 0xDBF4, 0x11D0, {0x86, 0x0E, 0x00, 0xA0, 0x24, 0xCF, 0xEF, 0x6D}},
};

// An inverted rectangle counts as empty too, so a strip without area is skipped instead of
// reaching a fill call.
bool IsEmpty(const RECT& c_rc)
{
    return c_rc.right <= c_rc.left || c_rc.bottom <= c_rc.top;
}
} // namespace

// Scales by the longer side and centres the result: a 640x360 video in an 800x600 client keeps the
// width of 800, gets the height 360 * 800 / 640 = 450, and starts 75 below the top. The products
// are formed in 64 bits so that large sizes do not overflow.
void CMovieMan::CalcMovieRect(const RECT& c_rcClient, int iWidth, int iHeight, RECT* pRect)
{
    const int64_t W = c_rcClient.right - c_rcClient.left;
    const int64_t H = c_rcClient.bottom - c_rcClient.top;
    int64_t w = W;
    int64_t h = H;
    // Without a positive size the frame takes the whole client area; the test also keeps zero out
    // of the divisions.
    if (iWidth > 0 && iHeight > 0)
    {
        if (iWidth < iHeight)
            w = std::min<int64_t>(W, int64_t(iWidth) * H / iHeight);
        else
            h = std::min<int64_t>(int64_t(iHeight) * W / iWidth, H);
    }
    // An odd remainder puts the spare pixel on the right or bottom: 5 left over gives 2 before the
    // frame and 3 after. Right and bottom are derived from the rounded left and top, so the frame
    // keeps exactly w by h.
    pRect->left = LONG(c_rcClient.left + (W - w) / 2);
    pRect->top = LONG(c_rcClient.top + (H - h) / 2);
    pRect->right = LONG(pRect->left + w);
    pRect->bottom = LONG(pRect->top + h);
}

void CMovieMan::CalcBorderRects(const RECT& c_rcClient, int iWidth, int iHeight, const RECT& c_rcMovie, RECT* pTopLeft,
                                RECT* pBottomRight)
{
    // A video wider than high spans the full client width, so the two strips and the frame
    // together cover the client without overlap.
    if (iWidth > iHeight)
    {
        *pTopLeft = {c_rcClient.left, c_rcClient.top, c_rcClient.right, c_rcMovie.top};
        *pBottomRight = {c_rcClient.left, c_rcMovie.bottom, c_rcClient.right, c_rcClient.bottom};
    }
    else
    {
        *pTopLeft = {c_rcClient.left, c_rcClient.top, c_rcMovie.left, c_rcClient.bottom};
        *pBottomRight = {c_rcMovie.right, c_rcClient.top, c_rcClient.right, c_rcClient.bottom};
    }
}

void CMovieMan::GetClientScreenRect(RECT* pRect) const
{
    *pRect = {};
    // On failure the rectangle stays all zero; the strips computed from it are then empty and are
    // not painted.
    if (!GetClientRect(m_hWnd, pRect))
        return;
    POINT ptTopLeft{pRect->left, pRect->top};
    POINT ptBottomRight{pRect->right, pRect->bottom};
    // GetClientRect answers relative to the window, while the movie is placed in screen
    // coordinates, so both corners are converted.
    ClientToScreen(m_hWnd, &ptTopLeft);
    ClientToScreen(m_hWnd, &ptBottomRight);
    *pRect = {ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y};
}

void CMovieMan::CalcMovieRect(int iWidth, int iHeight, RECT* pRect) const
{
    RECT rcClient;
    GetClientScreenRect(&rcClient);
    CalcMovieRect(rcClient, iWidth, iHeight, pRect);
}

bool CMovieMan::PlayMovie(const char* c_szFileName)
{
    std::unique_ptr<platform::IMovieDisplay> pDisplay =
        platform::CreateMovieDisplay(m_hWnd, CGraphicBase::GetD3DDevice());
    if (!pDisplay)
        return false;
    // FillRectangle tries ColorFill only on a 32-bit display and otherwise goes straight to GDI.
    m_bColorFill = pDisplay->GetBitsPerPixel() == 32;

    // A null name becomes an empty one, since a std::string and the %s formats below are built
    // from it.
    const char* c_szName = c_szFileName ? c_szFileName : "";
    std::unique_ptr<platform::IMovieStream> pStream;
    const HRESULT hr = OpenMovieStream(*pDisplay, c_szName, &pStream);
    // A success code without a stream still counts as not opened.
    const bool bOpened = SUCCEEDED(hr) && pStream;
    if (bOpened)
    {
        pStream->GetVideoSize(&m_lVideoWidth, &m_lVideoHeight);
        if (pStream->CreateFrameSurface())
            RenderMovieStream(*pDisplay, *pStream);
        // Errors met after opening are logged but do not change the result, which tells only
        // whether the movie opened.
        if (!pStream->ErrorText().empty())
            TraceError("CMovieMan::PlayMovie - %s: %s", c_szName, pStream->ErrorText().c_str());
    }
    else if (hr == platform::MOVIE_E_FILE_NOT_FOUND)
        Tracenf("CMovieMan::PlayMovie - cannot open %s", c_szName);
    else
        TraceError("CMovieMan::PlayMovie - %s: %s", c_szName, pDisplay->ErrorText().c_str());

    // The stream goes before the display that opened it. The flush comes last so that it also
    // drops input which arrived during the release.
    pStream.reset();
    pDisplay.reset();
    FlushInput();
    return bOpened;
}

HRESULT CMovieMan::OpenMovieStream(platform::IMovieDisplay& rkDisplay, const char* c_szFileName,
                                   std::unique_ptr<platform::IMovieStream>* ppStream)
{
    const std::string strFileName = c_szFileName;
    // A name from a script never reaches outside the client's folder.
    if (!platform::IsNameInsideFolder(strFileName))
        return platform::MOVIE_E_FILE_NOT_FOUND;
    // The error_code overload reports a failure without throwing; the path is then built from an
    // empty folder.
    std::error_code ec;
    const std::string strPath = (std::filesystem::current_path(ec) / platform::ResolvePath(strFileName)).string();

    std::string strExt;
    GetFileExtension(strFileName.c_str(), int(strFileName.size()), &strExt);
    // Lower case makes "LOGO.MPG" match "mpg"; an extension matching neither name passes null
    // filters to OpenStream.
    StringToLower(strExt);
    const platform::SMovieFilters* pkFilters = nullptr;
    if (strExt == "mpg")
        pkFilters = &c_kMpegFilters;
    else if (strExt == "mp43")
        pkFilters = &c_kMp43Filters;
    return rkDisplay.OpenStream(strPath, pkFilters, ppStream);
}

void CMovieMan::RenderMovieStream(platform::IMovieDisplay& rkDisplay, platform::IMovieStream& rkStream)
{
    rkStream.Run();
    // Any result other than S_OK ends playback, including other success codes.
    while (rkStream.Update() == S_OK)
    {
        // The window may have moved; the device shows a new buffer each frame, so the strips are painted each time.
        RECT rcClient;
        GetClientScreenRect(&rcClient);
        RECT rcMovie;
        CalcMovieRect(rcClient, m_lVideoWidth, m_lVideoHeight, &rcMovie);
        RECT rcTopLeft;
        RECT rcBottomRight;
        CalcBorderRects(rcClient, m_lVideoWidth, m_lVideoHeight, rcMovie, &rcTopLeft, &rcBottomRight);
        FillRectangle(rkDisplay, rcTopLeft, c_dwBlack);
        FillRectangle(rkDisplay, rcBottomRight, c_dwBlack);
        rkDisplay.BlitFrame(rkStream, rcMovie);
        rkDisplay.Present();
    }
    rkStream.Stop();
}

void CMovieMan::FillRectangle(platform::IMovieDisplay& rkDisplay, const RECT& c_rc, DWORD dwColor)
{
    if (IsEmpty(c_rc))
        return;
    // GDI is also the fallback when ColorFill itself fails.
    if (!m_bColorFill || FAILED(rkDisplay.ColorFill(c_rc, dwColor)))
        rkDisplay.FillWithGdi(c_rc, dwColor);
}

void CMovieMan::FlushInput()
{
    // Two filtered passes are needed because one range from 0x0100 to 0x020E would also swallow
    // what lies between, such as WM_TIMER at 0x0113.
    MSG msg;
    while (PeekMessageA(&msg, m_hWnd, WM_KEYFIRST, WM_UNICHAR, PM_REMOVE))
    {
    }
    while (PeekMessageA(&msg, m_hWnd, WM_MOUSEFIRST, WM_MOUSEHWHEEL, PM_REMOVE))
    {
    }
}
