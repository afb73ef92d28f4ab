// Module chr: the main instance's weapon trace, moving by VID, race arithmetic, the riding test, and rows kept for
// the scripts that call them but that do nothing.
#include "characters/modules/ChrArguments.h"
#include "characters/modules/ChrRows.h"
#include "characters/modules/ManagerCall.h"

#include <string>

namespace
{
using chrmodules::CManagerCall;
using chrrows::NoneForBadArgument;

// testSetRideMan uses this VID twice, once to register the instance and once in its creation data,
// so one constant keeps the two equal.
constexpr DWORD c_dwRideManVID = 1;
constexpr DWORD c_dwDefaultMountRace = 20030;

// Gives the three weapon trace rows one null test to make. With no main instance the result is
// null, and each of those rows then skips its call and still answers None.
CActorInstance* MainActor(const CManagerCall& c_rkCall)
{
    CInstanceBase* pkMain = c_rkCall.Main();
    return pkMain ? pkMain->GetActorInstancePtr() : nullptr;
}
} // namespace

namespace chrrows
{
PyObject* WeaponTraceSetTexture(PyObject*, PyObject* poArgs)
{
    std::string strFileName;
    // The name is read before the manager is consulted, so a bad argument is answered the same way
    // whether or not a main instance exists.
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BadArgument();
    const CManagerCall kCall;
    if (CActorInstance* pkActor = MainActor(kCall))
        pkActor->WeaponTraceSetTexture(strFileName.c_str());
    return Py_BuildNone();
}

PyObject* WeaponTraceUseAlpha(PyObject*, PyObject*)
{
    const CManagerCall kCall;
    if (CActorInstance* pkActor = MainActor(kCall))
        pkActor->WeaponTraceUseAlpha();
    return Py_BuildNone();
}

PyObject* WeaponTraceUseTexture(PyObject*, PyObject*)
{
    const CManagerCall kCall;
    if (CActorInstance* pkActor = MainActor(kCall))
        pkActor->WeaponTraceUseTexture();
    return Py_BuildNone();
}

PyObject* MoveToDestPosition(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    int ix = 0;
    int iy = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID) || !PyTuple_GetInteger(poArgs, 1, &ix) ||
        !PyTuple_GetInteger(poArgs, 2, &iy))
        return Py_BadArgument();
    const CManagerCall kCall;
    // A VID without an instance is not an error: nothing moves and the script still gets None. The
    // target's height is passed as 0, since the row takes just x and y.
    if (CInstanceBase* pkInst = kCall.Instance(DWORD(iVID)))
        pkInst->MoveToDestPixelPosition(TPixelPosition(float(ix), float(iy), 0.0f));
    return Py_BuildNone();
}

// The remainder folds races four apart onto one job: 1 and 5 both give 1, 0 and 4 both give 0.
// There is no range check, and C++ keeps the sign, so -1 gives -1.
PyObject* RaceToJob(PyObject*, PyObject* poArgs)
{
    int iRace = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iRace))
        return NoneForBadArgument();
    return Py_BuildValue("i", iRace % 4);
}

PyObject* RaceToSex(PyObject*, PyObject* poArgs)
{
    int iRace = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iRace))
        return NoneForBadArgument();
    // Within 0 to 7, the two races that share a job in RaceToJob differ here: 1 gives 0 while 5
    // gives 1. A number outside the four listed, such as 8 or -1, also gives 0.
    const bool isMale = iRace == 0 || iRace == 2 || iRace == 5 || iRace == 7;
    return Py_BuildValue("i", isMale ? 1 : 0);
}

PyObject* testSetRideMan(PyObject*, PyObject* poArgs)
{
    int ix = 0;
    int iy = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &ix) || !PyTuple_GetInteger(poArgs, 1, &iy))
        return Py_BadArgument();
    DWORD dwMountRace = c_dwDefaultMountRace;
    // The result is deliberately not tested, so a call with just x and y is accepted; the two
    // reads above are the mandatory ones.
    PyTuple_GetInteger(poArgs, 2, &dwMountRace);
    const CManagerCall kCall;
    // The manager is tested before it is used, and a missing manager and a null registration both
    // end in the same early None.
    CInstanceBase* pkInst = kCall.Manager() ? kCall.Manager()->RegisterInstance(c_dwRideManVID) : nullptr;
    if (!pkInst)
        return Py_BuildNone();
    CInstanceBase::SCreateData kCreateData;
    kCreateData.m_bType = CInstanceBase::INSTANCE_TYPE_PLAYER;
    kCreateData.m_dwVID = c_dwRideManVID;
    kCreateData.m_lPosX = ix;
    kCreateData.m_lPosY = iy;
    kCreateData.m_dwMountVnum = dwMountRace;
    kCreateData.m_dwMovSpd = 100;
    kCreateData.m_dwAtkSpd = 100;
    kCreateData.m_dwHair = 100;
    kCreateData.m_dwAcce = 100;
    // A failed creation leaves the instance filed as it is.
    pkInst->Create(kCreateData);
    return Py_BuildNone();
}

// The arguments are never looked at, so scripts may pass anything and still get None.
PyObject* Refresh(PyObject*, PyObject*)
{
    return Py_BuildNone();
}

PyObject* LookAt(PyObject*, PyObject* poArgs)
{
    // The values are read for their type check and then dropped; a good call and a rejected one
    // differ just in which return is taken.
    int iFirst = 0;
    int iSecond = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFirst) || !PyTuple_GetInteger(poArgs, 1, &iSecond))
        return NoneForBadArgument();
    return Py_BuildNone();
}

// Argument 1 is skipped without a check, while 0 and 2 must be readable, so a caller has to pass
// three arguments even though nothing is attached.
PyObject* AttachEffectByName(PyObject*, PyObject* poArgs)
{
    int iParent = 0;
    std::string strEffect;
    if (!PyTuple_GetInteger(poArgs, 0, &iParent) || !PyTuple_GetString(poArgs, 2, &strEffect))
        return NoneForBadArgument();
    return Py_BuildNone();
}

PyObject* AttachEffectByID(PyObject*, PyObject* poArgs)
{
    int iParent = 0;
    int iEffect = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iParent) || !PyTuple_GetInteger(poArgs, 2, &iEffect))
        return NoneForBadArgument();
    return Py_BuildNone();
}

PyObject* SetMoveSpeed(PyObject*, PyObject*)
{
    return Py_BuildNone();
}

PyObject* SetAttackSpeed(PyObject*, PyObject*)
{
    return Py_BuildNone();
}
} // namespace chrrows
