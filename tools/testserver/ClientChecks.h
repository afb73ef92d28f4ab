#pragma once
// What the test server checks of the client on each connection, so that a client regression fails the project's
// own tests: a failed check is a refusal, recorded with its reason, and the connection is closed.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <utility>

namespace testserver
{
enum class ERole;

struct SClientChecks
{
    // Every ciphered packet is followed by the next byte of the sequence table (the client's sequence mode).
    bool isSequence = false;
    // Logins and credentials travel only once the cipher is on.
    bool isCipherFirst = true;
    // The answer to a handshake (255 before the cipher, 252 after) carries its identifier, its time plus twice its
    // delta, and delta 0.
    bool isHandshakeEcho = true;
};

class CClientChecker
{
public:
    void SetChecks(const SClientChecks& c_rkChecks) { m_kChecks = c_rkChecks; }
    const SClientChecks& GetChecks() const { return m_kChecks; }
    SClientChecks& AccessChecks() { return m_kChecks; }

    // A handshake the server sent: the client's next handshake answer is checked against it.
    void OnHandshakeSent(uint32_t dwHandshake, uint32_t dwTime, int32_t lDelta);
    // Why a client packet (header first, as framed) is refused; empty when it passes.
    std::string Check(ERole eRole, std::span<const uint8_t> bytes, bool isCiphering, bool hasSequence,
                      bool isSequenceValid);

private:
    SClientChecks m_kChecks;
    std::deque<std::pair<uint32_t, uint32_t>> m_kEchoes; // identifier, time the answer must carry
};
} // namespace testserver
