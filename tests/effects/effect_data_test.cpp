/*
 * Writes effect scripts into a test data folder, loads them through CEffectData and checks what
 * can be read back. The scripts hold just the lines under test, so elements may be incomplete and
 * still have to be listed. Loading an effect also looks for a sound script whose path is derived
 * from the effect's own path, and the tests cover that derivation both alone and through a full
 * load. Reusing one object for several loads shows what Clear and a failed sound script leave
 * behind.
 */
#include "effects/data/EffectData.h"
#include "effects/light/LightData.h"
#include "effects/mesh/EffectMeshScript.h"
#include "effects/particle/ParticleSystemData.h"
#include "tests/effects/ScriptFixture.h"

#include <gtest/gtest.h>

namespace
{
// The emission count serves as a marker that tells one group from another after loading. The group
// name is passed in so that a test can vary its case.
std::string ParticleGroup(const char* c_szName, int iMaxEmission)
{
    return std::string("Group ") + c_szName + "\n{\n\tGroup EmitterProperty\n\t{\n\t\tMaxEmissionCount " +
           std::to_string(iMaxEmission) + "\n\t}\n}\n";
}
const std::string c_strLight = "Group light\n{\n\tDuration 3\n}\n";

using EffectDataTest = ScriptFixture;

TEST_F(EffectDataTest, ElementsByKindInGroupOrder)
{
    // The file order is Particle 1, light, particle 2, sound, particle 3. Group names are matched
    // with their case, so the particle list becomes 2, 3, and the sound group is passed over
    // without failing the load.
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
    // An index equal to the count gives null, so callers can probe past the end.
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

TEST(EffectSoundScriptName, TheRootMustBeginTheName)
{
    // The leading "d:/quor work/" is replaced by "sound/" and the extension by ".tss", which is
    // added when there is none. A root without a file name, a root further inside the path, or no
    // root at all gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"d:/quor work/effect/etc/dropitem/dropitem.tse", "sound/effect/etc/dropitem/dropitem.tss"},
        {"d:/quor work/a", "sound/a.tss"},
        {"d:/quor work/.tse", ""},
        {"fx/d:/quor work/b.tse", ""},
        {"effect/a.tse", ""},
    };
    for (auto [c_szEffect, c_szSound] : cases)
        EXPECT_EQ(GetEffectSoundScriptName(c_szEffect), c_szSound) << c_szEffect;
}

TEST_F(EffectDataTest, SoundsComeFromTheSoundScript)
{
    // Names under the old drive folder live under the data root.
    WriteData("quor work/effect/etc/dropitem/dropitem.tse", "BoundingSphereRadius 1\n");
    // The first name is quoted and the second is bare, and both forms have to be readable.
    WriteData("sound/effect/etc/dropitem/dropitem.tss",
              "sounddatacount 2\nsounddata00 0.5 \"drop.wav\"\nsounddata01 0.1 ding.wav\n");
    WriteData("quor work/effect/broken.tse", "BoundingSphereRadius 1\n");
    // Two sounds are announced but one is given, which makes this sound script fail.
    WriteData("sound/effect/broken.tss", "sounddatacount 2\nsounddata00 0.5 drop.wav\n");
    WriteData("fx/a.tse", "BoundingSphereRadius 1\n");

    CEffectData data;
    // Capitals and backslashes are normalised before the name is stored and used, while the drive
    // stays part of the stored name.
    ASSERT_TRUE(data.LoadScript("D:\\Quor Work\\effect\\etc\\dropitem\\dropitem.tse"));
    EXPECT_STREQ(data.GetFileName(), "d:/quor work/effect/etc/dropitem/dropitem.tse");
    const TSoundFrameVector& sounds = *data.GetSoundList();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].dwFrame, 29u); // 0.5 / (1/60) in single precision is just below 30
    EXPECT_EQ(sounds[0].strSoundFileName, "drop.wav");
    // 0.1 s at 60 frames a second is frame 6.
    EXPECT_EQ(sounds[1].dwFrame, 6u);

    // No sound script, also on the same object again; a broken one is no error of the effect.
    data.Clear();
    ASSERT_TRUE(data.LoadScript("fx/a.tse"));
    EXPECT_TRUE(data.GetSoundList()->empty());
    ASSERT_TRUE(data.LoadScript("d:/quor work/effect/etc/dropitem/dropitem.tse"));
    data.Clear();
    EXPECT_TRUE(data.LoadScript("d:/quor work/effect/broken.tse"));
    // The one entry that was readable is not kept either: a sound script counts as a whole or not
    // at all.
    EXPECT_TRUE(data.GetSoundList()->empty());
}

TEST_F(EffectDataTest, MeshElementsAndTheirFolder)
{
    // No ring.tde is written, so loading the effect script must not depend on the mesh file being
    // there.
    WriteData("fx/m.tse", "Group mesh\n{\n\tMeshFileName \"ring.tde\"\n\tMeshAnimationLoopEnable 0\n"
                          "\tMeshAnimationFrameDelay 0.1\n\tMeshElementCount 0\n}\n" +
                              ParticleGroup("particle", 5));
    CEffectData data;
    ASSERT_TRUE(data.LoadScript("fx/m.tse"));
    ASSERT_EQ(data.GetMeshScriptCount(), 1u);
    // The script names the mesh without a folder, and the effect script's own folder is put in
    // front.
    EXPECT_STREQ(data.GetMeshScriptPointer(0)->GetMeshFileName(), "fx/ring.tde");
    EXPECT_EQ(data.GetParticleCount(), 1u);
}
} // namespace
