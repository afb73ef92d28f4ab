/*
 * Writes the 64 flags one bit at a time; CopyData sends its bits through Set, whose range check
 * therefore guards both.
 */
#include "characters/instance/AffectFlagContainer.h"

#include "foundation/log/Debug.h"

#include <cstdint>

void CAffectFlagContainer::Set(UINT uPos, bool isSet)
{
    if (uPos >= BIT_SIZE)
    {
        TraceError("CAffectFlagContainer::Set(uPos=%d>%d, isSet=%d", int(uPos), int(BIT_SIZE), int(isSet));
        return;
    }
    // Flag 27, for example, is bit 3 of byte 3, so the mask is 8.
    BYTE& rElement = m_aElement[uPos / 8];
    const BYTE bMask = BYTE(1u << (uPos % 8));
    rElement = isSet ? BYTE(rElement | bMask) : BYTE(rElement & ~bMask);
}

bool CAffectFlagContainer::__LogIsSetOutOfRange(UINT uPos)
{
    TraceError("CAffectFlagContainer::IsSet(uPos=%d>%d", int(uPos), int(BIT_SIZE));
    return false;
}

void CAffectFlagContainer::CopyData(UINT uPos, UINT uByteSize, const void* c_pvData)
{
    (void)uByteSize;
    if (!c_pvData)
        return;
    const BYTE* c_pbData = static_cast<const BYTE*>(c_pvData);
    // Set drops and logs each flag past the end: from position 40, 24 bits land and 8 are logged.
    for (UINT i = 0; i < 32; ++i)
    {
        // A position near the top of the range must not wrap onto the low flags.
        const uint64_t ullPos = uint64_t(uPos) + i;
        Set(ullPos > 0xFFFFFFFFull ? 0xFFFFFFFFu : UINT(ullPos), (c_pbData[i / 8] >> (i % 8)) & 1u);
    }
}
