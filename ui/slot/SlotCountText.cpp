/*
 * Turns a count and its kind into the label text, or into no text for an unknown kind.
 */
#include "ui/slot/SlotCountText.h"

#include <cstdio>

namespace UI
{
std::optional<std::string> FormatSlotCount(int iKind, int iCount)
{
    // The longest text is a letter and "-2147483648", 12 characters, so nothing is cut off.
    char szCount[16 + 1];
    switch (iKind)
    {
    case SLOT_COUNT_NUMBER:
        snprintf(szCount, sizeof(szCount), "%d", iCount);
        break;
    case SLOT_COUNT_MINUTE:
        snprintf(szCount, sizeof(szCount), "m%d", iCount);
        break;
    case SLOT_COUNT_GOLD:
        snprintf(szCount, sizeof(szCount), "g%d", iCount);
        break;
    case SLOT_COUNT_PERCENT:
        snprintf(szCount, sizeof(szCount), "p");
        break;
    default:
        return std::nullopt;
    }
    return std::string(szCount);
}
} // namespace UI
