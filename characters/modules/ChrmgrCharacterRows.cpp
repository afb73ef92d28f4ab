// Module chrmgr: per-character actions by VID. A negative VID names the selected instance, or for the point effects
// the main one.
#include "characters/modules/ChrmgrRows.h"
#include "characters/modules/ManagerCall.h"
#include "foundation/base/Saturate.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "world/background/PythonBackground.h"

#include <cstdio>

namespace
{
// Any negative number, not just -1, picks the selected instance; zero and above are looked up as a
// VID. The answer is null without a manager and may be null with one, so callers test it before
// use.
CInstanceBase* InstanceOrSelected(const chrmodules::CManagerCall& c_rkCall, int iVID)
{
    return iVID < 0 ? c_rkCall.Selected() : c_rkCall.Instance(DWORD(iVID));
}
} // namespace

namespace chrmgrrows
{
PyObject* SetAffect(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    int iAffect = 0;
    int iOn = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID) || !PyTuple_GetInteger(poArgs, 1, &iAffect) ||
        !PyTuple_GetInteger(poArgs, 2, &iOn))
        return Py_BadArgument();
    // Built after the arguments are read, so a call with bad arguments opens no manager scope. It
    // has to outlive the use of pkInst below.
    const chrmodules::CManagerCall kCall;
    // A VID that finds no instance is skipped quietly; the script gets None, the same as on
    // success.
    if (CInstanceBase* pkInst = InstanceOrSelected(kCall, iVID))
        pkInst->SetAffect(UINT(iAffect), iOn != 0);
    return Py_BuildNone();
}

PyObject* SetEmoticon(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    int iEmoticon = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID) || !PyTuple_GetInteger(poArgs, 1, &iEmoticon))
        return Py_BadArgument();
    const chrmodules::CManagerCall kCall;
    if (CInstanceBase* pkInst = InstanceOrSelected(kCall, iVID))
        pkInst->SetEmoticon(UINT(iEmoticon));
    return Py_BuildNone();
}

PyObject* IsPossibleEmoticon(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return Py_BadArgument();
    const chrmodules::CManagerCall kCall;
    const CInstanceBase* pkInst = InstanceOrSelected(kCall, iVID);
    // A missing instance answers 0, so a script cannot tell it from an instance that refuses the
    // emoticon.
    return Py_BuildValue("i", pkInst && pkInst->IsPossibleEmoticon() ? 1 : 0);
}

PyObject* ShowPointEffect(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    int iPointType = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID) || !PyTuple_GetInteger(poArgs, 1, &iPointType))
        return Py_BadArgument();
    const chrmodules::CManagerCall kCall;
    // No instance is resolved here: the manager gets the VID itself. A negative one becomes
    // c_dwMainVID, so -1 means the main instance here but the selected one in SetAffect.
    if (kCall.Manager())
        kCall.Manager()->ShowPointEffect(DWORD(iPointType),
                                         iVID < 0 ? CPythonCharacterManager::c_dwMainVID : DWORD(iVID));
    return Py_BuildNone();
}

PyObject* GetPickedVID(PyObject*, PyObject*)
{
    const chrmodules::CManagerCall kCall;
    DWORD dwVID = 0;
    // The answer -1 covers both a missing manager and a manager that reports nothing picked. dwVID
    // is used only after GetPickedVID has returned true.
    if (!kCall.Manager() || !kCall.Manager()->GetPickedVID(&dwVID))
        return Py_BuildValue("i", -1);
    return Py_BuildValue("i", int(dwVID));
}

PyObject* GetVIDInfo(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return Py_BadArgument();
    const chrmodules::CManagerCall kCall;
    const CPythonCharacterManager* pkManager = kCall.Manager();
    // The number is looked up as given, without the turn to the selected instance: -1 is searched
    // as 4294967295, while the text below prints it as -1.
    const DWORD dwVID = DWORD(iVID);
    // Stays empty when no instance has this VID; the three flags are still printed, so the row
    // also describes VIDs without an instance.
    char szPosition[64] = "";
    if (CInstanceBase* pkInst = kCall.Instance(dwVID))
    {
        TPixelPosition kPPos;
        pkInst->GetPixelPosition(&kPPos);
        LONG lx = SaturateCast<LONG>(kPPos.x);
        LONG ly = SaturateCast<LONG>(kPPos.y);
        // The conversion works on lx and ly in place. Without a background the local position is
        // printed unconverted.
        if (const CPythonBackground* pkBG = CPythonBackground::InstancePtr())
            pkBG->LocalPositionToGlobalPosition(lx, ly);
        // At the longest, two numbers of 11 characters and 8 fixed ones make 30 characters, well
        // within the 64 bytes.
        std::snprintf(szPosition, sizeof(szPosition), "pos=(%d, %d)", int(lx), int(ly));
    }
    char szInfo[256];
    // The longest text is about 84 characters: 54 for the VID and flags and 30 for the position.
    // Without a manager all three flags print as 0.
    std::snprintf(szInfo, sizeof(szInfo), "VID %d (isRegistered=%d, isAlive=%d, isDead=%d) %s", iVID,
                  pkManager && pkManager->IsRegisteredVID(dwVID) ? 1 : 0,
                  pkManager && pkManager->IsAliveVID(dwVID) ? 1 : 0, pkManager && pkManager->IsDeadVID(dwVID) ? 1 : 0,
                  szPosition);
    return Py_BuildCodePageString(szInfo);
}
} // namespace chrmgrrows
