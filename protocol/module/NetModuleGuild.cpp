// Module net: the guild rows.
#include "features/guild/PythonGuild.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetItemPosition.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>
#include <string>

namespace
{
using TStream = CPythonNetworkStream;

// The rows taking one number.
template <bool (TStream::*pSend)(DWORD)>
PyObject* SendOneNumber(PyObject* /*poSelf*/, PyObject* poArgs)
{
    // The lambda needs no capture because pSend is a template argument, fixed at compile time.
    // Each send function thus yields its own plain function with the signature a method table
    // needs.
    return netmodule::CallStream<DWORD>(poArgs, [](TStream& rkStream, DWORD dwValue) { (rkStream.*pSend)(dwValue); });
}

// The rows taking a number and a small number (grade, flag, answer).
template <bool (TStream::*pSend)(DWORD, BYTE)>
PyObject* SendNumberAndByte(PyObject* /*poSelf*/, PyObject* poArgs)
{
    // The second value is read as an int and cut to its low eight bits, so scripts must keep it
    // within 0 to 255. A value of 1 stays 1, but 257 would also be sent as 1.
    return netmodule::CallStream<DWORD, int>(poArgs, [](TStream& rkStream, DWORD dwValue, int iByte)
                                             { (rkStream.*pSend)(dwValue, BYTE(iByte)); });
}

// The rows taking one text.
template <bool (TStream::*pSend)(const char*)>
PyObject* SendOneText(PyObject* /*poSelf*/, PyObject* poArgs)
{
    // The text pointer is valid only during the call, as it belongs to the string that was read
    // from the arguments.
    return netmodule::CallStream<std::string>(poArgs, [](TStream& rkStream, const std::string& c_rText)
                                              { (rkStream.*pSend)(c_rText.c_str()); });
}

// Scripts name the member, but the packet carries the player's ID, so the name is first looked up
// in the local guild data. A name not found there sends nothing.
PyObject* netSendGuildRemoveMemberPacket(PyObject* /*poSelf*/, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BadArgument();
    const CPythonGuild* pGuild = CPythonGuild::InstancePtr();
    // Set by the lookup and to be used only when that returned true. It points to the guild's own
    // record, so it must not be kept beyond this row.
    const CPythonGuild::SGuildMemberData* pData = nullptr;
    // A missing guild object and an unknown name are handled alike. The test for null comes first,
    // since || then skips the lookup.
    if (!pGuild || !pGuild->GetMemberDataByName(strName, &pData))
    {
        TraceError("netSendGuildRemoveMemberPacket(szKey=%s)", strName.c_str());
        // The script gets None and no exception, because the argument was a valid text; the log
        // line above is the only sign of the failure.
        return Py_BuildNone();
    }
    if (TStream* pkStream = netmodule::Stream())
        pkStream->SendGuildRemoveMemberPacket(pData->dwPID);
    return Py_BuildNone();
}

// Takes the grade first and the text second, a mix that none of the three templates covers, hence
// its own function.
PyObject* netSendGuildChangeGradeNamePacket(PyObject* /*poSelf*/, PyObject* poArgs)
{
    return netmodule::CallStream<int, std::string>(
        poArgs, [](TStream& rkStream, int iGrade, const std::string& c_rName)
        { rkStream.SendGuildChangeGradeNamePacket(BYTE(iGrade), c_rName.c_str()); });
}

// Both numbers are read as ints and sent as bytes, so each has to lie within 0 to 255 to arrive
// unchanged.
PyObject* netSendGuildChangeGradeAuthorityPacket(PyObject* /*poSelf*/, PyObject* poArgs)
{
    return netmodule::CallStream<int, int>(
        poArgs, [](TStream& rkStream, int iGrade, int iAuthority)
        { rkStream.SendGuildChangeGradeAuthorityPacket(BYTE(iGrade), BYTE(iAuthority)); });
}

// Skill ID first, then the target's VID, both at full 32-bit width. Swapped arguments would pass
// the type check, as both are plain numbers.
PyObject* netSendGuildUseSkillPacket(PyObject* /*poSelf*/, PyObject* poArgs)
{
    return netmodule::CallStream<DWORD, DWORD>(poArgs, [](TStream& rkStream, DWORD dwSkillID, DWORD dwTargetVID)
                                               { rkStream.SendGuildUseSkillPacket(dwSkillID, dwTargetVID); });
}

// Most rows are template instances, so a new packet with a known argument shape needs only a line
// here. The script name may differ from the stream function: SendGuildRefreshCommentsPacket calls
// SendGuildRefreshCommentPacket, and SendGuildChangeMemberGeneralPacket calls
// SendGuildChangeMemberGeneralFlagPacket. Renaming a text breaks the scripts that use it.
const std::array c_akNetModuleGuildMethods = {
    PyMethodDef{"SendGuildAddMemberPacket", SendOneNumber<&TStream::SendGuildAddMemberPacket>, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildRemoveMemberPacket", netSendGuildRemoveMemberPacket, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildChangeGradeNamePacket", netSendGuildChangeGradeNamePacket, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildChangeGradeAuthorityPacket", netSendGuildChangeGradeAuthorityPacket, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildOfferPacket", SendOneNumber<&TStream::SendGuildOfferPacket>, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildPostCommentPacket", SendOneText<&TStream::SendGuildPostCommentPacket>, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildDeleteCommentPacket", SendOneNumber<&TStream::SendGuildDeleteCommentPacket>, METH_VARARGS,
                nullptr},
    PyMethodDef{"SendGuildRefreshCommentsPacket", SendOneNumber<&TStream::SendGuildRefreshCommentPacket>, METH_VARARGS,
                nullptr},
    PyMethodDef{"SendGuildChangeMemberGradePacket", SendNumberAndByte<&TStream::SendGuildChangeMemberGradePacket>,
                METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildUseSkillPacket", netSendGuildUseSkillPacket, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildChangeMemberGeneralPacket",
                SendNumberAndByte<&TStream::SendGuildChangeMemberGeneralFlagPacket>, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildInviteAnswerPacket", SendNumberAndByte<&TStream::SendGuildInviteAnswerPacket>, METH_VARARGS,
                nullptr},
    PyMethodDef{"SendAnswerMakeGuildPacket", SendOneText<&TStream::SendAnswerMakeGuildPacket>, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildChargeGSPPacket", SendOneNumber<&TStream::SendGuildChargeGSPPacket>, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildDepositMoneyPacket", SendOneNumber<&TStream::SendGuildDepositMoneyPacket>, METH_VARARGS,
                nullptr},
    PyMethodDef{"SendGuildWithdrawMoneyPacket", SendOneNumber<&TStream::SendGuildWithdrawMoneyPacket>, METH_VARARGS,
                nullptr},
};
} // namespace

// The span takes its length from the array, so rows can be added without changing a count here.
// The array has static lifetime and outlives every caller.
std::span<const PyMethodDef> netmodule::GetGuildMethods()
{
    return c_akNetModuleGuildMethods;
}
