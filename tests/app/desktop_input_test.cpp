// The client program on a desktop of its own (Xvfb, no window manager), driven with xdotool as a person would: the
// window at its configured size, the login screen on it, clicks where they land even right after a move, typed
// characters in the focused field, quick key taps, the wheel, a whole visit played by hand against the demo's server,
// SDL's message box for LogBox, and Exit, the question Escape and the window's close ask, and the window manager's
// close ending the client cleanly. Skipped without Xvfb, xdotool or xwininfo.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"
#include "tests/support/RepoPath.h"

#include <X11/keysym.h>

#include <sstream>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::SPicture;
using testsupport::SPixel;

class DesktopInputTest : public testsupport::DesktopClientTest
{
protected:
    // Enter in the game opens the chat line: its dark bar over the bottom of the window is drawn, so what is typed
    // next goes into it. False when none is drawn.
    bool OpenChatLine()
    {
        const auto Bar = [](const SPicture& c_rShot) { return MeanBrightness(c_rShot, 12, 568, 428, 588); };
        const double c_dBefore = Bar(Capture());
        Xdotool("key Return");
        return WaitForPicture([&](const SPicture& c_rShot) { return Bar(c_rShot) < 0.6 * c_dBefore; });
    }
};

// The panel stands at (250, 200); its buttons 120 x 28 at (25, 160) and (155, 160) within it, its fields 200 x 24 at
// (50, 65) and (50, 110).
constexpr int c_iLoginX = 250 + 25 + 60, c_iExitX = 250 + 155 + 60, c_iButtonY = 200 + 160 + 14;
constexpr int c_kFieldLeft = 250 + 50, c_kFieldTop = 200 + 65, c_kFieldStep = 45;

// The focus frame's gold, the edit cursor's white and the chat line's full count's red.
bool IsGold(SPixel p)
{
    return p.r > 200 && p.g > 140 && p.g < 230 && p.b < 120;
}

bool IsWhite(SPixel p)
{
    return std::min({p.r, p.g, p.b}) > 200;
}

bool IsRed(SPixel p)
{
    return p.r > 200 && p.g < 140 && p.b < 140;
}

// The pixels of a rectangle (right and bottom excluded) that pass a test.
int CountPixels(const SPicture& c_rShot, int left, int top, int right, int bottom, bool (*pTest)(SPixel))
{
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, c_rShot.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, c_rShot.width); ++x)
            n += pTest(c_rShot.At(x, y)) ? 1 : 0;
    return n;
}

TEST_F(DesktopInputTest, TheLoginScreenShowsAtItsSizeAndTakesClicksKeysTextAndTheWheel)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    StartClient();
    // Frames run steadily once the demo's screenshot is taken.
    ASSERT_TRUE(WaitFor("demo: screenshot", 240s)) << Output();
    FindWindow();
    EXPECT_EQ(WindowSize(), std::make_pair(800, 600));

    // The login screen on the window: not black, and the panel darker than the background around it.
    const SPicture c_kShot = Capture();
    ASSERT_EQ(c_kShot.width, 800);
    ASSERT_EQ(c_kShot.height, 600);
    const auto Brightness = [](SPixel p) { return p.r + p.g + p.b; };
    EXPECT_GT(Brightness(c_kShot.At(100, 100)), 60);
    EXPECT_LT(Brightness(c_kShot.At(540, 250)), Brightness(c_kShot.At(100, 100)));
    // The account field has the focus: its frame and, at the start of its empty text, the edit cursor. The password
    // field below it has neither.
    for (const int c_iField : {0, 1})
    {
        const int c_iTop = c_kFieldTop + c_iField * c_kFieldStep;
        const int c_iFrame = CountPixels(c_kShot, c_kFieldLeft - 4, c_iTop + 4, c_kFieldLeft + 1, c_iTop + 20, IsGold);
        const int c_iCursor =
            CountPixels(c_kShot, c_kFieldLeft + 6, c_iTop + 5, c_kFieldLeft + 14, c_iTop + 20, IsWhite);
        EXPECT_EQ(c_iFrame > 0, c_iField == 0) << "field " << c_iField << ": " << c_iFrame << " frame pixels";
        EXPECT_EQ(c_iCursor > 0, c_iField == 0) << "field " << c_iField << ": " << c_iCursor << " cursor pixels";
    }

    // From a rest on Exit straight to Login and pressed in the same moment: Login, and the client goes on.
    MoveAndClick(c_iLoginX, c_iButtonY, c_iExitX, c_iButtonY);
    EXPECT_TRUE(WaitFor("demo: login pressed", 120s)) << Output();
    EXPECT_GT(m_pid, 0) << "the press reached Exit";

    // The account field has the focus.
    Xdotool("type --delay 60 vesk1");
    EXPECT_TRUE(WaitFor("demo: typed vesk1", 120s)) << Output();
    std::vector<std::string> typed;
    std::istringstream lines(Output());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("demo: typed ", 0) == 0 && line.size() > 12 &&
            (typed.empty() || typed.back() != line.substr(12)))
            typed.push_back(line.substr(12));
    EXPECT_EQ(typed, (std::vector<std::string>{"v", "ve", "ves", "vesk", "vesk1"}));

    // A quick tap, shorter than a frame, still reaches the scripts.
    Xdotool("key Escape");
    EXPECT_TRUE(WaitFor("demo: escape pressed", 120s)) << Output();

    // One notch away from the user: WM_MOUSEWHEEL (020a) with +120 in the high word.
    Xdotool("click 4");
    EXPECT_TRUE(WaitFor("input: 020a 780000 ", 120s)) << Output();

    // Made larger from the desktop: the frame is scaled onto the window, and so are the clicks on it.
    Xdotool("windowsize " + m_window + " 1000 750");
    EXPECT_TRUE(WaitForWindowSize({1000, 750})) << OnDisplay("xwininfo -id " + m_window);
    MoveAndClick(c_iExitX * 5 / 4, c_iButtonY * 5 / 4, c_iLoginX * 5 / 4, c_iButtonY * 5 / 4);
    EXPECT_EQ(WaitForExit(240s), 0) << Output();
    EXPECT_NE(testsupport::ReadFile("tesra2.cfg").find("WIDTH"), std::string::npos) << "tesra2.cfg not rewritten";
}

// The brightness (R + G + B) of the login screen's background picture (128 x 96, rows top first) at a place of a
// screen it is stretched over.
int BackgroundBrightness(int x, int y, int width, int height)
{
    const std::string c_strTga =
        testsupport::ReadFile(testsupport::DemoPackFolder("packs", "root") / "ui" / "background.tga");
    const size_t i = 18 + (size_t(y * 96 / height) * 128 + size_t(x * 128 / width)) * 4;
    if (c_strTga.size() < i + 3)
        return -1;
    return uint8_t(c_strTga[i]) + uint8_t(c_strTga[i + 1]) + uint8_t(c_strTga[i + 2]);
}

TEST_F(DesktopInputTest, AWindowConfiguredLargerThanTheDemosSizeShowsTheLoginScreenOverAllOfIt)
{
    // Larger than the demo's 800 x 600, and with its frame still on the 1024 x 768 display.
    constexpr int c_iWidth = 1000, c_iHeight = 720;
    testsupport::LayOutDemo();
    std::ofstream("tesra2.cfg") << "WIDTH\t" << c_iWidth << "\nHEIGHT\t" << c_iHeight << "\nWINDOWED\t1\n";
    StartClient();
    ASSERT_TRUE(WaitFor("demo: screenshot", 240s)) << Output();
    FindWindow();
    ASSERT_EQ(WindowSize(), std::make_pair(c_iWidth, c_iHeight));

    // The background over the whole window, right of and below the demo's 800 x 600 as well: nothing black or stale.
    const SPicture c_kShot = Capture();
    ASSERT_EQ(c_kShot.width, c_iWidth);
    ASSERT_EQ(c_kShot.height, c_iHeight);
    for (const auto& [x, y] : {std::pair{100, 100}, {940, 80}, {900, 400}, {80, 680}, {500, 660}, {970, 700}})
    {
        const SPixel p = c_kShot.At(x, y);
        EXPECT_NEAR(p.r + p.g + p.b, BackgroundBrightness(x, y, c_iWidth, c_iHeight), 60) << "at " << x << ", " << y;
    }
    // The panel (300 x 210) in the middle of the window, darker than the background around it.
    const auto Brightness = [](SPixel p) { return p.r + p.g + p.b; };
    EXPECT_LT(Brightness(c_kShot.At((c_iWidth - 300) / 2 + 290, (c_iHeight - 200) / 2 + 50)),
              Brightness(c_kShot.At(100, 100)));

    CloseWindow();
    EXPECT_EQ(WaitForExit(240s), 0) << Output();
}

TEST_F(DesktopInputTest, ANewUsersFullScreenCoversTheDisplayAndTheWindowManagersCloseEndsTheClient)
{
    // No configuration: full screen, which no window manager sizes here.
    testsupport::LayOutDemo();
    StartClient();
    ASSERT_TRUE(WaitFor("demo: login screen shown", 240s)) << Output();
    FindWindow();
    EXPECT_EQ(WindowSize(), std::make_pair(1024, 768));
    CloseWindow();
    EXPECT_TRUE(WaitFor("demo: window closed")) << Output();
    EXPECT_EQ(WaitForExit(240s), 0) << Output();
    EXPECT_NE(testsupport::ReadFile("tesra2.cfg").find("WIDTH"), std::string::npos) << "tesra2.cfg not rewritten";
}

TEST_F(DesktopInputTest, APersonLogsInPicksWalksByClickAndKeysChatsAndLeaves)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    // A UTF-8 locale: the scripts' output takes the code page's text all the same.
    m_environment = {{"LANG", "C.UTF-8"}};
    StartPlaying();

    // Escape asks; Escape again stays.
    Xdotool("key Escape");
    ASSERT_TRUE(WaitFor("demo: asked to leave")) << Output();
    Xdotool("key Escape");
    ASSERT_TRUE(WaitFor("demo: staying")) << Output();

    // The account, Tab, the password (never printed), Shift-Tab back to the account and one more letter taken back.
    Xdotool("type --delay 60 vesk");
    ASSERT_TRUE(WaitFor("demo: typed vesk")) << Output();
    ASSERT_NO_FATAL_FAILURE(TabTo("password"));
    Xdotool("type --delay 60 secret-walk");
    ASSERT_TRUE(WaitFor("demo: typed in the password field")) << Output();
    ASSERT_NO_FATAL_FAILURE(TabTo("account", true));
    Xdotool("type --delay 60 2");
    ASSERT_TRUE(WaitFor("demo: typed vesk2")) << Output();
    EXPECT_EQ(Output().find("secret-walk"), std::string::npos);

    // Enter logs in with what was typed.
    Xdotool("key Return");
    ASSERT_TRUE(WaitFor("account login: credentials after the cipher, account vesk2")) << Output();
    ASSERT_TRUE(WaitFor("demo: pick a character", 240s)) << Output();
    // Closing the window asks there too; No stays.
    const size_t asked = CountOutput("demo: asked to leave");
    const size_t stayed = CountOutput("demo: staying");
    CloseWindow();
    ASSERT_TRUE(WaitForMore("demo: asked to leave", asked)) << Output();
    Xdotool("key Escape");
    ASSERT_TRUE(WaitForMore("demo: staying", stayed)) << Output();
    Xdotool("key Return");
    // Under the loading picture an arrow held, Enter and a click do nothing: the game is not shown yet.
    ASSERT_TRUE(WaitFor("demo: loading phase", 240s)) << Output();
    Xdotool("keydown Up");
    Xdotool("key Return");
    Xdotool("mousemove --window " + m_window + " 400 180 click 1");
    ASSERT_TRUE(WaitFor("enter game", 240s)) << Output();
    ASSERT_TRUE(WaitFor("demo: in the game", 240s)) << Output();
    // The shown game's frames run with the arrow still held: the game is drawn where the loading picture was (most
    // of a grid of points far from the picture's brightness there).
    const auto GameDrawn = [](const SPicture& c_rShot)
    {
        int iChanged = 0;
        for (int y = 50; y < 600; y += 100)
            for (int x = 50; x < 800; x += 100)
            {
                const SPixel p = c_rShot.At(x, y);
                iChanged += std::abs(p.r + p.g + p.b - BackgroundBrightness(x, y, 800, 600)) > 90;
            }
        return iChanged >= 16;
    };
    ASSERT_TRUE(WaitForPicture(GameDrawn)) << Output();
    Xdotool("keyup Up");
    // Nor did the Enter open the chat line: typing goes nowhere. Enter opens it now and the next one sends what was
    // typed once it was open: the server records that line after any move the held arrow made the client send, and
    // the client prints it after any x typed into the line.
    Xdotool("type --delay 60 x");
    const size_t chats = CountRecord("chat: ");
    ASSERT_TRUE(OpenChatLine()) << Output();
    Xdotool("type --delay 60 y");
    ASSERT_TRUE(WaitFor("demo: typed y")) << Output();
    Xdotool("key Return");
    ASSERT_TRUE(WaitForMoreRecord("chat: ", chats)) << Output();
    EXPECT_EQ(CountRecord("chat: y"), 1u) << Output();
    EXPECT_EQ(CountRecord("move:"), 0u) << Output();
    EXPECT_EQ(Output().find("demo: typed x"), std::string::npos) << Output();

    // A click on the ground above the character walks it there; once the server heard it stop, the arrow keys walk
    // it: only they send a walk after that.
    MoveAndClick(400, 180, 600, 500);
    EXPECT_TRUE(WaitForMoreRecord("move: function 1", 0)) << Output();
    EXPECT_TRUE(WaitForMoreRecord("move: function 0", 0)) << Output();
    const size_t walks = CountRecord("move: function 1");
    Xdotool("keydown Left");
    EXPECT_TRUE(WaitForMoreRecord("move: function 1", walks)) << Output();
    Xdotool("keyup Left");

    // Enter opens the chat line; what is typed goes to the server with the next Enter, in the code page's bytes.
    // Hangul shows as its own glyphs, not as the box of a face without them: one syllable and then another in its
    // place change the line's pixels. A character the page lacks becomes "?".
    BindSpareKeys({0x100D55C, 0x100AE00, 0xFC, 0xDF}); // U+D55C, U+AE00, u-umlaut, sharp s
    const size_t said = CountOutput("demo: said: ");
    ASSERT_TRUE(OpenChatLine()) << Output();
    const auto InkAfter = [&](const std::vector<bool>& c_rBefore)
    {
        std::vector<bool> ink;
        for (int i = 0; i < 600 && (ink.empty() || ink == c_rBefore); ++i, Pause(200ms))
            ink = ChatLineInk(Capture(), 12);
        return ink;
    };
    TypeUtf8("\xED\x95\x9C"); // U+D55C
    ASSERT_TRUE(WaitFor("demo: typed \xED\x95\x9C")) << Output();
    const std::vector<bool> c_kFirst = InkAfter({});
    ASSERT_GT(std::count(c_kFirst.begin(), c_kFirst.end(), true), 20) << "no text on the chat line";
    Xdotool("key BackSpace");
    TypeUtf8("\xEA\xB8\x80 hello Gr\xC3\xBC\xC3\x9F"
             "e"); // U+AE00, then Latin with u-umlaut and sharp s
    ASSERT_TRUE(WaitFor("demo: typed \xEA\xB8\x80 hello Gr?\xC3\x9F"
                        "e"))
        << Output();
    EXPECT_NE(InkAfter(c_kFirst), c_kFirst) << "two syllables drawn alike: boxes";
    Xdotool("key Return");
    EXPECT_TRUE(WaitFor("chat: \xB1\xDB hello Gr?\xA9\xAC"
                        "e"))
        << Output();
    EXPECT_TRUE(WaitForMore("demo: said: ", said)) << Output();

    // Home puts the cursor before what was typed.
    Xdotool("key Return");
    Xdotool("type --delay 60 world");
    Xdotool("key Home");
    Xdotool("type --delay 60 'hello '");
    ASSERT_TRUE(WaitFor("demo: typed hello world\n")) << Output();
    Xdotool("key Return");
    EXPECT_TRUE(WaitFor("chat: hello world")) << Output();
    ASSERT_TRUE(WaitFor("demo: said: hello world")) << Output();

    // Left, Delete, Right and End at the cursor; a Compose sequence and a dead key each come as the one character
    // they make: "abxc", Left, Left, Delete, Home, Right, Compose a e, End, dead stroke d gives "a\u00e6bc\u0111".
    BindSpareKeys({XK_Multi_key, XK_dead_stroke});
    Xdotool("key Return");
    Xdotool("type --delay 60 abxc");
    Xdotool("key --delay 60 Left Left Delete Home Right Multi_key a e End dead_stroke d");
    ASSERT_TRUE(WaitFor("demo: typed a\xC3\xA6"
                        "bc\xC4\x91\n"))
        << Output();
    Xdotool("key Return");
    EXPECT_TRUE(WaitFor("chat: a\xA9\xA1"
                        "bc\xA9\xA2"))
        << Output();
    ASSERT_TRUE(WaitFor("demo: said: a")) << Output();

    // The chat line takes 60 characters and says when it is full: its count turns red beside it.
    const std::string c_strFull = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
    Xdotool("key Return");
    Xdotool("type --delay 30 " + c_strFull + "YZ");
    ASSERT_TRUE(WaitFor("demo: the chat line is full")) << Output();
    ASSERT_TRUE(WaitFor("demo: typed " + c_strFull + "\n")) << Output();
    int red = 0;
    for (int i = 0; i < 600 && red == 0; ++i, Pause(200ms))
        red = CountPixels(Capture(), 534, 566, 626, 590, IsRed);
    EXPECT_GT(red, 0) << "no red count beside the full chat line";
    Xdotool("key Return");
    EXPECT_TRUE(WaitFor("chat: " + c_strFull)) << Output();
    ASSERT_TRUE(WaitFor("demo: said: " + c_strFull)) << Output();
    EXPECT_FALSE(RecordHas("chat: " + c_strFull + "Y")) << Output();

    // The login's fields, hidden under the game, took no focus there when the chat line closed.
    const std::string c_strPlayed = Output();
    for (const char* c_szField : {"demo: focus on the account field", "demo: focus on the password field"})
        EXPECT_EQ(c_strPlayed.find(c_szField, c_strPlayed.find("demo: in the game")), std::string::npos) << c_strPlayed;

    // Escape in the game asks the same question; Enter answers yes.
    const size_t askedInGame = CountOutput("demo: asked to leave");
    Xdotool("key Escape");
    EXPECT_TRUE(WaitForMore("demo: asked to leave", askedInGame)) << Output();
    Xdotool("key Return");
    EXPECT_EQ(WaitForExit(240s), 0) << Output();
    EXPECT_TRUE(WaitFor("demo: leaving")) << Output();
    for (const std::string& c_rLine : m_server->GetRecord())
        EXPECT_EQ(c_rLine.find("secret-walk"), std::string::npos) << c_rLine;
    const std::string c_strLog = testsupport::ReadFile("syserr.txt");
    EXPECT_EQ(c_strLog.find("Traceback"), std::string::npos) << c_strLog;
}

TEST_F(DesktopInputTest, TheDefaultWindowFillsTheScreenAndLogBoxShowsAModalBox)
{
    // A client folder of its own: no configuration (1,024 x 768, full screen), a main script that opens the window
    // and shows a box.
    fs::create_directory("lib");
    std::ofstream("system.py") << "import app, dbg, sys\n"
                                  "app.Create('Vesk size', 800, 600, 1)\n"
                                  "print('window up')\n"
                                  "sys.stdout.flush()\n"
                                  "dbg.LogBox('The window is up', 'Vesk box')\n"
                                  "print('box closed')\n";
    StartClient();
    ASSERT_TRUE(WaitFor("window up", 240s)) << Output();
    FindWindow("Vesk size");
    EXPECT_EQ(WindowSize(), std::make_pair(1024, 768));

    // The box waits for its OK; Enter presses it. It names itself only as xwininfo reads names.
    std::string box;
    for (int i = 0; i < 1200 && box.empty(); ++i, Pause(100ms))
    {
        std::istringstream tree(OnDisplay("xwininfo -root -tree"));
        for (std::string line; box.empty() && std::getline(tree, line);)
            if (line.find("\"Vesk box\"") != std::string::npos)
                std::istringstream(line) >> box;
    }
    ASSERT_FALSE(box.empty()) << OnDisplay("xwininfo -root -tree");
    // Once the box has drawn its text it has run, and it is still up with the script waiting on it.
    const auto Drawn = [](const SPicture& c_rShot)
    {
        if (c_rShot.width <= 0)
            return false;
        const SPixel c_kCorner = c_rShot.At(0, 0);
        for (int y = 0; y < c_rShot.height; y += 2)
            for (int x = 0; x < c_rShot.width; x += 2)
            {
                const SPixel p = c_rShot.At(x, y);
                if (std::abs(p.r + p.g + p.b - c_kCorner.r - c_kCorner.g - c_kCorner.b) > 150)
                    return true;
            }
        return false;
    };
    bool isDrawn = false;
    for (int i = 0; i < 1200 && !isDrawn; ++i, Pause(100ms))
        isDrawn = Drawn(Capture(box));
    ASSERT_TRUE(isDrawn) << "the box was never drawn";
    EXPECT_NE(OnDisplay("xwininfo -id " + box).find("IsViewable"), std::string::npos) << "the box went by itself";
    EXPECT_EQ(Output().find("box closed"), std::string::npos);
    Xdotool("windowfocus " + box + " key Return");
    EXPECT_TRUE(WaitFor("box closed", 120s)) << Output();
    EXPECT_EQ(WaitForExit(240s), 0) << Output();
}
} // namespace
