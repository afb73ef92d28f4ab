// Module net: the shop and exchange rows. Numbers are cut to the widths of the request fields; without the stream
// the rows only read their arguments.
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>

namespace
{
using TStream = CPythonNetworkStream;

// Reads N numbers (else the bad-argument error) and hands them to the request.
template <size_t N, typename TSend>
PyObject* SendWith(PyObject* poArgs, TSend fnSend)
{
    std::array<int, N> aiArgs{};
    for (size_t i = 0; i < N; ++i)
        if (!PyTuple_GetInteger(poArgs, int(i), &aiArgs[i]))
            return Py_BadArgument();
    if (TStream* pkStream = TStream::InstancePtr())
        fnSend(*pkStream, aiArgs);
    return Py_BuildNone();
}

PyObject* netSendShopEndPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<0>(poArgs, [](TStream& s, auto) { s.SendShopEndPacket(); });
}

PyObject* netSendShopBuyPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<1>(poArgs, [](TStream& s, auto a) { s.SendShopBuyPacket(BYTE(a[0])); });
}

PyObject* netSendShopSellPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<1>(poArgs, [](TStream& s, auto a) { s.SendShopSellPacket(BYTE(a[0])); });
}

PyObject* netSendShopSellPacketNew(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<2>(poArgs, [](TStream& s, auto a) { s.SendShopSellPacketNew(BYTE(a[0]), BYTE(a[1])); });
}

PyObject* netSendExchangeStartPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<1>(poArgs, [](TStream& s, auto a) { s.SendExchangeStartPacket(DWORD(a[0])); });
}

// Window type, cell, display position.
PyObject* netSendExchangeItemAddPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<3>(poArgs,
                       [](TStream& s, auto a) {
                           s.SendExchangeItemAddPacket(TItemPos{BYTE(a[0]), WORD(a[1])}, BYTE(a[2]));
                       });
}

// Reads the slot index only: no request removes a trade item.
PyObject* netSendExchangeItemDelPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<1>(poArgs, [](TStream&, auto) {});
}

PyObject* netSendExchangeElkAddPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<1>(poArgs, [](TStream& s, auto a) { s.SendExchangeElkAddPacket(DWORD(a[0])); });
}

PyObject* netSendExchangeAcceptPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<0>(poArgs, [](TStream& s, auto) { s.SendExchangeAcceptPacket(); });
}

PyObject* netSendExchangeExitPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<0>(poArgs, [](TStream& s, auto) { s.SendExchangeExitPacket(); });
}

constexpr PyMethodDef c_akMethods[] = {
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
    return c_akMethods;
}
