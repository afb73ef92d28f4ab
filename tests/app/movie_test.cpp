#include "app/movie/MovieMan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct SRect
{
    LONG l, t, r, b;
    bool operator==(const SRect&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SRect& c_r)
{
    return os << "(" << c_r.l << "," << c_r.t << "," << c_r.r << "," << c_r.b << ")";
}
SRect Of(const RECT& c_rc)
{
    return {c_rc.left, c_rc.top, c_rc.right, c_rc.bottom};
}

TEST(MovieRect, ScaledToFitAndCentredWithStrips)
{
    struct SCase
    {
        RECT rcClient;
        int w, h;
        SRect movie, first, second;
    };
    const SCase cases[] = {
        {{0, 0, 800, 600}, 640, 480, {0, 0, 800, 600}, {0, 0, 800, 0}, {0, 600, 800, 600}},
        {{0, 0, 1280, 768}, 640, 480, {0, 0, 1280, 768}, {0, 0, 1280, 0}, {0, 768, 1280, 768}},
        {{0, 0, 800, 600}, 480, 640, {175, 0, 625, 600}, {0, 0, 175, 600}, {625, 0, 800, 600}},
        {{100, 50, 900, 650}, 800, 200, {100, 250, 900, 450}, {100, 50, 900, 250}, {100, 450, 900, 650}},
    };
    for (const SCase& c : cases)
    {
        RECT rcMovie, rcFirst, rcSecond;
        CMovieMan::CalcMovieRect(c.rcClient, c.w, c.h, &rcMovie);
        CMovieMan::CalcBorderRects(c.rcClient, c.w, c.h, rcMovie, &rcFirst, &rcSecond);
        EXPECT_EQ(Of(rcMovie), c.movie) << c.w << "x" << c.h;
        EXPECT_EQ(Of(rcFirst), c.first) << c.w << "x" << c.h;
        EXPECT_EQ(Of(rcSecond), c.second) << c.w << "x" << c.h;
    }
}

// A stream of a few frames and a display that records what reaches the screen.
struct SRecord
{
    std::vector<std::string> calls;
    std::string path;
    const platform::SMovieFilters* pkFilters = nullptr;
    bool bFailColorFill = false;
    bool bFailBlit = false;
    bool bOpen = true;
    bool bFrameSurface = true;
};

class CFakeStream : public platform::IMovieStream
{
public:
    explicit CFakeStream(SRecord& r) : m_r(r) {}
    void GetVideoSize(LONG* plWidth, LONG* plHeight) const override { *plWidth = 480, *plHeight = 640; }
    bool CreateFrameSurface() override { return m_r.bFrameSurface; }
    HRESULT Run() override { return m_r.calls.push_back("run"), S_OK; }
    HRESULT Update() override { return m_iFrames-- > 0 ? S_OK : S_FALSE; }
    void Stop() override { m_r.calls.push_back("stop"); }

private:
    SRecord& m_r;
    int m_iFrames = 3;
};

class CFakeDisplay : public platform::IMovieDisplay
{
public:
    explicit CFakeDisplay(SRecord& r) : m_r(r) {}
    DWORD GetBitsPerPixel() const override { return 32; }
    HRESULT OpenStream(const std::string& c_rstPath, const platform::SMovieFilters* pkFilters,
                       std::unique_ptr<platform::IMovieStream>* ppStream) override
    {
        m_r.path = c_rstPath;
        m_r.pkFilters = pkFilters;
        if (!m_r.bOpen)
            return E_FAIL;
        *ppStream = std::make_unique<CFakeStream>(m_r);
        return S_OK;
    }
    HRESULT BlitFrame(platform::IMovieStream&, const RECT&) override
    {
        m_r.calls.push_back("blit");
        return m_r.bFailBlit ? E_FAIL : S_OK;
    }
    void BlitFrameWithGdi(platform::IMovieStream&, const RECT&) override { m_r.calls.push_back("gdi-blit"); }
    HRESULT ColorFill(const RECT& c_rc, DWORD) override
    {
        m_r.calls.push_back("fill " + std::to_string(c_rc.right - c_rc.left));
        return m_r.bFailColorFill ? E_FAIL : S_OK;
    }
    void FillWithGdi(const RECT& c_rc, DWORD) override
    {
        m_r.calls.push_back("gdi-fill " + std::to_string(c_rc.right - c_rc.left));
    }

private:
    SRecord& m_r;
};

class MovieTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetWindows();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MovieTest";
        RegisterClassA(&wc);
        m_hWnd = CreateWindowExA(0, "MovieTest", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        m_kMovieMan.SetWindow(m_hWnd);
    }
    void TearDown() override
    {
        platform::SetMovieDisplayFactory({});
        platform::ResetWindows();
    }
    void UseFake()
    {
        platform::SetMovieDisplayFactory([this](HWND) { return std::make_unique<CFakeDisplay>(m_r); });
    }
    std::vector<UINT> Pending()
    {
        std::vector<UINT> messages;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            messages.push_back(msg.message);
        return messages;
    }

    HWND m_hWnd = nullptr;
    CMovieMan m_kMovieMan;
    SRecord m_r;
};

TEST_F(MovieTest, HeadlessPlaysNothingAndStillDropsTheInput)
{
    platform::InjectMessage(m_hWnd, WM_KEYDOWN, 'A', 0);
    platform::InjectMessage(m_hWnd, WM_USER, 0, 0);
    platform::InjectMessage(m_hWnd, WM_LBUTTONDOWN, 0, 0);
    platform::InjectMessage(m_hWnd, WM_MOUSEWHEEL, 0, 0);
    EXPECT_FALSE(m_kMovieMan.PlayLogo("logo.mpg"));
    EXPECT_EQ(Pending(), std::vector<UINT>{WM_USER});
}

TEST_F(MovieTest, FramesAreCopiedBetweenBlackStrips)
{
    UseFake();
    EXPECT_TRUE(m_kMovieMan.PlayMovie("intro.MPG"));
    EXPECT_EQ(m_r.calls, (std::vector<std::string>{"fill 175", "fill 175", "run", "blit", "blit", "blit", "stop"}));
    ASSERT_NE(m_r.pkFilters, nullptr);
    EXPECT_EQ(m_r.pkFilters->clsidSplitter.Data1, 0x336475D0u);

    m_r = {};
    m_r.bFailColorFill = m_r.bFailBlit = true;
    EXPECT_TRUE(m_kMovieMan.PlayMovie("intro.avi"));
    EXPECT_EQ(m_r.pkFilters, nullptr);
    EXPECT_EQ(m_r.calls,
              (std::vector<std::string>{"fill 175", "gdi-fill 175", "fill 175", "gdi-fill 175", "run", "blit",
                                        "gdi-blit", "blit", "gdi-blit", "blit", "gdi-blit", "stop"}));
}

TEST_F(MovieTest, UnopenedMovieOrMissingSurfaceOrDisplay)
{
    UseFake();
    m_r.bOpen = false;
    platform::InjectMessage(m_hWnd, WM_CHAR, 'a', 0);
    EXPECT_FALSE(m_kMovieMan.PlayMovie("x.mp43"));
    EXPECT_TRUE(m_r.calls.empty());
    EXPECT_EQ(m_r.pkFilters->clsidSplitter.Data1, 0x1B544C20u);
    EXPECT_TRUE(Pending().empty());

    m_r = {};
    m_r.bFrameSurface = false;
    EXPECT_TRUE(m_kMovieMan.PlayMovie("x.mpg"));
    EXPECT_TRUE(m_r.calls.empty());

    platform::SetMovieDisplayFactory([](HWND) { return nullptr; });
    EXPECT_FALSE(m_kMovieMan.PlayMovie("x.mpg"));
}
} // namespace
