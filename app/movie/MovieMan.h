#pragma once
// Plays a movie file (the logo) over the application window through the application's device, synchronously: the
// call returns after the last frame. Frames are scaled to fit the client area and centred; the strips beside them are
// painted black.
#include "foundation/base/Singleton.h"
#include "platform/movie/Movie.h"
#include "platform/window/Window.h"

#include <string>

class CMovieMan : public CSingleton<CMovieMan>
{
public:
    CMovieMan() = default;
    ~CMovieMan() override = default;

    // The window the movies play in.
    void SetWindow(HWND hWnd) { m_hWnd = hWnd; }

    bool PlayLogo(const char* c_szFileName) { return PlayMovie(c_szFileName); }
    // True when the movie could be opened. Keys and clicks made meanwhile are dropped afterwards in every case.
    bool PlayMovie(const char* c_szFileName);

    // Where a frame of that size goes in the client rectangle (screen coordinates).
    static void CalcMovieRect(const RECT& c_rcClient, int iWidth, int iHeight, RECT* pRect);
    // The strips beside the frame: above and below a video wider than high, else left and right.
    static void CalcBorderRects(const RECT& c_rcClient, int iWidth, int iHeight, const RECT& c_rcMovie, RECT* pTopLeft,
                                RECT* pBottomRight);

    void CalcMovieRect(int iWidth, int iHeight, RECT* pRect) const;
    void GetClientScreenRect(RECT* pRect) const;

private:
    HRESULT OpenMovieStream(platform::IMovieDisplay& rkDisplay, const char* c_szFileName,
                            std::unique_ptr<platform::IMovieStream>* ppStream);
    void RenderMovieStream(platform::IMovieDisplay& rkDisplay, platform::IMovieStream& rkStream);
    void FillRectangle(platform::IMovieDisplay& rkDisplay, const RECT& c_rc, DWORD dwColor);
    void FlushInput();

    HWND m_hWnd = nullptr;
    LONG m_lVideoWidth = 0;
    LONG m_lVideoHeight = 0;
    bool m_bColorFill = false;
};
