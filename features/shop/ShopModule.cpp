// Module shop. An argument of the wrong kind returns None with no error pending and changes nothing; a position out
// of range reads as an empty slot. Without the shop object the calls do nothing and the readers answer 0.
#include "features/shop/ShopModule.h"

#include "features/shop/PythonShop.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

#include <array>
#include <string>

namespace
{
CPythonShop* Shop()
{
    return CPythonShop::InstancePtr();
}

// The slot at the first argument's shop position, or null; negative positions are out of range.
const SShopItemData* SlotOf(int iPos)
{
    const SShopItemData* pItem = nullptr;
    if (!Shop() || !Shop()->GetItemData(DWORD(iPos), &pItem))
        return nullptr;
    return pItem;
}

bool ReadItemPosition(PyObject* poArgs, SItemPosition* pPos)
{
    BYTE byWindow = 0;
    WORD wCell = 0;
    if (!PyTuple_GetByte(poArgs, 0, &byWindow) || !PyTuple_GetShort(poArgs, 1, &wCell))
        return false;
    *pPos = SItemPosition{byWindow, wCell};
    return true;
}

PyObject* shopOpen(PyObject* poSelf, PyObject* poArgs)
{
    int aiFlags[2] = {};
    for (int i = 0; i < 2; ++i)
        if (PyTuple_Size(poArgs) > i && !PyTuple_GetInteger(poArgs, i, &aiFlags[i]))
            return Py_BuildException();
    if (Shop())
        Shop()->Open(aiFlags[0], aiFlags[1]);
    return Py_BuildNone();
}

PyObject* shopClose(PyObject* poSelf, PyObject* poArgs)
{
    if (Shop())
        Shop()->Close();
    return Py_BuildNone();
}

template <BOOL (CPythonShop::*Flag)() const>
PyObject* shopFlag(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromLong(Shop() ? long((Shop()->*Flag)()) : 0L);
}

PyObject* shopGetTabCount(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromLong(Shop() ? Shop()->GetTabCount() : 0);
}

PyObject* shopGetTabName(PyObject* poSelf, PyObject* poArgs)
{
    BYTE byTab = 0;
    if (!PyTuple_GetByte(poArgs, 0, &byTab))
        return Py_BuildException();
    const char* c_szName = Shop() ? Shop()->GetTabName(byTab) : nullptr;
    return c_szName ? Py_BuildCodePageString(c_szName) : Py_BuildNone();
}

PyObject* shopGetTabCoinType(PyObject* poSelf, PyObject* poArgs)
{
    BYTE byTab = 0;
    if (!PyTuple_GetByte(poArgs, 0, &byTab))
        return Py_BuildException();
    return PyLong_FromLong(Shop() ? Shop()->GetTabCoinType(byTab) : 0xff);
}

long Vnum(const SShopItemData& c_rItem)
{
    return long(c_rItem.vnum);
}

long Count(const SShopItemData& c_rItem)
{
    return c_rItem.count;
}

long Price(const SShopItemData& c_rItem)
{
    return long(c_rItem.price);
}

template <long (*Field)(const SShopItemData&)>
PyObject* shopItemField(PyObject* poSelf, PyObject* poArgs)
{
    int iPos = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPos))
        return Py_BuildException();
    const SShopItemData* pItem = SlotOf(iPos);
    return PyLong_FromLong(pItem ? Field(*pItem) : 0L);
}

PyObject* shopGetItemTesraSocket(PyObject* poSelf, PyObject* poArgs)
{
    int iPos = 0, iSocket = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPos) || !PyTuple_GetInteger(poArgs, 1, &iSocket))
        return Py_BuildException();
    const SShopItemData* pItem = SlotOf(iPos);
    if (!pItem || iSocket < 0 || iSocket >= ITEM_SOCKET_SLOT_MAX_NUM)
        return PyLong_FromLong(0);
    return PyLong_FromLong(pItem->alSockets[iSocket]);
}

PyObject* shopGetItemAttribute(PyObject* poSelf, PyObject* poArgs)
{
    int iPos = 0, iAttr = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPos) || !PyTuple_GetInteger(poArgs, 1, &iAttr))
        return Py_BuildException();
    const SShopItemData* pItem = SlotOf(iPos);
    if (!pItem || iAttr < 0 || iAttr >= ITEM_ATTRIBUTE_SLOT_MAX_NUM)
        return Py_BuildValue("(ii)", 0, 0);
    return Py_BuildValue("(ii)", int(pItem->aAttr[iAttr].bType), int(pItem->aAttr[iAttr].sValue));
}

PyObject* shopClearPrivateShopStock(PyObject* poSelf, PyObject* poArgs)
{
    if (Shop())
        Shop()->ClearPrivateShopStock();
    return Py_BuildNone();
}

PyObject* shopAddPrivateShopItemStock(PyObject* poSelf, PyObject* poArgs)
{
    SItemPosition pos;
    BYTE byDisplayPos = 0;
    DWORD dwPrice = 0;
    if (!ReadItemPosition(poArgs, &pos) || !PyTuple_GetByte(poArgs, 2, &byDisplayPos) ||
        !PyTuple_GetInteger(poArgs, 3, &dwPrice))
        return Py_BuildException();
    if (Shop())
        Shop()->AddPrivateShopItemStock(pos, byDisplayPos, dwPrice);
    return Py_BuildNone();
}

PyObject* shopDelPrivateShopItemStock(PyObject* poSelf, PyObject* poArgs)
{
    SItemPosition pos;
    if (!ReadItemPosition(poArgs, &pos))
        return Py_BuildException();
    if (Shop())
        Shop()->DelPrivateShopItemStock(pos);
    return Py_BuildNone();
}

PyObject* shopGetPrivateShopItemPrice(PyObject* poSelf, PyObject* poArgs)
{
    SItemPosition pos;
    if (!ReadItemPosition(poArgs, &pos))
        return Py_BuildException();
    return PyLong_FromUnsignedLong(Shop() ? Shop()->GetPrivateShopItemPrice(pos) : 0);
}

PyObject* shopBuildPrivateShop(PyObject* poSelf, PyObject* poArgs)
{
    std::string strSign;
    if (!PyTuple_GetString(poArgs, 0, &strSign))
        return Py_BuildException();
    if (Shop())
        Shop()->BuildPrivateShop(strSign.c_str());
    return Py_BuildNone();
}

PyMethodDef s_shopModuleMethods[] = {
    {"Open", shopOpen, METH_VARARGS, nullptr},
    {"Close", shopClose, METH_VARARGS, nullptr},
    {"IsOpen", shopFlag<&CPythonShop::IsOpen>, METH_VARARGS, nullptr},
    {"IsPrivateShop", shopFlag<&CPythonShop::IsPrivateShop>, METH_VARARGS, nullptr},
    {"IsMainPlayerPrivateShop", shopFlag<&CPythonShop::IsMainPlayerPrivateShop>, METH_VARARGS, nullptr},
    {"GetTabCount", shopGetTabCount, METH_VARARGS, nullptr},
    {"GetTabName", shopGetTabName, METH_VARARGS, nullptr},
    {"GetTabCoinType", shopGetTabCoinType, METH_VARARGS, nullptr},
    {"GetItemID", shopItemField<Vnum>, METH_VARARGS, nullptr},
    {"GetItemCount", shopItemField<Count>, METH_VARARGS, nullptr},
    {"GetItemPrice", shopItemField<Price>, METH_VARARGS, nullptr},
    {"GetItemTesraSocket", shopGetItemTesraSocket, METH_VARARGS, nullptr},
    {"GetItemAttribute", shopGetItemAttribute, METH_VARARGS, nullptr},
    {"ClearPrivateShopStock", shopClearPrivateShopStock, METH_VARARGS, nullptr},
    {"AddPrivateShopItemStock", shopAddPrivateShopItemStock, METH_VARARGS, nullptr},
    {"DelPrivateShopItemStock", shopDelPrivateShopItemStock, METH_VARARGS, nullptr},
    {"GetPrivateShopItemPrice", shopGetPrivateShopItemPrice, METH_VARARGS, nullptr},
    {"BuildPrivateShop", shopBuildPrivateShop, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

constexpr std::array<SPythonIntConstant, 3> c_aShopModuleConstants = {{
    {"SHOP_SLOT_COUNT", CPythonShop::SHOP_HOST_ITEM_MAX_NUM},
    {"SHOP_COIN_TYPE_GOLD", CPythonShop::SHOP_COIN_TYPE_GOLD},
    {"SHOP_COIN_TYPE_SECONDARY_COIN", CPythonShop::SHOP_COIN_TYPE_SECONDARY_COIN},
}};
} // namespace

bool initshop()
{
    return python::RegisterModule({"shop", s_shopModuleMethods, c_aShopModuleConstants});
}
