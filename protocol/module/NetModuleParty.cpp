// Module net: the party rows. Numbers are cut to the widths of the request fields; without the stream the rows only
// read their arguments.
#include "characters/AbstractPlayer.h"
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

PyObject* netSendPartyInvitePacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<1>(poArgs, [](TStream& s, auto a) { s.SendPartyInvitePacket(DWORD(a[0])); });
}

PyObject* netSendPartyInviteAnswerPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<2>(poArgs, [](TStream& s, auto a) { s.SendPartyInviteAnswerPacket(DWORD(a[0]), BYTE(a[1])); });
}

PyObject* netSendPartyRemovePacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<1>(poArgs, [](TStream& s, auto a) { s.SendPartyRemovePacket(DWORD(a[0])); });
}

PyObject* netSendPartySetStatePacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<3>(poArgs,
                       [](TStream& s, auto a) { s.SendPartySetStatePacket(DWORD(a[0]), BYTE(a[1]), BYTE(a[2])); });
}

PyObject* netSendPartyUseSkillPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<2>(poArgs, [](TStream& s, auto a) { s.SendPartyUseSkillPacket(BYTE(a[0]), DWORD(a[1])); });
}

PyObject* netSendPartyParameterPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendWith<1>(poArgs, [](TStream& s, auto a) { s.SendPartyParameterPacket(BYTE(a[0])); });
}

// Leaving is removing the main character's own member record. Without a main character (VID 0) nothing is asked:
// unlinked members carry VID 0 too.
PyObject* netSendPartyExitPacket(PyObject* poSelf, PyObject* poArgs)
{
    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    const DWORD dwMainVID = pkPlayer ? pkPlayer->GetMainCharacterIndex() : 0;
    DWORD dwPID = 0;
    TStream* pkStream = TStream::InstancePtr();
    if (pkStream && dwMainVID != 0 && pkPlayer->PartyMemberVIDToPID(dwMainVID, &dwPID))
        pkStream->SendPartyRemovePacket(dwPID);
    return Py_BuildNone();
}

constexpr PyMethodDef c_akMethods[] = {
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
    return c_akMethods;
}
