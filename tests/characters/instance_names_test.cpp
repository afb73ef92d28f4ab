// Character names, colours and titles: the colour tables and the empire name mode, the name colour a character
// gets from the local player's point of view, alignment grades and titles, level texts, and the label's life with
// the text tails (it never outlives its character).
#include "characters/texttail/PythonTextTail.h"
#include "graphics/text/GraphicTextInstance.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/features/FakePlayer.h"
#include "tests/support/SyserrCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using chartest::CharacterFixture;
using chartest::TInstancePtr;

// SetUp hands these three races to MakeRace before each test, which is why the records below can
// name them.
constexpr DWORD c_dwNamesPlayerRace = 3;
constexpr DWORD c_dwNamesMonsterRace = 101;
constexpr DWORD c_dwHorseRace = 20101;
constexpr BYTE c_bNamesPlayer = CInstanceBase::INSTANCE_TYPE_PLAYER;

// The local player: its party by VID and the VID it says its character has.
class CNamesPartyPlayer : public testsupport::CFakePlayer
{
public:
    bool IsPartyMemberByVID(DWORD dwVID) override { return party.count(dwVID) != 0; }
    DWORD GetMainCharacterIndex() override { return dwMainIndex; }

    std::set<DWORD> party;
    // 0 stands for no announced main character. Tests set it to a VID to make the player claim a
    // main character, whether or not an instance with that VID exists.
    DWORD dwMainIndex = 0;
};

// Every registered name colour n is (n, 0, 0) in bytes, so a colour tells the slot it came from.
D3DXCOLOR SlotColor(UINT uIndex)
{
    // The highest slot the table takes is 40, so the cast to BYTE loses nothing and no two slots
    // share a colour: slot 23 gives (23, 0, 0).
    return CInstanceBase::ConvertColorBytes(BYTE(uIndex), 0, 0);
}

class InstanceNamesTest : public CharacterFixture
{
public:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        MakeRace(c_dwNamesPlayerRace);
        MakeRace(c_dwNamesMonsterRace);
        MakeRace(c_dwHorseRace);
        m_monsters.monsters[c_dwNamesMonsterRace] = {"Wild Dog", 33, 0, 0};
        // The colour table is static and outlives a test, so each test registers it again in full.
        // This comes before the name mode is set because the mode decides which registered colours
        // slots 0 to 5 show: with it off, slot 0 shows (7, 0, 0) and not its own (0, 0, 0).
        for (UINT uIndex = 0; uIndex < CInstanceBase::NAMECOLOR_NUM; ++uIndex)
            ASSERT_TRUE(CInstanceBase::RegisterNameColor(uIndex, BYTE(uIndex), 0, 0));
        // The mode is static too. Setting it here also covers a test that stopped at a failed
        // ASSERT while the mode was on.
        CInstanceBase::SetEmpireNameMode(false);
        // The label manager must exist before the first character is created, since creating one
        // already attaches its label.
        m_textTail = std::make_unique<CPythonTextTail>();
    }
    // The order matters: instances take their tails out of the label manager as they go, so the
    // pool is destroyed while m_textTail still lives, and the base fixture is torn down last. The
    // PVP keys are static and would otherwise reach the next test.
    void TearDown() override
    {
        CInstanceBase::ClearPVPKeySystem();
        CInstanceBase::DestroyPool();
        m_textTail.reset();
        CharacterFixture::TearDown();
    }

    // A failed creation is reported with EXPECT, because gtest's ASSERT macros need a function
    // returning void. The returned pointer can therefore be null after a failure.
    TInstancePtr Player(DWORD dwVID, DWORD dwEmpire, bool isMain = false)
    {
        CInstanceBase::SCreateData kData = Record(c_bNamesPlayer, c_dwNamesPlayerRace, dwVID);
        kData.m_dwEmpireID = dwEmpire;
        kData.m_isMain = isMain;
        TInstancePtr pkInst = Create(kData);
        EXPECT_TRUE(pkInst);
        return pkInst;
    }

    // Looks the label up afresh at each call and gives null when that VID has none. The label
    // belongs to the manager and a guild change remakes it, so don't keep the pointer across such
    // a change.
    const CPythonTextTail::STextTail* Label(DWORD dwVID) const { return m_textTail->FindCharacterTextTail(dwVID); }
    std::string Info() const
    {
        std::string stInfo;
        m_textTail->GetInfo(&stInfo);
        return stInfo;
    }

    CNamesPartyPlayer m_player;
    std::unique_ptr<CPythonTextTail> m_textTail;
};

TEST_F(InstanceNamesTest, ColourTablesRefuseIndexesPastTheEndAndDrawThemWhite)
{
    EXPECT_FALSE(CInstanceBase::RegisterNameColor(41, 1, 2, 3));
    // As a UINT, -1 becomes the largest value, so an upper bound check has to catch it. A check
    // made on a signed index would let it through.
    EXPECT_FALSE(CInstanceBase::RegisterNameColor(UINT(-1), 1, 2, 3)) << "a script's -1";
    // Titles have slots 0 to 8, one for each alignment grade, so 8 is the last index accepted and
    // 9 the first refused.
    EXPECT_TRUE(CInstanceBase::RegisterTitleColor(8, 255, 0, 0));
    EXPECT_FALSE(CInstanceBase::RegisterTitleColor(9, 1, 2, 3));
    EXPECT_FALSE(CInstanceBase::RegisterTitleColor(UINT(-1), 1, 2, 3));

    EXPECT_EQ(CInstanceBase::GetIndexedNameColor(40), SlotColor(40));
    // White can only be the fallback here: every registered colour has green and blue at 0.
    for (UINT uIndex : {41u, UINT(CInstanceBase::NAMECOLOR_WHITE)})
        EXPECT_EQ(CInstanceBase::GetIndexedNameColor(uIndex), D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(InstanceNamesTest, EmpireNameModeFillsTheSlotsTheChoiceReads)
{
    // Slots 0 to 5: monster, NPC, players of empire 0 to 3.
    CInstanceBase::SetEmpireNameMode(true);
    // The position is the slot read and the value is the slot whose colour it must show. Slot 3, a
    // player of empire 1, shows (17, 0, 0) with the mode on and (9, 0, 0) with it off. Slot 2,
    // empire 0, shows slot 9 in both modes.
    const UINT auOn[] = {14, 15, 9, 17, 18, 19};
    for (UINT uSlot = 0; uSlot < 6; ++uSlot)
        EXPECT_EQ(CInstanceBase::GetIndexedNameColor(uSlot), SlotColor(auOn[uSlot])) << "slot " << uSlot;

    TInstancePtr pkMonster = Create(Record(CInstanceBase::INSTANCE_TYPE_ENEMY, c_dwNamesMonsterRace, 5));
    ASSERT_TRUE(pkMonster);
    EXPECT_EQ(pkMonster->GetNameColor(), SlotColor(CInstanceBase::NAMECOLOR_EMPIRE_MOB));

    CInstanceBase::SetEmpireNameMode(false);
    const UINT auOff[] = {7, 8, 9, 9, 9, 9};
    for (UINT uSlot = 0; uSlot < 6; ++uSlot)
        EXPECT_EQ(CInstanceBase::GetIndexedNameColor(uSlot), SlotColor(auOff[uSlot])) << "slot " << uSlot;
    // The monster was created while the mode was on and nothing refreshed it, so its colour must
    // follow the table and not be fixed at creation.
    EXPECT_EQ(pkMonster->GetNameColor(), SlotColor(CInstanceBase::NAMECOLOR_MOB));
}

TEST_F(InstanceNamesTest, NameColourIndexFromTheLocalPlayersPointOfView)
{
    constexpr DWORD c_dwMainVID = 1;
    TInstancePtr pkMain = Player(c_dwMainVID, 1, true);
    ASSERT_EQ(m_characters.GetMainInstancePtr(), pkMain.get());
    // Guild 60 for the main character and 70 for the others lets a single GVG key put the two
    // sides at war.
    pkMain->ChangeGuild(60);

    enum ERelation
    {
        NONE,
        PARTY,
        PVP,
        WAR,
    };
    // Each row describes the other character, its relation to the main one and the main one's duel
    // mode. The main character is always a player of empire 1 in guild 60.
    struct SCase
    {
        const char* c_szWhat;
        BYTE bType;
        DWORD dwEmpire;
        bool isGameMaster;
        bool isPK;
        ERelation eRelation;
        DWORD dwMainDuelMode;
        bool isDuelPartner;
        // A player's plain empire colour is 2 plus the empire number, so empire 2 gives 4. With
        // duel mode 0, another empire gives 23 instead, yet a game master of empire 3 keeps 2 + 3
        // = 5. The PK flag (22) wins over party membership (24). Duel mode 1 drops the party, PVP
        // and other-empire colours, and mode 2 leaves 23 to the duel partner.
        UINT uIndex;
    } cases[] = {
        {"monster", CInstanceBase::INSTANCE_TYPE_ENEMY, 2, false, false, NONE, 0, false, 0},
        {"NPC", CInstanceBase::INSTANCE_TYPE_NPC, 2, false, false, NONE, 0, false, 1},
        {"object", CInstanceBase::INSTANCE_TYPE_OBJECT, 2, false, false, NONE, 0, false,
         CInstanceBase::NAMECOLOR_WHITE},
        {"same empire", c_bNamesPlayer, 1, false, false, NONE, 0, false, 3},
        {"no empire", c_bNamesPlayer, 0, false, false, NONE, 0, false, 2},
        {"other empire", c_bNamesPlayer, 2, false, false, NONE, 0, false, 23},
        {"game master of another empire", c_bNamesPlayer, 3, true, false, NONE, 0, false, 5},
        {"same-empire party member", c_bNamesPlayer, 1, false, false, PARTY, 0, false, 24},
        {"PK-flagged party member", c_bNamesPlayer, 1, false, true, PARTY, 0, false, 22},
        {"PVP pair", c_bNamesPlayer, 1, false, false, PVP, 0, false, 23},
        {"guild at war", c_bNamesPlayer, 1, false, false, WAR, 0, false, 23},
        {"duel mode 1, other empire", c_bNamesPlayer, 2, false, false, NONE, 1, false, 4},
        {"duel mode 1, PVP pair", c_bNamesPlayer, 1, false, false, PVP, 1, false, 3},
        {"duel mode 1, party member", c_bNamesPlayer, 1, false, false, PARTY, 1, false, 3},
        {"duel mode 2, partner", c_bNamesPlayer, 1, false, false, NONE, 2, true, 23},
        {"duel mode 2, other empire not a partner", c_bNamesPlayer, 2, false, false, NONE, 2, false, 4},
    };
    DWORD dwVID = 100;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szWhat);
        // A fresh VID for each case, starting at 101, keeps clear of the main character's 1 and of
        // labels and keys from earlier cases.
        ++dwVID;
        // Every case uses guild 70, so a war key left over from the "guild at war" row would
        // colour the rows after it.
        CInstanceBase::ClearPVPKeySystem();
        m_player.party.clear();
        pkMain->SetDuelMode(c.dwMainDuelMode);

        CInstanceBase::SCreateData kData =
            Record(c.bType, c.bType == c_bNamesPlayer ? c_dwNamesPlayerRace : c_dwNamesMonsterRace, dwVID);
        kData.m_dwEmpireID = c.dwEmpire;
        kData.m_dwGuildID = 70;
        kData.m_kAffectFlags.Set(CInstanceBase::AFFECT_GAME_MASTER, c.isGameMaster);
        kData.m_dwStateFlags = c.isPK ? CInstanceBase::STATE_PK : 0;
        // Relations are stored by VID or guild, not by instance, so they can be set before the
        // character exists.
        if (c.eRelation == PARTY)
            m_player.party.insert(dwVID);
        if (c.eRelation == PVP)
            CInstanceBase::InsertPVPKey(dwVID, c_dwMainVID);
        if (c.eRelation == WAR)
            CInstanceBase::InsertGVGKey(70, 60);
        if (c.isDuelPartner)
            CInstanceBase::InsertDUELKey(c_dwMainVID, dwVID);
        TInstancePtr pkInst = Create(kData);
        ASSERT_TRUE(pkInst);

        EXPECT_EQ(pkInst->GetNameColorIndex(), c.uIndex);
        // The label takes that colour when refreshed.
        const CPythonTextTail::STextTail* c_pkLabel = Label(dwVID);
        ASSERT_NE(c_pkLabel, nullptr);
        pkInst->RefreshTextTail();
        EXPECT_EQ(c_pkLabel->Color, CInstanceBase::GetIndexedNameColor(c.uIndex));
    }

    // The main instance itself: its own empire colour.
    pkMain->SetDuelMode(0);
    EXPECT_EQ(pkMain->GetNameColorIndex(), 3u);
}

TEST_F(InstanceNamesTest, WithoutAMainInstanceOnlyAnAnnouncedOneIsMissed)
{
    TInstancePtr pkOther = Player(5, 2);
    testsupport::SyserrCapture kSyserr;
    // The announced VID is 0, so a missing main instance is normal: the character gets its own
    // empire colour, 2 + 2 = 4, and nothing is logged.
    EXPECT_EQ(pkOther->GetNameColorIndex(), 4u) << "nobody announced: its own empire";

    m_player.dwMainIndex = 5;
    EXPECT_EQ(pkOther->GetNameColorIndex(), 4u) << "it is the announced one";
    EXPECT_FALSE(kSyserr.Has("MainInstance is NULL"));

    m_player.dwMainIndex = 9;
    // VID 9 is announced but has no instance. That is an error: it is logged, and the index falls
    // back to 2, the slot of empire 0.
    EXPECT_EQ(pkOther->GetNameColorIndex(), 2u);
    EXPECT_TRUE(kSyserr.Has("CInstanceBase::GetNameColorIndex - MainInstance is NULL"));
}

TEST_F(InstanceNamesTest, AlignmentGradeChoosesTheTitleAndItsColour)
{
    for (UINT uGrade = 0; uGrade < CInstanceBase::TITLE_NUM; ++uGrade)
    {
        // Steps of 10 give each grade its own colour, and the largest, 80 for grade 8, still fits
        // a BYTE.
        ASSERT_TRUE(CInstanceBase::RegisterTitleColor(uGrade, BYTE(10 * uGrade), 0, 0));
        CInstanceBase::RegisterTitleName(int(uGrade), ("title" + std::to_string(uGrade)).c_str());
    }
    TInstancePtr pkInst = Player(5, 1);
    // This pointer is used through the whole test, so SetAlignment has to change the title inside
    // the existing label. Remaking the label would leave the pointer dangling.
    const CPythonTextTail::STextTail* c_pkLabel = Label(5);
    ASSERT_NE(c_pkLabel, nullptr);

    struct SCase
    {
        short sAlignment;
        UINT uGrade;
        int iType;
    } cases[] = {
        {12000, 0, 0}, {11999, 1, 0}, {4000, 2, 0},  {1000, 3, 0},  {999, 4, 1},
        {0, 4, 1},     {-1, 5, 2},    {-7999, 6, 2}, {-8000, 7, 2}, {-12000, 8, 2},
    };
    // The rows sit on grade borders: 12000 is grade 0 and 11999 grade 1, -7999 is grade 6 and
    // -8000 grade 7. The type is coarser: 0 from 1000 up, 1 from 0 to 999, 2 below zero.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.sAlignment);
        pkInst->SetAlignment(c.sAlignment);
        EXPECT_EQ(pkInst->GetAlignmentGrade(), c.uGrade);
        EXPECT_EQ(pkInst->GetAlignmentType(), c.iType);
        EXPECT_EQ(pkInst->GetTitleColor(), CInstanceBase::ConvertColorBytes(BYTE(10 * c.uGrade), 0, 0));
        if (c.uGrade == CInstanceBase::TITLE_NONE_GRADE)
        {
            // This grade has a registered text like the others, yet the label must show no title.
            // The rows before it had one, so the old title has to be removed and not just left
            // unset.
            EXPECT_EQ(c_pkLabel->pTitleTextInstance, nullptr);
            continue;
        }
        ASSERT_NE(c_pkLabel->pTitleTextInstance, nullptr);
        EXPECT_EQ(c_pkLabel->pTitleTextInstance->GetValueStringReference(), "title" + std::to_string(c.uGrade));
    }

    // A grade without a title text keeps the title the label has.
    CInstanceBase::RegisterTitleName(0, "saint");
    pkInst->SetAlignment(12000);
    ASSERT_NE(c_pkLabel->pTitleTextInstance, nullptr);
    EXPECT_EQ(c_pkLabel->pTitleTextInstance->GetValueStringReference(), "saint");
}

TEST_F(InstanceNamesTest, LevelTextFormatsAndTheLabelsLevelText)
{
    // The rows test both sides of the colour borders at 9/10, 99/100 and 104/105. Level 250 shows
    // that the last colour has no upper end there, and level 0 has no format at all.
    struct SCase
    {
        DWORD dwLevel;
        const char* c_szFormat;
    } cases[] = {
        {0, nullptr},
        {1, "|cFF959697[Lv %d]|r"},
        {9, "|cFF959697[Lv %d]|r"},
        {10, "|cFFFFFFFF[Lv %d]|r"},
        {59, "|cFF0000FF[Lv %d]|r"},
        {99, "|cFFFFCC00[Lv %d]|r"},
        {100, "|cFFFF4500[Lv %d]|r"},
        {104, "|cFFFF4500[Lv %d]|r"},
        {105, "|cFFCD661D[Lv %d]|r"},
        {250, "|cFFCD661D[Lv %d]|r"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.dwLevel);
        const char* c_szFormat = CInstanceBase::GetLevelTextFormat(c.dwLevel);
        if (!c.c_szFormat)
            EXPECT_EQ(c_szFormat, nullptr);
        else
            EXPECT_STREQ(c_szFormat, c.c_szFormat);
    }

    // The label shows the level it was made with; level 0 shows none, and setting 0 later changes nothing.
    CInstanceBase::SCreateData kData = Record(c_bNamesPlayer, c_dwNamesPlayerRace, 5);
    kData.m_dwLevel = 104;
    TInstancePtr pkInst = Create(kData);
    ASSERT_TRUE(pkInst && Label(5) && Label(5)->pLevelTextInstance);
    EXPECT_EQ(Label(5)->pLevelTextInstance->GetValueStringReference(), "|cFFFF4500[Lv 104]|r");
    // Going from 104 to 105 crosses a border, so both the number and the colour code must change.
    pkInst->SetLevelText(105);
    EXPECT_EQ(Label(5)->pLevelTextInstance->GetValueStringReference(), "|cFFCD661D[Lv 105]|r");
    pkInst->SetLevelText(0);
    EXPECT_EQ(Label(5)->pLevelTextInstance->GetValueStringReference(), "|cFFCD661D[Lv 105]|r");

    // A new record replaces the old one, so the level 104 set above does not carry over.
    kData = Record(c_bNamesPlayer, c_dwNamesPlayerRace, 6);
    TInstancePtr pkNoLevel = Create(kData);
    ASSERT_TRUE(pkNoLevel && Label(6));
    EXPECT_EQ(Label(6)->pLevelTextInstance, nullptr);
}

TEST_F(InstanceNamesTest, MountedLabelSitsHundredUnitsHigher)
{
    CInstanceBase::SCreateData kData = Record(c_bNamesPlayer, c_dwNamesPlayerRace, 5);
    TInstancePtr pkWalker = Create(kData);
    // The same record is used again with only the VID and the mount changed, so a difference in
    // height can come only from the mount.
    kData.m_dwVID = 6;
    kData.m_dwMountVnum = c_dwHorseRace;
    TInstancePtr pkRider = Create(kData);
    ASSERT_TRUE(pkWalker && pkRider && pkRider->IsMountingHorse());
    ASSERT_TRUE(Label(5) && Label(6));
    EXPECT_FLOAT_EQ(Label(6)->fHeight - Label(5)->fHeight, 100.0f);
}

TEST_F(InstanceNamesTest, LabelRegistersOnceAndGuildChangeRemakesIt)
{
    TInstancePtr pkInst = Player(5, 1);
    ASSERT_TRUE(pkInst->IsTextTailAttached() && Label(5));
    EXPECT_EQ(Label(5)->pMarkInstance, nullptr);
    {
        testsupport::SyserrCapture kLog(true);
        // Creation has already attached the label, so this second call must be refused with a log
        // entry and must not register VID 5 twice.
        pkInst->AttachTextTail();
        EXPECT_NE(kLog.LogText().find("CInstanceBase::AttachTextTail - VID [5] ALREADY EXIST"), std::string::npos);
    }

    pkInst->ChangeGuild(70);
    ASSERT_NE(Label(5), nullptr);
    EXPECT_NE(Label(5)->pMarkInstance, nullptr) << "the label is made again with the guild's mark";
    EXPECT_NE(Label(5)->pGuildNameTextInstance, nullptr);

    // A label that is away (invisibility) stays away through a guild change, and comes back with the guild.
    pkInst->DetachTextTail();
    EXPECT_EQ(Label(5), nullptr);
    // Guild 0 takes the character out of its guild. If the change attached a label regardless, a
    // hidden character's name would appear.
    pkInst->ChangeGuild(0);
    EXPECT_EQ(Label(5), nullptr);
    pkInst->AttachTextTail();
    ASSERT_NE(Label(5), nullptr);
    EXPECT_EQ(Label(5)->pMarkInstance, nullptr);
}

// An invisible character (label removed) that chatted, then deleted by each of the ways an instance goes: its chat
// tail must go with it, also when its VID was changed meanwhile.
TEST_F(InstanceNamesTest, NoTailOutlivesItsCharacter)
{
    enum EEnd
    {
        DELETE,
        DESTROY_POOL,
        FADE_OUT,
    };
    // Three ends, each with and without a changed VID, make six passes. All of them use VID 5
    // again, so a tail left by one pass would also disturb the next.
    for (EEnd eEnd : {DELETE, DESTROY_POOL, FADE_OUT})
        for (bool isVIDChanged : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "end " << int(eEnd) << ", VID changed " << isVIDChanged);
            // A raw instance instead of a TInstancePtr, because each end releases it in its own
            // way and an owning pointer would delete it a second time.
            CInstanceBase* pkInst = CInstanceBase::New();
            m_characters.instances[5] = pkInst;
            ASSERT_TRUE(pkInst->Create(Record(c_bNamesPlayer, c_dwNamesPlayerRace, 5)));
            pkInst->DetachTextTail(); // what invisibility does
            m_textTail->RegisterChatTail(5, "hello");
            ASSERT_TRUE(m_textTail->IsChat(5));
            if (isVIDChanged)
                pkInst->SetVirtualID(8); // the registry key stays 5

            switch (eEnd)
            {
            case DELETE:
                CInstanceBase::Delete(pkInst);
                break;
            case DESTROY_POOL:
                CInstanceBase::DestroyPool();
                break;
            case FADE_OUT:
                // The fade-out does not release the instance, so it is deleted at the end of the
                // pass. The checks run before that, so the tails must be gone when the fade
                // starts. After the other two ends pkInst is dangling and must not be used.
                pkInst->DeleteBlendOut();
                break;
            }
            // The map holds a plain pointer, stale after two of the three ends, so it is dropped
            // before the manager runs again.
            m_characters.instances.erase(5);
            EXPECT_FALSE(m_textTail->IsChat(5));
            EXPECT_FALSE(m_textTail->IsChat(8));
            EXPECT_EQ(Label(5), nullptr);
            EXPECT_EQ(Label(8), nullptr);
            // A full round of the manager would come across any tail still tied to the deleted
            // character. The counts afterwards must all be 0.
            m_textTail->ShowAllTextTail();
            m_textTail->UpdateAllTextTail();
            m_textTail->ArrangeTextTail();
            EXPECT_NE(Info().find("ChatTail 0, ChrTail (Map 0, List 0)"), std::string::npos) << Info();
            if (eEnd == FADE_OUT)
                CInstanceBase::Delete(pkInst);
        }
}

// The fade-out removes the tails at its start: a new character under the same VID keeps its label and chat when
// the faded one is finally deleted.
TEST_F(InstanceNamesTest, FadedCharacterLeavesTheTailsOfItsSuccessorAlone)
{
    CInstanceBase* pkFading = CInstanceBase::New();
    m_characters.instances[5] = pkFading;
    ASSERT_TRUE(pkFading->Create(Record(c_bNamesPlayer, c_dwNamesPlayerRace, 5)));
    pkFading->DeleteBlendOut();
    EXPECT_EQ(Label(5), nullptr);
    // Frees key 5 for the successor while the fading instance, which still has VID 5, stays alive.
    m_characters.instances.erase(5);

    TInstancePtr pkNew = Player(5, 1);
    ASSERT_NE(Label(5), nullptr);
    m_textTail->RegisterChatTail(5, "hi");
    // Both instances have VID 5 at this point. If deletion removed tails by VID again, it would
    // take the new character's label and chat.
    CInstanceBase::Delete(pkFading);
    EXPECT_NE(Label(5), nullptr);
    EXPECT_TRUE(m_textTail->IsChat(5));
    EXPECT_TRUE(pkNew->IsTextTailAttached());
}
} // namespace
