// Module player: the item records of the player's windows and the tests of inventory cells.
#include "characters/modules/ManagerCall.h"
#include "characters/modules/PlayerArguments.h"
#include "characters/modules/PlayerRows.h"
#include "characters/player/PlayerItemRules.h"
#include "foundation/locale/SlotType.h"

namespace
{
using playerrows::AbstractPlayer;
using playerrows::NoneForBadArgument;
using playerrows::Player;
using playerrows::ReadItemPosition;

// Each END is the first cell past its range, as IsCellIn expects. The costume cells 199 to 203 lie
// inside the equipment cells 180 to 224, so a costume cell passes both tests; a change to one
// range has to keep the other in mind.
enum
{
    SCRIPT_EQUIPMENT_SLOT_START = 180,
    SCRIPT_EQUIPMENT_SLOT_END = 225,
    SCRIPT_COSTUME_SLOT_START = 199,
    SCRIPT_COSTUME_SLOT_END = 204,
};

// An integer about the record at the position: 0 without a player.
PyObject* AskItem(PyObject* poArgs, DWORD (IAbstractPlayer::*fnGet)(TItemPos))
{
    // One body for the rows that ask a single number about a position; fnGet says which. With
    // nothing after the position, the tuple is either one cell of INVENTORY or a window and a
    // cell, and any other size is a bad argument.
    TItemPos itemPos;
    if (!ReadItemPosition(poArgs, 0, 0, &itemPos))
        return NoneForBadArgument();
    IAbstractPlayer* pPlayer = AbstractPlayer();
    // The DWORD passes through int first, so 4294967295 comes out as -1 also where long has 64
    // bits; a direct cast would give scripts different numbers on different platforms.
    return PyLong_FromLong(pPlayer ? long(int((pPlayer->*fnGet)(itemPos))) : 0);
}

// Whether the cell of the first argument lies in [iStart, iEnd).
PyObject* IsCellIn(PyObject* poArgs, int iStart, int iEnd)
{
    // Only the first argument is read. The cell stays an int, so a negative or very large number
    // falls outside the range instead of wrapping into it.
    int iCell = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iCell))
        return NoneForBadArgument();
    return PyLong_FromLong(iCell >= iStart && iCell < iEnd ? 1 : 0);
}
} // namespace

namespace playerrows
{
PyObject* GetItemIndex(PyObject*, PyObject* poArgs)
{
    return AskItem(poArgs, &IAbstractPlayer::GetItemIndex);
}

PyObject* GetItemFlags(PyObject*, PyObject* poArgs)
{
    return AskItem(poArgs, &IAbstractPlayer::GetItemFlags);
}

PyObject* GetItemCount(PyObject*, PyObject* poArgs)
{
    return AskItem(poArgs, &IAbstractPlayer::GetItemCount);
}

PyObject* SetItemCount(PyObject*, PyObject* poArgs)
{
    // With one argument after the position, two items mean cell and count, and three mean window,
    // cell and count. iNext is then 1 or 2 and points at the count in both forms.
    TItemPos itemPos;
    int iNext = 0;
    BYTE byCount = 0;
    if (!ReadItemPosition(poArgs, 0, 1, &itemPos, &iNext) || !PyTuple_GetByte(poArgs, iNext, &byCount))
        return NoneForBadArgument();
    // The cell-only form keeps a count of 0 from emptying the cell; scripts rely on it.
    if (IsCellForm(poArgs, 0, 1) && byCount == 0)
        return Py_BuildNone();
    // A count of 0 gets here only in the form with a window.
    if (IAbstractPlayer* pPlayer = AbstractPlayer())
        pPlayer->SetItemCount(itemPos, byCount);
    return Py_BuildNone();
}

PyObject* GetItemCountByVnum(PyObject*, PyObject* poArgs)
{
    int iVnum = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVnum))
        return NoneForBadArgument();
    // Without a player the count is 0, the same answer as for an item the player does not hold.
    CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(pPlayer ? long(int(pPlayer->GetItemCountByVnum(DWORD(iVnum)))) : 0);
}

PyObject* GetItemTesraSocket(PyObject*, PyObject* poArgs)
{
    TItemPos itemPos;
    int iNext = 0;
    int iSocket = 0;
    // ReadItemPosition has to come first in the condition: it sets iNext, and the socket is read
    // only after it has succeeded.
    if (!ReadItemPosition(poArgs, 0, 1, &itemPos, &iNext) || !PyTuple_GetInteger(poArgs, iNext, &iSocket))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(pPlayer ? long(int(pPlayer->GetItemTesraSocket(itemPos, DWORD(iSocket)))) : 0);
}

PyObject* GetItemAttribute(PyObject*, PyObject* poArgs)
{
    TItemPos itemPos;
    int iNext = 0;
    int iIndex = 0;
    if (!ReadItemPosition(poArgs, 0, 1, &itemPos, &iNext) || !PyTuple_GetInteger(poArgs, iNext, &iIndex))
        return NoneForBadArgument();
    // These zeros are the answer without a player. The script thus gets a pair of type and value
    // whenever its arguments can be read, and can unpack it without a test.
    BYTE byType = 0;
    short sValue = 0;
    if (CPythonPlayer* pPlayer = Player())
        pPlayer->GetItemAttribute(itemPos, DWORD(iIndex), &byType, &sValue);
    return Py_BuildValue("(ii)", int(byType), int(sValue));
}

PyObject* SetItemData(PyObject*, PyObject* poArgs)
{
    // Takes a bare cell with no window form, so this row writes only to INVENTORY.
    int iCell = 0;
    int iVnum = 0;
    int iCount = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iCell) || !PyTuple_GetInteger(poArgs, 1, &iVnum) ||
        !PyTuple_GetInteger(poArgs, 2, &iCount))
        return NoneForBadArgument();
    TItemData kItem;
    kItem.vnum = DWORD(iVnum);
    // The count is cut to 8 bits: 255 is the largest that survives, and 256 becomes 0.
    kItem.count = BYTE(iCount);
    if (IAbstractPlayer* pPlayer = AbstractPlayer())
        pPlayer->SetItemData(TItemPos{INVENTORY, WORD(iCell)}, kItem);
    return Py_BuildNone();
}

PyObject* SetItemTesraSocket(PyObject*, PyObject* poArgs)
{
    TItemPos itemPos;
    int iNext = 0;
    int iSocket = 0;
    int iValue = 0;
    // Two values follow the position, so the tuple has three items with a bare cell and four with
    // a window; the socket is at iNext and its value right after it.
    if (!ReadItemPosition(poArgs, 0, 2, &itemPos, &iNext) || !PyTuple_GetInteger(poArgs, iNext, &iSocket) ||
        !PyTuple_GetInteger(poArgs, iNext + 1, &iValue))
        return NoneForBadArgument();
    if (IAbstractPlayer* pPlayer = AbstractPlayer())
        pPlayer->SetItemTesraSocket(itemPos, DWORD(iSocket), DWORD(iValue));
    return Py_BuildNone();
}

PyObject* SetItemAttribute(PyObject*, PyObject* poArgs)
{
    TItemPos itemPos;
    int iNext = 0;
    int iIndex = 0;
    int iType = 0;
    int iValue = 0;
    // Three values follow the position: four items are cell, index, type and value, and five put a
    // window in front. With a window iNext is 2, so the type is argument 3 and the value argument
    // 4. Type and value are then cut to 8 and 16 bits.
    if (!ReadItemPosition(poArgs, 0, 3, &itemPos, &iNext) || !PyTuple_GetInteger(poArgs, iNext, &iIndex) ||
        !PyTuple_GetInteger(poArgs, iNext + 1, &iType) || !PyTuple_GetInteger(poArgs, iNext + 2, &iValue))
        return NoneForBadArgument();
    if (IAbstractPlayer* pPlayer = AbstractPlayer())
        pPlayer->SetItemAttribute(itemPos, DWORD(iIndex), BYTE(iType), short(iValue));
    return Py_BuildNone();
}

PyObject* MoveItem(PyObject*, PyObject* poArgs)
{
    // The number of arguments alone chooses the form.
    switch (PyTuple_Size(poArgs))
    {
    case 2:
    {
        int iSource = 0;
        int iTarget = 0;
        if (!PyTuple_GetInteger(poArgs, 0, &iSource) || !PyTuple_GetInteger(poArgs, 1, &iTarget))
            return NoneForBadArgument();
        // Both cells belong to INVENTORY; each is cut to 16 bits.
        if (CPythonPlayer* pPlayer = Player())
            pPlayer->MoveItemData(TItemPos{INVENTORY, WORD(iSource)}, TItemPos{INVENTORY, WORD(iTarget)});
        return Py_BuildNone();
    }
    case 4:
    {
        // Read and kept without moving: scripts may call this form and rely on nothing happening.
        BYTE abyWindow[2] = {};
        WORD awCell[2] = {};
        if (!PyTuple_GetByte(poArgs, 0, &abyWindow[0]) || !PyTuple_GetShort(poArgs, 1, &awCell[0]) ||
            !PyTuple_GetByte(poArgs, 2, &abyWindow[1]) || !PyTuple_GetShort(poArgs, 3, &awCell[1]))
            return NoneForBadArgument();
        return Py_BuildNone();
    }
    // Also catches three arguments: a window for only one of the two positions is not a form of
    // this row.
    default:
        return NoneForBadArgument();
    }
}

PyObject* isItem(PyObject*, PyObject* poArgs)
{
    int iCell = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iCell))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    // Without a player the answer is 0, as for an empty cell. The player is tested first because
    // IsItem needs it.
    return PyLong_FromLong(pPlayer && pPlayer->IsItem(TItemPos{INVENTORY, WORD(iCell)}) ? 1 : 0);
}

PyObject* IsEquipmentSlot(PyObject*, PyObject* poArgs)
{
    // Pure range test that needs no player: 180 and 224 answer 1, 179 and 225 answer 0.
    return IsCellIn(poArgs, SCRIPT_EQUIPMENT_SLOT_START, SCRIPT_EQUIPMENT_SLOT_END);
}

PyObject* IsCostumeSlot(PyObject*, PyObject* poArgs)
{
    // Answers 1 for the cells 199 to 203, whether or not anything is worn there.
    return IsCellIn(poArgs, SCRIPT_COSTUME_SLOT_START, SCRIPT_COSTUME_SLOT_END);
}

PyObject* IsDSEquipmentSlot(PyObject*, PyObject* poArgs)
{
    int iWindow = 0;
    int iCell = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iWindow) || !PyTuple_GetInteger(poArgs, 1, &iCell))
        return NoneForBadArgument();
    // Unlike the two tests above, this one takes a window before the cell and its limits from
    // CPythonPlayer. The right cell in a window other than INVENTORY answers 0.
    const bool isDSEquipment = iWindow == INVENTORY && iCell >= CPythonPlayer::DRAGON_SOUL_EQUIPMENT_SLOT_START &&
                               iCell < CPythonPlayer::DRAGON_SOUL_EQUIPMENT_SLOT_END;
    return PyLong_FromLong(isDSEquipment ? 1 : 0);
}

PyObject* IsBeltInventorySlot(PyObject*, PyObject* poArgs)
{
    int iCell = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iCell))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    // The range is the player's own knowledge here, so without a player every cell answers 0.
    return PyLong_FromLong(pPlayer && pPlayer->IsBeltInventorySlot(TItemPos{INVENTORY, WORD(iCell)}) ? 1 : 0);
}

PyObject* IsEquippingBelt(PyObject*, PyObject*)
{
    CPythonPlayer* pPlayer = Player();
    // The null test has to stay in front, since the rule takes the player by reference.
    return PyLong_FromLong(pPlayer && playeritems::IsEquippingBelt(*pPlayer) ? 1 : 0);
}

PyObject* IsRefineGradeScroll(PyObject*, PyObject* poArgs)
{
    TItemPos itemPos;
    if (!ReadItemPosition(poArgs, 0, 0, &itemPos))
        return NoneForBadArgument();
    return Py_BuildNone();
}

PyObject* SlotTypeToInvenType(PyObject*, PyObject* poArgs)
{
    int iSlotType = 0;
    // An unreadable argument goes to Py_BadArgument here, not to NoneForBadArgument as in the rows
    // above.
    if (!PyTuple_GetInteger(poArgs, 0, &iSlotType))
        return Py_BadArgument();
    // The leading colons reach the global function; without them the name would find this row
    // itself, which hides it inside the namespace. The slot type is cut to 8 bits, so 257 is
    // treated as 1.
    return PyLong_FromLong(::SlotTypeToInvenType(BYTE(iSlotType)));
}
} // namespace playerrows
