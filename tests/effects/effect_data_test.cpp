#include "effects/data/EffectData.h"
#include "effects/light/LightData.h"
#include "effects/mesh/EffectMeshScript.h"
#include "effects/particle/ParticleSystemData.h"
#include "tests/effects/ScriptFixture.h"

#include <gtest/gtest.h>

namespace
{
std::string ParticleGroup(const char* c_szName, int iMaxEmission)
{
    return std::string("Group ") + c_szName + "\n{\n\tGroup EmitterProperty\n\t{\n\t\tMaxEmissionCount " +
           std::to_string(iMaxEmission) + "\n\t}\n}\n";
}
const std::string c_strLight = "Group light\n{\n\tDuration 3\n}\n";

class EffectDataTest : public ScriptFixture
{
protected:
    void TearDown() override
    {
        SetEffectSoundScriptReader({});
        ScriptFixture::TearDown();
    }
    // A sound script reader that answers with fixed entries and remembers the names asked for.
    void AnswerSounds(std::vector<SEffectSoundTimeEntry> entries, bool bResult = true)
    {
        SetEffectSoundScriptReader(
            [this, entries, bResult](const char* c_szName, std::vector<SEffectSoundTimeEntry>* pEntries)
            {
                m_asked.push_back(c_szName);
                *pEntries = entries;
                return bResult;
            });
    }
    std::vector<std::string> m_asked;
};

TEST_F(EffectDataTest, ElementsByKindInGroupOrder)
{
    WriteData("fx/a.tse", "BoundingSphereRadius 120\nBoundingSpherePosition 1 2 3\n" + ParticleGroup("Particle", 1) +
                              c_strLight + ParticleGroup("particle", 2) + "Group sound\n{\n\tx 1\n}\n" +
                              ParticleGroup("particle", 3));
    CEffectData* pData = CEffectData::New();
    ASSERT_TRUE(pData->LoadScript("fx/a.tse"));
    EXPECT_EQ(pData->GetBoundingSphereRadius(), 120.0f);
    EXPECT_EQ(pData->GetBoundingSpherePosition(), D3DXVECTOR3(1, 2, 3));
    ASSERT_EQ(pData->GetParticleCount(), 2u); // "Particle" is no particle group
    // The broken elements (no emitter shape) stay with what they read.
    EXPECT_EQ(pData->GetParticlePointer(0)->GetEmitterProperty().GetMaxEmissionCount(), 2);
    EXPECT_EQ(pData->GetParticlePointer(1)->GetEmitterProperty().GetMaxEmissionCount(), 3);
    EXPECT_EQ(pData->GetParticlePointer(2), nullptr);
    ASSERT_EQ(pData->GetLightCount(), 1u);
    EXPECT_EQ(pData->GetLightPointer(0)->GetDuration(), 3.0f);
    EXPECT_EQ(pData->GetMeshScriptCount(), 0u);

    CEffectData::Delete(pData);
    EXPECT_EQ(pData->GetParticleCount(), 0u);
    EXPECT_EQ(pData->GetBoundingSphereRadius(), 0.0f);
}

TEST_F(EffectDataTest, MissingScriptFails)
{
    CEffectData data;
    EXPECT_FALSE(data.LoadScript("fx/none.tse"));
    EXPECT_EQ(data.GetParticleCount(), 0u);
}

TEST_F(EffectDataTest, SoundScriptNameAndFrames)
{
    // Names under the old drive folder live under the data root.
    WriteData("quor work/effect/etc/dropitem/dropitem.tse", "BoundingSphereRadius 1\n");
    WriteData("fx/a.tse", "BoundingSphereRadius 1\n");
    WriteData("fx/d:/quor work/b.tse", "BoundingSphereRadius 1\n");
    AnswerSounds({{0.5f, "drop.wav"}, {0.1f, "ding.wav"}, {-1.0f, "early.wav"}});

    CEffectData data;
    ASSERT_TRUE(data.LoadScript("D:\\Quor Work\\effect\\etc\\dropitem\\dropitem.tse"));
    EXPECT_STREQ(data.GetFileName(), "d:/quor work/effect/etc/dropitem/dropitem.tse");
    ASSERT_EQ(m_asked, std::vector<std::string>{"sound/effect/etc/dropitem/dropitem.tss"});
    const TEffectSoundFrameList& sounds = *data.GetSoundList();
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].dwFrame, 29u); // 0.5 / (1/60) in single precision is just below 30
    EXPECT_EQ(sounds[0].strSoundFileName, "drop.wav");
    EXPECT_EQ(sounds[1].dwFrame, 6u);
    EXPECT_EQ(sounds[2].dwFrame, 0u);

    // No sound script (the root further in does not count), also on the same object again.
    data.Clear();
    ASSERT_TRUE(data.LoadScript("fx/a.tse"));
    EXPECT_TRUE(data.GetSoundList()->empty());
    ASSERT_TRUE(data.LoadScript("fx/d:/quor work/b.tse"));
    EXPECT_TRUE(data.GetSoundList()->empty());
    EXPECT_EQ(m_asked.size(), 1u);

    // A broken sound script is no error of the effect.
    AnswerSounds({{0.5f, "drop.wav"}}, false);
    data.Clear();
    EXPECT_TRUE(data.LoadScript("d:/quor work/effect/etc/dropitem/dropitem.tse"));
    EXPECT_TRUE(data.GetSoundList()->empty());
}

TEST_F(EffectDataTest, MeshElementsAndTheirFolder)
{
    WriteData("fx/m.tse", "Group mesh\n{\n\tMeshFileName \"ring.tde\"\n\tMeshAnimationLoopEnable 0\n"
                          "\tMeshAnimationFrameDelay 0.1\n\tMeshElementCount 0\n}\n" +
                              ParticleGroup("particle", 5));
    CEffectData data;
    ASSERT_TRUE(data.LoadScript("fx/m.tse"));
    ASSERT_EQ(data.GetMeshScriptCount(), 1u);
    EXPECT_STREQ(data.GetMeshScriptPointer(0)->GetMeshFileName(), "fx/ring.tde");
    EXPECT_EQ(data.GetParticleCount(), 1u);
}
} // namespace
