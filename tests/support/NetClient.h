#pragma once
// A client stream for tests and benchmarks: it answers the server's key agreement as the protocol streams do
// (packets 251 and 250), records its hooks, and can be pumped until a condition holds.
#include "foundation/net/NetworkStream.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{
class NetClient : public CNetworkStream
{
public:
    static constexpr uint8_t HEADER_KEY_AGREEMENT = 251;
    static constexpr uint8_t HEADER_KEY_AGREEMENT_COMPLETED = 250;

    NetClient(int recvBufSize = 65536, int sendBufSize = 65536)
    {
        SetRecvBufferSize(recvBufSize);
        SetSendBufferSize(sendBufSize);
    }

    std::vector<std::string> events;
    bool answersKeyAgreement = true;
    bool wasOnlineAtRemoteDisconnect = false;
    // Runs after the key agreement packets are handled; false drops the connection.
    std::function<bool(NetClient&)> onProcess;
    // Runs in the frame that reads the agreement-done packet, just before ciphering goes on.
    std::function<void(NetClient&)> beforeSecurityMode;

    // Runs Process until pred holds; false when it still does not after the time limit, which only guards
    // against a hang.
    bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Process();
            std::this_thread::yield();
        }
        return true;
    }

    using CNetworkStream::GetCipher;

protected:
    void OnConnectSuccess() override { events.push_back("connect"); }
    void OnConnectFailure() override { events.push_back("failure"); }
    void OnRemoteDisconnect() override
    {
        wasOnlineAtRemoteDisconnect = IsOnline();
        events.push_back("remote_disconnect");
    }

    bool OnProcess() override
    {
        while (answersKeyAgreement && !IsSecurityMode())
        {
            uint8_t header = 0;
            if (!Peek(1, &header))
                break;
            if (header == HEADER_KEY_AGREEMENT)
            {
                if (!AnswerKeyAgreement())
                    break;
            }
            else if (header == HEADER_KEY_AGREEMENT_COMPLETED)
            {
                if (!SkipRecvData(4))
                    break;
                if (beforeSecurityMode)
                    beforeSecurityMode(*this);
                ActivateSecurityMode();
            }
            else
                break;
        }
        return onProcess ? onProcess(*this) : true;
    }

private:
    bool AnswerKeyAgreement()
    {
        uint8_t packet[261];
        if (!Recv(sizeof(packet), packet))
            return false;
        const size_t peerAgreedLength = size_t(packet[1] | packet[2] << 8);
        const size_t peerDataLength = size_t(packet[3] | packet[4] << 8);

        uint8_t answer[261] = {HEADER_KEY_AGREEMENT};
        size_t dataLength = 256;
        const size_t agreedLength = PrepareCipher(answer + 5, &dataLength);
        if (agreedLength == 0 || !ActivateCipher(peerAgreedLength, packet + 5, peerDataLength))
        {
            events.push_back("key_agreement_failed");
            Disconnect();
            return false;
        }
        answer[1] = uint8_t(agreedLength);
        answer[2] = uint8_t(agreedLength >> 8);
        answer[3] = uint8_t(dataLength);
        answer[4] = uint8_t(dataLength >> 8);
        events.push_back("key_agreement");
        return Send(sizeof(answer), answer);
    }
};
} // namespace testsupport
