// Module net: the chat rows: chat, whispers, emoticons, the insult filter, the friend list and the chat commands of
// leaving.
#include "foundation/python/PythonUtils.h"
#include "protocol/module/NetItemPosition.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <string>

namespace
{
using TStream = CPythonNetworkStream;

// A row that sends with one text argument, two, or none.
template <bool (TStream::*pSend)(const char*)>
PyObject* TextCall(PyObject*, PyObject* poArgs)
{
    // The member function is a template argument, so each use yields a separate plain function
    // that fits a method row. The text lives in CallStream's tuple, so the pointer is good only
    // during the call. The send's result is dropped: the script gets None either way.
    return netmodule::CallStream<std::string>(poArgs, [](TStream& rkStream, const std::string& c_rText)
                                              { (rkStream.*pSend)(c_rText.c_str()); });
}

template <bool (TStream::*pSend)(const char*, const char*)>
PyObject* TwoTextCall(PyObject*, PyObject* poArgs)
{
    // Both texts must be readable before anything is sent; the script's argument order is kept.
    return netmodule::CallStream<std::string, std::string>(
        poArgs, [](TStream& rkStream, const std::string& c_rFirst, const std::string& c_rSecond)
        { (rkStream.*pSend)(c_rFirst.c_str(), c_rSecond.c_str()); });
}

template <bool (TStream::*pSend)()>
PyObject* PlainCall(PyObject*, PyObject* poArgs)
{
    // With no kinds listed, no argument is read, so extra ones are ignored and the bad-argument
    // error cannot arise.
    return netmodule::CallStream<>(poArgs, [](TStream& rkStream) { (rkStream.*pSend)(); });
}

// A row that answers a test of one text as an integer.
template <auto pTest>
PyObject* TextTest(PyObject*, PyObject* poArgs)
{
    // Reads its argument itself instead of using CallStream, which can only answer None.
    std::string strText;
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BadArgument();
    CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr();
    // The && binds before the ?:, so a missing stream answers 0, the same as a failed test, and
    // the member is not called on null.
    return Py_BuildValue("i", pStream && (pStream->*pTest)(strText.c_str()) ? 1 : 0);
}

PyObject* netSendChatPacket(PyObject*, PyObject* poArgs)
{
    // The text comes first, then the type. The type is read as an int and cut to its low 8 bits,
    // so 257 would be sent as 1.
    return netmodule::CallStream<std::string, int>(poArgs, [](TStream& rkStream, const std::string& c_rChat, int iType)
                                                   { rkStream.SendChatPacket(c_rChat.c_str(), BYTE(iType)); });
}

PyObject* netSendEmoticon(PyObject*, PyObject* poArgs)
{
    return netmodule::CallStream<int>(poArgs,
                                      [](TStream& rkStream, int iEmoticon) { rkStream.SendEmoticon(iEmoticon); });
}

PyObject* netRegisterEmoticonString(PyObject*, PyObject* poArgs)
{
    return netmodule::CallStream<std::string>(poArgs, [](TStream& rkStream, const std::string& c_rText)
                                              { rkStream.RegisterEmoticonString(c_rText.c_str()); });
}

PyObject* netEnableChatInsultFilter(PyObject*, PyObject* poArgs)
{
    // Any nonzero number counts as on: 0 gives false, while 1 and 2 both give true.
    return netmodule::CallStream<int>(poArgs, [](TStream& rkStream, int iFlag)
                                      { rkStream.EnableChatInsultFilter(iFlag != 0); });
}

PyObject* netSendMessengerAddByVIDPacket(PyObject*, PyObject* poArgs)
{
    // The target is named by number here; the row that adds by name goes through TextCall.
    return netmodule::CallStream<DWORD>(poArgs, [](TStream& rkStream, DWORD dwVID)
                                        { rkStream.SendMessengerAddByVIDPacket(dwVID); });
}

// The script-side names and their functions. METH_VARARGS makes Python pass the arguments as one
// tuple, which the readers index from 0. There is no closing null row: initnet joins this list
// with the other topics and adds one at the end, so a null row here would cut off the topics after
// chat.
const PyMethodDef c_akNetModuleChatMethods[] = {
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
    // The array converts to a span that carries its length. It has static storage, so the span
    // stays valid after the return.
    return c_akNetModuleChatMethods;
}
