// Module net: the shop and exchange rows. Numbers are cut to the widths of the request fields; without the stream
// the rows only read their arguments.
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetItemPosition.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

namespace
{
using TStream = CPythonNetworkStream;

PyObject* netSendShopEndPacket(PyObject* poSelf, PyObject* poArgs)
{
    // The empty type list means that the row takes no values from the script; the lambda gets the
    // stream alone.
    return netmodule::CallStream<>(poArgs, [](TStream& s) { s.SendShopEndPacket(); });
}

PyObject* netSendShopBuyPacket(PyObject* poSelf, PyObject* poArgs)
{
    // Positions 0 to 255 pass unchanged; 256 would wrap to 0.
    return netmodule::CallStream<int>(poArgs, [](TStream& s, int iPos) { s.SendShopBuyPacket(BYTE(iPos)); });
}

PyObject* netSendShopSellPacket(PyObject* poSelf, PyObject* poArgs)
{
    // This form carries a cell and no count; SendShopSellPacketNew is the row that takes both.
    return netmodule::CallStream<int>(poArgs, [](TStream& s, int iCell) { s.SendShopSellPacket(BYTE(iCell)); });
}

PyObject* netSendShopSellPacketNew(PyObject* poSelf, PyObject* poArgs)
{
    // Cell and count are each cut to one byte, so a count of 200 passes as it is and 256 would
    // become 0.
    return netmodule::CallStream<int, int>(poArgs, [](TStream& s, int iCell, int iCount)
                                           { s.SendShopSellPacketNew(BYTE(iCell), BYTE(iCount)); });
}

PyObject* netSendExchangeStartPacket(PyObject* poSelf, PyObject* poArgs)
{
    // The cast to DWORD keeps all 32 bits of the VID.
    return netmodule::CallStream<int>(poArgs, [](TStream& s, int iVID) { s.SendExchangeStartPacket(DWORD(iVID)); });
}

// Window type, cell, display position.
PyObject* netSendExchangeItemAddPacket(PyObject* poSelf, PyObject* poArgs)
{
    return netmodule::CallStream<int, int, int>(
        poArgs,
        [](TStream& s, int iWindow, int iCell, int iDisplayPos) {
            // The window type and the cell travel together as one TItemPos. The cell is a WORD
            // here, so 300 stays 300, whereas the one-byte cell of the shop sell rows would turn
            // it into 44. The display position is a separate byte.
            s.SendExchangeItemAddPacket(TItemPos{BYTE(iWindow), WORD(iCell)}, BYTE(iDisplayPos));
        });
}

// Reads the slot index only: no request removes a trade item.
PyObject* netSendExchangeItemDelPacket(PyObject* poSelf, PyObject* poArgs)
{
    // The lambda must still accept the int, because its parameters follow the type list, though
    // neither parameter is used.
    return netmodule::CallStream<int>(poArgs, [](TStream&, int) {});
}

PyObject* netSendExchangeElkAddPacket(PyObject* poSelf, PyObject* poArgs)
{
    // The amount keeps all 32 bits, unlike the byte fields of the shop rows, so 100000 is passed
    // on unchanged.
    return netmodule::CallStream<int>(poArgs, [](TStream& s, int iElk) { s.SendExchangeElkAddPacket(DWORD(iElk)); });
}

PyObject* netSendExchangeAcceptPacket(PyObject* poSelf, PyObject* poArgs)
{
    return netmodule::CallStream<>(poArgs, [](TStream& s) { s.SendExchangeAcceptPacket(); });
}

PyObject* netSendExchangeExitPacket(PyObject* poSelf, PyObject* poArgs)
{
    return netmodule::CallStream<>(poArgs, [](TStream& s) { s.SendExchangeExitPacket(); });
}

// The strings are the names scripts call, and each must stay paired with its own function. All the
// functions share one signature, so the compiler would not notice two swapped rows.
constexpr PyMethodDef c_akNetModuleShopMethods[] = {
    {"SendShopEndPacket", netSendShopEndPacket, METH_VARARGS, nullptr},
    {"SendShopBuyPacket", netSendShopBuyPacket, METH_VARARGS, nullptr},
    {"SendShopSellPacket", netSendShopSellPacket, METH_VARARGS, nullptr},
    {"SendShopSellPacketNew", netSendShopSellPacketNew, METH_VARARGS, nullptr},
    {"SendExchangeStartPacket", netSendExchangeStartPacket, METH_VARARGS, nullptr},
    {"SendExchangeItemAddPacket", netSendExchangeItemAddPacket, METH_VARARGS, nullptr},
    {"SendExchangeItemDelPacket", netSendExchangeItemDelPacket, METH_VARARGS, nullptr},
    {"SendExchangeElkAddPacket", netSendExchangeElkAddPacket, METH_VARARGS, nullptr},
    {"SendExchangeAcceptPacket", netSendExchangeAcceptPacket, METH_VARARGS, nullptr},
    {"SendExchangeExitPacket", netSendExchangeExitPacket, METH_VARARGS, nullptr},
};
} // namespace

std::span<const PyMethodDef> netmodule::GetShopMethods()
{
    // The span only points at the table, which works because an array at namespace scope lasts as
    // long as the program.
    return c_akNetModuleShopMethods;
}
