#pragma once
// A well-formed table file (four-character tag, record count, block size, block) around record bytes from the
// fuzzer, so that the records themselves get fuzzed past the cipher.
#include "foundation/lzo/LZObject.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzzsupport
{
inline bool MakeTableFile(std::string_view tag, DWORD dwCount, const uint8_t* pRecords, size_t size,
                          const std::array<DWORD, 4>& c_rKey, std::vector<BYTE>* pFile)
{
    static CLZO s_lzo;
    std::vector<BYTE> block;
    if (!s_lzo.CompressMemory(&block, pRecords, DWORD(size), c_rKey.data()))
        return false;
    pFile->assign(tag.begin(), tag.end());
    for (DWORD dw : {dwCount, DWORD(block.size())})
        for (int i = 0; i < 4; ++i)
            pFile->push_back(BYTE(dw >> (8 * i)));
    pFile->insert(pFile->end(), block.begin(), block.end());
    return true;
}
} // namespace fuzzsupport
