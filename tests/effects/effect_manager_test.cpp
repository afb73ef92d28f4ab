/*
 * Exercises the effect manager over the life of an effect: a script is registered under a key made
 * from its name, the key creates instances under numeric indexes, and Update and Render then work
 * on the live ones. Position and matrix setters take no index but act on the selected instance, so
 * selection is state that creation, destruction and updates must keep right. The index counter is
 * static and outlives a manager, so a test that moves it has to set it back.
 */
#include "effects/data/EffectData.h"
#include "effects/particle/ParticleSystemInstance.h"
#include "tests/effects/EffectFixture.h"

#include <filesystem>

namespace
{
// Serves both as the position and as the rotation of new instances.
const D3DXVECTOR3 c_v3ManagerZero(0, 0, 0);

using EffectManagerTest = EffectFixture;

TEST_F(EffectManagerTest, NamesAreFoundWhateverTheirSlashesAndCase)
{
    WriteData("fx/sub/a.tse", "BoundingSphereRadius 0\n" + LightGroup(""));
    ASSERT_TRUE(m_effects.RegisterEffect("FX\\Sub\\A.TSE"));
    const DWORD dwIndex = m_effects.CreateEffectByName("fx/sub/a.tse", c_v3ManagerZero, c_v3ManagerZero);
    EXPECT_TRUE(m_effects.IsAliveEffect(dwIndex));
    DWORD dwKey = 0;
    EXPECT_TRUE(m_effects.RegisterEffectWithCRC("fx/SUB/a.tse", &dwKey));
    // The key is computed from the normalised name, so it can be had without a manager and is the
    // same for every spelling used here.
    EXPECT_EQ(dwKey, CEffectManager::GetEffectKey("FX\\Sub\\A.TSE"));
    // Both registrations ended at one data entry.
    EXPECT_EQ(m_effects.GetDataCount(), 1u);
}

TEST_F(EffectManagerTest, RegisteringTwiceLoadsOnceAndCachesOnlyOnTheFirstCall)
{
    WriteData("fx/a.tse", LightGroup(""));
    WriteData("fx/b.tse", LightGroup(""));
    ASSERT_TRUE(m_effects.RegisterEffect("fx/a.tse"));
    // With the file gone a second read would fail, so success below proves that the data in memory
    // is used.
    std::filesystem::remove(m_dir->Path() / "fx/a.tse");
    // The cache flag has no effect here because the effect is already registered. It counts only
    // in the call that loads the script, as for b.tse below.
    EXPECT_TRUE(m_effects.RegisterEffect("fx/a.tse", true)); // not read again
    EXPECT_EQ(m_effects.GetCacheCount(), 0u);
    EXPECT_TRUE(m_effects.RegisterEffect("fx/b.tse", true));
    EXPECT_EQ(m_effects.GetCacheCount(), 1u);
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u); // the cached instance is not a live one
}

TEST_F(EffectManagerTest, LoadFailureIsLoggedAndRetriedLater)
{
    EXPECT_FALSE(m_effects.RegisterEffect("fx/late.tse"));
    EXPECT_TRUE(m_log->Has("CEffectManager::RegisterEffect - LoadScript(fx/late.tse) Error"));
    // A failed load leaves no entry behind, which is why the later call reads the file again
    // instead of finding a broken effect.
    EXPECT_EQ(m_effects.GetDataCount(), 0u);
    WriteData("fx/late.tse", LightGroup(""));
    EXPECT_TRUE(m_effects.RegisterEffect("fx/late.tse"));
}

TEST_F(EffectManagerTest, UnregisteredKeyGivesAFreshIndexWithNothingUnderIt)
{
    const DWORD dwKey = CEffectManager::GetEffectKey("fx/none.tse");
    const DWORD dwIndex = m_effects.CreateEffect(dwKey, c_v3ManagerZero, c_v3ManagerZero);
    // The key is logged as a signed number, so one above 0x7fffffff appears negative. The cast
    // makes the expected text agree.
    EXPECT_NE(m_log->LogText().find("CEffectManager::CreateEffectInstance - NO DATA :" + std::to_string(int(dwKey))),
              std::string::npos);
    // An index comes back even though nothing was created, so a caller cannot take a nonzero index
    // for success and has to ask IsAliveEffect.
    EXPECT_GT(dwIndex, 0u);
    EXPECT_FALSE(m_effects.IsAliveEffect(dwIndex));
    EXPECT_FALSE(m_effects.DestroyEffectInstance(dwIndex));
    EXPECT_EQ(m_effects.GetSelectedInstance(), nullptr);
    m_effects.SetEffectInstancePosition(D3DXVECTOR3(1, 2, 3)); // nothing selected: nothing happens
    // The failed creation used up its index, and the next call gives another.
    EXPECT_NE(m_effects.CreateEffect(dwKey, c_v3ManagerZero, c_v3ManagerZero), dwIndex);
}

TEST_F(EffectManagerTest, IndexesWrapAndSkipLiveOnes)
{
    WriteData("fx/a.tse", LightGroup(""));
    DWORD dwKey = 0;
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/a.tse", &dwKey));
    // This call takes the index from the caller, which puts a live instance exactly where the
    // counter will wrap to.
    m_effects.CreateEffectInstance(1, dwKey);
    // The trace is: MAX_INDEX is handed out and the counter wraps to 1, 1 is taken by the live
    // instance, so 2 is returned.
    CEffectManager::SetIndexCounter(CEffectManager::MAX_INDEX);
    EXPECT_EQ(m_effects.GetEmptyIndex(), CEffectManager::MAX_INDEX);
    EXPECT_EQ(m_effects.GetEmptyIndex(), 2u); // 1 is alive
    // No instance was created under 2, so it is still free and comes up again.
    EXPECT_EQ(m_effects.GetEmptyIndex(), 2u); // the counter did not move past the skipped one
    // The counter is shared by all managers in the process, so later tests would otherwise go on
    // from the wrapped value.
    CEffectManager::SetIndexCounter(1);
}

TEST_F(EffectManagerTest, DeadInstancesLeaveInTheUpdateThatSawThem)
{
    // A script without any element groups loads, but its instance has nothing to keep it alive.
    WriteData("fx/empty.tse", "BoundingSphereRadius 10\n");
    DWORD dwKey = 0;
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/empty.tse", &dwKey));
    const DWORD dwIndex = m_effects.CreateEffect(dwKey, c_v3ManagerZero, c_v3ManagerZero);
    // Creation does not check for elements; the instance lives until the first update finds
    // nothing active in it.
    EXPECT_TRUE(m_effects.IsAliveEffect(dwIndex));
    // CreateEffect also selects what it creates.
    EXPECT_NE(m_effects.GetSelectedInstance(), nullptr);
    m_effects.Update();
    EXPECT_FALSE(m_effects.IsAliveEffect(dwIndex));
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u);
    EXPECT_EQ(m_effects.GetSelectedInstance(), nullptr); // removing the selected instance clears the selection
}

TEST_F(EffectManagerTest, SelectionFollowsDestruction)
{
    WriteData("fx/a.tse", LightGroup(""));
    DWORD dwKey = 0;
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/a.tse", &dwKey));
    const DWORD dwFirst = m_effects.CreateEffect(dwKey, c_v3ManagerZero, c_v3ManagerZero);
    const DWORD dwSecond = m_effects.CreateEffect(dwKey, c_v3ManagerZero, c_v3ManagerZero);
    // The second creation had moved the selection, so the first is selected again. Destroying the
    // other one must then leave it alone.
    ASSERT_TRUE(m_effects.SelectEffectInstance(dwFirst));
    EXPECT_TRUE(m_effects.DestroyEffectInstance(dwSecond));
    EXPECT_EQ(m_effects.GetSelectedInstance(), m_effects.GetInstance(dwFirst));
    EXPECT_TRUE(m_effects.DestroyEffectInstance(dwFirst));
    EXPECT_EQ(m_effects.GetSelectedInstance(), nullptr);
    EXPECT_FALSE(m_effects.SelectEffectInstance(dwFirst));
}

TEST_F(EffectManagerTest, PositionMovesTheObjectNotTheMatrix)
{
    WriteData("fx/a.tse", LightGroup(""));
    DWORD dwKey = 0;
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/a.tse", &dwKey));
    // The rotation is in degrees: 90 about z makes _11 the cosine of a quarter turn, which is 0.
    const DWORD dwIndex = m_effects.CreateEffect(dwKey, D3DXVECTOR3(10, 20, 30), D3DXVECTOR3(0, 0, 90));
    const CEffectInstance* pInstance = m_effects.GetInstance(dwIndex);
    ASSERT_NE(pInstance, nullptr);
    const D3DXMATRIX& m = pInstance->GetGlobalMatrix();
    EXPECT_EQ(D3DXVECTOR3(m._41, m._42, m._43), D3DXVECTOR3(10, 20, 30));
    EXPECT_NEAR(m._11, 0.0f, 1e-6f); // rolled a quarter turn
    m_effects.SelectEffectInstance(dwIndex);
    // Only the stored position changes. The matrix keeps the translation from creation, so moving
    // what is drawn takes SetEffectInstanceGlobalMatrix.
    m_effects.SetEffectInstancePosition(D3DXVECTOR3(5, 5, 5));
    EXPECT_EQ(pInstance->GetPosition(), D3DXVECTOR3(5, 5, 5));
    EXPECT_EQ(D3DXVECTOR3(m._41, m._42, m._43), D3DXVECTOR3(10, 20, 30));
}

TEST_F(EffectManagerTest, RenderDrawsTheInstancesOfOneEffectTogether)
{
    WritePicture("fx/a.tga");
    WritePicture("fx/b.tga");
    WriteData("fx/a.tse", ParticleScript("a.tga"));
    WriteData("fx/b.tse", ParticleScript("b.tga"));
    DWORD dwA = 0, dwB = 0;
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/a.tse", &dwA));
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/b.tse", &dwB));
    std::vector<DWORD> indexes;
    // Created in the order A, B, A, so drawing in creation order would show three runs of pictures
    // instead of two.
    for (DWORD dwKey : {dwA, dwB, dwA})
        indexes.push_back(m_effects.CreateEffect(dwKey, c_v3ManagerZero, c_v3ManagerZero));
    Step(0.5f);
    m_effects.Update();
    for (DWORD dwIndex : indexes)
        ASSERT_EQ(m_effects.GetInstance(dwIndex)->GetParticleSystems()[0]->GetParticleCount(), 5);

    Recorder().Clear();
    m_effects.Render();
    // Which picture each draw used, as the run of bound textures shows it.
    std::vector<const void*> drawn;
    const void* pBound = nullptr;
    for (const auto& call : Recorder().Calls())
    {
        // Only stage 0 with a real picture counts; calls that unbind a texture carry no object and
        // are skipped.
        if (call.Name() == "SetTexture" && call.Arg(0) == 0 && call.pObject)
            pBound = call.pObject;
        // A picture is noted only when it differs from the last one noted, so the list holds runs,
        // not draws.
        if (call.Name() == "DrawPrimitiveUP" && (drawn.empty() || drawn.back() != pBound))
            drawn.push_back(pBound);
    }
    EXPECT_EQ(drawn.size(), 2u); // A, A then B, or B then A, A
    // Three instances of five particles, one draw each.
    EXPECT_EQ(Recorder().Count("DrawPrimitiveUP"), 15u);
}

TEST_F(EffectManagerTest, InfoTextCountsDataInstancesAndPools)
{
    WriteData("fx/a.tse", LightGroup(""));
    DWORD dwKey = 0;
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/a.tse", &dwKey));
    m_effects.CreateEffect(dwKey, c_v3ManagerZero, c_v3ManagerZero);
    // The text starts filled to show that GetInfo appends and does not replace.
    std::string strInfo = "> ";
    m_effects.GetInfo(&strInfo);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The pool numbers that follow are not compared.
    EXPECT_EQ(strInfo.rfind("> Effect: Inst - ED 1, EI 1 Pool - PSI ", 0), 0u) << strInfo;
    EXPECT_NE(strInfo.find(", LD "), std::string::npos);

    m_effects.Destroy();
    EXPECT_EQ(m_effects.GetDataCount(), 0u);
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u);
    EXPECT_EQ(m_effects.GetSelectedInstance(), nullptr);
}
} // namespace
