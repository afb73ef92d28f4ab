// Module net: the guild rows.
#include "features/guild/PythonGuild.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>
#include <string>

namespace
{
// The stream's senders; without a stream the request is dropped.
template <typename FSend>
PyObject* Sent(FSend fnSend)
{
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        fnSend(*pStream);
    return Py_BuildNone();
}

// The rows taking one number.
template <bool (CPythonNetworkStream::*pSend)(DWORD)>
PyObject* SendOneNumber(PyObject* /*poSelf*/, PyObject* poArgs)
{
    DWORD dwValue = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwValue))
        return Py_BadArgument();
    return Sent([dwValue](CPythonNetworkStream& rkStream) { (rkStream.*pSend)(dwValue); });
}

// The rows taking a number and a small number (grade, flag, answer).
template <bool (CPythonNetworkStream::*pSend)(DWORD, BYTE)>
PyObject* SendNumberAndByte(PyObject* /*poSelf*/, PyObject* poArgs)
{
    DWORD dwValue = 0;
    int iByte = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwValue) || !PyTuple_GetInteger(poArgs, 1, &iByte))
        return Py_BadArgument();
    return Sent([dwValue, iByte](CPythonNetworkStream& rkStream) { (rkStream.*pSend)(dwValue, BYTE(iByte)); });
}

// The rows taking one text.
template <bool (CPythonNetworkStream::*pSend)(const char*)>
PyObject* SendOneText(PyObject* /*poSelf*/, PyObject* poArgs)
{
    std::string strText;
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BadArgument();
    return Sent([&strText](CPythonNetworkStream& rkStream) { (rkStream.*pSend)(strText.c_str()); });
}

PyObject* netSendGuildRemoveMemberPacket(PyObject* /*poSelf*/, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BadArgument();
    const CPythonGuild* pGuild = CPythonGuild::InstancePtr();
    const CPythonGuild::SGuildMemberData* pData = nullptr;
    if (!pGuild || !pGuild->GetMemberDataByName(strName, &pData))
    {
        TraceError("netSendGuildRemoveMemberPacket(szKey=%s)", strName.c_str());
        return Py_BuildNone();
    }
    const DWORD dwPID = pData->dwPID;
    return Sent([dwPID](CPythonNetworkStream& rkStream) { rkStream.SendGuildRemoveMemberPacket(dwPID); });
}

PyObject* netSendGuildChangeGradeNamePacket(PyObject* /*poSelf*/, PyObject* poArgs)
{
    int iGrade = 0;
    std::string strName;
    if (!PyTuple_GetInteger(poArgs, 0, &iGrade) || !PyTuple_GetString(poArgs, 1, &strName))
        return Py_BadArgument();
    return Sent([iGrade, &strName](CPythonNetworkStream& rkStream)
                { rkStream.SendGuildChangeGradeNamePacket(BYTE(iGrade), strName.c_str()); });
}

PyObject* netSendGuildChangeGradeAuthorityPacket(PyObject* /*poSelf*/, PyObject* poArgs)
{
    int iGrade = 0;
    int iAuthority = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iGrade) || !PyTuple_GetInteger(poArgs, 1, &iAuthority))
        return Py_BadArgument();
    return Sent([iGrade, iAuthority](CPythonNetworkStream& rkStream)
                { rkStream.SendGuildChangeGradeAuthorityPacket(BYTE(iGrade), BYTE(iAuthority)); });
}

PyObject* netSendGuildUseSkillPacket(PyObject* /*poSelf*/, PyObject* poArgs)
{
    DWORD dwSkillID = 0;
    DWORD dwTargetVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwSkillID) || !PyTuple_GetInteger(poArgs, 1, &dwTargetVID))
        return Py_BadArgument();
    return Sent([dwSkillID, dwTargetVID](CPythonNetworkStream& rkStream)
                { rkStream.SendGuildUseSkillPacket(dwSkillID, dwTargetVID); });
}

const std::array c_akMethods = {
    PyMethodDef{"SendGuildAddMemberPacket", SendOneNumber<&CPythonNetworkStream::SendGuildAddMemberPacket>,
                METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildRemoveMemberPacket", netSendGuildRemoveMemberPacket, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildChangeGradeNamePacket", netSendGuildChangeGradeNamePacket, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildChangeGradeAuthorityPacket", netSendGuildChangeGradeAuthorityPacket, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildOfferPacket", SendOneNumber<&CPythonNetworkStream::SendGuildOfferPacket>, METH_VARARGS,
                nullptr},
    PyMethodDef{"SendGuildPostCommentPacket", SendOneText<&CPythonNetworkStream::SendGuildPostCommentPacket>,
                METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildDeleteCommentPacket", SendOneNumber<&CPythonNetworkStream::SendGuildDeleteCommentPacket>,
                METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildRefreshCommentsPacket", SendOneNumber<&CPythonNetworkStream::SendGuildRefreshCommentPacket>,
                METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildChangeMemberGradePacket",
                SendNumberAndByte<&CPythonNetworkStream::SendGuildChangeMemberGradePacket>, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildUseSkillPacket", netSendGuildUseSkillPacket, METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildChangeMemberGeneralPacket",
                SendNumberAndByte<&CPythonNetworkStream::SendGuildChangeMemberGeneralFlagPacket>, METH_VARARGS,
                nullptr},
    PyMethodDef{"SendGuildInviteAnswerPacket", SendNumberAndByte<&CPythonNetworkStream::SendGuildInviteAnswerPacket>,
                METH_VARARGS, nullptr},
    PyMethodDef{"SendAnswerMakeGuildPacket", SendOneText<&CPythonNetworkStream::SendAnswerMakeGuildPacket>,
                METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildChargeGSPPacket", SendOneNumber<&CPythonNetworkStream::SendGuildChargeGSPPacket>,
                METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildDepositMoneyPacket", SendOneNumber<&CPythonNetworkStream::SendGuildDepositMoneyPacket>,
                METH_VARARGS, nullptr},
    PyMethodDef{"SendGuildWithdrawMoneyPacket", SendOneNumber<&CPythonNetworkStream::SendGuildWithdrawMoneyPacket>,
                METH_VARARGS, nullptr},
};
} // namespace

std::span<const PyMethodDef> netmodule::GetGuildMethods()
{
    return c_akMethods;
}
