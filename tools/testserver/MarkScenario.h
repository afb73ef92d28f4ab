#pragma once
// The mark role: a guild mark server that knows a guild-to-mark table, the pages' blocks and the guilds' symbol
// files. It answers the mark login with the key agreement and phase 2, the index request with the table, each block
// CRC request with the blocks whose CRCs differ, and each symbol CRC with the file when it differs. Its blocks are
// compressed with LZO's fast compressor and checked with zlib's CRC, so nothing is shared with the client.
#include "tools/testserver/TestServer.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace testserver
{
inline constexpr size_t c_markBlockBytes = 64 * 48 * 4;

struct SMarkScenario
{
    // Guild id and mark id.
    std::vector<std::pair<uint16_t, uint16_t>> marks;
    // The server's blocks by (page, block), 12,288 bytes each; every other block is all zero.
    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> blocks;
    // Symbol files by guild id.
    std::map<uint32_t, std::vector<uint8_t>> symbols;
};

void PlayMarkServer(CServerConnection& rkConnection, const SMarkScenario& c_rkScenario);

// The server's packets, for tests that send them by hand.
std::vector<uint8_t> MakeMarkIndexList(const std::vector<std::pair<uint16_t, uint16_t>>& c_rkMarks);
// Block number and compressed bytes.
std::vector<uint8_t> MakeMarkBlocks(uint8_t page,
                                    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& c_rkBlocks);
std::vector<uint8_t> MakeSymbolData(uint32_t dwGuildID, const std::vector<uint8_t>& c_rkFile);
std::vector<uint8_t> CompressMarkBlock(const std::vector<uint8_t>& c_rkPixels);
uint32_t MarkCrc(const std::vector<uint8_t>& c_rkBytes);
} // namespace testserver
