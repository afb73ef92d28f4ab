// Module safebox. A slot out of range answers None (attributes (0, 0)) with no error pending. An argument of the
// wrong kind raises the bad-argument error, except in the attribute readers, which answer None. Without the safe box
// object every slot is out of range.
#include "features/safebox/SafeBoxModule.h"

#include "features/safebox/PythonSafeBox.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"

#include <array>

namespace
{
using FGetItem = bool (CPythonSafeBox::*)(DWORD, const TItemData**) const;

// The record of the slot the first argument names, or null.
const TItemData* ItemOf(FGetItem fnGet, int iSlot)
{
    const CPythonSafeBox* pSafeBox = CPythonSafeBox::InstancePtr();
    const TItemData* pItem = nullptr;
    // A negative slot needs no test of its own: cast to DWORD it lies far beyond the largest box
    // of 1275 slots, and the getter refuses it.
    if (!pSafeBox || !(pSafeBox->*fnGet)(DWORD(iSlot), &pItem))
        return nullptr;
    return pItem;
}

// One body for the single-number readers: fnGet chooses the box and Field the value. Each
// instantiation has the signature Python expects, so it stands in the method table directly.
template <FGetItem fnGet, long (*Field)(const TItemData&)>
PyObject* ItemField(PyObject* poSelf, PyObject* poArgs)
{
    int iSlot = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSlot))
        return Py_BadArgument();
    const TItemData* pItem = ItemOf(fnGet, iSlot);
    // A slot in range that holds no item still answers a number, taken from the default TItemData;
    // None means the slot does not exist.
    return pItem ? PyLong_FromLong(Field(*pItem)) : Py_BuildNone();
}

// Reads one socket of an item; the arguments are slot, then socket.
template <FGetItem fnGet>
PyObject* ItemSocket(PyObject* poSelf, PyObject* poArgs)
{
    int iSlot = 0, iSocket = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSlot) || !PyTuple_GetInteger(poArgs, 1, &iSocket))
        return Py_BadArgument();
    const TItemData* pItem = ItemOf(fnGet, iSlot);
    // The socket number comes from the script and indexes a fixed array, so both ends are tested
    // before the access below.
    if (!pItem || iSocket < 0 || iSocket >= ITEM_SOCKET_SLOT_MAX_NUM)
        return Py_BuildNone();
    return PyLong_FromLong(pItem->alSockets[iSocket]);
}

// Answers a (type, value) pair. Callers unpack two numbers, so a missing slot or an attribute
// number out of range gives (0, 0), and only an unreadable argument gives None.
template <FGetItem fnGet>
PyObject* ItemAttribute(PyObject* poSelf, PyObject* poArgs)
{
    int iSlot = 0, iAttr = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSlot) || !PyTuple_GetInteger(poArgs, 1, &iAttr))
        return Py_BuildNone();
    const TItemData* pItem = ItemOf(fnGet, iSlot);
    if (!pItem || iAttr < 0 || iAttr >= ITEM_ATTRIBUTE_SLOT_MAX_NUM)
        return Py_BuildValue("(ii)", 0, 0);
    // Both members are widened to int because "i" reads an int for each.
    return Py_BuildValue("(ii)", int(pItem->aAttr[iAttr].bType), int(pItem->aAttr[iAttr].sValue));
}

// This and the two functions after it serve as Field arguments of ItemField; each picks one member
// and widens it to the long that PyLong_FromLong takes.
long Vnum(const TItemData& c_rItem)
{
    return long(c_rItem.vnum);
}

long Count(const TItemData& c_rItem)
{
    return c_rItem.count;
}

long Flags(const TItemData& c_rItem)
{
    return long(c_rItem.flags);
}

// Shared by the two sizes and the money; 0 without the safe box object. The unsigned conversion
// keeps large amounts positive: 3000000000 does not fit a signed 32-bit number.
template <DWORD (CPythonSafeBox::*Getter)() const>
PyObject* BoxValue(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonSafeBox* pSafeBox = CPythonSafeBox::InstancePtr();
    return PyLong_FromUnsignedLong(pSafeBox ? (pSafeBox->*Getter)() : 0);
}

// These are constexpr because they are used as template arguments in the table below. They also
// decide the logging: the safe box getter logs a slot out of range, the mall getter does not.
constexpr FGetItem c_fnSafeBox = &CPythonSafeBox::GetItemData;
constexpr FGetItem c_fnMall = &CPythonSafeBox::GetMallItemData;

// The mall entries repeat the safe box readers with the other getter, so a change in a template
// reaches both boxes. The null entry ends the table and stays last.
PyMethodDef s_safeBoxModuleMethods[] = {
    {"GetCurrentSafeboxSize", BoxValue<&CPythonSafeBox::GetCurrentSafeBoxSize>, METH_VARARGS, nullptr},
    {"GetItemID", ItemField<c_fnSafeBox, Vnum>, METH_VARARGS, nullptr},
    {"GetItemCount", ItemField<c_fnSafeBox, Count>, METH_VARARGS, nullptr},
    {"GetItemFlags", ItemField<c_fnSafeBox, Flags>, METH_VARARGS, nullptr},
    {"GetItemTesraSocket", ItemSocket<c_fnSafeBox>, METH_VARARGS, nullptr},
    {"GetItemAttribute", ItemAttribute<c_fnSafeBox>, METH_VARARGS, nullptr},
    {"GetMoney", BoxValue<&CPythonSafeBox::GetMoney>, METH_VARARGS, nullptr},
    {"GetMallItemID", ItemField<c_fnMall, Vnum>, METH_VARARGS, nullptr},
    {"GetMallItemCount", ItemField<c_fnMall, Count>, METH_VARARGS, nullptr},
    {"GetMallItemTesraSocket", ItemSocket<c_fnMall>, METH_VARARGS, nullptr},
    {"GetMallItemAttribute", ItemAttribute<c_fnMall>, METH_VARARGS, nullptr},
    {"GetMallSize", BoxValue<&CPythonSafeBox::GetMallSize>, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Scripts get 5, 9 and 5 x 9 = 45 from the same enum that sizes the boxes' rows, so the two cannot
// drift apart.
constexpr std::array<SPythonIntConstant, 3> c_aSafeBoxModuleConstants = {{
    {"SAFEBOX_SLOT_X_COUNT", CPythonSafeBox::SAFEBOX_SLOT_X_COUNT},
    {"SAFEBOX_SLOT_Y_COUNT", CPythonSafeBox::SAFEBOX_SLOT_Y_COUNT},
    {"SAFEBOX_PAGE_SIZE", CPythonSafeBox::SAFEBOX_PAGE_SIZE},
}};
} // namespace

bool initsafebox()
{
    return python::RegisterModule({"safebox", s_safeBoxModuleMethods, c_aSafeBoxModuleConstants});
}
