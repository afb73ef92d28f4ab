/*
 * Checks how a motion script becomes a CRaceMotionData object, and what that object keeps when it
 * is cleared, reused from its pool or left by a failed load. The tests write small scripts made of
 * a fixed head and a varying body, load them and read the fields back. The text helpers build
 * event groups whose stated count can differ from the groups present. Other tests cover the sound
 * script path derived from the script name, the type derived from a motion number, and the packed
 * motion key. Objects come from a shared pool, so state can pass from one use to the next, and
 * several tests depend on that.
 */
#include "actors/motion/RaceMotionData.h"
#include "tests/actors/ActorScriptFixture.h"

#include <cmath>
#include <limits>

namespace
{
// Both lines are needed for a load to succeed: a script with the file name but no duration is
// refused below.
const char* const c_szHead = "MotionFileName \"wait.gr2\"\nMotionDuration 1.5\n";

// Gives each test one pooled motion object and returns it to the pool at the end. A test that
// swaps the object must delete the old one itself.
class MotionDataTest : public ActorScriptFixture
{
protected:
    // This deletes whatever m_pData holds at the end, so a test that gives its object back early
    // has to store a new one or null here.
    void TearDown() override { CRaceMotionData::Delete(m_pData); }

    // Loads the head lines followed by the body from a script of that name.
    bool Load(const std::string& body, const std::string& name = "wait.tsa")
    {
        WriteText(name, c_szHead + body);
        return m_pData->LoadMotionData(name.c_str());
    }

    // Google Test builds a new fixture for each test, so this takes one object from the pool per
    // test.
    CRaceMotionData* m_pData = CRaceMotionData::New();
};

std::string EventGroup(int iIndex, const std::string& keys)
{
    // The index is padded to two digits, so the first group is Event00, the name the tests use for
    // the first counted event.
    char szName[16];
    std::snprintf(szName, sizeof(szName), "Event%02d", iIndex);
    return std::string("Group ") + szName + "\n{\n" + keys + "}\n";
}

// The count is passed apart from the groups so that a test can state too many, too few or a
// negative number.
std::string EventData(int iCount, const std::string& events)
{
    return "Group MotionEventData\n{\nMotionEventDataCount " + std::to_string(iCount) + "\n" + events + "}\n";
}
} // namespace

TEST_F(MotionDataTest, ReadsTheHeadAndTheGroups)
{
    ASSERT_TRUE(Load("Accumulation 1.5 -2 3\n"
                     "Group ComboInputData\n{\nPreInputTime 0.1\nDirectInputTime 0.2\nInputLimitTime 0.3\n}\n"
                     "Group LoopData\n{\nMotionLoopCount 3\nLoopCancelEnable 1\nLoopStartTime 0.4\nLoopEndTime 0.9\n}\n"
                     "Group AttackingData\n{\nAttackingType 2\nHittingType 1\nStiffenTime 0.1\nInvisibleTime 0.2\n"
                     "ExternalForce 3\nAttackingStartTime 0.1\nAttackingEndTime 0.2\n}\n"
                     "Group Unknown\n{\nMotionEventDataCount 5\n}\n"));
    // The quotes around the file name in the script are not part of the stored name.
    EXPECT_STREQ(m_pData->GetMotionFileName(), "wait.gr2");
    EXPECT_FLOAT_EQ(m_pData->GetDuration(), 1.5f);
    // The accumulation flag is set by the line being present; the three numbers go to x, y and z
    // in order.
    EXPECT_TRUE(m_pData->m_isAccumulationMotion);
    EXPECT_FLOAT_EQ(m_pData->m_accumulationPosition.x, 1.5f);
    EXPECT_FLOAT_EQ(m_pData->m_accumulationPosition.y, -2.0f);
    EXPECT_FLOAT_EQ(m_pData->m_accumulationPosition.z, 3.0f);
    EXPECT_TRUE(m_pData->m_isComboMotion);
    EXPECT_FLOAT_EQ(m_pData->GetInputLimitTime(), 0.3f);
    EXPECT_TRUE(m_pData->IsLoopMotion());
    EXPECT_EQ(m_pData->m_iLoopCount, 3);
    // LoopCancelEnable in the script ends up in this flag.
    EXPECT_TRUE(m_pData->m_bCancelEnableSkill);
    EXPECT_FLOAT_EQ(m_pData->GetLoopEndTime(), 0.9f);
    EXPECT_TRUE(m_pData->isAttackingMotion());
    // The script's AttackingType is stored as iMotionType.
    EXPECT_EQ(m_pData->GetMotionAttackDataPointer()->iMotionType, 2);
    // An unknown group is passed over whole. Its MotionEventDataCount of 5 must not be taken for
    // the real one.
    EXPECT_EQ(m_pData->GetEventDataCount(), 0u);
}

TEST_F(MotionDataTest, ScriptsThatLoadOrFail)
{
    struct SCase
    {
        std::string strBody;
        bool bLoads;
    };
    // An empty event group loads, but a combo, loop or attack group that lacks a needed key fails
    // the whole script. So does a count of 2 with one group, a count of -1, or an event without
    // StartingTime.
    const SCase c_aCases[] = {
        {"", true},
        {"Group MotionEventData\n{\n}\n", true},
        {EventData(1, EventGroup(0, "MotionEventType 0\nStartingTime 0\n")), false},
        {"Group ComboInputData\n{\nPreInputTime 0.1\nDirectInputTime 0.2\n}\n", false},
        {"Group LoopData\n{\nLoopStartTime 0.1\n}\n", false},
        {"Group AttackingData\n{\nHittingType 1\n}\n", false},
        {EventData(2, EventGroup(0, "MotionEventType 5\nStartingTime 0\n")), false},
        {EventData(1, EventGroup(0, "MotionEventType 5\n")), false},
        {EventData(-1, ""), false},
    };
    for (const SCase& c : c_aCases)
    {
        // Each case takes an object of its own, which leaves m_pData unused for the two loads
        // after the loop.
        CRaceMotionData* pData = CRaceMotionData::New();
        WriteText("case.tsa", c_szHead + c.strBody);
        EXPECT_EQ(pData->LoadMotionData("case.tsa"), c.bLoads) << c.strBody;
        CRaceMotionData::Delete(pData);
    }
    WriteText("nohead.tsa", "MotionFileName a.gr2\n");
    EXPECT_FALSE(m_pData->LoadMotionData("nohead.tsa"));
    EXPECT_FALSE(m_pData->LoadMotionData("missing.tsa"));
}

TEST_F(MotionDataTest, AccumulationNeedsThreeValues)
{
    EXPECT_FALSE(Load("Accumulation 1 2\n"));
    // The text must match the log letter for letter, including the odd capital N in the class
    // name.
    EXPECT_TRUE(m_log->Has("CRaceMotioNData::LoadMotionData : syntax error on accumulation, vector size 2"));

    CRaceMotionData::Delete(m_pData);
    // The object of the failed load goes back to the pool first, so this also checks that the
    // accumulation flag does not come along with a reused object.
    m_pData = CRaceMotionData::New();
    ASSERT_TRUE(Load(""));
    EXPECT_FALSE(m_pData->m_isAccumulationMotion);
}

TEST_F(MotionDataTest, AMotionTakenFromThePoolAgainKeepsNoAttackOfItsLastScript)
{
    ASSERT_TRUE(Load("Group AttackingData\n{\nAttackingType 1\nHittingType 1\nStiffenTime 0\nInvisibleTime 0\n"
                     "ExternalForce 0\nAttackingStartTime 0\nAttackingEndTime 1\n}\n"
                     "Group ComboInputData\n{\nPreInputTime 0.1\nDirectInputTime 0.2\nInputLimitTime 0.3\n}\n"));
    ASSERT_EQ(m_pData->GetMotionAttackDataPointer()->iMotionType, 1);
    const CRaceMotionData* c_pOld = m_pData;
    CRaceMotionData::Delete(m_pData);
    m_pData = CRaceMotionData::New();
    // The test means something only if the pool returns the very same object, so this is asserted
    // before the next load.
    ASSERT_EQ(m_pData, c_pOld);
    ASSERT_TRUE(Load(""));
    // The second script has no attack group, so nothing in it would overwrite old values. The
    // zeros must come from a reset between the two uses, or the motion would keep the hit type of
    // another one.
    EXPECT_EQ(m_pData->GetMotionAttackDataPointer()->iMotionType, 0);
    EXPECT_EQ(m_pData->GetMotionAttackDataPointer()->iHittingType, 0);
    // The combo times are reset on this path too, although Clear alone leaves them, as a later
    // test shows.
    EXPECT_EQ(m_pData->GetInputLimitTime(), 0.0f);
}

TEST_F(MotionDataTest, LoopDataDefaultsAndFailure)
{
    ASSERT_TRUE(Load("Group LoopData\n{\nLoopStartTime 0.1\nLoopEndTime 0.2\n}\n"));
    // Without MotionLoopCount the count is -1, and without LoopCancelEnable the flag is false;
    // only the start and end times are required.
    EXPECT_EQ(m_pData->m_iLoopCount, -1);
    EXPECT_FALSE(m_pData->m_bCancelEnableSkill);

    CRaceMotionData::Delete(m_pData);
    m_pData = CRaceMotionData::New();
    EXPECT_FALSE(Load("Group LoopData\n{\nMotionLoopCount 2\nLoopEndTime 0.2\n}\n"));
    // LoopStartTime is missing, so the load fails, yet the loop flag is already set. A failed load
    // leaves the object half filled, and its fields should not be used.
    EXPECT_TRUE(m_pData->IsLoopMotion());
}

TEST_F(MotionDataTest, EventGroupsWithoutCountGiveNoEvents)
{
    ASSERT_TRUE(Load("Group MotionEventData\n{\n" + EventGroup(0, "MotionEventType 5\nStartingTime 0\n") + "}\n"));
    // The count decides how many events are read, not the groups present, so without a count the
    // load succeeds and the event is ignored.
    EXPECT_EQ(m_pData->GetEventDataCount(), 0u);
}

TEST_F(MotionDataTest, EventTypesWithoutRecordsFailTheLoad)
{
    // An event type that has no record class fails the whole load rather than being skipped.
    for (int iType : {0, 3, 11, -1})
    {
        CRaceMotionData* pData = CRaceMotionData::New();
        WriteText("bad.tsa", c_szHead + EventData(1, EventGroup(0, "MotionEventType " + std::to_string(iType) +
                                                                       "\nStartingTime 0\n")));
        EXPECT_FALSE(pData->LoadMotionData("bad.tsa")) << iType;
        CRaceMotionData::Delete(pData);
    }
}

TEST_F(MotionDataTest, EventsTakeTheirFramesAndKeepFailedRecords)
{
    // Apart from the first, the events lack the keys of their own type. Only the type and the
    // starting time are required, so all five stay in the list.
    ASSERT_TRUE(Load(EventData(5, EventGroup(0, "MotionEventType 5\nSoundFileName a.wav\nStartingTime 0.5\n") +
                                      EventGroup(1, "MotionEventType 1\nAttachingEnable 0\nStartingTime 0.99\n") +
                                      EventGroup(2, "MotionEventType 8\nStartingTime -1\n") +
                                      EventGroup(3, "MotionEventType 4\nStartingTime 1e12\n") +
                                      EventGroup(4, "MotionEventType 7\nStartingTime nan\n"))));
    ASSERT_EQ(m_pData->GetEventDataCount(), 5u);
    // Frames are counted at 60 a second and cut down: 0.5 gives 30, and 0.99 gives 59.4, so 59. A
    // negative time or nan gives 0, and 1e12 is held at the largest DWORD.
    const DWORD c_adwFrames[] = {30, 59, 0, 0xFFFFFFFFu, 0};
    const int c_aiTypes[] = {5, 1, 8, 4, 7};
    for (BYTE i = 0; i < 5; ++i)
    {
        const NMotionEvent::SMotionEventData* pEvent = nullptr;
        ASSERT_TRUE(m_pData->GetMotionEventDataPointer(i, &pEvent));
        EXPECT_EQ(pEvent->dwFrame, c_adwFrames[i]) << int(i);
        EXPECT_EQ(pEvent->iType, c_aiTypes[i]);
    }
    const NMotionEvent::SMotionEventData* pEvent = nullptr;
    // The index equal to the count is the first bad one and must be refused.
    EXPECT_FALSE(m_pData->GetMotionEventDataPointer(5, &pEvent));

    // The effect event lacks its file name and position, yet stays.
    ASSERT_TRUE(m_pData->GetMotionEventDataPointer(1, &pEvent));
    const auto* pEffect = dynamic_cast<const NMotionEvent::SMotionEventDataEffect*>(pEvent);
    // The cast shows that the failed event still has its effect class and not just the common
    // base, so code that casts by type can go on doing so.
    ASSERT_NE(pEffect, nullptr);
    EXPECT_TRUE(pEffect->strEffectFileName.empty());
    EXPECT_EQ(pEffect->dwEffectIndex, 0u);
    EXPECT_TRUE(m_pData->HasAttackEvent());
}

TEST(MotionFrames, DoubleForEventsSingleForSoundLists)
{
    EXPECT_EQ(NMotionEvent::GetFrameOfTime(0.5f), 30u);
    // The same half second is frame 30 for events but 29 for sound lists. The two conversions are
    // not interchangeable: using one for both would move existing sounds or events by a frame.
    EXPECT_EQ(ConvertSoundTimeToFrame(0.5f), 29u);
    EXPECT_EQ(NMotionEvent::GetFrameOfTime(0.99f), 59u);
    EXPECT_EQ(NMotionEvent::GetFrameOfTime(-std::numeric_limits<float>::infinity()), 0u);
    // Infinities are held at the ends of the range, since converting them straight to an integer
    // is undefined in C++.
    EXPECT_EQ(NMotionEvent::GetFrameOfTime(std::numeric_limits<float>::infinity()), 0xFFFFFFFFu);
}

TEST_F(MotionDataTest, HugeEventCountFailsBeforeSizing)
{
    // The count is the largest int while one group is present. It must be refused before storage
    // is reserved for it, or the load would ask for a huge block of memory.
    EXPECT_FALSE(Load(EventData(2147483647, EventGroup(0, "MotionEventType 5\nStartingTime 0\n"))));
    EXPECT_EQ(m_pData->GetEventDataCount(), 0u);
}

TEST_F(MotionDataTest, SoundScriptFollowsTheMotionScriptName)
{
    WriteText("sound/pc/warrior/general/wait.tss", "sounddatacount 1\nsounddata00 0.5 \"a.wav\"\n");
    ASSERT_TRUE(Load("", "d:/quor work/pc/warrior/general/wait.tsa"));
    // The path drops the first 13 characters of the script name, here "d:/quor work/", puts
    // "sound/" in front and changes the extension to .tss.
    EXPECT_STREQ(m_pData->GetSoundScriptFileName(), "sound/pc/warrior/general/wait.tss");
    ASSERT_EQ(m_pData->GetSoundInstanceVectorPointer()->size(), 1u);
    EXPECT_EQ(m_pData->GetSoundInstanceVectorPointer()->front().strSoundFileName, "a.wav");

    // "abcdefghi.tss" is 13 characters: no sound script. (A pooled object would keep the name it had.)
    WriteText("abcdefghi.tsa", c_szHead);
    CRaceMotionData fresh;
    ASSERT_TRUE(fresh.LoadMotionData("abcdefghi.tsa"));
    EXPECT_STREQ(fresh.GetSoundScriptFileName(), "");
    WriteText("abcdefghij.tsa", c_szHead);
    ASSERT_TRUE(fresh.LoadMotionData("abcdefghij.tsa"));
    // With one more letter the name is 14 characters, so dropping 13 leaves just the final "s".
    // The cut goes by length and does not look for the folder.
    EXPECT_STREQ(fresh.GetSoundScriptFileName(), "sound/s");
}

TEST_F(MotionDataTest, SetNameDerivesTypeAndAttackKind)
{
    struct SCase
    {
        DWORD dwNumber;
        EMotionType eType;
        BOOL isAttackKind;
    };
    // Many rows stand at the edges of a number range. Skills run up to 305, for example, and 306
    // is already another type, so moving that edge by one breaks a row. Normal attacks, combo
    // attacks and skills are the types that count as attack kinds.
    const SCase c_aCases[] = {
        {0, MOTION_TYPE_NONE, FALSE},          {1, MOTION_TYPE_WAIT, FALSE},
        {22, MOTION_TYPE_WAIT, FALSE},         {32, MOTION_TYPE_WAIT, FALSE},
        {2, MOTION_TYPE_MOVE, FALSE},          {3, MOTION_TYPE_MOVE, FALSE},
        {13, MOTION_TYPE_NORMAL_ATTACK, TRUE}, {14, MOTION_TYPE_COMBO_ATTACK, TRUE},
        {21, MOTION_TYPE_COMBO_ATTACK, TRUE},  {5, MOTION_TYPE_DAMAGE, FALSE},
        {8, MOTION_TYPE_DAMAGE, FALSE},        {6, MOTION_TYPE_DAMAGE_FLYING, FALSE},
        {9, MOTION_TYPE_DAMAGE_FLYING, FALSE}, {11, MOTION_TYPE_DEAD, FALSE},
        {12, MOTION_TYPE_DEAD, FALSE},         {50, MOTION_TYPE_SKILL, TRUE},
        {305, MOTION_TYPE_SKILL, TRUE},        {7, MOTION_TYPE_STAND_UP, FALSE},
        {10, MOTION_TYPE_STAND_UP, FALSE},     {4, MOTION_TYPE_OTHER, FALSE},
        {23, MOTION_TYPE_OTHER, FALSE},        {25, MOTION_TYPE_OTHER, FALSE},
        {33, MOTION_TYPE_OTHER, FALSE},        {38, MOTION_TYPE_OTHER, FALSE},
        {306, MOTION_TYPE_OTHER, FALSE},       {331, MOTION_TYPE_OTHER, FALSE},
        {343, MOTION_TYPE_OTHER, FALSE},       {351, MOTION_TYPE_OTHER, FALSE},
        {26, MOTION_TYPE_FISHING, FALSE},      {31, MOTION_TYPE_FISHING, FALSE},
    };
    for (const SCase& c : c_aCases)
    {
        // SetName leaves the type alone for some numbers, so the type is reset first to keep one
        // case from passing on the result of the case before.
        m_pData->Clear();
        m_pData->SetName(c.dwNumber);
        EXPECT_EQ(m_pData->m_eType, c.eType) << c.dwNumber;
        EXPECT_EQ(m_pData->m_isAttackKind, c.isAttackKind) << c.dwNumber;
        EXPECT_EQ(m_pData->m_dwMotionNumber, c.dwNumber);
    }

    // Numbers that are no motion keep the type they had.
    for (DWORD dwNumber : {39u, 40u, 49u, 332u, 342u, 352u})
    {
        m_pData->Clear();
        m_pData->SetName(dwNumber);
        EXPECT_EQ(m_pData->m_eType, MOTION_TYPE_NONE) << dwNumber;
        // The number is stored even when it is unknown, so it can disagree with the type.
        EXPECT_EQ(m_pData->m_dwMotionNumber, dwNumber);
    }
    EXPECT_TRUE(m_log->Has("CRaceMotionData::SetName - UNKNOWN NAME 40"));
    m_pData->SetName(305);
    m_pData->SetName(40);
    // After 305 the object is a skill. The unknown 40 changes neither the type nor the attack
    // flag, so a reused object needs Clear before SetName.
    EXPECT_EQ(m_pData->m_eType, MOTION_TYPE_SKILL);
    EXPECT_TRUE(m_pData->m_isAttackKind);
}

TEST(MotionKey, PacksModeNumberAndVariant)
{
    // The mode takes the top byte, the number the 16 bits in the middle and the variant the lowest
    // byte. Mode 15, number 351 and variant 7 give 0x0F015F07; 351 is above 255 and would not fit
    // in one byte.
    constexpr DWORD c_dwKey = MakeMotionKey(MOTION_MODE_HORSE_BELL, MOTION_JOY, 7);
    static_assert(c_dwKey == ((15u << 24) | (351u << 8) | 7u));
    EXPECT_EQ(GetMotionKeyMode(c_dwKey), MOTION_MODE_HORSE_BELL);
    EXPECT_EQ(GetMotionKeyNumber(c_dwKey), 351u);
    EXPECT_EQ(GetMotionKeyVariant(c_dwKey), 7);
    // The variant may be left out and is then 0.
    EXPECT_EQ(GetMotionKeyVariant(MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT)), 0);
}

TEST_F(MotionDataTest, ClearKeepsComboTimesNamesAndAttackingData)
{
    // The attack group here says MotionType where the other scripts say AttackingType, and the
    // load accepts that too.
    ASSERT_TRUE(Load("Group ComboInputData\n{\nPreInputTime 0.1\nDirectInputTime 0.2\nInputLimitTime 0.3\n}\n"
                     "Group AttackingData\n{\nMotionType 1\nHittingType 1\nStiffenTime 0\nInvisibleTime 0\n"
                     "ExternalForce 0\nAttackingStartTime 0\nAttackingEndTime 1\n}\n" +
                         EventData(1, EventGroup(0, "MotionEventType 9\nStartingTime 0.1\n")),
                     "d:/quor work/pc/a.tsa"));
    m_pData->SetName(13);
    m_pData->Clear();
    EXPECT_EQ(m_pData->m_eType, MOTION_TYPE_NONE);
    EXPECT_FALSE(m_pData->m_isComboMotion);
    // Clear drops the flags and the events but not the data behind them. Callers must ask
    // isAttackingMotion or m_isComboMotion first, as the old times and hit data can still be read.
    EXPECT_FALSE(m_pData->isAttackingMotion());
    EXPECT_EQ(m_pData->GetEventDataCount(), 0u);
    EXPECT_FLOAT_EQ(m_pData->GetPreInputTime(), 0.1f);
    EXPECT_STREQ(m_pData->GetMotionFileName(), "wait.gr2");
    EXPECT_STREQ(m_pData->GetSoundScriptFileName(), "sound/pc/a.tss");
    // The hit data loaded before Clear is still there, although the motion no longer counts as
    // attacking.
    EXPECT_EQ(m_pData->GetMotionAttackDataPointer()->HitDataContainer.size(), 1u);
}

TEST_F(MotionDataTest, PoolDoesNotGrowOverLoadCycles)
{
    const std::string c_strBody =
        EventData(2, EventGroup(0, "MotionEventType 4\nDuringTime 0.1\nHittingType 1\nStiffenTime 0\n"
                                   "InvisibleTime 0\nExternalForce 0\nCollisionType 1\nSphereDataCount 0\n"
                                   "StartingTime 0.1\n") +
                         EventGroup(1, "MotionEventType 5\nSoundFileName a.wav\nStartingTime 0.2\n"));
    WriteText("cycle.tsa", c_szHead + c_strBody);
    CRaceMotionData::Delete(m_pData);
    // The fixture's object has gone back to the pool, so this is set to null to keep TearDown from
    // deleting it a second time.
    m_pData = nullptr;
    // At most two objects are in use at once in the loop, so the pool may grow by no more than two
    // over its present size.
    const size_t uPeak = CRaceMotionData::GetPoolCapacity() + 2;
    for (int i = 0; i < 1000; ++i)
    {
        CRaceMotionData* pFirst = CRaceMotionData::New();
        CRaceMotionData* pSecond = CRaceMotionData::New();
        ASSERT_TRUE(pFirst->LoadMotionData("cycle.tsa"));
        // One load in each round fails on purpose, so objects given back after a failure are
        // counted as well as good ones.
        ASSERT_FALSE(pSecond->LoadMotionData("missing.tsa"));
        CRaceMotionData::Delete(pSecond);
        CRaceMotionData::Delete(pFirst);
    }
    // An object lost in each round would add about a thousand to the capacity, far above this
    // bound.
    EXPECT_LE(CRaceMotionData::GetPoolCapacity(), uPeak);
}
