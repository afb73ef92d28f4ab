/*
 * Builds the records the game role sends, one function per kind of record, and returns each as a
 * byte vector. A function starts a CRecord with the header number and appends the fields in wire
 * order, so the order of the chained calls is the packet's layout; a few layouts shared by several
 * headers go through VIDOnly and ItemWithFlags. Records of fixed layout end in Done(), while those
 * with a list or free text call LengthSlot() right behind the header and end in Dynamic(). The
 * functions keep no state and send nothing, so the caller decides the order in which the client
 * sees the records.
 */
#include "tools/testserver/GamePackets.h"

#include "tools/testserver/PacketRecord.h"

#include <algorithm>
#include <array>
#include <bit>

namespace testserver
{
using record::CRecord;
using record::ItemWithFlags;
using record::VIDOnly;

TPacket MakePhase(uint8_t byPhase)
{
    return CRecord(253).U8(byPhase).Done();
}

TPacket MakeMainCharacter(uint32_t dwVID, uint16_t wRace, const std::string& c_rName, int32_t lx, int32_t ly)
{
    return CRecord(113)
        .U32(dwVID)
        .U16(wRace)
        .Text(c_rName, 25)
        .I32(lx)
        .I32(ly)
        .I32(0) // z
        .U8(1)  // empire
        .U8(1)  // skill group
        .Done();
}

// The 64 affect bits travel as two 32-bit words, the low one first: 0x100000002 goes out as 2,
// then 1. The zero behind lx and ly is the height, which SCharacterAdd does not carry.
TPacket MakeCharacterAdd(const SCharacterAdd& c_rkAdd)
{
    return CRecord(1)
        .U32(c_rkAdd.dwVID)
        .Float(c_rkAdd.fRotation)
        .I32(c_rkAdd.lx)
        .I32(c_rkAdd.ly)
        .I32(0)
        .U8(c_rkAdd.byType)
        .U16(c_rkAdd.wRace)
        .U8(c_rkAdd.byMovingSpeed)
        .U8(c_rkAdd.byAttackSpeed)
        .U8(c_rkAdd.byStateFlag)
        .U32(uint32_t(c_rkAdd.ullAffectFlags))
        .U32(uint32_t(c_rkAdd.ullAffectFlags >> 32))
        .Done();
}

// The parts go out in the order of awParts, so reordering that array changes the packet. The
// alignment is signed, and the cast to uint16_t keeps its bits: -1 is written as 0xFFFF.
TPacket MakeCharacterInfo(const SCharacterInfo& c_rkInfo)
{
    CRecord kRecord(136);
    kRecord.U32(c_rkInfo.dwVID).Text(c_rkInfo.strName, 25);
    for (uint16_t wPart : c_rkInfo.awParts)
        kRecord.U16(wPart);
    return kRecord.U8(c_rkInfo.byEmpire)
        .U32(c_rkInfo.dwGuildID)
        .U32(c_rkInfo.dwLevel)
        .U16(uint16_t(c_rkInfo.sAlignment))
        .U8(c_rkInfo.byPKMode)
        .U32(c_rkInfo.dwMountVnum)
        .Done();
}

TPacket MakeCharacterMove(const SCharacterMove& c_rkMove)
{
    return CRecord(3)
        .U8(c_rkMove.byFunc)
        .U8(c_rkMove.byArg)
        .U8(c_rkMove.byRotation)
        .U32(c_rkMove.dwVID)
        .I32(c_rkMove.lx)
        .I32(c_rkMove.ly)
        .U32(c_rkMove.dwTime)
        .U32(c_rkMove.dwDuration)
        .Done();
}

TPacket MakeCharacterDelete(uint32_t dwVID)
{
    return VIDOnly(2, dwVID);
}

// Each element is written as three unsigned words, so a caller with signed positions casts them
// first. An empty list still gives a record, with no elements behind the length.
TPacket MakeSyncPosition(const std::vector<std::array<uint32_t, 3>>& c_rkElements)
{
    CRecord kRecord(5);
    kRecord.LengthSlot();
    for (const auto& c_rkElement : c_rkElements)
        kRecord.U32(c_rkElement[0]).U32(c_rkElement[1]).U32(c_rkElement[2]);
    return kRecord.Dynamic();
}

TPacket MakeItemSet(uint8_t byWindow, uint16_t wCell, const SItemRecord& c_rkItem, uint8_t byHighlight)
{
    return ItemWithFlags(21, byWindow, wCell, c_rkItem, byHighlight);
}

TPacket MakeItemGroundAdd(int32_t lx, int32_t ly, int32_t lz, uint32_t dwVID, uint32_t dwVnum)
{
    return CRecord(26).I32(lx).I32(ly).I32(lz).U32(dwVID).U32(dwVnum).Done();
}

TPacket MakeItemGroundDel(uint32_t dwVID)
{
    return VIDOnly(27, dwVID);
}

// The byte and the 16-bit word of zero ahead of the VID are part of the layout; without them every
// later field would move three bytes forward.
TPacket MakePointChange(uint32_t dwVID, uint8_t byType, int32_t lAmount, int32_t lValue)
{
    return CRecord(17).U8(0).U16(0).U32(dwVID).U8(byType).I32(lAmount).I32(lValue).Done();
}

TPacket MakeSafeboxMoney(uint32_t dwMoney)
{
    return CRecord(84).U32(dwMoney).Done();
}

// Same item layout as MakeItemSet under another header. The safe box has no window or highlight of
// its own here, so both are 0, and the 8-bit cell is widened to the 16 bits the shared layout
// takes.
TPacket MakeSafeboxSet(uint8_t byCell, const SItemRecord& c_rkItem)
{
    return ItemWithFlags(85, 0, byCell, c_rkItem, 0);
}

TPacket MakeSafeboxOpen(uint8_t byRows)
{
    return CRecord(88).U8(byRows).Done();
}

// Optional fields are collected in a scratch record while their flags are gathered, because the
// flag byte stands ahead of the fields and is known only after all of them were looked at. With
// iBegin 1, a title and a counter value the flags are 0x01 | 0x02 | 0x20 = 0x23. The fields must
// stay in rising order of their flag bits, since nothing else in the record tells them apart.
TPacket MakeQuestInfo(const SQuestInfo& c_rkInfo)
{
    uint8_t byFlags = 0;
    // Sets the bit and hands the condition back, so that one if both marks a field as present and
    // writes it; the two cannot drift apart.
    const auto flag = [&byFlags](bool isSet, uint8_t byFlag)
    {
        if (isSet)
            byFlags |= byFlag;
        return isSet;
    };
    CRecord kFields(0);
    // Zero is a real value here (an ended quest) and is sent; only a negative iBegin leaves the
    // field out.
    if (flag(c_rkInfo.iBegin >= 0, 0x01))
        kFields.U8(uint8_t(c_rkInfo.iBegin));
    if (flag(!c_rkInfo.strTitle.empty(), 0x02))
        kFields.Text(c_rkInfo.strTitle, 31);
    if (flag(!c_rkInfo.strClockName.empty(), 0x04))
        kFields.Text(c_rkInfo.strClockName, 17);
    // Values have their own has... switches because 0 is a valid clock or counter value, whereas
    // an empty string is enough to mark a text as absent.
    if (flag(c_rkInfo.hasClockValue, 0x08))
        kFields.I32(c_rkInfo.lClockValue);
    if (flag(!c_rkInfo.strCounterName.empty(), 0x10))
        kFields.Text(c_rkInfo.strCounterName, 17);
    if (flag(c_rkInfo.hasCounterValue, 0x20))
        kFields.I32(c_rkInfo.lCounterValue);
    if (flag(!c_rkInfo.strIconFileName.empty(), 0x40))
        kFields.Text(c_rkInfo.strIconFileName, 25);

    const TPacket fields = kFields.Done();
    CRecord kRecord(81);
    kRecord.LengthSlot().U16(c_rkInfo.wIndex).U8(byFlags);
    // Starts at 1 to leave out the scratch record's own header byte, the 0 it was made with;
    // copied along, it would push every field one byte back.
    for (size_t i = 1; i < fields.size(); ++i)
        kRecord.U8(fields[i]);
    return kRecord.Dynamic();
}

// The layout is the same for every sub-header, so one that needs only dwArg1 still sends the
// position, the third argument and the item, all zero by the defaults. The second argument is a
// window and cell pair rather than a plain number.
TPacket MakeExchange(uint8_t bySubHeader, bool isMe, uint32_t dwArg1, uint8_t byWindow, uint16_t wCell, uint32_t dwArg3,
                     const SItemRecord& c_rkItem)
{
    return CRecord(42)
        .U8(bySubHeader)
        .U8(isMe ? 1 : 0)
        .U32(dwArg1)
        .Position(byWindow, wCell)
        .U32(dwArg3)
        .Sockets(c_rkItem)
        .Attributes(c_rkItem)
        .Done();
}

// The text field is one byte longer than the line, which leaves room for a terminator; the
// record's length therefore follows the line.
TPacket MakeChat(uint8_t byType, uint32_t dwVID, uint8_t byEmpire, const std::string& c_rLine)
{
    CRecord kRecord(4);
    return kRecord.LengthSlot().U8(byType).U32(dwVID).U8(byEmpire).Text(c_rLine, c_rLine.size() + 1).Dynamic();
}

TPacket MakeWhisper(uint8_t byType, const std::string& c_rName, const std::string& c_rText)
{
    CRecord kRecord(34);
    return kRecord.LengthSlot().U8(byType).Text(c_rName, 25).Text(c_rText, c_rText.size() + 1).Dynamic();
}

// Names go without padding behind a one-byte length, so a name can be at most 255 bytes long.
// Sub-header 0 is the list; MakeMessengerLogin uses 1 and 2 under the same header.
TPacket MakeMessengerList(const std::vector<std::pair<uint8_t, std::string>>& c_rkFriends)
{
    CRecord kRecord(74);
    kRecord.LengthSlot().U8(0);
    for (const auto& [byState, c_rName] : c_rkFriends)
        kRecord.U8(byState).U8(uint8_t(c_rName.size())).Bytes(c_rName);
    return kRecord.Dynamic();
}

TPacket MakeMessengerLogin(const std::string& c_rName, bool isLogin)
{
    CRecord kRecord(74);
    return kRecord.LengthSlot().U8(isLogin ? 1 : 2).U8(uint8_t(c_rName.size())).Bytes(c_rName).Dynamic();
}

// The client gets all 40 cells whatever the caller lists, so a cell's place in the record is its
// number and no cell number is sent. Cells not named stay zero, and when a cell is named twice the
// last entry wins.
TPacket MakeShopStart(uint32_t dwOwnerVID, const std::vector<std::pair<uint8_t, SShopItem>>& c_rkItems)
{
    constexpr size_t c_cellCount = 40;
    std::array<SShopItem, c_cellCount> akCells{};
    // at() throws std::out_of_range for a cell of 40 or more instead of writing past the array.
    for (const auto& [byCell, c_rkItem] : c_rkItems)
        akCells.at(byCell) = c_rkItem;
    CRecord kRecord(38);
    kRecord.LengthSlot().U8(0).U32(dwOwnerVID);
    for (const SShopItem& c_rkCell : akCells)
        kRecord.U32(c_rkCell.dwVnum)
            .U32(c_rkCell.dwPrice)
            .U8(c_rkCell.byCount)
            .U8(c_rkCell.byDisplayPos)
            .Sockets(c_rkCell.kItem)
            .Attributes(c_rkCell.kItem);
    return kRecord.Dynamic();
}

TPacket MakePrivateShopSign(uint32_t dwVID, const std::string& c_rSign)
{
    return CRecord(39).U32(dwVID).Text(c_rSign, 33).Done();
}

TPacket MakeGuildInfo(const SGuildInfo& c_rkInfo)
{
    CRecord kRecord(75);
    return kRecord.LengthSlot()
        .U8(8)
        .U16(c_rkInfo.wMemberCount)
        .U16(c_rkInfo.wMaxMemberCount)
        .U32(c_rkInfo.dwGuildID)
        .U32(c_rkInfo.dwMasterPID)
        .U32(c_rkInfo.dwExperience)
        .U8(c_rkInfo.byLevel)
        .Text(c_rkInfo.strName, 13)
        .U32(c_rkInfo.dwMoney)
        .U8(c_rkInfo.byHasLand)
        .Dynamic();
}

// Entries differ in length: the last byte of the fixed part says whether a name follows, and a
// reader has to look at it to find the next member.
TPacket MakeGuildMemberList(const std::vector<SGuildMember>& c_rkMembers)
{
    CRecord kRecord(75);
    kRecord.LengthSlot().U8(2);
    for (const SGuildMember& c_rkMember : c_rkMembers)
    {
        kRecord.U32(c_rkMember.dwPID)
            .U8(c_rkMember.byGrade)
            .U8(c_rkMember.byGeneral)
            .U8(c_rkMember.byJob)
            .U8(c_rkMember.byLevel)
            .U32(c_rkMember.dwOffer)
            .U8(c_rkMember.strName.empty() ? 0 : 1);
        if (!c_rkMember.strName.empty())
            kRecord.Text(c_rkMember.strName, 25);
    }
    return kRecord.Dynamic();
}

// The name field is 12 wide here, against 13 in MakeGuildInfo, so the two widths are not
// interchangeable.
TPacket MakeGuildNames(const std::vector<std::pair<uint32_t, std::string>>& c_rkNames)
{
    CRecord kRecord(75);
    kRecord.LengthSlot().U8(16);
    for (const auto& [dwGuildID, c_rName] : c_rkNames)
        kRecord.U32(dwGuildID).Text(c_rName, 12);
    return kRecord.Dynamic();
}

// The text's length is written a second time as 16 bits behind the skin, and the text itself has
// no terminator.
TPacket MakeScript(uint8_t bySkin, const std::string& c_rText)
{
    CRecord kRecord(45);
    return kRecord.LengthSlot().U8(bySkin).U16(uint16_t(c_rText.size())).Bytes(c_rText).Dynamic();
}

TPacket MakeDead(uint32_t dwVID)
{
    return VIDOnly(14, dwVID);
}

TPacket MakeTarget(uint32_t dwVID, uint8_t byHPPercent)
{
    return CRecord(63).U32(dwVID).U8(byHPPercent).Done();
}

// The damage is signed for the caller and written with its bits unchanged, so -1 goes out as
// 0xFFFFFFFF.
TPacket MakeDamage(uint32_t dwVID, uint8_t byFlag, int32_t lDamage)
{
    return CRecord(135).U32(dwVID).U8(byFlag).U32(uint32_t(lDamage)).Done();
}
} // namespace testserver
