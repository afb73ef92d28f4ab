#pragma once
// The text of a slot's count label.
#include <optional>
#include <string>

namespace UI
{
enum ESlotCountKind
{
    SLOT_COUNT_NUMBER = 0,
    SLOT_COUNT_MINUTE = 1,
    SLOT_COUNT_GOLD = 2,
    SLOT_COUNT_PERCENT = 3,
};

// Kind 0 "%d", 1 "m%d", 2 "g%d", 3 "p" whatever the count; no text for any other kind. At most 16 characters.
std::optional<std::string> FormatSlotCount(int iKind, int iCount);
} // namespace UI
