/*
 * Checks how motion event records are read from script text and written back. Text goes through
 * CTextFileLoader into a record's Load, and a record's Save output is either compared byte for
 * byte or wrapped in a group and loaded again. Effect and fly records also derive an index from
 * their file name and pass that name on for registration, which the tests watch through the log
 * and through a hook. The hook and its list of names outlive a single test, so they have to be
 * cleared around each use.
 */
#include "actors/motion/MotionEventData.h"
#include "effects/manager/EffectManager.h"
#include "foundation/base/Crc32.h"
#include "tests/actors/ActorScriptFixture.h"

#include <cstdio>

namespace
{
// Both helpers write to fixed file names, so each call replaces what the call before it left
// there.
class MotionEventTest : public ActorScriptFixture
{
protected:
    // The record's Save output, with the CR LF of the text-mode writer.
    static std::string SaveText(const NMotionEvent::SMotionEventData& c_rData, int iTabs)
    {
        // Binary mode keeps the C library from translating line ends, so each CR LF in the result
        // was written by Save itself and the comparison gives the same answer on every platform.
        FILE* fp = std::fopen("saved.txt", "wb");
        c_rData.Save(fp, iTabs);
        std::fclose(fp);
        return testsupport::ReadFile("saved.txt");
    }

    // Saves the record inside a group and reads it back into a fresh record of the same type.
    template <typename TRecord>
    std::unique_ptr<TRecord> RoundTrip(const TRecord& c_rData)
    {
        FILE* fp = std::fopen("round.txt", "wb");
        // Save writes only the record's own lines, while Load reads the keys of the group the
        // loader stands in. The header and braces are therefore added by hand, and the record is
        // indented one level to sit inside them.
        std::fputs("Group Event00\n{\n", fp);
        c_rData.Save(fp, 1);
        std::fputs("}\n", fp);
        std::fclose(fp);
        CTextFileLoader loader;
        EXPECT_TRUE(loader.Load("round.txt"));
        loader.SetTopNode();
        EXPECT_TRUE(loader.SetChildNodeByIndex(0));
        // Starting from a fresh record means that a value other than the default can only have
        // come from the text.
        auto pRead = std::make_unique<TRecord>();
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns a pointer. After a failed load the caller still gets a record it
        // can read.
        EXPECT_TRUE(pRead->Load(loader));
        return pRead;
    }
};

// Remembers the flying scripts a fly event registers.
std::vector<std::string> s_registeredFlyingData;
void RecordFlyingData(const char* c_szFileName)
{
    // Stores a copy of the name, so the entry stays valid whatever happens to the caller's buffer.
    s_registeredFlyingData.emplace_back(c_szFileName);
}
} // namespace

// One group feeds both records: each picks out its own keys and ignores the rest. AffectingRange
// and EnableHitProcess are left out on purpose, as they are the optional ones.
TEST_F(MotionEventTest, OptionalKeysTakeTheirDefaults)
{
    CTextFileLoader loader;
    LoadFirstGroup(loader, "Group Event00\n{\nDuringTime 0.5\nPower 3\n"
                           "HittingType 1\nStiffenTime 0\nInvisibleTime 0\nExternalForce 0\n"
                           "CollisionType 1\nSphereDataCount 0\n}\n");
    NMotionEvent::SMotionEventDataScreenWaving waving;
    // Set to something other than the default first, so the 0 found after Load proves that a
    // missing key overwrites the field. The FALSE given to the attack record below serves the same
    // end.
    waving.iAffectingRange = 9;
    ASSERT_TRUE(waving.Load(loader));
    EXPECT_EQ(waving.iPower, 3);
    EXPECT_EQ(waving.iAffectingRange, 0);

    NMotionEvent::SMotionEventDataAttack attack;
    attack.isEnableHitProcess = FALSE;
    ASSERT_TRUE(attack.Load(loader));
    EXPECT_TRUE(attack.isEnableHitProcess);
    EXPECT_FLOAT_EQ(attack.fDurationTime, 0.5f);
}

// Event00 lacks EffectPosition, so its Load has to fail before the index is set or the manager is
// asked. Event01 has the key and goes all the way through.
TEST_F(MotionEventTest, EffectRegistersOnlyAfterItsRequiredKeys)
{
    CEffectManager effects;
    CTextFileLoader loader;
    LoadFirstGroup(loader, "Group Event00\n{\nAttachingEnable 1\nAttachingBoneName \"Bip01\"\n"
                           "EffectFileName \"D:/FX/Hit.mse\"\n}\nGroup Event01\n{\nAttachingEnable 0\n"
                           "AttachingBoneName \"Bip01\"\nEffectFileName \"D:/FX/Hit.mse\"\nEffectPosition 1 2 3\n}\n");
    NMotionEvent::SMotionEventDataEffect effect;
    EXPECT_FALSE(effect.Load(loader));
    EXPECT_EQ(effect.dwEffectIndex, 0u);
    EXPECT_FALSE(m_log->Has("RegisterEffect"));

    // The script does not exist, so the manager's attempt shows in the log.
    loader.SetParentNode();
    // The loader still stood in Event00, so it had to step up to the parent before it could select
    // the second group.
    ASSERT_TRUE(loader.SetChildNodeByIndex(1));
    ASSERT_TRUE(effect.Load(loader));
    // Load succeeds and sets the index even though the effect script cannot be loaded: a failed
    // registration shows only in the log.
    EXPECT_EQ(effect.dwEffectIndex, GetCaseCRC32("D:/FX/Hit.mse"));
    EXPECT_TRUE(m_log->Has("CEffectManager::RegisterEffect - LoadScript(D:/FX/Hit.mse) Error"));
}

TEST_F(MotionEventTest, FlyRegistersThroughTheHook)
{
    CTextFileLoader loader;
    LoadFirstGroup(loader, "Group Event00\n{\nAttachingEnable 1\nAttachingBoneName \"Bip01\"\n"
                           "FlyFileName \"Fly/Arrow.msf\"\nFlyPosition 0 0 10\n}\n");
    NMotionEvent::SMotionEventDataFly fly;
    // With no hook set, Load still succeeds and works out the index.
    ASSERT_TRUE(fly.Load(loader));
    EXPECT_EQ(fly.dwFlyIndex, GetCaseCRC32("Fly/Arrow.msf"));

    s_registeredFlyingData.clear();
    NMotionEvent::SetRegisterFlyingDataHook(RecordFlyingData);
    ASSERT_TRUE(fly.Load(loader));
    // The hook is not tied to this test, so left in place it would go on recording the fly records
    // that later tests load.
    NMotionEvent::SetRegisterFlyingDataHook(nullptr);
    EXPECT_EQ(s_registeredFlyingData, std::vector<std::string>{"Fly/Arrow.msf"});
}

TEST_F(MotionEventTest, SaveWritesTheExactLines)
{
    NMotionEvent::SMotionEventDataSound sound;
    sound.strSoundFileName = "a.wav";
    // One indent level is four spaces, and the separating line before the key is indented too, so
    // it is not empty at level 1 but is at level 0.
    EXPECT_EQ(SaveText(sound, 1), "    \r\n    SoundFileName        \"a.wav\"\r\n");

    EXPECT_EQ(SaveText(NMotionEvent::SMotionEventDataWarp(), 1), "");
    EXPECT_EQ(SaveText(NMotionEvent::SMotionEventDataCharacterShow(), 1), "");
    EXPECT_EQ(SaveText(NMotionEvent::SMotionEventDataCharacterHide(), 1), "");

    NMotionEvent::SMotionEventDataFly fly;
    fly.strFlyFileName = "f.msf";
    EXPECT_EQ(SaveText(fly, 0), "\r\nAttachingEnable      0\r\nAttachingBoneName    \"\"\r\n"
                                "FlyFileName       \"f.msf\"\r\nFlyPosition       0.000000 0.000000 0.000000\r\n");

    NMotionEvent::SMotionEventDataAttack attack;
    attack.fDurationTime = 0.25f;
    // Only the start is compared: the duration with six decimals, the hit process on by default,
    // and the blank line before the attack keys.
    const std::string c_strHead = "DuringTime           0.250000\r\nEnableHitProcess     1\r\n\r\nAttackType ";
    EXPECT_EQ(SaveText(attack, 0).substr(0, c_strHead.size()), c_strHead);
}

TEST_F(MotionEventTest, WritersReadBackTheSameValues)
{
    NMotionEvent::SMotionEventDataEffect effect;
    effect.isAttaching = TRUE;
    effect.isFollowing = TRUE;
    effect.isIndependent = TRUE;
    effect.strAttachingBoneName = "Bip01 R Hand";
    effect.strEffectFileName = "d:/fx/a.mse";
    // The numbers used here, such as -2.25 and 0.125, are exact in binary and fit in six decimals,
    // so the text form loses nothing.
    effect.v3EffectPosition = D3DXVECTOR3(1.5f, -2.25f, 3.0f);
    auto pEffect = RoundTrip(effect);
    EXPECT_EQ(pEffect->isAttaching, TRUE);
    EXPECT_EQ(pEffect->isFollowing, TRUE);
    EXPECT_EQ(pEffect->isIndependent, TRUE);
    EXPECT_EQ(pEffect->strAttachingBoneName, "Bip01 R Hand");
    EXPECT_EQ(pEffect->strEffectFileName, "d:/fx/a.mse");
    EXPECT_FLOAT_EQ(pEffect->v3EffectPosition.y, -2.25f);
    // The source record never had its index set, so this value was worked out from the file name
    // during Load.
    EXPECT_EQ(pEffect->dwEffectIndex, GetCaseCRC32("d:/fx/a.mse"));

    NMotionEvent::SMotionEventDataScreenWaving waving;
    waving.fDurationTime = 0.125f;
    waving.iPower = 4;
    waving.iAffectingRange = 800;
    auto pWaving = RoundTrip(waving);
    EXPECT_FLOAT_EQ(pWaving->fDurationTime, 0.125f);
    EXPECT_EQ(pWaving->iPower, 4);
    EXPECT_EQ(pWaving->iAffectingRange, 800);

    NMotionEvent::SMotionEventDataAttack attack;
    attack.fDurationTime = 0.5f;
    attack.isEnableHitProcess = FALSE;
    // The braces fill the fields in declaration order. All six values differ, so two keys swapped
    // between Save and Load would show up below.
    attack.AttackData = {2, 3, 0.25f, 40.0f, 0.75f, 5};
    attack.CollisionData.iCollisionType = 3;
    // Only the second sphere gets values, so mixing up the two entries would be noticed. The size
    // is asserted before index 1 is read back.
    attack.CollisionData.SphereDataVector.resize(2);
    attack.CollisionData.SphereDataVector[1].GetAttribute().fRadius = 50.0f;
    attack.CollisionData.SphereDataVector[1].GetAttribute().v3Position = D3DXVECTOR3(0.0f, -100.0f, 80.5f);
    auto pAttack = RoundTrip(attack);
    EXPECT_FLOAT_EQ(pAttack->fDurationTime, 0.5f);
    EXPECT_EQ(pAttack->isEnableHitProcess, FALSE);
    EXPECT_EQ(pAttack->AttackData.iAttackType, 2);
    EXPECT_EQ(pAttack->AttackData.iHittingType, 3);
    EXPECT_FLOAT_EQ(pAttack->AttackData.fInvisibleTime, 0.25f);
    EXPECT_FLOAT_EQ(pAttack->AttackData.fExternalForce, 40.0f);
    EXPECT_FLOAT_EQ(pAttack->AttackData.fStiffenTime, 0.75f);
    EXPECT_EQ(pAttack->AttackData.iHitLimitCount, 5);
    EXPECT_EQ(pAttack->CollisionData.iCollisionType, 3);
    ASSERT_EQ(pAttack->CollisionData.SphereDataVector.size(), 2u);
    EXPECT_FLOAT_EQ(pAttack->CollisionData.SphereDataVector[1].GetAttribute().fRadius, 50.0f);
    EXPECT_FLOAT_EQ(pAttack->CollisionData.SphereDataVector[1].GetAttribute().v3Position.z, 80.5f);

    NMotionEvent::SMotionEventDataSound sound;
    sound.strSoundFileName = "sound/a b.wav";
    EXPECT_EQ(RoundTrip(sound)->strSoundFileName, "sound/a b.wav");

    NMotionEvent::SMotionEventDataFly fly;
    fly.isAttaching = TRUE;
    fly.strAttachingBoneName = "Bip01";
    fly.strFlyFileName = "d:/fly/arrow.msf";
    fly.v3FlyPosition = D3DXVECTOR3(0.0f, 0.0f, 12.0f);
    auto pFly = RoundTrip(fly);
    EXPECT_EQ(pFly->isAttaching, TRUE);
    EXPECT_EQ(pFly->strAttachingBoneName, "Bip01");
    EXPECT_EQ(pFly->strFlyFileName, "d:/fly/arrow.msf");
    EXPECT_FLOAT_EQ(pFly->v3FlyPosition.z, 12.0f);

    NMotionEvent::SMotionEventDataEffectToTarget target;
    target.strEffectFileName = "d:/fx/t.mse";
    target.v3EffectPosition = D3DXVECTOR3(0.0f, 1.0f, 2.0f);
    target.isFollowing = TRUE;
    target.isFishingEffect = TRUE;
    auto pTarget = RoundTrip(target);
    EXPECT_EQ(pTarget->strEffectFileName, "d:/fx/t.mse");
    EXPECT_FLOAT_EQ(pTarget->v3EffectPosition.z, 2.0f);
    EXPECT_EQ(pTarget->isFollowing, TRUE);
    EXPECT_EQ(pTarget->isFishingEffect, TRUE);
}
