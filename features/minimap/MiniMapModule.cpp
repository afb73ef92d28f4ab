// Module miniMap. A missing or wrong argument raises the bad-argument error without touching the minimap; without
// the minimap object the functions do nothing and the readers answer as for an empty one.
#include "features/minimap/MiniMapModule.h"

#include "features/minimap/PythonMiniMap.h"
#include "foundation/base/Saturate.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

#include <array>
#include <string>

namespace
{
// Null while the minimap object does not exist. The functions below look it up on each call and
// keep no pointer between calls.
CPythonMiniMap* MiniMap()
{
    return CPythonMiniMap::InstancePtr();
}

// Reads arguments 0 and 1 and stops at the first bad one. The first output may then already be
// written, so callers must give up on false.
bool GetTwoFloats(PyObject* poArgs, float* pfx, float* pfy)
{
    return PyTuple_GetFloat(poArgs, 0, pfx) && PyTuple_GetFloat(poArgs, 1, pfy);
}

// A map position as the scripts see it: whole units, in terrain cells.
long Cells(float fPosition)
{
    // Saturating comes first because converting a float outside the integer's range is undefined.
    // The division drops the fraction towards zero: 12345 gives cell 123, and -50 gives 0.
    return long(SaturateCast<int32_t>(fPosition) / 100);
}

// The method is a template argument, so each one gets a plain function of its own that fits the
// method table. The script's arguments are not looked at, and the answer is None with or without a
// minimap.
template <void (CPythonMiniMap::*Action)()>
PyObject* Call(PyObject* poSelf, PyObject* poArgs)
{
    if (CPythonMiniMap* pMiniMap = MiniMap())
        (pMiniMap->*Action)();
    return Py_BuildNone();
}

// The arguments are read before the minimap is looked up, so a wrong call raises its error even
// when there is no minimap.
template <void (CPythonMiniMap::*Action)(float, float)>
PyObject* CallWithTwoFloats(PyObject* poSelf, PyObject* poArgs)
{
    float fx = 0.0f, fy = 0.0f;
    if (!GetTwoFloats(poArgs, &fx, &fy))
        return Py_BadArgument();
    if (CPythonMiniMap* pMiniMap = MiniMap())
        (pMiniMap->*Action)(fx, fy);
    return Py_BuildNone();
}

// For const methods that answer yes or no; the script receives the integer 1 or 0, and 0 when
// there is no minimap.
template <bool (CPythonMiniMap::*Flag)() const>
PyObject* GetFlag(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonMiniMap* c_pMiniMap = MiniMap();
    return Py_BuildValue("i", c_pMiniMap && (c_pMiniMap->*Flag)() ? 1 : 0);
}

PyObject* miniMapSetScale(PyObject* poSelf, PyObject* poArgs)
{
    float fScale = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fScale))
        return Py_BadArgument();
    if (CPythonMiniMap* pMiniMap = MiniMap())
        pMiniMap->SetScale(fScale);
    return Py_BuildNone();
}

// The script gets None in any case; nothing that Create might report is passed on.
PyObject* miniMapCreate(PyObject* poSelf, PyObject* poArgs)
{
    if (CPythonMiniMap* pMiniMap = MiniMap())
        pMiniMap->Create();
    return Py_BuildNone();
}

PyObject* miniMapGetInfo(PyObject* poSelf, PyObject* poArgs)
{
    float fx = 0.0f, fy = 0.0f;
    if (!GetTwoFloats(poArgs, &fx, &fy))
        return Py_BadArgument();
    std::string strName;
    float fPosX = 0.0f, fPosY = 0.0f;
    DWORD dwColor = 0;
    CPythonMiniMap* pMiniMap = MiniMap();
    const bool bFound = pMiniMap && pMiniMap->GetInfo(fx, fy, strName, &fPosX, &fPosY, &dwColor);
    // "N" hands the new string object's reference over to the tuple, so it must not be released
    // here. The positions go out in cells and the colour as an unsigned number. Without a minimap
    // the answer is (0, "", 0, 0, 0).
    return Py_BuildValue("(iNllk)", bFound ? 1 : 0, Py_BuildCodePageString(strName), Cells(fPosX), Cells(fPosY),
                         static_cast<unsigned long>(dwColor));
}

PyObject* miniMapLoadAtlas(PyObject* poSelf, PyObject* poArgs)
{
    CPythonMiniMap* pMiniMap = MiniMap();
    // A missing minimap and a failed load write the same log line. No Python error is raised, so
    // the script carries on with None.
    if (!pMiniMap || !pMiniMap->LoadAtlas())
        TraceError("CPythonMiniMap::Instance().LoadAtlas() Failed");
    return Py_BuildNone();
}

// Like miniMapGetInfo, with the guild ID as a sixth value. That value is 0 unless the point lies
// on an area whose guild name is known.
PyObject* miniMapGetAtlasInfo(PyObject* poSelf, PyObject* poArgs)
{
    float fx = 0.0f, fy = 0.0f;
    if (!GetTwoFloats(poArgs, &fx, &fy))
        return Py_BadArgument();
    std::string strName;
    float fPosX = 0.0f, fPosY = 0.0f;
    DWORD dwColor = 0, dwGuildID = 0;
    CPythonMiniMap* pMiniMap = MiniMap();
    const bool bFound = pMiniMap && pMiniMap->GetAtlasInfo(fx, fy, strName, &fPosX, &fPosY, &dwColor, &dwGuildID);
    // GetAtlasInfo leaves its outputs alone on a miss, so the zeros and the empty name set above
    // are what the script then sees. A found position of 32000 map units goes out as cell 320.
    return Py_BuildValue("(iNllkk)", bFound ? 1 : 0, Py_BuildCodePageString(strName), Cells(fPosX), Cells(fPosY),
                         static_cast<unsigned long>(dwColor), static_cast<unsigned long>(dwGuildID));
}

PyObject* miniMapGetAtlasSize(PyObject* poSelf, PyObject* poArgs)
{
    float fWidth = 0.0f, fHeight = 0.0f;
    const CPythonMiniMap* c_pMiniMap = MiniMap();
    // The sizes start at 0, so without a minimap the script reads (0, 0, 0).
    const bool bPresent = c_pMiniMap && c_pMiniMap->GetAtlasSize(&fWidth, &fHeight);
    return Py_BuildValue("(iii)", bPresent ? 1 : 0, SaturateCast<int>(fWidth), SaturateCast<int>(fHeight));
}

PyObject* miniMapAddWayPoint(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwID = 0;
    float fx = 0.0f, fy = 0.0f;
    std::string strCaption;
    // The order is ID, x, y, caption. The chain stops at the first bad argument, and no way point
    // is added then.
    if (!PyTuple_GetInteger(poArgs, 0, &dwID) || !PyTuple_GetFloat(poArgs, 1, &fx) ||
        !PyTuple_GetFloat(poArgs, 2, &fy) || !PyTuple_GetString(poArgs, 3, &strCaption))
        return Py_BadArgument();
    // The type is fixed, so scripts cannot add a TYPE_TARGET entry this way. A way point added
    // here gets the large animation on the atlas and no pin on the minimap, since Render draws
    // pins for targets only.
    if (CPythonMiniMap* pMiniMap = MiniMap())
        pMiniMap->AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, dwID, fx, fy, strCaption);
    return Py_BuildNone();
}

PyObject* miniMapRemoveWayPoint(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwID))
        return Py_BadArgument();
    // The ID alone is passed to pick out the way point, so scripts should give each one an ID of
    // its own.
    if (CPythonMiniMap* pMiniMap = MiniMap())
        pMiniMap->RemoveWayPoint(dwID);
    return Py_BuildNone();
}

PyObject* miniMapRegisterAtlasWindow(PyObject* poSelf, PyObject* poArgs)
{
    PyObject* poWindow = nullptr;
    if (!PyTuple_GetObject(poArgs, 0, &poWindow))
        return Py_BadArgument();
    if (CPythonMiniMap* pMiniMap = MiniMap())
        pMiniMap->RegisterAtlasWindow(poWindow);
    return Py_BuildNone();
}

PyObject* miniMapGetGuildAreaID(PyObject* poSelf, PyObject* poArgs)
{
    float fx = 0.0f, fy = 0.0f;
    if (!GetTwoFloats(poArgs, &fx, &fy))
        return Py_BadArgument();
    CPythonMiniMap* pMiniMap = MiniMap();
    // The script's floats are saturated to unsigned whole numbers: a negative coordinate becomes 0
    // instead of wrapping round to a huge one.
    const DWORD dwGuildID = pMiniMap ? pMiniMap->GetGuildAreaID(SaturateCast<ULONG>(fx), SaturateCast<ULONG>(fy))
                                     : CPythonMiniMap::c_dwNoGuildArea;
    // The ID is read as a signed 32-bit number on its way out: 42 stays 42, while 0xFFFFFFFF
    // reaches the script as -1.
    return PyLong_FromLong(long(int32_t(dwGuildID)));
}

// The strings are the names scripts call, so renaming one breaks those scripts. Python reads the
// table up to the entry with a null name, which must stay last, and it keeps pointers into the
// table, which therefore has to live as long as the module.
PyMethodDef s_miniMapModuleMethods[] = {
    {"SetScale", miniMapSetScale, METH_VARARGS, nullptr},
    {"ScaleUp", Call<&CPythonMiniMap::ScaleUp>, METH_VARARGS, nullptr},
    {"ScaleDown", Call<&CPythonMiniMap::ScaleDown>, METH_VARARGS, nullptr},
    {"SetMiniMapSize", CallWithTwoFloats<&CPythonMiniMap::SetMiniMapSize>, METH_VARARGS, nullptr},
    {"SetCenterPosition", CallWithTwoFloats<&CPythonMiniMap::SetCenterPosition>, METH_VARARGS, nullptr},
    {"Destroy", Call<&CPythonMiniMap::Destroy>, METH_VARARGS, nullptr},
    {"Create", miniMapCreate, METH_VARARGS, nullptr},
    {"Update", CallWithTwoFloats<&CPythonMiniMap::Update>, METH_VARARGS, nullptr},
    {"Render", CallWithTwoFloats<&CPythonMiniMap::Render>, METH_VARARGS, nullptr},
    {"Show", Call<&CPythonMiniMap::Show>, METH_VARARGS, nullptr},
    {"Hide", Call<&CPythonMiniMap::Hide>, METH_VARARGS, nullptr},
    {"isShow", GetFlag<&CPythonMiniMap::isShow>, METH_VARARGS, nullptr},
    {"GetInfo", miniMapGetInfo, METH_VARARGS, nullptr},
    {"LoadAtlas", miniMapLoadAtlas, METH_VARARGS, nullptr},
    {"UpdateAtlas", Call<&CPythonMiniMap::UpdateAtlas>, METH_VARARGS, nullptr},
    {"RenderAtlas", CallWithTwoFloats<&CPythonMiniMap::RenderAtlas>, METH_VARARGS, nullptr},
    {"ShowAtlas", Call<&CPythonMiniMap::ShowAtlas>, METH_VARARGS, nullptr},
    {"HideAtlas", Call<&CPythonMiniMap::HideAtlas>, METH_VARARGS, nullptr},
    {"isShowAtlas", GetFlag<&CPythonMiniMap::isShowAtlas>, METH_VARARGS, nullptr},
    {"IsAtlas", GetFlag<&CPythonMiniMap::IsAtlas>, METH_VARARGS, nullptr},
    {"GetAtlasInfo", miniMapGetAtlasInfo, METH_VARARGS, nullptr},
    {"GetAtlasSize", miniMapGetAtlasSize, METH_VARARGS, nullptr},
    {"AddWayPoint", miniMapAddWayPoint, METH_VARARGS, nullptr},
    {"RemoveWayPoint", miniMapRemoveWayPoint, METH_VARARGS, nullptr},
    {"RegisterAtlasWindow", miniMapRegisterAtlasWindow, METH_VARARGS, nullptr},
    {"UnregisterAtlasWindow", Call<&CPythonMiniMap::UnregisterAtlasWindow>, METH_VARARGS, nullptr},
    {"GetGuildAreaID", miniMapGetGuildAreaID, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The array size is written out by hand: raise it together with a new row, or the code does not
// compile. TYPE_TARGET is not among the constants, so scripts have no name for it here.
constexpr std::array<SPythonIntConstant, 9> c_aMiniMapModuleConstants = {{
    {"TYPE_OPC", CPythonMiniMap::TYPE_OPC},
    {"TYPE_OPCPVP", CPythonMiniMap::TYPE_OPCPVP},
    {"TYPE_OPCPVPSELF", CPythonMiniMap::TYPE_OPCPVPSELF},
    {"TYPE_NPC", CPythonMiniMap::TYPE_NPC},
    {"TYPE_MONSTER", CPythonMiniMap::TYPE_MONSTER},
    {"TYPE_WARP", CPythonMiniMap::TYPE_WARP},
    {"TYPE_WAYPOINT", CPythonMiniMap::TYPE_WAYPOINT},
    {"TYPE_PARTY", CPythonMiniMap::TYPE_PARTY},
    {"TYPE_EMPIRE", CPythonMiniMap::TYPE_EMPIRE},
}};
} // namespace

// Passes on the result of the registration, so the caller learns whether the module is there.
bool initminiMap()
{
    return python::RegisterModule({"miniMap", s_miniMapModuleMethods, c_aMiniMapModuleConstants});
}
