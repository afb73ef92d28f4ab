// Module chr, from the scripts: its table, creating instances with and without a dictionary, the selected instance's
// rotation, direction and faint, the defaults without an instance, projection, race arithmetic and bad arguments.
#include "graphics/base/GraphicBase.h"
#include "graphics/screen/Screen.h"
#include "tests/characters/ChrModuleFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using chartest::ChrModuleFixture;
using ChrModuleTest = ChrModuleFixture;

// The expected string is compared whole, so adding, removing, renaming or moving a function
// changes the result. The callable filter leaves out the constants, which are checked separately
// below.
TEST_F(ChrModuleTest, RowsAndConstantsInTheirOrder)
{
    EXPECT_EQ(EvalText("' '.join(n for n, v in chr.__dict__.items() if callable(v))"),
              "Update Deform Render RenderCollision Destroy CreateInstance DeleteInstance DeleteInstanceByFade "
              "SelectInstance HasInstance Pick PickAll IsEnemy IsNPC IsGameMaster IsPartyMember GetNameByVID "
              "GetGuildID GetVirtualNumber GetInstanceType GetPixelPosition GetProjectPosition Select Unselect "
              "SetAddRenderMode SetBlendRenderMode testSetAddRenderModeRGB testSetModulateRenderModeRGB "
              "testSetAddRenderMode testSetModulateRenderMode testSetSpecularRenderMode testSetSpecularRenderMode2 "
              "testRestoreRenderMode SetRace SetArmor ChangeShape SetWeapon SetHair ChangeHair SetAcce ChangeAcce "
              "SetVirtualID SetNameString SetInstanceType MountHorse DismountHorse Hide Show Revive Die "
              "SetPixelPosition SetDirection SetRotation BlendRotation SetRotationAll GetRotation SetMotionMode "
              "SetLoopMotion BlendLoopMotion PushOnceMotion PushLoopMotion GetRace GetName GetBoundBoxOnlyXY "
              "testGetPKData testSetComboType FaintTest WeaponTraceSetTexture WeaponTraceUseAlpha "
              "WeaponTraceUseTexture MoveToDestPosition RaceToJob RaceToSex testSetRideMan Refresh LookAt "
              "AttachEffectByName AttachEffectByID SetMoveSpeed SetAttackSpeed");
    // K keeps (name, value) pairs in dictionary order and N the names alone, so N.index(name) is
    // also the position in K. Both stay defined for the checks that follow. isupper ignores digits
    // and underscores, so names such as MOTION_CHEERS_2 pass while the functions and the
    // lower-case module attributes drop out.
    ASSERT_TRUE(m_launcher.RunLine("K = [(n, v) for n, v in chr.__dict__.items() if n.isupper()]\n"
                                   "N = [n for n, v in K]\n"));
    // The total catches a constant added or lost between the samples below.
    EXPECT_EQ(EvalLong("len(K)"), 146);
    EXPECT_EQ(Repr("K[:3]"), "[('PLAYER_NAME_MAX_LEN', 12), ('MOTION_NONE', 0), ('MOTION_SPAWN', 25)]");
    // The ranges, spelled out one apart.
    EXPECT_EQ(Repr("[v for n, v in K if n.startswith('MOTION_COMBO_ATTACK_')]"), "[14, 15, 16, 17, 18, 19, 20, 21]");
    EXPECT_EQ(Repr("[v for n, v in K if n.startswith('MOTION_DANCE_')]"), "[326, 327, 328, 329, 330, 331]");
    // Paired motions come in fours, one per partner, so a step of 4 from MOTION_CHEERS_2 lands on
    // the last of each four: 308, 312, 316, 320, 324. One entry too many or too few in between
    // would shift every later sample. The + 1 makes the slice include MOTION_DIG's position.
    EXPECT_EQ(Repr("K[N.index('MOTION_CHEERS_2'):N.index('MOTION_DIG') + 1:4]"),
              "[('MOTION_CHEERS_2', 308), ('MOTION_KISS_WITH_SHAMAN', 312), ('MOTION_FRENCH_KISS_WITH_SHAMAN', 316), "
              "('MOTION_SLAP_HIT_WITH_SHAMAN', 320), ('MOTION_SLAP_HURT_WITH_SHAMAN', 324)]");
    // One group of four in full, which shows the partner order that the stride above relies on.
    EXPECT_EQ(Repr("K[N.index('MOTION_KISS_WITH_WARRIOR'):N.index('MOTION_KISS_WITH_WARRIOR') + 4]"),
              "[('MOTION_KISS_WITH_WARRIOR', 309), ('MOTION_KISS_WITH_ASSASSIN', 310), "
              "('MOTION_KISS_WITH_SURA', 311), ('MOTION_KISS_WITH_SHAMAN', 312)]");
    // Each group follows the last of the one before.
    EXPECT_EQ(Repr("[N[N.index(n) - 1] for n in ('MOTION_MODE_RESERVED', 'DIR_NORTH', 'INSTANCE_TYPE_PLAYER', "
                   "'PART_WEAPON', 'AFFECT_POISON', 'NEW_AFFECT_MALL')]"),
              "['MOTION_DIG', 'MOTION_MODE_WEDDING_DRESS', 'DIR_NORTHWEST', 'INSTANCE_TYPE_OBJECT', 'PART_ACCE', "
              "'AFFECT_CHINA_FIREWORK']");
    EXPECT_EQ(Repr("K[-1]"), "('NEW_AFFECT_DRAGON_SOUL_DECK2', 542)");
}

TEST_F(ChrModuleTest, CreateInstanceWithADictionaryMakesANamedPlayer)
{
    // Three second arguments: a usable dictionary, a dictionary whose values have the wrong types,
    // and a list of pairs. All three calls return None without raising, so the outcome has to be
    // read from the registry afterwards.
    ExpectNone({"chr.CreateInstance(7, {'x': 100, 'y': 200})",
                "chr.CreateInstance(8, {'x': 'a', 'y': 2.5, 'horse': None})", "chr.CreateInstance(9, [('x', 1)])"});
    CInstanceBase* pkInst = m_characters->GetInstancePtr(7);
    ASSERT_NE(pkInst, nullptr);
    EXPECT_TRUE(pkInst->IsPC());
    EXPECT_STREQ(pkInst->GetNameString(), "NONAME");
    // The dictionary names no shape, so 8 is the default that creation fills in, just as NONAME is
    // the default name.
    EXPECT_EQ(pkInst->GetShape(), 8u);
    TPixelPosition kPPos;
    pkInst->GetPixelPosition(&kPPos);
    EXPECT_EQ(kPPos.x, 100.0f);
    EXPECT_EQ(kPPos.y, 200.0f);
    // The script sees the same x and y that the instance holds; the slice leaves the third
    // component out of the comparison.
    EXPECT_EQ(Repr("chr.GetPixelPosition(7)[:2]"), "(100.0, 200.0)");
    EXPECT_EQ(EvalText("chr.GetNameByVID(7)"), "NONAME");

    // Values that are not integers keep their fields' defaults; a list is no dictionary.
    CInstanceBase* pkDefaulted = m_characters->GetInstancePtr(8);
    ASSERT_NE(pkDefaulted, nullptr);
    pkDefaulted->GetPixelPosition(&kPPos);
    EXPECT_EQ(kPPos.x, 0.0f);
    EXPECT_EQ(kPPos.y, 0.0f);
    // None is not an integer either, so the horse field keeps its default and nothing is mounted.
    EXPECT_FALSE(pkDefaulted->IsMountingHorse());
    // The call with the list returned None like the others, yet filed nothing under 9.
    EXPECT_FALSE(m_characters->IsRegisteredVID(9));
}

TEST_F(ChrModuleTest, CreateInstanceWithTheVIDAloneFilesAnInstanceNotSetUp)
{
    // An empty dictionary still counts as a dictionary: the instance is set up from defaults alone
    // and gets the name NONAME, unlike VID 10 below.
    ExpectNone({"chr.CreateInstance(7, {})"});
    CInstanceBase* pkInst = m_characters->GetInstancePtr(7);
    ASSERT_NE(pkInst, nullptr);
    // VID 7 is taken, so the second call must neither replace nor reset that instance: pointer and
    // name stay as they were. VID 10 is free and gets an instance whose name is still empty.
    ExpectNone({"chr.CreateInstance(7)", "chr.CreateInstance(10)"});
    EXPECT_EQ(m_characters->GetInstancePtr(7), pkInst);
    EXPECT_STREQ(pkInst->GetNameString(), "NONAME");
    EXPECT_EQ(EvalLong("chr.HasInstance(10)"), 1);
    EXPECT_EQ(EvalText("chr.GetNameByVID(10)"), "");
    // The passes take the unset instance along.
    ExpectNone({"chr.Update()", "chr.Deform()", "chr.Render()", "chr.RenderCollision()"});
    // Deleting by fade takes the instance out of the live registry at once and moves it to the
    // dead ones, where it is looked up by its own VID and not by the key it was filed under.
    ExpectNone({"chr.DeleteInstanceByFade(10)"});
    EXPECT_EQ(EvalLong("chr.HasInstance(10)"), 0);
    // Never set up, it fades under the VID the pool gave it, 0.
    EXPECT_FALSE(m_characters->IsDeadVID(10));
    EXPECT_TRUE(m_characters->IsDeadVID(0));
    // Destroy also clears instances nobody deleted, here the one under 7.
    ExpectNone({"chr.Destroy()"});
    EXPECT_EQ(EvalLong("chr.HasInstance(7)"), 0);
}

// A selection screen builds its figures row by row and never refreshes them: the body brings the race's aura, once.
TEST_F(ChrModuleTest, AFigureBuiltRowByRowCarriesItsRaceEffectOnce)
{
    // Both scripts must exist before LoadRaceData runs: the race script names the effect script
    // that the body is to carry.
    WriteText("fx/aura.tse", "BoundingSphereRadius 0\n");
    WriteText("pc/aura.tsm", "Group AttachingData\n{\nAttachingDataCount 1\nGroup AttachingData00\n{\n"
                             "AttachingDataType 2\nIsAttaching 0\nAttachingModelIndex 0\nAttachingBoneName \"\"\n"
                             "EffectScriptName \"fx/aura.tse\"\n}\n}\n");
    // GetSelectedRaceData works on the current selection, so the race has to be selected first.
    m_races->SelectRace(c_dwRace);
    ASSERT_TRUE(m_races->GetSelectedRaceData()->LoadRaceData("pc/aura.tsm"));

    // The order matters: SetRace and SetArmor take no VID and act on the selected instance. No
    // Refresh is called, so the effect counted next comes from these steps alone.
    ExpectNone({"chr.CreateInstance(5)", "chr.SelectInstance(5)", "chr.SetRace(0)", "chr.SetArmor(0)"});
    EXPECT_EQ(m_effects.GetInstanceCount(), 1u);
    // Changing armor or shape and refreshing may each attach the race's effects again; a count
    // above 1 would mean that the old one was left in place.
    ExpectNone({"chr.SetArmor(1)", "chr.ChangeShape(2)", "chr.Refresh()"});
    EXPECT_EQ(m_effects.GetInstanceCount(), 1u);
    // The same check one level down, calling the actor's refresh directly instead of going through
    // the script.
    m_characters->GetInstancePtr(5)->GetActorInstancePtr()->RefreshActorInstance();
    EXPECT_EQ(m_effects.GetInstanceCount(), 1u);
}

TEST_F(ChrModuleTest, RotationsDirectionAndFaintActOnTheSelectedInstance)
{
    CInstanceBase* pkInst = Make(7);
    ASSERT_NE(pkInst, nullptr);
    // The starting rotation is kept for comparison, so the unselected calls are tested without
    // assuming its value.
    const float c_fRotation = pkInst->GetRotation();
    // Nothing selected: nothing turns, and the getters answer their defaults.
    ExpectNone({"chr.SetDirection(chr.DIR_EAST)", "chr.SetRotation(270.0)", "chr.FaintTest()"});
    EXPECT_EQ(pkInst->GetRotation(), c_fRotation);
    EXPECT_FALSE(pkInst->GetActorInstance().IsFaint());
    EXPECT_EQ(Repr("(chr.GetRotation(), chr.GetRace(), chr.GetName(), chr.GetBoundBoxOnlyXY(), chr.testGetPKData())"),
              "(0.0, 0, 0, (0.0, 0.0, 0.0, 0.0), (0, 4))");

    // Script angles run opposite to the stored ones: 270 is stored as 360 - 270 = 90, and
    // GetRotation turns it back into 360 - 90 = 270.
    ExpectNone({"chr.SelectInstance(7)", "chr.SetRotation(270.0)"});
    EXPECT_FLOAT_EQ(pkInst->GetRotation(), 90.0f);
    EXPECT_FLOAT_EQ(float(EvalLong("int(chr.GetRotation())")), 270.0f);
    ExpectNone({"chr.BlendRotation(30.0, 0.5)"});
    // A blend takes time, so the target is read and not the current rotation. The same conversion
    // applies: 360 - 30 = 330.
    EXPECT_FLOAT_EQ(pkInst->GetActorInstance().GetTargetRotation(), 330.0f);
    ExpectNone({"chr.SetDirection(chr.DIR_EAST)"});
    EXPECT_FLOAT_EQ(pkInst->GetRotation(), 90.0f);
    // Directions are checked as stored angles: east is 90 and south is 0.
    ExpectNone({"chr.SetDirection(chr.DIR_SOUTH)"});
    EXPECT_FLOAT_EQ(pkInst->GetRotation(), 0.0f);

    // FaintTest is a toggle: the first call makes the selected instance faint, the second brings
    // it round.
    ExpectNone({"chr.FaintTest()"});
    EXPECT_TRUE(pkInst->GetActorInstance().IsFaint());
    ExpectNone({"chr.FaintTest()"});
    EXPECT_FALSE(pkInst->GetActorInstance().IsFaint());

    ExpectNone({"chr.SetNameString('Rin')", "chr.SetVirtualID(55)"});
    EXPECT_EQ(EvalText("chr.GetName()"), "Rin");
    // The registry keeps the old key.
    EXPECT_EQ(m_characters->GetInstancePtr(7), pkInst);
    // The instance itself reports the new VID, so from here on its own VID (55) and its registry
    // key (7) differ.
    EXPECT_EQ(pkInst->GetVirtualID(), 55u);
}

TEST_F(ChrModuleTest, QueriesWithoutAnInstanceGiveTheirDefaults)
{
    EXPECT_EQ(Repr("(chr.IsEnemy(99), chr.IsNPC(99), chr.IsGameMaster(99), chr.IsPartyMember(99), chr.GetGuildID(99))"),
              "(0, 0, 0, 0, 0)");
    // The missing name is the text 'None', not the None object that GetPixelPosition returns in
    // the next check.
    EXPECT_EQ(Repr("(chr.GetNameByVID(99), chr.GetVirtualNumber(99), chr.GetInstanceType(99))"), "('None', 6, 6)");
    EXPECT_EQ(Repr("(chr.GetPixelPosition(99), chr.GetProjectPosition(99, 0), chr.Pick(), chr.PickAll())"),
              "(None, (-100, -100), -1, -1)");
    ASSERT_NE(Make(7), nullptr);
    // With an instance present, the number and the type are 0, which tells a real answer from the
    // default 6.
    EXPECT_EQ(Repr("(chr.IsEnemy(7), chr.GetVirtualNumber(7), chr.GetInstanceType(7), chr.HasInstance(7))"),
              "(1, 0, 0, 1)");
}

TEST_F(ChrModuleTest, ProjectedPositionsOffTheFarPlaneAreOffTheScreen)
{
    // The near plane is 100 and the far plane 10000; the depths checked below depend on this pair.
    CGraphicBase::SetPerspective(30.0f, 800.0f / 600.0f, 100.0f, 10000.0f);
    // Looking along world +y (pixel -y) at the instance from 1000 away.
    CGraphicBase::SetPositionCamera(12800.0f, -12800.0f, 0.0f, 1000.0f, 0.0f, 0.0f);
    CInstanceBase* pkInst = Make(7);
    ASSERT_NE(pkInst, nullptr);
    // Pixel y is the negated world y, so pixel 12800 puts the instance at world -12800, the point
    // the camera looks at.
    pkInst->SetPixelPosition(TPixelPosition(12800.0f, 12800.0f, 0.0f));
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    // The expected position is computed with the same projection, at the instance's height 0 plus
    // the 50 passed by the script. The depth must be below 1, or the call would answer with the
    // off-screen pair instead.
    CScreen::ProjectPosition(12800.0f, -12800.0f, 50.0f, &fx, &fy, &fz);
    ASSERT_LT(fz, 1.0f);
    EXPECT_EQ(Repr("chr.GetProjectPosition(7, 50)"),
              "(" + std::to_string(int(fx)) + ", " + std::to_string(int(fy)) + ")");

    // 21000 away, past the far plane at 10000: the depth lies in [1, 2).
    pkInst->SetPixelPosition(TPixelPosition(12800.0f, -8200.0f, 0.0f));
    CScreen::ProjectPosition(12800.0f, 8200.0f, 0.0f, &fx, &fy, &fz);
    // Depth reaches 1 at the far plane and, with these planes, levels off near 10000 / 9900, about
    // 1.01, so it truncates to 1. The assert makes sure the case really lies past the plane before
    // the script's answer is checked.
    ASSERT_EQ(int(fz), 1) << fx << " " << fy << " " << fz;
    EXPECT_EQ(Repr("chr.GetProjectPosition(7, 0)"), "(-100, -100)");
    // Heights at both ends of 32 bits project without overflow.
    ExpectNone({"chr.GetProjectPosition(7, 2**31 - 1) and None", "chr.GetProjectPosition(7, -2**31) and None"});
}

TEST_F(ChrModuleTest, RaceArithmetic)
{
    // The job is the remainder by 4 with the sign of C++: 7 gives 3, 8 wraps to 0, and -5 gives -1
    // where Python's % would give 3. The sex does not wrap: race 0 gives 1 but race 8 gives 0, as
    // does -5.
    const struct
    {
        int iRace;
        int iJob;
        int iSex;
    } c_akCases[] = {{0, 0, 1}, {1, 1, 0}, {2, 2, 1}, {4, 0, 0}, {5, 1, 1}, {7, 3, 1}, {8, 0, 0}, {-5, -1, 0}};
    for (const auto& c_rkCase : c_akCases)
    {
        const std::string c_stRace = std::to_string(c_rkCase.iRace);
        EXPECT_EQ(EvalLong(("chr.RaceToJob(" + c_stRace + ")").c_str()), c_rkCase.iJob) << c_stRace;
        EXPECT_EQ(EvalLong(("chr.RaceToSex(" + c_stRace + ")").c_str()), c_rkCase.iSex) << c_stRace;
    }
}

TEST_F(ChrModuleTest, BadArgumentsGiveNoneExceptInTheThreeRaisingRows)
{
    // An instance exists and is selected first, so a None below comes from the bad argument and
    // not from having nothing to act on.
    ASSERT_NE(Make(7), nullptr);
    ExpectNone({"chr.SelectInstance(7)", "chr.CreateInstance('7')", "chr.DeleteInstance(None)",
                "chr.SetRotation(float('nan'))", "chr.SetRotation('a')", "chr.BlendRotation(1.0)",
                "chr.SetRotationAll(1.0, float('inf'), 0.0)", "chr.SetPixelPosition(1)", "chr.PushOnceMotion(1, 'a')",
                "chr.SetAddRenderMode(7, 1.0, 0.5)", "chr.SetBlendRenderMode(7, float('nan'))",
                "chr.testSetAddRenderMode(7, 'x')", "chr.GetProjectPosition(7)", "chr.RaceToJob('a')", "chr.IsEnemy()",
                "chr.LookAt(1)", "chr.AttachEffectByName(1, 'a')", "chr.SetMoveSpeed('x', 1)"});
    // The rejected NaN, text and infinite angles left the rotation untouched.
    EXPECT_FLOAT_EQ(m_characters->GetInstancePtr(7)->GetRotation(), 0.0f);
    // Three functions raise instead: a missing argument and a wrong type are both tried. rfind
    // with position 0 matches only at the start, so the error text has to begin with TypeError.
    for (const char* c_szCall : {"chr.MoveToDestPosition(7, 1)", "chr.MoveToDestPosition('7', 1, 2)",
                                 "chr.WeaponTraceSetTexture(1)", "chr.testSetRideMan()", "chr.testSetRideMan(1, 'a')"})
        EXPECT_EQ(Error(c_szCall).rfind("TypeError", 0), 0u) << c_szCall << " " << Error(c_szCall);
}

TEST_F(ChrModuleTest, TheRideManIsVIDOneWhileNoneIsThere)
{
    ExpectNone({"chr.testSetRideMan(12800, 12800, 0)"});
    CInstanceBase* pkRider = m_characters->GetInstancePtr(1);
    ASSERT_NE(pkRider, nullptr);
    EXPECT_TRUE(pkRider->IsPC());
    EXPECT_STREQ(pkRider->GetNameString(), "");
    // The third argument is optional. Since VID 1 now exists, the call neither replaces nor moves
    // it: x stays 12800 and does not become 100.
    ExpectNone({"chr.testSetRideMan(100, 100)"});
    EXPECT_EQ(m_characters->GetInstancePtr(1), pkRider);
    TPixelPosition kPPos;
    pkRider->GetPixelPosition(&kPPos);
    EXPECT_EQ(kPPos.x, 12800.0f);
}

TEST_F(ChrModuleTest, SelectHighlightsOnlyRacesOfTheSelectableEventType)
{
    CInstanceBase* pkInst = Make(7);
    ASSERT_NE(pkInst, nullptr);
    ExpectNone({"chr.Select(7)"});
    const D3DXCOLOR c_kBefore = pkInst->GetActorInstance().GetAddColor();
    EXPECT_NE(c_kBefore, D3DXCOLOR(0.0f, 0.3f, 0.0f, 1.0f));
    // The event type is changed after the instance was made, and the next Select already follows
    // it, so the type is looked up at selection and not stored at creation.
    m_monsters.monsters[c_dwRace].eventType = 2;
    ExpectNone({"chr.Select(7)"});
    EXPECT_EQ(pkInst->GetActorInstance().GetAddColor(), D3DXCOLOR(0.0f, 0.3f, 0.0f, 1.0f));
    // The colour is packed as 0xRRGGBB: ff gives 255 / 255 = 1, 80 gives 128 / 255, 00 gives 0,
    // and alpha is set to 1. It replaces the highlight and is not added to it.
    ExpectNone({"chr.testSetAddRenderMode(7, 0xff8000)"});
    EXPECT_EQ(pkInst->GetActorInstance().GetAddColor(), D3DXCOLOR(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
}
} // namespace
