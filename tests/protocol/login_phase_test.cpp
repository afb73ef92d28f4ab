#include "characters/network/NetworkActorManager.h"
#include "protocol/seams/ProtocolSeams.h"
#include "protocol/stream/FieldMusic.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tools/testserver/TestServer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using testsupport::ProtocolTest;

// Writes the low byte first and does not grow the vector, so offset + 4 must lie within it.
// Negative values go in as their two's complement: uint32_t(-5) becomes FB FF FF FF.
void PutU32(std::vector<uint8_t>& rBytes, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        rBytes[offset + size_t(i)] = uint8_t(v >> (8 * i));
}

// Login success with the header's slot count; every slot's id is its index plus base, its name "S<index>".
std::vector<uint8_t> LoginSuccess(uint8_t header, uint32_t base)
{
    const size_t count = header == 6 ? 3 : 4;
    // A slot takes 82 bytes in all: 65 for its record, 4 for its guild id and 13 for its guild
    // name. With 8 closing bytes, header 32 gives 337 bytes and header 6 gives 255.
    std::vector<uint8_t> packet(1 + count * 82 + 8);
    packet[0] = header;
    for (size_t i = 0; i < count; ++i)
    {
        // The three parts of a slot are not adjacent: all the records come first, then all the
        // guild ids, then all the guild names. With four slots the ids start at 261 and the names
        // at 277, so slot 2 has its guild id at 269.
        PutU32(packet, 1 + 65 * i, base + uint32_t(i));
        packet[1 + 65 * i + 4] = 'S';
        packet[1 + 65 * i + 5] = uint8_t('0' + i);
        PutU32(packet, 1 + 65 * i + 58, 0x0401A8C0); // 192.168.1.4
        PutU32(packet, 1 + 65 * count + 4 * i, 100 + uint32_t(i));
        std::memcpy(&packet[1 + 69 * count + 13 * i], "GuildNameIs13", 13); // no terminator inside the field
    }
    // These two values close the packet and are read back through GetMarkAuth as the handle and
    // the random key.
    PutU32(packet, 1 + 82 * count, 0xAA);
    PutU32(packet, 5 + 82 * count, 0xBB);
    return packet;
}

// Puts recorders in place of the select, create and load windows and starts each test in the
// select phase with no calls recorded.
class LoginPhaseTest : public ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        Exec("select = Recorder('select')\n"
             "create = Recorder('create')\n"
             "load = Recorder('load')\n");
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_SELECT, Object("select"));
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_CREATE, Object("create"));
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_LOAD, Object("load"));
        // The windows are set before the phase, and whatever entering the phase records is cleared
        // afterwards, so a test's call list starts with its own packets.
        stream->SetSelectPhase();
        ClearCalls();
    }
    // One OnProcess has to use up everything fed; a wrong packet size would leave bytes in the
    // buffer. The ASSERT ends this helper alone, so the calling test carries on after a failed
    // Feed.
    void Run(const std::vector<uint8_t>& c_rBytes)
    {
        ASSERT_TRUE(stream->Feed(c_rBytes));
        EXPECT_TRUE(stream->OnProcess());
        EXPECT_EQ(stream->GetRecvBufferSize(), 0);
    }
};

TEST_F(LoginPhaseTest, SlotsFromTheLoginSuccessPackets)
{
    Run(LoginSuccess(32, 10));
    // The second packet brings three slots, which become 20 to 22, while slot 3 keeps the 13 of
    // the first packet. Both results are checked below.
    Run(LoginSuccess(6, 20));
    EXPECT_EQ(Calls(), "[('select', 'Refresh'), ('select', 'Refresh')]");
    EXPECT_EQ(stream->GetAccountCharacterSlotDataInteger(0, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_ID), 20u);
    EXPECT_EQ(stream->GetAccountCharacterSlotDataInteger(3, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_ID), 13u);
    EXPECT_EQ(stream->GetAccountCharacterSlotDataInteger(2, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_GUILD_ID),
              102u);
    // A slot past the end, or a text field asked for as a number, reads as 0 instead of failing.
    EXPECT_EQ(stream->GetAccountCharacterSlotDataInteger(5, 3), 0u);
    EXPECT_EQ(stream->GetAccountCharacterSlotDataInteger(0, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_NAME), 0u);
    EXPECT_STREQ(stream->GetAccountCharacterSlotDataString(1, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_NAME), "S1");
    // A guild name that fills its field ends there.
    EXPECT_STREQ(stream->GetAccountCharacterSlotDataString(1, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_GUILD_NAME),
                 "GuildNameIs13");
    // The address is stored as a number and turned into text when asked for, so it is read twice
    // to show that reading does not alter it.
    for (int i = 0; i < 2; ++i)
        EXPECT_STREQ(stream->GetAccountCharacterSlotDataString(0, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_ADDR),
                     "192.168.1.4");
    EXPECT_STREQ(stream->GetAccountCharacterSlotDataString(4, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_NAME), "");
    EXPECT_EQ(stream->GetMarkAuth().m_dwHandle, 0xAAu);
    EXPECT_EQ(stream->GetMarkAuth().m_dwRandomKey, 0xBBu);
}

TEST_F(LoginPhaseTest, CreateDeleteAndRename)
{
    Run(LoginSuccess(32, 10));
    ClearCalls();

    // Create success for slot 4: logged, nothing changed, no callback.
    std::vector<uint8_t> create(67);
    // Byte 1 is the slot and a 65-byte slot record follows from byte 2, which puts the id at 2 and
    // the name at 6. Slot 4 is one past the last.
    create[0] = 8;
    create[1] = 4;
    PutU32(create, 2, 99);
    Run(create);
    EXPECT_EQ(CountErrors("RecvPlayerCreateSuccessPacket - OUT OF RANGE SLOT(4) > PLATER_PER_ACCOUNT(4)"), 1);
    // A 25-byte name without a terminator reads as 25 characters.
    create[1] = 1;
    std::memset(&create[6], 'N', 25);
    Run(create);
    EXPECT_EQ(
        std::string(stream->GetAccountCharacterSlotDataString(1, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_NAME)),
        std::string(25, 'N'));
    EXPECT_EQ(stream->GetAccountCharacterSlotDataInteger(1, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_ID), 99u);

    Run({10, 4}); // delete success for slot 4: ignored
    Run({10, 2});
    EXPECT_EQ(stream->GetAccountCharacterSlotDataInteger(2, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_ID), 0u);

    // One header byte, a four-byte character id and a 25-byte name. The slot is found by that id
    // and not by its index: 12345 matches none and is reported as a failure, 13 is slot 3.
    std::vector<uint8_t> rename(30);
    rename[0] = 107;
    PutU32(rename, 1, 12345);
    Run(rename);
    PutU32(rename, 1, 13);
    std::memcpy(&rename[5], "Renamed", 7);
    Run(rename);
    EXPECT_STREQ(stream->GetAccountCharacterSlotDataString(3, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_NAME),
                 "Renamed");
    // Neither packet for slot 4 appears in the list, and the failure with code 100 comes from the
    // rename with the unknown id.
    EXPECT_EQ(Calls(), "[('create', 'OnCreateSuccess'), ('select', 'OnDeleteSuccess', 2), "
                       "('select', 'OnCreateFailure', 100), ('select', 'OnChangeName', 3, 'Renamed')]");
}

// Stands in for both the player and the actor manager, so one object shows what a main-character
// packet passes on. It keeps the last value of each kind, not a history.
class CountingPlayer : public IPythonPlayerSeam, public INetworkActorManagerSeam
{
public:
    void SetName(const char* c_szName) override { name = c_szName; }
    void SetStatus(DWORD dwType, LONG lValue) override { lastStatus = {dwType, lValue}; }
    void SetMainActor(DWORD dwVID) override { mainActor = dwVID; }
    std::string name;
    std::pair<DWORD, LONG> lastStatus{};
    DWORD mainActor = 0;
};

TEST_F(LoginPhaseTest, MainCharacterForms)
{
    CountingPlayer kPlayer;
    PythonPlayerSeam::Install(&kPlayer);
    NetworkActorManagerSeam::Install(&kPlayer);
    field_music::Reset();
    // A name is set beforehand so that the one from the packet has to replace it.
    SetFieldMusicFileName("keep.mp3");
    stream->SetLoadingPhase();
    ClearCalls();

    // 138: music and volume; then 15: no empire, the music kept.
    std::vector<uint8_t> full(75);
    // The fields used here are the actor id at 1, the name at 7, the music file at 32, the volume
    // at 57, the position at 61 and 65, the empire at 73 and the skill group at 74.
    full[0] = 138;
    PutU32(full, 1, 777);
    full[5] = 3;
    std::memcpy(&full[7], "Hero", 4);
    std::memcpy(&full[32], "field.mp3", 9);
    PutU32(full, 57, 0x3F000000); // 0.5
    PutU32(full, 61, uint32_t(-5));
    PutU32(full, 65, 60);
    full[73] = 2;
    full[74] = 1;
    Run(full);
    EXPECT_STREQ(GetFieldMusicFileName(), "field.mp3");
    EXPECT_FLOAT_EQ(GetFieldMusicVolume(), 0.5f);
    EXPECT_EQ(stream->GetMainActorEmpire(), 2u);
    EXPECT_EQ(kPlayer.name, "Hero");
    EXPECT_EQ(kPlayer.mainActor, 777u);

    // The short form has the position at 32 and 36 and the skill group at 44. It carries no
    // empire, so the 2 left by the longer form must fall back to 0.
    std::vector<uint8_t> plain(45);
    plain[0] = 15;
    PutU32(plain, 1, 778);
    PutU32(plain, 32, 10);
    PutU32(plain, 36, 20);
    plain[44] = 3;
    Run(plain);
    EXPECT_EQ(stream->GetMainActorEmpire(), 0u);
    EXPECT_EQ(stream->GetMainActorSkillGroup(), 3u);
    EXPECT_STREQ(GetFieldMusicFileName(), "field.mp3");
    EXPECT_EQ(Calls(), "[('load', 'LoadData', -5, 60), ('load', 'LoadData', 10, 20)]");
    // Each form sends the client report (67 bytes and its sequence step).
    EXPECT_EQ(stream->Sent().size(), 2u * 67u);

    std::vector<uint8_t> points(1021);
    points[0] = 16;
    PutU32(points, 1 + 4 * 254, uint32_t(-3));
    Run(points);
    EXPECT_EQ(kPlayer.lastStatus, (std::pair<DWORD, LONG>{254, -3}));

    // Both seams hold a plain pointer to a local object, so they must be cleared before it goes
    // out of scope.
    PythonPlayerSeam::Install(nullptr);
    NetworkActorManagerSeam::Install(nullptr);
    field_music::Reset();
}

// Without a stand-in the main-character packet starts a new view in the stream's own actor manager.
TEST_F(LoginPhaseTest, MainCharacterStartsANewActorView)
{
    CNetworkActorManager& rkNetActorMgr = stream->GetNetworkActorManager();
    SNetworkActorData kOld;
    kOld.m_dwVID = 5;
    // Actor 5 is left over from an earlier view and must be gone afterwards. The count of 0 also
    // shows that the packet sets the main id without adding an actor for it.
    rkNetActorMgr.AppendActor(kOld);
    stream->SetLoadingPhase();

    std::vector<uint8_t> plain(45);
    plain[0] = 15;
    PutU32(plain, 1, 778);
    Run(plain);
    EXPECT_EQ(rkNetActorMgr.GetMainVID(), 778u);
    EXPECT_EQ(rkNetActorMgr.GetActorCount(), 0u);
}

// The game packets the server may send while the client loads are each read on their own, so the main character
// behind them still starts the load.
TEST_F(LoginPhaseTest, GamePacketsAheadOfTheMainCharacterLeaveItToTheLoadingPhase)
{
    const std::pair<uint8_t, size_t> c_aGamePackets[] = {{17, 17}, {19, 37}, {20, 66}, {28, 4}};
    for (const auto& [c_byHeader, c_uSize] : c_aGamePackets)
    {
        SCOPED_TRACE(int(c_byHeader));
        stream->SetLoadingPhase();
        ClearCalls();
        // Apart from the header the game packet is zeros. Both packets are fed together, so
        // reading a wrong size for the first would make the stream take the next header from the
        // wrong place.
        std::vector<uint8_t> bytes(c_uSize);
        bytes[0] = c_byHeader;
        std::vector<uint8_t> plain(45);
        plain[0] = 15;
        PutU32(plain, 1, 778);
        PutU32(plain, 32, 10);
        PutU32(plain, 36, 20);
        bytes.insert(bytes.end(), plain.begin(), plain.end());
        ASSERT_TRUE(stream->Feed(bytes));
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(stream->OnProcess());
        EXPECT_EQ(stream->GetRecvBufferSize(), 0);
        EXPECT_EQ(Calls(), "[('load', 'LoadData', 10, 20)]");
        EXPECT_EQ(stream->GetPhaseName(), "Loading");
    }
}

TEST_F(LoginPhaseTest, Senders)
{
    // The packet is 34 bytes: header, slot, a 25-byte name field and 7 bytes of choices. The 60
    // characters are cut to 24, so byte 26 stays the terminator, and the 3 that follows takes two
    // bytes.
    ASSERT_TRUE(stream->SendCreateCharacterPacket(1, std::string(60, 'x').c_str(), 3, 1, 4, 5, 6, 7));
    ASSERT_TRUE(stream->SendDestroyCharacterPacket(2, "123456789"));
    ASSERT_TRUE(stream->SendSelectEmpirePacket(3));
    const std::vector<uint8_t> sent = stream->Sent();
    ASSERT_EQ(sent.size(), 34u + 10u + 2u);
    EXPECT_EQ(sent[0], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[2])), std::string(24, 'x'));
    EXPECT_EQ(sent[26], 0);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 27, sent.begin() + 34), (std::vector<uint8_t>{3, 0, 1, 4, 5, 6, 7}));
    // The second packet starts at 34 and its text at 36. That field has 8 bytes, so nine
    // characters are cut to seven and a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[36])), "1234567");
    EXPECT_EQ(stream->GetEmpireID(), 3u);

    // The login goes only under the session cipher: here it is refused; with no connection open nothing is dropped.
    EXPECT_FALSE(stream->SendLoginPacket("user", "secret"));
    // The refusal must neither end the stream nor queue bytes, and the password must not reach the
    // error log.
    EXPECT_TRUE(stream->OnProcess());
    EXPECT_EQ(stream->Sent().size(), sent.size());
    EXPECT_EQ(syserr.Text().find("secret"), std::string::npos);
}

// A login refused before any connection leaves nothing behind that would end the next connection; one refused on an
// open connection without the cipher drops that connection.
TEST_F(LoginPhaseTest, ARefusedLoginDropsOnlyAnOpenConnection)
{
    testserver::CTestServer server;
    ASSERT_TRUE(server.Listen());
    EXPECT_FALSE(stream->SendLoginPacket("user", "secret"));
    ASSERT_TRUE(stream->ConnectToHost("127.0.0.1", server.GetPort()));
    // The first function is the step and the second the condition; client and server are moved on
    // in turn within one thread.
    ASSERT_TRUE(testserver::PumpUntil(
        [&]
        {
            stream->Process();
            server.Pump();
        },
        [&] { return stream->IsOnline() && server.GetConnectionCount() == 1; }));
    // If the earlier refusal had left a disconnect pending, these rounds would carry it out.
    for (int i = 0; i < 3; ++i)
        stream->Process();
    EXPECT_TRUE(stream->IsOnline());

    EXPECT_FALSE(stream->SendLoginByKeyPacket("user"));
    // The drop is checked after another Process call, not straight after the refused send.
    stream->Process();
    EXPECT_FALSE(stream->IsOnline());
}
} // namespace
