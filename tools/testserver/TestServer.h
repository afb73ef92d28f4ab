#pragma once
// A game-protocol server on 127.0.0.1 for tests and for trying the client: it runs in the caller's thread and does
// one non-blocking step per Pump, so a test that pumps it beside the client is deterministic. It frames the client's
// packets by its own size table (per role), deciphers them once the agreement is done, checks the client
// (ClientChecks.h), records what came and lets the caller script the answers in C++. It shares no code with the
// client's stream: its key agreement and ciphers are Crypto++'s own.
#include "tools/testpeer/ServerCiphers.h"
#include "tools/testserver/ClientChecks.h"

#include <crypto++/secblock.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace testserver
{
enum class ERole
{
    Game,
    Account,
    Mark,
    Channel,
};

// The size of a client packet: fixed (the whole packet), carried by a 16-bit total length after the header, or
// read from the packet's own fields (a sub-header, a count) by fnSize.
struct SPacketSize
{
    int iSize = 0;
    bool isDynamic = false;
    // Given the bytes that wait (header first): the whole size, 0 while more bytes are needed, or -1 when the
    // packet can never frame.
    std::function<int(std::span<const uint8_t>)> fnSize{};
};

// A size read from the sub-header at offset 1.
SPacketSize SizeBySubHeader(std::map<uint8_t, int> kSizes);

// Client packet sizes by header for the role; a role may add or replace sizes with SetPacketSize.
std::map<uint8_t, SPacketSize> GetClientPacketSizes(ERole eRole);

// One packet the client sent.
struct SReceived
{
    uint8_t header = 0;
    std::vector<uint8_t> bytes; // the whole packet, deciphered
    bool hasSequence = false;
    uint8_t sequence = 0;
    bool isSequenceValid = true;
    // A check failed: the scenario never saw it and the connection was closed.
    bool isRefused = false;
};

class CServerConnection
{
public:
    CServerConnection(int fd, ERole eRole);
    ~CServerConnection();
    CServerConnection(const CServerConnection&) = delete;
    CServerConnection& operator=(const CServerConnection&) = delete;

    // Queues bytes (enciphered once the agreement is done); they leave at the next Pump.
    void Send(std::span<const uint8_t> data);
    void SendPhase(uint8_t phase);
    void SendHandshake(uint32_t dwHandshake, uint32_t dwTime, int32_t lDelta, uint8_t header = 255);
    void SendPing();
    // The server's half of the key agreement (header 251); the client's answer completes it.
    void SendKeyAgreement();
    // Header 250; everything sent after it is enciphered and everything read after it deciphered.
    void SendKeyAgreementCompleted();
    bool IsAgreed() const { return m_kCiphers.IsSetUp(); }
    ERole GetRole() const { return m_eRole; }
    bool IsCiphering() const { return m_isCiphering; }

    // Every ciphered client packet must be followed by the next byte of the sequence table.
    void SetSequenceCheck(bool isOn) { m_kChecker.AccessChecks().isSequence = isOn; }
    void SetChecks(const SClientChecks& c_rkChecks) { m_kChecker.SetChecks(c_rkChecks); }
    // Why each refused packet was refused, in order; fnOnRefusal hears each as it happens.
    const std::vector<std::string>& GetRefusals() const { return m_kRefusals; }
    void SetOnRefusal(std::function<void(const std::string&)> fnOnRefusal) { m_fnOnRefusal = std::move(fnOnRefusal); }
    void SetPacketSize(uint8_t header, SPacketSize kSize) { m_kSizes[header] = kSize; }
    // Called for each client packet as it is framed (after the server's own handling of 251).
    void SetOnPacket(std::function<void(CServerConnection&, const SReceived&)> fnOnPacket)
    {
        m_fnOnPacket = std::move(fnOnPacket);
    }

    const std::vector<SReceived>& GetReceived() const { return m_kReceived; }
    int Count(uint8_t header) const;
    // The last packet with that header, or null.
    const SReceived* Last(uint8_t header) const;
    // Bytes that matched no packet size: the stream is out of step from there on.
    size_t GetUnframedCount() const { return m_unframed; }
    bool IsClosed() const { return m_fd < 0; }
    void Close();
    // Ends the connection once what waits to be sent has left.
    void CloseWhenSent() { m_isClosing = true; }

    // One step: sends what waits, reads what arrived, frames it. False once the connection is closed.
    bool Pump();

private:
    bool Flush();
    void ReadAvailable();
    void Frame();
    bool CompleteAgreement(const SReceived& c_rkAnswer);
    void Refuse(const std::string& c_rstrReason);

    int m_fd;
    ERole m_eRole;
    std::map<uint8_t, SPacketSize> m_kSizes;
    std::vector<uint8_t> m_in;  // deciphered, not framed yet
    std::vector<uint8_t> m_out; // ready to send
    bool m_isClosing = false;
    std::vector<SReceived> m_kReceived;
    std::function<void(CServerConnection&, const SReceived&)> m_fnOnPacket;
    size_t m_unframed = 0;

    testpeer::ServerCiphers m_kCiphers;
    bool m_isCiphering = false;
    struct SAgreement;
    std::unique_ptr<SAgreement> m_pkAgreement;

    size_t m_sequenceIndex = 0;
    CClientChecker m_kChecker;
    std::vector<std::string> m_kRefusals;
    std::function<void(const std::string&)> m_fnOnRefusal;
};

class CTestServer
{
public:
    explicit CTestServer(ERole eRole = ERole::Game);
    ~CTestServer();
    CTestServer(const CTestServer&) = delete;
    CTestServer& operator=(const CTestServer&) = delete;

    // Listens on an ephemeral port of 127.0.0.1.
    bool Listen();
    uint16_t GetPort() const { return m_port; }

    // Accepts waiting clients and pumps every connection once.
    void Pump();
    size_t GetConnectionCount() const { return m_kConnections.size(); }
    CServerConnection& GetConnection(size_t index) { return *m_kConnections.at(index); }
    const CServerConnection& GetConnection(size_t index) const { return *m_kConnections.at(index); }
    // Applied to every connection as it is accepted.
    void SetOnAccept(std::function<void(CServerConnection&)> fnOnAccept) { m_fnOnAccept = std::move(fnOnAccept); }
    // The checks every connection starts with (a connection may change its own), and who hears of a refusal.
    void SetChecks(const SClientChecks& c_rkChecks) { m_kChecks = c_rkChecks; }
    void SetOnRefusal(std::function<void(const std::string&)> fnOnRefusal) { m_fnOnRefusal = std::move(fnOnRefusal); }
    // Every connection's refusals, connection by connection.
    std::vector<std::string> GetRefusals() const;

private:
    ERole m_eRole;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::vector<std::unique_ptr<CServerConnection>> m_kConnections;
    std::function<void(CServerConnection&)> m_fnOnAccept;
    SClientChecks m_kChecks;
    std::function<void(const std::string&)> m_fnOnRefusal;
};

// Pumps until the condition holds, for at most the given seconds; whether it held.
bool PumpUntil(const std::function<void()>& fnPump, const std::function<bool()>& fnDone, int iMaxSeconds = 10);
} // namespace testserver
