// Requests of other screens that the player and the features reach through their sender interfaces: fishing, the
// dragon-soul refine, the quest dialogue and the private shop.
#include "foundation/log/Debug.h"
#include "protocol/packet/PacketHeaders.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <algorithm>
#include <array>

namespace
{
// Builds the requests for fishing, the dragon-soul refine, quest dialogues and the private shop.
// Most are one fixed-size packet passed to __SendPacket. The private shop varies in length, so it
// is sent as a head, one record per item and a single sequence byte at the end.
constexpr BYTE HEADER_CG_MYSHOP = 55;
constexpr size_t c_shopSignSize = 33;
// Item number 4, count 1, position 3, price 4 and display cell 1: 13 bytes.
constexpr size_t c_shopItemSize = 13;
} // namespace

bool CPythonNetworkStream::SendFishingPacket(int iRotation)
{
    // The angle travels in steps of five degrees, so 90 becomes 18 and 94 does too. It is not
    // folded into one turn first.
    const std::array<BYTE, 2> abPacket{HEADER_CG_FISHING, BYTE(iRotation / 5)};
    return __SendPacket(abPacket, nullptr);
}

bool CPythonNetworkStream::SendDragonSoulRefinePacket(BYTE bSubHeader,
                                                      std::span<const TItemPos, DRAGON_SOUL_REFINE_GRID_SIZE> aItemPos)
{
    std::array<BYTE, 2 + 3 * DRAGON_SOUL_REFINE_GRID_SIZE> abPacket{HEADER_CG_DRAGON_SOUL_REFINE, bSubHeader};
    // The span has a fixed extent, so the whole grid is sent each time. Entry 2 has its window at
    // 2 + 3 * 2 = 8 and its cell at 9.
    for (size_t i = 0; i < aItemPos.size(); ++i)
    {
        abPacket[2 + 3 * i] = aItemPos[i].window_type;
        StoreLE16(&abPacket[3 + 3 * i], aItemPos[i].cell);
    }
    return __SendPacket(abPacket, nullptr);
}

bool CPythonNetworkStream::SendScriptAnswerPacket(int iAnswer)
{
    const std::array<BYTE, 2> abPacket{HEADER_CG_SCRIPT_ANSWER, BYTE(iAnswer)};
    return __SendPacket(abPacket, "Send Script Answer Packet Error");
}

bool CPythonNetworkStream::SendScriptButtonPacket(unsigned int uButtonIndex)
{
    std::array<BYTE, 5> abPacket{HEADER_CG_SCRIPT_BUTTON};
    // The index keeps all four bytes, whereas an answer is cut to one.
    StoreLE32(&abPacket[1], uButtonIndex);
    return __SendPacket(abPacket, "Send Script Button Packet Error");
}

bool CPythonNetworkStream::SendPrivateShopOpenPacket(std::string_view sign, std::span<const SPrivateShopItem> items)
{
    // The count travels in one byte: a longer list cannot be described.
    if (items.size() > 255)
    {
        TraceError("CPythonNetworkStream::SendPrivateShopOpenPacket - too many items (%zu)", items.size());
        return false;
    }
    std::array<BYTE, 1 + c_shopSignSize + 1> abHead{HEADER_CG_MYSHOP};
    // Leaves at least one zero byte in the 33-byte field: a sign of 40 bytes is cut to 32.
    const size_t uSignLength = std::min(sign.size(), c_shopSignSize - 1);
    std::copy_n(sign.data(), uSignLength, &abHead[1]);
    abHead[1 + c_shopSignSize] = BYTE(items.size());
    if (!Send(int(abHead.size()), abHead.data()))
        return false;
    // The head has already announced the count, so each item must follow. A failure here returns
    // false with part of the message already passed to Send, and no sequence byte follows.
    for (const SPrivateShopItem& c_rkItem : items)
    {
        std::array<BYTE, c_shopItemSize> abItem{};
        StoreLE32(&abItem[0], c_rkItem.vnum);
        abItem[4] = c_rkItem.count;
        abItem[5] = c_rkItem.pos.window_type;
        StoreLE16(&abItem[6], c_rkItem.pos.cell);
        StoreLE32(&abItem[8], c_rkItem.price);
        abItem[12] = c_rkItem.display_pos;
        if (!Send(int(abItem.size()), abItem.data()))
            return false;
    }
    return SendSequence();
}
