/*
 * Plays the server side of a guild mark connection and builds its packets byte by byte.
 * PlayMarkServer opens the handshake and installs a packet handler, which completes the key
 * agreement, announces the request phase and then answers requests for the mark index, for changed
 * mark blocks and for guild symbols. The client sends checksums of what it has, and block and
 * symbol data goes out only where they differ from the scenario. Header numbers depend on
 * direction: 100 is the client's key agreement packet but also the header of the mark blocks sent
 * to it.
 */
#include "tools/testserver/MarkScenario.h"

#include <algorithm>
#include <lzo/lzo1x.h>
#include <zlib.h>

namespace testserver
{
namespace
{
constexpr uint8_t kPhaseRequests = 2;
constexpr uint32_t kMarkHandshakeId = 0x4D41524B;

// Writes the low byte first, so 0x0102 becomes 02 01. The vector must already reach past the last
// byte written, as neither Put function grows it.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Each byte is widened to unsigned before the shift; as a plain int, a high byte of 0x80 or more
// shifted by 24 would reach the sign bit.
uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The blocks of the page whose CRCs differ from those the client sent.
void AnswerCrcRequest(CServerConnection& rkConn, const SMarkScenario& c_rkScenario, const SReceived& c_rkRequest)
{
    const uint8_t page = c_rkRequest.bytes[1];
    // A block the scenario does not list counts as all zero bytes, so a client holding other
    // pixels there is sent an empty block to replace them.
    const std::vector<uint8_t> zero(c_markBlockBytes);
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> changed;
    for (uint8_t block = 0; block < 80; ++block)
    {
        const auto it = c_rkScenario.blocks.find({page, block});
        const std::vector<uint8_t>& c_rkPixels = it == c_rkScenario.blocks.end() ? zero : it->second;
        if (MarkCrc(c_rkPixels) != GetU32(&c_rkRequest.bytes[2 + 4 * block]))
            changed.emplace_back(block, CompressMarkBlock(c_rkPixels));
    }
    rkConn.Send(MakeMarkBlocks(page, changed));
}

// Stays silent when the guild has no symbol or when the client's CRC and size both match;
// otherwise the whole file is sent.
void AnswerSymbolCrc(CServerConnection& rkConn, const SMarkScenario& c_rkScenario, const SReceived& c_rkRequest)
{
    const uint32_t dwGuildID = GetU32(&c_rkRequest.bytes[1]);
    const auto it = c_rkScenario.symbols.find(dwGuildID);
    if (it == c_rkScenario.symbols.end())
        return;
    if (MarkCrc(it->second) == GetU32(&c_rkRequest.bytes[5]) && it->second.size() == GetU32(&c_rkRequest.bytes[9]))
        return;
    rkConn.Send(MakeSymbolData(dwGuildID, it->second));
}
} // namespace

void PlayMarkServer(CServerConnection& rkConnection, const SMarkScenario& c_rkScenario)
{
    rkConnection.SendHandshake(kMarkHandshakeId, 1000000, 0);
    // The scenario is captured by value because the handler runs after this function has returned,
    // when the caller's object may be gone.
    rkConnection.SetOnPacket(
        [c_rkScenario](CServerConnection& rkConn, const SReceived& c_rkPacket)
        {
            switch (c_rkPacket.header)
            {
            case 100:
                rkConn.SendKeyAgreement();
                break;
            case 251:
                // A 251 that comes before the keys are agreed, or once ciphering is on, is passed
                // over, so the completion and the phase are not sent a second time.
                if (rkConn.IsAgreed() && !rkConn.IsCiphering())
                {
                    rkConn.SendKeyAgreementCompleted();
                    rkConn.SendPhase(kPhaseRequests);
                }
                break;
            case 104:
                rkConn.Send(MakeMarkIndexList(c_rkScenario.marks));
                break;
            case 101:
                AnswerCrcRequest(rkConn, c_rkScenario, c_rkPacket);
                break;
            case 113:
                AnswerSymbolCrc(rkConn, c_rkScenario, c_rkPacket);
                break;
            default:
                break;
            }
        });
}

// Seven bytes of header, total length and count, then four bytes per mark: two marks make 15
// bytes, with pairs at 7 and 11. The length counts the whole packet.
std::vector<uint8_t> MakeMarkIndexList(const std::vector<std::pair<uint16_t, uint16_t>>& c_rkMarks)
{
    std::vector<uint8_t> packet(7 + 4 * c_rkMarks.size());
    packet[0] = 102;
    PutU32(packet, 1, uint32_t(packet.size()));
    PutU16(packet, 5, uint16_t(c_rkMarks.size()));
    for (size_t i = 0; i < c_rkMarks.size(); ++i)
    {
        PutU16(packet, 7 + 4 * i, c_rkMarks[i].first);
        PutU16(packet, 9 + 4 * i, c_rkMarks[i].second);
    }
    return packet;
}

// The packet grows block by block, so its length is filled in last. Each block has five bytes of
// number and size ahead of its data: a single block of 100 compressed bytes gives 10 + 5 + 100 =
// 115.
std::vector<uint8_t> MakeMarkBlocks(uint8_t page,
                                    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& c_rkBlocks)
{
    std::vector<uint8_t> packet(10);
    packet[0] = 100;
    packet[5] = page;
    PutU32(packet, 6, uint32_t(c_rkBlocks.size()));
    for (const auto& [block, c_rkData] : c_rkBlocks)
    {
        const size_t at = packet.size();
        packet.resize(at + 5);
        packet[at] = block;
        PutU32(packet, at + 1, uint32_t(c_rkData.size()));
        packet.insert(packet.end(), c_rkData.begin(), c_rkData.end());
    }
    PutU32(packet, 1, uint32_t(packet.size()));
    return packet;
}

// The length has only 16 bits and includes the seven bytes ahead of the file, so the largest file
// that fits is 65528 bytes.
std::vector<uint8_t> MakeSymbolData(uint32_t dwGuildID, const std::vector<uint8_t>& c_rkFile)
{
    std::vector<uint8_t> packet(7 + c_rkFile.size());
    packet[0] = 133;
    PutU16(packet, 1, uint16_t(packet.size()));
    PutU32(packet, 3, dwGuildID);
    std::copy(c_rkFile.begin(), c_rkFile.end(), packet.begin() + 7);
    return packet;
}

std::vector<uint8_t> CompressMarkBlock(const std::vector<uint8_t>& c_rkPixels)
{
    // The library is initialised once, on the first call, and the result is kept; if that failed,
    // every call returns an empty vector.
    static const bool s_isReady = lzo_init() == LZO_E_OK;
    if (!s_isReady)
        return {};
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    // LZO can enlarge data that does not compress, so the buffer takes its worst case: 1024 bytes
    // in need 1024 + 64 + 64 + 3 = 1155. The vector is cut to the real size afterwards.
    std::vector<uint8_t> out(c_rkPixels.size() + c_rkPixels.size() / 16 + 64 + 3);
    lzo_uint outSize = out.size();
    lzo1x_1_compress(c_rkPixels.data(), c_rkPixels.size(), out.data(), &outSize, work.data());
    out.resize(outSize);
    return out;
}

// The plain zlib CRC-32 of the uncompressed bytes, starting from 0; the client's sums must be made
// the same way to match.
uint32_t MarkCrc(const std::vector<uint8_t>& c_rkBytes)
{
    return uint32_t(crc32(0, c_rkBytes.data(), uInt(c_rkBytes.size())));
}
} // namespace testserver
