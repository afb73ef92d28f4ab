// The world packets on the real classes: fishing on an instance with fishing motions, the refine dialog, another
// character's equipment, the server clock, the compass, atlas marks and server targets on the minimap and the
// background, guild areas with their symbol download, the partner and the dragon-soul refine window; the refine,
// selection and fishing requests, the server move and the net module's world rows.
#include "actors/item/ItemManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "features/minimap/PythonMiniMap.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonModules.h"
#include "protocol/module/NetModule.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/foundation/PythonFixture.h"
#include "tests/protocol/GuildMarkFixture.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/support/StubApplication.h"
#include "tests/support/WireBytes.h"
#include "tools/testserver/TestServer.h"
#include "world/background/PythonBackground.h"
#include "world/map/MapOutdoor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using chartest::CFakeCharacterManager;
using testsupport::Bytes;
using testsupport::Cat;

// One byte is a whole ping packet, so this value doubles as filler: whatever a receiver leaves
// unread is then answered as pings instead of being lost unnoticed.
constexpr uint8_t c_byWorldPing = 44;
constexpr DWORD c_dwWorldMainVID = 100;

// Low byte first, written over bytes that must already exist, since operator[] does not check the
// range: 300 becomes 2C 01.
void Put16(Bytes* pBytes, size_t offset, uint16_t v)
{
    (*pBytes)[offset] = uint8_t(v);
    (*pBytes)[offset + 1] = uint8_t(v >> 8);
}

// Same byte order and precondition as Put16. Callers cast signed coordinates to uint32_t first, so
// -5000 travels as its two's complement bits.
void Put32(Bytes* pBytes, size_t offset, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        (*pBytes)[offset + i] = uint8_t(v >> (8 * i));
}

// The size counts the header byte. The zero fill matters to callers that copy a short name in
// without a terminator.
Bytes Packet(uint8_t header, size_t size)
{
    Bytes packet(size, 0);
    packet[0] = header;
    return packet;
}

// A packet with a length field: the head, then the body; the length counts both.
Bytes Sized(uint8_t header, size_t headSize, const Bytes& c_rBody)
{
    // headSize has to be at least 3, because the length lands on bytes 1 and 2. Head bytes from 3
    // on stay zero for the caller to fill: a sub-type for header 110, a 16-bit record count for
    // 115.
    Bytes packet(headSize, 0);
    packet[0] = header;
    packet.insert(packet.end(), c_rBody.begin(), c_rBody.end());
    // Written last, when the body is in place. A 24-byte guild area behind a 3-byte head gives 27.
    // A count written afterwards by the caller does not touch it.
    Put16(&packet, 1, uint16_t(packet.size()));
    return packet;
}

// Seven bytes: header, sub-header, four bytes of information, direction. The tests pass a
// character's VID as information for sub-headers 0 to 4 and an item vnum for 5.
Bytes Fishing(uint8_t bySubHeader, DWORD dwInfo, uint8_t byDirection = 0)
{
    Bytes packet = Packet(89, 7);
    packet[1] = bySubHeader;
    Put32(&packet, 2, dwInfo);
    packet[6] = byDirection;
    return packet;
}

// One 24-byte record without a header, to be joined with others by Cat and wrapped by Sized. It
// carries a corner and a size, not two corners; the background test below expects the far edges to
// be worked out by the receiver.
Bytes GuildArea(DWORD dwAreaID, int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight, DWORD dwGuildID)
{
    Bytes record(24, 0);
    Put32(&record, 0, dwAreaID);
    Put32(&record, 4, uint32_t(lX));
    Put32(&record, 8, uint32_t(lY));
    Put32(&record, 12, uint32_t(lWidth));
    Put32(&record, 16, uint32_t(lHeight));
    Put32(&record, 20, dwGuildID);
    return record;
}

// Keeps what the stream tells the application, so that the clock and camera tests can compare
// values without a real application.
class CRecordingApplication : public testsupport::CStubApplication
{
public:
    void SetServerTime(DWORD dwServerTime) override { serverTimes.push_back(dwServerTime); }
    void SetCenterPosition(float fx, float fy, float fz) override { center = D3DXVECTOR3(fx, fy, fz); }

    std::vector<DWORD> serverTimes;
    // Starts at -1 on each axis, so that a centre with a zero coordinate can be told from no call
    // at all.
    D3DXVECTOR3 center{-1.0f, -1.0f, -1.0f};
};

class GameWorldTest : public testsupport::ProtocolTest
{
protected:
    // Minimap, background, player and main character exist before the game phase starts, because
    // the phase and its packets act on them. The main character is entered twice in the fake
    // manager, by VID and as the main instance.
    void SetUp() override
    {
        RegisterNetModule();
        ProtocolTest::SetUp();
        RecordGameWindow();
        m_player = std::make_unique<CPythonPlayer>();
        m_miniMap = std::make_unique<CPythonMiniMap>();
        m_background = std::make_unique<CPythonBackground>();
        pkMain = CInstanceBase::New();
        pkMain->SetVirtualID(c_dwWorldMainVID);
        kChrMgr.instances[c_dwWorldMainVID] = pkMain;
        kChrMgr.pkMain = pkMain;
        stream->SetGamePhase();
        // The phase's first refresh step.
        stream->OnProcess();
        // Drops the window calls made while entering the phase. Tests compare the whole call list,
        // so it has to start empty.
        ClearCalls();
    }
    // The fake manager lets go of the main character before it is deleted, and the pool is
    // destroyed only after its last instance has gone back. The base fixture goes down last, in
    // reverse of SetUp.
    void TearDown() override
    {
        kChrMgr.pkMain = nullptr;
        kChrMgr.instances.clear();
        CInstanceBase::Delete(pkMain);
        CInstanceBase::DestroyPool();
        m_background.reset();
        CPythonBackground::ResetPropertyRegistration();
        m_miniMap.reset();
        m_player.reset();
        ProtocolTest::TearDown();
    }

    // Searches the printed call list for the name in quotes; the quotes keep a name from matching
    // inside a longer one. Reading the list does not clear it in this fixture, so tests call
    // ClearCalls between steps.
    int CountCalls(const std::string& c_rMethod) { return Count(Calls(), "'" + c_rMethod + "'"); }

    CFakeCharacterManager kChrMgr;
    CRecordingApplication kApp;
    // Comes from CInstanceBase::New and goes back through Delete in TearDown. The manager's two
    // entries only borrow it.
    CInstanceBase* pkMain = nullptr;
    std::unique_ptr<CPythonPlayer> m_player;
    std::unique_ptr<CPythonMiniMap> m_miniMap;
    std::unique_ptr<CPythonBackground> m_background;
};

TEST_F(GameWorldTest, EachPacketIsConsumedExactlyThenAPingGivesOnePong)
{
    // Fixed bodies are ping bytes: a receiver reading short or long leaves or eats pings. The length-field packets
    // come minimal, with bytes after their records, and with more records announced than they hold.
    Bytes atlasMarks = Sized(115, 5, Bytes(34 + 9, c_byWorldPing));
    // Three marks are announced, but the 43 bytes behind the head hold one record of 34 and a tail
    // of 9.
    Put16(&atlasMarks, 3, 3);
    Bytes noMarks = Sized(115, 5, {});
    // 200 marks announced and not one byte of them present: the packet is just its 5-byte head.
    Put16(&noMarks, 3, 200);
    Bytes compass = Sized(110, 4, Bytes(8 + 6, c_byWorldPing));
    // Sub-type 1 reads two 4-byte coordinates. Of the 14 body bytes, 8 are the target and 6 must
    // be skipped by the length.
    compass[3] = 1;
    Bytes shortCompass = Sized(110, 4, Bytes(7, c_byWorldPing));
    // Seven body bytes make 11 in all, one short of the 12 a target takes, so this packet is the
    // source of the single "a target needs 12 bytes" line.
    shortCompass[3] = 1;
    // The first eleven entries are bare bodies and pair by index with c_abFixedHeaders below: 7
    // bytes for header 89, 59 for 95, and so on to 5 for 209. A new fixed packet has to be
    // inserted in both lists at the same place, before the length-field packets.
    const std::vector<Bytes> c_akPackets = {
        Bytes(7, c_byWorldPing),
        Bytes(59, c_byWorldPing),
        Bytes(60, c_byWorldPing),
        Bytes(687, c_byWorldPing),
        Bytes(5, c_byWorldPing),
        Bytes(43, c_byWorldPing),
        Bytes(13, c_byWorldPing),
        Bytes(5, c_byWorldPing),
        Bytes(27, c_byWorldPing),
        Bytes(2, c_byWorldPing),
        Bytes(5, c_byWorldPing),
        Sized(110, 4, {}),
        compass,
        shortCompass,
        noMarks,
        atlasMarks,
        Sized(130, 3, {}),
        Sized(130, 3, Cat({GuildArea(1, 0, 0, 1, 1, 0), Bytes(23, c_byWorldPing)})),
    };
    const uint8_t c_abFixedHeaders[] = {89, 95, 119, 99, 106, 125, 123, 124, 131, 132, 209};
    for (size_t i = 0; i < c_akPackets.size(); ++i)
    {
        Bytes bytes = c_akPackets[i];
        // Only the fixed bodies get their header here. The entries built by Sized already carry
        // theirs, and their index is past the end of the header table.
        if (i < std::size(c_abFixedHeaders))
            bytes[0] = c_abFixedHeaders[i];
        SCOPED_TRACE(std::to_string(bytes[0]) + " #" + std::to_string(i));
        ExpectReadExactly(bytes);
    }
    // Every header reached its receiver, none the report of unprocessed headers.
    EXPECT_EQ(CountErrors(", state Game"), 0);
    // Only the whole area inside the length counted.
    EXPECT_EQ(m_miniMap->GetGuildAreas().size(), 1u);
    // Both mark packets announce more than they hold, 200 against none and 3 against one, so at
    // least two lines are due.
    EXPECT_GE(CountErrors("marks announced"), 2);
    // The last packet has 47 body bytes: one area of 24 and a tail of 23, one byte short of a
    // second area.
    EXPECT_EQ(CountErrors("bytes after the last whole area"), 1);
    EXPECT_EQ(CountErrors("a target needs 12 bytes"), 1);
}

TEST_F(GameWorldTest, RefineDialogShowsTheCountedMaterialsAndNeverMoreThanFive)
{
    // Builds the same dialog in either layout, so that the expected calls differ only by the
    // refine type. Bytes 2 to 5 of the shorter layout are left zero.
    const auto Dialog = [](uint8_t header, uint8_t byCount)
    {
        // 119 carries the refine type first and everything else one byte later.
        const size_t c_uShift = header == 119 ? 1 : 0;
        // 19 bytes of head and five material records of 8 make 59; header 119 has one more for the
        // type.
        Bytes packet = Packet(header, 59 + c_uShift);
        if (c_uShift)
            packet[1] = 4;
        packet[1 + c_uShift] = 7;           // cell
        Put32(&packet, 6 + c_uShift, 1010); // result
        packet[10 + c_uShift] = byCount;
        Put32(&packet, 11 + c_uShift, 5000); // cost
        Put32(&packet, 15 + c_uShift, 60);   // chance
        // All five records are filled whatever the count says: item 30 + i, amount i + 1. A
        // receiver that ignored the count would show materials the test does not expect.
        for (uint32_t i = 0; i < 5; ++i)
        {
            Put32(&packet, 19 + c_uShift + 8 * i, 30 + i);
            Put32(&packet, 23 + c_uShift + 8 * i, i + 1);
        }
        return packet;
    };

    // Count 2 shows the first two of the five filled records, and the open call comes before them.
    Receive(Dialog(95, 2));
    EXPECT_EQ(Calls(), "[('game', 'OpenRefineDialog', 7, 1010, 5000, 60), "
                       "('game', 'AppendMaterialToRefineDialog', 30, 1), "
                       "('game', 'AppendMaterialToRefineDialog', 31, 2)]");

    ClearCalls();
    // Count 0 opens the dialog without materials. The type, 4, stands first in the packet but is
    // the last argument of the call.
    Receive(Dialog(119, 0));
    EXPECT_EQ(Calls(), "[('game', 'OpenRefineDialog', 7, 1010, 5000, 60, 4)]");

    ClearCalls();
    // 200 is cut to the five records the packet has room for. The last one shown is item 34 with
    // amount 5, and the wrong count is reported once.
    Receive(Dialog(119, 200));
    EXPECT_EQ(CountCalls("AppendMaterialToRefineDialog"), 5);
    EXPECT_NE(Calls().find("('game', 'AppendMaterialToRefineDialog', 34, 5)"), std::string::npos) << Calls();
    EXPECT_EQ(CountErrors("material count 200"), 1);
}

TEST_F(GameWorldTest, EquipmentViewFillsElevenSlots)
{
    // A 5-byte head, header and VID, and eleven slots of 62 bytes make 687. A slot is a vnum (4),
    // a count (1), three sockets (12) and fifteen attributes of a type byte and a 16-bit value
    // (45).
    Bytes packet = Packet(99, 687);
    Put32(&packet, 1, 321);
    // Slot 10 starts at 625. Filling only the last slot, and in it the last socket and last
    // attribute, makes a wrong stride anywhere before them show up.
    const size_t c_uLast = 5 + 62 * 10;
    Put32(&packet, c_uLast, 11299);
    packet[c_uLast + 4] = 3;
    // All bits set must reach the script as -1: sockets are signed.
    Put32(&packet, c_uLast + 5 + 4 * 2, 0xFFFFFFFF);
    // Attribute 14 starts at 625 + 17 + 42 = 684; its value takes bytes 685 and 686, the end of
    // the packet.
    packet[c_uLast + 17 + 3 * 14] = 9;
    Put16(&packet, c_uLast + 17 + 3 * 14 + 1, uint16_t(-5));
    Receive(packet);
    // A position of 0 means the list begins with this text: the dialog is opened before its slots
    // are set, and an empty slot is sent on as zeros, not left out.
    EXPECT_EQ(Calls().find("[('game', 'OpenEquipmentDialog', 321), ('game', 'SetEquipmentDialogItem', 321, 0, 0, 0)"),
              0u)
        << Calls();
    EXPECT_EQ(CountCalls("SetEquipmentDialogItem"), 11);
    // 11 slots with 3 sockets each; the attributes below are 11 times 15.
    EXPECT_EQ(CountCalls("SetEquipmentDialogSocket"), 33);
    EXPECT_EQ(CountCalls("SetEquipmentDialogAttr"), 165);
    for (const char* c_szCall : {"('game', 'SetEquipmentDialogItem', 321, 10, 11299, 3)",
                                 "('game', 'SetEquipmentDialogSocket', 321, 10, 2, -1)",
                                 "('game', 'SetEquipmentDialogAttr', 321, 10, 14, 9, -5)"})
        EXPECT_NE(Calls().find(c_szCall), std::string::npos) << c_szCall;
}

TEST_F(GameWorldTest, ServerClockAndCompass)
{
    Bytes time = Packet(106, 5);
    // The top bit is set, so a detour through a signed or narrower type would change the value.
    Put32(&time, 1, 0xFEDCBA98);
    Receive(time);
    EXPECT_EQ(kApp.serverTimes, std::vector<DWORD>{0xFEDCBA98});

    // Another sub-type reads nothing more; sub-type 1 aims the compass.
    Receive(Sized(110, 4, {2, 0, 0, 0, 0, 0, 0, 0}));
    // The sub-type is byte 3, which Sized leaves 0; the 2 is the first body byte. The compass
    // stays off even though the body is long enough for a target.
    EXPECT_FALSE(m_player->IsCompassOn());
    Bytes compass = Sized(110, 4, Bytes(8, 0));
    compass[3] = 1;
    // Only x is set; y, at offset 8, stays 0.
    Put32(&compass, 4, 5000);
    Receive(compass);
    EXPECT_TRUE(m_player->IsCompassOn());
}

TEST_F(GameWorldTest, AtlasMarksReplaceTheOldOnes)
{
    // A 34-byte record: type, 25 bytes of name, then x at 26 and y at 30. The copy stops at 25, so
    // a name of that length has no terminator.
    const auto Mark = [](uint8_t byType, const std::string& c_rName, int32_t lX)
    {
        Bytes record(34, 0);
        record[0] = byType;
        std::memcpy(&record[1], c_rName.data(), std::min<size_t>(c_rName.size(), 25));
        Put32(&record, 26, uint32_t(lX));
        Put32(&record, 30, 700);
        return record;
    };
    Bytes first = Sized(115, 5, Cat({Mark(1, "Baker", 100), Mark(3, "Gate", 200)}));
    Put16(&first, 3, 2);
    Receive(first);
    // The type picks the list: 1 goes to the NPC marks and 3 to the warp marks.
    ASSERT_EQ(m_miniMap->GetAtlasNPCMarks().size(), 1u);
    EXPECT_EQ(m_miniMap->GetAtlasNPCMarks()[0].m_strText, "Baker");
    ASSERT_EQ(m_miniMap->GetAtlasWarpMarks().size(), 1u);

    // A name filling its field is cut there; the records stop where the packet ends.
    Bytes second = Sized(115, 5, Cat({Mark(1, std::string(25, 'N'), 300), Bytes(33, 0)}));
    // Four marks are announced, yet after the first record only 33 bytes remain, one short of a
    // second.
    Put16(&second, 3, 4);
    Receive(second);
    ASSERT_EQ(m_miniMap->GetAtlasNPCMarks().size(), 1u);
    EXPECT_EQ(m_miniMap->GetAtlasNPCMarks()[0].m_strText, std::string(25, 'N'));
    // The second packet brought no warp mark, and the Gate of the first is gone as well: both
    // lists are emptied for each packet, not just the one that gets new marks.
    EXPECT_TRUE(m_miniMap->GetAtlasWarpMarks().empty());
}

TEST_F(GameWorldTest, TargetsReachTheMiniMapAndTheBackground)
{
    // 43 bytes: ID at 1, name at 5, VID at 38, type at 42. The name is copied without its
    // terminator and ends at the zero fill, so it must be shorter than the 33 bytes of its field.
    const auto Create = [](DWORD dwID, const char* c_szName, DWORD dwVID, uint8_t byType)
    {
        Bytes packet = Packet(125, 43);
        Put32(&packet, 1, dwID);
        std::memcpy(&packet[5], c_szName, std::strlen(c_szName));
        Put32(&packet, 38, dwVID);
        packet[42] = byType;
        return packet;
    };
    Receive(Create(1, "well", 0, 1));
    Receive(Create(2, "guard", 555, 0));
    EXPECT_EQ(Calls(), "[('game', 'BINARY_OpenAtlasWindow'), ('game', 'BINARY_OpenAtlasWindow')]");
    const auto& c_rkWayPoints = m_miniMap->GetWayPoints();
    ASSERT_EQ(c_rkWayPoints.size(), 2u);
    EXPECT_EQ(c_rkWayPoints[0].m_strText, "well");
    EXPECT_EQ(c_rkWayPoints[1].m_dwChrVID, 555u);
    // Only the target with a VID is tied to a character here. The well, with VID 0, is a way point
    // on the minimap and nothing more so far.
    EXPECT_EQ(m_background->GetCharacterTargets(), (std::map<DWORD, DWORD>{{2, 555}}));

    // A position target waits for the ground under it; a character target follows its character instead.
    for (DWORD dwID : {1u, 2u})
    {
        // Both targets get the same position, 1200 and 3400, so that the different outcome below
        // can come only from the kind of target.
        Bytes update = Packet(123, 13);
        Put32(&update, 1, dwID);
        Put32(&update, 5, 1200);
        Put32(&update, 9, 3400);
        Receive(update);
    }
    EXPECT_EQ(m_background->GetPendingGroundTargets().size(), 1u);
    EXPECT_EQ(m_background->GetPendingGroundTargets().count(1), 1u);

    for (DWORD dwID : {1u, 2u})
    {
        // A removal carries the ID alone, so it has to clean up each place where that ID may be
        // kept: way points, character targets and positions still waiting for ground.
        Bytes remove = Packet(124, 5);
        Put32(&remove, 1, dwID);
        Receive(remove);
    }
    EXPECT_TRUE(m_miniMap->GetWayPoints().empty());
    EXPECT_TRUE(m_background->GetCharacterTargets().empty());
    EXPECT_TRUE(m_background->GetPendingGroundTargets().empty());
}

TEST_F(GameWorldTest, PartnerLovePointsAndDragonSoulRefineWindow)
{
    Bytes lover = Packet(131, 27);
    // The name fills its 25 bytes without a terminator. A reader that looked for one would run
    // into the points byte behind it.
    std::memset(&lover[1], 'L', 25);
    lover[26] = 80;
    Receive(lover);
    Receive({132, 99});
    EXPECT_EQ(Calls(), "[('game', 'BINARY_LoverInfo', '" + std::string(25, 'L') + "', 80), " +
                           "('game', 'BINARY_UpdateLovePoint', 99)]");

    struct SCase
    {
        uint8_t bySubType;
        const char* c_szCalls;
    };
    // The cases sit on the edges of the ranges: 5 and 10 both report a failure and hand their
    // sub-type on, 11 is the success and carries no sub-type, 4 and 12 call nothing.
    const SCase c_akCases[] = {
        {0, "[('game', 'BINARY_DragonSoulRefineWindow_Open')]"},
        {4, "[]"},
        {5, "[('game', 'BINARY_DragonSoulRefineWindow_RefineFail', 5, 10, 300)]"},
        {10, "[('game', 'BINARY_DragonSoulRefineWindow_RefineFail', 10, 10, 300)]"},
        {11, "[('game', 'BINARY_DragonSoulRefineWindow_RefineSucceed', 10, 300)]"},
        {12, "[]"},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        ClearCalls();
        // Five bytes, ending in a 16-bit value with the low byte first: 2C 01 is 300.
        Receive({209, c_rkCase.bySubType, 10, 0x2C, 0x01});
        EXPECT_EQ(Calls(), c_rkCase.c_szCalls) << int(c_rkCase.bySubType);
    }
}

TEST_F(GameWorldTest, GuildAreaCornersDoNotOverflow)
{
    // The area is for guild 4, the main character's own, because the background list takes only
    // the player's guild; the map is created and marked ready before the packet comes.
    m_background->Create();
    m_background->GetMapOutdoor()->SetReady(true);
    pkMain->ChangeGuild(4);
    // 2147483000 + 5000 is 4353 above the largest 32-bit value, and -2147483000 - 5000 is below
    // the smallest. The far edges have to stop at the limits instead of wrapping to the other
    // side.
    Receive(Sized(130, 3, GuildArea(1, 2147483000, -2147483000, 5000, -5000, 4)));
    const auto& c_rkAreas = m_background->GetMapOutdoor()->GetGuildAreaList();
    ASSERT_EQ(c_rkAreas.size(), 1u);
    EXPECT_EQ(c_rkAreas.front().lRight, 2147483647);
    // Spelled as a subtraction because 2147483648 does not fit an int, so the plain negative
    // literal would have a wider type.
    EXPECT_EQ(c_rkAreas.front().lBottom, -2147483647 - 1);
}

TEST_F(GameWorldTest, Requests)
{
    struct SCase
    {
        const char* c_szName;
        std::function<bool(CPythonNetworkStream&)> fnSend;
        Bytes expected;
    };
    // The direction is sent in steps of 5 degrees, rounded down: 359 / 5 gives 71 and 4 / 5 gives
    // 0. FishingTest checks the way back, where 18 turns the character to 90.
    const SCase c_akCases[] = {
        {"refine", [](auto& s) { return s.SendRefinePacket(12, 3); }, {96, 12, 3}},
        {"select", [](auto& s) { return s.SendSelectItemPacket(0x01020304); }, {114, 4, 3, 2, 1}},
        {"fishing 359", [](auto& s) { return s.SendFishingPacket(359); }, {82, 71}},
        {"fishing 4", [](auto& s) { return s.SendFishingPacket(4); }, {82, 0}},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        // SentBy hands back the bytes, so the result of the send call is carried out through this
        // variable.
        bool isOK = false;
        EXPECT_EQ(SentBy([&] { isOK = c_rkCase.fnSend(*stream); }), c_rkCase.expected) << c_rkCase.c_szName;
        EXPECT_TRUE(isOK) << c_rkCase.c_szName;
    }
}

TEST_F(GameWorldTest, NetRows)
{
    Exec("import net\n");
    // Two requests in one script come out back to back: 3 bytes for the refine, 5 for the
    // selection.
    EXPECT_EQ(SentBy([&] { Exec("net.SendRefinePacket(7, 1)\nnet.SendSelectItemPacket(9)\n"); }),
              (Bytes{96, 7, 1, 114, 9, 0, 0, 0}));
    // The refine information arrives with the dialog: the request only reads its cell.
    EXPECT_TRUE(SentBy([&] { Exec("net.SendRequestRefineInfoPacket(5)\n"); }).empty());
    // A missing argument or one of the wrong type raises a script error before anything is
    // written.
    for (const char* c_szCall : {"net.SendRefinePacket(7)", "net.SendSelectItemPacket('a')", "net.Warp(1)",
                                 "net.SendRequestRefineInfoPacket()"})
        EXPECT_NE(Error(c_szCall), "no error") << c_szCall;
    // Still the 8 bytes of the two good requests: neither the refine information request nor the
    // failed calls added any.
    EXPECT_EQ(stream->Sent().size(), 8u);
}

TEST_F(GameWorldTest, LocalWarpCentresTheCameraAndShowsTheMapName)
{
    // No atlas line holds the position: the background stays where it is, the camera and the name still follow.
    Exec("import net\nnet.Warp(25600, 51200)\n");
    EXPECT_EQ(CountErrors("NOT_FOUND_GLOBAL_POSITION(25600, 51200)"), 1);
    // The height is given as 0; only x and y come from the call.
    EXPECT_EQ(kApp.center, D3DXVECTOR3(25600.0f, 51200.0f, 0.0f));
    // With no map found the name is empty, but the call is still made with the position.
    EXPECT_EQ(Calls(), "[('game', 'ShowMapName', '', 25600, 51200)]");
    EXPECT_TRUE(stream->Sent().empty());
}

TEST_F(GameWorldTest, ServerMoveConnectsToTheNamedAddressInDirectEnterMode)
{
    testserver::CTestServer server;
    // The server listens first, because its port goes into the packet below.
    ASSERT_TRUE(server.Listen());
    // Address at 9 and port at 13 end the 15 bytes; the bytes in between are left zero.
    Bytes move = Packet(65, 15);
    Put32(&move, 9, 0x0100007F); // 127.0.0.1, lowest byte first
    Put16(&move, 13, server.GetPort());
    ASSERT_FALSE(stream->IsDirectEnterMode());
    ASSERT_TRUE(stream->Feed(move));
    stream->OnProcess();
    EXPECT_TRUE(stream->IsDirectEnterMode());
    // Client and server share this thread, so each round lets both take a step. The wait is for
    // both ends, since the client can be online before the server has accepted the connection.
    EXPECT_TRUE(testserver::PumpUntil(
        [&]
        {
            stream->Process();
            server.Pump();
        },
        [&] { return stream->IsOnline() && server.GetConnectionCount() == 1; }));
}

// Three areas, one of the player's guild: each reaches the minimap, the player's the background, and every guild's
// symbol is asked from the mark server.
class GuildAreaTest : public testsupport::GuildMarkTest
{
protected:
    // The main character joins guild 8, the second of the three areas in the test. It gets no VID
    // entry in the manager, since guild areas are matched through the main instance.
    void SetUp() override
    {
        GuildMarkTest::SetUp();
        m_miniMap = std::make_unique<CPythonMiniMap>();
        m_background = std::make_unique<CPythonBackground>();
        m_background->Create();
        m_background->GetMapOutdoor()->SetReady(true);
        pkMain = CInstanceBase::New();
        pkMain->ChangeGuild(8);
        kChrMgr.pkMain = pkMain;
        stream->SetGamePhase();
    }
    void TearDown() override
    {
        kChrMgr.pkMain = nullptr;
        CInstanceBase::Delete(pkMain);
        CInstanceBase::DestroyPool();
        m_background.reset();
        m_miniMap.reset();
        GuildMarkTest::TearDown();
    }

    CFakeCharacterManager kChrMgr;
    CInstanceBase* pkMain = nullptr;
    std::unique_ptr<CPythonMiniMap> m_miniMap;
    std::unique_ptr<CPythonBackground> m_background;
};

TEST_F(GuildAreaTest, ThreeGuildsGiveThreeMiniMapAreasOneBackgroundAreaAndThreeSymbols)
{
    // The default scenario gives the server no symbols; the test counts the requests, not the
    // files.
    Play(testserver::SMarkScenario{});
    // Areas from an earlier list are dropped first.
    m_miniMap->RegisterGuildArea(99, 0, 0, 1, 1);
    // One stale area in each list: had either been kept, the sizes below would be 4 and 2.
    m_background->RegisterGuildArea(0, 0, 1, 1);
    const Bytes c_abAreas = Sized(130, 3,
                                  Cat({GuildArea(1, 1000, 2000, 300, 400, 7), GuildArea(2, 5000, 6000, 700, 800, 8),
                                       GuildArea(3, 9000, 9000, 100, 100, 9)}));
    ASSERT_TRUE(stream->Feed(c_abAreas));
    stream->OnProcess();
    EXPECT_EQ(stream->GetRecvBufferSize(), 0);

    const auto& c_rkMiniAreas = m_miniMap->GetGuildAreas();
    ASSERT_EQ(c_rkMiniAreas.size(), 3u);
    EXPECT_EQ(c_rkMiniAreas[1].dwGuildID, 8u);
    EXPECT_EQ(c_rkMiniAreas[1].lwidth, 700);
    const auto& c_rkBackgroundAreas = m_background->GetMapOutdoor()->GetGuildAreaList();
    ASSERT_EQ(c_rkBackgroundAreas.size(), 1u);
    // The background keeps edges where the minimap keeps sizes: left is 5000 as sent, bottom is
    // 6000 + 800.
    EXPECT_EQ(c_rkBackgroundAreas.front().lLeft, 5000);
    EXPECT_EQ(c_rkBackgroundAreas.front().lBottom, 6800);

    EXPECT_EQ(downloader->GetJob(), CGuildMarkDownloader::JOB_SYMBOL);
    // One connection serves all three requests, one for each guild and not just for the player's
    // own.
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 1 && server.GetConnection(0).Count(113) == 3; }));
}

// Fishing needs an instance whose race has the fishing motions, so these run in the character world with their own
// interpreter.
class FishingTest : public chartest::CharacterFixture
{
protected:
    static constexpr DWORD c_dwRace = 1;
    static constexpr DWORD c_dwFishVnum = 27803;
    static constexpr DWORD c_dwBootVnum = 27990;

    void SetUp() override
    {
        CharacterFixture::SetUp();
        // The fishing handlers play these motions on the real actor, and the tests read its state
        // back from them.
        MakeRace(c_dwRace, {MOTION_WAIT, MOTION_SPAWN, MOTION_FISHING_THROW, MOTION_FISHING_WAIT, MOTION_FISHING_STOP,
                            MOTION_FISHING_REACT, MOTION_FISHING_CATCH, MOTION_FISHING_FAIL});
        m_main = Create(Record(CActorInstance::TYPE_PC, c_dwRace, c_dwWorldMainVID));
        ASSERT_NE(m_main, nullptr);
        m_characters.pkMain = m_main.get();
        // Type 12 is reported to the script as 1 and type 18 as 0, so the two items cover both
        // values of that argument.
        AddItem(c_dwFishVnum, 12, "Carp");
        AddItem(c_dwBootVnum, 18, "Boot");

        ASSERT_TRUE(m_launcher.Create("vesk.python"));
        python::InitializeModules();
        // Python asks __getattr__ only for names the object lacks, so each call on the window
        // becomes a tuple of name and arguments. Names with a leading double underscore raise
        // AttributeError, which keeps Python's own lookups from being answered with a recorder.
        ASSERT_TRUE(m_launcher.RunLine("calls = []\n"
                                       "class Recorder:\n"
                                       "    def __getattr__(self, method):\n"
                                       "        if method.startswith('__'): raise AttributeError(method)\n"
                                       "        return lambda *args: calls.append((method,) + args)\n"
                                       "game = Recorder()\n"));
        m_stream = std::make_unique<testsupport::TestStream>();
        // PyDict_GetItemString returns a borrowed reference; the script's main dictionary keeps
        // the window alive.
        m_stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME,
                                 PyDict_GetItemString(m_launcher.GetMainDictionary(), "game"));
        m_stream->SetGamePhase();
        m_stream->OnProcess();
        m_launcher.RunLine("calls.clear()\n");
    }
    void TearDown() override
    {
        // The stream was given the window object, so it goes before the interpreter is cleared.
        // The manager then forgets the main character before m_main releases it.
        m_stream.reset();
        m_launcher.Clear();
        m_characters.pkMain = nullptr;
        m_characters.instances.clear();
        m_main.reset();
        m_items.Destroy();
        CharacterFixture::TearDown();
    }

    void AddItem(DWORD dwVnum, BYTE byType, const char* c_szName)
    {
        SItemTable kTable;
        kTable.dwVnum = dwVnum;
        kTable.bType = byType;
        std::strncpy(kTable.szLocaleName, c_szName, sizeof(kTable.szLocaleName) - 1);
        m_items.MakeItemData(dwVnum)->SetItemTableData(&kTable);
    }
    // Takes one packet through one processing step and checks that no byte is left. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void Receive(const Bytes& c_rPacket)
    {
        ASSERT_TRUE(m_stream->Feed(c_rPacket));
        m_stream->OnProcess();
        EXPECT_EQ(m_stream->GetRecvBufferSize(), 0);
    }
    // Reads the calls and clears them in one go, so each comparison in these tests sees only what
    // happened since the previous one.
    std::string Calls()
    {
        const std::string strCalls = testsupport::ScriptEval(m_launcher).EvalText("repr(calls)");
        m_launcher.RunLine("calls.clear()\n");
        return strCalls;
    }
    bool IsFishing() const { return m_main->IsFishing(); }
    // Looks through the whole queue, as the reaction need not be at its front. The key holds more
    // than the motion number, so the number is taken out before comparing.
    bool IsReacting() const
    {
        const auto& c_rkQueue = m_main->GetActorInstance().GetMotionQueue();
        return std::any_of(c_rkQueue.begin(), c_rkQueue.end(),
                           [](const auto& c_rkNode)
                           { return GetMotionKeyNumber(c_rkNode.dwMotionKey) == DWORD(MOTION_FISHING_REACT); });
    }
    // Puts the character straight into the waiting loop, so that tests need not play the throw to
    // its end.
    void WaitForBite() { m_main->GetActorInstancePtr()->InterceptLoopMotion(MOTION_FISHING_WAIT); }

    CItemManager m_items;
    chartest::TInstancePtr m_main;
    CPythonLauncher m_launcher;
    std::unique_ptr<testsupport::TestStream> m_stream;
};

TEST_F(FishingTest, CatchInformationNotifiesWhileFishingAndReportsSuccessAfter)
{
    // Direction 18 stands for 18 times 5 degrees.
    Receive(Fishing(0, c_dwWorldMainVID, 18));
    EXPECT_FLOAT_EQ(m_main->GetActorInstance().GetTargetRotation(), 90.0f);
    // The throw ends in the waiting loop.
    WaitForBite();
    ASSERT_TRUE(IsFishing());

    Receive(Fishing(5, c_dwFishVnum));
    Receive(Fishing(5, c_dwBootVnum));
    EXPECT_EQ(Calls(), "[('OnFishingNotify', 1, 'Carp'), ('OnFishingNotify', 0, 'Boot')]");

    // The rod is put away.
    Receive(Fishing(1, c_dwWorldMainVID));
    EXPECT_FALSE(IsFishing());
    // The same packet as before now means success: the receiver decides by whether the main
    // character is still fishing.
    Receive(Fishing(5, c_dwFishVnum));
    EXPECT_EQ(Calls(), "[('OnFishingSuccess', 1, 'Carp')]");

    // Vnum 0 is unknown; a vnum no item has tells nothing.
    Receive(Fishing(5, 0));
    Receive(Fishing(5, 424242));
    EXPECT_EQ(Calls(), "[('OnFishingNotifyUnknown',)]");
}

TEST_F(FishingTest, BitesWhileFishingAndTheMainCharactersFailureReachesTheWindow)
{
    // Not fishing: the bite is ignored.
    Receive(Fishing(2, c_dwWorldMainVID));
    EXPECT_FALSE(IsReacting());
    WaitForBite();
    // The very packet that was ignored above now starts the reaction, since the character is
    // waiting for a bite.
    Receive(Fishing(2, c_dwWorldMainVID));
    EXPECT_TRUE(IsReacting());

    Receive(Fishing(4, c_dwWorldMainVID));
    // An unknown actor changes nothing.
    Receive(Fishing(4, 4242));
    Receive(Fishing(3, 4242));
    // One entry for three packets: only the main character's failure reaches the window, and the
    // bites before it made no call either.
    EXPECT_EQ(Calls(), "[('OnFishingFailure',)]");
}
} // namespace
