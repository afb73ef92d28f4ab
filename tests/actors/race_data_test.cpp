/*
 * Exercises race data in three ways: scripts loaded from text, registrations made by direct calls,
 * and lookups that answer with null or false when an entry is missing. The fixture takes one race
 * from the pool for each test, and script text is written to a file before the race loads it.
 * Loads and registrations add up on the same race, so the order of steps inside a test matters.
 * Effect, pack and resource managers exist only in the tests that create them. The last test ends
 * a process of its own to check the teardown of the pools.
 */
#include "actors/motion/RaceMotionData.h"
#include "actors/race/RaceData.h"
#include "effects/manager/EffectManager.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/attribute/AttributeData.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "tests/actors/ActorScriptFixture.h"

#include <cstdlib>
#include <vector>

namespace
{
// A race comes out of a pool, so it has to go back through CRaceData::Delete. The default deleter
// of unique_ptr would free memory that the pool owns.
struct SRaceDataDeleter
{
    void operator()(CRaceData* pRaceData) const { CRaceData::Delete(pRaceData); }
};
using TRaceDataPtr = std::unique_ptr<CRaceData, SRaceDataDeleter>;

class RaceDataTest : public ActorScriptFixture
{
protected:
    // Loads into the race the test already holds, so fields the new text does not mention keep the
    // values of earlier loads. A test that needs an empty race has to take a new one.
    bool LoadShape(const std::string& text)
    {
        WriteText("race.tsm", text);
        return m_pRace->LoadRaceData("race.tsm");
    }

    // A motion script that loads, and its registration.
    CGraphicThing* RegisterMotion(WORD wMode, WORD wMotion, BYTE byPercentage = 0)
    {
        // The script is written again on each call, so it is there whichever test runs first.
        // Tests of a successful registration look the motion up afterwards and do not use the
        // returned thing.
        WriteText("motion.tsa", "MotionFileName \"motion.gr2\"\nMotionDuration 1\n");
        return m_pRace->RegisterMotionData(wMode, wMotion, "motion.tsa", byPercentage);
    }

    // As a fixture member the race outlives the locals of the test body, including any manager
    // created there. A test whose race holds a manager's resources has to reset it by hand.
    TRaceDataPtr m_pRace{CRaceData::New()};
};

// Groups nest by passing the result of one call as part of the body of another. The closing brace
// follows the body directly, so a body has to end with a line break.
std::string Group(const std::string& name, const std::string& body)
{
    return "Group " + name + "\n{\n" + body + "}\n";
}
} // namespace

TEST_F(RaceDataTest, RootKeysAndTheTreeName)
{
    // The tree name is stored in lower case with '/' as separator, so D:\Tree\Pine.SPT comes back
    // as d:/tree/pine.spt. Having a tree name is also what the IsTree check below relies on.
    ASSERT_TRUE(LoadShape("BaseModelFileName \"d:/pc/body.gr2\"\nTreeFileName \"D:\\Tree\\Pine.SPT\"\n"
                          "AttributeFileName \"body.tdatr\"\nSmokeBoneName \"Bip01\"\n"
                          "MotionListFileName \"other.txt\"\n"));
    EXPECT_STREQ(m_pRace->GetBaseModelFileName(), "d:/pc/body.gr2");
    EXPECT_STREQ(m_pRace->GetTreeFileName(), "d:/tree/pine.spt");
    EXPECT_TRUE(m_pRace->IsTree());
    EXPECT_STREQ(m_pRace->GetAttributeFileName(), "body.tdatr");
    EXPECT_EQ(m_pRace->GetSmokeBoneName(), "Bip01");
    EXPECT_STREQ(m_pRace->GetMotionListFileName(), "other.txt");

    // Missing keys leave the fields as they were.
    ASSERT_TRUE(LoadShape("SmokeBoneName \"Bip02\"\n"));
    EXPECT_STREQ(m_pRace->GetBaseModelFileName(), "d:/pc/body.gr2");
    // A group without its closing brace fails the load, and so does a file that does not exist.
    EXPECT_FALSE(LoadShape("Group Broken\n{\n"));
    EXPECT_FALSE(m_pRace->LoadRaceData("missing.tsm"));
}

TEST_F(RaceDataTest, SmokeEffects)
{
    // One script line, whether the race should load with it, and a text the log must contain, or
    // null where no text is looked for.
    struct SCase
    {
        const char* c_szLine;
        bool bLoads;
        const char* c_szLog;
    };
    // The key takes pairs of slot number and effect file. Three values leave a slot without a
    // file, and slots run from 0 to 3, so 4 and -1 are refused.
    const SCase c_aCases[] = {
        {"SmokeFileName 0 \"a.mse\" 1\n", false, "SmokeFileName ArgCount[3]%2==0"},
        {"SmokeFileName 4 \"a.mse\"\n", false, "SmokeFileName SmokeNum[4] OUT OF RANGE"},
        {"SmokeFileName -1 \"a.mse\"\n", false, "SmokeFileName SmokeNum[-1] OUT OF RANGE"},
        {"SmokeFileName 0 \"FX/Smoke.mse\" 3 \"b.mse\"\n", true, nullptr},
    };
    // All cases load into the same race. The one that succeeds comes last, and the lookups after
    // the loop read the slots it filled.
    for (const SCase& c_rCase : c_aCases)
    {
        SCOPED_TRACE(c_rCase.c_szLine);
        EXPECT_EQ(LoadShape(c_rCase.c_szLine), c_rCase.bLoads);
        if (c_rCase.c_szLog)
            EXPECT_TRUE(m_log->Has(c_rCase.c_szLog));
    }
    // Without an effect manager the keys are still known.
    EXPECT_EQ(m_pRace->GetSmokeEffectID(0), CEffectManager::GetEffectKey("fx\\smoke.mse"));
    EXPECT_EQ(m_pRace->GetSmokeEffectID(3), CEffectManager::GetEffectKey("b.mse"));
    // A slot that was never filled answers 0 just like one out of range, but only the latter is
    // logged.
    EXPECT_EQ(m_pRace->GetSmokeEffectID(1), 0u);
    EXPECT_EQ(m_pRace->GetSmokeEffectID(4), 0u);
    EXPECT_TRUE(m_log->Has("CRaceData::GetSmokeEffectID(eSmoke=4)"));

    // With one, a script that does not load clears its slot and fails the race.
    CEffectManager effects;
    // Slot 0 still holds the key of the smoke effect loaded above, so the 0 read afterwards shows
    // that the failed load really cleared it.
    EXPECT_FALSE(LoadShape("SmokeFileName 0 \"missing.mse\"\n"));
    EXPECT_TRUE(m_log->Has("CRaceData::RegisterEffect2(missing.mse) ERROR"));
    EXPECT_EQ(m_pRace->GetSmokeEffectID(0), 0u);
}

TEST_F(RaceDataTest, ShapeEntries)
{
    // The count is the largest int, so the load can only finish in reasonable time if it goes by
    // the groups that are present. Entry 01 has no ShapeIndex, 03 has no model, and ShapeData7
    // lacks the two-digit number, so none of them gives a shape.
    const std::string c_strShapes = Group(
        "ShapeData",
        "PathName \"d:/pc/\"\nShapeDataCount 2147483647\n" +
            Group("ShapeData00", "ShapeIndex 0\nModel \"body.gr2\"\nSourceSkin \"a/b.dds\"\n"
                                 "TargetSkin \"c.dds\"\nLocal_SourceSkin \"l/s.dds\"\nLocal_TargetSkin \"lt.dds\"\n") +
            Group("ShapeData01", "Model \"skipped.gr2\"\n") +
            Group("ShapeData02", "ShapeIndex 2\nLocal_Model \"own/model.gr2\"\n") +
            Group("ShapeData03", "ShapeIndex 3\nSourceSkin \"x.dds\"\nTargetSkin \"y.dds\"\n") +
            Group("ShapeData05", "ShapeIndex 5\nSpecialPath \"d:/special/\"\nModel \"five.gr2\"\n") +
            Group("ShapeData04", "ShapeIndex 4\nModel \"four.gr2\"\n") +
            Group("ShapeData06", "ShapeIndex 6\nModel \"six.gr2\"\nSourceSkin2 \"s2.dds\"\n"
                                 "TargetSkin2 \"t2.dds\"\n") +
            Group("ShapeData7", "ShapeIndex 7\nModel \"unnumbered.gr2\"\n"));
    ASSERT_TRUE(LoadShape(c_strShapes));

    const CRaceData::SPartData* pShape = m_pRace->GetShapeDataPointer(0);
    ASSERT_NE(pShape, nullptr);
    EXPECT_EQ(pShape->strModelFileName, "d:/pc/body.gr2");
    ASSERT_EQ(pShape->SkinVector.size(), 2u);
    // Local skins first; source names keep '\' as separator.
    EXPECT_EQ(pShape->SkinVector[0].strSrcFileName, "l\\s.dds");
    EXPECT_EQ(pShape->SkinVector[0].strDstFileName, "lt.dds");
    // The path of the group is put in front of plain names, and in source names each '/' becomes
    // '\': d:/pc/ and a/b.dds give d:\pc\a\b.dds. Names from the Local_ keys get no path, as the
    // first skin shows.
    EXPECT_EQ(pShape->SkinVector[1].strSrcFileName, "d:\\pc\\a\\b.dds");
    EXPECT_EQ(pShape->SkinVector[1].strDstFileName, "d:/pc/c.dds");
    EXPECT_EQ(pShape->SkinVector[1].dwPart, 0u);

    EXPECT_EQ(m_pRace->GetShapeDataPointer(2)->strModelFileName, "own/model.gr2");
    EXPECT_EQ(m_pRace->GetShapeDataPointer(3), nullptr); // no model: skipped with its skins
    // Entries go by number, so the special path of 05 reaches 06 but not 04.
    EXPECT_EQ(m_pRace->GetShapeDataPointer(4)->strModelFileName, "d:/pc/four.gr2");
    EXPECT_EQ(m_pRace->GetShapeDataPointer(5)->strModelFileName, "d:/special/five.gr2");
    pShape = m_pRace->GetShapeDataPointer(6);
    EXPECT_EQ(pShape->strModelFileName, "d:/special/six.gr2");
    // The second skin pair counts without a first one, so this shape has a single skin.
    ASSERT_EQ(pShape->SkinVector.size(), 1u);
    EXPECT_EQ(pShape->SkinVector[0].strDstFileName, "d:/special/t2.dds");
    EXPECT_EQ(m_pRace->GetShapeDataPointer(7), nullptr);
}

// Each head spoils the group in another way: no path, no count, a count of 0 and a negative count.
// None of them fails the load, and the hair group of the same script is still read.
TEST_F(RaceDataTest, ShapeGroupsThatRegisterNothing)
{
    const std::string c_strEntry = Group("ShapeData00", "ShapeIndex 0\nModel \"body.gr2\"\n");
    for (const std::string& c_rstrHead :
         {std::string("ShapeDataCount 1\n"), std::string("PathName \"p/\"\n"),
          std::string("PathName \"p/\"\nShapeDataCount 0\n"), std::string("PathName \"p/\"\nShapeDataCount -5\n")})
    {
        SCOPED_TRACE(c_rstrHead);
        // A fresh race for each head, because hair registered in an earlier round would stay and
        // hide a round that no longer reads it.
        TRaceDataPtr pRace(CRaceData::New());
        WriteText("race.tsm",
                  Group("ShapeData", c_rstrHead + c_strEntry) +
                      Group("HairData", "PathName \"h/\"\nHairDataCount 1\n" +
                                            Group("HairData00", "HairIndex 1\nModel \"m.gr2\"\n"
                                                                "SourceSkin \"s.dds\"\nTargetSkin \"t.dds\"\n")));
        ASSERT_TRUE(pRace->LoadRaceData("race.tsm"));
        EXPECT_EQ(pRace->GetShapeDataPointer(0), nullptr);
        ASSERT_NE(pRace->GetHairDataPointer(1), nullptr);
    }
}

TEST_F(RaceDataTest, HairAndAccessories)
{
    // Of the three hair entries only the first is complete: 01 lacks its target skin and 02 its
    // HairIndex. The accessory names a SpecialPath, which takes the place of the group's path.
    ASSERT_TRUE(LoadShape(
        Group("HairData", "PathName \"d:/hair/\"\nHairDataCount 3\n" +
                              Group("HairData00", "HairIndex 1\nModel \"h1.gr2\"\nSourceSkin \"a/s.dds\"\n"
                                                  "TargetSkin \"t.dds\"\n") +
                              Group("HairData01", "HairIndex 2\nModel \"h2.gr2\"\nSourceSkin \"s.dds\"\n") +
                              Group("HairData02", "Model \"h3.gr2\"\nSourceSkin \"s.dds\"\nTargetSkin \"t.dds\"\n")) +
        Group("AcceData", "PathName \"d:/acce/\"\nAcceDataCount 1\n" +
                              Group("AcceData00", "SpecialPath \"d:/sp/\"\nAcceIndex 7\nModel \"a.gr2\"\n"
                                                  "SourceSkin \"s.dds\"\nTargetSkin \"t.dds\"\n"))));
    const CRaceData::SPartData* pHair = m_pRace->GetHairDataPointer(1);
    ASSERT_NE(pHair, nullptr);
    EXPECT_EQ(pHair->strModelFileName, "d:/hair/h1.gr2");
    ASSERT_EQ(pHair->SkinVector.size(), 1u);
    EXPECT_EQ(pHair->SkinVector[0].strSrcFileName, "d:\\hair\\a\\s.dds");
    EXPECT_EQ(pHair->SkinVector[0].strDstFileName, "d:/hair/t.dds");
    EXPECT_EQ(m_pRace->GetAcceDataPointer(7)->strModelFileName, "d:/sp/a.gr2");

    EXPECT_EQ(m_pRace->GetHairDataPointer(0), nullptr);
    // Hair 0 is missing without a message. This has to be checked before the lookup of hair 7,
    // which logs a line with these very words.
    EXPECT_FALSE(m_log->Has("Hair number"));
    EXPECT_EQ(m_pRace->GetHairDataPointer(2), nullptr); // its entry lacks the target skin
    EXPECT_EQ(m_pRace->GetHairDataPointer(7), nullptr);
    EXPECT_TRUE(m_log->Has("Hair number 7 is not exist."));
    EXPECT_EQ(m_pRace->GetAcceDataPointer(3), nullptr);
    EXPECT_TRUE(m_log->Has("Acce number 3 is not exist."));
}

TEST_F(RaceDataTest, AttachingDataAndTheReset)
{
    // One complete attachment, used twice: first to read the data back, then as part of the race
    // that is returned to the pool.
    const std::string c_strAttaching =
        Group("AttachingData",
              "AttachingDataCount 1\n" + Group("AttachingData00", "AttachingDataType 1\nIsAttaching 1\n"
                                                                  "AttachingModelIndex 0\nAttachingBoneName \"Bip01\"\n"
                                                                  "CollisionType 0\nSphereDataCount 0\n"));
    ASSERT_TRUE(LoadShape(c_strAttaching));
    ASSERT_EQ(m_pRace->GetAttachingDataCount(), 1u);
    const NRaceData::SAttachingData* pData = nullptr;
    ASSERT_TRUE(m_pRace->GetAttachingDataPointer(0, &pData));
    EXPECT_EQ(pData->strAttachingBoneName, "Bip01");
    ASSERT_NE(pData->pCollisionData, nullptr);
    // Valid indexes end at count - 1, so with one entry index 1 is refused.
    EXPECT_FALSE(m_pRace->GetAttachingDataPointer(1, &pData));
    // Unlike a shape group, a group that promises two attachments and contains none fails the
    // whole load.
    EXPECT_FALSE(LoadShape(Group("AttachingData", "AttachingDataCount 2\n")));

    // Back in the pool a race keeps nothing: the next race number gets an empty one.
    ASSERT_TRUE(LoadShape("BaseModelFileName \"b.gr2\"\nMotionListFileName \"m.txt\"\n" + c_strAttaching));
    // The mode has to come first, since a motion for an unknown mode is refused and the pool check
    // at the end would then have nothing to look for.
    m_pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
    RegisterMotion(MOTION_MODE_GENERAL, MOTION_WAIT);
    m_pRace->RegisterAttachingBoneName(0, "Bip01");
    const size_t uMotionPool = CRaceMotionData::GetPoolCapacity();
    // Kept only to compare addresses. Once the race is back in the pool it must not be read
    // through this pointer.
    CRaceData* pOld = m_pRace.get();
    // The old race is given back before the new one is asked for. With both in a single reset, New
    // would run while the old race was still in use and would return another object.
    m_pRace.reset();
    m_pRace.reset(CRaceData::New());
    // Only if the same object comes back do the checks below say anything about its cleaning. A
    // new object would pass them in any case.
    ASSERT_EQ(m_pRace.get(), pOld);
    EXPECT_EQ(m_pRace->GetAttachingDataCount(), 0u);
    EXPECT_STREQ(m_pRace->GetBaseModelFileName(), "");
    // The list name goes back to its default, not to an empty string.
    EXPECT_STREQ(m_pRace->GetMotionListFileName(), "motlist.txt");
    const char* c_szBone = nullptr;
    EXPECT_FALSE(m_pRace->GetAttachingBoneName(0, &c_szBone));
    CRaceData::TMotionModeDataIterator it;
    EXPECT_FALSE(m_pRace->CreateMotionModeIterator(it));
    // The motion data went back to its pool and is handed out again.
    CRaceMotionData* pMotionData = CRaceMotionData::New();
    CRaceMotionData::Delete(pMotionData);
    EXPECT_EQ(CRaceMotionData::GetPoolCapacity(), uMotionPool);
}

TEST_F(RaceDataTest, MotionRegistration)
{
    // No mode yet: the motion is refused and its data goes back to the pool.
    const size_t uMotionPool = CRaceMotionData::GetPoolCapacity();
    EXPECT_EQ(RegisterMotion(MOTION_MODE_GENERAL, MOTION_WAIT), nullptr);
    EXPECT_TRUE(m_log->Has("Failed getting motion mode data!"));
    EXPECT_EQ(RegisterMotion(MOTION_MODE_GENERAL, MOTION_WAIT), nullptr);
    // Two refused motions may add one record to the pool at most, because the second takes the one
    // the first gave back.
    EXPECT_LE(CRaceMotionData::GetPoolCapacity(), uMotionPool + 1);

    // Bow is registered before general, so the ascending order found at the end of the test cannot
    // come from the order of registration.
    m_pRace->RegisterMotionMode(MOTION_MODE_BOW);
    m_pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
    // Registering the same mode and motion twice does not replace the first entry. Both become
    // variants of one motion, at sub-index 0 with weight 30 and at sub-index 1 with weight 70.
    RegisterMotion(MOTION_MODE_GENERAL, MOTION_WAIT, 30);
    RegisterMotion(MOTION_MODE_GENERAL, MOTION_WAIT, 70);
    EXPECT_EQ(m_pRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_RUN, "missing.tsa"), nullptr);
    EXPECT_TRUE(m_log->Has("CRaceData::RegisterMotionData - LoadMotionData(c_szFileName=missing.tsa) ERROR"));

    const CRaceData::TMotionVector* pMotions = nullptr;
    ASSERT_TRUE(m_pRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, MOTION_WAIT, &pMotions));
    ASSERT_EQ(pMotions->size(), 2u);
    EXPECT_EQ((*pMotions)[1].byPercentage, 70);
    EXPECT_EQ((*pMotions)[1].pMotionData->m_dwMotionNumber, DWORD(MOTION_WAIT));
    // The run motion has no entry because its script was missing. The checks below go on using
    // pMotions, so they rely on a failed lookup leaving it unchanged.
    EXPECT_FALSE(m_pRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, MOTION_RUN, &pMotions));

    CRaceMotionData* pData = nullptr;
    EXPECT_TRUE(m_pRace->GetMotionDataPointer(MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT, 1), &pData));
    // The key carries the sub-index as well, so 1 leads to the second variant, and the pointer is
    // to the race's own record, not a copy.
    EXPECT_EQ(pData, (*pMotions)[1].pMotionData.get());
    EXPECT_FALSE(m_pRace->GetMotionDataPointer(MOTION_MODE_GENERAL, MOTION_WAIT, 2, &pData));
    EXPECT_FALSE(m_pRace->GetMotionDataPointer(MOTION_MODE_FAN, MOTION_WAIT, 0, &pData));

    EXPECT_TRUE(m_pRace->SetMotionRandomWeight(MOTION_MODE_GENERAL, MOTION_WAIT, 0, 55));
    // Read through the vector obtained earlier, which shows that the weight changed from 30 to 55
    // in the stored entry itself.
    EXPECT_EQ((*pMotions)[0].byPercentage, 55);
    EXPECT_FALSE(m_pRace->SetMotionRandomWeight(MOTION_MODE_GENERAL, MOTION_WAIT, 2, 55));
    EXPECT_FALSE(m_pRace->SetMotionRandomWeight(MOTION_MODE_FAN, MOTION_WAIT, 0, 55));
    // The mode exists here but the motion does not. The message has to name the values passed in,
    // where general is 1 and run is 3.
    EXPECT_FALSE(m_pRace->SetMotionRandomWeight(MOTION_MODE_GENERAL, MOTION_RUN, 1, 9));
    EXPECT_TRUE(m_log->Has("CRaceData::SetMotionRandomWeight(wMotionModeIndex=1, wMotionIndex=3, wMotionSubIndex=1, "
                           "byPercentage=9) - Find Motion(wMotionIndex=3) FAILED"));

    // Modes in ascending order, the second registration of a mode keeping the first.
    m_pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
    std::vector<WORD> modes;
    CRaceData::TMotionModeDataIterator it;
    ASSERT_TRUE(m_pRace->CreateMotionModeIterator(it));
    // Creating the iterator already places it on the first mode, so that mode is read before the
    // iterator moves on.
    do
        modes.push_back(it->second->wMotionModeIndex);
    while (m_pRace->NextMotionModeIterator(it));
    EXPECT_EQ(modes, (std::vector<WORD>{MOTION_MODE_GENERAL, MOTION_MODE_BOW}));
    CRaceData::SMotionModeData* pMode = nullptr;
    ASSERT_TRUE(m_pRace->GetMotionModeDataPointer(MOTION_MODE_GENERAL, &pMode));
    // The single entry is the wait motion with both variants. A missing script that left an empty
    // list behind would make it 2, and a repeated registration that replaced the mode would make
    // it 0.
    EXPECT_EQ(pMode->MotionVectorMap.size(), 1u);
}

TEST_F(RaceDataTest, MotionKeyFallsBackToTheRidingOrGeneralMode)
{
    // Six modes exist but only three get a motion, one each, so every key found below shows which
    // mode supplied it. The fan mode is left out to stand for an unknown one.
    for (WORD wMode : {MOTION_MODE_GENERAL, MOTION_MODE_HORSE, MOTION_MODE_BOW, MOTION_MODE_HORSE_DUALHAND_SWORD,
                       MOTION_MODE_HORSE_BELL, MOTION_MODE_WEDDING_DRESS})
        m_pRace->RegisterMotionMode(wMode);
    RegisterMotion(MOTION_MODE_GENERAL, MOTION_WAIT);
    RegisterMotion(MOTION_MODE_HORSE, MOTION_NORMAL_ATTACK);
    RegisterMotion(MOTION_MODE_BOW, MOTION_RUN);

    // wKeyMode is the mode expected inside the key, which differs from wMode when the motion is
    // borrowed. It is not looked at when bFound is false.
    struct SCase
    {
        WORD wMode;
        WORD wMotion;
        bool bFound;
        WORD wKeyMode;
    };
    // A mode's own motion comes first. Failing that, the riding modes with a weapon look in
    // MOTION_MODE_HORSE and stop there, while the others, MOTION_MODE_HORSE among them, look in
    // the general mode. The bow finds no normal attack because only the horse mode has one.
    const SCase c_aCases[] = {
        {MOTION_MODE_BOW, MOTION_RUN, true, MOTION_MODE_BOW},
        {MOTION_MODE_HORSE_DUALHAND_SWORD, MOTION_NORMAL_ATTACK, true, MOTION_MODE_HORSE},
        {MOTION_MODE_HORSE_BELL, MOTION_NORMAL_ATTACK, true, MOTION_MODE_HORSE},
        {MOTION_MODE_BOW, MOTION_WAIT, true, MOTION_MODE_GENERAL},
        {MOTION_MODE_WEDDING_DRESS, MOTION_WAIT, true, MOTION_MODE_GENERAL},
        {MOTION_MODE_HORSE_DUALHAND_SWORD, MOTION_WAIT, false, 0}, // riding does not borrow from walking
        {MOTION_MODE_BOW, MOTION_NORMAL_ATTACK, false, 0},
        {MOTION_MODE_HORSE, MOTION_WAIT, true, MOTION_MODE_GENERAL},
        {MOTION_MODE_FAN, MOTION_WAIT, false, 0}, // the mode itself is missing
    };
    for (const SCase& c_rCase : c_aCases)
    {
        SCOPED_TRACE(testing::Message() << c_rCase.wMode << "/" << c_rCase.wMotion);
        DWORD dwKey = 0;
        // Asserted so that a wrong answer stops the test here and a key that was never filled is
        // not compared.
        ASSERT_EQ(m_pRace->GetMotionKey(c_rCase.wMode, c_rCase.wMotion, &dwKey), c_rCase.bFound);
        if (c_rCase.bFound)
            EXPECT_EQ(dwKey, MakeMotionKey(c_rCase.wKeyMode, c_rCase.wMotion));
    }
}

TEST_F(RaceDataTest, AttacksCombosAndBones)
{
    // The first attack registered for a mode stays, so the second call has no effect and the
    // lookup still gives the normal attack.
    m_pRace->RegisterNormalAttack(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK);
    m_pRace->RegisterNormalAttack(MOTION_MODE_GENERAL, MOTION_WAIT);
    WORD wMotion = 0;
    ASSERT_TRUE(m_pRace->GetNormalAttackIndex(MOTION_MODE_GENERAL, &wMotion));
    EXPECT_EQ(wMotion, MOTION_NORMAL_ATTACK);
    EXPECT_FALSE(m_pRace->GetNormalAttackIndex(MOTION_MODE_BOW, &wMotion));

    m_pRace->ReserveComboAttack(MOTION_MODE_GENERAL, 0, 3);
    m_pRace->ReserveComboAttack(MOTION_MODE_GENERAL, 0, 9); // the list stays
    // Three places were reserved, so 2 is the last valid index and 3 is refused with a message.
    // Had the second reservation replaced the list, index 3 would have been accepted.
    m_pRace->RegisterCombo(MOTION_MODE_GENERAL, 0, 2, MOTION_COMBO_ATTACK_3);
    m_pRace->RegisterCombo(MOTION_MODE_GENERAL, 0, 3, MOTION_COMBO_ATTACK_4);
    EXPECT_TRUE(m_log->Has("CRaceData::RegisterCombo - Strange combo index!"));
    m_pRace->RegisterCombo(MOTION_MODE_GENERAL, 1, 0, MOTION_COMBO_ATTACK_1); // not reserved
    const CRaceData::TComboData* pCombo = nullptr;
    ASSERT_TRUE(m_pRace->GetComboDataPointer(MOTION_MODE_GENERAL, 0, &pCombo));
    // Places that were reserved but never registered hold 0.
    EXPECT_EQ(*pCombo, (CRaceData::TComboData{0, 0, MOTION_COMBO_ATTACK_3}));
    EXPECT_FALSE(m_pRace->GetComboDataPointer(MOTION_MODE_GENERAL, 1, &pCombo));

    // A script's count cannot ask for gigabytes.
    m_pRace->ReserveComboAttack(MOTION_MODE_BOW, 0, 0xFFFFFFFF);
    EXPECT_FALSE(m_pRace->GetComboDataPointer(MOTION_MODE_BOW, 0, &pCombo));
    EXPECT_TRUE(m_log->Has("TOO MANY COMBOS"));
    // The limit itself is still allowed. A refused request leaves no list behind, so it does not
    // block this reservation for the same mode and combo.
    m_pRace->ReserveComboAttack(MOTION_MODE_BOW, 0, CRaceData::c_dwMaxComboCount);
    ASSERT_TRUE(m_pRace->GetComboDataPointer(MOTION_MODE_BOW, 0, &pCombo));
    EXPECT_EQ(pCombo->size(), CRaceData::c_dwMaxComboCount);

    // As with attacks and combos, the first name given to an attachment wins.
    m_pRace->RegisterAttachingBoneName(1, "Bip01 R Hand");
    m_pRace->RegisterAttachingBoneName(1, "Other");
    const char* c_szBone = nullptr;
    ASSERT_TRUE(m_pRace->GetAttachingBoneName(1, &c_szBone));
    EXPECT_STREQ(c_szBone, "Bip01 R Hand");
}

TEST_F(RaceDataTest, ModelResources)
{
    CVeskPackManager packs;
    CResourceManager resources;
    // Resources are created by file extension, so each extension the race asks for needs a creator
    // before the first lookup.
    resources.RegisterResourceCreator("gr2",
                                      [](const char* c_szName) { return std::make_unique<CGraphicThing>(c_szName); });
    resources.RegisterResourceCreator("tdatr",
                                      [](const char* c_szName) { return std::make_unique<CAttributeData>(c_szName); });
    // The extra dot in body.v1.gr2 checks that only the last one starts the extension: the detail
    // model is looked up as body.v1_lod_01.gr2.
    ASSERT_TRUE(LoadShape("BaseModelFileName \"pc/body.v1.gr2\"\nAttributeFileName \"pc/body.tdatr\"\n"));

    CGraphicThing* pBase = m_pRace->GetBaseModelThing();
    ASSERT_NE(pBase, nullptr);
    // A second request has to return the same object, not load another one.
    EXPECT_EQ(m_pRace->GetBaseModelThing(), pBase);
    // The level-of-detail model and the attributes count only once their files exist; the missing model is asked
    // for again.
    EXPECT_EQ(m_pRace->GetLODModelThing(), nullptr);
    EXPECT_EQ(m_pRace->GetAttributeDataPointer(), nullptr);
    // Empty files are enough here, since the test asks only whether the lookups now return
    // something.
    WriteText("pc/body.v1_lod_01.gr2", "");
    WriteText("pc/body.tdatr", "");
    CGraphicThing* pLOD = m_pRace->GetLODModelThing();
    ASSERT_NE(pLOD, nullptr);
    EXPECT_NE(pLOD, pBase);
    EXPECT_NE(m_pRace->GetAttributeDataPointer(), nullptr);
    // The race holds resources of the manager declared above, which is destroyed when this body
    // ends. The race would otherwise be released later, with the fixture, so it has to let go of
    // them now.
    m_pRace.reset();
}

// A race still held with a motion mode when the process ends without its shutdown (an exit in the middle of a frame):
// the pools' own ends run, and the race gives back its motion mode to a pool that is still there.
void KeepARaceWithAMotionModeAndExit()
{
    // Held by a raw pointer and never deleted, so returning the motion mode is left to the code
    // that runs at exit.
    CRaceData* pRace = CRaceData::New();
    pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
    // Leaves without unwinding the stack, but objects with static lifetime are still destroyed,
    // and that is the part under test.
    std::exit(0);
}

TEST(RaceDataAtExit, ARaceStillHeldGivesBackItsMotionModesCleanly)
{
    // In this style the child process starts the test program anew and runs only this test, so its
    // pools hold nothing from the tests before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code is the result: a crash while the pools are torn down would end the child in
    // another way and fail the test.
    EXPECT_EXIT(KeepARaceWithAMotionModeAndExit(), testing::ExitedWithCode(0), "");
}
