/*
 * Plays movies through CMovieMan and checks where the picture goes, in which order frames reach
 * the screen, how long playback takes, and what happens to input and to files that cannot be
 * played. The early tests swap in a fake display and stream that write each call to a shared
 * record; the later ones make real movie files and play them through a Direct3D device, headless
 * or off screen. Time is simulated: the clock moves only when the player sleeps, and a hook run at
 * each sleep lets a test inspect the screen or inject messages in mid-play.
 */
#include "app/movie/MovieMan.h"
#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/sound/Mss.h"
#include "platform/sound/SoundRuntime.h"
#include "tests/support/PresentParameters.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"
#include "tools/moviemaker/MovieMaker.h"
#include "tools/soundmaker/SoundMaker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// RECT has no equality operator, so the tests compare this copy instead; the stream operator below
// lets gtest print the values when a comparison fails.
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
        // The strips are above and below the movie, or left and right of it when the movie is
        // narrower than the client area. A strip that is not needed has zero height.
        SRect movie, first, second;
    };
    // In the third row 480x640 is scaled by 600/640 to 450x600, and (800 - 450) / 2 = 175 leaves
    // the movie at 175 to 625. In the last row 800x200 keeps its size, and (600 - 200) / 2 = 200
    // added to the client's top of 50 gives 250. The second row shows that 640x480 is stretched
    // over all of 1280x768 and does not keep its 4:3 shape.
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
    // Null when the movie is opened without chosen filters, as the .avi case expects.
    const platform::SMovieFilters* pkFilters = nullptr;
    // Makes ColorFill fail after it is recorded, so the fallback to FillWithGdi shows up in the
    // calls.
    bool bFailColorFill = false;
    bool bOpen = true;
    bool bFrameSurface = true;
};

// A portrait movie of 480x640, which leaves strips of 175 pixels in the 800x600 window. It refers
// to the fixture's record, so the record has to outlive it.
class CFakeStream : public platform::IMovieStream
{
public:
    explicit CFakeStream(SRecord& r) : m_r(r) {}
    void GetVideoSize(LONG* plWidth, LONG* plHeight) const override { *plWidth = 480, *plHeight = 640; }
    bool CreateFrameSurface() override { return m_r.bFrameSurface; }
    HRESULT Run() override { return m_r.calls.push_back("run"), S_OK; }
    // The counter is tested before it drops: from 2, the first two calls return S_OK and the third
    // returns S_FALSE, which ends the movie after two frames.
    HRESULT Update() override { return m_iFrames-- > 0 ? S_OK : S_FALSE; }
    void Stop() override { m_r.calls.push_back("stop"); }
    const std::string& ErrorText() const override { return m_stError; }

private:
    SRecord& m_r;
    int m_iFrames = 2;
    std::string m_stError;
};

class CFakeDisplay : public platform::IMovieDisplay
{
public:
    explicit CFakeDisplay(SRecord& r) : m_r(r) {}
    DWORD GetBitsPerPixel() const override { return 32; }
    HRESULT OpenStream(const std::string& c_rstPath, const platform::SMovieFilters* pkFilters,
                       std::unique_ptr<platform::IMovieStream>* ppStream) override
    {
        // Recorded before the failure check, so a test can see which path and filters were asked
        // for even when opening fails.
        m_r.path = c_rstPath;
        m_r.pkFilters = pkFilters;
        if (!m_r.bOpen)
            return E_FAIL;
        *ppStream = std::make_unique<CFakeStream>(m_r);
        return S_OK;
    }
    const std::string& ErrorText() const override { return m_stError; }
    HRESULT BlitFrame(platform::IMovieStream&, const RECT& c_rc) override
    {
        m_r.calls.push_back("blit " + std::to_string(c_rc.left) + "," + std::to_string(c_rc.right));
        return S_OK;
    }
    HRESULT ColorFill(const RECT& c_rc, DWORD) override
    {
        // Only the width is kept, so the left and right strips give the same text.
        m_r.calls.push_back("fill " + std::to_string(c_rc.right - c_rc.left));
        return m_r.bFailColorFill ? E_FAIL : S_OK;
    }
    void FillWithGdi(const RECT& c_rc, DWORD) override
    {
        m_r.calls.push_back("gdi-fill " + std::to_string(c_rc.right - c_rc.left));
    }
    void Present() override { m_r.calls.push_back("present"); }

private:
    SRecord& m_r;
    std::string m_stError = "bad file";
};

// Sets up a simulated clock, a window of 800x600 and the movie player. A test then picks its
// display with UseFake or UseDevice; without either no movie plays.
class MovieTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetWindows();
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(true);
        // The clock returns m_dwNow, which only Slept advances, so playback takes no real time and
        // its length can be checked exactly.
        platform::SetTimeSource([this] { return m_dwNow; });
        platform::SetSleepFunction([this](DWORD ms) { Slept(ms); });
        m_hWnd = MakeWindow(800, 600);
        m_kMovieMan.SetWindow(m_hWnd);
    }
    void TearDown() override
    {
        // The device and its Direct3D object are released before the backend is switched and the
        // machine reset under them.
        m_device = nullptr;
        m_d3d = nullptr;
        // The display factory, the clock and the sleep function may hold a pointer to this
        // fixture, so they are cleared before it is destroyed.
        platform::SetMovieDisplayFactory({});
        platform::SetTimeSource({});
        platform::SetSleepFunction({});
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
        platform::d3d::HeadlessMachine().Reset();
        platform::ResetWindows();
    }

    HWND MakeWindow(int iWidth, int iHeight)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MovieTest";
        RegisterClassA(&wc);
        // A popup window has no frame, so its client area is the full size asked for.
        return CreateWindowExA(0, "MovieTest", "", WS_POPUP, 0, 0, iWidth, iHeight, nullptr, nullptr, nullptr, nullptr);
    }
    void UseFake()
    {
        platform::SetMovieDisplayFactory([this](HWND, IDirect3DDevice8*)
                                         { return std::make_unique<CFakeDisplay>(m_r); });
    }
    // The movie shows through this device (the application's is not made in these tests).
    void UseDevice(platform::d3d::EDirect3DBackend backend, UINT width, UINT height)
    {
        // A test may call this more than once, so the previous device goes first, then the object
        // that made it, and only then does the backend change.
        m_device = nullptr;
        m_d3d = nullptr;
        platform::d3d::UseDirect3DBackend(backend);
        // Attach takes over the reference that Direct3DCreate8 returns without adding another.
        m_d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
        ASSERT_TRUE(m_d3d);
        // ReadBackBuffer locks the back buffer, which Direct3D 8 allows only if it was created
        // lockable.
        D3DPRESENT_PARAMETERS pp = testsupport::LockableWindowedParameters(width, height);
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                      m_device.GetAddressOf()),
                  D3D_OK);
        // The device passed in is ignored. m_device is read at each call, so the display gets the
        // current one.
        platform::SetMovieDisplayFactory([this](HWND hWnd, IDirect3DDevice8*)
                                         { return platform::CreateDeviceMovieDisplay(hWnd, m_device.Get()); });
    }
    static void Make(const std::string& c_rstName, moviemaker::SMovieSpec spec)
    {
        std::string error;
        ASSERT_TRUE(moviemaker::MakeMovie(spec, c_rstName, &error)) << error;
    }
    std::vector<UINT> Pending()
    {
        std::vector<UINT> messages;
        MSG msg;
        // Taking the messages off the queue also empties it for the next check.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            messages.push_back(msg.message);
        return messages;
    }
    size_t Count(const char* c_szCall) const { return platform::d3d::HeadlessMachine().recorder.Count(c_szCall); }

    void Slept(DWORD ms)
    {
        // The hook runs before the clock moves, so it sees the screen as it stands during the
        // wait.
        if (m_onSleep)
            m_onSleep();
        m_dwNow += ms;
        m_dwSlept += ms;
    }

    // Declared first and therefore destroyed last, after the members that may have used files in
    // it.
    testsupport::TempDir m_dir;
    HWND m_hWnd = nullptr;
    CMovieMan m_kMovieMan;
    SRecord m_r;
    ComPtr<IDirect3D8> m_d3d;
    ComPtr<IDirect3DDevice8> m_device;
    DWORD m_dwNow = 5000;
    DWORD m_dwSlept = 0;
    std::function<void()> m_onSleep;
};

TEST_F(MovieTest, WithoutADeviceNothingPlays)
{
    platform::InjectMessage(m_hWnd, WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(m_kMovieMan.PlayLogo("logo.mpg"));
}

TEST_F(MovieTest, EachFrameBetweenBlackStripsThenAPresent)
{
    UseFake();
    // The upper-case ending also checks that the choice of filters ignores case.
    EXPECT_TRUE(m_kMovieMan.PlayMovie("intro.MPG"));
    EXPECT_EQ(m_r.calls, (std::vector<std::string>{"run", "fill 175", "fill 175", "blit 175,625", "present", "fill 175",
                                                   "fill 175", "blit 175,625", "present", "stop"}));
    ASSERT_NE(m_r.pkFilters, nullptr);
    EXPECT_EQ(m_r.pkFilters->clsidSplitter.Data1, 0x336475D0u);
    EXPECT_EQ(m_r.path, (m_dir.Path() / "intro.MPG").string());

    // The record is cleared in place, so the display factory can go on using it.
    m_r = {};
    m_r.bFailColorFill = true;
    EXPECT_TRUE(m_kMovieMan.PlayMovie("intro.avi"));
    EXPECT_EQ(m_r.pkFilters, nullptr);
    // Each strip that ColorFill could not paint is painted again with GDI before the next strip is
    // tried.
    EXPECT_EQ(std::vector<std::string>(m_r.calls.begin(), m_r.calls.begin() + 5),
              (std::vector<std::string>{"run", "fill 175", "gdi-fill 175", "fill 175", "gdi-fill 175"}));
}

TEST_F(MovieTest, UnopenedMovieOrMissingSurfaceOrDisplay)
{
    UseFake();
    m_r.bOpen = false;
    // Queued before the call, to show that waiting input is dropped even when the movie does not
    // open.
    platform::InjectMessage(m_hWnd, WM_CHAR, 'a', 0);
    EXPECT_FALSE(m_kMovieMan.PlayMovie("x.mp43"));
    EXPECT_TRUE(m_r.calls.empty());
    EXPECT_EQ(m_r.pkFilters->clsidSplitter.Data1, 0x1B544C20u);
    EXPECT_TRUE(Pending().empty());

    // Names from scripts stay below the client's folder.
    for (const char* c_szName : {"../x.mpg", "/tmp/x.mpg", "a\\..\\..\\x.mpg", ""})
    {
        m_r = {};
        EXPECT_FALSE(m_kMovieMan.PlayMovie(c_szName)) << c_szName;
        // The path is still empty, so the name was refused before the display was asked to open
        // anything. The third name enters one folder and leaves two, which ends above the start
        // and shows that backslashes count as separators.
        EXPECT_TRUE(m_r.path.empty()) << c_szName;
    }

    m_r = {};
    m_r.bFrameSurface = false;
    // The movie did open, so the result is true, but without a surface it is neither run nor
    // stopped.
    EXPECT_TRUE(m_kMovieMan.PlayMovie("x.mpg"));
    EXPECT_TRUE(m_r.calls.empty());

    platform::SetMovieDisplayFactory([](HWND, IDirect3DDevice8*) { return nullptr; });
    EXPECT_FALSE(m_kMovieMan.PlayMovie("x.mpg"));
}

// The back buffer's pixels, as 0x00RRGGBB.
std::vector<DWORD> ReadBackBuffer(IDirect3DDevice8& rDevice, UINT width, UINT height)
{
    // Starts out as zeros, so a back buffer that cannot be fetched or locked reads as an all-black
    // picture.
    std::vector<DWORD> pixels(size_t(width) * height);
    ComPtr<IDirect3DSurface8> surface;
    D3DLOCKED_RECT locked{};
    if (rDevice.GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, surface.GetAddressOf()) != D3D_OK ||
        surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return pixels;
    // Copied row by row, since the pitch of the locked surface may be larger than the width times
    // four bytes.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(&pixels[size_t(y) * width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, width * 4);
    surface->UnlockRect();
    for (DWORD& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Compares red, green and blue one by one and allows a difference of 24 in each, since lossy
// coding shifts the colours. 0x100000 and 0x280000 differ by 40 - 16 = 24 and pass; 0x290000 would
// not.
bool Near(DWORD a, DWORD b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24)
            return false;
    return true;
}

// Real movies, decoded and drawn off screen through OpenGL; the frames are read back at each wait for the next.
TEST_F(MovieTest, MoviesFillTheClientAreaInOrderThroughOpenGL)
{
    struct SCase
    {
        const char* szFile;
        moviemaker::EKind kind;
        int videoWidth, videoHeight, fps;
        int clientWidth, clientHeight;
        // Columns on the middle row: inside the frame, and inside the strips (none when -1).
        int frameLeft, frameRight;
    };
    const SCase cases[] = {
        {"a.mpg", moviemaker::EKind::Mpeg1, 640, 480, 25, 800, 600, 0, 800},
        {"b.mp43", moviemaker::EKind::Mp43, 640, 480, 10, 1280, 768, 0, 1280},
        {"c.mpg", moviemaker::EKind::Mpeg1, 480, 640, 25, 800, 600, 175, 625},
    };
    constexpr int c_iFrames = 4;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.szFile);
        platform::ResetWindows();
        m_hWnd = MakeWindow(c.clientWidth, c.clientHeight);
        m_kMovieMan.SetWindow(m_hWnd);
        Make(c.szFile, {c.kind, c.videoWidth, c.videoHeight, c_iFrames, c.fps, moviemaker::EPattern::Colours, 0.0f});
        UseDevice(platform::d3d::EDirect3DBackend::Offscreen, UINT(c.clientWidth), UINT(c.clientHeight));
        // Magenta first, so a strip the player failed to paint would not pass for black.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
        // Drops what the setup recorded, so the count of presents covers this movie alone.
        platform::d3d::HeadlessMachine().recorder.Clear();

        std::vector<std::vector<DWORD>> shown;
        // One picture is taken per wait, and the player waits once after each frame, so shown[i]
        // is frame i.
        m_onSleep = [&]
        { shown.push_back(ReadBackBuffer(*m_device.Get(), UINT(c.clientWidth), UINT(c.clientHeight))); };
        const DWORD dwStart = m_dwNow;
        EXPECT_TRUE(m_kMovieMan.PlayMovie(c.szFile));
        // The hook refers to locals of this loop pass, so it is removed before they go out of
        // scope.
        m_onSleep = nullptr;

        EXPECT_EQ(Count("Present"), size_t(c_iFrames));
        // Four frames take 4 * 1000 / 25 = 160 ms at 25 frames a second and 400 ms at 10.
        EXPECT_EQ(m_dwNow - dwStart, DWORD(c_iFrames * 1000 / c.fps));
        ASSERT_EQ(shown.size(), size_t(c_iFrames));
        const int y = c.clientHeight / 2;
        for (int i = 0; i < c_iFrames; ++i)
        {
            const auto& px = shown[size_t(i)];
            auto at = [&](int x, int row) { return px[size_t(row) * size_t(c.clientWidth) + size_t(x)]; };
            const DWORD colour = moviemaker::FrameColour(i);
            // The right edge is exclusive, so the last column of the frame is frameRight - 1.
            for (int x : {c.frameLeft, (c.frameLeft + c.frameRight) / 2, c.frameRight - 1})
                EXPECT_TRUE(Near(at(x, y), colour)) << "frame " << i << " x " << x << std::hex << " " << at(x, y);
            // Opposite corners of the frame show that it covers the full height as well.
            EXPECT_TRUE(Near(at(c.frameLeft, 0), colour) && Near(at(c.frameRight - 1, c.clientHeight - 1), colour))
                << "frame " << i;
            if (c.frameLeft > 0)
                for (int x : {0, c.frameLeft - 1, c.frameRight, c.clientWidth - 1})
                    EXPECT_EQ(at(x, y), 0u) << "frame " << i << " x " << x;
        }
    }
}

TEST_F(MovieTest, SoundReachesTheOutputAndKeysPressedMeanwhileAreDropped)
{
    soundrt::ResetForTests();
    ASSERT_TRUE(AIL_startup());
    ASSERT_NE(AIL_open_digital_driver(44100, 16, 2, 0), nullptr);
    UseDevice(platform::d3d::EDirect3DBackend::Headless, 800, 600);
    // Both states get known values before playback, to be compared once the movie has ended.
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    struct SCase
    {
        const char* szFile;
        moviemaker::EKind kind;
        int frames, fps;
    };
    for (const SCase& c :
         {SCase{"tone.mpg", moviemaker::EKind::Mpeg1, 10, 25}, SCase{"tone.mp43", moviemaker::EKind::Mp43, 5, 10}})
    {
        SCOPED_TRACE(c.szFile);
        Make(c.szFile, {c.kind, 64, 48, c.frames, c.fps, moviemaker::EPattern::Colours, 440.0f});
        // The result is thrown away so that the sum below counts only this movie's sound.
        soundrt::TakeCalls();
        platform::d3d::HeadlessMachine().recorder.Clear();
        // Each wait queues a key, a mouse click and a message that is not input; only the last
        // kind may remain after playback.
        m_onSleep = [this]
        {
            platform::InjectMessage(m_hWnd, WM_KEYDOWN, 'A', 0);
            platform::InjectMessage(m_hWnd, WM_LBUTTONDOWN, 0, 0);
            platform::InjectMessage(m_hWnd, WM_USER, 0, 0);
        };
        EXPECT_TRUE(m_kMovieMan.PlayMovie(c.szFile));
        m_onSleep = nullptr;

        size_t frames = 0;
        // The search is limited to position 0, so it tests for a prefix, and the count starts
        // after the eight characters of "FeedPcm ".
        for (const std::string& c_rstCall : soundrt::TakeCalls())
            if (c_rstCall.rfind("FeedPcm ", 0) == 0)
                frames += std::stoul(c_rstCall.substr(8));
        const double seconds = double(c.frames) / c.fps;
        // The output runs at 44100 frames a second. tone.mpg lasts 10 / 25 = 0.4 s, so at least
        // 17640 sound frames are due, and the extra 0.1 s allows about 22050.
        EXPECT_GE(frames, size_t(seconds * 44100));
        EXPECT_LE(frames, size_t((seconds + 0.1) * 44100));
        // The headless device records each frame's draw and present.
        EXPECT_EQ(Count("Present"), size_t(c.frames));
        EXPECT_EQ(Count("DrawPrimitiveUP"), size_t(c.frames));
        const std::vector<UINT> pending = Pending();
        // Without this the loop below would pass on an empty queue, even if every message had been
        // dropped.
        EXPECT_FALSE(pending.empty());
        for (UINT message : pending)
            EXPECT_EQ(message, UINT(WM_USER));
        // The device's states are the application's again.
        DWORD dwZ = 0;
        DWORD dwOp = 0;
        m_device->GetRenderState(D3DRS_ZENABLE, &dwZ);
        m_device->GetTextureStageState(0, D3DTSS_COLOROP, &dwOp);
        EXPECT_EQ(dwZ, DWORD(D3DZB_TRUE));
        EXPECT_EQ(dwOp, DWORD(D3DTOP_MODULATE));
    }
    soundrt::ResetForTests();
}

TEST_F(MovieTest, BrokenFilesAreALogLineAndFalse)
{
    testsupport::SyserrCapture syserr;
    UseDevice(platform::d3d::EDirect3DBackend::Headless, 800, 600);
    Make("real.mpg", {moviemaker::EKind::Mpeg1, 64, 48, 3, 25, moviemaker::EPattern::Colours, 0.0f});
    // An MPEG file under the other ending is handed to the AVI reader, which refuses it.
    std::filesystem::copy_file("real.mpg", "avi.mp43");
    std::ofstream("junk.mpg") << std::string(4096, 'x');
    // A well-formed sound file, so it fails for having no picture and not for being unreadable.
    const auto tone =
        soundmaker::MakeWav(soundmaker::EFormat::Pcm16, 22050, 1, soundmaker::MakeSine(22050, 1, 0.2f, 440.0f, 0.5f));
    std::ofstream("tone.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size()));
    for (const char* c_szName : {"missing.mpg", "avi.mp43", "junk.mpg", "tone.wav"})
    {
        platform::InjectMessage(m_hWnd, WM_KEYDOWN, 'A', 0);
        EXPECT_FALSE(m_kMovieMan.PlayMovie(c_szName)) << c_szName;
        // The waiting key is dropped for each refused file too.
        EXPECT_TRUE(Pending().empty()) << c_szName;
    }
    EXPECT_EQ(Count("Present"), 0u);
    // A file that does not exist only gives false and writes no log line.
    EXPECT_FALSE(syserr.Has("missing.mpg"));
    EXPECT_TRUE(syserr.Has("CMovieMan::PlayMovie - avi.mp43: not a file of the AVI"));
    EXPECT_TRUE(syserr.Has("CMovieMan::PlayMovie - junk.mpg: "));
    EXPECT_TRUE(syserr.Has("CMovieMan::PlayMovie - tone.wav: no video stream"));

    // A frame texture that cannot be made: nothing shown, but the movie was opened.
    platform::d3d::HeadlessMachine().faults.Inject("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_TRUE(m_kMovieMan.PlayMovie("real.mpg"));
    EXPECT_EQ(Count("Present"), 0u);

    // A file cut short plays what it holds.
    const std::string bytes = testsupport::ReadFile("real.mpg");
    std::ofstream("cut.mpg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    // The injected texture failure was used up by the movie before, so this one can show its
    // frames.
    EXPECT_TRUE(m_kMovieMan.PlayMovie("cut.mpg"));
    // No present had been recorded up to here, so whatever is counted comes from the shortened
    // file.
    EXPECT_GE(Count("Present"), 1u);
}
} // namespace
