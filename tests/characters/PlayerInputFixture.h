/*
 * Runs the inherited player code against recorded and faked surroundings, so a test can feed in
 * input and read back what the player did. Input enters through the pick and key fields of the
 * test player, which its overridden hooks hand to the base class, and time enters through Step.
 * Results leave as packets in the recording sender and as script calls on the game window; Packets
 * and Calls return them as text and empty the record. SetUp builds clock, world, races,
 * interpreter, player and main character in that order, and TearDown drops the player before the
 * interpreter.
 */
#pragma once
// The local player's input and skill use on the character test world: a main character and a few others on the
// fixture's map, a running interpreter with a game window that records every callback, the recording packet
// sender, an injected clock, and fakes of what the player asks above its floor (application values, ground items,
// skill table, chat, guild). The cursor's picks are set by the test.
#include "characters/AbstractChat.h"
#include "characters/AbstractGuild.h"
#include "characters/player/PlayerEventHandler.h"
#include "characters/player/PlayerSkillTable.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/characters/FakePlayerLayers.h"
#include "tests/characters/RecordingPlayerSender.h"
#include "tests/foundation/PythonFixture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace playertest
{
// The player with the cursor's picks and the keyboard in the test's hands.
class CTestPlayer : public CPythonPlayer
{
public:
    bool hasPickedActor = false;
    DWORD dwPickedActor = 0;
    bool hasPickedGround = false;
    D3DXVECTOR3 v3PickedGround{0.0f, 0.0f, 0.0f};
    std::set<int> pressedKeys;

    DWORD PendingType() const { return m_kPendingAction.eType; }
    // A held button or key the input step repeats each frame.
    bool IsHoldingInput() const
    {
        // Reads the player's own state flags, not pressedKeys, so putting a key into the set does
        // not by itself make this true.
        return m_isSmtMov || m_isDirMov || m_isDirKey || m_isAtkKey || m_isUp || m_isDown || m_isLeft || m_isRight;
    }
    void ReserveClickActor(DWORD dwVID) { __ReserveClickActor(dwVID); }
    DWORD ReservedVID() const { return m_dwVIDReserved; }
    DWORD ReservedRange() const { return m_dwSkillRangeReserved; }
    DWORD AutoAttackVID() const { return m_dwAutoAttackTargetVID; }
    SSkillInstance& Skill(DWORD dwSlot) { return m_aSkill[dwSlot]; }
    void SetPoint(DWORD dwType, long lValue) { m_alPoint[dwType] = lValue; }
    void SetShopOpen(bool isOpen) { m_isOpenPrivateShop = isOpen ? 1 : 0; }
    // Only the vnum of the cell changes; the rest of the item keeps its former values.
    void SetInventoryItem(WORD wCell, DWORD dwVnum) { m_aInventoryItem[wCell].vnum = dwVnum; }
    void NameMe(const char* c_szName) { m_stName = c_szName; }
    float KeyDirection(bool isLeft, bool isRight, bool isUp, bool isDown)
    {
        // The -1 stays as the result if the call leaves its output unwritten.
        float fDirRot = -1.0f;
        NEW_GetMultiKeyDirRotation(isLeft, isRight, isUp, isDown, &fDirRot);
        return fDirRot;
    }
    void MapSkill(DWORD dwSlot, DWORD dwSkillIndex, int iLevel)
    {
        // Slot and dictionary must agree, since one leads from slot to skill and the other from
        // skill to slot. Mapping the same skill to a second slot moves the dictionary entry there,
        // while the first slot keeps its index.
        m_aSkill[dwSlot].dwIndex = dwSkillIndex;
        m_aSkill[dwSlot].iLevel = iLevel;
        m_aSkill[dwSlot].fcurEfficientPercentage = 1.0f;
        m_skillSlotDict[dwSkillIndex] = dwSlot;
    }

protected:
    bool __GetPickedActorID(DWORD* pdwVID) override
    {
        // Without a pick the caller's variable is left untouched, so only the return value tells
        // whether it holds a VID.
        if (hasPickedActor)
            *pdwVID = dwPickedActor;
        return hasPickedActor;
    }
    bool __GetPickedGroundPosition(D3DXVECTOR3* pv3Position) override
    {
        if (hasPickedGround)
            *pv3Position = v3PickedGround;
        return hasPickedGround;
    }
    bool __IsKeyPressed(int iKey) override { return pressedKeys.count(iKey) != 0; }
};

// Answers skill questions from a map the test fills. The numeric getters index that map, so a
// skill not yet in it gets an entry with the defaults below, for example a cost of 10 SP.
class CFakeSkillTable : public IPlayerSkillTable
{
public:
    struct SSkill
    {
        SPlayerSkillProperties kProperties;
        int iNeedSP = 10;
        DWORD dwTargetCount = 0;
        DWORD dwCoolTime = 10;
        DWORD dwLoopCount = 1;
        WORD wMotionIndex = 1;
    };

    bool GetSkillProperties(DWORD dwSkillIndex, SPlayerSkillProperties* pProperties) override
    {
        // Uses find, not indexing, so asking for an unknown skill returns false, adds no entry and
        // leaves the output alone.
        auto it = skills.find(dwSkillIndex);
        if (it == skills.end())
            return false;
        *pProperties = it->second.kProperties;
        return true;
    }
    // Every weapon fits every skill here, so a refused skill has some other cause.
    bool CanUseWeaponType(DWORD, DWORD) override { return true; }
    int GetNeedSP(DWORD dwSkillIndex, float) override { return skills[dwSkillIndex].iNeedSP; }
    DWORD GetTargetCount(DWORD dwSkillIndex, float) override { return skills[dwSkillIndex].dwTargetCount; }
    DWORD GetMotionLoopCount(DWORD dwSkillIndex, float) override { return skills[dwSkillIndex].dwLoopCount; }
    DWORD GetSkillCoolTime(DWORD dwSkillIndex, float) override { return skills[dwSkillIndex].dwCoolTime; }
    WORD GetSkillMotionIndex(DWORD dwSkillIndex, int) override { return skills[dwSkillIndex].wMotionIndex; }

    std::map<DWORD, SSkill> skills;
};

class CFakeChat : public IAbstractChat
{
public:
    void AppendChat(int iType, const char* c_szChat) override
    {
        // Type and text share one line: type 1 with "hi" is kept as "1 hi".
        lines.push_back(std::to_string(iType) + " " + c_szChat);
    }
    std::vector<std::string> lines;
};

class CFakeGuild : public IAbstractGuild
{
public:
    // No guild has a name here, and the output string is not written.
    bool GetGuildName(DWORD, std::string*) const override { return false; }
    bool HasEnemyGuild() const override { return hasEnemy; }
    bool hasEnemy = false;
};

class PlayerInputFixture : public chartest::CharacterFixture
{
public:
    static constexpr DWORD c_dwMainVID = 1;
    static constexpr DWORD c_dwPlayerRace = 0;
    static constexpr DWORD c_dwMonsterRace = 101;
    static constexpr DWORD c_dwNPCRace = 20300;
    static constexpr LONG c_lX = 12800;
    static constexpr LONG c_lY = 12800;

    void SetUp() override
    {
        // A wide screen with the mouse at its centre, no cursor mode.
        m_application.lMouseX = 800;
        m_application.lMouseY = 450;
        m_application.lWidth = 1600;
        m_application.lHeight = 900;
        m_application.iCursorMode = 0;
        CharacterFixture::SetUp();
        // The lambda holds this fixture's address, so TearDown has to replace it before the
        // fixture is gone. It is installed before the timer is made, so a timer reading this
        // source starts from m_dwNow.
        platform::SetTimeSource([this] { return m_dwNow; });
        m_timer = std::make_unique<CTimer>();
        // Throttles and event handler belong to the process, not to this fixture; without the
        // resets one test's state would carry over into the next.
        CPythonPlayer::ResetInputThrottles();
        CPythonPlayerEventHandler::GetSingleton().Reset();

        // Virtual, so a derived fixture can put another world under the same characters.
        LoadWorld();
        const std::vector<WORD> motions = {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_SPAWN, MOTION_DEAD};
        // Bodies with hit spheres: the click and attack distances reach them.
        MakeBodyRace(c_dwPlayerRace, motions);
        MakeBodyRace(c_dwMonsterRace, motions);
        MakeBodyRace(c_dwNPCRace, motions);

        ASSERT_TRUE(m_launcher.Create("vesk.python"));
        python::InitializeModules();
        ASSERT_TRUE(m_launcher.RunLine(chartest::c_szRecordingGameWindow));
        // This pointer ends with SetUp; the script's own name "window" stays, and Calls reads the
        // record through it later.
        python::PyObjectPtr poWindow(m_eval.Eval("window"));
        m_player = std::make_unique<CTestPlayer>();
        m_player->SetGameWindow(poWindow.get());

        m_pkMain = Make(c_dwMainVID, CInstanceBase::INSTANCE_TYPE_PLAYER, c_dwPlayerRace, c_lX, c_lY);
        ASSERT_TRUE(m_pkMain);
        // The instance has to exist under its VID before the manager and then the player are told
        // that it is the main one.
        m_characters.SetMainInstance(c_dwMainVID);
        m_player->SetMainCharacterIndex(c_dwMainVID);
        m_player->NameMe("hero");
    }

    void TearDown() override
    {
        // The player goes first because it was given a window object that belongs to the
        // interpreter. The characters follow while the world they stand in still exists, and the
        // base fixture comes last. The resets also work on empty pointers, which matters when
        // SetUp stopped at an ASSERT, since GoogleTest still calls TearDown then.
        m_player.reset();
        m_launcher.Clear();
        m_others.clear();
        m_pkMain.reset();
        m_timer.reset();
        platform::SetTimeSource({});
        CharacterFixture::TearDown();
    }

    virtual void LoadWorld() { LoadMap(); }

    chartest::TInstancePtr Make(DWORD dwVID, BYTE bType, DWORD dwRace, LONG lx, LONG ly, const char* c_szName = "name")
    {
        // Record takes type and race before the VID, unlike this method's own parameters.
        CInstanceBase::SCreateData kData = Record(bType, dwRace, dwVID, lx, ly);
        kData.m_stName = c_szName;
        chartest::TInstancePtr pkInst = Create(kData);
        // A failed creation comes back as an empty pointer, which the caller has to check.
        if (pkInst)
            Place(*pkInst, float(lx), float(ly));
        return pkInst;
    }
    // Puts the character there with its hit spheres.
    static void Place(CInstanceBase& rkInst, float fx, float fy)
    {
        // Only x and y change; the character keeps the height it had.
        rkInst.SetPixelPosition(TPixelPosition(fx, fy, rkInst.GetPixelPositionRef().z));
        rkInst.Transform();
        rkInst.GetActorInstancePtr()->UpdateAdvancingPointInstance();
    }
    // Another character, kept until the test ends.
    CInstanceBase& Other(DWORD dwVID, BYTE bType, DWORD dwRace, LONG lx, LONG ly, const char* c_szName = "name")
    {
        // The vector holds pointers, so when it grows the characters stay where they are and
        // references returned earlier remain valid.
        m_others.push_back(Make(dwVID, bType, dwRace, lx, ly, c_szName));
        EXPECT_TRUE(m_others.back());
        return *m_others.back();
    }
    CInstanceBase& Monster(DWORD dwVID, LONG lx, LONG ly)
    {
        return Other(dwVID, CInstanceBase::INSTANCE_TYPE_ENEMY, c_dwMonsterRace, lx, ly);
    }

    // The running clock moves, and the frame clock with it.
    void Step(DWORD dwMilliseconds)
    {
        // The clock moves before the timer advances, so the timer sees the new time: the first
        // Step(50) takes it from 100000 to 100050.
        m_dwNow += dwMilliseconds;
        m_timer->Advance();
    }

    // The game window's callbacks so far, "Name(args)" joined by "|"; the record is emptied.
    std::string Calls()
    {
        std::string strCalls = m_eval.EvalText("'|'.join(window.calls)");
        m_launcher.RunLine("window.calls.clear()");
        return strCalls;
    }

    // The packets so far as "Name a b", joined by "|"; the record is emptied.
    std::string Packets()
    {
        std::string strPackets;
        // Float arguments are left out, so positions and rotations must be read from
        // m_sender.calls before this empties it. A skill 5 used on VID 2 reads "UseSkill 5 2", and
        // a chat of type 0 saying "hi" reads "Chat 0 hi".
        for (const auto& c_rkCall : m_sender.calls)
        {
            if (!strPackets.empty())
                strPackets += "|";
            strPackets += c_rkCall.strName;
            for (long long llArg : c_rkCall.alArgs)
                strPackets += " " + std::to_string(llArg);
            if (!c_rkCall.strText.empty())
                strPackets += " " + c_rkCall.strText;
        }
        m_sender.Reset();
        return strPackets;
    }

    // In milliseconds. The time source reads this member at each call, so a change shows at once.
    DWORD m_dwNow = 100000;
    std::unique_ptr<CTimer> m_timer;
    CPythonLauncher m_launcher;
    // Built from m_launcher, so it must stay declared after it.
    testsupport::ScriptEval m_eval{m_launcher};
    testsupport::CRecordingPlayerSender m_sender;
    chartest::CFakePlayerApplication m_application;
    chartest::CFakeGroundItems m_groundItems;
    CFakeSkillTable m_skillTable;
    CFakeChat m_chat;
    CFakeGuild m_guild;
    // Declared after the sender and the fakes, so it is destroyed before them.
    std::unique_ptr<CTestPlayer> m_player;
    chartest::TInstancePtr m_pkMain;
    std::vector<chartest::TInstancePtr> m_others;
};
} // namespace playertest
