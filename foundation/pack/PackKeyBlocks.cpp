/*
 * Walks the two key blocks record by record and passes each record's payload to the pack that the
 * finder returns for its hash. Both walkers advance by the lengths in the records, so a record for
 * an unknown pack is stepped over without losing the place. A damaged record ends the walk, but
 * what earlier records delivered stays in effect.
 */
#include "foundation/pack/PackKeyBlocks.h"

#include "foundation/log/Debug.h"
#include "foundation/pack/ByteReader.h"

size_t ReadHybridCryptKeyBlock(std::span<const BYTE> block, const THybridCryptFinder& find)
{
    CPackByteReader reader(block);
    DWORD dwRecordCount = 0;
    if (!reader.ReadDword(&dwRecordCount))
        return 0;
    // As a signed number, a count of 0x80000000 or more is negative and no record is read.
    for (int32_t i = 0; i < int32_t(dwRecordCount); ++i)
    {
        const size_t recordStart = reader.Position();
        DWORD dwLength = 0;
        DWORD dwPackHash = 0;
        if (!reader.ReadDword(&dwLength) || !reader.ReadDword(&dwPackHash))
        {
            TraceError("CVeskPackManager::RetrieveHybridCryptPackKeys - record %d is cut off", i);
            return recordStart;
        }
        // The length includes the four bytes of the pack hash; a smaller one would wrap in the
        // subtractions below.
        if (dwLength < 4)
        {
            TraceError("CVeskPackManager::RetrieveHybridCryptPackKeys - record %d has length %u", i, dwLength);
            return recordStart;
        }

        const SHybridCryptTarget target = find(dwPackHash);
        if (target.pCrypt)
        {
            // A table of two keys takes 4 + 2 x 36 = 76 bytes, so its record has length 80. A
            // mismatch is only logged, and the walk still goes on by the stated length.
            const size_t read = target.pCrypt->ReadKeys(block.subspan(reader.Position()));
            if (read != dwLength - 4)
                TraceError("CVeskPackManager::RetrieveHybridCryptPackKeys\tcryptokey length of file(%s) is not "
                           "matched. received(%d) != haved(%d)",
                           target.packFileName.c_str(), int(dwLength - 4), int(read));
        }
        if (!reader.Skip(uint64_t(dwLength) - 4))
        {
            TraceError("CVeskPackManager::RetrieveHybridCryptPackKeys - record %d runs past the block", i);
            return block.size();
        }
    }
    return reader.Position();
}

void ReadHybridCryptSDBBlock(std::span<const BYTE> block, const THybridCryptFinder& find)
{
    CPackByteReader reader(block);
    DWORD dwRecordCount = 0;
    if (!reader.ReadDword(&dwRecordCount))
        return;
    for (int32_t i = 0; i < int32_t(dwRecordCount); ++i)
    {
        DWORD dwPackHash = 0;
        DWORD dwFileHash = 0;
        BYTE byLength = 0;
        // ReadSDBData wants its input from the file hash on, four bytes into the record. The start
        // is capped at the block's end because a subspan beyond it is undefined.
        const std::span<const BYTE> fromFileHash =
            block.subspan(reader.Position() + 4 <= block.size() ? reader.Position() + 4 : block.size());
        if (!reader.ReadDword(&dwPackHash) || !reader.ReadDword(&dwFileHash) || !reader.ReadByte(&byLength) ||
            !reader.Skip(byLength))
        {
            TraceError("CVeskPackManager::RetrieveHybridCryptPackSDB - record %d is cut off", i);
            return;
        }
        // The whole record was stepped over above, so ReadSDBData has all its bytes: with a length
        // of 10 the record takes 19, of which it reads 15.
        if (const SHybridCryptTarget target = find(dwPackHash); target.pCrypt)
            target.pCrypt->ReadSDBData(fromFileHash);
    }
}
