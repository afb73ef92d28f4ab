/*
 * Plays the server's side of a connection from the first phase to the game, as packet handlers
 * rather than as a loop. The opening sends its two packets at once and installs one handler, which
 * takes the key agreement through by the headers that arrive and hands other packets to a function
 * for the login being played. Those functions hold their own copy of the scenario, so the caller's
 * may go away. No step counter is kept: past the opening, an answer depends only on the header
 * received, so a repeated request is answered again.
 */
#include "tools/testserver/Scenario.h"

#include "tools/testserver/Wire.h"

#include <algorithm>
#include <cstring>

namespace testserver
{
namespace
{
constexpr uint8_t kPhaseHandshake = 1;
constexpr uint8_t kPhaseLogin = 2;
constexpr uint8_t kPhaseSelect = 3;
constexpr uint8_t kPhaseLoading = 4;
constexpr uint8_t kPhaseAuth = 10;
constexpr uint32_t kHandshakeId = 0x5A17C0DE;

// Runs fnNext for every packet once the opening is done.
void PlayOpeningThen(CServerConnection& rkConnection, std::function<void(CServerConnection&, const SReceived&)> fnNext)
{
    rkConnection.SendPhase(kPhaseHandshake);
    rkConnection.SendHandshake(kHandshakeId, 1000000, 0);
    rkConnection.SetOnPacket(
        [fnNext = std::move(fnNext)](CServerConnection& rkConn, const SReceived& c_rkPacket)
        {
            // Both steps are bound to the cipher still being off. A 255 or 251 that comes later,
            // or a 251 before the agreement, falls through to fnNext like any other packet.
            if (c_rkPacket.header == 255 && !rkConn.IsCiphering())
                rkConn.SendKeyAgreement();
            else if (c_rkPacket.header == 251 && rkConn.IsAgreed() && !rkConn.IsCiphering())
            {
                rkConn.SendKeyAgreementCompleted();
                rkConn.SendPhase(rkConn.GetRole() == ERole::Account ? kPhaseAuth : kPhaseLogin);
            }
            else if (fnNext)
                fnNext(rkConn, c_rkPacket);
        });
}
} // namespace

void PlayOpening(CServerConnection& rkConnection)
{
    // With no function to follow, packets after the opening go unanswered; the handler tests
    // fnNext before calling it.
    PlayOpeningThen(rkConnection, nullptr);
}

void PlayAccountLogin(CServerConnection& rkConnection, const SAccountScenario& c_rkScenario)
{
    PlayOpeningThen(rkConnection,
                    [c_rkScenario](CServerConnection& rkConn, const SReceived& c_rkPacket)
                    {
                        if (c_rkPacket.header == 111)
                        {
                            rkConn.Send(c_rkScenario.beforeAnswer);
                            if (c_rkScenario.answer.empty())
                            {
                                // Header at 0, the login key at 1 to 4 and the result at 5.
                                uint8_t packet[6] = {150};
                                PutU32(&packet[1], c_rkScenario.dwLoginKey);
                                packet[5] = c_rkScenario.isAccepted ? 1 : 0;
                                rkConn.Send(packet);
                            }
                            else
                                rkConn.Send(c_rkScenario.answer);
                            if (c_rkScenario.isClosedAfterAnswer)
                                rkConn.CloseWhenSent();
                        }
                        if (c_rkScenario.fnOnPacket)
                            c_rkScenario.fnOnPacket(rkConn, c_rkPacket);
                    });
}

void PlayGameLogin(CServerConnection& rkConnection, const SGameScenario& c_rkScenario)
{
    PlayOpeningThen(rkConnection,
                    [c_rkScenario](CServerConnection& rkConn, const SReceived& c_rkPacket)
                    {
                        switch (c_rkPacket.header)
                        {
                        case 1:
                        case 109:
                        {
                            // Login success with four slots; slot 0 holds the character.
                            std::vector<uint8_t> packet(337);
                            // Offsets are the header's one byte plus a place in the body: four
                            // slots of 65 bytes take 260, four guild ids 16 more, so the guild
                            // names start at 1 + 276.
                            packet[0] = 32;
                            PutU32(&packet[1], 7001);
                            // At most 24 bytes are copied, so byte 29 keeps the zero the vector
                            // was made with and ends the name ahead of the race at byte 30.
                            std::memcpy(&packet[5], c_rkScenario.strCharacter.data(),
                                        std::min<size_t>(c_rkScenario.strCharacter.size(), 24));
                            packet[1 + 29] = c_rkScenario.byRace;
                            packet[1 + 30] = 15; // level
                            PutU32(&packet[1 + 58], 0x0100007F);
                            // Low byte first: port 13000 (0x32C8) goes as C8 32.
                            packet[1 + 62] = uint8_t(c_rkScenario.wGamePort);
                            packet[1 + 63] = uint8_t(c_rkScenario.wGamePort >> 8);
                            PutU32(&packet[1 + 4 * 65], 42); // guild id of slot 0
                            std::memcpy(&packet[1 + 4 * 69], "Guild", 5);
                            rkConn.Send(packet);
                            if (c_rkScenario.byEmpire != 0)
                            {
                                const uint8_t empire[2] = {90, c_rkScenario.byEmpire};
                                rkConn.Send(empire);
                            }
                            rkConn.SendPhase(kPhaseSelect);
                            break;
                        }
                        case 6:
                        {
                            rkConn.SendPhase(kPhaseLoading);
                            rkConn.Send(MakeMainCharacter(c_rkScenario.dwMainVID, c_rkScenario.byRace,
                                                          c_rkScenario.strCharacter, c_rkScenario.lx, c_rkScenario.ly));
                            break;
                        }
                        case 10:
                            rkConn.SendPhase(kPhaseGame);
                            // The loop's c_rkPacket hides the received one only inside the loop;
                            // fnOnPacket below still gets the client's packet.
                            for (const TPacket& c_rkPacket : c_rkScenario.enterScript)
                                rkConn.Send(c_rkPacket);
                            break;
                        default:
                            break;
                        }
                        if (c_rkScenario.fnOnPacket)
                            c_rkScenario.fnOnPacket(rkConn, c_rkPacket);
                    });
}

std::vector<uint8_t> MakeChannelStateAnswer(int32_t lCount,
                                            const std::vector<std::pair<uint16_t, uint8_t>>& c_rkRecords)
{
    // Five bytes of head and three for each record, so two records make 11. The count is written
    // as given and not taken from the records, which lets a test send one that does not match,
    // even a negative one.
    std::vector<uint8_t> answer(5);
    answer[0] = 210;
    PutU32(&answer[1], uint32_t(lCount));
    for (const auto& [wPort, byState] : c_rkRecords)
        answer.insert(answer.end(), {uint8_t(wPort), uint8_t(wPort >> 8), byState});
    return answer;
}
} // namespace testserver
