// Module textTail. A missing or wrong argument returns None with no error pending and changes nothing; without the
// text-tail object the calls do nothing (queries give their empty answers).
#include "characters/texttail/TextTailModule.h"

#include "characters/instance/InstanceBase.h"
#include "characters/texttail/PythonTextTail.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"
#include "graphics/screen/Screen.h"

#include <string>

namespace
{
// Callers return this before they look up the text-tail object, so a refused call has had no
// effect.
PyObject* Refused()
{
    return Py_BuildException();
}

// Runs fn only if the object exists and returns None either way, so a script can't tell a skipped
// call from a completed one.
template <typename F>
PyObject* WithTextTail(F fn)
{
    if (CPythonTextTail* pTextTail = CPythonTextTail::InstancePtr())
        fn(*pTextTail);
    return Py_BuildNone();
}

// The functions of no argument.
template <void (CPythonTextTail::*Fn)()>
PyObject* NoArgCall(PyObject*, PyObject*)
{
    // The method is a template argument, so each one gets its own plain function with the
    // signature Python's method table needs. Arguments passed by the script are ignored.
    return WithTextTail([](CPythonTextTail& r) { (r.*Fn)(); });
}

// The functions of one VID.
template <void (CPythonTextTail::*Fn)(DWORD)>
PyObject* VIDCall(PyObject*, PyObject* poArgs)
{
    DWORD dwVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwVID))
        return Refused();
    // Capturing by reference is fine because WithTextTail calls the lambda before it returns.
    return WithTextTail([&](CPythonTextTail& r) { (r.*Fn)(dwVID); });
}

// The functions of a VID and a text.
template <void (CPythonTextTail::*Fn)(DWORD, const char*)>
PyObject* VIDTextCall(PyObject*, PyObject* poArgs)
{
    DWORD dwVID = 0;
    std::string stText;
    if (!PyTuple_GetInteger(poArgs, 0, &dwVID) || !PyTuple_GetString(poArgs, 1, &stText))
        return Refused();
    // The text pointer is valid only during this call, since stText is destroyed on return.
    return WithTextTail([&](CPythonTextTail& r) { (r.*Fn)(dwVID, stText.c_str()); });
}

// Tries the name tail of the VID first and falls back to the main character, so a valid VID
// argument yields a tuple of three floats in every case.
PyObject* textTailGetPosition(PyObject*, PyObject* poArgs)
{
    DWORD dwVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwVID))
        return Refused();

    float x = 0.0f, y = 0.0f, z = 0.0f;
    const CPythonTextTail* pTextTail = CPythonTextTail::InstancePtr();
    if (!pTextTail || !pTextTail->GetPosition(dwVID, &x, &y, &z))
    {
        // Without a name tail: where the main character stands on the screen.
        x = y = z = 0.0f;
        // Only x and y are projected, from the actor's position with no added height; z stays 0.
        // Without a main character the answer is (0, 0, 0).
        if (CInstanceBase* pMain = CInstanceBase::__GetMainInstancePtr())
        {
            const D3DXVECTOR3& c_rkPos = pMain->GetActorInstancePtr()->GetPosition();
            CScreen::ProjectPositionXY(c_rkPos.x, c_rkPos.y, c_rkPos.z, &x, &y);
        }
    }
    return Py_BuildValue("(fff)", x, y, z);
}

PyObject* textTailIsChat(PyObject*, PyObject* poArgs)
{
    DWORD dwVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwVID))
        return Refused();
    const CPythonTextTail* pTextTail = CPythonTextTail::InstancePtr();
    // The answer is an integer, 1 or 0; without the text-tail object it is 0.
    return PyLong_FromLong(pTextTail && pTextTail->IsChat(dwVID) ? 1L : 0L);
}

PyObject* textTailPick(PyObject*, PyObject* poArgs)
{
    int ix = 0, iy = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &ix) || !PyTuple_GetInteger(poArgs, 1, &iy))
        return Refused();
    CPythonTextTail* pTextTail = CPythonTextTail::InstancePtr();
    // -1 stands both for no item under the point and for no text-tail object. A hit also selects
    // the item's name through Pick.
    return PyLong_FromLong(pTextTail ? long(pTextTail->Pick(ix, iy)) : -1L);
}

PyObject* textTailEnablePKTitle(PyObject*, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Refused();
    // The switch is static, so unlike the calls through WithTextTail it takes effect even before
    // the object exists. Any nonzero flag turns titles on.
    CPythonTextTail::EnablePKTitle(iFlag != 0);
    return Py_BuildNone();
}

// The guild ID comes first and the VID second, the reverse of the usual VID-first order in this
// module. Scripts can't choose the colour or the added height: they are white and 10.
PyObject* textTailRegisterCharacterTextTail(PyObject*, PyObject* poArgs)
{
    DWORD dwGuildID = 0, dwVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwGuildID) || !PyTuple_GetInteger(poArgs, 1, &dwVID))
        return Refused();
    return WithTextTail([&](CPythonTextTail& r)
                        { r.RegisterCharacterTextTail(dwGuildID, dwVID, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), 10.0f); });
}

PyObject* textTailAttachTitle(PyObject*, PyObject* poArgs)
{
    DWORD dwVID = 0;
    std::string stTitle;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    // All five arguments are read before anything is attached, so a bad colour value leaves the
    // existing title as it was. The alpha is not an argument and is fixed at 1.
    if (!PyTuple_GetInteger(poArgs, 0, &dwVID) || !PyTuple_GetString(poArgs, 1, &stTitle) ||
        !PyTuple_GetFloat(poArgs, 2, &r) || !PyTuple_GetFloat(poArgs, 3, &g) || !PyTuple_GetFloat(poArgs, 4, &b))
        return Refused();
    return WithTextTail([&](CPythonTextTail& rkTextTail)
                        { rkTextTail.AttachTitle(dwVID, stTitle.c_str(), D3DXCOLOR(r, g, b, 1.0f)); });
}

// Python keeps pointers into this table, so it must have static storage. The functions without
// arguments are also METH_VARARGS, because NoArgCall takes the argument tuple and ignores it. The
// row of nulls marks the end and must stay last. A further method that takes nothing, a VID, or a
// VID and a text needs only a row here with the matching template.
PyMethodDef s_textTailModuleMethods[] = {
    {"Clear", NoArgCall<&CPythonTextTail::Clear>, METH_VARARGS, nullptr},
    {"UpdateAllTextTail", NoArgCall<&CPythonTextTail::UpdateAllTextTail>, METH_VARARGS, nullptr},
    {"UpdateShowingTextTail", NoArgCall<&CPythonTextTail::UpdateShowingTextTail>, METH_VARARGS, nullptr},
    {"Render", NoArgCall<&CPythonTextTail::Render>, METH_VARARGS, nullptr},
    {"ShowCharacterTextTail", VIDCall<&CPythonTextTail::ShowCharacterTextTail>, METH_VARARGS, nullptr},
    {"ShowItemTextTail", VIDCall<&CPythonTextTail::ShowItemTextTail>, METH_VARARGS, nullptr},
    {"GetPosition", textTailGetPosition, METH_VARARGS, nullptr},
    {"IsChat", textTailIsChat, METH_VARARGS, nullptr},
    {"ArrangeTextTail", NoArgCall<&CPythonTextTail::ArrangeTextTail>, METH_VARARGS, nullptr},
    {"HideAllTextTail", NoArgCall<&CPythonTextTail::HideAllTextTail>, METH_VARARGS, nullptr},
    {"ShowAllTextTail", NoArgCall<&CPythonTextTail::ShowAllTextTail>, METH_VARARGS, nullptr},
    {"Pick", textTailPick, METH_VARARGS, nullptr},
    {"SelectItemName", VIDCall<&CPythonTextTail::SelectItemName>, METH_VARARGS, nullptr},
    {"EnablePKTitle", textTailEnablePKTitle, METH_VARARGS, nullptr},
    {"RegisterCharacterTextTail", textTailRegisterCharacterTextTail, METH_VARARGS, nullptr},
    {"RegisterChatTail", VIDTextCall<&CPythonTextTail::RegisterChatTail>, METH_VARARGS, nullptr},
    {"RegisterInfoTail", VIDTextCall<&CPythonTextTail::RegisterInfoTail>, METH_VARARGS, nullptr},
    {"AttachTitle", textTailAttachTitle, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

// Hands the result of RegisterModule straight to the caller.
bool inittextTail()
{
    return python::RegisterModule({"textTail", s_textTailModuleMethods});
}
