// Module miniMap, from the scripts: its rows and constants, the tuples it answers, hostile arguments and the atlas
// window it holds weakly.
#include "characters/instance/InstanceBase.h"
#include "features/minimap/MiniMapModule.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonModules.h"
#include "tests/features/MiniMapFixture.h"
#include "tests/foundation/PythonFixture.h"

namespace
{
// Checks the miniMap module by running script lines against a real minimap. The map, the
// characters and the minimap come from MiniMapFixture, while the interpreter is the fixture's own
// launcher. Repr() turns an expression's value into text and Run() executes statements, so tuples
// can be compared whole. Several tests mix both sides, changing state from a script and reading it
// through m_miniMap, or the other way round.
class MiniMapModuleTest : public minimaptest::MiniMapFixture
{
public:
    void SetUp() override
    {
        MiniMapFixture::SetUp();
        // Registered at most once, as SetUp runs for each test, and ahead of the interpreter's
        // creation and the import.
        if (!python::IsModuleRegistered("miniMap"))
            initminiMap();
        ASSERT_TRUE(m_launcher.Create("vesk.python"));
        python::InitializeModules();
        ASSERT_TRUE(m_launcher.RunLine("import miniMap"));
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp: the interpreter is cleared before the base takes down
        // the minimap its module works on.
        m_launcher.Clear();
        MiniMapFixture::TearDown();
    }

    std::string Repr(const char* c_szExpression)
    {
        // The joined string is a temporary that lives to the end of the full expression, so the
        // pointer from c_str() stays valid during the call.
        return testsupport::ScriptEval(m_launcher).EvalText(("repr(" + std::string(c_szExpression) + ")").c_str());
    }
    bool Run(const char* c_szLine) { return m_launcher.RunLine(c_szLine); }

    CPythonLauncher m_launcher;
};

TEST_F(MiniMapModuleTest, RowsInOrderAndConstants)
{
    EXPECT_EQ(Repr("[n for n, v in miniMap.__dict__.items() if callable(v)]"),
              "['SetScale', 'ScaleUp', 'ScaleDown', 'SetMiniMapSize', 'SetCenterPosition', 'Destroy', 'Create', "
              "'Update', 'Render', 'Show', 'Hide', 'isShow', 'GetInfo', 'LoadAtlas', 'UpdateAtlas', 'RenderAtlas', "
              "'ShowAtlas', 'HideAtlas', 'isShowAtlas', 'IsAtlas', 'GetAtlasInfo', 'GetAtlasSize', 'AddWayPoint', "
              "'RemoveWayPoint', 'RegisterAtlasWindow', 'UnregisterAtlasWindow', 'GetGuildAreaID']");
    // Tuples sort by name first, which is why the numbers are out of order.
    EXPECT_EQ(Repr("sorted((n, v) for n, v in miniMap.__dict__.items() if n.startswith('TYPE_'))"),
              "[('TYPE_EMPIRE', 8), ('TYPE_MONSTER', 4), ('TYPE_NPC', 3), ('TYPE_OPC', 0), ('TYPE_OPCPVP', 1), "
              "('TYPE_OPCPVPSELF', 2), ('TYPE_PARTY', 7), ('TYPE_WARP', 5), ('TYPE_WAYPOINT', 6)]");
}

TEST_F(MiniMapModuleTest, WithoutAMapTheAtlasIsAbsentAndLoadingLogs)
{
    EXPECT_EQ(Repr("miniMap.GetAtlasSize()"), "(0, 0, 0)");
    // A failed load is reported in the log only; the script gets None and no exception.
    EXPECT_EQ(Repr("miniMap.LoadAtlas()"), "None");
    EXPECT_TRUE(Logged("CPythonMiniMap::Instance().LoadAtlas() Failed"));
    EXPECT_EQ(Repr("miniMap.IsAtlas()"), "0");
    // The tuple keeps its six items when there is no atlas, so a script can always unpack it and
    // test the first.
    EXPECT_EQ(Repr("miniMap.GetAtlasInfo(10, 10)"), "(0, '', 0, 0, 0, 0)");

    // Wrong arguments raise; nothing is touched.
    ASSERT_TRUE(Run("def error(f):\n"
                    " try: f()\n"
                    " except TypeError: return 'TypeError'\n"
                    " return 'none'\n"));
    // The lambdas put off each call until error() runs it inside its try. Any exception other than
    // TypeError would escape and fail the comparison.
    EXPECT_EQ(Repr("[error(f) for f in (lambda: miniMap.SetScale('x'), lambda: miniMap.Update(1), "
                   "lambda: miniMap.GetInfo(), lambda: miniMap.AddWayPoint(7, 1, 2), "
                   "lambda: miniMap.RegisterAtlasWindow(), lambda: miniMap.GetGuildAreaID(None, 1))]"),
              "['TypeError', 'TypeError', 'TypeError', 'TypeError', 'TypeError', 'TypeError']");
    // The refused SetScale('x') has left the starting scale in place.
    EXPECT_EQ(m_miniMap->GetScale(), 2.0f);
}

TEST_F(MiniMapModuleTest, TuplesOfTheMiniMapAndTheAtlas)
{
    LoadMap("modmap", 1, 12800.0f, 12800.0f);
    CInstanceBase* pMain = Add(CInstanceBase::INSTANCE_TYPE_PLAYER, 1, 12850, 12890, true);
    // GetInfo looks among the dots that Update has placed, so Update has to run first, with the
    // player's own position as the centre.
    ASSERT_TRUE(Run("miniMap.Create()\nminiMap.SetScale(2.0)\nminiMap.Update(12850, 12890)\nminiMap.LoadAtlas()"));

    // Outside the circle the first item is 0; over the own dot the player, in terrain cells.
    EXPECT_EQ(Repr("miniMap.GetInfo(200, 200)[0]"), "0");
    // The point (64, 64) is the middle of the minimap, where the player is. A cell is 100 units
    // and the fraction is cut, not rounded: 12850 and 12890 both give 128.
    EXPECT_EQ(Repr("miniMap.GetInfo(64, 64)"),
              "(1, 'chr1', 128, 128, " + std::to_string(DWORD(pMain->GetNameColor())) + ")");

    // A waypoint id is taken once.
    ASSERT_TRUE(Run("miniMap.AddWayPoint(7, 1000.5, 2000, 'one')\nminiMap.AddWayPoint(7, 5, 5, 'two')"));
    // The second call with id 7 is ignored and does not replace the first. This has to be an
    // ASSERT because the next lines read element 0.
    ASSERT_EQ(m_miniMap->GetWayPoints().size(), 1u);
    EXPECT_EQ(m_miniMap->GetWayPoints()[0].m_strText, "one");
    EXPECT_EQ(m_miniMap->GetWayPoints()[0].m_byType, CPythonMiniMap::TYPE_WAYPOINT);
    ASSERT_TRUE(Run("miniMap.RemoveWayPoint(7)"));
    EXPECT_TRUE(m_miniMap->GetWayPoints().empty());

    // The guild area at a position; hostile positions saturate before the cut.
    m_miniMap->RegisterGuildArea(4, 0, 0, 100, 100);
    // The area covers 0 to 100 both ways. 50.9 lies inside, -5.0 is raised to 0 and NaN counts as
    // 0, so all three give area 4. 1e30 and infinity are held at the upper limit, far outside, and
    // give -1.
    EXPECT_EQ(Repr("[miniMap.GetGuildAreaID(x, 50.0) for x in (50.9, -5.0, 1e30, float('nan'), float('inf'))]"),
              "[4, 4, -1, 4, -1]");
    // The first item tells that an atlas is there, even with a size of 0 by 0; without a map it is
    // 0.
    EXPECT_EQ(Repr("miniMap.GetAtlasSize()"), "(1, 0, 0)");
    EXPECT_EQ(Repr("miniMap.GetAtlasInfo(float('nan'), 1e30)[0]"), "0");
}

TEST_F(MiniMapModuleTest, TheAtlasWindowIsHeldWeakly)
{
    LoadMap("modmap", 1, 12800.0f, 12800.0f);
    ASSERT_TRUE(Run("class Window:\n"
                    " def __init__(self): self.calls = []\n"
                    " def Show(self): self.calls.append('Show')\n"
                    " def SetCenterPositionAdjust(self, x, y): self.calls.append((x, y))\n"
                    "window = Window()\n"
                    "calls = window.calls\n"
                    "miniMap.RegisterAtlasWindow(window)\n"
                    "miniMap.ShowAtlas()\n"
                    "miniMap.LoadAtlas()\n"));
    // "calls" is a second name for the window's list, so the record can still be read after the
    // window is deleted. 'Show' comes from ShowAtlas, and the centre set here arrives as the pair
    // (3, -4).
    m_miniMap->SetAtlasCenterPosition(3, -4);
    EXPECT_EQ(Repr("calls"), "['Show', (3, -4)]");

    // Dropped by the script: nothing is called, nothing dangles.
    ASSERT_TRUE(Run("del window"));
    // Deleting the script's only name for the window frees it at once, so this call finds no
    // window and the record stays as it was.
    m_miniMap->ShowAtlasWindow();
    EXPECT_EQ(Repr("calls"), "['Show', (3, -4)]");
    // Something that cannot be weakly held is refused with a log line.
    ASSERT_TRUE(Run("miniMap.RegisterAtlasWindow(5)"));
    // The refusal does not raise, since the line above ran to its end.
    EXPECT_TRUE(Logged("the window cannot be weakly referenced"));
    // Unregistering must also work now that the window is gone and the last registration was
    // refused.
    ASSERT_TRUE(Run("miniMap.UnregisterAtlasWindow()\nminiMap.Destroy()"));
}
} // namespace
