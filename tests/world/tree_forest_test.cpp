// The tree forest and its trees on a headless device: models by key, instances sharing their model's buffers, the
// draw passes and what they leave behind, collision objects; on the OpenGL device, the pixels of a tree drawn in
// front of the player.
#include "platform/d3d/D3DBackend.h"
#include "platform/tree/TreeFormat.h"
#include "tests/support/BackBufferPixels.h"
#include "tests/world/WorldModelFixture.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <algorithm>
#include <cmath>

namespace
{
using platform::tree::STreeDescription;
using platform::tree::WriteTree;

// Holds one forest per test on the device that the base fixture provides. Tests write tree files,
// create instances from them and read the recorded device calls.
class TreeForestTest : public WorldModelFixture
{
public:
    void SetUp() override
    {
        WorldModelFixture::SetUp();
        m_forest = std::make_unique<CSpeedTreeForestDirectX8>();
        m_forest->SetLights(nullptr);
    }
    void TearDown() override
    {
        // The forest goes first, so that the buffers and textures it holds are not released after
        // the base fixture's teardown.
        m_forest.reset();
        WorldModelFixture::TearDown();
    }

    // The small tree that most tests start from, changed where a test needs something else. Its
    // ten leaves make 20 triangles, and its three collision shapes include a box, which yields no
    // collision object.
    static STreeDescription Tree()
    {
        STreeDescription d;
        d.branchLevels = 2;
        d.frondLevels = 1;
        d.leafLevels = 1;
        d.leafCount = 10;
        d.collision = {{platform::tree::ECollisionShape::Sphere, {0, 0, 8}, {3, 0, 0}},
                       {platform::tree::ECollisionShape::Cylinder, {0, 0, 0}, {0.5f, 6, 0}},
                       {platform::tree::ECollisionShape::Box, {0, 0, 0}, {1, 1, 1}}};
        return d;
    }
    void WriteTreeFile(const std::string& name, const STreeDescription& d) { WriteText(name, WriteTree(d)); }
    // Adds up the three kinds of draw call, for tests that care whether anything was drawn and not
    // how.
    size_t Draws()
    {
        return Recorder().Count("DrawIndexedPrimitive") + Recorder().Count("DrawPrimitive") +
               Recorder().Count("DrawPrimitiveUP");
    }

    std::unique_ptr<CSpeedTreeForestDirectX8> m_forest;
};

TEST_F(TreeForestTest, OneModelPerKeyAndFailedLoadsTryAgain)
{
    WriteTreeFile("tree/oak.spt", Tree());
    STreeDescription other = Tree();
    // A taller trunk would change the bounding box, so equal boxes below prove that the second
    // file was not used for key 77.
    other.trunkHeight = 40;
    WriteTreeFile("tree/elm.spt", other);
    CSpeedTreeWrapper* pFirst = m_forest->CreateInstance(1, 2, 3, 77, "tree/oak.spt");
    CSpeedTreeWrapper* pSecond = m_forest->CreateInstance(4, 5, 6, 77, "tree/elm.spt");
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_EQ(pFirst->GetModel(), pSecond->GetModel());
    EXPECT_EQ(m_forest->GetModelCount(), 1u);
    EXPECT_EQ(pSecond->GetBoundingBox()[5], pFirst->GetBoundingBox()[5]) << "the first file's model";
    // The position belongs to the instance, although the model is shared.
    EXPECT_EQ(pSecond->GetSpeedTree()->GetTreePosition()[2], 6);

    // The explicit length keeps the zero bytes; built from the plain literal, the string would end
    // at the first one.
    WriteText("tree/old.spt", std::string("\x01\x00\x00\x00binary tree", 15));
    EXPECT_EQ(m_forest->CreateInstance(0, 0, 0, 78, "tree/old.spt"), nullptr);
    EXPECT_TRUE(Logged("SpeedTreeRT Error: not a tree file of this client")) << Log();
    EXPECT_EQ(m_forest->CreateInstance(0, 0, 0, 79, "tree/missing.spt"), nullptr);
    // The same key and name now hold a readable tree. A remembered failure would make the next
    // call return null again.
    WriteTreeFile("tree/old.spt", Tree());
    EXPECT_NE(m_forest->CreateInstance(0, 0, 0, 78, "tree/old.spt"), nullptr);
    // Keys 77 and 78 each have a model; the missing file under key 79 left none behind.
    EXPECT_EQ(m_forest->GetModelCount(), 2u);

    // Deleting leaves other instances and ignores strangers.
    CSpeedTreeWrapper stranger;
    // The stranger lives on the stack and was not made by this forest, so the forest must not try
    // to free it.
    m_forest->DeleteInstance(&stranger);
    m_forest->DeleteInstance(nullptr);
    pFirst->Clear();
    m_forest->DeleteInstance(pFirst);
    UINT uCount = 0;
    pSecond->GetModel()->GetInstances(&uCount);
    // Only the second instance is left, so the model remains in use by it.
    EXPECT_EQ(uCount, 1u);
}

TEST_F(TreeForestTest, WindReachesOnlyExistingInstancesAndOnlyWhenItChanges)
{
    WriteTreeFile("oak.spt", Tree());
    CSpeedTreeWrapper* pEarly = m_forest->CreateInstance(0, 0, 0, 1, "oak.spt");
    ASSERT_TRUE(pEarly);
    m_forest->SetWindStrength(0.0f); // the stored value: nothing reaches the trees
    // The value returned by SetWindStrength is taken as the strength held before the call. Passing
    // the expected value keeps the tree as it was when the check holds.
    EXPECT_EQ(pEarly->GetSpeedTree()->SetWindStrength(1.0f), 1.0f);
    m_forest->SetWindStrength(0.5f);
    // Created after the forest's strength became 0.5, yet it starts at 1: the forest does not hand
    // its current strength to new instances.
    CSpeedTreeWrapper* pLate = m_forest->CreateInstance(0, 0, 0, 1, "oak.spt");
    EXPECT_EQ(pEarly->GetSpeedTree()->SetWindStrength(0.5f), 0.5f);
    EXPECT_EQ(pLate->GetSpeedTree()->SetWindStrength(1.0f), 1.0f) << "made later: the wrapper's own 1";
}

TEST_F(TreeForestTest, RenderDrawsShownInstancesAndRestoresStates)
{
    WriteTreeFile("oak.spt", Tree());
    CSpeedTreeWrapper* pShown = m_forest->CreateInstance(0, 0, 0, 1, "oak.spt");
    CSpeedTreeWrapper* pHidden = m_forest->CreateInstance(50, 0, 0, 1, "oak.spt");
    ASSERT_TRUE(pShown && pHidden);
    pHidden->Hide();
    CStateManager& rState = STATEMANAGER;
    // The states get known values first, so that a pass which leaves one of its own settings
    // behind shows up in the comparisons.
    rState.SetRenderState(D3DRS_LIGHTING, TRUE);
    rState.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    rState.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    Recorder().Clear();
    // With no pass selected the forest may not draw, and the states must read as before.
    m_forest->Render(0);
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(rState.GetRenderState(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(rState.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
    EXPECT_EQ(rState.GetRenderState(D3DRS_ALPHATESTENABLE), DWORD(FALSE));

    Recorder().Clear();
    m_forest->Render(CSpeedTreeForestDirectX8::Wrapper_Branches | CSpeedTreeForestDirectX8::Wrapper_Fronds);
    // One draw for each of the two parts; the hidden instance would raise the count to 4.
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 2u) << "branches and fronds of the shown tree";
    Recorder().Clear();
    m_forest->Render(CSpeedTreeForestDirectX8::Wrapper_Leaves);
    ASSERT_EQ(Recorder().Count("DrawPrimitive"), 1u);
    // Argument 2 of DrawPrimitive is the primitive count: 10 leaves x 2.
    EXPECT_EQ(Recorder().Last("DrawPrimitive")->Arg(2), 20u) << "two triangles per leaf";
    EXPECT_EQ(rState.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
}

// Instances of one model share the leaf buffers: each draw must still read its own tree's leaves, while a buffer that
// already holds them is not written again.
TEST_F(TreeForestTest, EachLeafDrawReadsItsOwnTreesLeaves)
{
    WriteTreeFile("oak.spt", Tree());
    std::vector<CSpeedTreeWrapper*> trees;
    for (int i = 0; i < 3; ++i)
        trees.push_back(m_forest->CreateInstance(float(i) * 10, 0, 0, 1, "oak.spt"));
    ASSERT_TRUE(trees[0] && trees[1] && trees[2]);
    // Trees 0 and 1 now share one wind and tree 2 has another, so the drawing order holds both a
    // reuse and a rewrite of the buffer.
    trees[2]->GetSpeedTree()->SetWindStrength(0.0f); // the others keep the wrapper's 1
    // The time is fixed, so the geometry asked for after the draw is the same as the one that was
    // drawn.
    CSpeedTreeRT::SetTime(1.0f);
    // Leaf 0's six positions as the tree's own geometry gives them now.
    const auto expected = [](CSpeedTreeWrapper* pTree)
    {
        CSpeedTreeRT::SGeometry g;
        pTree->GetSpeedTree()->GetGeometry(g, CSpeedTreeRT::SpeedTree_LeafGeometry);
        std::vector<float> positions;
        // A leaf is a quad of four corners, drawn as the triangles 0, 1, 2 and 0, 2, 3. Each
        // corner is the leaf's centre plus an offset, and the offsets are stored four floats
        // apart.
        for (int k : {0, 1, 2, 0, 2, 3})
            for (int a = 0; a < 3; ++a)
                positions.push_back(g.m_sLeaves0.m_pCenterCoords[a] + g.m_sLeaves0.m_pLeafMapCoords[0][k * 4 + a]);
        return positions;
    };
    const auto drawn = [](const platform::d3d::SD3DCall& c_rDraw)
    {
        std::vector<float> positions;
        for (size_t v = 0; v < 6; ++v)
            for (size_t a = 0; a < 3; ++a)
                positions.push_back(c_rDraw.DataAs<float>(v * 24 + a * 4));
        return positions;
    };
    // The first frame ends with the calm tree's leaves written last. In the second frame tree 0
    // must therefore write again, tree 1 reuses that, and tree 2 writes its own: two locks in each
    // frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        Recorder().Clear();
        m_forest->Render(CSpeedTreeForestDirectX8::Wrapper_Leaves);
        const auto draws = Recorder().Find("DrawPrimitive");
        ASSERT_EQ(draws.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(drawn(*draws[i]), expected(trees[i])) << i;
        EXPECT_NE(drawn(*draws[2]), drawn(*draws[0])) << "another wind, other corners";
        EXPECT_EQ(Recorder().Count("Lock"), 2u) << "the second tree finds its leaves already written";
    }
}

// Leaves rocking in several groups: within a pass, a tree whose leaves the buffer already holds leaves it alone, and
// a tree of another wind writes its own.
TEST_F(TreeForestTest, TreesOfOneWindShareALeafWriteInSeveralRockingGroups)
{
    WriteTreeFile("oak.spt", Tree());
    CSpeedTreeWrapper* pFirst = m_forest->CreateInstance(0, 0, 0, 1, "oak.spt");
    ASSERT_TRUE(pFirst);
    // The group count is set on the model's own tree, which all the instances share.
    pFirst->GetModel()->GetSpeedTree()->SetNumLeafRockingGroups(3);
    ASSERT_TRUE(m_forest->CreateInstance(10, 0, 0, 1, "oak.spt"));
    CSpeedTreeWrapper* pCalm = m_forest->CreateInstance(20, 0, 0, 1, "oak.spt");
    ASSERT_TRUE(pCalm);
    pCalm->GetSpeedTree()->SetWindStrength(0.0f);
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        Recorder().Clear();
        m_forest->Render(CSpeedTreeForestDirectX8::Wrapper_Leaves);
        const auto draws = Recorder().Find("DrawPrimitive");
        ASSERT_EQ(draws.size(), 3u);
        // The trees stand 10 units apart and still have identical vertex bytes, so an instance's
        // position is not part of its leaf vertices. That is what allows the buffer to be reused.
        EXPECT_EQ(draws[1]->data, draws[0]->data) << "one wind, the same leaves";
        EXPECT_NE(draws[2]->data, draws[0]->data) << "another wind, other corners";
        EXPECT_EQ(Recorder().Count("Lock"), 2u);
    }
}

TEST_F(TreeForestTest, TheClockStartsAtTheFirstCall)
{
    // The first time given becomes the zero point: 100 reads as 0 and 102.5 as 2.5. The clock is
    // static in CSpeedTreeRT, so the first call also has to replace whatever an earlier test left
    // there.
    CSpeedTreeForestDirectX8& forest = *m_forest;
    forest.SetTime(100.0f);
    EXPECT_EQ(CSpeedTreeRT::GetTime(), 0.0f);
    forest.SetTime(102.5f);
    EXPECT_EQ(CSpeedTreeRT::GetTime(), 2.5f);
    // Fog that begins and ends at the same distance has a range of zero, and the third component
    // becomes infinite.
    forest.SetFog(10, 10);
    EXPECT_TRUE(std::isinf(forest.GetFogVector()[2]));
}

TEST_F(TreeForestTest, WrapperSphereCollisionAndSharedBuffers)
{
    WriteTreeFile("oak.spt", Tree());
    CSpeedTreeWrapper* pA = m_forest->CreateInstance(10, 20, 30, 1, "oak.spt");
    CSpeedTreeWrapper* pB = m_forest->CreateInstance(0, 0, 0, 1, "oak.spt");
    ASSERT_TRUE(pA && pB);
    const float* box = pA->GetBoundingBox();
    D3DXVECTOR3 v3Center;
    float fRadius = 0;
    ASSERT_TRUE(pA->GetBoundingSphere(v3Center, fRadius));
    // The box is in the model's own space, so the instance's z of 30 is added to half the box
    // height.
    EXPECT_FLOAT_EQ(v3Center.z, 30 + (box[5] - box[2]) / 2);
    const D3DXVECTOR3 v3Diagonal(box[3] - box[0], box[4] - box[1], box[5] - box[2]);
    // The radius is 0.45 of the box diagonal, a little less than the half that would enclose every
    // corner.
    EXPECT_FLOAT_EQ(fRadius, 0.45f * D3DXVec3Length(&v3Diagonal));
    EXPECT_EQ(pA->GetType(), 0x8AC9F7A6u);

    pA->UpdateCollisionData(nullptr);
    ASSERT_EQ(pA->GetCollisionInstanceCount(), 2u) << "a sphere and a cylinder; the box is skipped";

    EXPECT_EQ(pA->GetShared(), pB->GetShared());
    // Removes one of the two users of the shared buffers; the other must still be able to draw
    // from them.
    pA->Clear();
    m_forest->DeleteInstance(pA);
    // Binding and drawing are separate steps, and the state has to be bound before the branches
    // are drawn. The recorder is cleared in between, so just the draw is counted.
    pB->BindBranchState();
    Recorder().Clear();
    pB->DrawBranches();
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 1u);
}

TEST_F(TreeForestTest, WhatIsNotDrawn)
{
    // Each row is a strip length, the number of indices available and the expected answer. A strip
    // needs at least three indices for one triangle and may not be longer than what is available:
    // 10 of 10 passes, 11 of 10 does not.
    for (const auto& [length, count, drawable] : std::vector<std::tuple<unsigned, unsigned, bool>>{
             {0, 10, false}, {1, 10, false}, {2, 10, false}, {3, 10, true}, {10, 10, true}, {11, 10, false}})
        EXPECT_EQ(CSpeedTreeWrapper::IsDrawableStrip(length, count), drawable) << length;

    STreeDescription bare = Tree();
    // Two ways of drawing nothing in one tree: no frond levels, and a leaf count of 2,000, which
    // is above the limit.
    bare.frondLevels = 0;
    bare.leafCount = 2000;
    WriteTreeFile("bare.spt", bare);
    CSpeedTreeWrapper* pTree = m_forest->CreateInstance(0, 0, 0, 2, "bare.spt");
    ASSERT_TRUE(pTree);
    pTree->BindFrondState();
    pTree->BindLeafState();
    Recorder().Clear();
    pTree->DrawFronds();
    pTree->DrawLeaves();
    EXPECT_EQ(Draws(), 0u) << "no fronds, and more than 1,365 leaves draw none";
}

TEST_F(TreeForestTest, TexturesBesideTheTreeFile)
{
    // The descriptions name .tga files while the files written are .dds, so the loader has to swap
    // the extension to find them.
    STreeDescription d = Tree();
    d.branchTexture = "bark.tga";
    d.compositeTexture = "leaves.tga";
    // A DXT1 picture of 4 x 4 texels is a single block of 8 bytes.
    const testsupport::Bytes dds = testsupport::MakeDxtDds("DXT1", 4, 4, 1, testsupport::Bytes(8, 0));
    Write("bark.dds", dds);
    Write("tree/leaves.dds", dds);
    WriteTreeFile("plain.spt", d);
    WriteTreeFile("tree/nested.spt", d);
    // Different keys, so that each file gets a model of its own; under one key the second file
    // would not be used.
    CSpeedTreeWrapper* pPlain = m_forest->CreateInstance(0, 0, 0, 1, "plain.spt");
    CSpeedTreeWrapper* pNested = m_forest->CreateInstance(0, 0, 0, 2, "tree/nested.spt");
    ASSERT_TRUE(pPlain && pNested);
    EXPECT_FALSE(pPlain->GetShared()->branchTexture.IsEmpty()) << "no slash: the working folder";
    EXPECT_TRUE(pPlain->GetShared()->compositeTexture.IsEmpty());
    // bark.dds lies in the working folder only. A tree in a subfolder does not fall back to it.
    EXPECT_TRUE(pNested->GetShared()->branchTexture.IsEmpty());
    EXPECT_FALSE(pNested->GetShared()->compositeTexture.IsEmpty());
}

// A tree drawn alone in front of the player: blended, fogless, stage 1 left to the caller whatever the terrain flag,
// and afterwards everything as it was but stage 1's alpha, which selects the texture.
TEST_F(TreeForestTest, APcBlockerTreeSetsItsStatesAndPutsThemBack)
{
    STreeDescription d = Tree();
    d.branchTexture = "bark.tga";
    d.compositeTexture = "leaves.tga";
    d.shadowTexture = "shadow.tga";
    const testsupport::Bytes dds = testsupport::MakeDxtDds("DXT1", 4, 4, 1, testsupport::Bytes(8, 0));
    for (const char* c_szName : {"bark.dds", "leaves.dds", "shadow.dds"})
        Write(c_szName, dds);
    WriteTreeFile("oak.spt", d);
    CSpeedTreeWrapper* pTree = m_forest->CreateInstance(0, 0, 0, 1, "oak.spt");
    ASSERT_TRUE(pTree);
    const auto texture = [](const CGraphicImageInstance& c_rImage)
    {
        return c_rImage.IsEmpty() ? nullptr
                                  : static_cast<IDirect3DBaseTexture8*>(c_rImage.GetTexturePointer()->GetD3DTexture());
    };
    // The caller's texture on stage 1, which must still be bound there when the blocker draw is
    // over.
    IDirect3DBaseTexture8* pCallers = texture(pTree->GetShared()->shadowTexture);
    ASSERT_TRUE(pCallers);

    CStateManager& rState = STATEMANAGER;
    // One table serves for setting the states and for checking them afterwards. Blending, fog and
    // lighting start at the opposite of what the blocker draw needs, so a setting it forgot would
    // be noticed.
    const std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> before = {
        {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_LIGHTING, TRUE},         {D3DRS_FOGENABLE, TRUE},
        {D3DRS_CULLMODE, D3DCULL_CW},    {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_COLORVERTEX, FALSE}};
    const auto setBefore = [&]
    {
        for (const auto& [eType, dwValue] : before)
            rState.SetRenderState(eType, dwValue);
        rState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        rState.SetTexture(1, pCallers);
    };
    // A state as the first draw saw it: the last setting recorded before it, else what it was before the call.
    const auto atFirstDraw = [&](const char* c_szName, std::initializer_list<DWORD> key, DWORD dwBefore)
    {
        DWORD dwValue = dwBefore;
        for (const auto& c_rCall : Recorder().Calls())
        {
            // Settings made after the first draw, such as those that restore the states, must not
            // count.
            if (c_rCall.Name().starts_with("Draw"))
                break;
            // The key is the call's leading arguments and the value is the one right after them:
            // for stage 1 and ALPHAOP that is argument 2. With no matching call, dwBefore stands.
            if (c_rCall.Name() == c_szName && std::equal(key.begin(), key.end(), c_rCall.args.begin()))
                dwValue = c_rCall.Arg(UINT(key.size()));
        }
        return dwValue;
    };

    // The flag is static and shared by all trees, so it is switched on again at the end of the
    // test.
    CSpeedTreeWrapper::SetTerrainRenderingFlag(false);
    // The states are set before the recorder is cleared, which keeps these calls out of the
    // recorded list.
    setBefore();
    Recorder().Clear();
    pTree->OnRenderPCBlocker();
    EXPECT_EQ(Draws(), 3u) << "branches, fronds, leaves; no billboards up close";
    EXPECT_EQ(atFirstDraw("SetRenderState", {D3DRS_ALPHABLENDENABLE}, FALSE), DWORD(TRUE));
    EXPECT_EQ(atFirstDraw("SetRenderState", {D3DRS_FOGENABLE}, TRUE), DWORD(FALSE));
    EXPECT_EQ(atFirstDraw("SetRenderState", {D3DRS_LIGHTING}, TRUE), DWORD(FALSE));
    EXPECT_EQ(atFirstDraw("SetTextureStageState", {1, D3DTSS_ALPHAOP}, D3DTOP_DISABLE), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(atFirstDraw("SetTextureStageState", {1, D3DTSS_COLOROP}, D3DTOP_DISABLE), DWORD(D3DTOP_DISABLE))
        << "alpha, not colour, is modulated on stage 1";
    const auto stageTextures = [&](DWORD dwStage)
    {
        std::vector<const void*> textures;
        for (const auto* pCall : Recorder().Find("SetTexture"))
            if (pCall->Arg(0) == dwStage)
                textures.push_back(pCall->pObject);
        return textures;
    };
    // Two bindings for three draws: fronds and leaves both use the composite texture, so it is
    // bound once.
    EXPECT_EQ(stageTextures(0), (std::vector<const void*>{texture(pTree->GetShared()->branchTexture),
                                                          texture(pTree->GetShared()->compositeTexture)}));
    EXPECT_TRUE(stageTextures(1).empty()) << "stage 1 is the caller's";
    for (const auto& [eType, dwValue] : before)
        EXPECT_EQ(rState.GetRenderState(eType), dwValue) << eType;
    EXPECT_EQ(rState.GetTextureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(rState.GetTextureStageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    // This is the one setting that does not return to its earlier value, DISABLE. The states are
    // therefore set anew before the ordinary draw below.
    EXPECT_EQ(rState.GetTextureStageState(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));

    // Drawn the ordinary way, the terrain flag off takes stage 1's texture away and the alpha stays disabled.
    setBefore();
    Recorder().Clear();
    pTree->OnRender();
    // Stops the test here when nothing was bound, since front() on an empty vector is undefined.
    ASSERT_FALSE(stageTextures(1).empty());
    EXPECT_EQ(stageTextures(1).front(), nullptr);
    EXPECT_EQ(rState.GetTextureStageState(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
    for (const auto& [eType, dwValue] : before)
        EXPECT_EQ(rState.GetRenderState(eType), dwValue) << eType;
    CSpeedTreeWrapper::SetTerrainRenderingFlag(true);
}

} // namespace

namespace
{
// On the OpenGL device: pixels of trees drawn in front of the player.
class TreeForestGLTest : public TreeForestTest
{
public:
    void SetUp() override
    {
        // The backend is chosen before the base SetUp runs, so that everything made there already
        // uses it.
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        TreeForestTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the forest and the fixture are taken down first, then the
        // headless backend is selected again for the tests that follow.
        TreeForestTest::TearDown();
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
    }

    // A 4 x 4 texture of one colour, alpha included.
    static ComPtr<IDirect3DTexture8> PlainTexture(D3DCOLOR color)
    {
        // Returns an empty pointer if the creation or the lock fails, so callers have to check it.
        // A single level is made, and the lock covers all of it.
        ComPtr<IDirect3DTexture8> texture;
        D3DLOCKED_RECT locked{};
        if (CGraphicBase::GetD3DDevice()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                        texture.GetAddressOf()) != D3D_OK ||
            texture->LockRect(0, &locked, nullptr, 0) != D3D_OK)
            return nullptr;
        for (UINT y = 0; y < 4; ++y)
            std::fill_n(reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch), 4, color);
        texture->UnlockRect(0);
        return texture;
    }

    // The stages as the map's pass over the objects in front of the player sets them: stage 1 a see-through mask in
    // the screen's place, its alpha taken, the colour passed on.
    static void SetPCBlockerStages(IDirect3DTexture8* pMask)
    {
        CStateManager& rState = STATEMANAGER;
        rState.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        rState.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        rState.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        rState.SetRenderState(D3DRS_ZENABLE, FALSE);
        // Stage 1 takes its coordinates from the vertex position in camera space and not from the
        // tree's vertices. The mask used here has one colour, so each coordinate reads the same
        // value.
        rState.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        rState.SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        rState.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        rState.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        // The starting point only: the tree's blocker draw changes this to MODULATE, which
        // combines its own alpha with the mask's.
        rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        rState.SetTexture(1, pMask);
    }
};

TEST_F(TreeForestGLTest, APcBlockerTreeTakesOnlyTheMasksAlpha)
{
    STreeDescription d = Tree();
    // More and larger leaves than in the usual small tree, so that enough pixels are covered for
    // the count at the end.
    d.leafCount = 40;
    d.leafSize = 3.0f;
    d.branchTexture = "bark.tga";
    d.compositeTexture = "leaves.tga";
    // Green bark and leaves (DXT1, colour 0 = colour 1: every texel that colour).
    const testsupport::Bytes green = testsupport::MakeDxtDds("DXT1", 4, 4, 1, {0x08, 0x35, 0x08, 0x35, 0, 0, 0, 0});
    Write("bark.dds", green);
    Write("leaves.dds", green);
    WriteTreeFile("oak.spt", d);
    CSpeedTreeWrapper* pTree = m_forest->CreateInstance(0, 0, 0, 1, "oak.spt");
    ASSERT_TRUE(pTree);

    CStateManager& rState = STATEMANAGER;
    D3DXMATRIX matView, matProjection;
    // The eye is 30 units from the trunk along negative y, at height 6, looking level at the tree
    // with z up.
    const D3DXVECTOR3 v3Eye(0.0f, -30.0f, 6.0f), v3Target(0.0f, 0.0f, 6.0f), v3Up(0.0f, 0.0f, 1.0f);
    D3DXMatrixLookAtRH(&matView, &v3Eye, &v3Target, &v3Up);
    D3DXMatrixPerspectiveFovRH(&matProjection, D3DX_PI / 3.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
    rState.SetTransform(D3DTS_VIEW, &matView);
    rState.SetTransform(D3DTS_PROJECTION, &matProjection);

    // White, half see-through: taken as the colour, it would draw the tree grey.
    const ComPtr<IDirect3DTexture8> mask = PlainTexture(0x80FFFFFF);
    ASSERT_TRUE(mask);
    IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
    rState.BeginScene();
    // Black makes undrawn pixels add up to 0, which is how the loop below tells them from the
    // tree.
    pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    SetPCBlockerStages(mask.Get());
    pTree->OnRenderPCBlocker();
    rState.EndScene();
    // The state manager lets go of the mask before the local pointer releases it.
    rState.SetTexture(1, nullptr);

    size_t uDrawn = 0, uGreen = 0;
    for (DWORD dwPixel : testsupport::BackBufferPixels(pDevice))
    {
        const int r = int(dwPixel >> 16 & 0xFF), g = int(dwPixel >> 8 & 0xFF), b = int(dwPixel & 0xFF);
        if (r + g + b == 0)
            continue;
        ++uDrawn;
        // Half of (49, 162, 66) over black is about (24, 81, 33), so green still leads by more
        // than 20. A white mask taken as the colour would give equal channels and fail here.
        uGreen += g > r + 20 && g > b + 20;
    }
    // Without a minimum, an empty picture would pass the next comparison as 0 equal to 0.
    EXPECT_GT(uDrawn, 500u);
    EXPECT_EQ(uGreen, uDrawn) << "the tree's own colours, half see-through";
}
} // namespace
