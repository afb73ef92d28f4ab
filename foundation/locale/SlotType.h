#pragma once
// The window type of the player module's slot types.
#include "platform/Types.h"

// The inventory window for the inventory slots, the dragon soul inventory for its slots, 0 (reserved) otherwise.
BYTE SlotTypeToInvenType(BYTE bSlotType);
