/*
 * Builds named packet sequences that stand for what a client receives during the game phase,
 * without any connection. Visit, Burst and Flood each turn a scenario into an ordered packet list,
 * using the demo's enter script and the Make functions, and MakeGameSessions gathers them with the
 * tour under their names. The opening that brings a stream into the game phase is separate and has
 * to be played before a session. Concatenate then joins a list into one byte stream. Order matters
 * throughout, since later packets refer to VIDs that earlier ones announced.
 */
#include "tools/testserver/GameSession.h"

#include "tools/testserver/TourScenario.h"
#include "tools/testserver/Wire.h"

namespace testserver
{
namespace
{
using R = SGameSessionRaces;
constexpr uint8_t kTypeEnemy = 0, kTypePlayer = 6;
constexpr uint8_t kChatNotice = 2;
constexpr uint8_t kMoveFunc = 1;
constexpr uint8_t kPointLevel = 1, kPointHP = 5;

// The source list is taken by value, so its packets can be moved out without touching anything of
// the caller's.
void Append(std::vector<TPacket>& rkTo, std::vector<TPacket> kFrom)
{
    for (TPacket& rkPacket : kFrom)
        rkTo.push_back(std::move(rkPacket));
}

// The demo visit as the server answers it, then the others move, talk, gain points and leave.
std::vector<TPacket> Visit(const SDemoScenario& s)
{
    std::vector<TPacket> kPackets = MakeDemoEnterScript(s);
    kPackets.push_back(MakeChat(kChatTalking, s.dwMainVID, kEmpire, s.strCharacter + " : hello from the demo"));
    kPackets.push_back(MakeItemGroundAdd(s.lx + kDropOffset, s.ly, 0, s.dwItemVID, s.dwItemVnum));
    // The removal comes before the inventory cell, the order in which the demo server answers a
    // pick-up.
    kPackets.push_back(MakeItemGroundDel(s.dwItemVID));
    kPackets.push_back(MakeItemSet(s.byInventoryWindow, s.wInventoryCell, {.dwVnum = s.dwItemVnum, .byCount = 1}));

    kPackets.push_back(MakeCharacterMove(
        {.byFunc = kMoveFunc, .dwVID = s.dwMonsterVID, .lx = s.lx + 300, .ly = s.ly + 200, .dwDuration = 600}));
    kPackets.push_back(MakeCharacterMove(
        {.byFunc = kMoveFunc, .dwVID = s.dwPlayerVID, .lx = s.lx - 200, .ly = s.ly, .dwDuration = 400}));
    // The sync lands close to the monster's last move target but not on it: with lx and ly at
    // 10000 the move goes to (10300, 10200) and the sync says (10310, 10190).
    kPackets.push_back(MakeSyncPosition({{s.dwMonsterVID, uint32_t(s.lx + 310), uint32_t(s.ly + 190)}}));
    kPackets.push_back(MakeChat(kChatTalking, s.dwPlayerVID, kEmpire, "Wanderer : welcome"));
    kPackets.push_back(MakeChat(kChatNotice, 0, 0, "The server greets everyone"));
    kPackets.push_back(MakeChat(kChatShout, s.dwPlayerVID, kEmpire, "Wanderer : anyone for a hunt?"));
    kPackets.push_back(MakePointChange(s.dwMainVID, kPointHP, 0, 500));
    kPackets.push_back(MakePointChange(s.dwMainVID, kPointLevel, 1, 16));
    kPackets.push_back(MakePointChange(s.dwPlayerVID, kPointLevel, 1, 21));
    kPackets.push_back(MakeTarget(s.dwMonsterVID, 80));
    kPackets.push_back(MakeDead(s.dwMonsterVID));
    // The deletions come last because the packets above still name these VIDs; the monster is
    // reported dead before it is removed.
    for (uint32_t dwVID : {s.dwMonsterVID, s.dwNPCVID, s.dwPlayerVID})
        kPackets.push_back(MakeCharacterDelete(dwVID));
    return kPackets;
}

// The main character, then one VID added, talked for, moved and deleted again and again, with an item on the ground
// under the same VID.
std::vector<TPacket> Burst(const SDemoScenario& s)
{
    // Takes the first two packets of the enter script and leaves out the other characters, so the
    // script must hold at least two.
    std::vector<TPacket> kPackets = {MakeDemoEnterScript(s).front(), MakeDemoEnterScript(s)[1]};
    for (int i = 0; i < 8; ++i)
    {
        // Each round announces the monster 50 further along x, from lx to lx + 350, so a position
        // left over from the round before would show.
        kPackets.push_back(MakeCharacterAdd(
            {.dwVID = s.dwMonsterVID, .lx = s.lx + 50 * i, .ly = s.ly, .byType = kTypeEnemy, .wRace = R::wMonster}));
        kPackets.push_back(MakeChat(kChatTalking, s.dwMonsterVID, kEmpire, "Wild Dog : grr"));
        // The item deliberately carries the monster's VID: characters and ground items have to be
        // looked up separately, and deleting one must leave the other.
        kPackets.push_back(MakeItemGroundAdd(s.lx, s.ly + 50 * i, 0, s.dwMonsterVID, s.dwItemVnum));
        kPackets.push_back(MakeCharacterMove(
            {.byFunc = kMoveFunc, .dwVID = s.dwMonsterVID, .lx = s.lx, .ly = s.ly, .dwDuration = 100}));
        // The delete follows a move of duration 100 directly, so the character goes while that
        // move may still be under way. Both deletions are needed before the next round uses the
        // VID again.
        kPackets.push_back(MakeCharacterDelete(s.dwMonsterVID));
        kPackets.push_back(MakeItemGroundDel(s.dwMonsterVID));
    }
    return kPackets;
}

// Chat lines and ground items beyond what a board and a screen hold.
std::vector<TPacket> Flood(const SDemoScenario& s)
{
    std::vector<TPacket> kPackets = {MakeDemoEnterScript(s).front(), MakeDemoEnterScript(s)[1]};
    // The second speaker is announced with name and parts first, so that its chat lines come from
    // a known VID.
    Append(kPackets,
           {MakeCharacterAdd(
                {.dwVID = s.dwPlayerVID, .lx = s.lx + 200, .ly = s.ly, .byType = kTypePlayer, .wRace = R::wPlayer}),
            MakeCharacterInfo({.dwVID = s.dwPlayerVID, .strName = "Wanderer", .byEmpire = kEmpire})});
    for (int i = 0; i < 40; ++i)
    {
        const bool isOther = i % 2 != 0;
        kPackets.push_back(MakeChat(kChatTalking, isOther ? s.dwPlayerVID : s.dwMainVID, kEmpire,
                                    (isOther ? "Wanderer : line " : s.strCharacter + " : line ") + std::to_string(i)));
        // Items lie in a grid of 8 columns and 5 rows, 30 apart, each under its own VID: item 13
        // is at (lx + 150, ly + 30). With the default scenario the VIDs run from 5001 to 5040,
        // clear of the characters' VIDs.
        kPackets.push_back(
            MakeItemGroundAdd(s.lx + 30 * (i % 8), s.ly + 30 * (i / 8), 0, s.dwItemVID + uint32_t(i), s.dwItemVnum));
    }
    return kPackets;
}
} // namespace

// The main character belongs to the loading phase, so it must come before the change to the game
// phase.
std::vector<TPacket> MakeGameSessionOpening(const SDemoScenario& c_rkScenario)
{
    return {MakeMainCharacter(c_rkScenario.dwMainVID, R::wPlayer, c_rkScenario.strCharacter, c_rkScenario.lx,
                              c_rkScenario.ly),
            MakePhase(kPhaseGame)};
}

std::vector<SGameSession> MakeGameSessions(const SDemoScenario& c_rkScenario)
{
    // The scenario shapes the first three sessions only; the tour is built without it.
    return {{"scenario", Visit(c_rkScenario)},
            {"burst", Burst(c_rkScenario)},
            {"flood", Flood(c_rkScenario)},
            {"tour", MakeTourSession()}};
}

// Nothing is put between the records, so a reader finds each boundary from the header and length
// alone.
std::vector<uint8_t> Concatenate(const std::vector<TPacket>& c_rkPackets)
{
    std::vector<uint8_t> bytes;
    for (const TPacket& c_rkPacket : c_rkPackets)
        bytes.insert(bytes.end(), c_rkPacket.begin(), c_rkPacket.end());
    return bytes;
}
} // namespace testserver
