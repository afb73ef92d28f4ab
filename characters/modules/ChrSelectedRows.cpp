// Module chr: the selected instance's parts, race, position, rotation and motions.
#include "actors/motion/MotionTypes.h"
#include "characters/modules/ChrArguments.h"
#include "characters/modules/ChrRows.h"
#include "characters/modules/ManagerCall.h"
#include "foundation/python/PythonString.h"

#include <cmath>
#include <string>

namespace
{
using chrmodules::CManagerCall;
using chrrows::GetFiniteFloat;
using chrrows::NoneForBadArgument;

// Used where the script gives no blend time: by SetLoopMotion, by the push rows when their second
// argument is absent, and by the motions of FaintTest.
constexpr float c_fDefaultBlendTime = 0.1f;
constexpr UINT c_uDefaultMountRace = 20030;

// Reads the arguments with fnRead (a failed read answers None), then runs fnApply on the selected instance.
template <typename FRead, typename FApply>
PyObject* OnSelected(FRead&& fnRead, FApply&& fnApply)
{
    // Reading comes before the lookup, so bad arguments are rejected even with nothing selected,
    // and the variables captured by both callables are filled before fnApply uses them.
    if (!fnRead())
        return NoneForBadArgument();
    const CManagerCall kCall;
    // Having no selection is not an error: fnApply is skipped and the script gets the same None as
    // on success.
    if (CInstanceBase* pkInst = kCall.Selected())
        fnApply(*pkInst);
    return Py_BuildNone();
}

// The same for rows of one integer argument.
template <typename FApply>
PyObject* OnSelectedInteger(PyObject* poArgs, FApply&& fnApply)
{
    // The lambdas capture this local by reference. That holds because OnSelected runs both before
    // it returns; storing them for later would leave a dangling reference.
    int iValue = 0;
    return OnSelected([&] { return PyTuple_GetInteger(poArgs, 0, &iValue); },
                      [&](CInstanceBase& rkInst) { fnApply(rkInst, iValue); });
}

// The same for rows without arguments.
template <typename FApply>
PyObject* OnSelectedOnly(FApply&& fnApply)
{
    // The read step succeeds without touching the tuple, so extra arguments passed to these rows
    // are ignored.
    return OnSelected([] { return true; }, std::forward<FApply>(fnApply));
}

// A motion with an optional blend time.
template <typename FApply>
PyObject* OnSelectedMotion(PyObject* poArgs, FApply&& fnApply)
{
    int iMotion = 0;
    float fBlendTime = c_fDefaultBlendTime;
    return OnSelected(
        [&]
        {
            if (!PyTuple_GetInteger(poArgs, 0, &iMotion))
                return false;
            // With one argument the size test ends the check and the default of 0.1 stays. With
            // two, the second must be a finite number; a bad one rejects the whole call instead of
            // falling back to the default.
            return PyTuple_Size(poArgs) < 2 || GetFiniteFloat(poArgs, 1, &fBlendTime);
        },
        [&](CInstanceBase& rkInst) { fnApply(rkInst, DWORD(iMotion), fBlendTime); });
}
} // namespace

namespace chrrows
{
PyObject* SetRace(PyObject*, PyObject* poArgs)
{
    // The conversion to DWORD wraps negative numbers, so -1 arrives as 4294967295. The other rows
    // that cast to DWORD or UINT behave the same way, and none of them checks the range first.
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iRace) { rkInst.SetRace(DWORD(iRace)); });
}

PyObject* SetArmor(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs,
                             [](CInstanceBase& rkInst, int iArmor)
                             {
                                 rkInst.SetArmor(DWORD(iArmor));
                                 // Comes after the armour is set, so that the sphere is registered
                                 // for the instance in its new armour.
                                 rkInst.RegisterBoundingSphere();
                             });
}

PyObject* ChangeShape(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iArmor) { rkInst.ChangeArmor(DWORD(iArmor)); });
}

PyObject* SetWeapon(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iWeapon) { rkInst.SetWeapon(DWORD(iWeapon)); });
}

PyObject* SetHair(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iHair) { rkInst.SetHair(DWORD(iHair)); });
}

PyObject* ChangeHair(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iHair) { rkInst.ChangeHair(DWORD(iHair)); });
}

PyObject* SetAcce(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iAcce) { rkInst.SetAcce(DWORD(iAcce)); });
}

PyObject* ChangeAcce(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iAcce) { rkInst.ChangeAcce(DWORD(iAcce)); });
}

PyObject* SetVirtualID(PyObject*, PyObject* poArgs)
{
    // The registry keeps the instance under its old key.
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iVID) { rkInst.SetVirtualID(DWORD(iVID)); });
}

PyObject* SetNameString(PyObject*, PyObject* poArgs)
{
    std::string strName;
    // The length is the string's byte count without the terminator, taken from the same string as
    // the pointer so that the two agree.
    return OnSelected([&] { return PyTuple_GetString(poArgs, 0, &strName); },
                      [&](CInstanceBase& rkInst) { rkInst.SetNameString(strName.c_str(), int(strName.size())); });
}

PyObject* SetInstanceType(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iType) { rkInst.SetInstanceType(iType); });
}

PyObject* MountHorse(PyObject*, PyObject*)
{
    return OnSelectedOnly([](CInstanceBase& rkInst) { rkInst.MountHorse(c_uDefaultMountRace); });
}

PyObject* DismountHorse(PyObject*, PyObject*)
{
    return OnSelectedOnly([](CInstanceBase& rkInst) { rkInst.DismountHorse(); });
}

PyObject* Hide(PyObject*, PyObject*)
{
    return OnSelectedOnly([](CInstanceBase& rkInst) { rkInst.Hide(); });
}

PyObject* Show(PyObject*, PyObject*)
{
    return OnSelectedOnly([](CInstanceBase& rkInst) { rkInst.Show(); });
}

PyObject* Revive(PyObject*, PyObject*)
{
    return OnSelectedOnly([](CInstanceBase& rkInst) { rkInst.Revive(); });
}

PyObject* Die(PyObject*, PyObject*)
{
    return OnSelectedOnly([](CInstanceBase& rkInst) { rkInst.Die(); });
}

PyObject* SetPixelPosition(PyObject*, PyObject* poArgs)
{
    int ix = 0;
    int iy = 0;
    int iz = 0;
    // Carries the outcome of the optional read from the first lambda to the second, since a height
    // of 0 is a valid value and cannot stand for a missing one.
    bool hasHeight = false;
    return OnSelected(
        [&]
        {
            if (!PyTuple_GetInteger(poArgs, 0, &ix) || !PyTuple_GetInteger(poArgs, 1, &iy))
                return false;
            // The result is stored and not returned, so a missing or unreadable third argument
            // does not reject the call.
            hasHeight = PyTuple_GetInteger(poArgs, 2, &iz);
            return true;
        },
        [&](CInstanceBase& rkInst)
        {
            // Arguments (100, 200, 0) place the instance at height 0 exactly, while (100, 200) let
            // the ground decide the height.
            if (hasHeight)
                rkInst.SetPixelPosition(TPixelPosition(float(ix), float(iy), float(iz)));
            else
                rkInst.SetPixelPositionOnGround(float(ix), float(iy));
        });
}

PyObject* SetDirection(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iDir) { rkInst.SetDirection(UINT(iDir)); });
}

PyObject* SetRotation(PyObject*, PyObject* poArgs)
{
    float fDegree = 0.0f;
    // Adds half a turn and wraps: 0 becomes 180, and 270 becomes 450 and then 90. fmod keeps the
    // sign of its input, so an angle below -180 gives a result of zero or less: -270 becomes -90.
    return OnSelected([&] { return GetFiniteFloat(poArgs, 0, &fDegree); },
                      [&](CInstanceBase& rkInst) { rkInst.SetRotation(std::fmod(fDegree + 180.0f, 360.0f)); });
}

PyObject* BlendRotation(PyObject*, PyObject* poArgs)
{
    float fDegree = 0.0f;
    float fBlendTime = 0.0f;
    // Reverses the direction of the angle instead of adding half a turn: 90 becomes 630 and then
    // 270, and 0 becomes 720 and then 0. Starting from two full turns keeps the result from going
    // negative for input up to 720. Both arguments are required.
    return OnSelected([&] { return GetFiniteFloat(poArgs, 0, &fDegree) && GetFiniteFloat(poArgs, 1, &fBlendTime); },
                      [&](CInstanceBase& rkInst)
                      { rkInst.BlendRotation(std::fmod(720.0f - fDegree, 360.0f), fBlendTime); });
}

PyObject* SetRotationAll(PyObject*, PyObject* poArgs)
{
    float fx = 0.0f;
    float fy = 0.0f;
    float fz = 0.0f;
    return OnSelected(
        [&]
        { return GetFiniteFloat(poArgs, 0, &fx) && GetFiniteFloat(poArgs, 1, &fy) && GetFiniteFloat(poArgs, 2, &fz); },
        [&](CInstanceBase& rkInst)
        {
            // Works on the actor directly, bypassing the instance's own SetRotation, and passes
            // the angles without wrapping them.
            rkInst.GetActorInstancePtr()->SetXYRotation(fx, fy);
            rkInst.GetActorInstancePtr()->SetRotation(fz);
        });
}

PyObject* GetRotation(PyObject*, PyObject*)
{
    const CManagerCall kCall;
    const CInstanceBase* pkInst = kCall.Selected();
    // Mirrors the angle as BlendRotation does: an instance rotation of 270 is answered as 90. A
    // rotation of 0 is answered as 360, not 0, because nothing wraps the result; a plain 0 is the
    // answer for no selection.
    return Py_BuildValue("f", pkInst ? 360.0f - pkInst->GetRotation() : 0.0f);
}

PyObject* SetMotionMode(PyObject*, PyObject* poArgs)
{
    // WORD keeps the low 16 bits, so a mode of 65537 would arrive as 1.
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iMode) { rkInst.SetMotionMode(WORD(iMode)); });
}

PyObject* SetLoopMotion(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iMotion)
                             { rkInst.SetLoopMotion(DWORD(iMotion), c_fDefaultBlendTime, 1.0f); });
}

PyObject* BlendLoopMotion(PyObject*, PyObject* poArgs)
{
    int iMotion = 0;
    float fBlendTime = 0.0f;
    // Both reads must succeed, so a call with the motion alone changes nothing here, though
    // PushLoopMotion would accept it.
    return OnSelected([&] { return PyTuple_GetInteger(poArgs, 0, &iMotion) && GetFiniteFloat(poArgs, 1, &fBlendTime); },
                      [&](CInstanceBase& rkInst) { rkInst.SetLoopMotion(DWORD(iMotion), fBlendTime, 1.0f); });
}

PyObject* PushOnceMotion(PyObject*, PyObject* poArgs)
{
    return OnSelectedMotion(poArgs, [](CInstanceBase& rkInst, DWORD dwMotion, float fBlendTime)
                            { rkInst.PushOnceMotion(dwMotion, fBlendTime, 1.0f); });
}

PyObject* PushLoopMotion(PyObject*, PyObject* poArgs)
{
    return OnSelectedMotion(poArgs, [](CInstanceBase& rkInst, DWORD dwMotion, float fBlendTime)
                            { rkInst.PushLoopMotion(dwMotion, fBlendTime, 1.0f); });
}

PyObject* GetRace(PyObject*, PyObject*)
{
    const CManagerCall kCall;
    const CInstanceBase* pkInst = kCall.Selected();
    // The 0 for no selection is also a valid race number in RaceToJob and RaceToSex, so a script
    // cannot tell the two cases apart by this value.
    return Py_BuildValue("i", pkInst ? int(pkInst->GetRace()) : 0);
}

PyObject* GetName(PyObject*, PyObject*)
{
    const CManagerCall kCall;
    const CInstanceBase* pkInst = kCall.Selected();
    // The type of the answer depends on the selection: a string built from the instance's name, or
    // the integer 0. Scripts must allow for both before treating it as text.
    return pkInst ? Py_BuildCodePageString(pkInst->GetNameString()) : Py_BuildValue("i", 0);
}

PyObject* GetBoundBoxOnlyXY(PyObject*, PyObject*)
{
    const CManagerCall kCall;
    CInstanceBase* pkInst = kCall.Selected();
    // Returns a tuple of the same four-float shape as the normal answer, so a script can unpack it
    // without testing for a selection first.
    if (!pkInst)
        return Py_BuildValue("(ffff)", 0.0f, 0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 kMin(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 kMax(0.0f, 0.0f, 0.0f);
    pkInst->GetBoundBox(&kMin, &kMax);
    // Just x and y are handed over; the z extents that GetBoundBox takes room for are dropped.
    return Py_BuildValue("(ffff)", kMin.x, kMin.y, kMax.x, kMax.y);
}

PyObject* testGetPKData(PyObject*, PyObject*)
{
    const CManagerCall kCall;
    const CInstanceBase* pkInst = kCall.Selected();
    // The pair 0 and 4 stands in for alignment and grade when nothing is selected, keeping the
    // two-integer shape that scripts unpack.
    if (!pkInst)
        return Py_BuildValue("(ii)", 0, 4);
    return Py_BuildValue("(ii)", int(pkInst->GetAlignment()), int(pkInst->GetAlignmentGrade()));
}

PyObject* testSetComboType(PyObject*, PyObject* poArgs)
{
    return OnSelectedInteger(poArgs, [](CInstanceBase& rkInst, int iComboType)
                             { rkInst.GetActorInstancePtr()->SetComboType(WORD(iComboType)); });
}

PyObject* FaintTest(PyObject*, PyObject*)
{
    return OnSelectedOnly(
        [](CInstanceBase& rkInst)
        {
            CActorInstance* pkActor = rkInst.GetActorInstancePtr();
            // An actor already fainted just has the flag cleared. No motion is started or removed
            // on this path, so whatever was queued before keeps its course.
            if (pkActor->IsFaint())
            {
                pkActor->SetFaint(false);
                return;
            }
            // The order of these calls is the order of the sequence: the flying damage motion cuts
            // in, the stand-up motion follows once, and the waiting motion loops at the end.
            // Pushing the loop earlier would put it ahead of the stand-up.
            pkActor->InterceptOnceMotion(MOTION_DAMAGE_FLYING, c_fDefaultBlendTime, 0, 1.0f);
            pkActor->PushOnceMotion(MOTION_STAND_UP, c_fDefaultBlendTime, 1.0f);
            pkActor->PushLoopMotion(MOTION_WAIT, c_fDefaultBlendTime, 1.0f);
            // Setting the flag is what makes the next call take the clearing branch above; without
            // it, each call would start the sequence again.
            pkActor->SetFaint(true);
        });
}
} // namespace chrrows
