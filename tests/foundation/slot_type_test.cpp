/*
 * Checks that slot type 1 maps to 1, 11 to 5, and the other sampled values to 0.
 */
#include "foundation/locale/SlotType.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
TEST(SlotTypeTest, SlotTypeToInvenType)
{
    const std::pair<BYTE, BYTE> cases[] = {{0, 0}, {1, 1}, {2, 0}, {10, 0}, {11, 5}, {12, 0}, {255, 0}};
    for (const auto& [slot, window] : cases)
        EXPECT_EQ(SlotTypeToInvenType(slot), window) << int(slot);
}
} // namespace
