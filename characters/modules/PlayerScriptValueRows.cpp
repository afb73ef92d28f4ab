// Module player: the emotion icons, and the auto-potion and accessory values the scripts keep in the player.
#include "characters/modules/PlayerArguments.h"
#include "characters/modules/PlayerEmotionIcons.h"
#include "characters/modules/PlayerRows.h"

#include <string>

namespace
{
using playerrows::NoneForBadArgument;
using playerrows::Player;

// The potion type of the first argument: false for one that cannot be read or that names no record.
bool ReadPotionType(PyObject* poArgs, int* piType)
{
    // The order matters: piType is compared only after a successful read. The lower bound is
    // included and AUTO_POTION_TYPE_NUM is not, which keeps the type usable as a record index.
    return PyTuple_GetInteger(poArgs, 0, piType) && *piType >= CPythonPlayer::AUTO_POTION_TYPE_HP &&
           *piType < CPythonPlayer::AUTO_POTION_TYPE_NUM;
}
} // namespace

namespace playerrows
{
PyObject* RegisterEmotionIcon(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    std::string strFileName;
    // Both arguments are read before anything is registered, so an unreadable file name leaves the
    // registry unchanged.
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex) || !PyTuple_GetString(poArgs, 1, &strFileName))
        return NoneForBadArgument();
    CPlayerEmotionIcons::Instance().Register(iIndex, strFileName);
    return Py_BuildNone();
}

PyObject* GetEmotionIconImage(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex))
        return NoneForBadArgument();
    // The registry is asked even for an index no script registered; what that gives is up to
    // GetImageHandle.
    return PyLong_FromUnsignedLong(CPlayerEmotionIcons::Instance().GetImageHandle(iIndex));
}

// Each field is stored the moment it is read: a missing later argument leaves the earlier ones stored.
PyObject* SetAutoPotionInfo(PyObject*, PyObject* poArgs)
{
    int iType = 0;
    if (!ReadPotionType(poArgs, &iType))
        return Py_BadArgument();
    CPythonPlayer* pPlayer = Player();
    // Stands in for the record when there is no player: the arguments are still checked in the
    // same way, and what is written here is dropped at the return.
    CPythonPlayer::SAutoPotionInfo kScratch;
    CPythonPlayer::SAutoPotionInfo& rInfo = pPlayer ? pPlayer->GetAutoPotionInfo(iType) : kScratch;

    bool isActivated = false;
    if (!PyTuple_GetBoolean(poArgs, 1, &isActivated))
        return Py_BadArgument();
    rInfo.bActivated = isActivated ? 1 : 0;
    // Ties the loop index to the field: arguments 2, 3 and 4 go to the current amount, the total
    // amount and the inventory slot. Reordering this list would change what scripts store.
    long* const aplFields[] = {&rInfo.currentAmount, &rInfo.totalAmount, &rInfo.inventorySlotIndex};
    // If argument 3 can't be read, i is 1: the flag and the current amount are already new, while
    // the total amount and the slot keep their old values.
    for (int i = 0; i < 3; ++i)
    {
        int iValue = 0;
        if (!PyTuple_GetInteger(poArgs, 2 + i, &iValue))
            return Py_BadArgument();
        *aplFields[i] = iValue;
    }
    return Py_BuildNone();
}

PyObject* GetAutoPotionInfo(PyObject*, PyObject* poArgs)
{
    int iType = 0;
    if (!ReadPotionType(poArgs, &iType))
        return Py_BadArgument();
    CPythonPlayer* pPlayer = Player();
    // Works on a copy, so building the tuple can't change the player's record; without a player an
    // empty record gives the tuple the same shape.
    const CPythonPlayer::SAutoPotionInfo kInfo =
        pPlayer ? pPlayer->GetAutoPotionInfo(iType) : CPythonPlayer::SAutoPotionInfo{};
    // The amounts and the slot are long fields, while the format's i expects an int, so the casts
    // are needed for the variable arguments to match.
    return Py_BuildValue("(biii)", kInfo.bActivated, int(kInfo.currentAmount), int(kInfo.totalAmount),
                         int(kInfo.inventorySlotIndex));
}

PyObject* SetAcceInfo(PyObject*, PyObject* poArgs)
{
    CPythonPlayer* pPlayer = Player();
    BYTE byActivated = 0;
    int iValue = 0;
    // Fetches the stored pair first, because SetAcceInfo of the player takes both parts and the
    // first store below must keep the old value.
    if (pPlayer)
        pPlayer->GetAcceInfo(&byActivated, &iValue);

    bool isActivated = false;
    if (!PyTuple_GetBoolean(poArgs, 0, &isActivated))
        return Py_BadArgument();
    byActivated = isActivated ? 1 : 0;
    // Stores the new flag with the old value before the second argument is read. With (0, 7)
    // stored, a call giving only True leaves (1, 7) and then raises.
    if (pPlayer)
        pPlayer->SetAcceInfo(byActivated, iValue);
    if (!PyTuple_GetInteger(poArgs, 1, &iValue))
        return Py_BadArgument();
    // The second store completes the pair; after a full call with True and 9 the player holds (1,
    // 9).
    if (pPlayer)
        pPlayer->SetAcceInfo(byActivated, iValue);
    return Py_BuildNone();
}

// Without a player the pair is (0, 0), which reads the same as a stored inactive flag with value
// 0.
PyObject* GetAcceInfo(PyObject*, PyObject*)
{
    BYTE byActivated = 0;
    int iValue = 0;
    if (const CPythonPlayer* pPlayer = Player())
        pPlayer->GetAcceInfo(&byActivated, &iValue);
    return Py_BuildValue("(bi)", byActivated, iValue);
}
} // namespace playerrows
