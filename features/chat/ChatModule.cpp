// Module chat. A missing or wrong argument returns None with no error pending and changes nothing; without the
// chat object the calls do nothing (getters give 0).
#include "features/chat/ChatModule.h"

#include "features/chat/ItemLink.h"
#include "features/chat/PythonChat.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

#include <array>
#include <string>

namespace
{
// The one answer to bad arguments. Callers return it before touching the chat, so a refused call
// has no partial effect.
PyObject* Refused()
{
    return Py_BuildException();
}

// Looks the chat up on each call, so a script may call in before the object exists or after it is
// gone. None comes back either way, so the script cannot tell whether fn ran.
template <typename F>
PyObject* WithChat(F fn)
{
    if (CPythonChat* pChat = CPythonChat::InstancePtr())
        fn(*pChat);
    return Py_BuildNone();
}

// Like WithChat, but hands fn's result to the script as a long. A script cannot tell the 0 of a
// missing chat from a real 0.
template <typename F>
PyObject* IntFromChat(F fn)
{
    CPythonChat* pChat = CPythonChat::InstancePtr();
    return PyLong_FromLong(pChat ? long(fn(*pChat)) : 0L);
}

// The board functions of one id argument.
template <void (*Fn)(CPythonChat&, int)>
PyObject* IdCall(PyObject* poSelf, PyObject* poArgs)
{
    int iID = 0;
    // Arguments are read before the chat is looked up, so a bad one is refused even while no chat
    // exists. Only slot 0 is read; extra arguments are ignored.
    if (!PyTuple_GetInteger(poArgs, 0, &iID))
        return Refused();
    return WithChat([&](CPythonChat& r) { Fn(r, iID); });
}

// The board functions of an id and one integer.
template <void (*Fn)(CPythonChat&, int, int)>
PyObject* IdIntCall(PyObject* poSelf, PyObject* poArgs)
{
    int iID = 0, iValue = 0;
    // Both values must be read before Fn runs: a good id with a bad second value changes nothing.
    if (!PyTuple_GetInteger(poArgs, 0, &iID) || !PyTuple_GetInteger(poArgs, 1, &iValue))
        return Refused();
    return WithChat([&](CPythonChat& r) { Fn(r, iID, iValue); });
}

// The board getters.
template <int (*Fn)(const CPythonChat&, int)>
PyObject* IdGetter(PyObject* poSelf, PyObject* poArgs)
{
    int iID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iID))
        return Refused();
    // The const reference keeps getters from changing the chat, though IntFromChat passes a
    // mutable one.
    return IntFromChat([&](const CPythonChat& r) { return Fn(r, iID); });
}

// The functions of one name.
template <void (*Fn)(CPythonChat&, const std::string&)>
PyObject* NameCall(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Refused();
    // The lambda holds strName by reference, which works because WithChat runs it before
    // returning. An Fn that keeps the name must copy it.
    return WithChat([&](CPythonChat& r) { Fn(r, strName); });
}

// The functions of a name's conversation and two floats (the second unused by some).
template <void (*Fn)(CWhisper&, float, float), int iFloatCount>
PyObject* WhisperCall(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    // Both floats start at 0, so with iFloatCount at 1, Fn gets 0 as its second. The array has two
    // slots, so iFloatCount must not exceed 2.
    float af[2] = {};
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Refused();
    for (int i = 0; i < iFloatCount; ++i)
        if (!PyTuple_GetFloat(poArgs, 1 + i, &af[i]))
            return Refused();
    return WithChat(
        [&](CPythonChat& r)
        {
            CWhisper* pWhisper = nullptr;
            // When GetWhisper reports no conversation, Fn is skipped and the script still gets
            // None, the same as on success.
            if (r.GetWhisper(strName, &pWhisper))
                Fn(*pWhisper, af[0], af[1]);
        });
}

PyObject* chatSetChatColor(PyObject* poSelf, PyObject* poArgs)
{
    int iType = 0, r = 0, g = 0, b = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iType) || !PyTuple_GetInteger(poArgs, 1, &r) ||
        !PyTuple_GetInteger(poArgs, 2, &g) || !PyTuple_GetInteger(poArgs, 3, &b))
        return Refused();
    // Type and colour parts are passed on unclamped; any limits are up to SetChatColor.
    return WithChat([&](CPythonChat& rChat) { rChat.SetChatColor(iType, r, g, b); });
}

PyObject* chatClear(PyObject* poSelf, PyObject* poArgs)
{
    // Clear in a script means Destroy on the chat. The argument tuple is not looked at.
    return WithChat([](CPythonChat& r) { r.Destroy(); });
}

PyObject* chatClose(PyObject* poSelf, PyObject* poArgs)
{
    return WithChat([](CPythonChat& r) { r.Close(); });
}

PyObject* chatCreateChatSet(PyObject* poSelf, PyObject* poArgs)
{
    int iID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iID))
        return Refused();
    // Uses IntFromChat although it changes the chat, so that the script receives the returned
    // number; hence the non-const reference.
    return IntFromChat([&](CPythonChat& r) { return r.CreateChatSet(iID); });
}

PyObject* chatSetPosition(PyObject* poSelf, PyObject* poArgs)
{
    int iID = 0, ix = 0, iy = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iID) || !PyTuple_GetInteger(poArgs, 1, &ix) ||
        !PyTuple_GetInteger(poArgs, 2, &iy))
        return Refused();
    return WithChat([&](CPythonChat& r) { r.SetPosition(iID, ix, iy); });
}

PyObject* chatSetEndPos(PyObject* poSelf, PyObject* poArgs)
{
    int iID = 0;
    float fPos = 0.0f;
    // The position is a float, so the IdIntCall template, which reads two integers, does not fit.
    if (!PyTuple_GetInteger(poArgs, 0, &iID) || !PyTuple_GetFloat(poArgs, 1, &fPos))
        return Refused();
    return WithChat([&](CPythonChat& r) { r.SetEndPos(iID, fPos); });
}

PyObject* chatAppendChat(PyObject* poSelf, PyObject* poArgs)
{
    int iType = 0;
    std::string strChat;
    if (!PyTuple_GetInteger(poArgs, 0, &iType) || !PyTuple_GetString(poArgs, 1, &strChat))
        return Refused();
    // Called through the IAbstractChat interface with a C string: text after an embedded zero byte
    // is cut, and the pointer dies with strChat when this function returns, so a receiver that
    // keeps the text must copy it.
    return WithChat([&](CPythonChat& r) { static_cast<IAbstractChat&>(r).AppendChat(iType, strChat.c_str()); });
}

PyObject* chatAppendChatWithDelay(PyObject* poSelf, PyObject* poArgs)
{
    int iType = 0, iDelay = 0;
    std::string strChat;
    // The script passes type, text, delay, in that order; all three must be readable before a line
    // is added.
    if (!PyTuple_GetInteger(poArgs, 0, &iType) || !PyTuple_GetString(poArgs, 1, &strChat) ||
        !PyTuple_GetInteger(poArgs, 2, &iDelay))
        return Refused();
    return WithChat([&](CPythonChat& r) { r.AppendChatWithDelay(iType, strChat, iDelay); });
}

PyObject* chatIsIgnoreCharacter(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Refused();
    // The bool becomes 1 or 0 for the script; without a chat object a name reads as not ignored.
    return IntFromChat([&](const CPythonChat& r) { return r.IsIgnoreCharacter(strName) ? 1 : 0; });
}

PyObject* chatAppendWhisper(PyObject* poSelf, PyObject* poArgs)
{
    int iType = 0;
    std::string strName, strChat;
    // The name comes before the text. Both are strings, so swapped arguments pass these checks
    // unnoticed.
    if (!PyTuple_GetInteger(poArgs, 0, &iType) || !PyTuple_GetString(poArgs, 1, &strName) ||
        !PyTuple_GetString(poArgs, 2, &strChat))
        return Refused();
    return WithChat([&](CPythonChat& r) { r.AppendWhisper(iType, strName, strChat); });
}

PyObject* chatInitWhisper(PyObject* poSelf, PyObject* poArgs)
{
    PyObject* poHandler = nullptr;
    if (!PyTuple_GetObject(poArgs, 0, &poHandler))
        return Refused();
    // No reference to the handler is added here, so if the chat keeps it beyond the call,
    // InitWhisper has to hold one.
    return WithChat([&](CPythonChat& r) { r.InitWhisper(poHandler); });
}

PyObject* chatGetLinkFromHyperlink(PyObject* poSelf, PyObject* poArgs)
{
    std::string strHyperlink;
    if (!PyTuple_GetString(poArgs, 0, &strHyperlink))
        return Refused();
    // Needs no chat object: the link is made from the string alone, so this also works before the
    // chat is created.
    return Py_BuildCodePageString(GetLinkFromHyperlink(strHyperlink));
}

// The lambdas capture nothing, so each converts to the function pointer its template takes. Each
// instantiation is thus a separate plain function with the signature a Python method table needs.
PyObject* (*const chatUpdate)(PyObject*, PyObject*) = IdCall<[](CPythonChat& r, int i) { r.Update(i); }>;
PyObject* (*const chatRender)(PyObject*, PyObject*) = IdCall<[](CPythonChat& r, int i) { r.Render(i); }>;
PyObject* (*const chatArrangeShowingChat)(PyObject*,
                                          PyObject*) = IdCall<[](CPythonChat& r, int i) { r.ArrangeShowingChat(i); }>;
PyObject* (*const chatSetBoardState)(PyObject*, PyObject*) =
    IdIntCall<[](CPythonChat& r, int i, int v) { r.SetBoardState(i, v); }>;
PyObject* (*const chatSetHeight)(PyObject*,
                                 PyObject*) = IdIntCall<[](CPythonChat& r, int i, int v) { r.SetHeight(i, v); }>;
PyObject* (*const chatSetStep)(PyObject*, PyObject*) = IdIntCall<[](CPythonChat& r, int i, int v) { r.SetStep(i, v); }>;
PyObject* (*const chatToggleChatMode)(PyObject*, PyObject*) =
    IdIntCall<[](CPythonChat& r, int i, int v) { r.ToggleChatMode(i, v); }>;
PyObject* (*const chatEnableChatMode)(PyObject*, PyObject*) =
    IdIntCall<[](CPythonChat& r, int i, int v) { r.EnableChatMode(i, v); }>;
PyObject* (*const chatDisableChatMode)(PyObject*, PyObject*) =
    IdIntCall<[](CPythonChat& r, int i, int v) { r.DisableChatMode(i, v); }>;
PyObject* (*const chatGetLineCount)(PyObject*, PyObject*) =
    IdGetter<[](const CPythonChat& r, int i) { return r.GetLineCount(i); }>;
PyObject* (*const chatGetVisibleLineCount)(PyObject*, PyObject*) =
    IdGetter<[](const CPythonChat& r, int i) { return r.GetVisibleLineCount(i); }>;
PyObject* (*const chatGetLineStep)(PyObject*,
                                   PyObject*) = IdGetter<[](const CPythonChat& r, int i) { return r.GetLineStep(i); }>;
PyObject* (*const chatIgnoreCharacter)(PyObject*, PyObject*) =
    NameCall<[](CPythonChat& r, const std::string& n) { r.IgnoreCharacter(n); }>;
PyObject* (*const chatCreateWhisper)(PyObject*, PyObject*) =
    NameCall<[](CPythonChat& r, const std::string& n) { r.CreateWhisper(n); }>;
PyObject* (*const chatClearWhisper)(PyObject*, PyObject*) =
    NameCall<[](CPythonChat& r, const std::string& n) { r.ClearWhisper(n); }>;
// The last template argument is how many floats the script must pass: 2 here and for the box size,
// 1 for the position.
PyObject* (*const chatRenderWhisper)(PyObject*,
                                     PyObject*) = WhisperCall<[](CWhisper& w, float x, float y) { w.Render(x, y); }, 2>;
PyObject* (*const chatSetWhisperBoxSize)(PyObject*, PyObject*) =
    WhisperCall<[](CWhisper& w, float x, float y) { w.SetBoxSize(x, y); }, 2>;
// The script passes one float; the unnamed parameter receives the 0 that WhisperCall left in
// place.
PyObject* (*const chatSetWhisperPosition)(PyObject*, PyObject*) =
    WhisperCall<[](CWhisper& w, float f, float) { w.SetPosition(f); }, 1>;

// The names are what scripts call, so renaming one breaks them. The interpreter keeps pointers
// into the table and stops at the null entry, so the table needs static storage and the null entry
// must stay last.
PyMethodDef s_chatModuleMethods[] = {
    {"SetChatColor", chatSetChatColor, METH_VARARGS, nullptr},
    {"Clear", chatClear, METH_VARARGS, nullptr},
    {"Close", chatClose, METH_VARARGS, nullptr},
    {"CreateChatSet", chatCreateChatSet, METH_VARARGS, nullptr},
    {"Update", chatUpdate, METH_VARARGS, nullptr},
    {"Render", chatRender, METH_VARARGS, nullptr},
    {"SetBoardState", chatSetBoardState, METH_VARARGS, nullptr},
    {"SetPosition", chatSetPosition, METH_VARARGS, nullptr},
    {"SetHeight", chatSetHeight, METH_VARARGS, nullptr},
    {"SetStep", chatSetStep, METH_VARARGS, nullptr},
    {"ToggleChatMode", chatToggleChatMode, METH_VARARGS, nullptr},
    {"EnableChatMode", chatEnableChatMode, METH_VARARGS, nullptr},
    {"DisableChatMode", chatDisableChatMode, METH_VARARGS, nullptr},
    {"SetEndPos", chatSetEndPos, METH_VARARGS, nullptr},
    {"GetLineCount", chatGetLineCount, METH_VARARGS, nullptr},
    {"GetVisibleLineCount", chatGetVisibleLineCount, METH_VARARGS, nullptr},
    {"GetLineStep", chatGetLineStep, METH_VARARGS, nullptr},
    {"AppendChat", chatAppendChat, METH_VARARGS, nullptr},
    {"AppendChatWithDelay", chatAppendChatWithDelay, METH_VARARGS, nullptr},
    {"ArrangeShowingChat", chatArrangeShowingChat, METH_VARARGS, nullptr},
    {"IgnoreCharacter", chatIgnoreCharacter, METH_VARARGS, nullptr},
    {"IsIgnoreCharacter", chatIsIgnoreCharacter, METH_VARARGS, nullptr},
    {"CreateWhisper", chatCreateWhisper, METH_VARARGS, nullptr},
    {"AppendWhisper", chatAppendWhisper, METH_VARARGS, nullptr},
    {"RenderWhisper", chatRenderWhisper, METH_VARARGS, nullptr},
    {"SetWhisperBoxSize", chatSetWhisperBoxSize, METH_VARARGS, nullptr},
    {"SetWhisperPosition", chatSetWhisperPosition, METH_VARARGS, nullptr},
    {"ClearWhisper", chatClearWhisper, METH_VARARGS, nullptr},
    {"InitWhisper", chatInitWhisper, METH_VARARGS, nullptr},
    {"GetLinkFromHyperlink", chatGetLinkFromHyperlink, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The size must match the entries: 8 chat types, 3 whisper types, 3 board states and 2 window ids
// make 16. One entry more fails to compile, while a larger size leaves blank entries at the end.
// The window ids are literals, so nothing here ties them to CPythonChat.
constexpr std::array<SPythonIntConstant, 16> c_aChatModuleConstants = {{
    {"CHAT_TYPE_TALKING", CPythonChat::CHAT_TYPE_TALKING},
    {"CHAT_TYPE_INFO", CPythonChat::CHAT_TYPE_INFO},
    {"CHAT_TYPE_NOTICE", CPythonChat::CHAT_TYPE_NOTICE},
    {"CHAT_TYPE_PARTY", CPythonChat::CHAT_TYPE_PARTY},
    {"CHAT_TYPE_GUILD", CPythonChat::CHAT_TYPE_GUILD},
    {"CHAT_TYPE_COMMAND", CPythonChat::CHAT_TYPE_COMMAND},
    {"CHAT_TYPE_SHOUT", CPythonChat::CHAT_TYPE_SHOUT},
    {"CHAT_TYPE_WHISPER", CPythonChat::CHAT_TYPE_WHISPER},
    {"WHISPER_TYPE_CHAT", CWhisper::WHISPER_TYPE_CHAT},
    {"WHISPER_TYPE_SYSTEM", CWhisper::WHISPER_TYPE_SYSTEM},
    {"WHISPER_TYPE_GM", CWhisper::WHISPER_TYPE_GM},
    {"BOARD_STATE_VIEW", CPythonChat::BOARD_STATE_VIEW},
    {"BOARD_STATE_EDIT", CPythonChat::BOARD_STATE_EDIT},
    {"BOARD_STATE_LOG", CPythonChat::BOARD_STATE_LOG},
    {"CHAT_SET_CHAT_WINDOW", 0},
    {"CHAT_SET_LOG_WINDOW", 1},
}};
} // namespace

// Registers the methods and constants above under the name scripts import, and passes
// RegisterModule's result on to the caller.
bool initchat()
{
    return python::RegisterModule({"chat", s_chatModuleMethods, c_aChatModuleConstants});
}
