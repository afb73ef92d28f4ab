// Module net: the world rows (the refine, the selection dialog and the local warp).
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

namespace
{
PyObject* netSendSelectItemPacket(PyObject* poSelf, PyObject* poArgs)
{
    (void)poSelf;
    int iItemCell = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iItemCell))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->SendSelectItemPacket(DWORD(iItemCell));
    return Py_BuildNone();
}

PyObject* netSendRefinePacket(PyObject* poSelf, PyObject* poArgs)
{
    (void)poSelf;
    int iCell = 0;
    int iType = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iCell) || !PyTuple_GetInteger(poArgs, 1, &iType))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->SendRefinePacket(BYTE(iCell), BYTE(iType));
    return Py_BuildNone();
}

PyObject* netWarp(PyObject* poSelf, PyObject* poArgs)
{
    (void)poSelf;
    int iX = 0;
    int iY = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iX) || !PyTuple_GetInteger(poArgs, 1, &iY))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->Warp(iX, iY);
    return Py_BuildNone();
}

// The refine information comes with the refine dialog packet: the request only reads its cell.
PyObject* netSendRequestRefineInfoPacket(PyObject* poSelf, PyObject* poArgs)
{
    (void)poSelf;
    int iCell = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iCell))
        return Py_BadArgument();
    return Py_BuildNone();
}

const PyMethodDef s_methods[] = {
    {"SendSelectItemPacket", netSendSelectItemPacket, METH_VARARGS, nullptr},
    {"SendRefinePacket", netSendRefinePacket, METH_VARARGS, nullptr},
    {"Warp", netWarp, METH_VARARGS, nullptr},
    {"SendRequestRefineInfoPacket", netSendRequestRefineInfoPacket, METH_VARARGS, nullptr},
};
} // namespace

std::span<const PyMethodDef> netmodule::GetWorldMethods()
{
    return s_methods;
}
