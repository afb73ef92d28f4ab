// Module chr: render modes of instances by VID, for highlighting.
#include "characters/MonsterTable.h"
#include "characters/modules/ChrArguments.h"
#include "characters/modules/ChrRows.h"
#include "characters/modules/ManagerCall.h"

namespace
{
using chrmodules::CManagerCall;
using chrrows::GetFiniteFloat;
using chrrows::NoneForBadArgument;

// The monster-table event type that marks a race as selectable by highlighting.
constexpr BYTE c_bySelectableEventType = 2;

// Runs fn on the VID's live instance (read from the first argument); the rest of the arguments are read by fnRead
// first, and a failed read answers None.
template <typename FRead, typename FApply>
PyObject* OnInstance(PyObject* poArgs, FRead&& fnRead, FApply&& fnApply)
{
    int iVID = 0;
    // Short-circuiting makes the VID the first thing read: if it is bad, fnRead does not run.
    // Variables that fnRead fills are therefore complete by the time fnApply sees them.
    if (!PyTuple_GetInteger(poArgs, 0, &iVID) || !fnRead())
        return NoneForBadArgument();
    const CManagerCall kCall;
    // An unknown VID skips fnApply and still returns None, so a script cannot tell from the result
    // whether an instance was changed.
    if (CInstanceBase* pkInst = kCall.Instance(DWORD(iVID)))
        fnApply(*pkInst);
    return Py_BuildNone();
}

bool GetColor(PyObject* poArgs, D3DXCOLOR* pkColor)
{
    // The channels gather in a local array so that the caller's colour is written after the third
    // good read and never half filled. They sit at arguments 1 to 3 because 0 is the VID. No range
    // is enforced here, and alpha is fixed at 1.
    float afChannel[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!GetFiniteFloat(poArgs, 1 + i, &afChannel[i]))
            return false;
    *pkColor = D3DXCOLOR(afChannel[0], afChannel[1], afChannel[2], 1.0f);
    return true;
}

// Red in bits 16-23, green 8-15, blue 0-7.
D3DXCOLOR UnpackColor(DWORD dwColor)
{
    // For 0x00FF8000 the red is 255 / 255 = 1, the green 128 / 255, about 0.502, and the blue 0.
    // Bits 24 to 31 are ignored, so a packed alpha has no effect.
    return D3DXCOLOR(float((dwColor >> 16) & 0xff) / 255.0f, float((dwColor >> 8) & 0xff) / 255.0f,
                     float(dwColor & 0xff) / 255.0f, 1.0f);
}

// Shared by the rows that take three separate float channels. Both modes store the colour through
// SetAddColor, so isAdd changes the mode alone.
PyObject* SetColorRenderMode(PyObject* poArgs, bool isAdd)
{
    D3DXCOLOR kColor;
    return OnInstance(
        poArgs, [&] { return GetColor(poArgs, &kColor); },
        [&](CInstanceBase& rkInst)
        {
            if (isAdd)
                rkInst.SetAddRenderMode();
            else
                rkInst.SetModulateRenderMode();
            rkInst.SetAddColor(kColor);
        });
}

PyObject* SetPackedColorRenderMode(PyObject* poArgs, bool isAdd)
{
    // The integer is held packed until an instance is found; unpacking cannot fail, so it needs no
    // part in the argument check.
    DWORD dwColor = 0;
    return OnInstance(
        poArgs, [&] { return PyTuple_GetInteger(poArgs, 1, &dwColor); },
        [&](CInstanceBase& rkInst)
        {
            if (isAdd)
                rkInst.SetAddRenderMode();
            else
                rkInst.SetModulateRenderMode();
            rkInst.SetAddColor(UnpackColor(dwColor));
        });
}

// Both specular rows read the same arguments: VID, an integer and a finite power. isPart picks
// which of the actor's two setters receives them.
PyObject* SetSpecular(PyObject* poArgs, bool isPart)
{
    int iPart = 0;
    float fPower = 0.0f;
    return OnInstance(
        poArgs, [&] { return PyTuple_GetInteger(poArgs, 1, &iPart) && GetFiniteFloat(poArgs, 2, &fPower); },
        [&](CInstanceBase& rkInst)
        {
            CActorInstance* pkActor = rkInst.GetActorInstancePtr();
            if (isPart)
                pkActor->SetPartSpecularInfo(TRUE, iPart, fPower);
            else
                pkActor->SetSpecularInfo(TRUE, iPart, fPower);
        });
}
} // namespace

namespace chrrows
{
PyObject* Select(PyObject*, PyObject* poArgs)
{
    return OnInstance(
        poArgs, [] { return true; },
        [](CInstanceBase& rkInst)
        {
            const IMonsterTable* pkTable = IMonsterTable::InstancePtr();
            // Without a monster table, or for a race of another event type, the instance keeps its
            // current render mode and the script still gets None.
            if (!pkTable || pkTable->GetEventType(rkInst.GetRace()) != c_bySelectableEventType)
                return;
            rkInst.SetAddRenderMode();
            rkInst.SetAddColor(D3DXCOLOR(0.0f, 0.3f, 0.0f, 1.0f));
        });
}

// Unlike Select, this does not look at the event type, so it also restores an instance whose mode
// was set by one of the other render rows.
PyObject* Unselect(PyObject*, PyObject* poArgs)
{
    return OnInstance(
        poArgs, [] { return true; }, [](CInstanceBase& rkInst) { rkInst.RestoreRenderMode(); });
}

PyObject* SetAddRenderMode(PyObject*, PyObject* poArgs)
{
    return SetColorRenderMode(poArgs, true);
}

PyObject* SetBlendRenderMode(PyObject*, PyObject* poArgs)
{
    float fAlpha = 0.0f;
    // The alpha is checked for being a finite number before the mode changes, so a bad value
    // cannot leave the instance in blend mode with its old alpha.
    return OnInstance(
        poArgs, [&] { return GetFiniteFloat(poArgs, 1, &fAlpha); },
        [&](CInstanceBase& rkInst)
        {
            rkInst.SetBlendRenderMode();
            rkInst.SetAlpha(fAlpha);
        });
}

// Goes through the row SetAddRenderMode, so a change to that row's arguments or behaviour shows up
// here as well.
PyObject* testSetAddRenderModeRGB(PyObject* poSelf, PyObject* poArgs)
{
    return SetAddRenderMode(poSelf, poArgs);
}

PyObject* testSetModulateRenderModeRGB(PyObject*, PyObject* poArgs)
{
    return SetColorRenderMode(poArgs, false);
}

PyObject* testSetAddRenderMode(PyObject*, PyObject* poArgs)
{
    return SetPackedColorRenderMode(poArgs, true);
}

PyObject* testSetModulateRenderMode(PyObject*, PyObject* poArgs)
{
    return SetPackedColorRenderMode(poArgs, false);
}

PyObject* testSetSpecularRenderMode(PyObject*, PyObject* poArgs)
{
    return SetSpecular(poArgs, false);
}

PyObject* testSetSpecularRenderMode2(PyObject*, PyObject* poArgs)
{
    return SetSpecular(poArgs, true);
}

PyObject* testRestoreRenderMode(PyObject* poSelf, PyObject* poArgs)
{
    return Unselect(poSelf, poArgs);
}
} // namespace chrrows
