#pragma once
// How the rows of module player read their arguments and reach the player. Most rows answer an argument they
// cannot read with None and no error; the player's absence gives each row's neutral answer.
#include "characters/ItemData.h"
#include "characters/modules/ChrArguments.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/python/PythonUtils.h"

namespace playerrows
{
using chrrows::NoneForBadArgument;

inline CPythonPlayer* Player()
{
    return CPythonPlayer::InstancePtr();
}

inline IAbstractPlayer* AbstractPlayer()
{
    return IAbstractPlayer::InstancePtr();
}

// An item position at argument iFirst, in the form the tuple's size tells: with iTrailing arguments after the
// position, iFirst + 1 + iTrailing items hold a cell of INVENTORY, iFirst + 2 + iTrailing a window (8 bits) and a
// cell (16 bits). *piNext is the index of the first argument after the position. False for any other size or an
// argument that cannot be read.
inline bool ReadItemPosition(PyObject* poArgs, int iFirst, int iTrailing, TItemPos* pPos, int* piNext = nullptr)
{
    const Py_ssize_t size = PyTuple_Size(poArgs);
    if (size == iFirst + 1 + iTrailing)
    {
        int iCell = 0;
        if (!PyTuple_GetInteger(poArgs, iFirst, &iCell))
            return false;
        *pPos = TItemPos{INVENTORY, WORD(iCell)};
        if (piNext)
            *piNext = iFirst + 1;
        return true;
    }
    if (size == iFirst + 2 + iTrailing)
    {
        BYTE byWindow = 0;
        WORD wCell = 0;
        if (!PyTuple_GetByte(poArgs, iFirst, &byWindow) || !PyTuple_GetShort(poArgs, iFirst + 1, &wCell))
            return false;
        *pPos = TItemPos{byWindow, wCell};
        if (piNext)
            *piNext = iFirst + 2;
        return true;
    }
    return false;
}

// Whether the tuple holds the cell-only form of a position followed by iTrailing arguments.
inline bool IsCellForm(PyObject* poArgs, int iFirst, int iTrailing)
{
    return PyTuple_Size(poArgs) == iFirst + 1 + iTrailing;
}
} // namespace playerrows
