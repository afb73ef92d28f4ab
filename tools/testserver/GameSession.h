#pragma once
// Recorded game sessions: the demo server's records from the game phase on (the demo scenario's enter script, the
// answers to a walk, a chat line and a pick-up, then news of the others), and variants that stress one road (a VID
// announced and deleted in a burst, floods of chat and ground items). Seeds of the game session fuzz target; the
// loading records that come before are its fixed opening.
#include "tools/testserver/DemoScenario.h"
#include "tools/testserver/GamePackets.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testserver
{
// The races the demo scenario's characters are of.
struct SGameSessionRaces
{
    static constexpr uint16_t wPlayer = 0;
    static constexpr uint16_t wMonster = 101;
    static constexpr uint16_t wNPC = 20300;
};

// The loading phase's records that bring the stream into the game phase with the scenario's main character.
std::vector<TPacket> MakeGameSessionOpening(const SDemoScenario& c_rkScenario = {});

struct SGameSession
{
    std::string strName;
    std::vector<TPacket> packets;
};
std::vector<SGameSession> MakeGameSessions(const SDemoScenario& c_rkScenario = {});

// The records one after another, as the stream receives them.
std::vector<uint8_t> Concatenate(const std::vector<TPacket>& c_rkPackets);
} // namespace testserver
