// The atlas: its picture and mark file per map, map to picture positions, waypoints, signal points and targets,
// the guild areas, what is drawn, and what lies under a point of it.
#include "characters/instance/InstanceBase.h"
#include "features/guild/PythonGuild.h"
#include "foundation/timer/Timer.h"
#include "tests/features/MiniMapFixture.h"

#include <climits>
#include <filesystem>
#include <limits>

namespace
{
using minimaptest::c_iWhiteMarkSize;
constexpr BYTE c_bPlayer = CInstanceBase::INSTANCE_TYPE_PLAYER;
// Also the folder of the atlas picture and the stem of the mark file's name, so the three must
// agree.
constexpr char c_szAtlasMap[] = "atlas4";
// A map of 4 x 4 blocks (102,400 units each way) with a 512-pixel picture: 200 units to a picture pixel.
constexpr DWORD c_dwBase = 1000000;
// After the row number come kind, x, y and name. Only rows 0 and 3 become NPC and warp marks: row
// 1 is too short, rows 2 and 4 name kinds that enter neither list, and row 5 has an x that is not
// a number.
constexpr const char* c_szMarks = "0 NPC 51200 25600 Guard\n"
                                  "1 WARP 1000\n"
                                  "2 MONSTER 100 100 Wolf\n"
                                  "3 WARP 25600 51200 Gate\n"
                                  "4 FOO 1 1 Nothing\n"
                                  "5 NPC nan 5 Broken\n";

// Adds a loaded map with a picture, a mark file and a clock the test moves by hand. SetUp stops
// short of LoadAtlas, so each test can first change the files or register areas.
class AtlasTest : public minimaptest::MiniMapFixture
{
public:
    void SetUp() override
    {
        MiniMapFixture::SetUp();
        // The lambda reads this object's m_dwNow, so it must not outlive the test; the base
        // TearDown takes the time source away again.
        platform::SetTimeSource([this] { return m_dwNow; });
        WriteSubImage(std::string(c_szAtlasMap) + "/atlas.sub", "atlas.dds", 512);
        WriteMarkFile(c_szAtlasMap, c_szMarks);
        // The base puts the map's origin at world 1,000,000 on both axes, which keeps world
        // positions and map-local ones clearly apart in the target tests.
        LoadMap(c_szAtlasMap, 4, 51200.0f, 25600.0f, c_dwBase);
        ASSERT_TRUE(m_miniMap->Create());
    }

    // What lies under the screen point: its text, or "-".
    std::string TextAt(float fx, float fy)
    {
        // The outputs are cleared before each pick, so what a test reads from the members
        // afterwards comes from the latest pick and not from an earlier one.
        m_fx = m_fy = 0.0f;
        m_dwColor = m_dwGuildID = 0;
        std::string strText;
        return m_miniMap->GetAtlasInfo(fx, fy, strText, &m_fx, &m_fy, &m_dwColor, &m_dwGuildID) ? strText : "-";
    }
    static DWORD Color(UINT uIndex) { return DWORD(CInstanceBase::GetIndexedNameColor(uIndex)); }

    // Milliseconds. Time stands still unless a test changes this value.
    DWORD m_dwNow = 100000;
    float m_fx = 0.0f, m_fy = 0.0f;
    DWORD m_dwColor = 0, m_dwGuildID = 0;
};

TEST_F(AtlasTest, LoadTakesThePictureAndTheNPCAndWarpRows)
{
    // Registered before the load so that the empty list checked below proves that loading drops
    // it.
    m_miniMap->RegisterGuildArea(5, 0, 0, 10, 10);
    ASSERT_TRUE(m_miniMap->LoadAtlas());
    EXPECT_TRUE(m_miniMap->IsAtlas());
    float fWidth = 0.0f, fHeight = 0.0f;
    ASSERT_TRUE(m_miniMap->GetAtlasSize(&fWidth, &fHeight));
    EXPECT_EQ(fWidth, 512.0f);
    EXPECT_EQ(fHeight, 512.0f);
    // A new map's guild areas come from the server again.
    EXPECT_TRUE(m_miniMap->GetGuildAreas().empty());

    // (51,200, 25,600) is picture (256, 128); a mark's corner is half the white mark off.
    const float fHalf = float(c_iWhiteMarkSize) * 0.5f;
    ASSERT_EQ(m_miniMap->GetAtlasNPCMarks().size(), 1u);
    // A reference into the mark list, so it is read only before the second LoadAtlas below, which
    // refills that list.
    const CPythonMiniMap::SAtlasMarkInfo& c_rGuard = m_miniMap->GetAtlasNPCMarks()[0];
    EXPECT_EQ(c_rGuard.m_strText, "Guard");
    EXPECT_EQ(c_rGuard.m_byType, CPythonMiniMap::TYPE_NPC);
    EXPECT_EQ(c_rGuard.m_fScreenX, 256.0f - fHalf);
    EXPECT_EQ(c_rGuard.m_fScreenY, 128.0f - fHalf);
    ASSERT_EQ(m_miniMap->GetAtlasWarpMarks().size(), 1u);
    EXPECT_EQ(m_miniMap->GetAtlasWarpMarks()[0].m_strText, "Gate");
    // The short row is logged, not read past its end.
    EXPECT_TRUE(Logged("atlas4_point.txt row 1 has 2 of the 4 values"));

    // A map without a mark file: the log line, no marks.
    std::filesystem::remove(std::string(LocaleService_GetLocalePath()) + "/map/" + c_szAtlasMap + "_point.txt");
    // A missing mark file does not fail the load, and the marks of the first load do not linger.
    ASSERT_TRUE(m_miniMap->LoadAtlas());
    EXPECT_TRUE(m_miniMap->GetAtlasNPCMarks().empty());
    EXPECT_NE(m_log->LogText().find(" CPythonMiniMap::__LoadAtlasMarkInfo File Load " +
                                    std::string(LocaleService_GetLocalePath()) + "/map/atlas4_point.txt ERROR"),
              std::string::npos);
}

TEST_F(AtlasTest, WayPointsKeepTheFirstOfAnIDAndSignalPointsCountFrom255)
{
    ASSERT_TRUE(m_miniMap->LoadAtlas());
    m_miniMap->AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 7, 51200.9f, 25600.0f, "first");
    // The ID 7 is taken, so this call changes neither the text nor the position of the first
    // entry.
    m_miniMap->AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 7, 100.0f, 100.0f, "second");
    m_miniMap->AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 8, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), "wild");
    // Refers to the live list, so the later size checks see additions and removals without
    // fetching it again.
    const CPythonMiniMap::TAtlasMarkInfoVector& c_rPoints = m_miniMap->GetWayPoints();
    ASSERT_EQ(c_rPoints.size(), 2u);
    EXPECT_EQ(c_rPoints[0].m_strText, "first");
    EXPECT_EQ(c_rPoints[0].m_fX, 51200.0f); // cut to whole units
    // 51,200 / 200 = 256 with no half-mark offset, unlike the NPC marks, whose stored position is
    // already the corner.
    EXPECT_EQ(c_rPoints[0].m_fScreenX, 256.0f);
    EXPECT_EQ(c_rPoints[0].m_fScreenY, 128.0f);
    // Non-finite positions saturate before the cut.
    EXPECT_EQ(c_rPoints[1].m_fX, 0.0f);
    // NaN became 0 and positive infinity the largest int, compared here as a float because the
    // position is stored as one.
    EXPECT_EQ(c_rPoints[1].m_fY, float(INT_MAX));

    m_miniMap->AddSignalPoint(1000.0f, 2000.0f);
    m_miniMap->AddSignalPoint(3000.0f, 4000.0f);
    ASSERT_EQ(m_miniMap->GetSignalPoints().size(), 2u);
    EXPECT_EQ(m_miniMap->GetSignalPoints()[0].dwID, 255u);
    EXPECT_EQ(m_miniMap->GetSignalPoints()[1].dwID, 256u);
    // Each signal point also adds a waypoint under the same ID: two waypoints and two signals make
    // four entries.
    ASSERT_EQ(c_rPoints.size(), 4u);
    EXPECT_EQ(c_rPoints[3].m_dwID, 256u);
    EXPECT_EQ(c_rPoints[3].m_byType, CPythonMiniMap::TYPE_WAYPOINT);
    m_miniMap->ClearAllSignalPoint();
    EXPECT_TRUE(m_miniMap->GetSignalPoints().empty());
    // Clearing the signals takes their waypoints along and leaves the two added by hand.
    ASSERT_EQ(c_rPoints.size(), 2u);
    m_miniMap->AddSignalPoint(0.0f, 0.0f);
    // The ID counter runs on after a clear, so the next signal gets 257 and not 255 again.
    EXPECT_EQ(m_miniMap->GetSignalPoints()[0].dwID, 257u);

    // An unknown ID is ignored. Removing 7 then moves waypoint 8 to the front.
    m_miniMap->RemoveWayPoint(99);
    m_miniMap->RemoveWayPoint(7);
    EXPECT_EQ(c_rPoints[0].m_dwID, 8u);
}

TEST_F(AtlasTest, ServerMarksAndTargets)
{
    ASSERT_TRUE(m_miniMap->LoadAtlas());
    // Drops the marks read from the file, so the lists below hold only what is registered here.
    m_miniMap->ClearAtlasMarkInfo();
    // The first argument is the kind: 3 gives a warp and 1 an NPC, while 2 enters neither list.
    // The warp's text is kept as "Gate", but the NPC keeps both words of its name.
    m_miniMap->RegisterAtlasMarkInfo(3, "Gate to the north", 25600, 51200);
    m_miniMap->RegisterAtlasMarkInfo(1, "Guard Two", 0, 0);
    m_miniMap->RegisterAtlasMarkInfo(2, "Nobody", 0, 0);
    ASSERT_EQ(m_miniMap->GetAtlasWarpMarks().size(), 1u);
    EXPECT_EQ(m_miniMap->GetAtlasWarpMarks()[0].m_strText, "Gate");
    EXPECT_EQ(m_miniMap->GetAtlasWarpMarks()[0].m_byType, CPythonMiniMap::TYPE_WARP);
    ASSERT_EQ(m_miniMap->GetAtlasNPCMarks().size(), 1u);
    EXPECT_EQ(m_miniMap->GetAtlasNPCMarks()[0].m_strText, "Guard Two");

    // Targets move within the map only; the position is map-local.
    m_miniMap->CreateTarget(1, "target");
    // Used only until CreateCharacterTarget adds another entry, since growing the list may move
    // its elements; after that the list is indexed afresh.
    const CPythonMiniMap::SAtlasMarkInfo& c_rTarget = m_miniMap->GetWayPoints()[0];
    EXPECT_EQ(c_rTarget.m_byType, CPythonMiniMap::TYPE_TARGET);
    const LONG lBase = LONG(c_dwBase);
    // One position lies a unit left of the map and the other a unit below its 102,400, so both are
    // refused and the target stays at 0.
    for (const auto& [lx, ly] : {std::pair{lBase - 1, lBase}, std::pair{lBase, lBase + 102401}})
    {
        m_miniMap->UpdateTarget(1, lx, ly);
        EXPECT_EQ(c_rTarget.m_fX, 0.0f);
    }
    // The far edge itself is still accepted: 102,400 / 200 = 512, the bottom of the picture.
    m_miniMap->UpdateTarget(1, lBase + 51200, lBase + 102400);
    EXPECT_EQ(c_rTarget.m_fScreenX, 256.0f);
    EXPECT_EQ(c_rTarget.m_fScreenY, 512.0f);

    // A target on a live character is left to the minimap's update.
    Add(CInstanceBase::INSTANCE_TYPE_ENEMY, 40, 100, 100);
    m_miniMap->CreateCharacterTarget(2, "chr", 40);
    m_miniMap->UpdateTarget(2, lBase + 51200, lBase + 25600);
    EXPECT_EQ(m_miniMap->GetWayPoints()[1].m_fX, 0.0f);
    // Deleting the first target moves the one with ID 2 to index 0.
    m_miniMap->DeleteTarget(1);
    EXPECT_EQ(m_miniMap->GetWayPoints()[0].m_dwID, 2u);
}

TEST_F(AtlasTest, PickingLeansRightAndFindsThePlayerFirst)
{
    ASSERT_TRUE(m_miniMap->LoadAtlas());
    Add(c_bPlayer, 1, 30000, 80000, true);
    m_miniMap->ShowAtlas();
    // The position drawn at becomes the origin for picking, so the screen points below all add
    // (100, 50).
    m_miniMap->RenderAtlas(100.0f, 50.0f);

    // The guard stands at picture (256, 128); five pixels reach right, two and a half left.
    const float x = 100.0f + 256.0f, y = 50.0f + 128.0f;
    EXPECT_EQ(TextAt(x + 3.0f, y), "Guard");
    EXPECT_EQ(m_dwColor, Color(CInstanceBase::NAMECOLOR_NORMAL_NPC));
    // The position handed back is in map units, not in picture pixels.
    EXPECT_EQ(m_fx, 51200.0f);
    EXPECT_EQ(TextAt(x - 3.0f, y), "-");
    EXPECT_EQ(TextAt(x, y - 3.0f), "-");
    EXPECT_EQ(TextAt(100.0f + 128.0f, 50.0f + 256.0f), "Gate");
    EXPECT_EQ(m_dwColor, Color(CInstanceBase::NAMECOLOR_WARP));

    // 60,000 / 200 = 300, which is where the next line picks.
    m_miniMap->AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 7, 60000.0f, 60000.0f, "here");
    EXPECT_EQ(TextAt(100.0f + 300.0f, 50.0f + 300.0f), "here");
    EXPECT_EQ(m_dwColor, Color(CInstanceBase::NAMECOLOR_WAYPOINT));

    // The player (a five-pixel box round it) wins over a waypoint on the same spot.
    m_miniMap->AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 8, 30000.0f, 80000.0f, "under");
    // The player at (30,000, 80,000) stands at picture (150, 400), exactly where waypoint 8 was
    // put.
    EXPECT_EQ(TextAt(100.0f + 150.0f, 50.0f + 400.0f), "chr1");
    EXPECT_EQ(m_fy, 80000.0f);
}

TEST_F(AtlasTest, GuildAreasNameTheirGuildOrAnEmptyArea)
{
    // The minimap is never handed this object but finds guild names through it, so it has to live
    // as long as the picks.
    CPythonGuild guild;
    guild.RegisterGuildName(6, "Wolves");
    ASSERT_TRUE(m_miniMap->LoadAtlas());
    // Guild 5 has no registered name and guild 6 has one, which gives the two texts picked below.
    m_miniMap->RegisterGuildArea(5, 10000, 10000, 5000, 5000);
    m_miniMap->RegisterGuildArea(6, 40000, 40000, 2000, 2000);
    m_miniMap->RegisterGuildArea(9, INT_MAX - 10, 0, 100, 100);
    m_miniMap->UpdateAtlas();

    // The rectangle's edges are inside: picture (50, 50) is (10,000, 10,000).
    EXPECT_EQ(TextAt(50.0f, 50.0f), "empty_guild_area");
    EXPECT_EQ(m_dwColor, Color(CInstanceBase::NAMECOLOR_PARTY));
    // An area without a known guild name reports guild 0, although it was registered for 5.
    EXPECT_EQ(m_dwGuildID, 0u);
    // The position is the middle of the area, not the point picked: 10,000 + 5,000 / 2.
    EXPECT_EQ(m_fx, 12500.0f);
    // 205 * 200 = 41,000, inside the second area's 40,000 to 42,000.
    EXPECT_EQ(TextAt(205.0f, 205.0f), "Wolves");
    EXPECT_EQ(m_dwGuildID, 6u);

    // Both edges count as inside, so 15,000 hits and 15,001 misses. The area of guild 9 ends at
    // INT_MAX - 10 + 100 = INT_MAX + 90, so + 50 hits and + 91 misses.
    const struct
    {
        ULONG x, y;
        DWORD dwGuild;
    } c_aCases[] = {
        {10000, 10000, 5},
        {15000, 15000, 5},
        {15001, 15000, CPythonMiniMap::c_dwNoGuildArea},
        {9999, 12000, CPythonMiniMap::c_dwNoGuildArea},
        // The right edge lies past 2^31: summed in 64 bits.
        {ULONG(INT_MAX) + 50u, 50, 9},
        {ULONG(INT_MAX) + 91u, 50, CPythonMiniMap::c_dwNoGuildArea},
    };
    for (const auto& c_rCase : c_aCases)
        EXPECT_EQ(m_miniMap->GetGuildAreaID(c_rCase.x, c_rCase.y), c_rCase.dwGuild) << c_rCase.x << ", " << c_rCase.y;

    m_miniMap->ClearGuildArea();
    EXPECT_EQ(m_miniMap->GetGuildAreaID(10000, 10000), CPythonMiniMap::c_dwNoGuildArea);
}

TEST_F(AtlasTest, DrawnInPicturePixelsWithTheWayPointsAnimatedAndThePlayerBlinking)
{
    ASSERT_TRUE(m_miniMap->LoadAtlas());
    Add(c_bPlayer, 1, 51200, 51200, true);
    m_miniMap->AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 7, 20000.0f, 20000.0f, "scripted");
    m_miniMap->CreateTarget(8, "target");
    m_miniMap->UpdateTarget(8, LONG(c_dwBase) + 40000, LONG(c_dwBase) + 40000);
    m_miniMap->CreateTarget(9, "unplaced"); // still at 0: not drawn
    m_miniMap->UpdateAtlas();

    // Clearing the recorder first makes the counts and DrawsOf see a single frame.
    const auto Render = [this]
    {
        Recorder().Clear();
        m_miniMap->RenderAtlas(100.0f, 50.0f);
    };
    // Hidden: nothing.
    Render();
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 0u);

    m_miniMap->ShowAtlas();
    // The player's mark blinks by half seconds. The clock is stepped into an even one, where the
    // mark is hidden, so the result does not hang on the starting time.
    while ((GetRunningMSec() / 500) % 2 != 0)
        ++m_dwNow;
    Render();
    const float fHalf = float(c_iWhiteMarkSize) * 0.5f, fHalfPin = float(minimaptest::c_iPinSize) * 0.5f;
    using V = D3DXVECTOR2;
    // The NPC comes before the warp. The (100, 50) passed to RenderAtlas does not show in the
    // vertices, which stay in picture pixels.
    EXPECT_EQ(DrawsOf("D:/quor work/ui/minimap/whitemark.sub"),
              (std::vector<V>{{256.0f - fHalf, 128.0f - fHalf}, {128.0f - fHalf, 256.0f - fHalf}}));
    EXPECT_EQ(DrawsOf("D:/quor work/ui/minimap/waypoint01.sub"),
              (std::vector<V>{{100.0f - fHalfPin, 100.0f - fHalfPin}}));
    // The target at 40,000 / 200 = 200 has its own smaller pictures. A single entry also shows
    // that the unplaced target was left out.
    EXPECT_EQ(DrawsOf("D:/quor work/ui/minimap/mini_waypoint01.sub"),
              (std::vector<V>{{200.0f - fHalfPin, 200.0f - fHalfPin}}));
    EXPECT_TRUE(DrawsOf("D:/quor work/ui/minimap/playermark.sub").empty());
    const platform::d3d::SD3DCall* c_pPicture = nullptr;
    // Keeps the first draw of the frame: the atlas picture has to lie under the marks.
    for (const platform::d3d::SD3DCall* c_pCall : Recorder().Find("DrawIndexedPrimitive"))
        c_pPicture = c_pPicture ? c_pPicture : c_pCall;
    ASSERT_NE(c_pPicture, nullptr);
    // The fourth vertex is the right edge of the 512-pixel picture, shifted by the half pixel that
    // DrawsOf adds back.
    EXPECT_EQ(c_pPicture->DataAs<SPDTVertex>(sizeof(SPDTVertex) * 3).position.x, 512.0f - 0.5f);

    // Half a second on, the blink is in its visible phase.
    m_dwNow += 500;
    Render();
    EXPECT_EQ(DrawsOf("D:/quor work/ui/minimap/playermark.sub").size(), 1u);
}

TEST_F(AtlasTest, WithoutAPictureNothingIsPicked)
{
    // Before any atlas the sizes are 0.
    Add(c_bPlayer, 1, 0, 0, true);
    EXPECT_EQ(TextAt(0.0f, 0.0f), "-");

    std::filesystem::remove(std::string(c_szAtlasMap) + "/atlas.sub");
    // A missing picture does not fail the load; only IsAtlas tells that there is none.
    ASSERT_TRUE(m_miniMap->LoadAtlas());
    EXPECT_FALSE(m_miniMap->IsAtlas());
    float fWidth = 1.0f, fHeight = 1.0f;
    // The size is known and 0, so the call succeeds. The variables start at 1 to show that they
    // are written.
    EXPECT_TRUE(m_miniMap->GetAtlasSize(&fWidth, &fHeight));
    EXPECT_EQ(fWidth, 0.0f);
    m_miniMap->AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 7, 51200.0f, 25600.0f, "nowhere");
    EXPECT_EQ(m_miniMap->GetWayPoints()[0].m_fScreenX, 0.0f);
    ASSERT_EQ(m_miniMap->GetAtlasNPCMarks().size(), 1u);
    // The marks are still read, but all collapse to picture 0 less half the white mark.
    EXPECT_EQ(m_miniMap->GetAtlasNPCMarks()[0].m_fScreenX, -float(c_iWhiteMarkSize) * 0.5f);
    // Player, waypoint and NPC all sit at picture 0 now, and still none may be picked.
    EXPECT_EQ(TextAt(0.0f, 0.0f), "-");
    // Nothing is checked afterwards: the call only has to get through without a picture.
    m_miniMap->UpdateAtlas();
}

using AtlasWithoutMapTest = minimaptest::MiniMapFixture;

// No map is loaded here, so GetAtlasSize fails outright, whereas a map that merely lacks its
// picture gives a size of 0.
TEST_F(AtlasWithoutMapTest, LoadFailsAndTheSizeIsUnknown)
{
    EXPECT_FALSE(m_miniMap->LoadAtlas());
    float fWidth = 0.0f, fHeight = 0.0f;
    EXPECT_FALSE(m_miniMap->GetAtlasSize(&fWidth, &fHeight));
    // The minimap does nothing without a map either.
    m_miniMap->Update(5.0f, 5.0f);
    m_miniMap->Show();
    Recorder().Clear();
    m_miniMap->Render(0.0f, 0.0f);
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 0u);
}
} // namespace
