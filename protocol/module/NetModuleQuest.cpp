// Module net: the quest rows.
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>
#include <string>

namespace
{
// (answer, requesting PID)
PyObject* netSendQuestConfirmPacket(PyObject* poSelf, PyObject* poArgs)
{
    int iAnswer = 0;
    int iPID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iAnswer) || !PyTuple_GetInteger(poArgs, 1, &iPID))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->SendQuestConfirmPacket(BYTE(iAnswer), DWORD(iPID));
    return Py_BuildNone();
}

// (text)
PyObject* netSendQuestInputStringPacket(PyObject* poSelf, PyObject* poArgs)
{
    std::string text;
    if (!PyTuple_GetString(poArgs, 0, &text))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->SendQuestInputStringPacket(text.c_str());
    return Py_BuildNone();
}

const std::array<PyMethodDef, 2> c_akQuestMethods = {{
    {"SendQuestConfirmPacket", netSendQuestConfirmPacket, METH_VARARGS, nullptr},
    {"SendQuestInputStringPacket", netSendQuestInputStringPacket, METH_VARARGS, nullptr},
}};
} // namespace

std::span<const PyMethodDef> netmodule::GetQuestMethods()
{
    return c_akQuestMethods;
}
