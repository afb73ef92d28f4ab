// An item on the ground picked up with one click, on a desktop of its own (Xvfb, no window manager), as a person
// clicks: the button held for the frames a hand holds it. Items fall a walk away from the player, each with a Wild
// Dog beside it; a click on the item's model and one on its name, before and after the camera is turned, each walk to
// the item and pick it up, and the server hears of the walk no more often than every 300 ms. Skipped without Xvfb,
// xdotool or xwininfo.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"
#include "tools/testserver/GamePackets.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

namespace
{
using namespace std::chrono_literals;
using testsupport::SPicture;
using testsupport::SPixel;

constexpr uint8_t c_byPickUpHeader = 15;
// The input trace's right button pressed (WM_RBUTTONDOWN).
constexpr const char* c_szPickupRightDown = "input: 0204 ";
constexpr uint32_t c_dwPotion = 27001;
constexpr uint16_t c_wWildDog = 101;

// A name label of a ground item: a black frame round its text.
struct SLabel
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator<(const SLabel& c_rOther) const
    {
        return std::tie(left, top, right, bottom) <
               std::tie(c_rOther.left, c_rOther.top, c_rOther.right, c_rOther.bottom);
    }
};

bool IsBlack(SPixel p)
{
    return std::max({p.r, p.g, p.b}) < 24;
}

bool IsWhitePixel(SPixel p)
{
    return std::min({p.r, p.g, p.b}) > 200;
}

// Every black frame of a label's size within the game's view (below the help board, above the chat line).
std::set<SLabel> FindLabels(const SPicture& c_rShot)
{
    std::set<SLabel> labels;
    const auto Run = [&](int x0, int x1, int y)
    {
        for (int x = x0; x <= x1; ++x)
            if (!IsBlack(c_rShot.At(x, y)))
                return false;
        return true;
    };
    const auto Column = [&](int x, int y0, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            if (!IsBlack(c_rShot.At(x, y)))
                return false;
        return true;
    };
    for (int y = 120; y < std::min(c_rShot.height, 540); ++y)
        for (int x = 0; x + 40 < c_rShot.width; ++x)
        {
            if (!Run(x, x + 40, y) || (x > 0 && IsBlack(c_rShot.At(x - 1, y))))
                continue;
            int right = x + 40;
            while (right + 1 < c_rShot.width && IsBlack(c_rShot.At(right + 1, y)))
                ++right;
            for (int bottom = y + 10; bottom <= y + 24 && bottom < c_rShot.height; ++bottom)
                if (Run(x, right, bottom) && Column(x, y, bottom) && Column(right, y, bottom))
                {
                    labels.insert({x, y, right, bottom});
                    break;
                }
        }
    return labels;
}

class DesktopPickUpTest : public testsupport::DesktopClientTest
{
protected:
    // The item's fall and the camera's turn are judged on the screen: every frame is drawn.
    DesktopPickUpTest() { m_drawInterval = std::chrono::milliseconds(0); }

    // The demo's server answering the pick-up of every item the test drops.
    void StartPlayingWithItems()
    {
        testserver::SDemoScenario kScenario;
        kScenario.fnOnGamePacket =
            [this](testserver::CServerConnection& rkConnection, const testserver::SReceived& c_rkPacket)
        {
            if (c_rkPacket.header != c_byPickUpHeader || c_rkPacket.bytes.size() < 5)
                return false;
            uint32_t dwVID = 0;
            std::memcpy(&dwVID, c_rkPacket.bytes.data() + 1, 4);
            if (!m_dropped.count(dwVID))
                return false;
            m_server->Record("pick up: " + std::to_string(dwVID));
            rkConnection.Send(testserver::MakeItemGroundDel(dwVID));
            m_dropped.erase(dwVID);
            return true;
        };
        StartPlaying(std::move(kScenario));
    }

    // Where the server last heard the player stand.
    std::pair<int, int> PlayerPlace() const
    {
        std::pair<int, int> place{10000, 10000};
        for (const std::string& c_rLine : m_server->GetRecord())
        {
            const size_t at = c_rLine.find(" at ");
            if (c_rLine.rfind("move: ", 0) == 0 && at != std::string::npos)
                std::istringstream(c_rLine.substr(at + 4)) >> place.first >> place.second;
        }
        return place;
    }

    // Drops a potion a walk away from the player and finds its name label and its model (the white of its bag just
    // above the label) on the window; then a Wild Dog comes to stand beside it.
    std::optional<std::pair<SLabel, std::pair<int, int>>> DropPotion(uint32_t dwVID, uint32_t dwDogVID)
    {
        // The last item's label gone: no label on the window.
        if (!WaitForPicture([](const SPicture& c_rShot) { return FindLabels(c_rShot).empty(); }))
            return std::nullopt;
        const auto [x, y] = PlayerPlace();
        m_dropped.insert(dwVID);
        m_server->GetGameConnection()->Send(testserver::MakeItemGroundAdd(x + 220, y + 160, 0, dwVID, c_dwPotion));
        // The same place on two pictures: the item has landed and the view stands still.
        std::optional<std::pair<SLabel, std::pair<int, int>>> found, last;
        WaitForPicture(
            [&](const SPicture& c_rShot)
            {
                std::optional<std::pair<SLabel, std::pair<int, int>>> now;
                for (const SLabel& c_rLabel : FindLabels(c_rShot))
                    if (const std::optional<std::pair<int, int>> c_kModel = FindModel(c_rShot, c_rLabel))
                        now = {c_rLabel, *c_kModel};
                if (now && last && now->first.left == last->first.left && now->first.top == last->first.top &&
                    now->second == last->second)
                    found = now;
                last = now;
                return found.has_value();
            });
        if (!found)
            return found;
        const int c_iRed = CountRed(Capture());
        m_server->GetGameConnection()->Send(testserver::MakeCharacterAdd(
            {.dwVID = dwDogVID, .lx = x + 280, .ly = y + 160, .byType = 0, .wRace = c_wWildDog}));
        if (!WaitForPicture([&](const SPicture& c_rShot) { return CountRed(c_rShot) > c_iRed + 20; }))
            return std::nullopt;
        return found;
    }

    // The white of the item's bag just above its label.
    static std::optional<std::pair<int, int>> FindModel(const SPicture& c_rShot, const SLabel& c_rLabel)
    {
        int n = 0, sx = 0, sy = 0;
        for (int y = std::max(0, c_rLabel.top - 30); y < c_rLabel.top - 1; ++y)
            for (int x = c_rLabel.left; x <= c_rLabel.right; ++x)
                if (IsWhitePixel(c_rShot.At(x, y)))
                {
                    ++n;
                    sx += x;
                    sy += y;
                }
        if (n < 6)
            return std::nullopt;
        return std::make_pair(sx / n, sy / n);
    }

    // The red of the monsters' names.
    static int CountRed(const SPicture& c_rShot)
    {
        int n = 0;
        for (int y = 120; y < std::min(c_rShot.height, 540); ++y)
            for (int x = 0; x < c_rShot.width; ++x)
            {
                const SPixel p = c_rShot.At(x, y);
                n += p.r > 200 && p.g < 140 && p.b < 140;
            }
        return n;
    }

    // A person's click: the pointer rests there for a frame, the button goes down and comes up once the walk has
    // begun (the frames a hand holds it); then the pick-up. The server's record of the click, from the press on, and
    // the time it took.
    std::pair<std::vector<std::string>, std::chrono::milliseconds> ClickAndPickUp(int x, int y, uint32_t dwVID)
    {
        const size_t moves = CountOutput(testsupport::c_szInputMouseMove);
        Xdotool("mousemove --window " + m_window + " " + std::to_string(x) + " " + std::to_string(y));
        EXPECT_TRUE(WaitForInputRead(testsupport::c_szInputMouseMove, moves)) << Output();
        const size_t c_uFirst = m_server->GetRecord().size();
        const size_t c_uWalks = CountRecord("move: function 1");
        const auto c_kPress = std::chrono::steady_clock::now();
        Xdotool("mousedown 1");
        EXPECT_TRUE(WaitForMoreRecord("move: function 1", c_uWalks + 1, 60s)) << "no walk to the item";
        Xdotool("mouseup 1");
        EXPECT_TRUE(WaitFor("pick up: " + std::to_string(dwVID), 20s)) << "not picked up";
        const auto c_kTaken =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - c_kPress);
        const std::vector<std::string>& c_rRecord = m_server->GetRecord();
        return {{c_rRecord.begin() + long(c_uFirst), c_rRecord.end()}, c_kTaken};
    }

    // One walk: set out, report its move every 300 ms at most (a walk started over would report each start at once),
    // stop, pick the item up once.
    static void ExpectOneWalk(const std::pair<std::vector<std::string>, std::chrono::milliseconds>& c_rkClick,
                              uint32_t dwVID)
    {
        const auto& [c_rClick, c_kTaken] = c_rkClick;
        std::string strClick;
        for (const std::string& c_rLine : c_rClick)
            strClick += c_rLine + "\n";
        EXPECT_EQ(std::count(c_rClick.begin(), c_rClick.end(), "pick up: " + std::to_string(dwVID)), 1) << strClick;
        EXPECT_LE(std::count_if(c_rClick.begin(), c_rClick.end(),
                                [](const std::string& c_rLine) { return c_rLine.rfind("move: function 1", 0) == 0; }),
                  c_kTaken.count() / 300 + 1)
            << "in " << c_kTaken.count() << " ms:\n"
            << strClick;
    }

    // The right button dragged across the window turns the camera: the world round the player moves on the window.
    // The button stays down until the picture shows the turn: a frame that reads the release together with the moves
    // before it turns nothing, so on a busy machine the drag goes on a step at a time.
    void TurnCamera()
    {
        const SPicture c_kBefore = Capture();
        const auto Turned = [&](const SPicture& c_rShot)
        {
            int changed = 0;
            for (int y = 150; y < 540; y += 20)
                for (int x = 20; x < 780; x += 20)
                {
                    const SPixel a = c_rShot.At(x, y), b = c_kBefore.At(x, y);
                    changed += std::abs(a.r + a.g + a.b - b.r - b.g - b.b) > 60;
                }
            return changed > 200;
        };
        const size_t moves = CountOutput(testsupport::c_szInputMouseMove);
        Xdotool("mousemove --window " + m_window + " 300 250");
        ASSERT_TRUE(WaitForInputRead(testsupport::c_szInputMouseMove, moves)) << Output();
        const size_t presses = CountOutput(c_szPickupRightDown);
        Xdotool("mousedown 3");
        ASSERT_TRUE(WaitForInputRead(c_szPickupRightDown, presses)) << Output();
        bool isTurned = false;
        for (int step = 1; step <= 8 && !isTurned; ++step)
        {
            const size_t stepped = CountOutput(testsupport::c_szInputMouseMove);
            Xdotool("mousemove --window " + m_window + " " + std::to_string(300 + 40 * step) + " 250");
            ASSERT_TRUE(WaitForInputRead(testsupport::c_szInputMouseMove, stepped)) << Output();
            isTurned = step >= 2 && WaitForPicture(Turned, 20s);
        }
        Xdotool("mouseup 3");
        ASSERT_TRUE(isTurned) << "the camera did not turn";
    }

    std::set<uint32_t> m_dropped;
};

TEST_F(DesktopPickUpTest, OneClickOnAnItemsModelOrNameWalksThereAndPicksItUpWithTheCameraTurnedOrNot)
{
    testsupport::LayOutDemo();
    ConfigureWindow();
    StartPlayingWithItems();
    ASSERT_NO_FATAL_FAILURE(LogInAndEnterGame());

    uint32_t dwVID = 5101, dwDogVID = 3101;
    for (const bool c_bTurned : {false, true})
    {
        if (c_bTurned)
            ASSERT_NO_FATAL_FAILURE(TurnCamera());
        for (const bool c_bOnName : {false, true})
        {
            SCOPED_TRACE(std::string(c_bOnName ? "the name" : "the model") + (c_bTurned ? ", the camera turned" : ""));
            const auto c_kDropped = DropPotion(dwVID, dwDogVID);
            ASSERT_TRUE(c_kDropped) << "no label with the model above it came";
            const auto& [c_rLabel, c_rModel] = *c_kDropped;
            const auto [x, y] =
                c_bOnName ? std::make_pair((c_rLabel.left + c_rLabel.right) / 2, (c_rLabel.top + c_rLabel.bottom) / 2)
                          : c_rModel;
            ExpectOneWalk(ClickAndPickUp(x, y, dwVID), dwVID);
            ++dwVID;
            ++dwDogVID;
        }
    }
}
} // namespace
