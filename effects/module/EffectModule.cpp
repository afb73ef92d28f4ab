// Module effect. A missing or wrong argument makes a row return None without acting; so does a row called while the
// effect manager does not exist.
#include "effects/module/EffectModule.h"

#include "effects/manager/EffectManager.h"
#include "effects/module/EffectServices.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"

#include <array>
#include <string>

namespace
{
// Returns None whatever the manager made of the name, so the script gets no sign of a failed
// registration.
PyObject* effectRegisterEffect(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildException();
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        pManager->RegisterEffect(strName.c_str(), false);
    return Py_BuildNone();
}

// Creates the effect where the selected character stands and returns its index, the number that
// DeleteEffect and SetPosition take. With a manager and a valid name the result is an integer,
// even when no effect was created.
PyObject* effectCreateEffect(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildException();
    CEffectManager* pManager = CEffectManager::InstancePtr();
    if (!pManager)
        return Py_BuildNone();
    D3DXVECTOR3 v3Position(0.0f, 0.0f, 0.0f);
    IEffectSelectedCharacter* pSelected = IEffectSelectedCharacter::InstancePtr();
    // The service is tested first because it may not be bound. If it reports no selection, the
    // position is not used at all.
    if (!pSelected || !pSelected->GetSelectedPixelPosition(&v3Position))
    {
        // A fresh index all the same, under which nothing lives.
        Tracef("effect.CreateEffect(%s) - no selected character\n", strName.c_str());
        return PyLong_FromUnsignedLong(pManager->GetEmptyIndex());
    }
    const DWORD dwIndex = pManager->CreateEffectByName(strName.c_str(), v3Position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    return PyLong_FromUnsignedLong(dwIndex);
}

PyObject* effectDeleteEffect(PyObject* poSelf, PyObject* poArgs)
{
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex))
        return Py_BuildException();
    // The signed script integer is cast, so -1 asks for index 4294967295.
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        pManager->DestroyEffectInstance(DWORD(iIndex));
    return Py_BuildNone();
}

PyObject* effectSetPosition(PyObject* poSelf, PyObject* poArgs)
{
    int iIndex = 0;
    D3DXVECTOR3 v3Position;
    // The arguments are read left to right and the first bad one ends the test, so an effect is
    // never moved to a partly read position.
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex) || !PyTuple_GetFloat(poArgs, 1, &v3Position.x) ||
        !PyTuple_GetFloat(poArgs, 2, &v3Position.y) || !PyTuple_GetFloat(poArgs, 3, &v3Position.z))
        return Py_BuildException();
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
    {
        // The position call takes no index and acts on the manager's selected instance, so the
        // selection must come first. The earlier selection is not put back afterwards.
        pManager->SelectEffectInstance(DWORD(iIndex));
        pManager->SetEffectInstancePosition(v3Position);
    }
    return Py_BuildNone();
}

PyObject* effectRegisterIndexedFlyData(PyObject* poSelf, PyObject* poArgs)
{
    int iIndex = 0;
    int iType = 0;
    std::string strName;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex) || !PyTuple_GetInteger(poArgs, 1, &iType) ||
        !PyTuple_GetString(poArgs, 2, &strName))
        return Py_BuildException();
    // The type is cut to a byte, so 256 is registered as 0; the trace prints the cut value for the
    // same reason. The result of the registration is dropped, and the script gets None either way.
    if (IEffectFlyingData* pFlying = IEffectFlyingData::InstancePtr())
        pFlying->RegisterIndexFlyData(DWORD(iIndex), BYTE(iType), strName.c_str());
    else
        Tracef("effect.RegisterIndexedFlyData(%d, %d, %s) - no flying manager\n", iIndex, int(BYTE(iType)),
               strName.c_str());
    return Py_BuildNone();
}

// Arguments passed by the script are ignored, here and in Render, because the tuple is not read.
PyObject* effectUpdate(PyObject* poSelf, PyObject* poArgs)
{
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        pManager->Update();
    return Py_BuildNone();
}

PyObject* effectRender(PyObject* poSelf, PyObject* poArgs)
{
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        pManager->Render();
    return Py_BuildNone();
}

// Python's function objects keep pointing at their rows, so the table needs static storage. The
// null row marks the end, and new rows go before it.
PyMethodDef s_effectModuleMethods[] = {
    {"RegisterEffect", effectRegisterEffect, METH_VARARGS, nullptr},
    {"CreateEffect", effectCreateEffect, METH_VARARGS, nullptr},
    {"DeleteEffect", effectDeleteEffect, METH_VARARGS, nullptr},
    {"SetPosition", effectSetPosition, METH_VARARGS, nullptr},
    {"RegisterIndexedFlyData", effectRegisterIndexedFlyData, METH_VARARGS, nullptr},
    {"Update", effectUpdate, METH_VARARGS, nullptr},
    {"Render", effectRender, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Two separate numberings share this table: 0 to 2 for the INDEX_FLY_TYPE names and 0 to 16 for
// the FLY names. The values are set by hand and do not follow the row order everywhere, as
// FLY_HP_SMALL is 15. A new row also needs the array size raised, or it does not compile.
constexpr std::array<SPythonIntConstant, 20> c_aEffectModuleConstants = {{
    {"INDEX_FLY_TYPE_NORMAL", 0},
    {"INDEX_FLY_TYPE_FIRE_CRACKER", 1},
    {"INDEX_FLY_TYPE_AUTO_FIRE", 2},
    {"FLY_NONE", 0},
    {"FLY_EXP", 1},
    {"FLY_HP_MEDIUM", 2},
    {"FLY_HP_BIG", 3},
    {"FLY_SP_SMALL", 4},
    {"FLY_SP_MEDIUM", 5},
    {"FLY_SP_BIG", 6},
    {"FLY_FIREWORK1", 7},
    {"FLY_FIREWORK2", 8},
    {"FLY_FIREWORK3", 9},
    {"FLY_FIREWORK4", 10},
    {"FLY_FIREWORK5", 11},
    {"FLY_FIREWORK6", 12},
    {"FLY_FIREWORK_XMAS", 13},
    {"FLY_CHAIN_LIGHTNING", 14},
    {"FLY_HP_SMALL", 15},
    {"FLY_SKILL_MUYEONG", 16},
}};
} // namespace

// Hands back the registration's own result, so the caller can tell whether the module is
// available.
bool initeffect()
{
    return python::RegisterModule({"effect", s_effectModuleMethods, c_aEffectModuleConstants});
}
