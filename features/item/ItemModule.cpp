// Module item. Wrong arguments raise the bad-argument error; the selected-item queries raise their no-selection
// text when nothing is selected. Without the ground item object its rows do nothing and Pick answers -1.
#include "features/item/ItemModule.h"

#include "actors/item/ItemManager.h"
#include "features/item/ItemModuleConstants.h"
#include "features/item/PythonItem.h"
#include "features/skill/IconHandles.h"
#include "foundation/base/AbstractApplication.h"
#include "foundation/locale/FeatureSwitches.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "graphics/image/GraphicImage.h"

#include <string>

namespace
{
// The same state, nothing selected, has two wordings: rows that take no index and the flag tests
// raise this one, the indexed rows and GetIconInstance raise the next.
constexpr const char* c_szNoSelection = "no selected item data";
constexpr const char* c_szNotYetSelected = "Not yet select item data";
// Raised by the rows that bring their own vnum, when that vnum cannot be selected.
constexpr const char* c_szCannotSelect = "Can't find select item data";
// SelectItem falls back to this vnum when the one asked for is unknown.
constexpr DWORD c_dwFallbackVnum = 60001;

// Item types and sub-types the rows test.
enum
{
    // A sub-type means something only together with its type, so the rows test both.
    // ITEM_TYPE_WEAPON and ITEM_TYPE_USE, tested below as well, come from an included header.
    ITEM_TYPE_TESRA = 10,
    ITEM_TYPE_QUEST = 18,
    ITEM_TYPE_TREASURE_KEY = 21,
    WEAPON_TWO_HANDED = 3,
    USE_TUNING = 2,
    USE_DETACHMENT = 14,
    APPLY_ATT_SPEED = 7,
    ITEM_FLAG_1GOLD = 8,
};

// Null both without an item manager and without a selection, so the rows treat the two alike.
CItemData* Selected()
{
    CItemManager* pItemManager = CItemManager::InstancePtr();
    return pItemManager ? pItemManager->GetSelectedItemDataPointer() : nullptr;
}

// fn(selected) for the rows on the selected item; the text is raised when none is selected.
template <typename F>
PyObject* WithSelected(const char* c_szMissing, F fn)
{
    // The selection is looked up afresh on every call, and fn gets a reference, so no row has to
    // test for null itself.
    CItemData* pItemData = Selected();
    if (!pItemData)
        return Py_BuildException("%s", c_szMissing);
    return fn(*pItemData);
}

// fn(selected, index) for the rows taking an index.
template <typename F>
PyObject* WithSelectedIndex(PyObject* poArgs, F fn)
{
    // The index is read before the selection is looked at: a bad argument is reported as such even
    // when nothing is selected.
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex))
        return Py_BadArgument();
    // The index goes on signed. Each row tests for a negative one itself, because the getters take
    // a UINT and -1 would reach them as 4294967295.
    return WithSelected(c_szNotYetSelected, [&](CItemData& r) { return fn(r, iIndex); });
}

// fn(selected) for the rows that select the vnum of argument 0 first.
template <typename F>
PyObject* WithVnum(PyObject* poArgs, F fn)
{
    // Selecting is a lasting side effect: after SelectItem(A) and IsKey(B), GetItemName answers
    // for B. A script that still needs A has to select it again.
    int iVnum = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVnum))
        return Py_BadArgument();
    CItemManager* pItemManager = CItemManager::InstancePtr();
    // Selected() is asked as well as the result of SelectItemData, so the reference taken below
    // always has an item behind it.
    if (!pItemManager || !pItemManager->SelectItemData(DWORD(iVnum)) || !Selected())
        return Py_BuildException("%s", c_szCannotSelect);
    return fn(*Selected());
}

// A long has 32 bits on Windows, so values that may pass 2147483647, such as prices, handles and
// vids, go out through PyLong_FromUnsignedLong instead; here they would turn negative.
PyObject* Long(long lValue)
{
    return PyLong_FromLong(lValue);
}

// A negative kind is no argument error: as a DWORD, -1 becomes 4294967295, which CPythonItem
// ignores because it is not below USESOUND_NUM.
PyObject* itemSetUseSoundFileName(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    std::string strFileName;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex) || !PyTuple_GetString(poArgs, 1, &strFileName))
        return Py_BadArgument();
    if (CPythonItem* pItem = CPythonItem::InstancePtr())
        pItem->SetUseSoundFileName(DWORD(iIndex), strFileName);
    return Py_BuildNone();
}

// Kinds out of range are dropped by CPythonItem here too, this time against DROPSOUND_NUM; the
// script gets None either way.
PyObject* itemSetDropSoundFileName(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    std::string strFileName;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex) || !PyTuple_GetString(poArgs, 1, &strFileName))
        return Py_BadArgument();
    if (CPythonItem* pItem = CPythonItem::InstancePtr())
        pItem->SetDropSoundFileName(DWORD(iIndex), strFileName);
    return Py_BuildNone();
}

// An unknown vnum raises nothing. It is logged and the fallback item is selected, so the queries
// that follow describe the fallback and not the item asked for.
PyObject* itemSelectItem(PyObject*, PyObject* poArgs)
{
    int iVnum = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVnum))
        return Py_BadArgument();
    CItemManager* pItemManager = CItemManager::InstancePtr();
    // Without a manager neither the selection nor the fallback is tried, and the script still gets
    // None.
    if (pItemManager && !pItemManager->SelectItemData(DWORD(iVnum)))
    {
        TraceError("Cannot find item by %d", iVnum);
        pItemManager->SelectItemData(c_dwFallbackVnum);
    }
    return Py_BuildNone();
}

PyObject* itemGetItemName(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection, [](CItemData& r) { return Py_BuildCodePageString(r.GetName()); });
}

PyObject* itemGetItemDescription(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection, [](CItemData& r) { return Py_BuildCodePageString(r.GetDescription()); });
}

PyObject* itemGetItemSummary(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection, [](CItemData& r) { return Py_BuildCodePageString(r.GetSummary()); });
}

// The handle goes out as an unsigned number, which the script passes back wherever an image handle
// is wanted.
PyObject* itemGetIconImage(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection,
                        [](CItemData& r) { return PyLong_FromUnsignedLong(GetIconImageHandle(r.GetIconImage())); });
}

PyObject* itemGetIconImageFileName(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection,
                        [](CItemData& r)
                        {
                            // An item without an icon answers with a placeholder name here,
                            // whereas GetIconInstance raises an error for it.
                            CGraphicImage* pImage = r.GetIconImage();
                            return Py_BuildCodePageString(pImage ? pImage->GetFileName() : "Noname");
                        });
}

// A pair of width and height in which the width is fixed at 1 and only the height comes from the
// item: a size of 3 gives (1, 3).
PyObject* itemGetItemSize(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection, [](CItemData& r) { return Py_BuildValue("(ii)", 1, int(r.GetSize())); });
}

PyObject* itemGetItemType(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection, [](CItemData& r) { return Long(r.GetType()); });
}

PyObject* itemGetItemSubType(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection, [](CItemData& r) { return Long(r.GetSubType()); });
}

PyObject* itemGetIBuyItemPrice(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection, [](CItemData& r) { return PyLong_FromUnsignedLong(r.GetIBuyItemPrice()); });
}

PyObject* itemGetISellItemPrice(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection, [](CItemData& r) { return PyLong_FromUnsignedLong(r.GetISellItemPrice()); });
}

// One body for the three flag rows. The CItemData test is a template argument, not a parameter, so
// each instantiation keeps the plain two-argument signature the method table needs.
template <bool (CItemData::*Test)(DWORD) const>
PyObject* itemFlagTest(PyObject*, PyObject* poArgs)
{
    DWORD dwFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwFlag))
        return Py_BadArgument();
    return WithSelected(c_szNoSelection, [dwFlag](CItemData& r) { return Long((r.*Test)(dwFlag) ? 1 : 0); });
}

// Gives the same answer as IsFlag called with 8, without the script having to know the flag.
PyObject* itemIs1GoldItem(PyObject*, PyObject*)
{
    return WithSelected(c_szNoSelection, [](CItemData& r) { return Long(r.IsFlag(ITEM_FLAG_1GOLD) ? 1 : 0); });
}

// Answers (type, value), or None when the item has no limit at that index. None lets a script walk
// the indexes without an error ending the loop.
PyObject* itemGetLimit(PyObject*, PyObject* poArgs)
{
    return WithSelectedIndex(poArgs,
                             [](CItemData& r, int iIndex)
                             {
                                 CItemData::SItemLimit kLimit;
                                 // The sign is tested first, since the cast to UINT would turn -1
                                 // into a huge index.
                                 if (iIndex < 0 || !r.GetLimit(UINT(iIndex), &kLimit))
                                     return Py_BuildNone();
                                 return Py_BuildValue("(ii)", int(kLimit.bType), int(kLimit.lValue));
                             });
}

// Answers (type, value) like GetLimit, but the value may differ from the item's own: two-handed
// weapons show a reduced attack speed.
PyObject* itemGetAffect(PyObject*, PyObject* poArgs)
{
    return WithSelectedIndex(poArgs,
                             [](CItemData& r, int iIndex)
                             {
                                 CItemData::SItemApply kApply;
                                 if (iIndex < 0 || !r.GetApply(UINT(iIndex), &kApply))
                                     return Py_BuildNone();
                                 // The reduction works on a local copy, so the item's data stays
                                 // as it is. With a switch value of 10, a two-handed weapon whose
                                 // apply is type 7 with value 30 answers (7, 20). The value is
                                 // held in 64 bits, which the L format below expects.
                                 int64_t iValue = kApply.lValue;
                                 if (kApply.bType == APPLY_ATT_SPEED && r.GetType() == ITEM_TYPE_WEAPON &&
                                     r.GetSubType() == WEAPON_TWO_HANDED)
                                     iValue -= GameFeatureSwitches().iTwoHandedWeaponAttSpeedDecreaseValue;
                                 return Py_BuildValue("(iL)", int(kApply.bType), static_cast<long long>(iValue));
                             });
}

// A negative index answers 0, which a script cannot tell from a value that really is 0.
PyObject* itemGetValue(PyObject*, PyObject* poArgs)
{
    return WithSelectedIndex(poArgs,
                             [](CItemData& r, int iIndex) { return Long(iIndex < 0 ? 0 : r.GetValue(UINT(iIndex))); });
}

// Here a negative index answers -1, not 0 as in GetValue.
PyObject* itemGetSocket(PyObject*, PyObject* poArgs)
{
    return WithSelectedIndex(poArgs, [](CItemData& r, int iIndex)
                             { return Long(iIndex < 0 ? -1 : r.GetSocket(UINT(iIndex))); });
}

// Asks for a new instance handle on every call, where GetIconImage answers with the handle of the
// image itself. DeleteIconInstance in the table below is the counterpart.
PyObject* itemGetIconInstance(PyObject*, PyObject*)
{
    return WithSelected(c_szNotYetSelected,
                        [](CItemData& r)
                        {
                            CGraphicImage* pImage = r.GetIconImage();
                            // An item without an icon stops here, so no instance is made from a
                            // null image; the error names the item's index.
                            if (!pImage)
                                return Py_BuildException("Cannot get icon image by %d", int(r.GetIndex()));
                            return PyLong_FromUnsignedLong(NewIconInstanceHandle(pImage));
                        });
}

// From here to CanAddToQuickSlotItem the rows take a vnum and leave it selected.
PyObject* itemGetUseType(PyObject*, PyObject* poArgs)
{
    return WithVnum(poArgs, [](CItemData& r) { return Py_BuildCodePageString(r.GetUseTypeString()); });
}

// Despite the name the argument is a vnum: WithVnum hands it to SelectItemData, so a vid from the
// ground would be looked up as an item number.
PyObject* itemIsEquipmentVID(PyObject*, PyObject* poArgs)
{
    return WithVnum(poArgs, [](CItemData& r) { return Long(r.IsEquipment() ? 1 : 0); });
}

// The type has to match as well: sub-type 2 on a weapon is no scroll.
PyObject* itemIsRefineScroll(PyObject*, PyObject* poArgs)
{
    return WithVnum(poArgs,
                    [](CItemData& r) { return Long(r.GetType() == ITEM_TYPE_USE && r.GetSubType() == USE_TUNING); });
}

PyObject* itemIsDetachScroll(PyObject*, PyObject* poArgs)
{
    return WithVnum(poArgs, [](CItemData& r)
                    { return Long(r.GetType() == ITEM_TYPE_USE && r.GetSubType() == USE_DETACHMENT); });
}

PyObject* itemIsKey(PyObject*, PyObject* poArgs)
{
    return WithVnum(poArgs, [](CItemData& r) { return Long(r.GetType() == ITEM_TYPE_TREASURE_KEY); });
}

PyObject* itemIsTesra(PyObject*, PyObject* poArgs)
{
    return WithVnum(poArgs, [](CItemData& r) { return Long(r.GetType() == ITEM_TYPE_TESRA); });
}

// Only the use and quest types qualify; a treasure key, type 21, answers 0.
PyObject* itemCanAddToQuickSlotItem(PyObject*, PyObject* poArgs)
{
    return WithVnum(poArgs,
                    [](CItemData& r) { return Long(r.GetType() == ITEM_TYPE_USE || r.GetType() == ITEM_TYPE_QUEST); });
}

// Steps the falling items and then renews the pick, so a script calls this before it asks Pick.
PyObject* itemUpdate(PyObject*, PyObject*)
{
    CPythonItem* pItem = CPythonItem::InstancePtr();
    if (!pItem)
        return Py_BuildNone();
    // Stays at (0, 0) when there is no application to ask.
    POINT ptMouse{};
    if (IAbstractApplication* pApplication = IAbstractApplication::InstancePtr())
        pApplication->GetMousePosition(&ptMouse);
    pItem->Update(ptMouse);
    return Py_BuildNone();
}

// Draws the poses the last Update left; it moves nothing itself.
PyObject* itemRender(PyObject*, PyObject*)
{
    if (CPythonItem* pItem = CPythonItem::InstancePtr())
        pItem->Render();
    return Py_BuildNone();
}

// Takes vid, vnum, x, y, z and an optional drop flag, with the position in game coordinates. The z
// must be given even for a drop, although CreateItem then replaces it with the terrain height.
PyObject* itemCreateItem(PyObject*, PyObject* poArgs)
{
    int iVirtualID = 0, iVirtualNumber = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool bDrop = true;
    if (!PyTuple_GetInteger(poArgs, 0, &iVirtualID) || !PyTuple_GetInteger(poArgs, 1, &iVirtualNumber) ||
        !PyTuple_GetFloat(poArgs, 2, &x) || !PyTuple_GetFloat(poArgs, 3, &y) || !PyTuple_GetFloat(poArgs, 4, &z))
        return Py_BadArgument();
    // The flag is read only when a sixth argument is there, so calls with five arguments let the
    // item fall.
    if (PyTuple_Size(poArgs) > 5 && !PyTuple_GetBoolean(poArgs, 5, &bDrop))
        return Py_BadArgument();
    if (CPythonItem* pItem = CPythonItem::InstancePtr())
        pItem->CreateItem(DWORD(iVirtualID), DWORD(iVirtualNumber), x, y, z, bDrop);
    return Py_BuildNone();
}

// A vid that is not on the ground is ignored without an error.
PyObject* itemDeleteItem(PyObject*, PyObject* poArgs)
{
    int iVirtualID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVirtualID))
        return Py_BadArgument();
    if (CPythonItem* pItem = CPythonItem::InstancePtr())
        pItem->DeleteItem(DWORD(iVirtualID));
    return Py_BuildNone();
}

// Does no picking of its own: it reports what the last Update found. The vid goes out unsigned, so
// a large one cannot come out negative and pass for the -1 that means nothing is picked.
PyObject* itemPick(PyObject*, PyObject*)
{
    DWORD dwVirtualID = 0;
    CPythonItem* pItem = CPythonItem::InstancePtr();
    if (!pItem || !pItem->GetPickedItemID(&dwVirtualID))
        return Long(-1);
    return PyLong_FromUnsignedLong(dwVirtualID);
}

// The script gets None whatever becomes of the load, so it cannot learn of a failure here.
PyObject* itemLoadItemTable(PyObject*, PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BadArgument();
    if (CItemManager* pItemManager = CItemManager::InstancePtr())
        pItemManager->LoadItemTable(strFileName.c_str());
    return Py_BuildNone();
}

// Python keeps pointers into this table, so it must live as long as the module; a static array
// does. Every row is METH_VARARGS and gets an argument tuple even if it ignores it. The all-null
// row ends the table and has to stay last.
PyMethodDef s_itemModuleMethods[] = {
    {"SetUseSoundFileName", itemSetUseSoundFileName, METH_VARARGS, nullptr},
    {"SetDropSoundFileName", itemSetDropSoundFileName, METH_VARARGS, nullptr},
    {"SelectItem", itemSelectItem, METH_VARARGS, nullptr},
    {"GetItemName", itemGetItemName, METH_VARARGS, nullptr},
    {"GetItemDescription", itemGetItemDescription, METH_VARARGS, nullptr},
    {"GetItemSummary", itemGetItemSummary, METH_VARARGS, nullptr},
    {"GetIconImage", itemGetIconImage, METH_VARARGS, nullptr},
    {"GetIconImageFileName", itemGetIconImageFileName, METH_VARARGS, nullptr},
    {"GetItemSize", itemGetItemSize, METH_VARARGS, nullptr},
    {"GetItemType", itemGetItemType, METH_VARARGS, nullptr},
    {"GetItemSubType", itemGetItemSubType, METH_VARARGS, nullptr},
    {"GetIBuyItemPrice", itemGetIBuyItemPrice, METH_VARARGS, nullptr},
    {"GetISellItemPrice", itemGetISellItemPrice, METH_VARARGS, nullptr},
    {"IsAntiFlag", itemFlagTest<&CItemData::IsAntiFlag>, METH_VARARGS, nullptr},
    {"IsFlag", itemFlagTest<&CItemData::IsFlag>, METH_VARARGS, nullptr},
    {"IsWearableFlag", itemFlagTest<&CItemData::IsWearableFlag>, METH_VARARGS, nullptr},
    {"Is1GoldItem", itemIs1GoldItem, METH_VARARGS, nullptr},
    {"GetLimit", itemGetLimit, METH_VARARGS, nullptr},
    {"GetAffect", itemGetAffect, METH_VARARGS, nullptr},
    {"GetValue", itemGetValue, METH_VARARGS, nullptr},
    {"GetSocket", itemGetSocket, METH_VARARGS, nullptr},
    {"GetIconInstance", itemGetIconInstance, METH_VARARGS, nullptr},
    {"GetUseType", itemGetUseType, METH_VARARGS, nullptr},
    {"DeleteIconInstance", DeleteIconInstance, METH_VARARGS, nullptr},
    {"IsEquipmentVID", itemIsEquipmentVID, METH_VARARGS, nullptr},
    {"IsRefineScroll", itemIsRefineScroll, METH_VARARGS, nullptr},
    {"IsDetachScroll", itemIsDetachScroll, METH_VARARGS, nullptr},
    {"IsKey", itemIsKey, METH_VARARGS, nullptr},
    {"IsTesra", itemIsTesra, METH_VARARGS, nullptr},
    {"CanAddToQuickSlotItem", itemCanAddToQuickSlotItem, METH_VARARGS, nullptr},
    {"Update", itemUpdate, METH_VARARGS, nullptr},
    {"Render", itemRender, METH_VARARGS, nullptr},
    {"CreateItem", itemCreateItem, METH_VARARGS, nullptr},
    {"DeleteItem", itemDeleteItem, METH_VARARGS, nullptr},
    {"Pick", itemPick, METH_VARARGS, nullptr},
    {"LoadItemTable", itemLoadItemTable, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

// Registers the rows together with the integer constants and passes on whether that worked.
bool inititem()
{
    return python::RegisterModule({"item", s_itemModuleMethods, ItemModuleConstants()});
}
