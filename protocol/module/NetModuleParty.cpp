// Module net: the party rows. Numbers are cut to the widths of the request fields; without the stream the rows only
// read their arguments.
#include "characters/AbstractPlayer.h"
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetItemPosition.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

namespace
{
using TStream = CPythonNetworkStream;

// The functions here are local to the file, so scripts reach them only through the table at the
// end. METH_VARARGS hands each one its positional arguments as a single tuple, poArgs.
PyObject* netSendPartyInvitePacket(PyObject* poSelf, PyObject* poArgs)
{
    // The type list names what is read from the tuple, and the lambda takes the same types in the
    // same order after the stream.
    return netmodule::CallStream<int>(poArgs, [](TStream& s, int iVID) { s.SendPartyInvitePacket(DWORD(iVID)); });
}

PyObject* netSendPartyInviteAnswerPacket(PyObject* poSelf, PyObject* poArgs)
{
    // BYTE keeps the low eight bits, so an iAccept of 256 would go out as 0, while the leader's
    // VID keeps all 32 bits.
    return netmodule::CallStream<int, int>(poArgs, [](TStream& s, int iLeaderVID, int iAccept)
                                           { s.SendPartyInviteAnswerPacket(DWORD(iLeaderVID), BYTE(iAccept)); });
}

PyObject* netSendPartyRemovePacket(PyObject* poSelf, PyObject* poArgs)
{
    return netmodule::CallStream<int>(poArgs, [](TStream& s, int iPID) { s.SendPartyRemovePacket(DWORD(iPID)); });
}

PyObject* netSendPartySetStatePacket(PyObject* poSelf, PyObject* poArgs)
{
    // Only the PID keeps its full width; state and flag must lie in 0 to 255 to arrive unchanged.
    return netmodule::CallStream<int, int, int>(poArgs, [](TStream& s, int iPID, int iState, int iFlag)
                                                { s.SendPartySetStatePacket(DWORD(iPID), BYTE(iState), BYTE(iFlag)); });
}

PyObject* netSendPartyUseSkillPacket(PyObject* poSelf, PyObject* poArgs)
{
    // The skill index comes first and the VID second. Swapped arguments would still parse, but the
    // VID would then lose all but its low byte.
    return netmodule::CallStream<int, int>(poArgs, [](TStream& s, int iSkillIndex, int iVID)
                                           { s.SendPartyUseSkillPacket(BYTE(iSkillIndex), DWORD(iVID)); });
}

PyObject* netSendPartyParameterPacket(PyObject* poSelf, PyObject* poArgs)
{
    return netmodule::CallStream<int>(poArgs, [](TStream& s, int iMode) { s.SendPartyParameterPacket(BYTE(iMode)); });
}

// Leaving is removing the main character's own member record. Without a main character (VID 0) nothing is asked:
// unlinked members carry VID 0 too.
PyObject* netSendPartyExitPacket(PyObject* poSelf, PyObject* poArgs)
{
    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    // Stays 0 when there is no player instance, so the nonzero test below also guards the use of
    // pkPlayer.
    const DWORD dwMainVID = pkPlayer ? pkPlayer->GetMainCharacterIndex() : 0;
    DWORD dwPID = 0;
    TStream* pkStream = TStream::InstancePtr();
    // The tests run from left to right: the lookup comes last because it needs a player and a real
    // VID. If it fails, nothing is sent, so the initial 0 in dwPID does not leave as a member's
    // PID.
    if (pkStream && dwMainVID != 0 && pkPlayer->PartyMemberVIDToPID(dwMainVID, &dwPID))
        pkStream->SendPartyRemovePacket(dwPID);
    // None is returned whether or not a request went out, so a script cannot tell the two cases
    // apart. The argument tuple is not looked at.
    return Py_BuildNone();
}

constexpr PyMethodDef c_akNetModulePartyMethods[] = {
    {"SendPartyInvitePacket", netSendPartyInvitePacket, METH_VARARGS, nullptr},
    {"SendPartyInviteAnswerPacket", netSendPartyInviteAnswerPacket, METH_VARARGS, nullptr},
    {"SendPartyRemovePacket", netSendPartyRemovePacket, METH_VARARGS, nullptr},
    {"SendPartySetStatePacket", netSendPartySetStatePacket, METH_VARARGS, nullptr},
    {"SendPartyUseSkillPacket", netSendPartyUseSkillPacket, METH_VARARGS, nullptr},
    {"SendPartyParameterPacket", netSendPartyParameterPacket, METH_VARARGS, nullptr},
    {"SendPartyExitPacket", netSendPartyExitPacket, METH_VARARGS, nullptr},
};
} // namespace

std::span<const PyMethodDef> netmodule::GetPartyMethods()
{
    // The span takes its length from the array type, so a new row needs no count changed here.
    return c_akNetModulePartyMethods;
}
