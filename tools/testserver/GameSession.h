#pragma once
// Recorded game sessions: the server's records of the demo scenario from the game phase on, whole or in parts that
// stress one road (a VID announced and deleted in a burst, floods of chat and ground items). Seeds for the game
// session fuzz target; the loading records that come before are its fixed opening.
#include "tools/testserver/GamePackets.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testserver
{
struct SGameSessionCast
{
    static constexpr uint32_t dwMain = 900001;
    static constexpr uint32_t dwMonster = 900101;
    static constexpr uint32_t dwNPC = 900102;
    static constexpr uint32_t dwOther = 900103;
    static constexpr uint32_t dwGroundItem = 910001;
    static constexpr uint16_t wPlayerRace = 0;
    static constexpr uint16_t wMonsterRace = 101;
    static constexpr uint16_t wNPCRace = 20300;
    static constexpr uint32_t dwItemVnum = 27001;
    static constexpr int32_t lx = 12800, ly = 12800;
};

// The loading phase's records that bring the stream into the game phase with the cast's main character.
std::vector<TPacket> MakeGameSessionOpening();

struct SGameSession
{
    std::string strName;
    std::vector<TPacket> packets;
};
std::vector<SGameSession> MakeGameSessions();

// The records one after another, as the stream receives them.
std::vector<uint8_t> Concatenate(const std::vector<TPacket>& c_rkPackets);
} // namespace testserver
