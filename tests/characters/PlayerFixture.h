/*
 * Drives a real player object against fakes whose answers the test sets, with time that moves only
 * when the test advances it. SetUp installs the clock, builds the world, then the timer and the
 * player, and last hands the player a script window. Tests create characters with MakeMain and
 * MakeInstance, act on the player, and read the callbacks back with TakeCalls. The fakes are plain
 * members, so they exist before SetUp builds the player and outlive it.
 */
#pragma once
// The local player on the character test world: an injected running clock, the real frame timer, an item table,
// recording fakes of what the player calls upwards (packet sender, skill table, application values, ground items,
// guild areas) and a script game window that records every callback.
#include "actors/item/ItemManager.h"
#include "actors/item/ItemTable.h"
#include "characters/player/PlayerEventHandler.h"
#include "characters/player/PlayerSkillTable.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/characters/FakePlayerLayers.h"
#include "tests/characters/RecordingPlayerSender.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace playerstatetest
{
// Answers from maps the test fills. The number getters use operator[], so a skill without an entry
// reads as 0 and gains a zero entry.
class CFakeSkillTable : public IPlayerSkillTable
{
public:
    bool GetSkillProperties(DWORD dwSkillIndex, SPlayerSkillProperties* pProperties) override
    {
        // An unknown skill returns false and leaves the caller's struct untouched.
        auto it = skills.find(dwSkillIndex);
        if (it == skills.end())
            return false;
        *pProperties = it->second;
        return true;
    }
    bool CanUseWeaponType(DWORD, DWORD) override { return true; }
    int GetNeedSP(DWORD dwSkillIndex, float) override { return needSP[dwSkillIndex]; }
    DWORD GetTargetCount(DWORD dwSkillIndex, float) override { return targetCount[dwSkillIndex]; }
    DWORD GetMotionLoopCount(DWORD, float) override { return 1; }
    DWORD GetSkillCoolTime(DWORD dwSkillIndex, float) override { return coolTime[dwSkillIndex]; }
    WORD GetSkillMotionIndex(DWORD, int) override { return 0; }

    std::map<DWORD, SPlayerSkillProperties> skills;
    std::map<DWORD, int> needSP;
    std::map<DWORD, DWORD> targetCount;
    std::map<DWORD, DWORD> coolTime;
};

// Guild areas as squares: the first that holds the position answers.
class CFakeGuildArea : public IPlayerGuildArea
{
public:
    struct SArea
    {
        DWORD dwID;
        ULONG ulLeft, ulTop, ulRight, ulBottom;
    };
    DWORD GetGuildAreaID(ULONG ulx, ULONG uly) override
    {
        // Left and top belong to the area, right and bottom do not: with left 0 and right 100, x
        // 99 is inside and x 100 is not. Areas that share an edge therefore never both match, and
        // where areas overlap the earlier one in the vector wins.
        for (const SArea& c_rkArea : areas)
            if (ulx >= c_rkArea.ulLeft && ulx < c_rkArea.ulRight && uly >= c_rkArea.ulTop && uly < c_rkArea.ulBottom)
                return c_rkArea.dwID;
        return 0xffffffff;
    }
    std::vector<SArea> areas;
};

class PlayerFixture : public chartest::CharacterFixture
{
public:
    static constexpr DWORD c_dwPlayerRace = 0;
    static constexpr DWORD c_dwMainVID = 100;

    void SetUp() override
    {
        // The clock is installed before anything else, so the world, timer and player are all
        // built under the test's time. The lambda captures this, which is why TearDown has to
        // remove it before the fixture dies.
        platform::SetTimeSource([this] { return m_dwNow; });
        CharacterFixture::SetUp();
        m_timer = std::make_unique<CTimer>();
        m_player = std::make_unique<CPythonPlayer>();
        CPythonPlayerEventHandler::GetSingleton().Reset();
        ASSERT_TRUE(m_launcher.Create("vesk.python"));
        ASSERT_TRUE(m_launcher.RunLine(chartest::c_szRecordingGameWindow));
        python::PyObjectPtr poWindow(
            PyRun_String("window", Py_eval_input, m_launcher.GetMainDictionary(), m_launcher.GetMainDictionary()));
        m_player->SetGameWindow(poWindow.get());
    }

    void TearDown() override
    {
        // The instances return to the pool here, because the base TearDown destroys that pool. The
        // player follows while the interpreter is still up, since it was given a Python object.
        m_instances.clear();
        m_player.reset();
        m_launcher.Clear();
        CPythonPlayerEventHandler::GetSingleton().Reset();
        m_timer.reset();
        CharacterFixture::TearDown();
        platform::SetTimeSource({});
    }

    // The callbacks the game window got since the last call, as "Name(args)", e.g. "RefreshStamina()".
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        python::PyObjectPtr poCalls(PyRun_String("window.calls", Py_eval_input, m_launcher.GetMainDictionary(),
                                                 m_launcher.GetMainDictionary()));
        // A failed evaluation leaves poCalls null and the result empty. PyList_GetItem returns a
        // borrowed reference, so the item is not wrapped in a PyObjectPtr. The arguments are the
        // repr of a tuple, so a callback with the single argument 5 reads "Name(5,)".
        for (Py_ssize_t i = 0; poCalls && i < PyList_Size(poCalls.get()); ++i)
        {
            std::string strCall;
            Py_GetCodePageString(PyList_GetItem(poCalls.get(), i), &strCall);
            calls.push_back(strCall);
        }
        // Emptying the list makes the next call return only newer callbacks; the texts were copied
        // out above.
        m_launcher.RunLine("window.calls.clear()\n");
        return calls;
    }

    // A player character at the pixel position, made the main character.
    CInstanceBase* MakeMain(LONG lx = 12800, LONG ly = 12800)
    {
        CInstanceBase* pkInst = MakeInstance(c_dwMainVID, CInstanceBase::INSTANCE_TYPE_PLAYER, lx, ly);
        // SetMainInstance looks the VID up in the fake's map, so the instance has to be created
        // first.
        m_characters.SetMainInstance(c_dwMainVID);
        m_player->SetMainCharacterIndex(c_dwMainVID);
        return pkInst;
    }
    CInstanceBase* MakeInstance(DWORD dwVID, BYTE bType, LONG lx = 12800, LONG ly = 12800)
    {
        // The race is made once per test, on the first instance, and all later instances share it.
        if (!m_madeRace)
        {
            MakeRace(c_dwPlayerRace);
            m_madeRace = true;
        }
        chartest::TInstancePtr pkInst = Create(Record(bType, c_dwPlayerRace, dwVID, lx, ly));
        // ASSERT_NE cannot be used in a function that returns a value, so a refused record marks
        // the test as failed and the caller gets null.
        EXPECT_NE(pkInst, nullptr);
        CInstanceBase* pkRaw = pkInst.get();
        // The fixture owns the instance until TearDown; callers get a plain pointer and must not
        // delete it.
        m_instances.push_back(std::move(pkInst));
        return pkRaw;
    }

    // An item table entry of the type.
    void MakeItem(DWORD dwVnum, BYTE bType, BYTE bSubType = 0, DWORD dwAntiFlags = 0)
    {
        // The braces zero every field that is not set below.
        SItemTable table{};
        table.dwVnum = dwVnum;
        table.bType = bType;
        table.bSubType = bSubType;
        table.dwAntiFlags = dwAntiFlags;
        m_items.MakeItemData(dwVnum)->SetItemTableData(&table);
    }

    // The running clock and the frame timer move on together.
    void Advance(DWORD dwMilliseconds)
    {
        // The time moves before the timer steps: from 1000, Advance(500) makes the clock read 1500
        // when the timer advances. The elapsed seconds in m_app stay as they are, so a test that
        // needs them sets fElapsed itself.
        m_dwNow += dwMilliseconds;
        m_timer->Advance();
    }

    DWORD m_dwNow = 1000;
    std::unique_ptr<CTimer> m_timer;
    CItemManager m_items;
    testsupport::CRecordingPlayerSender m_sender;
    CFakeSkillTable m_skills;
    chartest::CFakePlayerApplication m_playerApp;
    chartest::CFakeGroundItems m_groundItems;
    CFakeGuildArea m_guildAreas;
    CPythonLauncher m_launcher;
    std::unique_ptr<CPythonPlayer> m_player;
    std::vector<chartest::TInstancePtr> m_instances;
    bool m_madeRace = false;
};
} // namespace playerstatetest
