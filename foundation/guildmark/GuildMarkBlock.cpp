/*
 * Fills a block in one of two ways: Compress packs raw pixels and works out their CRC, while
 * CopyFrom stores bytes that are already packed, with the CRC its caller supplies.
 */
#include "foundation/guildmark/GuildMarkBlock.h"

#include "foundation/base/Crc32.h"
#include "foundation/log/Debug.h"
#include "foundation/lzo/LZObject.h"

#include <cstring>
#include <lzo/lzo1x.h>

void SGuildMarkBlock::Compress(const BYTE* c_pbPixels)
{
    // The work memory is shared through CLZO, so its size is checked here against what this
    // compression level needs.
    static_assert(LZO1X_999_MEM_COMPRESS <= CLZO::c_workMemorySize);
    CLZO* pLZO = CLZO::InstancePtr();
    lzo_uint sizeOut = MAX_COMP_SIZE;
    if (!pLZO || !pLZO->IsReady() ||
        lzo1x_999_compress(c_pbPixels, SIZE, m_abCompBuf.data(), &sizeOut, pLZO->GetWorkMemory()) != LZO_E_OK)
    {
        TraceError("SGuildMarkBlock::Compress: Error! %u > %u", unsigned(SIZE), unsigned(sizeOut));
        return;
    }
    m_sizeCompBuf = DWORD(sizeOut);
    // Taken over the pixels, not the packed bytes, so the same picture packed differently still
    // has the same CRC.
    m_crc = GetCRC32(reinterpret_cast<const char*>(c_pbPixels), SIZE);
}

void SGuildMarkBlock::CopyFrom(const BYTE* c_pbCompBuf, DWORD dwCompSize, DWORD dwCRC)
{
    if (dwCompSize > MAX_COMP_SIZE)
        return;
    if (dwCompSize > 0)
        std::memcpy(m_abCompBuf.data(), c_pbCompBuf, dwCompSize);
    m_sizeCompBuf = dwCompSize;
    m_crc = dwCRC;
}
