// Module chr: the manager's passes, the registry, and queries by VID.
#include "characters/modules/ChrArguments.h"
#include "characters/modules/ChrRows.h"
#include "characters/modules/ManagerCall.h"
#include "foundation/base/Saturate.h"
#include "foundation/python/PythonString.h"
#include "graphics/screen/Screen.h"

#include <limits>
#include <string>

namespace
{
using chrmodules::CManagerCall;
using chrrows::NoneForBadArgument;

// Runs the pass on the manager, when there is one.
template <typename F>
PyObject* OnManager(F&& fnPass)
{
    const CManagerCall kCall;
    // Without a manager the pass is skipped and the script still gets None, the same answer as
    // after a pass that ran.
    if (kCall.Manager())
        fnPass(*kCall.Manager());
    return Py_BuildNone();
}

// The integer of a creation dictionary's key; the default when the key is absent or holds no integer.
LONG DictionaryInteger(PyObject* poDict, const char* c_szKey, LONG lDefault)
{
    // The dictionary keeps ownership of the returned object, so it must not be released here. A
    // float such as 12.5 is not an integer object and yields the default.
    PyObject* poValue = PyDict_GetItemString(poDict, c_szKey);
    if (!poValue || !PyLong_Check(poValue))
        return lDefault;
    int iOverflow = 0;
    const long long llValue = PyLong_AsLongLongAndOverflow(poValue, &iOverflow);
    // The conversion answers -1 both for a real -1 and for a failure, so the error state decides.
    // It has to be cleared, or the script would meet an exception later at an unrelated place.
    if (PyErr_Occurred())
    {
        PyErr_Clear();
        return lDefault;
    }
    // Too large for long long sets the overflow sign without raising an error: 10 to the power of
    // 30 gives 1 here and so the largest LONG, its negative gives -1 and the smallest.
    if (iOverflow)
        return iOverflow > 0 ? std::numeric_limits<LONG>::max() : std::numeric_limits<LONG>::lowest();
    return SaturateInt<LONG>(llValue);
}

// The answer of a query on the VID's live instance; the default without one.
template <typename F>
PyObject* QueryInstance(PyObject* poArgs, F&& fnQuery, int iDefault)
{
    // Three outcomes: an unreadable VID answers None, a VID without an instance answers the
    // default, and otherwise the query's result is returned as an integer.
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    const CManagerCall kCall;
    // The script's signed integer is taken over bit for bit: -1 looks up VID 4294967295.
    const CInstanceBase* pkInst = kCall.Instance(DWORD(iVID));
    return Py_BuildValue("i", pkInst ? int(fnQuery(*pkInst)) : iDefault);
}
} // namespace

namespace chrrows
{
PyObject* Update(PyObject*, PyObject*)
{
    return OnManager([](CPythonCharacterManager& rkManager) { rkManager.Update(); });
}

PyObject* Deform(PyObject*, PyObject*)
{
    return OnManager([](CPythonCharacterManager& rkManager) { rkManager.Deform(); });
}

PyObject* Render(PyObject*, PyObject*)
{
    return OnManager([](CPythonCharacterManager& rkManager) { rkManager.Render(); });
}

PyObject* RenderCollision(PyObject*, PyObject*)
{
    return OnManager([](CPythonCharacterManager& rkManager) { rkManager.RenderCollision(); });
}

PyObject* Destroy(PyObject*, PyObject*)
{
    return OnManager([](CPythonCharacterManager& rkManager) { rkManager.Destroy(); });
}

// The second argument decides. Without one the VID is only registered, a dictionary creates a full
// instance, and anything else does nothing. The script gets None in each case.
PyObject* CreateInstance(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    const CManagerCall kCall;
    if (!kCall.Manager())
        return Py_BuildNone();

    PyObject* poDict = nullptr;
    if (!PyTuple_GetObject(poArgs, 1, &poDict))
    {
        // Filed under the VID without being set up.
        kCall.Manager()->RegisterInstance(DWORD(iVID));
        return Py_BuildNone();
    }
    if (!PyDict_Check(poDict))
        return Py_BuildNone();

    // Only the keys "horse", "x" and "y" are read from the dictionary; type, speeds, armor and
    // name are fixed here. Absent keys leave the mount and the position at 0.
    CInstanceBase::SCreateData kCreateData;
    kCreateData.m_bType = CInstanceBase::INSTANCE_TYPE_PLAYER;
    kCreateData.m_dwVID = DWORD(iVID);
    kCreateData.m_dwMovSpd = 100;
    kCreateData.m_dwAtkSpd = 100;
    kCreateData.m_dwArmor = 8;
    kCreateData.m_stName = "NONAME";
    kCreateData.m_dwMountVnum = DWORD(DictionaryInteger(poDict, "horse", 0));
    kCreateData.m_lPosX = DictionaryInteger(poDict, "x", 0);
    kCreateData.m_lPosY = DictionaryInteger(poDict, "y", 0);
    // The result is dropped, so the script isn't told when the VID is taken or the creation fails.
    // The manager logs those failures itself.
    kCall.Manager()->CreateInstance(kCreateData);
    return Py_BuildNone();
}

PyObject* DeleteInstance(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    // A VID that isn't live changes nothing, and the script gets None either way.
    return OnManager([iVID](CPythonCharacterManager& rkManager) { rkManager.DeleteCharacterInstance(DWORD(iVID)); });
}

PyObject* DeleteInstanceByFade(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    return OnManager([iVID](CPythonCharacterManager& rkManager) { rkManager.DeleteInstanceByFade(DWORD(iVID)); });
}

PyObject* SelectInstance(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    return OnManager([iVID](CPythonCharacterManager& rkManager) { rkManager.SelectCharacterInstance(DWORD(iVID)); });
}

PyObject* HasInstance(PyObject*, PyObject* poArgs)
{
    // The query ignores the instance: that it runs at all means one was found, giving 1, while the
    // default gives 0.
    return QueryInstance(
        poArgs, [](const CInstanceBase&) { return 1; }, 0);
}

PyObject* Pick(PyObject*, PyObject*)
{
    const CManagerCall kCall;
    DWORD dwVID = 0;
    // GetPickedVID fails when nothing is picked, and -1 then stands for "none". The initial 0 of
    // dwVID never reaches the script.
    if (!kCall.Manager() || !kCall.Manager()->GetPickedVID(&dwVID))
        return Py_BuildValue("i", -1);
    return Py_BuildValue("i", int(dwVID));
}

PyObject* PickAll(PyObject*, PyObject*)
{
    const CManagerCall kCall;
    // The manager's "none" is -1 as a script integer.
    return Py_BuildValue("i", kCall.Manager() ? int(kCall.Manager()->PickAll()) : -1);
}

PyObject* IsEnemy(PyObject*, PyObject* poArgs)
{
    return QueryInstance(
        poArgs, [](const CInstanceBase& c_rkInst) { return c_rkInst.IsEnemy(); }, 0);
}

PyObject* IsNPC(PyObject*, PyObject* poArgs)
{
    return QueryInstance(
        poArgs, [](const CInstanceBase& c_rkInst) { return c_rkInst.IsNPC(); }, 0);
}

PyObject* IsGameMaster(PyObject*, PyObject* poArgs)
{
    return QueryInstance(
        poArgs, [](const CInstanceBase& c_rkInst) { return c_rkInst.IsGameMaster(); }, 0);
}

PyObject* IsPartyMember(PyObject*, PyObject* poArgs)
{
    return QueryInstance(
        poArgs, [](const CInstanceBase& c_rkInst) { return c_rkInst.IsPartyMemberFlag(); }, 0);
}

PyObject* GetNameByVID(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    const CManagerCall kCall;
    const CInstanceBase* pkInst = kCall.Instance(DWORD(iVID));
    // An unknown VID gives the text "None", not the None object, which is kept for a bad argument.
    return Py_BuildCodePageString(pkInst ? pkInst->GetNameString() : "None");
}

PyObject* GetGuildID(PyObject*, PyObject* poArgs)
{
    return QueryInstance(
        poArgs, [](const CInstanceBase& c_rkInst) { return c_rkInst.GetGuildID(); }, 0);
}

// An unknown VID answers with the player type constant. A script that must tell this from a real
// answer has to call HasInstance first.
PyObject* GetVirtualNumber(PyObject*, PyObject* poArgs)
{
    return QueryInstance(
        poArgs, [](const CInstanceBase& c_rkInst) { return c_rkInst.GetVirtualNumber(); },
        CInstanceBase::INSTANCE_TYPE_PLAYER);
}

PyObject* GetInstanceType(PyObject*, PyObject* poArgs)
{
    return QueryInstance(
        poArgs, [](const CInstanceBase& c_rkInst) { return c_rkInst.GetInstanceType(); },
        CInstanceBase::INSTANCE_TYPE_PLAYER);
}

PyObject* GetPixelPosition(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    const CManagerCall kCall;
    CInstanceBase* pkInst = kCall.Instance(DWORD(iVID));
    // None takes the place of the tuple here, so a script has to test the answer before unpacking
    // three values.
    if (!pkInst)
        return Py_BuildNone();
    TPixelPosition kPPos;
    pkInst->GetPixelPosition(&kPPos);
    return Py_BuildValue("(fff)", kPPos.x, kPPos.y, kPPos.z);
}

PyObject* GetProjectPosition(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    int iHeight = 0;
    // Both the VID and the height are required; a missing or unreadable height also answers None.
    if (!PyTuple_GetInteger(poArgs, 0, &iVID) || !PyTuple_GetInteger(poArgs, 1, &iHeight))
        return NoneForBadArgument();
    const CManagerCall kCall;
    CInstanceBase* pkInst = kCall.Instance(DWORD(iVID));
    // A pair is returned even without an instance, so scripts can always unpack it; -100, -100
    // lies outside the screen's top left corner.
    if (!pkInst)
        return Py_BuildValue("(ii)", -100, -100);
    TPixelPosition kPPos;
    pkInst->GetPixelPosition(&kPPos);
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    // The y of the pixel position runs opposite to the y the projection takes, hence the minus
    // sign. The height is added to z before projecting: an instance at z 200 with height 50 gives
    // the screen point for z 250.
    CScreen::ProjectPosition(kPPos.x, -kPPos.y, kPPos.z + float(iHeight), &fx, &fy, &fz);
    // Depth 1 is the far plane or behind the eye: off the screen.
    if (SaturateCast<int>(fz) == 1)
        return Py_BuildValue("(ii)", -100, -100);
    return Py_BuildValue("(ii)", SaturateCast<int>(fx), SaturateCast<int>(fy));
}
} // namespace chrrows
