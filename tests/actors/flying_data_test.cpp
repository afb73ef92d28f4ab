/*
 * Checks how a fly script is turned into a CFlyingData: which keys a load insists on, what absent
 * keys become, how file names are resolved and how attach groups are kept. The tests mostly write
 * a script as text and load it into one pooled object, which is taken when the fixture is built
 * and handed back in TearDown. Some tests load into that object more than once, so a check speaks
 * for the latest load. The last test also cycles further objects through the pool and watches its
 * capacity.
 */
#include "actors/flying/FlyingData.h"
#include "foundation/base/Crc32.h"
#include "tests/actors/ActorScriptFixture.h"

namespace
{
class FlyingDataTest : public ActorScriptFixture
{
protected:
    // Pairs with the New in the member initialiser: GoogleTest builds a fresh fixture for each
    // test, so one object is taken and returned per test.
    void TearDown() override { CFlyingData::Delete(m_pData); }

    // Writes and loads under the same name, because the folder in that name decides how relative
    // file names inside the script resolve. The result is the loader's own return value.
    bool Load(const std::string& text, const std::string& name = "d:/quor work/effect/fly/arrow.msf")
    {
        WriteText(name, text);
        return m_pData->LoadScriptFile(name.c_str());
    }

    CFlyingData* m_pData = CFlyingData::New();
};
} // namespace

TEST_F(FlyingDataTest, MinimalScriptTakesTheLoadDefaults)
{
    ASSERT_TRUE(Load("InitialVelocity 900\nRange 2000\n"));
    EXPECT_FLOAT_EQ(m_pData->m_fInitVel, 900.0f);
    EXPECT_FLOAT_EQ(m_pData->m_fRange, 2000.0f);
    EXPECT_EQ(m_pData->m_fConeAngle, 0.0f);
    EXPECT_EQ(m_pData->m_fGravity, 0.0f);
    // Unlike the cone angle, gravity and homing angle, which fall back to 0, a missing bomb range
    // becomes 10.
    EXPECT_FLOAT_EQ(m_pData->m_fBombRange, 10.0f);
    EXPECT_EQ(m_pData->m_fHomingMaxAngle, 0.0f);
    EXPECT_TRUE(m_pData->m_strBombEffectName.empty());
    EXPECT_EQ(m_pData->m_dwBombEffectID, 0u);
    EXPECT_EQ(m_pData->GetAttachDataCount(), 0u);
    EXPECT_EQ(m_pData->GetAttachDataPointer(0), nullptr);
    EXPECT_EQ(m_pData->m_strFilename, "d:/quor work/effect/fly/arrow.msf");
}

TEST_F(FlyingDataTest, ReadsEveryKey)
{
    ASSERT_TRUE(Load("SpreadingFlag 1\nMaintainParallelFlag 0\nInitialVelocity 500\nConeAngle 15\nRollAngle 30\n"
                     "AngularVelocity 1 2 3\nGravity -98\nHitOnBackground 2\nHitOnAnotherMonster 1\nPierceCount 3\n"
                     "BombRange 80\nHomingFlag 1\nHomingStartTime 0.5\nHomingMaxAngle 45\nRange 1500\n"
                     "Acceleration 0 0 -10\n"));
    EXPECT_TRUE(m_pData->m_bSpreading);
    EXPECT_FALSE(m_pData->m_bMaintainParallel);
    EXPECT_FLOAT_EQ(m_pData->m_fRollAngle, 30.0f);
    EXPECT_FLOAT_EQ(m_pData->m_v3AngVel.z, 3.0f);
    EXPECT_FLOAT_EQ(m_pData->m_fGravity, -98.0f);
    // The script gives 2 rather than 1, and the flag still reads as true.
    EXPECT_TRUE(m_pData->m_bHitOnBackground);
    EXPECT_TRUE(m_pData->m_bHitOnAnotherMonster);
    EXPECT_EQ(m_pData->m_iPierceCount, 3);
    EXPECT_FLOAT_EQ(m_pData->m_fBombRange, 80.0f);
    EXPECT_TRUE(m_pData->m_bIsHoming);
    EXPECT_FLOAT_EQ(m_pData->m_fHomingStartTime, 0.5f);
    EXPECT_FLOAT_EQ(m_pData->m_fHomingMaxAngle, 45.0f);
    EXPECT_FLOAT_EQ(m_pData->m_v3Accel.z, -10.0f);
}

TEST_F(FlyingDataTest, RequiredKeysAndMissingFile)
{
    // Here Range is missing, and in the next script InitialVelocity is. The minimal script above
    // shows that these two keys together are enough.
    EXPECT_FALSE(Load("InitialVelocity 900\nConeAngle 1\nGravity 1\nBombRange 1\nHomingMaxAngle 1\n"));
    EXPECT_FALSE(Load("Range 900\n"));
    EXPECT_FALSE(m_pData->LoadScriptFile("missing.msf"));
    EXPECT_FALSE(m_pData->LoadScriptFile(nullptr));
}

TEST_F(FlyingDataTest, RelativeNamesTakeTheScriptFolder)
{
    ASSERT_TRUE(Load("InitialVelocity 1\nRange 1\nBombEffect \"effect/bomb.tse\"\n"
                     "Group AttachData\n{\nType 1\nAttachFile \"trail.tse\"\n}\n"
                     "Group AttachData\n{\nType 1\nAttachFile \"e:/other/Trail.tse\"\n}\n",
                     "D:/Quor Work/Effect/Fly/Arrow.msf"));
    // The folder of the script is lower-cased and put in front of the relative name, even though
    // that name starts with a folder of its own.
    EXPECT_EQ(m_pData->m_strBombEffectName, "d:/quor work/effect/fly/effect/bomb.tse");
    EXPECT_EQ(m_pData->m_dwBombEffectID, GetCaseCRC32("d:/quor work/effect/fly/effect/bomb.tse"));
    ASSERT_EQ(m_pData->GetAttachDataCount(), 2u);
    EXPECT_EQ(m_pData->GetAttachDataPointer(0)->strFilename, "d:/quor work/effect/fly/trail.tse");
    // A name with a drive is taken as it stands, so the capital T survives.
    EXPECT_EQ(m_pData->GetAttachDataPointer(1)->strFilename, "e:/other/Trail.tse");

    ASSERT_TRUE(Load("InitialVelocity 1\nRange 1\nBombEffect \"d:/fx/Bomb.tse\"\n"));
    EXPECT_EQ(m_pData->m_strBombEffectName, "d:/fx/Bomb.tse");
    // The stored name keeps its capital B while the ID matches the lower-case spelling, so two
    // spellings of one file share an ID.
    EXPECT_EQ(m_pData->m_dwBombEffectID, GetCaseCRC32("d:/fx/bomb.tse"));
}

TEST_F(FlyingDataTest, AttachDataGroups)
{
    ASSERT_TRUE(Load("InitialVelocity 1\nRange 1\n"
                     "Group AttachData\n{\nFlyType 2\n}\n"
                     "Group Attach\n{\nType 1\n}\n"
                     "Group AttachData\n{\nType 1\nFlyType 3\nTailFlag 1\nTailColor 4294901760\nTailLength 0.5\n"
                     "TailSize 12\nTailShapeRect 1\nRoll 90\nDistance 5\nPeriod 0.25\nAmplitude 2\n}\n"
                     "Group AttachData\n{\nType 1\nTailColor 7\n}\n"));
    EXPECT_TRUE(m_log->Has("CFlyingData::LoadScriptFile Wrong Data : d:/quor work/effect/fly/arrow.msf"));
    // Four groups go in and two come out: the AttachData group without a Type and the group called
    // Attach leave no entry, yet the load succeeds.
    ASSERT_EQ(m_pData->GetAttachDataCount(), 2u);
    const CFlyingData::TFlyingAttachData& c_rTail = *m_pData->GetAttachDataPointer(0);
    EXPECT_EQ(c_rTail.iFlyType, 3u);
    EXPECT_TRUE(c_rTail.bHasTail);
    // 4294901760 is 0xFFFF0000. It lies above 2147483647, the largest signed 32-bit value, so the
    // colour has to survive as an unsigned number.
    EXPECT_EQ(c_rTail.dwTailColor, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(c_rTail.fTailSize, 12.0f);
    EXPECT_TRUE(c_rTail.bRectShape);
    EXPECT_FLOAT_EQ(c_rTail.fAmplitude, 2.0f);
    // Missing keys are 0, not what the group before gave; the tail keys need the tail flag.
    const CFlyingData::TFlyingAttachData& c_rPlain = *m_pData->GetAttachDataPointer(1);
    EXPECT_EQ(c_rPlain.iFlyType, 0u);
    EXPECT_FALSE(c_rPlain.bHasTail);
    EXPECT_EQ(c_rPlain.dwTailColor, 0u);
    EXPECT_EQ(c_rPlain.fRoll, 0.0f);
}

TEST_F(FlyingDataTest, SetBombEffectAndPoolCycles)
{
    m_pData->SetBombEffect("D:\\FX\\Bomb.tse");
    // Unlike a full name read from a script, a name set here is lower-cased and its backslashes
    // are turned round.
    EXPECT_EQ(m_pData->m_strBombEffectName, "d:/fx/bomb.tse");
    EXPECT_EQ(m_pData->m_dwBombEffectID, GetCaseCRC32("d:/fx/bomb.tse"));
    m_pData->SetBombEffect("");
    EXPECT_EQ(m_pData->m_dwBombEffectID, 0u);

    WriteText("cycle.msf", "InitialVelocity 1\nRange 1\nGroup AttachData\n{\nType 1\n}\n");
    // The fixture already holds one object and the loop holds one more at a time, so the capacity
    // may grow by one at most. Slots that were not reused would push it up over the 1000 rounds.
    const size_t uPeak = CFlyingData::GetPoolCapacity() + 1;
    for (int i = 0; i < 1000; ++i)
    {
        CFlyingData* pData = CFlyingData::New();
        ASSERT_TRUE(pData->LoadScriptFile("cycle.msf"));
        CFlyingData::Delete(pData);
    }
    EXPECT_LE(CFlyingData::GetPoolCapacity(), uPeak);
}
