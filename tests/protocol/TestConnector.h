#pragma once
// An account connector driven without a socket: bytes pushed into its receive buffer, queued answers read back, and
// the cipher switched on without a key agreement.
#include "protocol/account/AccountConnector.h"

#include <cstdint>
#include <vector>

namespace testsupport
{
class TestConnector : public CAccountConnector
{
public:
    using CNetworkStream::GetPendingSendData;
    bool Feed(const std::vector<uint8_t>& c_rBytes) { return PushRecvData(c_rBytes.data(), int(c_rBytes.size())); }
    void EnterHandshake() { OnConnectSuccess(); }
    // The server's close as a frame takes it in: the connector's part, then (with no socket to close) the rest of
    // the frame, which tells the scripts.
    void LoseConnection()
    {
        OnRemoteDisconnect();
        Process();
    }
    // Keys and switches the cipher on without an agreement.
    bool TurnCipherOn()
    {
        std::vector<uint8_t> agreed(256, 7);
        agreed[0] = 2;
        agreed[1] = 3;
        if (!GetCipher().SetUpFromAgreedValue(true, agreed))
            return false;
        ActivateSecurityMode();
        return IsSecurityMode();
    }
};
} // namespace testsupport
