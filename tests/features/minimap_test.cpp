// The minimap: scale and radius, the dots of the characters and the party marks, the targets' pins, what is drawn
// (cells, dots by scale) and the character under a minimap point.
#include "characters/instance/InstanceBase.h"
#include "graphics/state/StateManager.h"
#include "tests/features/MiniMapFixture.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using minimaptest::c_fDotMiddle;
constexpr BYTE c_bPlayer = CInstanceBase::INSTANCE_TYPE_PLAYER;
constexpr BYTE c_bEnemy = CInstanceBase::INSTANCE_TYPE_ENEMY;
constexpr BYTE c_bNPC = CInstanceBase::INSTANCE_TYPE_NPC;
constexpr BYTE c_bWarp = CInstanceBase::INSTANCE_TYPE_WARP;
constexpr const char* c_szWhiteMark = "D:/quor work/ui/minimap/whitemark.sub";
constexpr const char* c_szTargetMark = "D:/quor work/ui/minimap/targetmark01.sub";
// The middle of the one-block map, where the player stands.
constexpr LONG c_lMiddle = 12800;

// Pixel offsets to a thousandth: 0.005 is not exact in floats.
D3DXVECTOR2 Rounded(float fx, float fy)
{
    return {std::round(fx * 1000.0f) / 1000.0f, std::round(fy * 1000.0f) / 1000.0f};
}

class MiniMapTest : public minimaptest::MiniMapFixture
{
public:
    void SetUp() override
    {
        MiniMapFixture::SetUp();
        platform::SetTimeSource([this] { return m_dwNow; });
        LoadMap("minimap1", 1, float(c_lMiddle), float(c_lMiddle));
        ASSERT_TRUE(m_miniMap->Create());
        m_pMain = Add(c_bPlayer, 1, c_lMiddle, c_lMiddle, true);
    }

    // The dots of one list as offsets from the middle.
    std::vector<D3DXVECTOR2> Offsets(CPythonMiniMap::EMarkList eList) const
    {
        std::vector<D3DXVECTOR2> offsets;
        for (const CPythonMiniMap::SMarkPosition& c_rMark : m_miniMap->GetMarkList(eList))
            offsets.push_back(Rounded(c_rMark.m_fX - c_fDotMiddle, c_rMark.m_fY - c_fDotMiddle));
        return offsets;
    }

    // A monster right, a player left, an NPC below, a warp above and a party member below right, 1,000 units off.
    void AddOneOfEachKind()
    {
        m_player.party.insert(6);
        Add(c_bEnemy, 2, c_lMiddle + 1000, c_lMiddle);
        Add(c_bPlayer, 3, c_lMiddle - 1000, c_lMiddle);
        Add(c_bNPC, 4, c_lMiddle, c_lMiddle + 1000);
        Add(c_bWarp, 5, c_lMiddle, c_lMiddle - 1000);
        Add(c_bPlayer, 6, c_lMiddle + 1000, c_lMiddle + 1000);
    }

    DWORD m_dwNow = 100000;
    CInstanceBase* m_pMain = nullptr;
};

TEST_F(MiniMapTest, ScaleStepsStopAtTheLimitsAndSetTheRadius)
{
    using FAction = void (*)(CPythonMiniMap&);
    const struct
    {
        FAction fnAction;
        float fScale;
        float fRadius;
    } c_aSteps[] = {
        {[](CPythonMiniMap& r) { r.ScaleUp(); }, 4.0f, 64.0f},
        {[](CPythonMiniMap& r) { r.ScaleUp(); }, 4.0f, 64.0f},
        {[](CPythonMiniMap& r) { r.ScaleDown(); }, 2.0f, 64.0f},
        {[](CPythonMiniMap& r) { r.ScaleDown(); }, 1.0f, 32.0f},
        {[](CPythonMiniMap& r) { r.ScaleDown(); }, 0.5f, 16.0f},
        {[](CPythonMiniMap& r) { r.ScaleDown(); }, 0.5f, 16.0f},
        {[](CPythonMiniMap& r) { r.SetScale(10.0f); }, 4.0f, 64.0f},
        {[](CPythonMiniMap& r) { r.SetScale(0.1f); }, 0.5f, 16.0f},
        {[](CPythonMiniMap& r) { r.SetScale(std::numeric_limits<float>::quiet_NaN()); }, 0.5f, 16.0f},
        {[](CPythonMiniMap& r) { r.SetScale(std::numeric_limits<float>::infinity()); }, 0.5f, 16.0f},
        {[](CPythonMiniMap& r) { r.SetScale(1.5f); }, 1.5f, 48.0f},
    };
    EXPECT_EQ(m_miniMap->GetScale(), 2.0f);
    for (size_t i = 0; i < std::size(c_aSteps); ++i)
    {
        SCOPED_TRACE(i);
        c_aSteps[i].fnAction(*m_miniMap);
        EXPECT_EQ(m_miniMap->GetScale(), c_aSteps[i].fScale);
        EXPECT_EQ(m_miniMap->GetVisibleRadius(), c_aSteps[i].fRadius);
    }
}

TEST_F(MiniMapTest, DotsGoToTheirListsInsideTheCircle)
{
    AddOneOfEachKind();
    Add(c_bPlayer, 7, c_lMiddle + 500, c_lMiddle, false, true); // invisible
    Add(c_bEnemy, 8, c_lMiddle + 6300, c_lMiddle);              // 63 pixels: inside
    Add(c_bEnemy, 9, c_lMiddle + 6400, c_lMiddle);              // 64 pixels: the radius itself is out
    Add(c_bEnemy, 10, c_lMiddle + 4600, c_lMiddle + 4600);      // 46 each way, 65 along the diagonal

    // Non-finite sizes are ignored: the dots keep the 128-pixel middle.
    m_miniMap->SetMiniMapSize(std::numeric_limits<float>::infinity(), 10.0f);
    m_miniMap->Update(float(c_lMiddle), float(c_lMiddle));

    using V = D3DXVECTOR2;
    EXPECT_EQ(Offsets(CPythonMiniMap::MARK_MONSTER), (std::vector<V>{{10, 0}, {63, 0}}));
    EXPECT_EQ(Offsets(CPythonMiniMap::MARK_OTHER_PC), (std::vector<V>{{-10, 0}}));
    EXPECT_EQ(Offsets(CPythonMiniMap::MARK_NPC), (std::vector<V>{{0, 10}}));
    EXPECT_EQ(Offsets(CPythonMiniMap::MARK_WARP), (std::vector<V>{{0, -10}}));
    EXPECT_EQ(Offsets(CPythonMiniMap::MARK_PARTY), (std::vector<V>{{10, 10}}));
    EXPECT_EQ(m_miniMap->GetMarkList(CPythonMiniMap::MARK_PARTY)[0].m_eNameColor, CInstanceBase::NAMECOLOR_PARTY);

    // Without a main character the lists stay empty.
    m_characters->ClearMainInstance();
    m_miniMap->Update(float(c_lMiddle), float(c_lMiddle));
    for (int i = 0; i < CPythonMiniMap::MARK_LIST_NUM; ++i)
        EXPECT_TRUE(m_miniMap->GetMarkList(CPythonMiniMap::EMarkList(i)).empty());
}

TEST_F(MiniMapTest, BelowScaleTwoOnlyNPCAndWarpDotsAreDrawn)
{
    AddOneOfEachKind();
    m_miniMap->Show();

    const auto Drawn = [this](float fScale)
    {
        m_miniMap->SetScale(fScale);
        m_miniMap->Update(float(c_lMiddle), float(c_lMiddle));
        Recorder().Clear();
        m_miniMap->Render(0.0f, 0.0f);
        std::vector<D3DXVECTOR2> offsets;
        for (const D3DXVECTOR2& c_rDraw : DrawsOf(c_szWhiteMark))
            offsets.push_back(Rounded((c_rDraw.x - c_fDotMiddle) / fScale, (c_rDraw.y - c_fDotMiddle) / fScale));
        return offsets;
    };
    using V = D3DXVECTOR2;
    // Monsters, players, party, then NPCs and warps.
    EXPECT_EQ(Drawn(2.0f), (std::vector<V>{{5, 0}, {-5, 0}, {5, 5}, {0, 5}, {0, -5}}));
    EXPECT_EQ(Drawn(1.0f), (std::vector<V>{{0, 5}, {0, -5}}));

    // Hidden: nothing at all.
    m_miniMap->Hide();
    Recorder().Clear();
    m_miniMap->Render(0.0f, 0.0f);
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 0u);
}

TEST_F(MiniMapTest, NineCellsWithEmptyOnesBlackUnderTheFilter)
{
    m_miniMap->Show();
    m_miniMap->Update(float(c_lMiddle), float(c_lMiddle));
    Recorder().Clear();
    ASSERT_TRUE(STATEMANAGER.BeginScene());
    m_miniMap->Render(10.0f, 20.0f);
    STATEMANAGER.EndScene();

    // The one-block map fills the middle cell only; the others take the texture factor, opaque black. The
    // transforms in effect at the first cell: the cells are scaled to 128 x 2 pixels and put so that the centre (64
    // pixels into its block at scale 1) lands in the middle of the minimap at (10, 20); the filter's corner is the
    // minimap's corner.
    std::vector<const platform::d3d::SD3DCall*> cells;
    std::vector<DWORD> arguments;
    DWORD dwArgument = 0;
    D3DMATRIX kWorld{}, kFilter{}, kCellWorld{}, kCellFilter{};
    for (const platform::d3d::SD3DCall& c_rCall : Recorder().Calls())
    {
        if (c_rCall.Name() == "SetTextureStageState" && c_rCall.Arg(0) == 0 && c_rCall.Arg(1) == D3DTSS_COLORARG1)
            dwArgument = c_rCall.Arg(2);
        if (c_rCall.Name() == "SetTransform" && c_rCall.Arg(0) == D3DTS_WORLD)
            kWorld = c_rCall.DataAs<D3DMATRIX>();
        if (c_rCall.Name() == "SetTransform" && c_rCall.Arg(0) == D3DTS_TEXTURE1)
            kFilter = c_rCall.DataAs<D3DMATRIX>();
        if (c_rCall.Name() == "DrawIndexedPrimitive" && c_rCall.stride == sizeof(float) * 5)
        {
            if (cells.empty())
            {
                kCellWorld = kWorld;
                kCellFilter = kFilter;
            }
            cells.push_back(&c_rCall);
            arguments.push_back(dwArgument);
        }
    }
    ASSERT_EQ(cells.size(), 9u);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(arguments[i], i == 4 ? DWORD(D3DTA_TEXTURE) : DWORD(D3DTA_TFACTOR));
        EXPECT_EQ(cells[i]->Arg(4), 2u); // two triangles
        const std::vector<BYTE>& c_rIndices = cells[i]->indices;
        ASSERT_EQ(c_rIndices.size(), 12u);
        const WORD wBase = WORD(i * 4);
        const WORD awExpected[6] = {wBase,           WORD(wBase + 1), WORD(wBase + 2),
                                    WORD(wBase + 2), WORD(wBase + 1), WORD(wBase + 3)};
        EXPECT_EQ(std::memcmp(c_rIndices.data(), awExpected, sizeof(awExpected)), 0);
    }
    EXPECT_EQ(kCellWorld._11, 256.0f);
    EXPECT_EQ(kCellWorld._41, 3.0f * 64.0f - 64.0f * 2.0f + 10.0f);
    EXPECT_EQ(kCellWorld._42, 3.0f * 64.0f - 64.0f * 2.0f + 20.0f);
    EXPECT_FLOAT_EQ(kCellFilter._11, 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(kCellFilter._41, -10.0f / 128.0f);
    EXPECT_FLOAT_EQ(kCellFilter._42, -20.0f / 128.0f);
}

TEST_F(MiniMapTest, PositionMarkGlidesForOneSecond)
{
    const float fMiddle = float(c_lMiddle);
    m_miniMap->RegisterPositionMark(7, fMiddle, fMiddle);
    m_miniMap->MovePositionMark(fMiddle + 1000.0f, fMiddle, 7);
    m_miniMap->MovePositionMark(0.0f, 0.0f, 8); // not registered: ignored
    const auto PartyOffsets = [this, fMiddle]
    {
        m_miniMap->Update(fMiddle, fMiddle);
        return Offsets(CPythonMiniMap::MARK_PARTY);
    };
    using V = D3DXVECTOR2;
    // At scale 2, 1,000 units are 10 pixels.
    EXPECT_EQ(PartyOffsets(), (std::vector<V>{{0, 0}}));
    m_dwNow += 500;
    EXPECT_EQ(PartyOffsets(), (std::vector<V>{{5, 0}}));
    m_dwNow += 500;
    EXPECT_EQ(PartyOffsets(), (std::vector<V>{{10, 0}}));
    m_dwNow += 5000;
    EXPECT_EQ(PartyOffsets(), (std::vector<V>{{10, 0}}));

    // A second register puts the mark at once.
    m_miniMap->RegisterPositionMark(7, fMiddle - 1000.0f, fMiddle);
    EXPECT_EQ(PartyOffsets(), (std::vector<V>{{-10, 0}}));
    m_miniMap->UnregisterPositionMark(7);
    EXPECT_TRUE(PartyOffsets().empty());
}

TEST_F(MiniMapTest, TargetsArePinnedAtTheRimWhenFar)
{
    ASSERT_TRUE(m_miniMap->LoadAtlas());
    // 2,000 units at scale 2 are 20 pixels: drawn where it is. A character target 20,000 units off is pinned 55
    // pixels out (plus 2).
    m_miniMap->CreateTarget(1, "near");
    m_miniMap->UpdateTarget(1, c_lMiddle + 2000, c_lMiddle);
    Add(c_bEnemy, 50, c_lMiddle, c_lMiddle - 20000);
    m_miniMap->CreateCharacterTarget(2, "far", 50);
    m_miniMap->Show();
    m_miniMap->Update(float(c_lMiddle), float(c_lMiddle));

    const CPythonMiniMap::TAtlasMarkInfoVector& c_rTargets = m_miniMap->GetWayPoints();
    ASSERT_EQ(c_rTargets.size(), 2u);
    EXPECT_FLOAT_EQ(c_rTargets[0].m_fMiniMapX, c_fDotMiddle + 20.0f);
    EXPECT_FLOAT_EQ(c_rTargets[0].m_fMiniMapY, c_fDotMiddle);
    EXPECT_FLOAT_EQ(c_rTargets[1].m_fY, float(c_lMiddle - 20000));
    EXPECT_FLOAT_EQ(c_rTargets[1].m_fMiniMapX, c_fDotMiddle + 2.0f);
    EXPECT_FLOAT_EQ(c_rTargets[1].m_fMiniMapY, c_fDotMiddle - 55.0f + 2.0f);

    // Each pin is drawn centred on its point.
    Recorder().Clear();
    m_miniMap->Render(0.0f, 0.0f);
    const float fHalfPin = float(minimaptest::c_iPinSize) * 0.5f;
    EXPECT_EQ(DrawsOf(c_szTargetMark),
              (std::vector<D3DXVECTOR2>{{c_fDotMiddle + 20.0f - fHalfPin, c_fDotMiddle - fHalfPin},
                                        {c_fDotMiddle + 2.0f - fHalfPin, c_fDotMiddle - 53.0f - fHalfPin}}));
}

TEST_F(MiniMapTest, SceneRecordPutsTheCellPictureUnderThePlayer)
{
    m_miniMap->Show();
    // The player in the block's middle, then 0.1 of the block right and 0.25 down: its place in the picture lands
    // in the disc's middle (74, 84) either way.
    for (const auto& [fFractionX, fFractionY] : {std::pair{0.5f, 0.5f}, std::pair{0.6f, 0.75f}})
    {
        SCOPED_TRACE(fFractionX);
        m_miniMap->Update(fFractionX * 25600.0f, fFractionY * 25600.0f);
        ASSERT_TRUE(STATEMANAGER.BeginScene());
        m_miniMap->Render(10.0f, 20.0f);
        STATEMANAGER.EndScene();

        std::istringstream kWords(m_miniMap->CellsSceneWords());
        std::string strWord, strFilter;
        std::vector<std::string> names;
        std::vector<std::array<float, 4>> boxes;
        while (kWords >> strWord)
        {
            if (strWord == "filter")
                kWords >> strFilter;
            else if (strWord == "cell")
            {
                std::array<float, 4> afBox{};
                names.emplace_back();
                kWords >> names.back() >> afBox[0] >> afBox[1] >> afBox[2] >> afBox[3];
                boxes.push_back(afBox);
            }
        }
        EXPECT_NE(strFilter.find("minimap_image_filter.dds"), std::string::npos) << strFilter;
        EXPECT_EQ(strFilter.find(' '), std::string::npos);
        // The one-block map has a picture in the middle cell only, named as loaded with forward slashes.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0], "minimap1/000000/minimap.dds");
        const auto& [fLeft, fTop, fRight, fBottom] = boxes[0];
        EXPECT_NEAR(fRight - fLeft, 256.0f, 0.01f);
        EXPECT_NEAR(fBottom - fTop, 256.0f, 0.01f);
        EXPECT_NEAR(fLeft + fFractionX * (fRight - fLeft), 74.0f, 0.01f);
        EXPECT_NEAR(fTop + fFractionY * (fBottom - fTop), 84.0f, 0.01f);
    }
}

TEST_F(MiniMapTest, SceneRecordWritesAPictureNameAsOneWordTheReaderUndoes)
{
    // "%" itself escaped, so "%20" in a name is not read back as a space (the filter's folder has one).
    LoadMap("lake50%20", 1, float(c_lMiddle), float(c_lMiddle));
    m_miniMap->Show();
    m_miniMap->Update(float(c_lMiddle), float(c_lMiddle));
    ASSERT_TRUE(STATEMANAGER.BeginScene());
    m_miniMap->Render(10.0f, 20.0f);
    STATEMANAGER.EndScene();
    const std::string strWords = m_miniMap->CellsSceneWords();
    EXPECT_NE(strWords.find(" cell lake50%2520/000000/minimap.dds "), std::string::npos) << strWords;
}

TEST_F(MiniMapTest, SceneRecordListsTheDotsWhereDrawn)
{
    AddOneOfEachKind();
    m_miniMap->Show();
    using V = D3DXVECTOR2;
    const std::vector<std::string> c_aAll = {"monster", "player", "party", "npc", "warp"};
    const std::vector<std::string> c_aZoomedOut = {"npc", "warp"};
    for (const float fScale : {2.0f, 1.0f})
    {
        SCOPED_TRACE(fScale);
        m_miniMap->SetScale(fScale);
        m_miniMap->Update(float(c_lMiddle), float(c_lMiddle));
        Recorder().Clear();
        m_miniMap->Render(0.0f, 0.0f);

        std::istringstream kWords(m_miniMap->DotsSceneWords());
        std::string strWord;
        std::vector<std::string> kinds;
        std::vector<V> corners, sizes;
        while (kWords >> strWord)
        {
            ASSERT_EQ(strWord, "dot");
            std::array<float, 4> afBox{};
            kinds.emplace_back();
            kWords >> kinds.back() >> afBox[0] >> afBox[1] >> afBox[2] >> afBox[3];
            ASSERT_FALSE(kWords.fail());
            corners.push_back(Rounded(afBox[0], afBox[1]));
            sizes.push_back(Rounded(afBox[2] - afBox[0], afBox[3] - afBox[1]));
        }
        std::vector<V> drawn;
        for (const V& c_rDraw : DrawsOf(c_szWhiteMark))
            drawn.push_back(Rounded(c_rDraw.x, c_rDraw.y));
        EXPECT_EQ(kinds, fScale == 2.0f ? c_aAll : c_aZoomedOut);
        EXPECT_EQ(corners, drawn);
        const float fSize = float(minimaptest::c_iWhiteMarkSize);
        EXPECT_EQ(sizes, std::vector<V>(kinds.size(), V(fSize, fSize)));
    }
}

TEST_F(MiniMapTest, PlayerMarkTurnsAgainstTheCharacter)
{
    const std::pair<float, float> c_aTurns[] = {{0.0f, 180.0f},
                                                {270.0f, 270.0f},
                                                {90.0f, 90.0f},
                                                {359.0f, 181.0f},
                                                {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& [fRotation, fMark] : c_aTurns)
        EXPECT_FLOAT_EQ(CPythonMiniMap::PlayerMarkRotation(fRotation), fMark) << fRotation;
}

TEST_F(MiniMapTest, GetInfoFindsTheOwnDotAndNothingOutsideTheCircle)
{
    Add(c_bEnemy, 2, c_lMiddle + 2000, c_lMiddle);
    Add(c_bNPC, 4, c_lMiddle, c_lMiddle + 2000);
    Add(c_bNPC, 5, c_lMiddle, c_lMiddle + 6000);
    m_miniMap->Update(float(c_lMiddle), float(c_lMiddle));

    std::string strName;
    float fx = 0.0f, fy = 0.0f;
    DWORD dwColor = 0;
    const auto NameAt = [&](float fScreenX, float fScreenY)
    { return m_miniMap->GetInfo(fScreenX, fScreenY, strName, &fx, &fy, &dwColor) ? strName : std::string("-"); };

    // The middle of the minimap is the player; outside the 64-pixel circle there is nothing.
    EXPECT_EQ(NameAt(64.0f, 64.0f), "chr1");
    EXPECT_EQ(fx, float(c_lMiddle));
    EXPECT_EQ(dwColor, DWORD(m_pMain->GetNameColor()));
    EXPECT_EQ(NameAt(64.0f + 46.0f, 64.0f + 46.0f), "-");
    EXPECT_EQ(NameAt(std::numeric_limits<float>::quiet_NaN(), 64.0f), "-");
    // At scale 2 the monster 20 pixels right is found; at scale 1 monsters are left out, NPCs still found; below 1
    // only the player.
    EXPECT_EQ(NameAt(84.0f, 64.0f), "chr2");
    m_miniMap->SetScale(1.0f);
    EXPECT_EQ(NameAt(74.0f, 64.0f), "-");
    EXPECT_EQ(NameAt(64.0f, 74.0f), "chr4");
    m_miniMap->SetScale(0.5f);
    EXPECT_EQ(NameAt(64.0f, 64.0f + 15.0f), "-");
}

TEST_F(MiniMapTest, GetInfoWithoutAMainCharacterStillFindsTheOthers)
{
    Add(c_bEnemy, 2, c_lMiddle + 2000, c_lMiddle);
    m_miniMap->Update(float(c_lMiddle), float(c_lMiddle));
    m_characters->ClearMainInstance();
    std::string strName;
    float fx = 0.0f, fy = 0.0f;
    DWORD dwColor = 0;
    ASSERT_TRUE(m_miniMap->GetInfo(84.0f, 64.0f, strName, &fx, &fy, &dwColor));
    EXPECT_EQ(strName, "chr2");
    EXPECT_EQ(fx, float(c_lMiddle + 2000));
    // The former main character is one of the others now.
    ASSERT_TRUE(m_miniMap->GetInfo(64.0f, 64.0f, strName, &fx, &fy, &dwColor));
    EXPECT_EQ(strName, "chr1");
}
} // namespace
