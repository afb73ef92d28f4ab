/*
 * Loads one table of letter and pair replacements and applies it to text in place. Load lays the
 * two letter arrays over an identity map, so Convert finds any byte below 128 with one lookup and
 * goes to the pair array for the rest. Replacements are as long as what they replace, so the text
 * keeps its length.
 */
#include "protocol/stream/LanguageConvertTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

bool CLanguageConvertTable::Load(std::span<const BYTE> data)
{
    if (data.size() < c_uFileSize)
        return false;
    std::copy_n(data.begin(), c_uLetterCount, m_abCapital.begin());
    std::copy_n(data.begin() + c_uLetterCount, c_uLetterCount, m_abSmall.begin());
    std::copy_n(data.begin() + 2 * c_uLetterCount, m_abPair.size(), m_abPair.begin());

    // Digits, signs and control bytes map to themselves. Before a load the map is all 0 and
    // Convert would blank such bytes, which is why IsLoaded matters to callers.
    for (size_t i = 0; i < m_abSingle.size(); ++i)
        m_abSingle[i] = BYTE(i);
    for (size_t i = 0; i < c_uLetterCount; ++i)
    {
        m_abSingle['A' + i] = m_abCapital[i];
        m_abSingle['a' + i] = m_abSmall[i];
    }
    m_isLoaded = true;
    return true;
}

void CLanguageConvertTable::Convert(char* text, size_t length) const
{
    constexpr uint64_t c_ullHighBits = 0x8080808080808080ull;
    BYTE* p = reinterpret_cast<BYTE*>(text);
    size_t i = 0;
    while (i < length)
    {
        // Eight single bytes at once: chat is mostly plain letters, and one test per block keeps the walk as cheap as
        // a plain table lookup.
        uint64_t ullBlock = 0;
        if (length - i >= sizeof(ullBlock))
        {
            // Copied rather than read through a cast pointer, since p + i need not be aligned for
            // a 64-bit read.
            std::memcpy(&ullBlock, p + i, sizeof(ullBlock));
            // No high bit set means that all eight bytes are valid indexes into the 128-entry map.
            // Otherwise one character is handled below and the test is tried again from the next.
            if ((ullBlock & c_ullHighBits) == 0)
            {
                for (size_t k = 0; k < sizeof(ullBlock); ++k)
                    p[i + k] = m_abSingle[p[i + k]];
                i += sizeof(ullBlock);
                continue;
            }
        }
        const BYTE byLead = p[i];
        if (byLead < 128)
        {
            p[i++] = m_abSingle[byLead];
            continue;
        }
        if (i + 1 >= length)
            break;
        const BYTE byTrail = p[i + 1];
        if (byLead >= c_byFirstLead && byLead <= c_byLastLead && byTrail >= c_byFirstTrail && byTrail <= c_byLastTrail)
        {
            // Pairs lie row by row, one row of 94 trails per lead, two bytes each. Lead 177 with
            // trail 163 gives 2 * (1 * 94 + 2) = 192, so bytes 192 and 193 replace them.
            const size_t uPair =
                2 * (size_t(byLead - c_byFirstLead) * c_uTrailCount + size_t(byTrail - c_byFirstTrail));
            p[i] = m_abPair[uPair];
            p[i + 1] = m_abPair[uPair + 1];
        }
        i += 2;
    }
}
