// Module player: the item rules of the item windows, and the dragon-soul refine request.
#include "actors/item/ItemManager.h"
#include "characters/modules/PlayerArguments.h"
#include "characters/modules/PlayerRows.h"
#include "characters/player/PlayerItemRules.h"
#include "characters/player/PlayerPacketSender.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/python/PythonString.h"

#include <array>
#include <optional>

namespace
{
using playerrows::NoneForBadArgument;
using playerrows::Player;
using playerrows::ReadItemPosition;

// Default error text of Answer, so a rule that passes no text of its own raises this one.
constexpr const char* c_szNoItemData = "Can't find item data";
// The stone window's own spelling.
constexpr const char* c_szNoItemDataLower = "can't find item data";

// SendDragonSoulRefine compares against the range from 2 to 4 inclusive, so a sub-header of 3 also
// carries a grid although it has no name here. The close request, 1, falls below the range and
// goes without reading positions.
enum
{
    DRAGON_SOUL_REFINE_CLOSE = 1,
    DS_SUB_HEADER_DO_UPGRADE = 2,
    DS_SUB_HEADER_DO_REFINE = 4,
};

// The rule's answer, or the script error when it found no table entry.
PyObject* Answer(const std::optional<int>& c_roAnswer, const char* c_szError = c_szNoItemData)
{
    // The test is for presence, not for value: an optional holding 0 is a valid answer and returns
    // 0, while an empty one raises the error text.
    if (!c_roAnswer)
        return Py_BuildException("%s", c_szError);
    return PyLong_FromLong(*c_roAnswer);
}

// A rule about the item at the position: the player and the item table, or nothing without them.
template <typename TRule>
PyObject* AskPosition(PyObject* poArgs, TRule rule)
{
    // Unreadable positions end in None, before the player or the item table is looked up.
    TItemPos itemPos;
    if (!ReadItemPosition(poArgs, 0, 0, &itemPos))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    CItemManager* pItems = CItemManager::InstancePtr();
    // Both pointers are passed as null even if only one is missing, so a rule needs to check just
    // pPlayer before it uses either. The rule is still called because the fallback differs: an
    // empty text, a zero price or a script error.
    if (!pPlayer || !pItems)
        return rule(nullptr, nullptr, itemPos);
    return rule(pPlayer, pItems, itemPos);
}

// A window rule about an item (vnum, then position): isBadArgumentError chooses the bad-argument error over None for
// arguments that cannot be read.
template <typename TRule>
PyObject* AskWindowRule(PyObject* poArgs, bool isBadArgumentError, TRule rule)
{
    int iVnum = 0;
    TItemPos itemPos;
    // The vnum takes argument 0, so the position is read from argument 1 on.
    if (!PyTuple_GetInteger(poArgs, 0, &iVnum) || !ReadItemPosition(poArgs, 1, 0, &itemPos))
        return isBadArgumentError ? Py_BadArgument() : NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    CItemManager* pItems = CItemManager::InstancePtr();
    // The rule takes references, so it can't be called without both objects. The answer is then a
    // plain 0, not the missing-data error that Answer would raise.
    if (!pPlayer || !pItems)
        return PyLong_FromLong(0);
    return rule(*pPlayer, *pItems, DWORD(iVnum), itemPos);
}

// Position k of the refine grid from one entry of the scripts' dictionary: an integer key 0-14 and a (window, cell)
// tuple.
bool ReadGridEntry(PyObject* poKey, PyObject* poValue,
                   std::array<TItemPos, IPlayerPacketSender::DRAGON_SOUL_REFINE_GRID_SIZE>& rGrid)
{
    // The type checks come first so that the conversion below only sees an integer and the reads
    // below only see a pair.
    if (!PyLong_Check(poKey) || !PyTuple_Check(poValue) || PyTuple_Size(poValue) != 2)
        return false;
    int iOverflow = 0;
    // An integer too large for a long is reported through iOverflow rather than as a Python
    // exception, so it can be refused like any other index out of range.
    const long lIndex = PyLong_AsLongAndOverflow(poKey, &iOverflow);
    if (iOverflow != 0 || lIndex < 0 || lIndex >= long(rGrid.size()))
    {
        // The caller answers a refused entry with None, and a result returned while an exception
        // is still pending would make Python fail the call.
        PyErr_Clear();
        return false;
    }
    BYTE byWindow = 0;
    WORD wCell = 0;
    if (!PyTuple_GetByte(poValue, 0, &byWindow) || !PyTuple_GetShort(poValue, 1, &wCell))
        return false;
    // The cell is written only after both halves of the tuple were read, so a refused entry never
    // leaves a half-filled position. With 15 cells, key 14 fills the last one and key 15 was
    // refused above.
    rGrid[size_t(lIndex)] = TItemPos{byWindow, wCell};
    return true;
}
} // namespace

namespace playerrows
{
// Without a player or an item table the link is an empty text, not an error. Otherwise it is built
// for the default code page, and the same text is then handed to the code-page string builder.
PyObject* GetItemLink(PyObject*, PyObject* poArgs)
{
    return AskPosition(poArgs,
                       [](CPythonPlayer* pPlayer, CItemManager* pItems, TItemPos itemPos)
                       {
                           if (!pPlayer)
                               return Py_BuildCodePageString("");
                           return Py_BuildCodePageString(
                               playeritems::GetItemLink(*pPlayer, *pItems, itemPos, GetDefaultCodePage()));
                       });
}

// The price stays an unsigned 64-bit number all the way to the script, so an amount above
// 4294967295 isn't cut. Without a player or an item table it is 0.
PyObject* GetISellItemPrice(PyObject*, PyObject* poArgs)
{
    return AskPosition(poArgs,
                       [](CPythonPlayer* pPlayer, CItemManager* pItems, TItemPos itemPos)
                       {
                           const uint64_t uPrice =
                               pPlayer ? playeritems::GetISellItemPrice(*pPlayer, *pItems, itemPos) : 0;
                           return PyLong_FromUnsignedLongLong(uPrice);
                       });
}

// Scripts can get three outcomes: 1, 0, or an exception when the rule has no answer or the player
// or item table is missing.
PyObject* IsValuableItem(PyObject*, PyObject* poArgs)
{
    return AskPosition(poArgs,
                       [](CPythonPlayer* pPlayer, CItemManager* pItems, TItemPos itemPos)
                       {
                           if (!pPlayer)
                               return Answer(std::nullopt);
                           const std::optional<bool> oValuable =
                               playeritems::IsValuableItem(*pPlayer, *pItems, itemPos);
                           // The condition asks whether there is an answer at all; only then is
                           // the bool read. A present false therefore becomes 0, and an absent
                           // answer stays empty and raises.
                           return Answer(oValuable ? std::optional<int>(*oValuable ? 1 : 0) : std::nullopt);
                       });
}

// A missing player raises the same error as a missing table entry, so a script can't tell the two
// apart.
PyObject* GetItemGrade(PyObject*, PyObject* poArgs)
{
    return AskPosition(poArgs,
                       [](CPythonPlayer* pPlayer, CItemManager* pItems, TItemPos itemPos)
                       {
                           if (!pPlayer)
                               return Answer(std::nullopt);
                           return Answer(playeritems::GetItemGrade(*pPlayer, *pItems, itemPos));
                       });
}

// Reads the cell itself instead of going through AskPosition, because the belt check has to come
// first. A call with a bad argument therefore gives 0 without a belt and an exception with one.
PyObject* IsAvailableBeltInventoryCell(PyObject*, PyObject* poArgs)
{
    CPythonPlayer* pPlayer = Player();
    // Without a belt the answer comes before the argument is read.
    if (!pPlayer || !playeritems::IsEquippingBelt(*pPlayer))
        return Py_BuildValue("b", 0);
    int iCell = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iCell))
        return Py_BadArgument();
    CItemManager* pItems = CItemManager::InstancePtr();
    // The item table is tested first, so a missing table makes the cell unavailable instead of
    // being dereferenced.
    const bool isAvailable = pItems && playeritems::IsAvailableBeltInventoryCell(*pPlayer, *pItems, iCell);
    return Py_BuildValue("b", isAvailable ? 1 : 0);
}

// The rule's number goes straight to the script without Answer, so this row has no missing-data
// error; only unreadable arguments raise.
PyObject* CanRefine(PyObject*, PyObject* poArgs)
{
    return AskWindowRule(poArgs, true,
                         [](CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwVnum, TItemPos itemPos)
                         { return PyLong_FromLong(playeritems::CanRefine(rPlayer, rItems, dwVnum, itemPos)); });
}

// Differs from the neighbouring window rules in two ways: unreadable arguments give None instead
// of an exception, and the missing-data error uses the lower-case text.
PyObject* CanAttachTesra(PyObject*, PyObject* poArgs)
{
    return AskWindowRule(
        poArgs, false,
        [](CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwVnum, TItemPos itemPos)
        { return Answer(playeritems::CanAttachTesra(rPlayer, rItems, dwVnum, itemPos), c_szNoItemDataLower); });
}

// Raises both for unreadable arguments and for an item the rule finds no data for; a missing
// player or item table gives 0 instead.
PyObject* CanDetach(PyObject*, PyObject* poArgs)
{
    return AskWindowRule(poArgs, true,
                         [](CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwVnum, TItemPos itemPos)
                         { return Answer(playeritems::CanDetach(rPlayer, rItems, dwVnum, itemPos)); });
}

PyObject* CanUnlock(PyObject*, PyObject* poArgs)
{
    return AskWindowRule(poArgs, true,
                         [](CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwVnum, TItemPos itemPos)
                         { return Answer(playeritems::CanUnlock(rPlayer, rItems, dwVnum, itemPos)); });
}

// Reads the sub-header, fills the grid if that sub-header needs one, then sends both in one
// packet. A bad argument returns None before the send, so no partly read grid goes out.
PyObject* SendDragonSoulRefine(PyObject*, PyObject* poArgs)
{
    BYTE bySubHeader = 0;
    if (!PyTuple_GetByte(poArgs, 0, &bySubHeader))
        return NoneForBadArgument();
    // The cells the scripts leave out go as unset positions.
    std::array<TItemPos, IPlayerPacketSender::DRAGON_SOUL_REFINE_GRID_SIZE> aGrid{};
    // Outside this range a second argument is neither required nor looked at, and the grid is sent
    // with its cells unset.
    if (bySubHeader >= DS_SUB_HEADER_DO_UPGRADE && bySubHeader <= DS_SUB_HEADER_DO_REFINE)
    {
        PyObject* poPositions = nullptr;
        if (!PyTuple_GetObject(poArgs, 1, &poPositions) || !PyDict_Check(poPositions))
            return NoneForBadArgument();
        Py_ssize_t pos = 0;
        PyObject* poKey = nullptr;
        PyObject* poValue = nullptr;
        // PyDict_Next hands out borrowed references, so nothing is released here. The order of the
        // entries doesn't matter, since the key picks the cell.
        while (PyDict_Next(poPositions, &pos, &poKey, &poValue))
            if (!ReadGridEntry(poKey, poValue, aGrid))
                return NoneForBadArgument();
    }
    // Without a sender the request is dropped, and the script gets the same None as after a send.
    if (IPlayerPacketSender* pSender = IPlayerPacketSender::InstancePtr())
        pSender->SendDragonSoulRefinePacket(bySubHeader, aGrid);
    return Py_BuildNone();
}
} // namespace playerrows
