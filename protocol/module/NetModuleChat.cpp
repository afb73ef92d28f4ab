// Module net: the chat rows: chat, whispers, emoticons, the insult filter, the friend list and the chat commands of
// leaving.
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <string>

namespace
{
// A row that sends with one text argument, or with none.
template <bool (CPythonNetworkStream::*pSend)(const char*)>
PyObject* TextCall(PyObject*, PyObject* poArgs)
{
    std::string strText;
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        (pStream->*pSend)(strText.c_str());
    return Py_BuildNone();
}

template <bool (CPythonNetworkStream::*pSend)(const char*, const char*)>
PyObject* TwoTextCall(PyObject*, PyObject* poArgs)
{
    std::string strFirst;
    std::string strSecond;
    if (!PyTuple_GetString(poArgs, 0, &strFirst) || !PyTuple_GetString(poArgs, 1, &strSecond))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        (pStream->*pSend)(strFirst.c_str(), strSecond.c_str());
    return Py_BuildNone();
}

template <bool (CPythonNetworkStream::*pSend)()>
PyObject* PlainCall(PyObject*, PyObject*)
{
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        (pStream->*pSend)();
    return Py_BuildNone();
}

// A row that answers a test of one text as an integer.
template <auto pTest>
PyObject* TextTest(PyObject*, PyObject* poArgs)
{
    std::string strText;
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BadArgument();
    CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr();
    return Py_BuildValue("i", pStream && (pStream->*pTest)(strText.c_str()) ? 1 : 0);
}

PyObject* netSendChatPacket(PyObject*, PyObject* poArgs)
{
    std::string strChat;
    int iType = 0;
    if (!PyTuple_GetString(poArgs, 0, &strChat) || !PyTuple_GetInteger(poArgs, 1, &iType))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->SendChatPacket(strChat.c_str(), BYTE(iType));
    return Py_BuildNone();
}

PyObject* netSendEmoticon(PyObject*, PyObject* poArgs)
{
    int iEmoticon = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iEmoticon))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->SendEmoticon(iEmoticon);
    return Py_BuildNone();
}

PyObject* netRegisterEmoticonString(PyObject*, PyObject* poArgs)
{
    std::string strText;
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->RegisterEmoticonString(strText.c_str());
    return Py_BuildNone();
}

PyObject* netEnableChatInsultFilter(PyObject*, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->EnableChatInsultFilter(iFlag != 0);
    return Py_BuildNone();
}

PyObject* netSendMessengerAddByVIDPacket(PyObject*, PyObject* poArgs)
{
    DWORD dwVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwVID))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->SendMessengerAddByVIDPacket(dwVID);
    return Py_BuildNone();
}

const PyMethodDef c_akMethods[] = {
    {"SendChatPacket", netSendChatPacket, METH_VARARGS, nullptr},
    {"SendEmoticon", netSendEmoticon, METH_VARARGS, nullptr},
    {"RegisterEmoticonString", netRegisterEmoticonString, METH_VARARGS, nullptr},
    {"SendWhisperPacket", TwoTextCall<&CPythonNetworkStream::SendWhisperPacket>, METH_VARARGS, nullptr},
    {"SendMobileMessagePacket", TwoTextCall<&CPythonNetworkStream::SendMobileMessagePacket>, METH_VARARGS, nullptr},
    {"EnableChatInsultFilter", netEnableChatInsultFilter, METH_VARARGS, nullptr},
    {"IsChatInsultIn", TextTest<&CPythonNetworkStream::IsChatInsultIn>, METH_VARARGS, nullptr},
    {"IsInsultIn", TextTest<&CPythonNetworkStream::IsInsultIn>, METH_VARARGS, nullptr},
    {"LoadInsultList", TextTest<&CPythonNetworkStream::LoadInsultList>, METH_VARARGS, nullptr},
    {"SendMessengerAddByVIDPacket", netSendMessengerAddByVIDPacket, METH_VARARGS, nullptr},
    {"SendMessengerAddByNamePacket", TextCall<&CPythonNetworkStream::SendMessengerAddByNamePacket>, METH_VARARGS,
     nullptr},
    {"SendMessengerRemovePacket", TwoTextCall<&CPythonNetworkStream::SendMessengerRemovePacket>, METH_VARARGS, nullptr},
    {"LogOutGame", PlainCall<&CPythonNetworkStream::LogOutGame>, METH_VARARGS, nullptr},
    {"ExitGame", PlainCall<&CPythonNetworkStream::ExitGame>, METH_VARARGS, nullptr},
    {"ExitApplication", PlainCall<&CPythonNetworkStream::ExitApplication>, METH_VARARGS, nullptr},
};
} // namespace

std::span<const PyMethodDef> netmodule::GetChatMethods()
{
    return c_akMethods;
}
