#include "tools/testserver/Scenario.h"

namespace testserver
{
namespace
{
constexpr uint8_t kPhaseHandshake = 1;
constexpr uint8_t kPhaseLogin = 2;
constexpr uint8_t kPhaseAuth = 10;
constexpr uint32_t kHandshakeId = 0x5A17C0DE;
} // namespace

void PlayOpening(CServerConnection& rkConnection)
{
    rkConnection.SendPhase(kPhaseHandshake);
    rkConnection.SendHandshake(kHandshakeId, 1000000, 0);
    rkConnection.SetOnPacket(
        [](CServerConnection& rkConn, const SReceived& c_rkPacket)
        {
            if (c_rkPacket.header == 255)
                rkConn.SendKeyAgreement();
            else if (c_rkPacket.header == 251 && rkConn.IsAgreed() && !rkConn.IsCiphering())
            {
                rkConn.SendKeyAgreementCompleted();
                rkConn.SendPhase(rkConn.GetRole() == ERole::Account ? kPhaseAuth : kPhaseLogin);
            }
        });
}
} // namespace testserver
