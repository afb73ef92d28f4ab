// Module chrmgr, from the scripts: its table, the race rows and their selected race, effects, colours and the
// per-character rows with their negative VIDs.
#include "actors/race/RaceData.h"
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "tests/characters/ChrModuleFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
using chartest::ChrModuleFixture;

// Runs calls of the chrmgr script module as text and checks what they leave behind in the race
// manager, the character and effect managers, the static tables of CInstanceBase and the log. The
// helpers inherited from the fixture evaluate an expression and compare its result, its None or
// its error. A race row acts on the selected race, so a test creates or selects a race before it
// registers motions. Colours, effect containers and the direction line flag are static and outlive
// an instance, which is why tests that fill effect containers empty them again.
class ChrmgrModuleTest : public ChrModuleFixture
{
public:
    // The percentage of the motion's first variant; -1 without one.
    int Percentage(WORD wMotion)
    {
        CRaceData* pkRace = m_races->GetSelectedRaceData();
        const CRaceData::TMotionVector* pkMotions = nullptr;
        // No selected race, an unregistered motion and an empty variant list all end in -1. That
        // keeps them apart from 0, which is a real percentage, so an expected 0 also proves that
        // the motion was registered.
        if (!pkRace || !pkRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, wMotion, &pkMotions) || pkMotions->empty())
            return -1;
        return pkMotions->front().byPercentage;
    }
};

TEST_F(ChrmgrModuleTest, RowsAndConstantsInTheirOrder)
{
    // The names are joined in the dict's own order, so a function that is added, dropped or moved
    // changes the text. The callable filter leaves out the integer constants.
    EXPECT_EQ(EvalText("' '.join(n for n, v in chrmgr.__dict__.items() if callable(v))"),
              "SetPathName CreateRace SelectRace RegisterRaceName RegisterRaceSrcName LoadRaceData LoadLocalRaceData "
              "SetShapeModel AppendShapeSkin RegisterAttachingBoneName RegisterMotionMode RegisterMotionData "
              "RegisterCacheMotionData SetMotionRandomWeight RegisterNormalAttack ReserveComboAttack "
              "RegisterComboAttack ReserveComboAttackNew RegisterComboAttackNew RegisterEffect RegisterCacheEffect "
              "RegisterPointEffect RegisterTitleName RegisterNameColor RegisterTitleColor SetEmpireNameMode "
              "SetDustGap SetHorseDustGap ToggleDirectionLine SetMovingSpeed SetAffect SetEmoticon "
              "IsPossibleEmoticon ShowPointEffect GetPickedVID GetVIDInfo");
    // isupper() ignores digits and underscores but needs upper-case letters, so
    // EFFECT_EQUIP_ACCE_1 passes while SetPathName and __name__ do not.
    const std::string c_stConstants = "[(n, v) for n, v in chrmgr.__dict__.items() if n.isupper()]";
    // The first 13 constants are the name colours: index 12 is NAMECOLOR_EXTRA, and index 13
    // starts the effects.
    EXPECT_EQ(EvalLong(("len(" + c_stConstants + ")").c_str()), 13 + 66);
    EXPECT_EQ(Repr(c_stConstants + "[:3]"), "[('NAMECOLOR_MOB', 7), ('NAMECOLOR_NPC', 8), ('NAMECOLOR_PC', 9)]");
    EXPECT_EQ(Repr(c_stConstants + "[12:16]"), "[('NAMECOLOR_EXTRA', 31), ('EFFECT_SPAWN_DISAPPEAR', 10), "
                                               "('EFFECT_SPAWN_APPEAR', 9), ('EFFECT_DUST', 0)]");
    // 282 is the last effect slot that registration accepts, so these five names can be read by
    // scripts but registering under them has no effect.
    EXPECT_EQ(Repr("[n for n, v in " + c_stConstants + " if v > 282]"),
              "['EFFECT_ACCE_SUCCEDED_1', 'EFFECT_EQUIP_ACCE_1', 'EFFECT_EQUIP_ACCE_2', 'EFFECT_EQUIP_ACCE_3', "
              "'EFFECT_EQUIP_ACCE_4']");
    EXPECT_EQ(Repr(c_stConstants + "[-2:]"),
              "[('EFFECT_HAPPINESS_RING_EQUIP', 280), ('EFFECT_LOVE_PENDANT_EQUIP', 281)]");
}

TEST_F(ChrmgrModuleTest, RaceRowsNeedASelectedRaceAndReadTheirArguments)
{
    // The old manager is destroyed before the new one is built; the assignment alone would
    // construct the second while the first still exists. The new one starts without a selected
    // race.
    m_races.reset();
    m_races = std::make_unique<CRaceManager>();
    // Each call has well-formed arguments, so the missing race is the one reason left to refuse
    // it.
    for (const char* c_szCall :
         {"chrmgr.LoadRaceData('a.msm')", "chrmgr.LoadLocalRaceData('a.msm')", "chrmgr.SetShapeModel(0, 'a.gr2')",
          "chrmgr.AppendShapeSkin(0, 0, 'a.dds', 'b.dds')", "chrmgr.RegisterAttachingBoneName(1, 'hand')",
          "chrmgr.RegisterMotionMode(1)", "chrmgr.RegisterMotionData(1, 1, 'a.msa')",
          "chrmgr.RegisterCacheMotionData(1, 1, 'a.msa', 5)", "chrmgr.SetMotionRandomWeight(1, 1, 0, 50)",
          "chrmgr.RegisterNormalAttack(1, 13)", "chrmgr.ReserveComboAttack(1, 2)",
          "chrmgr.RegisterComboAttack(1, 0, 14)", "chrmgr.ReserveComboAttackNew(1, 0, 2)",
          "chrmgr.RegisterComboAttackNew(1, 0, 0, 14)"})
        EXPECT_EQ(Error(c_szCall), "RuntimeError: RaceData has not selected!") << c_szCall;

    // Arguments are read first: a wrong one is the bad-argument error, selected race or not.
    for (const char* c_szCall : {"chrmgr.RegisterMotionMode('1')", "chrmgr.SetShapeModel(0)",
                                 "chrmgr.RegisterMotionData(1, 1)", "chrmgr.CreateRace()", "chrmgr.GetVIDInfo(None)",
                                 "chrmgr.RegisterNameColor(1, 2, 3)", "chrmgr.SetAffect(1, 2)"})
        EXPECT_EQ(Error(c_szCall).rfind("TypeError", 0), 0u) << c_szCall << " " << Error(c_szCall);

    // Once race 5 exists and is selected, two of the calls refused above go through.
    ExpectNone({"chrmgr.CreateRace(5)", "chrmgr.SelectRace(5)"});
    ASSERT_NE(m_races->GetSelectedRaceData(), nullptr);
    ExpectNone({"chrmgr.RegisterMotionMode(1)", "chrmgr.ReserveComboAttack(1, 2)"});
}

TEST_F(ChrmgrModuleTest, MotionPercentagesWeightsAndRaceFiles)
{
    // Percentage() reads the selected race, so the scripts and the checks below must share this
    // selection.
    m_races->SelectRace(c_dwRace);
    // The motion file MakeRace wrote for the wait motion, registered again under other motions.
    ExpectNone({"chrmgr.RegisterMotionData(1, 40, 'race0_1.tsa', 250)",
                "chrmgr.RegisterMotionData(1, 41, 'race0_1.tsa')",
                "chrmgr.RegisterMotionData(1, 42, 'race0_1.tsa', -3)",
                "chrmgr.RegisterCacheMotionData(1, 43, 'race0_1.tsa', 30)"});
    // The percentage is held to 0 to 100: 250 becomes 100, -3 becomes 0, 30 stays, and a left-out
    // argument counts as 0.
    EXPECT_EQ(Percentage(40), 100);
    EXPECT_EQ(Percentage(41), 0);
    EXPECT_EQ(Percentage(42), 0);
    EXPECT_EQ(Percentage(43), 30);

    // Motion 40 has a variant at index 0 to take the weight; motion 99 was not registered, so the
    // call raises.
    EXPECT_EQ(Error("chrmgr.SetMotionRandomWeight(1, 40, 0, 60)"), "no error");
    EXPECT_EQ(Error("chrmgr.SetMotionRandomWeight(1, 99, 0, 60)"), "RuntimeError: Failed to SetMotionRandomWeight");

    // The path prefix goes before the name in the log line; the local variant keeps the name as given.
    ExpectNone({"chrmgr.SetPathName('d/')", "chrmgr.LoadRaceData('none.msm')", "chrmgr.LoadLocalRaceData('x.msm')"});
    // A race file that cannot be loaded is no script error: the call still answers None and the
    // log line is the sign of the failure.
    EXPECT_NE(Log().find("Failed to load race data : d/none.msm"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Failed to load race data : x.msm"), std::string::npos) << Log();
}

TEST_F(ChrmgrModuleTest, NameAndTitleColoursRefuseSlotsOutsideTheirTables)
{
    // A copy of slots 0 to 40, to show that a refused index writes into none of them.
    std::array<D3DXCOLOR, 41> akBefore;
    for (UINT i = 0; i < akBefore.size(); ++i)
        akBefore[i] = CInstanceBase::GetIndexedNameColor(i);
    // 41 is one past the last slot, -1 one before the first, and -2**31 the lowest 32-bit integer.
    ExpectNone({"chrmgr.RegisterNameColor(41, 255, 255, 255)", "chrmgr.RegisterNameColor(-1, 255, 255, 255)",
                "chrmgr.RegisterNameColor(-2**31, 1, 1, 1)"});
    for (UINT i = 0; i < akBefore.size(); ++i)
        EXPECT_EQ(CInstanceBase::GetIndexedNameColor(i), akBefore[i]) << i;

    ExpectNone({"chrmgr.RegisterNameColor(40, 255, 0, 51)", "chrmgr.RegisterTitleColor(8, 0, 255, 0)",
                "chrmgr.RegisterTitleColor(9, 1, 2, 3)", "chrmgr.RegisterTitleColor(-1, 1, 2, 3)"});
    // Bytes are divided by 255 and alpha is set to 1: (255, 0, 51) gives (1.0, 0.0, 0.2, 1.0).
    EXPECT_EQ(CInstanceBase::GetIndexedNameColor(40), D3DXCOLOR(1.0f, 0.0f, 0.2f, 1.0f));
    EXPECT_EQ(CInstanceBase::GetIndexedTitleColor(8), D3DXCOLOR(0.0f, 1.0f, 0.0f, 1.0f));

    // The empire name mode copies the registered colours into the slots the name colour reads.
    ExpectNone({"chrmgr.RegisterNameColor(chrmgr.NAMECOLOR_MOB, 255, 0, 0)",
                "chrmgr.RegisterNameColor(chrmgr.NAMECOLOR_EMPIRE_MOB, 0, 0, 255)", "chrmgr.SetEmpireNameMode(1)"});
    // Slot 0 turns blue from the empire colour and red again with mode 0, so switching the mode
    // does not lose the registered colours.
    EXPECT_EQ(CInstanceBase::GetIndexedNameColor(0), D3DXCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
    ExpectNone({"chrmgr.SetEmpireNameMode(0)"});
    EXPECT_EQ(CInstanceBase::GetIndexedNameColor(0), D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));

    ExpectNone({"chrmgr.RegisterTitleName(3, 'Knight')"});
    ASSERT_NE(CInstanceBase::GetTitleName(3), nullptr);
    EXPECT_STREQ(CInstanceBase::GetTitleName(3), "Knight");
}

TEST_F(ChrmgrModuleTest, EffectsRegisterOnlyInsideTheRegistry)
{
    // The effect file exists, so a refusal below comes from the index and not from a failed load.
    WriteText("fx/a.tse", "BoundingSphereRadius 0\n");
    ExpectNone({"chrmgr.RegisterEffect(-1, '', 'fx/a.tse')",
                "chrmgr.RegisterEffect(chrmgr.EFFECT_EQUIP_ACCE_1, '', "
                "'fx/a.tse')",
                "chrmgr.RegisterCacheEffect(283, '', 'fx/a.tse')", "chrmgr.RegisterPointEffect(255, 'fx/a.tse')",
                "chrmgr.RegisterPointEffect(-1, 'fx/a.tse')"});
    // A refused index is turned away before the effect's data is loaded.
    EXPECT_EQ(m_effects.GetDataCount(), 0u);
    ExpectNone({"chrmgr.RegisterEffect(282, 'Bip01', 'fx/a.tse')", "chrmgr.RegisterPointEffect(254, 'fx/a.tse')"});
    EXPECT_NE(CInstanceBase::GetEffectContainer(282).dwID, 0u);
    EXPECT_EQ(CInstanceBase::GetEffectContainer(282).strBoneName, "Bip01");
    EXPECT_NE(m_characters->GetPointEffect(254), 0u);
    // The container is static and would otherwise keep the id of an effect registered by this
    // test.
    CInstanceBase::SetEffectContainer(282, "", 0);
}

TEST_F(ChrmgrModuleTest, NegativeVIDsNameTheSelectedOrTheMainInstance)
{
    // A running clock well past the emoticons' interval.
    DWORD dwNow = 0;
    platform::SetTimeSource([&dwNow] { return dwNow; });
    // The timer starts while the clock reads 0; moving the clock afterwards makes the running time
    // large.
    StartRunningTimer();
    dwNow = 100000;
    WriteText("fx/a.tse", "BoundingSphereRadius 0\n");
    ExpectNone({"chrmgr.RegisterEffect(chrmgr.EFFECT_LEVELUP, '', 'fx/a.tse')",
                "chrmgr.RegisterEffect(chrmgr.EFFECT_AFFECT + 3, '', 'fx/a.tse')"});
    CInstanceBase* pkOther = Make(8);
    ASSERT_NE(pkOther, nullptr);
    m_characters->SelectCharacterInstance(8);

    // Only a selected instance: the point effect wants the main one.
    ExpectNone({"chrmgr.ShowPointEffect(-5, 1)"});
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u);

    CInstanceBase* pkMain = Make(7, CInstanceBase::INSTANCE_TYPE_PLAYER, true);
    ASSERT_NE(pkMain, nullptr);
    // With 8 selected and 7 the main instance, the checks below can tell which of the two a
    // negative VID names.
    m_characters->SelectCharacterInstance(8);
    ExpectNone({"chrmgr.ShowPointEffect(-5, 1)", "chrmgr.ShowPointEffect(-5, 2)", "chrmgr.ShowPointEffect(99, 1)"});
    // Three calls leave one effect: VID 99 has no instance, and types 1 and 2 together add just
    // one.
    EXPECT_EQ(m_effects.GetInstanceCount(), 1u);

    ExpectNone({"chrmgr.SetAffect(-5, 3, 1)"});
    // For SetAffect a negative VID means the selected instance, unlike the point effect above.
    EXPECT_NE(pkOther->GetAffectEffect(3), 0u);
    EXPECT_EQ(pkMain->GetAffectEffect(3), 0u);
    // VID 7 is taken as given, 99 is passed over quietly, and -1 with a 0 removes the affect from
    // the selected instance 8.
    ExpectNone({"chrmgr.SetAffect(7, 3, 1)", "chrmgr.SetAffect(99, 3, 1)", "chrmgr.SetAffect(-1, 3, 0)"});
    EXPECT_NE(pkMain->GetAffectEffect(3), 0u);
    EXPECT_EQ(pkOther->GetAffectEffect(3), 0u);

    EXPECT_EQ(EvalLong("chrmgr.IsPossibleEmoticon(-1)"), 1);
    EXPECT_EQ(EvalLong("chrmgr.IsPossibleEmoticon(99)"), 0);
    EXPECT_EQ(EvalLong("chrmgr.GetPickedVID()"), -1);
    m_effects.DeleteAllInstances();
    for (UINT uType : {UINT(CInstanceBase::EFFECT_LEVELUP), UINT(CInstanceBase::EFFECT_AFFECT + 3)})
        CInstanceBase::SetEffectContainer(uType, "", 0);
    // The time source refers to the local dwNow, so it must be removed before the test returns.
    platform::SetTimeSource({});
}

TEST_F(ChrmgrModuleTest, VIDInfoOfLiveFadingAndUnknownVIDs)
{
    ASSERT_NE(Make(7), nullptr);
    ASSERT_NE(Make(9), nullptr);
    m_characters->DeleteInstanceByFade(9);
    // The position is printed for the registered instance; the other two texts end in a blank
    // where it would stand. Here -1 is looked up as a plain VID.
    EXPECT_EQ(EvalText("chrmgr.GetVIDInfo(7)"), "VID 7 (isRegistered=1, isAlive=1, isDead=0) pos=(12800, 12800)");
    EXPECT_EQ(EvalText("chrmgr.GetVIDInfo(9)"), "VID 9 (isRegistered=0, isAlive=0, isDead=1) ");
    EXPECT_EQ(EvalText("chrmgr.GetVIDInfo(-1)"), "VID -1 (isRegistered=0, isAlive=0, isDead=0) ");
}

TEST_F(ChrmgrModuleTest, TheDirectionLineToggleShowsThenHides)
{
    ExpectNone({"chrmgr.ToggleDirectionLine()"});
    EXPECT_TRUE(CActorInstance::IsShowDirectionLine());
    // The arguments are ignored: the call flips the flag whatever it is given, so two calls return
    // it to hidden.
    ExpectNone({"chrmgr.ToggleDirectionLine(1, 2)"});
    EXPECT_FALSE(CActorInstance::IsShowDirectionLine());
}
} // namespace
