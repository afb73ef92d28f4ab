#pragma once
// One empire's letter scrambling for chat read by the other empires: a replacement for each capital and small letter,
// and a replacement pair for each double-byte character of the common range (lead 176-200, trail 161-254). The locale
// ships one table per empire; its file holds the three arrays back to back.
#include "platform/Types.h"

#include <array>
#include <cstddef>
#include <span>

class CLanguageConvertTable
{
public:
    static constexpr size_t c_uLetterCount = 26;
    static constexpr BYTE c_byFirstLead = 176;
    static constexpr BYTE c_byLastLead = 200;
    static constexpr BYTE c_byFirstTrail = 161;
    static constexpr BYTE c_byLastTrail = 254;
    static constexpr size_t c_uTrailCount = c_byLastTrail - c_byFirstTrail + 1;
    static constexpr size_t c_uPairCount = (c_byLastLead - c_byFirstLead + 1) * c_uTrailCount;
    // The bytes of a table file that are used; a file may hold more.
    static constexpr size_t c_uFileSize = 2 * c_uLetterCount + 2 * c_uPairCount;

    // The first c_uFileSize bytes; false, keeping the table, when there are fewer.
    bool Load(std::span<const BYTE> data);
    bool IsLoaded() const { return m_isLoaded; }

    // Rewrites the text's length bytes in place. A byte of 128 or more starts a double-byte character: replaced when
    // it lies in the range, skipped whole otherwise; a lead byte that is the text's last byte ends the walk.
    void Convert(char* text, size_t length) const;

private:
    std::array<BYTE, c_uLetterCount> m_abCapital{};
    std::array<BYTE, c_uLetterCount> m_abSmall{};
    std::array<BYTE, 2 * c_uPairCount> m_abPair{};
    // The two letter arrays folded into one map of the single bytes, so the walk needs no range tests for them.
    std::array<BYTE, 128> m_abSingle{};
    bool m_isLoaded = false;
};
