#include "tools/testserver/GameSession.h"

namespace testserver
{
namespace
{
using C = SGameSessionCast;
constexpr uint8_t kPhaseGame = 5;
constexpr uint8_t kTypeEnemy = 0, kTypeNPC = 1, kTypePlayer = 6;
constexpr uint8_t kChatTalking = 0, kChatNotice = 2, kChatShout = 6;
constexpr uint8_t kMoveFunc = 1;
constexpr uint8_t kInventory = 1;
constexpr uint8_t kPointLevel = 1, kPointHP = 5;

void Append(std::vector<TPacket>& rkTo, std::vector<TPacket> kFrom)
{
    for (TPacket& rkPacket : kFrom)
        rkTo.push_back(std::move(rkPacket));
}

std::vector<TPacket> Announce(uint32_t dwVID, uint8_t byType, uint16_t wRace, int32_t lx, int32_t ly,
                              const std::string& c_rName)
{
    return {MakeCharacterAdd({.dwVID = dwVID, .lx = lx, .ly = ly, .byType = byType, .wRace = wRace}),
            MakeCharacterInfo({.dwVID = dwVID, .strName = c_rName, .byEmpire = 1, .dwLevel = 15})};
}

// The demo scenario: the main character and three around it, a walk, the chat echoed, the item dropped and picked
// up, points, then the others leave.
std::vector<TPacket> Scenario()
{
    std::vector<TPacket> kPackets;
    Append(kPackets, Announce(C::dwMain, kTypePlayer, C::wPlayerRace, C::lx, C::ly, "Vesk"));
    Append(kPackets, Announce(C::dwMonster, kTypeEnemy, C::wMonsterRace, C::lx + 600, C::ly, "Wild Dog"));
    Append(kPackets, Announce(C::dwNPC, kTypeNPC, C::wNPCRace, C::lx, C::ly - 400, "General Store"));
    Append(kPackets, Announce(C::dwOther, kTypePlayer, C::wPlayerRace, C::lx - 500, C::ly + 300, "Rin"));
    kPackets.push_back(MakeItemSet(kInventory, 0, {.dwVnum = 11200, .byCount = 1}));
    kPackets.push_back(MakePointChange(C::dwMain, kPointHP, 0, 500));
    kPackets.push_back(MakeItemGroundAdd(C::lx + 100, C::ly, 0, C::dwGroundItem, C::dwItemVnum));
    kPackets.push_back(MakeCharacterMove(
        {.byFunc = kMoveFunc, .dwVID = C::dwMonster, .lx = C::lx + 300, .ly = C::ly + 200, .dwDuration = 600}));
    kPackets.push_back(MakeCharacterMove(
        {.byFunc = kMoveFunc, .dwVID = C::dwOther, .lx = C::lx - 200, .ly = C::ly, .dwDuration = 400}));
    kPackets.push_back(MakeSyncPosition({{C::dwMonster, C::lx + 310, C::ly + 190}}));
    kPackets.push_back(MakeChat(kChatTalking, C::dwMain, "Vesk : hello from the demo", 1));
    kPackets.push_back(MakeChat(kChatTalking, C::dwOther, "Rin : welcome", 1));
    kPackets.push_back(MakeChat(kChatNotice, 0, "The server greets everyone"));
    kPackets.push_back(MakeChat(kChatShout, C::dwOther, "Rin : anyone for a hunt?", 1));
    kPackets.push_back(MakeItemGroundDel(C::dwGroundItem));
    kPackets.push_back(MakeItemSet(kInventory, 1, {.dwVnum = C::dwItemVnum, .byCount = 1}));
    kPackets.push_back(MakePointChange(C::dwMain, kPointLevel, 1, 16));
    kPackets.push_back(MakePointChange(C::dwOther, kPointLevel, 1, 20));
    kPackets.push_back(MakeTarget(C::dwMonster, 80));
    kPackets.push_back(MakeDead(C::dwMonster));
    kPackets.push_back(MakeCharacterDelete(C::dwMonster));
    kPackets.push_back(MakeCharacterDelete(C::dwNPC));
    kPackets.push_back(MakeCharacterDelete(C::dwOther));
    return kPackets;
}

// One VID added, moved, talked for and deleted again and again, an item on the ground under the same VID.
std::vector<TPacket> Burst()
{
    std::vector<TPacket> kPackets = Announce(C::dwMain, kTypePlayer, C::wPlayerRace, C::lx, C::ly, "Vesk");
    for (int i = 0; i < 8; ++i)
    {
        Append(kPackets, Announce(C::dwMonster, kTypeEnemy, C::wMonsterRace, C::lx + 50 * i, C::ly, "Wild Dog"));
        kPackets.push_back(MakeChat(kChatTalking, C::dwMonster, "Wild Dog : grr", 1));
        kPackets.push_back(MakeItemGroundAdd(C::lx, C::ly + 50 * i, 0, C::dwMonster, C::dwItemVnum));
        kPackets.push_back(MakeCharacterMove({.byFunc = kMoveFunc, .dwVID = C::dwMonster, .lx = C::lx, .ly = C::ly}));
        kPackets.push_back(MakeCharacterDelete(C::dwMonster));
        kPackets.push_back(MakeItemGroundDel(C::dwMonster));
    }
    return kPackets;
}

// Chat lines and ground items beyond what a board and a screen hold.
std::vector<TPacket> Flood()
{
    std::vector<TPacket> kPackets = Announce(C::dwMain, kTypePlayer, C::wPlayerRace, C::lx, C::ly, "Vesk");
    Append(kPackets, Announce(C::dwOther, kTypePlayer, C::wPlayerRace, C::lx + 200, C::ly, "Rin"));
    for (int i = 0; i < 40; ++i)
    {
        kPackets.push_back(MakeChat(kChatTalking, i % 2 ? C::dwOther : C::dwMain,
                                    (i % 2 ? "Rin : line " : "Vesk : line ") + std::to_string(i), 1));
        kPackets.push_back(MakeItemGroundAdd(C::lx + 30 * (i % 8), C::ly + 30 * (i / 8), 0,
                                             C::dwGroundItem + uint32_t(i), C::dwItemVnum));
    }
    return kPackets;
}
} // namespace

std::vector<TPacket> MakeGameSessionOpening()
{
    return {MakeMainCharacter(C::dwMain, C::wPlayerRace, "Vesk", C::lx, C::ly), MakePhase(kPhaseGame)};
}

std::vector<SGameSession> MakeGameSessions()
{
    return {{"scenario", Scenario()}, {"burst", Burst()}, {"flood", Flood()}};
}

std::vector<uint8_t> Concatenate(const std::vector<TPacket>& c_rkPackets)
{
    std::vector<uint8_t> bytes;
    for (const TPacket& c_rkPacket : c_rkPackets)
        bytes.insert(bytes.end(), c_rkPacket.begin(), c_rkPacket.end());
    return bytes;
}
} // namespace testserver
