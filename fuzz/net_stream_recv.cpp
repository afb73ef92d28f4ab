// Arbitrary bytes from a server into the receive side of a ciphered stream: deciphering in place, buffer compaction
// and a framing reader over a small receive buffer, as the protocol streams read packets.
#include "foundation/net/NetworkPacketHeaderMap.h"
#include "foundation/net/NetworkStream.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kRecvBufferSize = 512;

class FuzzStream final : public CNetworkStream
{
public:
    FuzzStream()
    {
        SetRecvBufferSize(kRecvBufferSize);
        SetSendBufferSize(256);
        m_headers.Set(44, {1, false});
        m_headers.Set(250, {4, false});
        m_headers.Set(251, {261, false});
        m_headers.Set(253, {2, false});
        m_headers.Set(255, {13, false});
        m_headers.Set(152, {3, true});
        m_headers.Set(153, {3, true});
    }

    using CNetworkStream::GetCipher;
    size_t m_consumed = 0;

protected:
    bool OnProcess() override
    {
        uint8_t header = 0;
        while (Peek(1, &header))
        {
            CNetworkPacketHeaderMap::TPacketType type;
            if (!m_headers.Get(header, &type))
            {
                SkipRecvData(1);
                ++m_consumed;
                continue;
            }
            int size = type.iPacketSize;
            if (type.isDynamicSizePacket)
            {
                uint8_t head[3];
                if (!Peek(3, head))
                    break;
                size = head[1] | head[2] << 8;
                if (size < 3 || size > kRecvBufferSize)
                    return false; // can never be read whole: drop the connection
            }
            if (!HasEnoughRecvData(size))
                break;
            std::vector<uint8_t> packet(static_cast<size_t>(size));
            Recv(size, packet.data());
            m_consumed += size_t(size);
            if (header == 44)
            {
                const uint8_t pong = 254;
                Send(1, &pong);
            }
        }
        return true;
    }

private:
    CNetworkPacketHeaderMap m_headers;
};

int Listener(uint16_t* pPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return -1;
    *pPort = ntohs(addr.sin_port);
    return fd;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint16_t port = 0;
    static const int listener = Listener(&port);
    if (listener < 0 || size < 1)
        return 0;

    // The first byte picks the two ciphers; the rest is what the server means to send.
    std::vector<uint8_t> agreed(256);
    for (size_t i = 0; i < agreed.size(); ++i)
        agreed[i] = uint8_t(i * 37 + 11);
    agreed[0] = 2;
    agreed[1] = 3;
    agreed[2] = uint8_t(data[0] % 14);
    agreed[3] = uint8_t(data[0] / 14 % 14);
    std::vector<uint8_t> wire(data + 1, data + size);

    CNetworkCipher server;
    if (!server.SetUpFromAgreedValue(false, agreed))
        return 0;
    server.Encrypt(wire.data(), wire.size());

    FuzzStream stream;
    if (!stream.ConnectToHost("127.0.0.1", port))
        return 0;
    pollfd pfd{listener, POLLIN, 0};
    if (poll(&pfd, 1, 1000) <= 0)
        return 0;
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0)
        return 0;
    for (int i = 0; i < 1000 && !stream.IsOnline(); ++i)
        stream.Process();
    if (stream.GetCipher().SetUpFromAgreedValue(true, agreed))
        stream.ActivateSecurityMode();

    size_t written = 0;
    while (written < wire.size())
    {
        const ssize_t n = send(peer, wire.data() + written, wire.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // Until everything written has arrived and been framed, or the stream gives up.
    for (int i = 0; i < 100000 && stream.IsOnline(); ++i)
    {
        stream.Process();
        if (stream.m_consumed + size_t(stream.GetRecvBufferSize()) == written && i > 2)
            break;
    }

    // A reset leaves no connection waiting out its close on either side.
    const linger abortive{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
    close(peer);
    stream.Disconnect();
    return 0;
}
