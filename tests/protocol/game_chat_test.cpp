// Chat, whispers and the friend list over the game phase: what reaches the chat log, the tail over the speaker and
// the game window; emoticon texts, the empire scrambling and the insult mask; the player's requests and the net rows.
#include "characters/AbstractChat.h"
#include "characters/instance/InstanceBase.h"
#include "characters/texttail/ChatLineScene.h"
#include "characters/texttail/PythonTextTail.h"
#include "features/messenger/PythonMessenger.h"
#include "foundation/python/PythonModules.h"
#include "foundation/timer/Timer.h"
#include "graphics/text/GraphicTextInstance.h"
#include "platform/Clock.h"
#include "protocol/module/NetModule.h"
#include "protocol/stream/LanguageConvertTable.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using chartest::CFakeCharacterManager;
using testsupport::Bytes;
using testsupport::Cat;

// The byte 44 is a whole ping packet by itself, so texts and bodies filled with it expose a
// receiver that stops too early: every byte left over would be answered with another pong.
constexpr uint8_t c_byChatPing = 44;
constexpr DWORD c_dwChatMainVID = 100; // a player of empire 1
constexpr DWORD c_dwBobVID = 200;      // a player of empire 2
constexpr DWORD c_dwWolfVID = 300;     // a monster
constexpr DWORD c_dwGuardVID = 400;    // an NPC of empire 2

// Stands in for the chat window and keeps each line as its type, a space and the text, so one
// string comparison checks both. A line of type 6 saying HEY becomes "6 HEY".
class CChatLog : public IAbstractChat
{
public:
    void AppendChat(int iType, const char* c_szChat) override
    {
        lines.push_back(std::to_string(iType) + " " + c_szChat);
    }
    std::vector<std::string> lines;
};

// Writes the size of the whole packet, header included, into bytes 1 and 2, low byte first. The
// packet needs at least three bytes already and at most 65,535 in total. A chat with 1,025 bytes
// of text is 9 + 1025 = 1034 bytes, written as 10 and 4.
void SetLength(Bytes* pPacket)
{
    (*pPacket)[1] = uint8_t(pPacket->size());
    (*pPacket)[2] = uint8_t(pPacket->size() >> 8);
}

// Takes the head by value, so one head can serve several expected records. Whatever length the
// head carried is replaced at the end, which is why callers leave it zero.
Bytes Append(Bytes packet, std::string_view text, bool isTerminated = true)
{
    packet.insert(packet.end(), text.begin(), text.end());
    if (isTerminated)
        packet.push_back(0);
    SetLength(&packet);
    return packet;
}

// Builds a nine-byte head, with the VID in bytes 4 to 7 low byte first, then the text and its
// closing zero. Chat(0, 200, "hi") is 9 + 2 + 1 = 12 bytes long.
Bytes Chat(uint8_t byType, DWORD dwVID, std::string_view text)
{
    return Append({4, 0, 0, byType, uint8_t(dwVID), uint8_t(dwVID >> 8), uint8_t(dwVID >> 16), uint8_t(dwVID >> 24), 0},
                  text);
}

// The head is 29 bytes: header, two length bytes, type, and a name field of 25 bytes from offset
// 4. Shorter names are padded with zeros; a name over 25 bytes would be copied past the end of the
// vector.
Bytes WhisperHead(uint8_t byType, std::string_view name)
{
    Bytes packet(29, 0);
    packet[0] = 34;
    packet[3] = byType;
    std::copy(name.begin(), name.end(), packet.begin() + 4);
    return packet;
}

// The closing zero counts as text on the wire, so 512 characters given here make a text of 513
// bytes.
Bytes Whisper(uint8_t byType, std::string_view name, std::string_view text)
{
    return Append(WhisperHead(byType, name), text);
}

// The head of a client whisper (19) or mobile message (107) to the name.
Bytes WhisperRequestHead(uint8_t byHeader, std::string_view name)
{
    // A request carries no type byte, so its name field starts at offset 3, one earlier than in a
    // received whisper: 3 + 25 = 28 bytes. The length stays zero until Append sets it.
    Bytes packet(28, 0);
    packet[0] = byHeader;
    std::copy(name.begin(), name.end(), packet.begin() + 3);
    return packet;
}

// The body must already be laid out as the sub-header wants it, since nothing is added between the
// sub-header and the body.
Bytes Messenger(uint8_t bySubHeader, const Bytes& c_rBody)
{
    Bytes packet{74, 0, 0, bySubHeader};
    packet.insert(packet.end(), c_rBody.begin(), c_rBody.end());
    SetLength(&packet);
    return packet;
}

// A messenger name record: its length, then the name.
Bytes Name(std::string_view name)
{
    // The length takes one byte and no zero follows the name, so a reader has only this count to
    // find the next record. Names here must stay under 256 bytes.
    Bytes record{uint8_t(name.size())};
    record.insert(record.end(), name.begin(), name.end());
    return record;
}

// Capitals and small letters reversed (A->Z, b->y); the double-byte pairs unused here.
Bytes ChatReversingTable()
{
    // The first 26 entries map the capitals and the next 26 the small letters; the rest stay zero.
    // 'H' is entry 7 and gives 'Z' - 7 = 'S'; 'i' is entry 34 and gives 'z' - 8 = 'r'.
    Bytes table(CLanguageConvertTable::c_uFileSize, 0);
    for (size_t i = 0; i < 26; ++i)
    {
        table[i] = uint8_t('Z' - i);
        table[26 + i] = uint8_t('z' - i);
    }
    return table;
}

// Sets the reader, a player of empire 1, among a player and an NPC of empire 2 and a monster,
// which gives the tests each kind of speaker they tell apart. The fakes and the text tails are
// members, so each test gets new ones.
class GameChatTest : public testsupport::ProtocolTest
{
protected:
    // Runs once, before the first SetUp, so the net module is registered by the time a script
    // imports it.
    static void SetUpTestSuite() { RegisterNetModule(); }

    void SetUp() override
    {
        ProtocolTest::SetUp();
        Exec("game = Recorder('game')\n"
             "msg = Recorder('msg')\n");
        // Both recorders write into the one list that Calls() returns, each entry starting with
        // the recorder's name, so the order between window and messenger calls can be checked too.
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, Object("game"));
        kMessenger.SetMessengerHandler(Object("msg"));
        Add(c_dwChatMainVID, CActorInstance::TYPE_PC, 1);
        Add(c_dwBobVID, CActorInstance::TYPE_PC, 2);
        Add(c_dwWolfVID, CActorInstance::TYPE_ENEMY, 0);
        Add(c_dwGuardVID, CActorInstance::TYPE_NPC, 2);
        // The reader's empire comes from this instance; chat is scrambled by comparing it with the
        // speaker's.
        kChrMgr.pkMain = kChrMgr.instances[c_dwChatMainVID];
        stream->SetGamePhase();
        stream->OnProcess(); // serves the phase's own refresh
        // Entering the phase makes window calls of its own. They are dropped last, after
        // OnProcess, so a test that expects "[]" sees only what its own packets caused.
        ClearCalls();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT leaves its clock installed, and that clock refers
        // to a local variable of the test. The clock and the language mode outlive the fixture, so
        // both are put back here for the next test.
        platform::SetTimeSource({});
        CPythonNetworkStream::SetEmpireLanguageMode(1);
        kTextTail.Clear();
        // The instances came from the pool, so they are given back before the pool is destroyed.
        kChrMgr.DeleteInstances();
        CInstanceBase::DestroyPool();
        ProtocolTest::TearDown();
    }
    // The manager's map holds the instance from here on, and TearDown releases it through that
    // map. Each VID must be added once only: a second Add would overwrite the first pointer and
    // leave that instance out of the cleanup.
    void Add(DWORD dwVID, int iType, DWORD dwEmpire)
    {
        CInstanceBase* pkInst = CInstanceBase::New();
        pkInst->SetVirtualID(dwVID);
        pkInst->SetInstanceType(iType);
        pkInst->SetEmpireID(dwEmpire);
        kChrMgr.instances[dwVID] = pkInst;
    }
    // The text over the speaker, or "(none)".
    std::string Tail(DWORD dwVID) const
    {
        // No tail and an empty tail are different results: "Bob:" leaves a tail with the text "",
        // while a shout leaves none at all.
        const CPythonTextTail::STextTail* pkTail = kTextTail.FindChatTail(dwVID);
        return pkTail ? pkTail->pTextInstance->GetValueStringReference() : "(none)";
    }

    CFakeCharacterManager kChrMgr;
    CChatLog kChatLog;
    CPythonMessenger kMessenger;
    CPythonTextTail kTextTail;
};

TEST_F(GameChatTest, EachHeaderIsTakenWholeThenAPingGivesOnePong)
{
    // Round brackets give twenty bytes of 44; braces would give two bytes, 20 and 44. In ASCII 44
    // is ',', so the long comma texts in the cases are ping bytes as well.
    const Bytes c_abPings(20, c_byChatPing);
    const std::string c_strPings(20, char(c_byChatPing));
    struct SCase
    {
        const char* c_szName;
        Bytes packet;
        const char* c_szError; // the line the packet logs, if any
    };
    // The limits are tried from both sides. A chat text of 1,024 bytes passes and 1,025 is logged
    // and skipped; 512 commas and a zero make a whisper text of 513, one too many. In the list
    // past its end, Ann's record is whole, then state 1, length 20 and two bytes remain, hence the
    // 4 bytes in the message.
    const SCase c_akCases[] = {
        {"chat head only", {4, 9, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"chat with text", Chat(1, 0, c_strPings), nullptr},
        {"chat text unterminated", Append(Bytes{4, 0, 0, 0, 0, 0, 0, 0, 0}, c_strPings, false), nullptr},
        {"chat text of 1,024", Append(Bytes{4, 0, 0, 1, 0, 0, 0, 0, 0}, std::string(1024, ','), false), nullptr},
        {"chat text of 1,025", Append(Bytes{4, 0, 0, 1, 0, 0, 0, 0, 0}, std::string(1025, ','), false),
         "RecvChatPacket - text of 1025 bytes is longer than 1024: ignored"},
        {"whisper head only", Append(WhisperHead(0, ""), "", false), nullptr},
        {"whisper with text", Whisper(0, "Ann", c_strPings), nullptr},
        {"whisper text of 513", Whisper(0, "Ann", std::string(512, ',')),
         "RecvWhisperPacket - text of 513 bytes is longer than 512: ignored"},
        {"messenger empty list", Messenger(0, {}), nullptr},
        {"messenger list past its end", Messenger(0, Cat({{1}, Name("Ann"), {1, 20, c_byChatPing, c_byChatPing}})),
         "RecvMessengerPacket - list: 4 bytes after the last whole record: ignored"},
        {"messenger login without a name", Messenger(1, {}), "name cut off by the packet's end"},
        {"messenger login past its end", Messenger(1, {24, c_byChatPing, c_byChatPing}),
         "name cut off by the packet's end"},
        {"messenger name of 25", Messenger(2, Name(std::string(25, 'n'))), "name longer than 24 bytes"},
        {"messenger mobile without state", Messenger(4, {}), "mobile state missing"},
        {"messenger unknown sub-header", Messenger(3, c_abPings), nullptr},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szName);
        // Errors add up over the loop and two cases log the same line, so each case looks at the
        // rise and not at the total.
        const int c_iErrorsBefore = c_rkCase.c_szError ? CountErrors(c_rkCase.c_szError) : 0;
        ExpectReadExactly(c_rkCase.packet);
        if (c_rkCase.c_szError)
            EXPECT_EQ(CountErrors(c_rkCase.c_szError), c_iErrorsBefore + 1) << ErrorLog();
    }
    // A packet skipped as unknown could still be consumed to the right length, so this makes sure
    // that every header reached a receiver.
    EXPECT_EQ(CountErrors("does not handle this header"), 0) << ErrorLog();
}

TEST_F(GameChatTest, WhereEachLineIsShown)
{
    // Registered before the cases run, because the last one needs its text to be recognised.
    stream->RegisterEmoticonString("(wave)");
    struct SCase
    {
        const char* c_szName;
        Bytes packet;
        DWORD dwVID;
        std::string tail;   // over the speaker
        std::string logged; // in the chat log
        std::string calls;  // of the game window
    };
    // The bubble gets the part after the name while the log keeps the whole line: "Bob : hello"
    // shows "hello". An info line over a monster keeps its name even in the bubble. The monster's
    // lines are never logged here, and neither is a line from a VID without an instance.
    const SCase c_akCases[] = {
        {"a player talks", Chat(0, c_dwBobVID, "Bob : hello"), c_dwBobVID, "hello", "0 Bob : hello", "[]"},
        // A shout is logged but not shown above the player.
        {"a player shouts", Chat(6, c_dwBobVID, "Bob : HEY"), c_dwBobVID, "(none)", "6 Bob : HEY", "[]"},
        {"a monster talks", Chat(0, c_dwWolfVID, "Wolf : grr"), c_dwWolfVID, "grr", "", "[]"},
        {"an info line over a monster", Chat(1, c_dwWolfVID, "Wolf : x"), c_dwWolfVID, "Wolf : x", "", "[]"},
        // Ending in its first ':', the line has an empty message.
        {"a line ending in ':'", Chat(0, c_dwBobVID, "Bob:"), c_dwBobVID, "", "0 Bob:", "[]"},
        {"no ':'", Chat(0, c_dwBobVID, "plain"), c_dwBobVID, "plain", "0 plain", "[]"},
        {"an unknown speaker", Chat(0, 999, "Who : hi"), 999, "(none)", "", "[]"},
        {"a tip", Chat(2, 0, "Server : tip"), 0, "(none)", "2 Server : tip",
         "[('game', 'BINARY_SetTipMessage', 'Server : tip')]"},
        {"a big notice", Chat(8, 0, "BIG"), 0, "(none)", "8 BIG", "[('game', 'BINARY_SetBigMessage', 'BIG')]"},
        {"a type past the last", Chat(9, 0, "nine"), 0, "(none)", "", "[]"},
        {"a server command", Chat(5, 0, "cube OPEN"), 0, "(none)", "",
         "[('game', 'BINARY_ServerCommand_Run', 'cube OPEN')]"},
        // An emoticon's text shows the emoticon instead, and is not logged.
        {"a player's emoticon", Chat(0, c_dwBobVID, "Bob : (wave)"), c_dwBobVID, "(none)", "", "[]"},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szName);
        // Bob speaks in several cases in a row. Without this, the "hello" bubble of the first
        // would still be found in the shout case, which expects none.
        kTextTail.Clear();
        kChatLog.lines.clear();
        ClearCalls();
        Run(c_rkCase.packet);
        EXPECT_EQ(Tail(c_rkCase.dwVID), c_rkCase.tail);
        // An empty expectation means that no line was appended, not that an empty one was.
        EXPECT_EQ(kChatLog.lines,
                  c_rkCase.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c_rkCase.logged});
        EXPECT_EQ(Calls(), c_rkCase.calls);
    }
}

// The screenshots' record takes a bubble's line from the chat packet's handler, as it is handed to the bubble: a
// bubble drawn with another text then fails the picture checks.
TEST_F(GameChatTest, TheScreenshotsRecordKeepsTheLineEachBubbleWasGiven)
{
    // Keeping the lines is off until asked for and is not part of the fixture, so the test
    // switches it off again itself.
    KeepSceneChatLines(true);
    Run(Chat(0, c_dwBobVID, "Bob : hello"));
    Run(Chat(0, c_dwWolfVID, "Wolf : grr"));
    // Sent after Bob's "hello" on purpose: if a shout were kept, it would replace that line and
    // the check below would find HEY.
    Run(Chat(6, c_dwBobVID, "Bob : HEY")); // a shout shows no bubble
    // The pointer is read on the next line, so a missing line has to end the test here.
    ASSERT_NE(FindSceneChatLine(c_dwBobVID), nullptr);
    EXPECT_EQ(*FindSceneChatLine(c_dwBobVID), "hello");
    ASSERT_NE(FindSceneChatLine(c_dwWolfVID), nullptr);
    EXPECT_EQ(*FindSceneChatLine(c_dwWolfVID), "grr");
    // Not asked: nothing kept.
    KeepSceneChatLines(false);
    Run(Chat(0, c_dwBobVID, "Bob : again"));
    // The "hello" kept for Bob earlier is gone as well, so switching off does more than ignore new
    // lines.
    EXPECT_EQ(FindSceneChatLine(c_dwBobVID), nullptr);
}

TEST_F(GameChatTest, AMonstersEmoticonTextShowsTheEmoticonUnlogged)
{
    // The wolf says the last of the four, so the search has to go past the first entries to find
    // it.
    for (const char* c_szText : {"(e0)", "(e1)", "(e2)", "(e3)"})
        stream->RegisterEmoticonString(c_szText);
    // A clock well past the running clock's start, moved by the test.
    const DWORD c_dwBase = timeGetTime() - GetRunningMSec();
    DWORD dwNow = c_dwBase + 5000;
    // The variable is captured by reference, so adding to it moves the clock without installing a
    // new one. The source must be reset before the variable goes out of scope.
    platform::SetTimeSource([&dwNow] { return dwNow; });
    CInstanceBase* pkWolf = kChrMgr.instances[c_dwWolfVID];
    // The emoticon's time is what tells it was shown: another one is refused for a second.
    ASSERT_TRUE(pkWolf->IsPossibleEmoticon());
    Run(Chat(0, c_dwWolfVID, "Wolf : (e3)"));
    EXPECT_FALSE(pkWolf->IsPossibleEmoticon());
    // Exactly 1,000 ms is enough: the limit itself already allows the next emoticon.
    dwNow += 1000;
    EXPECT_TRUE(pkWolf->IsPossibleEmoticon());
    platform::SetTimeSource({});
    EXPECT_EQ(Tail(c_dwWolfVID), "(none)");
    EXPECT_TRUE(kChatLog.lines.empty());

    // The whole message must match: a longer text is chat.
    Run(Chat(0, c_dwWolfVID, "Wolf : (e3)!"));
    EXPECT_EQ(Tail(c_dwWolfVID), "(e3)!");
}

TEST_F(GameChatTest, ChatFromAnotherEmpireIsScrambledLetterByLetter)
{
    // The speaker is of empire 2, so the table is loaded for that empire and not for the reader's.
    const Bytes c_abTable = ChatReversingTable();
    testsupport::WriteFile("lang2.cvt", std::string(c_abTable.begin(), c_abTable.end()));
    ASSERT_TRUE(stream->LoadLanguageConvertTable(2, "lang2.cvt"));

    // By the table H, i become S, r and y, o, u become b, l, f. Digits, spaces and the full stop
    // have no entry among the letters and pass unchanged, giving "Sr 42 blf.".
    Run(Chat(0, c_dwBobVID, "Bob : Hi 42 you."));
    // Only the message: the name before the ':' stays readable.
    EXPECT_EQ(kChatLog.lines, std::vector<std::string>{"0 Bob : Sr 42 blf."});
    EXPECT_EQ(Tail(c_dwBobVID), "Sr 42 blf.");

    // Not for a speaker of the reader's empire, nor with the mode off.
    kChatLog.lines.clear();
    kChrMgr.instances[c_dwBobVID]->SetEmpireID(1);
    Run(Chat(0, c_dwBobVID, "Bob : Hi"));
    // Bob is put back in empire 2 so that the switched-off mode is the only reason left for the
    // next line to stay readable.
    kChrMgr.instances[c_dwBobVID]->SetEmpireID(2);
    CPythonNetworkStream::SetEmpireLanguageMode(0);
    Run(Chat(0, c_dwBobVID, "Bob : Hi"));
    // One line for each of the two conditions; if either failed, its entry would read "Sr".
    EXPECT_EQ(kChatLog.lines, (std::vector<std::string>{"0 Bob : Hi", "0 Bob : Hi"}));

    // Empire 3 has no table loaded: its chat stays as it was rather than vanishing.
    CPythonNetworkStream::SetEmpireLanguageMode(1);
    kChatLog.lines.clear();
    kChrMgr.instances[c_dwBobVID]->SetEmpireID(3);
    Run(Chat(0, c_dwBobVID, "Bob : Hi"));
    EXPECT_EQ(kChatLog.lines, std::vector<std::string>{"0 Bob : Hi"});
}

TEST_F(GameChatTest, TheInsultFilterMasksPlayersAndServerShoutsOnly)
{
    testsupport::WriteFile("insult.txt", "darn\n");
    ASSERT_TRUE(stream->LoadInsultList("insult.txt"));
    // The list is loaded but the filter is still off, so loading alone must not mask anything.
    Run(Chat(0, c_dwBobVID, "Bob : darn it"));
    EXPECT_EQ(Tail(c_dwBobVID), "darn it");

    stream->EnableChatInsultFilter(true);
    Run(Chat(0, c_dwBobVID, "Bob : darn it"));
    // VID 0 belongs to no instance, yet this shout is logged and masked, unlike ordinary chat from
    // an unknown speaker.
    Run(Chat(6, 0, "Herald : darn"));
    Run(Chat(0, c_dwGuardVID, "Guard : darn"));
    EXPECT_EQ(Tail(c_dwBobVID), "**** it");
    EXPECT_EQ(Tail(c_dwGuardVID), "darn");
    // Each letter of the word becomes one star, so the line keeps its length. The guard's line is
    // missing because an NPC's chat goes to its bubble only.
    EXPECT_EQ(kChatLog.lines, (std::vector<std::string>{"0 Bob : darn it", "0 Bob : **** it", "6 Herald : ****"}));
}

// A system shout's words start right after its ':': the insult filter sees the first word whole.
TEST_F(GameChatTest, TheInsultFilterReadsAServerShoutFromJustAfterItsColon)
{
    testsupport::WriteFile("insult.txt", "darn\n");
    ASSERT_TRUE(stream->LoadInsultList("insult.txt"));
    stream->EnableChatInsultFilter(true);
    // With no space after the ':', a reader that skipped one character too many would look at
    // "arn" and miss the word.
    Run(Chat(6, 0, "Herald:darn"));
    // Without a ':' the whole line counts as the words.
    Run(Chat(6, 0, "darn"));
    EXPECT_EQ(kChatLog.lines, (std::vector<std::string>{"6 Herald:****", "6 ****"}));
}

TEST_F(GameChatTest, WhispersGoToTheWindowByType)
{
    const std::string c_strLong(300, 'x');
    // All five go in as one run of bytes, so a whisper read to the wrong length would also spoil
    // those after it.
    Run(Cat({Whisper(5, "Ann", "hi"), Whisper(0, "Ann", c_strLong), Whisper(4, "Sys", "note"),
             Whisper(255, "Sys", "all"), Whisper(2, "Bob", "offline")}));
    // The name and " : " are put before the text first and the result is then cut to 255
    // characters: 6 for "Ann : " and 249 of the 300 letters. System messages and errors get the
    // bare text, with the name only as an argument.
    const std::string c_strCut = ("Ann : " + c_strLong).substr(0, 255);
    EXPECT_EQ(Calls(), "[('game', 'OnRecvWhisper', 5, 'Ann', 'Ann : hi'), "
                       "('game', 'OnRecvWhisper', 0, 'Ann', '" +
                           c_strCut +
                           "'), "
                           "('game', 'OnRecvWhisperSystemMessage', 4, 'Sys', 'note'), "
                           "('game', 'OnRecvWhisperSystemMessage', 255, 'Sys', 'all'), "
                           "('game', 'OnRecvWhisperError', 2, 'Bob', 'offline')]");
    // A name that fills its field is read inside it.
    ClearCalls();
    Bytes whisper = Whisper(0, "", "t");
    // Bytes 4 to 28 are all filled, so no zero ends the name and the text follows directly. A
    // reader looking for a zero would run on and take the 't' into the name.
    std::fill(whisper.begin() + 4, whisper.begin() + 29, uint8_t('N'));
    Run(whisper);
    EXPECT_EQ(Calls(),
              "[('game', 'OnRecvWhisper', 0, '" + std::string(25, 'N') + "', '" + std::string(25, 'N') + " : t')]");
}

TEST_F(GameChatTest, TheFriendListReachesTheMessenger)
{
    // Each record is a state byte and a name. State 1 gives a login, 2 a logout followed by mobile
    // 1, and 3 a login followed by mobile 1. Logins from the list do not refresh the target board.
    Run(Messenger(0, Cat({{1}, Name("Ann"), {2}, Name("Bob"), {3}, Name("Cy")})));
    EXPECT_EQ(Calls(), "[('msg', 'OnLogin', 0, 'Ann'), ('msg', 'OnLogout', 0, 'Bob'), ('msg', 'OnMobile', 0, 'Bob', "
                       "1), ('msg', 'OnLogin', 0, 'Cy'), ('msg', 'OnMobile', 0, 'Cy', 1)]");

    ClearCalls();
    // Of these single updates only the login refreshes the board, after the messenger has been
    // told. The mobile update passes its state byte on as it came.
    Run(Cat({Messenger(1, Name("Dee")), Messenger(2, Name("Ann")), Messenger(4, Cat({{0}, Name("Cy")}))}));
    EXPECT_EQ(Calls(), "[('msg', 'OnLogin', 0, 'Dee'), ('game', 'RefreshTargetBoardByName', 'Dee'), "
                       "('msg', 'OnLogout', 0, 'Ann'), ('msg', 'OnMobile', 0, 'Cy', 0)]");

    // A name that is no UTF-8 still reaches the target board.
    ClearCalls();
    // 0xE9 opens a three-byte UTF-8 sequence, and 't' cannot continue one. Only the call's name is
    // looked for, because how the text is then printed is not what matters here.
    Run(Messenger(1, Name("\xE9t\xE9")));
    EXPECT_NE(Calls().find("'RefreshTargetBoardByName'"), std::string::npos) << Calls();

    // One name too long drops the whole list.
    ClearCalls();
    // Eve's record is whole and comes first, yet no call is made for her: the list is checked to
    // its end before anything is reported.
    Run(Messenger(0, Cat({{1}, Name("Eve"), {1}, Name(std::string(25, 'n'))})));
    EXPECT_EQ(Calls(), "[]");
    EXPECT_EQ(CountErrors("RecvMessengerPacket - list: a name is longer than 24 bytes: ignored"), 1);
}

TEST_F(GameChatTest, EachRequestWritesItsRecord)
{
    const Bytes c_abWhisperHead = WhisperRequestHead(19, "Ann");
    Bytes namedAdd{67, 1};
    // Two bytes and a name field of 24 make 26. The fill stops one short of the end, so 23 of the
    // 30 letters remain and the last byte is zero.
    namedAdd.resize(26, 0);
    std::fill(namedAdd.begin() + 2, namedAdd.begin() + 25, uint8_t('n'));
    // Only the key travels, padded with zeros to the same 24 bytes; the name given along with it
    // is not in the record.
    Bytes remove{67, 2, 'k', 'e', 'y'};
    remove.resize(26, 0);

    struct SCase
    {
        const char* c_szName;
        std::function<bool(CPythonNetworkStream&)> fnSend;
        Bytes expected;
    };
    // Sizes count the closing zero: "hi" is 4 + 2 + 1 = 7. The longest texts that are still sent
    // are 511 characters of chat and 254 of a whisper, and one more of either is tried after the
    // loop.
    const SCase c_akCases[] = {
        {"chat", [](auto& s) { return s.SendChatPacket("hi", 6); }, {3, 7, 0, 6, 'h', 'i', 0}},
        {"chat of 511", [](auto& s) { return s.SendChatPacket(std::string(511, 'a').c_str(), 0); },
         Append({3, 0, 0, 0}, std::string(511, 'a'))},
        {"whisper", [](auto& s) { return s.SendWhisperPacket("Ann", "hey"); }, Append(c_abWhisperHead, "hey")},
        {"whisper of 254", [](auto& s) { return s.SendWhisperPacket("Ann", std::string(254, 'w').c_str()); },
         Append(c_abWhisperHead, std::string(254, 'w'))},
        {"mobile", [](auto& s) { return s.SendMobileMessagePacket("Ann", "call"); },
         Append(WhisperRequestHead(107, "Ann"), "call")},
        {"add by VID", [](auto& s) { return s.SendMessengerAddByVIDPacket(0x01020304); }, {67, 0, 4, 3, 2, 1}},
        // The name is cut to its field with a zero.
        {"add by name", [](auto& s) { return s.SendMessengerAddByNamePacket(std::string(30, 'n').c_str()); }, namedAdd},
        {"remove", [](auto& s) { return s.SendMessengerRemovePacket("key", "Ann"); }, remove},
        {"exit application", [](auto& s) { return s.ExitApplication(); }, Append({3, 0, 0, 0}, "/quit")},
        {"exit game", [](auto& s) { return s.ExitGame(); }, Append({3, 0, 0, 0}, "/phase_select")},
        {"log out", [](auto& s) { return s.LogOutGame(); }, Append({3, 0, 0, 0}, "/logout")},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szName);
        bool isOK = false;
        // The flag starts false, so only the request's own return value can make it true.
        EXPECT_EQ(SentBy(c_rkCase.fnSend, &isOK), c_rkCase.expected);
        EXPECT_TRUE(isOK);
    }
    EXPECT_NE(Calls().find("('game', 'RefreshTargetBoardByName', 'Ann')"), std::string::npos) << Calls();
    // The log keeps the name as it was given, all 30 letters, although the record holds 23.
    EXPECT_EQ(CountLog(" SendMessengerAddByNamePacket : " + std::string(30, 'n')), 1);

    // Texts the server would not take are not sent, and that counts as done.
    for (const auto& fnSend :
         std::vector<std::function<bool(CPythonNetworkStream&)>>{
             [](auto& s) { return s.SendChatPacket("", 0); },
             [](auto& s) { return s.SendChatPacket(std::string(512, 'a').c_str(), 0); },
             [](auto& s) { return s.SendWhisperPacket("Ann", std::string(255, 'w').c_str()); },
         })
    {
        bool isOK = false;
        EXPECT_TRUE(SentBy(fnSend, &isOK).empty());
        EXPECT_TRUE(isOK);
    }
    // A mobile message whose length field would wrap is refused.
    bool isOK = true;
    // 28 + 65507 + 1 = 65536, one more than two bytes can hold, so the length would be written as
    // 0. The flag starts true here, so the refusal has to come from the request.
    EXPECT_TRUE(SentBy([](auto& s) { return s.SendMobileMessagePacket("Ann", std::string(65507, 'm').c_str()); }, &isOK)
                    .empty());
    EXPECT_FALSE(isOK);
}

TEST_F(GameChatTest, ALoneSlashRepeatsTheLastCommand)
{
    const Bytes c_abSlash = Append({3, 0, 0, 0}, "/");
    // No command has been given yet, so there is nothing to repeat and the slash is sent as it is.
    EXPECT_EQ(SentBy([](auto& s) { return s.SendChatPacket("/", 0); }), c_abSlash);
    EXPECT_EQ(SentBy([](auto& s) { return s.SendChatPacket("/kick Bob", 0); }), Append({3, 0, 0, 0}, "/kick Bob"));
    // A text without a leading slash must not replace the remembered command.
    EXPECT_EQ(SentBy([](auto& s) { return s.SendChatPacket("plain", 0); }), Append({3, 0, 0, 0}, "plain"));
    // The repeated command goes out with the type of the new request, 4, and not the 0 it was
    // first sent with.
    EXPECT_EQ(SentBy([](auto& s) { return s.SendChatPacket("/", 4); }), Append({3, 0, 0, 4}, "/kick Bob"));
}

TEST_F(GameChatTest, EmoticonsHoldAtMost128Texts)
{
    // Fills the indices 0 to 127, each text holding its own index, so a shifted entry would show
    // in what is sent.
    for (int i = 0; i < 128; ++i)
        stream->RegisterEmoticonString(("(" + std::to_string(i) + ")").c_str());
    stream->RegisterEmoticonString("(extra)");
    EXPECT_EQ(CountErrors("Can't register emoticon string... vector is full (size:128)"), 1);
    // An emoticon is sent as ordinary chat of type 0 holding its text.
    EXPECT_EQ(SentBy([](auto& s) { return s.SendEmoticon(127); }), Append({3, 0, 0, 0}, "(127)"));
    // Index 128 would be "(extra)" had it been stored. One past the end and a negative index both
    // send nothing.
    EXPECT_TRUE(SentBy([](auto& s) { return s.SendEmoticon(128); }).empty());
    EXPECT_TRUE(SentBy([](auto& s) { return s.SendEmoticon(-1); }).empty());
}

TEST_F(GameChatTest, NetRowsReachTheStream)
{
    testsupport::WriteFile("insult.txt", "darn\n");
    // The order of the calls matters. The list is loaded before the filter is asked, and the chat
    // check is made once with the filter on and once with it off: it reports 'darn' only when off,
    // while IsInsultIn reports it even when on.
    Exec("import net\n"
         "loaded = (net.LoadInsultList('insult.txt'), net.LoadInsultList('missing.txt'))\n"
         "net.EnableChatInsultFilter(1)\n"
         "filtered = (net.IsChatInsultIn('darn'), net.IsInsultIn('darn'))\n"
         "net.EnableChatInsultFilter(0)\n"
         "unfiltered = net.IsChatInsultIn('so darn')\n"
         "net.RegisterEmoticonString('(hi)')\n"
         "net.SendEmoticon(0)\n"
         "net.SendChatPacket('ok', 1)\n"
         "net.SendWhisperPacket('Ann', 'x')\n"
         "net.SendMessengerAddByVIDPacket(7)\n");
    EXPECT_EQ(EvalText("repr((loaded, filtered, unfiltered))"), "((1, 0), (0, 1), 1)");
    // Compared as one run of bytes, so the four requests must come in call order with nothing
    // between them. Checks on texts send nothing.
    EXPECT_EQ(stream->Sent(), Cat({Append({3, 0, 0, 0}, "(hi)"),
                                   Append({3, 0, 0, 1}, "ok"),
                                   Append(WhisperRequestHead(19, "Ann"), "x"),
                                   {67, 0, 7, 0, 0, 0}}));

    for (const char* c_szCall : {"net.SendChatPacket('x')", "net.SendWhisperPacket(1, 'x')", "net.IsInsultIn(3)",
                                 "net.SendMessengerRemovePacket('k')", "net.SendEmoticon('a')"})
    {
        SCOPED_TRACE(c_szCall);
        // Too few arguments and arguments of the wrong type must both raise. The message itself is
        // left open.
        EXPECT_NE(Error(c_szCall), "no error");
    }
}
} // namespace
