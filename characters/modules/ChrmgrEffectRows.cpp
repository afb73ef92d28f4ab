// Module chrmgr: the effect files characters show, the name and title tables, dust gaps and the direction lines.
#include "actors/actor/ActorInstance.h"
#include "characters/instance/InstanceBase.h"
#include "characters/modules/ChrmgrRows.h"
#include "characters/modules/ManagerCall.h"
#include "foundation/python/PythonUtils.h"

#include <string>

namespace
{
// The direction lines the next toggle shows (1) or hides (0).
BYTE s_byDirectionLine = 1;

// Common body of the plain and the cached row, which differ just in isCache. A negative index is
// dropped before the cast, since UINT would turn -1 into 4294967295; the upper bound is left to
// CInstanceBase. In both cases the script gets None.
PyObject* RegisterTypedEffect(PyObject* poArgs, bool isCache)
{
    int iIndex = 0;
    std::string strBone;
    std::string strFileName;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex) || !PyTuple_GetString(poArgs, 1, &strBone) ||
        !PyTuple_GetString(poArgs, 2, &strFileName))
        return Py_BadArgument();
    // Slots beyond the table register nothing and raise nothing.
    if (iIndex >= 0)
        CInstanceBase::RegisterEffect(UINT(iIndex), strBone.c_str(), strFileName.c_str(), isCache);
    return Py_BuildNone();
}

// Reads index, r, g, b; false when one is missing.
bool GetColorArguments(PyObject* poArgs, int* piIndex, BYTE* pbyRed, BYTE* pbyGreen, BYTE* pbyBlue)
{
    // All four values are collected here before any output is written, so a call that fails
    // halfway leaves the caller's variables as they were. The colour parts then keep their low 8
    // bits: 255 stays 255, 256 becomes 0 and 300 becomes 44.
    int aiValue[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!PyTuple_GetInteger(poArgs, i, &aiValue[i]))
            return false;
    *piIndex = aiValue[0];
    *pbyRed = BYTE(aiValue[1]);
    *pbyGreen = BYTE(aiValue[2]);
    *pbyBlue = BYTE(aiValue[3]);
    return true;
}
} // namespace

namespace chrmgrrows
{
PyObject* RegisterEffect(PyObject*, PyObject* poArgs)
{
    return RegisterTypedEffect(poArgs, false);
}

PyObject* RegisterCacheEffect(PyObject*, PyObject* poArgs)
{
    return RegisterTypedEffect(poArgs, true);
}

PyObject* RegisterPointEffect(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    std::string strFileName;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex) || !PyTuple_GetString(poArgs, 1, &strFileName))
        return Py_BadArgument();
    const chrmodules::CManagerCall kCall;
    // Two conditions guard the call: a negative index would become a huge DWORD, and the table
    // belongs to the manager, which may be absent. Either way the script gets None.
    if (iIndex >= 0 && kCall.Manager())
        kCall.Manager()->RegisterPointEffect(DWORD(iIndex), strFileName.c_str());
    return Py_BuildNone();
}

PyObject* RegisterTitleName(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    std::string strName;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex) || !PyTuple_GetString(poArgs, 1, &strName))
        return Py_BadArgument();
    // The index goes on signed and unchecked, unlike in the colour rows, so a negative one reaches
    // CInstanceBase.
    CInstanceBase::RegisterTitleName(iIndex, strName.c_str());
    return Py_BuildNone();
}

PyObject* RegisterNameColor(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    BYTE byRed = 0, byGreen = 0, byBlue = 0;
    if (!GetColorArguments(poArgs, &iIndex, &byRed, &byGreen, &byBlue))
        return Py_BadArgument();
    // A negative index leaves the colours untouched and still answers None; only unreadable
    // arguments count as bad.
    if (iIndex >= 0)
        CInstanceBase::RegisterNameColor(UINT(iIndex), byRed, byGreen, byBlue);
    return Py_BuildNone();
}

PyObject* RegisterTitleColor(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    BYTE byRed = 0, byGreen = 0, byBlue = 0;
    if (!GetColorArguments(poArgs, &iIndex, &byRed, &byGreen, &byBlue))
        return Py_BadArgument();
    if (iIndex >= 0)
        CInstanceBase::RegisterTitleColor(UINT(iIndex), byRed, byGreen, byBlue);
    return Py_BuildNone();
}

PyObject* SetEmpireNameMode(PyObject*, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BadArgument();
    // The mode is set before the refresh so that the text tails are refreshed under the new mode.
    // It is set even without a manager; then only the refresh is skipped.
    CInstanceBase::SetEmpireNameMode(iFlag != 0);
    const chrmodules::CManagerCall kCall;
    if (kCall.Manager())
        kCall.Manager()->RefreshAllPCTextTail();
    return Py_BuildNone();
}

PyObject* SetDustGap(PyObject*, PyObject* poArgs)
{
    int iGap = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iGap))
        return Py_BadArgument();
    // The script passes a whole number, so fractions of a gap cannot be set from here.
    CInstanceBase::SetDustGap(float(iGap));
    return Py_BuildNone();
}

PyObject* SetHorseDustGap(PyObject*, PyObject* poArgs)
{
    int iGap = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iGap))
        return Py_BadArgument();
    CInstanceBase::SetHorseDustGap(float(iGap));
    return Py_BuildNone();
}

PyObject* ToggleDirectionLine(PyObject*, PyObject*)
{
    // The current value is applied first and flipped afterwards. Starting from 1, the first call
    // shows the lines, the second hides them and the third shows them again. The variable follows
    // only the calls of this row, so lines switched elsewhere would put it out of step.
    CActorInstance::ShowDirectionLine(s_byDirectionLine != 0);
    s_byDirectionLine = s_byDirectionLine ? 0 : 1;
    return Py_BuildNone();
}

PyObject* SetMovingSpeed(PyObject*, PyObject*)
{
    return Py_BuildNone();
}
} // namespace chrmgrrows
