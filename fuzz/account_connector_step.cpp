// Arbitrary bytes from an account server in the connector's receive buffer, in the handshake state and, with the
// cipher on, through the auth state: every packet kind, split packets, unknown headers and pack key blocks; and the
// server's close while packets still wait.
#include "protocol/account/AccountConnector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class FuzzConnector final : public CAccountConnector
{
public:
    bool Feed(const uint8_t* data, size_t size) { return PushRecvData(data, int(size)); }
    // The close as a frame takes it in: what the scripts are told of it comes in the rest of the frame.
    void LoseConnection()
    {
        OnRemoteDisconnect();
        Process();
    }
    void Start(bool withCipher)
    {
        OnConnectSuccess();
        if (!withCipher)
            return;
        std::vector<uint8_t> agreed(256, 5);
        agreed[0] = 1;
        agreed[1] = 2;
        if (GetCipher().SetUpFromAgreedValue(true, agreed))
            ActivateSecurityMode();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzConnector connector;
    connector.SetLoginInfo("user", "password");
    connector.Start((data[0] & 1) != 0);
    // The close comes one frame after the second half, with what that frame left unread.
    const bool isClosedEarly = (data[0] & 2) != 0;
    const size_t half = 1 + (size - 1) / 2;
    for (const auto& [from, count] : {std::pair{size_t(1), half - 1}, std::pair{half, size - half}})
    {
        if (!connector.Feed(data + from, count))
            return 0;
        const int frames = isClosedEarly && from == half ? 1 : 64;
        for (int i = 0; i < frames && connector.GetRecvBufferSize() > 0; ++i)
            connector.Process();
    }
    if (isClosedEarly)
        connector.LoseConnection();
    return 0;
}
