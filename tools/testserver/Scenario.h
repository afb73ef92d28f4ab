#pragma once
// What the test server plays by default on each connection of its role.
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/TestServer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testserver
{
// Game role: phase 1, the handshake, the key agreement, then the login phase once the cipher is on. Account role:
// the same opening, ending in the auth phase (10).
void PlayOpening(CServerConnection& rkConnection);

struct SAccountScenario
{
    uint32_t dwLoginKey = 0x1234ABCD;
    bool isAccepted = true;
    // Sent right before the answer (pack keys, say).
    std::vector<uint8_t> beforeAnswer;
    // The answer itself when not empty (a refusal, 7), in place of the auth success (150) the fields above make.
    std::vector<uint8_t> answer;
    // The server ends the connection once the answer has left.
    bool isClosedAfterAnswer = false;
    // Called for every packet after the opening, behind the scenario's own answer.
    std::function<void(CServerConnection&, const SReceived&)> fnOnPacket;
};
// The opening, then the answer to the account login (150 unless the scenario gives its own).
void PlayAccountLogin(CServerConnection& rkConnection, const SAccountScenario& c_rkScenario = {});

struct SGameScenario
{
    std::string strCharacter = "Vesk";
    uint32_t dwMainVID = 900001;
    uint8_t byRace = 2;
    // When set, the empire (header 90) goes before the select phase, which then opens on the character select.
    uint8_t byEmpire = 0;
    uint16_t wGamePort = 0; // the port the slot names
    int32_t lx = 1000, ly = 2000;
    // Sent right behind the game phase: the main character's add and additional information, the actors around it...
    std::vector<TPacket> enterScript;
    // Called for every packet after the opening, behind the scenario's own answer.
    std::function<void(CServerConnection&, const SReceived&)> fnOnPacket;
};
// The opening; the login answered with one character in four slots; the select answered with the loading phase and
// the main character; entering the game answered with the game phase and the enter script.
void PlayGameLogin(CServerConnection& rkConnection, const SGameScenario& c_rkScenario = {});

// The answer a channel role gives to a state request: header 210, the count and (port, state) records.
std::vector<uint8_t> MakeChannelStateAnswer(int32_t lCount,
                                            const std::vector<std::pair<uint16_t, uint8_t>>& c_rkRecords);
} // namespace testserver
