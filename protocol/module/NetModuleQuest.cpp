// Module net: the quest rows.
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetItemPosition.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>
#include <string>

namespace
{
using TStream = CPythonNetworkStream;

// (answer, requesting PID)
PyObject* netSendQuestConfirmPacket(PyObject* poSelf, PyObject* poArgs)
{
    // The answer is cut to one byte and the PID keeps 32 bits, so the order of the two arguments
    // matters.
    return netmodule::CallStream<int, int>(poArgs, [](TStream& rkStream, int iAnswer, int iPID)
                                           { rkStream.SendQuestConfirmPacket(BYTE(iAnswer), DWORD(iPID)); });
}

// (text)
PyObject* netSendQuestInputStringPacket(PyObject* poSelf, PyObject* poArgs)
{
    // Only the character pointer is passed on, without a length, so text behind an embedded zero
    // byte is lost.
    return netmodule::CallStream<std::string>(poArgs, [](TStream& rkStream, const std::string& c_rText)
                                              { rkStream.SendQuestInputStringPacket(c_rText.c_str()); });
}

// The row count is written out: a third row needs the 2 raised, and a count above the rows given
// would leave an entry with a null name.
const std::array<PyMethodDef, 2> c_akQuestMethods = {{
    {"SendQuestConfirmPacket", netSendQuestConfirmPacket, METH_VARARGS, nullptr},
    {"SendQuestInputStringPacket", netSendQuestInputStringPacket, METH_VARARGS, nullptr},
}};
} // namespace

std::span<const PyMethodDef> netmodule::GetQuestMethods()
{
    return c_akQuestMethods;
}
