#pragma once
// The two blocks the server sends for keyed packs: key tables per pack, and supplementary bytes per file. Walking
// stops at the end of the block; the counts and lengths inside are not trusted further.
#include "foundation/pack/PackHybridCrypt.h"

#include <functional>
#include <span>
#include <string>

struct SHybridCryptTarget
{
    CPackHybridCrypt* pCrypt = nullptr; // null: no registered pack has this hash
    std::string packFileName;
};
using THybridCryptFinder = std::function<SHybridCryptTarget(DWORD dwPackHash)>;

// Hands each pack record's key table to its pack; the bytes walked (4 plus L + 4 per record).
size_t ReadHybridCryptKeyBlock(std::span<const BYTE> block, const THybridCryptFinder& find);
// Hands each file record to its pack.
void ReadHybridCryptSDBBlock(std::span<const BYTE> block, const THybridCryptFinder& find);
