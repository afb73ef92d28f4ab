// Module net: the world rows (the refine, the selection dialog and the local warp).
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetItemPosition.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

namespace
{
using TStream = CPythonNetworkStream;

PyObject* netSendSelectItemPacket(PyObject* poSelf, PyObject* poArgs)
{
    // The cell is widened to a DWORD here, while the refine row cuts its cell to one byte.
    return netmodule::CallStream<int>(poArgs, [](TStream& rkStream, int iItemCell)
                                      { rkStream.SendSelectItemPacket(DWORD(iItemCell)); });
}

PyObject* netSendRefinePacket(PyObject* poSelf, PyObject* poArgs)
{
    // Both values are cut to one byte: cell 255 passes unchanged and 256 would become 0.
    return netmodule::CallStream<int, int>(poArgs, [](TStream& rkStream, int iCell, int iType)
                                           { rkStream.SendRefinePacket(BYTE(iCell), BYTE(iType)); });
}

PyObject* netWarp(PyObject* poSelf, PyObject* poArgs)
{
    // The coordinates are handed over as the signed ints the script gave, with no cast to a
    // narrower field.
    return netmodule::CallStream<int, int>(poArgs, [](TStream& rkStream, int iX, int iY) { rkStream.Warp(iX, iY); });
}

// The refine information comes with the refine dialog packet: the request only reads its cell.
PyObject* netSendRequestRefineInfoPacket(PyObject* poSelf, PyObject* poArgs)
{
    return netmodule::CallStream<int>(poArgs, [](TStream&, int) {});
}

// A function above becomes callable from scripts only through its row here. There is no closing
// empty row, so a reader must use the length of the span and not look for a null name.
const PyMethodDef s_netModuleWorldMethods[] = {
    {"SendSelectItemPacket", netSendSelectItemPacket, METH_VARARGS, nullptr},
    {"SendRefinePacket", netSendRefinePacket, METH_VARARGS, nullptr},
    {"Warp", netWarp, METH_VARARGS, nullptr},
    {"SendRequestRefineInfoPacket", netSendRequestRefineInfoPacket, METH_VARARGS, nullptr},
};
} // namespace

std::span<const PyMethodDef> netmodule::GetWorldMethods()
{
    // The array converts to a span of its four rows without copying them.
    return s_netModuleWorldMethods;
}
