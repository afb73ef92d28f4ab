/*
 * Feeds the text of one particle group through CParticleSystemData::LoadScript and checks the
 * emitter and particle properties it leaves behind. A test turns the two key lists into text with
 * Lines and ParticleDataGroup, dropping, swapping or adding entries first where it needs to, and
 * hands the result to the fixture's Load. Load also notes the group the loader stands in
 * afterwards, so a test can check that the loader is back in the outer group whether or not the
 * load succeeded.
 */
#include "effects/particle/ParticleSystemData.h"
#include "tests/effects/ScriptFixture.h"

#include <gtest/gtest.h>

namespace
{
// Each required key on a line of its own, in reading order.
const std::vector<std::string> c_emitterKeys = {
    "MaxEmissionCount 64",     "EmitterShape 2",     "TimeEventEmissionCountPerSecond 0 10",
    "TimeEventLifeTime 0 1.5", "TimeEventSizeX 0 8", "TimeEventSizeY 0 9",
};
// The order matters to the tests below: entry 0 must stay BillboardType, and the last entry must
// stay the texture list, because ChangeTexture replaces it through back().
const std::vector<std::string> c_particleKeys = {
    "BillboardType 1",
    "RotationType 2",
    "RotationSpeed 90",
    "RotationRandomStartingBegin 10",
    "RotationRandomStartingEnd 70000",
    "StretchEnable 1",
    "TexAniType 1",
    "TexAniDelay 0.1",
    "TexAniRandomStartFrameEnable 1",
    "TimeEventScaleX 0 1",
    "TimeEventScaleY 0 2",
    "TimeEventColorRed 0 0 1 1",
    "TimeEventColorGreen 0 1",
    "TimeEventColorBlue 0 0",
    "TimeEventAlpha 0 1 0.5 0.5",
    "TimeEventRotation 0 45",
    "List TextureFiles\n\t{\n\t\"spark.dds\"\n\t\"d:/quor work/effect/star.dds\"\n\t}",
};

// Indents each key by two tabs and ends it with a newline. The extra text is added as it stands,
// so it has to bring its own tabs and newlines.
std::string Lines(const std::vector<std::string>& keys, const std::string& extra = "")
{
    std::string text;
    for (const std::string& key : keys)
        text += "\t\t" + key + "\n";
    return text + extra;
}

std::string ParticleDataGroup(const std::string& emitter, const std::string& particle)
{
    return "Group particle\n{\n\tGroup EmitterProperty\n\t{\n" + emitter + "\t}\n\tGroup ParticleProperty\n\t{\n" +
           particle + "\t}\n}\n";
}

class ParticleDataTest : public ScriptFixture
{
protected:
    // The data is cleared first, so one object can be loaded twice in a test. The group name is
    // read whatever LoadScript returned, since failed loads are checked for it too.
    bool Load(CParticleSystemData& data, const std::string& text)
    {
        CTextFileLoader loader;
        LoadFirstGroup(loader, text);
        data.Clear();
        const bool bLoaded = data.LoadScript(loader);
        m_strEndGroup = CurrentGroup(loader);
        return bLoaded;
    }
    std::string m_strEndGroup;
};

TEST_F(ParticleDataTest, ReadsTheKeysWithTheirDefaults)
{
    CParticleSystemData data;
    ASSERT_TRUE(Load(data, ParticleDataGroup(Lines(c_emitterKeys), Lines(c_particleKeys))));
    EXPECT_EQ(m_strEndGroup, "particle");

    const CEmitterProperty& e = data.GetEmitterProperty();
    EXPECT_EQ(e.GetMaxEmissionCount(), 64);
    // Apart from EmitterShape, the values from here to the tables below have no key in the text,
    // so these are defaults.
    EXPECT_EQ(e.GetCycleLength(), 0.05f);
    EXPECT_EQ(e.isCycleLoop(), 0);
    EXPECT_EQ(e.GetLoopCount(), 0);
    EXPECT_EQ(e.GetEmitterShape(), 2); // kept without an advanced type
    EXPECT_EQ(e.GetEmitterAdvancedType(), 0);
    EXPECT_EQ(e.GetEmittingSize(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(e.GetEmittingRadius(), 0.0f);
    EXPECT_EQ(e.isEmitFromEdge(), 0);
    // Emitter tables missing from the text come back with a single key of value 0 at time 0, while
    // the gravity and air resistance tables further down stay empty.
    for (const TTimeEventTableFloat* pTable :
         {&e.m_TimeEventEmittingSize, &e.m_TimeEventEmittingAngularVelocity, &e.m_TimeEventEmittingDirectionX,
          &e.m_TimeEventEmittingDirectionY, &e.m_TimeEventEmittingDirectionZ, &e.m_TimeEventEmittingVelocity})
    {
        ASSERT_EQ(pTable->size(), 1u);
        EXPECT_EQ((*pTable)[0].m_fTime, 0.0f);
        EXPECT_EQ((*pTable)[0].m_Value, 0.0f);
    }
    float f = 0;
    // The table has one key, at time 0, so a lookup at 3.0 still gives that key's 1.5.
    e.GetLifeTime(3.0f, &f);
    EXPECT_EQ(f, 1.5f);
    e.GetSizeY(0.0f, &f);
    EXPECT_EQ(f, 9.0f);

    const CParticleProperty& p = data.GetParticleProperty();
    EXPECT_EQ(p.m_bySrcBlendType, 5);
    EXPECT_EQ(p.m_byDestBlendType, 2);
    EXPECT_EQ(p.m_byColorOperationType, 4);
    EXPECT_EQ(p.m_byRotationType, 2);
    // 70000 is too large for a WORD and wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(p.m_wRotationRandomStartingEnd, WORD(70000)); // 16 bits
    EXPECT_EQ(p.m_bAttachFlag, 0);
    EXPECT_TRUE(p.m_TimeEventGravity.empty());
    EXPECT_TRUE(p.m_TimeEventAirResistance.empty());
    ASSERT_EQ(p.m_ImageVector.size(), 2u);
    EXPECT_STREQ(p.m_ImageVector[0]->GetFileName(), "fx\\spark.dds"); // the script's folder
    // A path with a drive gets no folder in front; only its forward slashes become backslashes.
    EXPECT_STREQ(p.m_ImageVector[1]->GetFileName(), "d:\\quor work\\effect\\star.dds");
}

TEST_F(ParticleDataTest, ColourChannelsMergeOnEveryKeyTime)
{
    CParticleSystemData data;
    ASSERT_TRUE(Load(data, ParticleDataGroup(Lines(c_emitterKeys), Lines(c_particleKeys))));
    const TTimeEventTableColor& color = data.GetParticleProperty().m_TimeEventColor;
    // Red 0 -> 1 over 0..1, green 1, blue 0, alpha 1 -> 0.5 over 0..0.5.
    ASSERT_EQ(color.size(), 3u);
    // The values are ARGB. The key times are the union of the channels' times: 0, 0.5 and 1. At
    // 0.5 red is halfway, stored as 0x80, and alpha has reached 0.5, also 0x80. At 1 red is full
    // and alpha keeps its last value.
    const std::pair<float, DWORD> expected[] = {{0.0f, 0xFF00FF00}, {0.5f, 0x8080FF00}, {1.0f, 0x80FFFF00}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(color[i].m_fTime, expected[i].first) << i;
        EXPECT_EQ(color[i].m_Value, expected[i].second) << std::hex << color[i].m_Value;
    }
}

TEST_F(ParticleDataTest, GravityAndAirResistanceForms)
{
    CParticleSystemData data;
    ASSERT_TRUE(Load(data, ParticleDataGroup(Lines(c_emitterKeys),
                                             Lines(c_particleKeys, "\t\tGravity 9.8\n\t\tTimeEventGravity 0 1 1 2\n"
                                                                   "\t\tTimeEventAirResistance 0 1 1 2\n"))));
    const CParticleProperty& p = data.GetParticleProperty();
    ASSERT_EQ(p.m_TimeEventGravity.size(), 1u); // the constant wins
    EXPECT_EQ(p.m_TimeEventGravity[0].m_fTime, 0.0f);
    EXPECT_EQ(p.m_TimeEventGravity[0].m_Value, 9.8f);
    // No constant competes with this table, so both pairs stay: 1 at time 0 and 2 at time 1.
    EXPECT_EQ(p.m_TimeEventAirResistance.size(), 2u);
}

TEST_F(ParticleDataTest, EachRequiredKeyMissingFailsKeepingWhatWasRead)
{
    // One index runs over both lists: 0 to 5 remove an emitter key, and from 6 on a particle key
    // is removed.
    for (size_t i = 0; i < c_emitterKeys.size() + c_particleKeys.size(); ++i)
    {
        std::vector<std::string> emitter = c_emitterKeys, particle = c_particleKeys;
        const bool bEmitter = i < emitter.size();
        const std::string key = bEmitter ? emitter[i] : particle[i - emitter.size()];
        if (bEmitter)
            emitter.erase(emitter.begin() + ptrdiff_t(i));
        else
            particle.erase(particle.begin() + ptrdiff_t(i - c_emitterKeys.size()));
        CParticleSystemData data;
        EXPECT_FALSE(Load(data, ParticleDataGroup(Lines(emitter), Lines(particle)))) << key;
        EXPECT_EQ(m_strEndGroup, "particle") << key;
        // The count is the first key read, so it survives a failure at any later key. The
        // billboard type is checked in the same way within the particle group.
        if (key != c_emitterKeys[0])
            EXPECT_EQ(data.GetEmitterProperty().GetMaxEmissionCount(), 64) << key;
        if (!bEmitter && key != c_particleKeys[0])
            EXPECT_EQ(data.GetParticleProperty().m_byBillboardType, 1) << key;
        // Textures are read last, so a failure at any particle key, the list itself included,
        // leaves no image.
        if (!bEmitter)
            EXPECT_TRUE(data.GetParticleProperty().m_ImageVector.empty()) << key;
    }
}

TEST_F(ParticleDataTest, ChangeTexture)
{
    CParticleSystemData data;
    ASSERT_TRUE(Load(data, ParticleDataGroup(Lines(c_emitterKeys), Lines(c_particleKeys))));
    // With two textures the change is refused and both stay. It succeeds below, where the list
    // holds exactly one, and the new name is stored without the script's folder.
    EXPECT_FALSE(data.ChangeTexture("other.dds"));
    EXPECT_EQ(data.GetParticleProperty().m_ImageVector.size(), 2u);

    std::vector<std::string> particle = c_particleKeys;
    particle.back() = "List TextureFiles\n\t{\n\t\"spark.dds\"\n\t}";
    ASSERT_TRUE(Load(data, ParticleDataGroup(Lines(c_emitterKeys), Lines(particle))));
    EXPECT_TRUE(data.ChangeTexture("other.dds"));
    ASSERT_EQ(data.GetParticleProperty().m_ImageVector.size(), 1u);
    EXPECT_STREQ(data.GetParticleProperty().m_ImageVector[0]->GetFileName(), "other.dds");
}
} // namespace
