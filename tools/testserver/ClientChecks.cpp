/*
 * Judges client packets one at a time and gives the reason for a refusal as text. OnHandshakeSent
 * queues what the next answer must contain, and Check compares answers with that queue in sending
 * order, so each handshake must be reported before its answer is checked. The first failed check
 * decides the reason.
 */
#include "tools/testserver/ClientChecks.h"

#include "tools/testserver/TestServer.h"

#include <algorithm>

namespace testserver
{
namespace
{
// Reads low byte first; the caller must make sure that four bytes exist from at on.
uint32_t U32(std::span<const uint8_t> bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Packets that carry a login or a credential, by role: the guild mark login carries neither and comes before the
// key agreement by design.
bool IsCredential(ERole eRole, uint8_t header)
{
    constexpr uint8_t c_aGame[] = {1, 109};                // login, login by key
    constexpr uint8_t c_aAccount[] = {111, 108, 201, 202}; // account login, matrix card, quiz, passpod answers
    switch (eRole)
    {
    case ERole::Game:
        return std::ranges::find(c_aGame, header) != std::end(c_aGame);
    case ERole::Account:
        return std::ranges::find(c_aAccount, header) != std::end(c_aAccount);
    default:
        return false;
    }
}
} // namespace

void CClientChecker::OnHandshakeSent(uint32_t dwHandshake, uint32_t dwTime, int32_t lDelta)
{
    // Unsigned arithmetic wraps, so negative deltas work: time 1000 with delta -50 gives 900.
    m_kEchoes.emplace_back(dwHandshake, dwTime + 2 * uint32_t(lDelta));
}

std::string CClientChecker::Check(ERole eRole, std::span<const uint8_t> bytes, bool isCiphering, bool hasSequence,
                                  bool isSequenceValid)
{
    // Needs at least the header byte.
    const uint8_t header = bytes[0];
    const std::string strHeader = "header " + std::to_string(header);
    if (m_kChecks.isCipherFirst && !isCiphering && IsCredential(eRole, header))
        return "login or credential before the cipher (" + strHeader + ")";
    if (m_kChecks.isSequence && hasSequence && !isSequenceValid)
        return "wrong sequence byte after " + strHeader;
    // Thirteen bytes are the header and three 32-bit fields, which makes the reads at 1, 5 and 9
    // below valid. A packet of another size uses up no queued handshake.
    const bool isHandshakeAnswer =
        (header == 255 || header == 252) && bytes.size() == 13 && (eRole == ERole::Game || eRole == ERole::Account);
    if (m_kChecks.isHandshakeEcho && isHandshakeAnswer)
    {
        if (m_kEchoes.empty())
            return "handshake answer without a handshake (" + strHeader + ")";
        const auto [dwHandshake, dwTime] = m_kEchoes.front();
        // Removed before the comparison, so a wrong answer uses up its handshake as well.
        m_kEchoes.pop_front();
        if (U32(bytes, 1) != dwHandshake || U32(bytes, 5) != dwTime || U32(bytes, 9) != 0)
            return "handshake echo does not match (" + strHeader + ")";
    }
    return {};
}
} // namespace testserver
