// Server command lines: the splitter and its numbers, the scripts' first refusal, and the built-in commands on the
// real local player, the fake character manager's instances and the effect manager reading scripts from disk.
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"
#include "platform/window/Window.h"
#include "protocol/stream/ServerCommandWords.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/protocol/ProtocolFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Words = std::vector<std::string_view>;

// A closing quote ends a word even without a space after it, so \"ab\"cd gives two words, while a
// quote inside a word is an ordinary character. An unclosed quote and a line without words both
// return false.
TEST(ServerCommandWordsTest, SplitsAtSpacesAndKeepsQuotedPairsWhole)
{
    struct SCase
    {
        const char* c_szLine;
        bool isOk;
        // Checked on failure too: an unclosed quote after a first word returns false but leaves
        // that word in the list.
        Words words;
    };
    const SCase c_akCases[] = {
        {"a \"b c\" d", true, {"a", "b c", "d"}},
        {"  one   two  ", true, {"one", "two"}},
        {"x\ty", true, {"x\ty"}}, // only the space separates
        {"\"\" z", true, {"", "z"}},
        {"\"ab\"cd", true, {"ab", "cd"}},
        {"mid\"quote x", true, {"mid\"quote", "x"}},
        {"a \"open", false, {"a"}},
        {"", false, {}},
        {"    ", false, {}},
    };
    // The vector starts with an old word and is reused for each case, so leftovers would show if
    // the splitter did not empty it, also on lines it refuses.
    Words words{"stale"};
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szLine);
        EXPECT_EQ(SplitServerCommand(c_rkCase.c_szLine, &words), c_rkCase.isOk);
        EXPECT_EQ(words, c_rkCase.words);
    }
}

// Integers stop at the first character that is not a digit, give 0 when there are none and clamp
// to the int range.
TEST(ServerCommandWordsTest, NumbersReadTheirLeadingDigitsAndNeverOverflow)
{
    EXPECT_EQ(ServerCommandInteger("42"), 42);
    EXPECT_EQ(ServerCommandInteger("-7x"), -7);
    EXPECT_EQ(ServerCommandInteger("+3"), 3);
    EXPECT_EQ(ServerCommandInteger("abc"), 0);
    EXPECT_EQ(ServerCommandInteger(""), 0);
    EXPECT_EQ(ServerCommandInteger("99999999999999999999999"), INT_MAX);
    EXPECT_EQ(ServerCommandInteger("-99999999999999999999999"), INT_MIN);
    // The lowest int has no positive counterpart, so reading the digits as a positive int and
    // negating afterwards would overflow here.
    EXPECT_EQ(ServerCommandInteger("-2147483648"), INT_MIN);

    EXPECT_EQ(ServerCommandNumber("90"), 90.0f);
    EXPECT_EQ(ServerCommandNumber("+1.5deg"), 1.5f);
    EXPECT_EQ(ServerCommandNumber("north"), 0.0f);
    // Text without a number reads as 0, but a value that is not finite gives an empty result, so a
    // caller can tell the two apart. 1e99 belongs here because it does not fit a float.
    for (const char* c_szWord : {"nan", "inf", "-inf", "1e99"})
    {
        SCOPED_TRACE(c_szWord);
        EXPECT_FALSE(ServerCommandNumber(c_szWord).has_value());
    }
}

// SetUp creates characters under these two numbers only; the tests use others, such as 8 and 99,
// for a character that does not exist.
constexpr DWORD c_dwVID = 10;
constexpr DWORD c_dwPartnerVID = 7;

// Takes the quit message out of the queue, so each posted quit is reported once and a second call
// gives false until another is posted.
bool IsQuitPosted()
{
    MSG msg{};
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && msg.message == WM_QUIT;
}

// Puts a recording game window, a local player, an effect manager and two characters behind the
// stream, so that a command's effect can be read from whichever of them it reaches.
class ServerCommandTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        // Game records each line offered to the scripts and returns taken. It starts as False, so
        // by default a line goes on to the built-in commands.
        Exec("class Game(Recorder):\n"
             "    taken = False\n"
             "    def BINARY_ServerCommand_Run(self, line):\n"
             "        calls.append((self.name, 'Run', line))\n"
             "        return self.taken\n"
             "game = Game('game')\n"
             "parser = Game('parser')\n");
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, Object("game"));
        m_player = std::make_unique<CPythonPlayer>();
        m_effects = std::make_unique<CEffectManager>();
        for (DWORD dwVID : {c_dwVID, c_dwPartnerVID})
        {
            CInstanceBase* pkInst = CInstanceBase::New();
            pkInst->SetVirtualID(dwVID);
            kChrMgr.instances[dwVID] = pkInst;
        }
        // Drops a quit message left in this thread's queue, which would otherwise make the first
        // check in a test true.
        IsQuitPosted();
    }
    // The instances go before the pool they came from, and the base fixture, set up first, is
    // taken down last.
    void TearDown() override
    {
        m_effects.reset();
        kChrMgr.DeleteInstances();
        CInstanceBase::DestroyPool();
        m_player.reset();
        ProtocolTest::TearDown();
    }

    // Runs the line and gives the window calls it made other than the offer to the scripts.
    std::string Run(const char* c_szLine)
    {
        // Clearing first limits the result to the calls of this one line. The recorded calls stay
        // available through Calls() until the next Run.
        ClearCalls();
        stream->ServerCommand(c_szLine);
        // Slice assignment filters the list in place, so code holding the same list keeps seeing
        // it.
        Exec("calls[:] = [c for c in calls if c[1] != 'Run']");
        return Calls();
    }
    // The effect manager reads scripts from disk, so a test must write the file a command will
    // load, folders included, before running that command.
    void WriteEffect(const std::string& c_rName)
    {
        const std::filesystem::path path = dir.Path() / c_rName;
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteFile(path, "BoundingSphereRadius 10\n");
    }

    // Maps each VID to the instance made in SetUp; a VID without an entry is what the commands see
    // as a missing character.
    chartest::CFakeCharacterManager kChrMgr;
    std::unique_ptr<CPythonPlayer> m_player;
    std::unique_ptr<CEffectManager> m_effects;
};

TEST_F(ServerCommandTest, CommandsIgnoreCaseButSubCommandsDoNot)
{
    Run("QUIT");
    EXPECT_TRUE(IsQuitPosted());

    // The command word matches in any case but its sub-command only exactly, so OPEN is dropped
    // without a call while CUBE open goes through.
    EXPECT_EQ(Run("cube OPEN 3"), "[]");
    EXPECT_EQ(Run("CUBE open 3"), "[('game', 'BINARY_Cube_Open', 3)]");
    EXPECT_EQ(Run("consoleenable"), "[]");
    // The first check already removed the message from QUIT, so false here means that none of the
    // later commands posted another.
    EXPECT_FALSE(IsQuitPosted());
}

TEST_F(ServerCommandTest, AScriptThatTakesTheLineStopsTheBuiltIns)
{
    // A true result from the script ends the command there: the quit is offered, recorded and
    // never posted.
    Exec("game.taken = True");
    ClearCalls();
    stream->ServerCommand("quit");
    EXPECT_FALSE(IsQuitPosted());
    EXPECT_EQ(Calls(), "[('game', 'Run', 'quit')]");

    // A zero result leaves the line to the built-ins.
    Exec("game.taken = 0");
    stream->ServerCommand("quit");
    EXPECT_TRUE(IsQuitPosted());

    // Without a game window the parser window is asked.
    stream->ClearPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, Object("game"));
    // The parser window stands in only when there is no game window, which is why the game window
    // is cleared first.
    stream->SetServerCommandParserWindow(Object("parser"));
    Exec("parser.taken = True");
    ClearCalls();
    stream->ServerCommand("quit");
    EXPECT_FALSE(IsQuitPosted());
    EXPECT_EQ(Calls(), "[('parser', 'Run', 'quit')]");
}

TEST_F(ServerCommandTest, CallbacksGetTheirWords)
{
    struct SCase
    {
        const char* c_szLine;
        const char* c_szCalls;
    };
    // Number words reach the script as integers and the rest as strings. In the r_list line the
    // word after 9 is passed over, so the script gets 9 and '1/2/3'. An unknown acce sub-command
    // makes no call.
    const SCase c_akCases[] = {
        {"gift", "[('game', 'Gift_Show')]"},
        {"cube close", "[('game', 'BINARY_Cube_Close')]"},
        {"cube info 1 2 3", "[('game', 'BINARY_Cube_UpdateInfo', 1, 2, 3)]"},
        {"cube success 4 5", "[('game', 'BINARY_Cube_Succeed', 4, 5)]"},
        {"cube fail", "[('game', 'BINARY_Cube_Failed')]"},
        {"cube r_list 9 skipped 1/2/3", "[('game', 'BINARY_Cube_ResultList', 9, '1/2/3')]"},
        {"cube m_info 1 2 \"a b\"", "[('game', 'BINARY_Cube_MaterialInfo', 1, 2, 'a b')]"},
        {"acce open 2", "[('game', 'BINARY_Acce_Open', 2)]"},
        {"acce open_absorption 3", "[('game', 'BINARY_Acce_Abs_Open', 3)]"},
        {"acce success_absorption", "[('game', 'BINARY_Acce_Abs_Succeed')]"},
        {"acce info 1 2 3 4 5", "[('game', 'BINARY_Acce_UpdateInfo', 1, 2, 3, 4, 5)]"},
        {"acce success 6 7", "[('game', 'BINARY_Acce_Succeed', 6, 7)]"},
        {"acce close", "[('game', 'BINARY_Acce_Close')]"},
        {"acce fail", "[('game', 'BINARY_Acce_Failed')]"},
        {"acce unknown", "[]"},
        {"ObserverCount 12", "[('game', 'BINARY_BettingGuildWar_UpdateObserverCount', 12)]"},
        {"mobile_auth", "[('game', 'OnMobileAuthority')]"},
        {"messenger_auth friend", "[('game', 'OnMessengerAddFriendQuestion', 'friend')]"},
        // Server texts are in the default code page, not UTF-8.
        {"messenger_auth \xb0\xa1", "[('game', 'OnMessengerAddFriendQuestion', '\xb0\xa1')]"},
        {"setblockmode 5", "[('game', 'OnBlockMode', 5)]"},
        {"ObserverTeamInfo 1 2 3", "[]"},
        {"BettingMoney 100", "[]"},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szLine);
        EXPECT_EQ(Run(c_rkCase.c_szLine), c_rkCase.c_szCalls);
    }
    // ObserverCount both calls the window and stores its number, while BettingMoney only stores,
    // so its effect shows here and not in the table.
    EXPECT_EQ(stream->GetBettingGuildWarValue("OBSERVER_COUNT"), 12);
    EXPECT_EQ(stream->GetBettingGuildWarValue("BETTING_MONEY"), 100);
    EXPECT_EQ(CountErrors("Strange Parameter Count"), 0) << syserr.Text();
}

TEST_F(ServerCommandTest, WrongWordCountsLogAndRunNothing)
{
    struct SCase
    {
        const char* c_szLine;
        // The number expected in the log. The command word counts too, so \"cube info 1 2\" is
        // logged with 4.
        int iLogged;
    };
    const SCase c_akCases[] = {
        {"cube", 1},          {"cube open", 2},
        {"cube info 1 2", 4}, {"cube r_list 1 2", 5},
        {"acce open", 2},     {"acce info 1 2 3 4", 6},
        {"ObserverMode", 1},  {"StoneDetect 10 2", 3},
        {"BettingMoney", 1},  {"StartStaminaConsume 1", 2},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szLine);
        const std::string line = c_rkCase.c_szLine;
        EXPECT_EQ(Run(c_rkCase.c_szLine), "[]");
        // The pattern holds the complete line up to its closing bracket, so the entry for \"cube\"
        // cannot match the one for \"cube open\".
        EXPECT_EQ(CountErrors("CPythonNetworkStream::ServerCommand(c_szCommand=" + line +
                              ") - Strange Parameter Count : " + std::to_string(c_rkCase.iLogged)),
                  1)
            << syserr.Text();
    }
}

TEST_F(ServerCommandTest, PlayerFlagsFollowTheirCommands)
{
    // One command sets the player's flag and tells the game window as well.
    Run("ObserverMode 1");
    EXPECT_TRUE(m_player->IsObserverMode());
    EXPECT_EQ(Calls(), "[('game', 'BINARY_BettingGuildWar_SetObserverMode', 1)]");
    Run("ObserverMode 0");
    EXPECT_FALSE(m_player->IsObserverMode());

    // The last word becomes the player's stamina, both when consumption starts (100) and when it
    // stops (40).
    Run("StartStaminaConsume 5 100");
    EXPECT_TRUE(m_player->IsStaminaConsuming());
    EXPECT_EQ(m_player->GetStamina(), 100.0f);
    Run("StopStaminaConsume 40");
    EXPECT_FALSE(m_player->IsStaminaConsuming());
    EXPECT_EQ(m_player->GetStamina(), 40.0f);
}

TEST_F(ServerCommandTest, StoneDetectPlacesTheCompassOfTheDistanceAtTheCharacter)
{
    // Only the script for distance 2 exists on disk, so an effect can appear only if the command
    // picks this file.
    WriteEffect("quor work/effect/etc/compass/appear_middle.tse");
    kChrMgr.instances[c_dwVID]->SetPixelPosition(TPixelPosition(100.0f, 200.0f, 5.0f));

    Run("StoneDetect 10 2 90");
    // The numbers fit a heading of 540 minus the angle, modulo 360: for 90 that is 450, which
    // leaves 90.
    EXPECT_EQ(CountLog("StoneDetect [VID:10] [Distance:2] [Angle:90->90.000000]"), 1) << syserr.LogText();
    ASSERT_EQ(m_effects->GetInstanceCount(), 1u);
    const CEffectInstance* pInstance = m_effects->GetSelectedInstance();
    ASSERT_NE(pInstance, nullptr);
    const D3DXMATRIX& m = pInstance->GetGlobalMatrix();
    // The scene position: the pixel position's y negated.
    EXPECT_EQ(D3DXVECTOR3(m._41, m._42, m._43), D3DXVECTOR3(100.0f, -200.0f, 5.0f));
    // The first matrix element is the cosine of the turn, which is 0 at 90 degrees; the tolerance
    // absorbs rounding.
    EXPECT_NEAR(m._11, 0.0f, 1e-6f); // turned a quarter
    EXPECT_EQ(m_effects->GetDataCount(), 1u);

    // 5 is no known distance, so the command is logged and places nothing.
    Run("StoneDetect 10 5 90");
    EXPECT_EQ(CountErrors("CPythonNetworkStream::ServerCommand(c_szCommand=StoneDetect 10 5 90) - Strange Distance"), 1)
        << syserr.Text();
    Run("StoneDetect 99 2 90");
    EXPECT_EQ(CountErrors("CPythonNetworkStream::ServerCommand(c_szCommand=StoneDetect 99 2 90) - Not Exist Instance"),
              1);
    // The heading is a floating-point remainder, negative past 540.
    Run("StoneDetect 99 2 600.5");
    // 540 - 600.5 is -60.5, and the remainder keeps its sign. The heading is logged even though
    // character 99 does not exist.
    EXPECT_EQ(CountLog("[Angle:600->-60.500000]"), 1) << syserr.LogText();
    // An angle that is not a finite number makes no heading: the command is ignored.
    for (const char* c_szLine : {"StoneDetect 10 2 nan", "StoneDetect 10 2 inf", "StoneDetect 10 2 1e39"})
    {
        SCOPED_TRACE(c_szLine);
        Run(c_szLine);
        EXPECT_EQ(CountErrors(std::string("ServerCommand(c_szCommand=") + c_szLine + ") - Strange Angle"), 1);
    }
    // Still the one effect from the first command: none of the refused lines added another.
    EXPECT_EQ(m_effects->GetInstanceCount(), 1u);
}

TEST_F(ServerCommandTest, EmotionsActOnlyWhenEveryWordAndCharacterIsThere)
{
    // Known emotions without a VID, or with one nobody has, are ignored quietly.
    for (const char* c_szLine : {"clap", "dance3", "combo", "messenger_auth", "setblockmode", "clap 99", "joy 10"})
    {
        SCOPED_TRACE(c_szLine);
        EXPECT_EQ(Run(c_szLine), "[]");
    }
    EXPECT_EQ(syserr.Text(), "");

    CInstanceBase& rkActor = *kChrMgr.instances[c_dwVID];
    // A dual emotion closes both characters' state queues until it ends.
    Run("kiss 10 8");
    // Character 8 does not exist, so the actor's queue stays open as well: both characters must be
    // found before either is changed.
    EXPECT_TRUE(rkActor.IsStateQueueOpen());
    Run("kiss 10");
    EXPECT_TRUE(rkActor.IsStateQueueOpen());
    // Dual emotions are matched in any case, unlike the single ones in the table checked below.
    Run("KISS 10 7");
    EXPECT_FALSE(rkActor.IsStateQueueOpen());
    EXPECT_FALSE(kChrMgr.instances[c_dwPartnerVID]->IsStateQueueOpen());

    // The emotion table matches exactly; anything else is unknown, with or without a VID.
    Run("JOY 10");
    EXPECT_EQ(CountErrors("Unknown Server Command JOY 10 | JOY"), 1) << syserr.Text();
    // Without a VID, clap above stayed quiet while hop is reported, so a missing VID does not hide
    // an unknown name.
    Run("hop");
    EXPECT_EQ(CountErrors("Unknown Server Command hop | hop"), 1) << syserr.Text();
}

// A line the splitter refuses, through an open quote or for want of words, ends without a call or
// an error. When the quotes are closed, the extra word c after the name is ignored.
TEST_F(ServerCommandTest, BrokenLinesRunNothing)
{
    EXPECT_EQ(Run("messenger_auth \"a b"), "[]");
    EXPECT_EQ(Run("   "), "[]");
    EXPECT_EQ(syserr.Text(), "");
    // A quoted pair is one word.
    EXPECT_EQ(Run("messenger_auth \"a b\" c"), "[('game', 'OnMessengerAddFriendQuestion', 'a b')]");
}

TEST_F(ServerCommandTest, ComboAndMobileFlagsReachThePlayer)
{
    // The player has no combo skill slot: it says so, which shows the flag reached it.
    Run("combo 1");
    // The log line is the only trace of the flag that this player can give, so the test counts it
    // instead of reading a state.
    EXPECT_EQ(CountLog("CPythonPlayer::SetComboSkillFlag(killIndex="), 1) << syserr.LogText();
    Run("sms");
    EXPECT_TRUE(m_player->HasMobilePhoneNumber());
    // Capitals also check that this command ignores case; it takes back the flag that sms set.
    Run("NOSMS");
    EXPECT_FALSE(m_player->HasMobilePhoneNumber());
}
} // namespace
