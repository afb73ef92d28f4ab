// Module background: maps loaded and warped to, environments registered and chosen, the per-frame passes, view
// distance, shadows, visible parts and seasonal decorations, all on the application's one background. A missing or
// mistyped argument raises the bad-argument error and changes nothing; without a background a row does nothing and
// answers its default.
#include "world/background/BackgroundModule.h"

#include "foundation/config/PythonSystem.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "world/background/PythonBackground.h"
#include "world/map/MapOutdoor.h"

#include <array>
#include <cstdio>
#include <string>

namespace
{
// Upper bound for the part number in SetVisiblePart, an int so that it compares with the script's
// signed argument.
constexpr int c_iPartNum = CMapOutdoor::PART_NUM;
// The per-texture counts of GetRenderedSplatNum fit this buffer with its terminating zero.
constexpr size_t c_uSplatTextSize = 260;

// Looked up anew on every call and null while no background exists, so each caller has to test the
// result.
CPythonBackground* Background()
{
    return CPythonBackground::InstancePtr();
}

// Rows without arguments that run one step of the background.
template <void (CPythonBackground::*Step)()>
PyObject* RunStep(PyObject*, PyObject*)
{
    // The step is a template argument, so each instantiation is a plain function with the
    // signature the method table needs. Only void members without parameters fit; a step with
    // arguments or a result needs a function of its own.
    if (CPythonBackground* pBackground = Background())
        (pBackground->*Step)();
    return Py_BuildNone();
}

PyObject* backgroundBeginEnvironment(PyObject*, PyObject*)
{
    if (CPythonBackground* pBackground = Background())
        pBackground->BeginEnvironment();
    return Py_BuildNone();
}

PyObject* backgroundEndEnvironment(PyObject*, PyObject*)
{
    if (CPythonBackground* pBackground = Background())
        pBackground->EndEnvironment();
    return Py_BuildNone();
}

PyObject* backgroundIsSoftwareTiling(PyObject*, PyObject*)
{
    // A static query of the map manager, so it gives a real answer even when there is no
    // background.
    return PyLong_FromLong(CMapManager::IsSoftwareTilingEnable() ? 1 : 0);
}

PyObject* backgroundEnableSoftwareTiling(PyObject*, PyObject* poArgs)
{
    int iEnable = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iEnable))
        return Py_BadArgument();
    // Any non-zero number switches it on. The background and the system settings are told
    // independently, so the choice still reaches one of them when the other does not exist.
    const bool isEnable = iEnable != 0;
    if (CPythonBackground* pBackground = Background())
        pBackground->ReserveSoftwareTilingEnable(isEnable);
    if (CPythonSystem* pSystem = CPythonSystem::InstancePtr())
        pSystem->SetSoftwareTiling(isEnable);
    return Py_BuildNone();
}

PyObject* backgroundEnableSnow(PyObject*, PyObject* poArgs)
{
    int iEnable = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iEnable))
        return Py_BadArgument();
    if (CPythonBackground* pBackground = Background())
    {
        // One script row covers both directions: 0 goes to the disable call and any other number
        // to the enable call.
        if (iEnable)
            pBackground->EnableSnowEnvironment();
        else
            pBackground->DisableSnowEnvironment();
    }
    return Py_BuildNone();
}

PyObject* backgroundGlobalPositionToLocalPosition(PyObject*, PyObject* poArgs)
{
    int iX = 0;
    int iY = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iX) || !PyTuple_GetInteger(poArgs, 1, &iY))
        return Py_BadArgument();
    // The conversion works in place on LONG references, hence the copies. Without a background
    // they stay as given, so (100, 200) is answered with (100, 200).
    LONG lX = iX;
    LONG lY = iY;
    if (CPythonBackground* pBackground = Background())
        pBackground->GlobalPositionToLocalPosition(lX, lY);
    return Py_BuildValue("(ii)", int(lX), int(lY));
}

PyObject* backgroundGlobalPositionToMapInfo(PyObject*, PyObject* poArgs)
{
    DWORD dwX = 0;
    DWORD dwY = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwX) || !PyTuple_GetInteger(poArgs, 1, &dwY))
        return Py_BadArgument();
    CPythonBackground* pBackground = Background();
    // Null stands for two cases, no background and no map at that position; the script sees the
    // same empty name and zeros for both.
    const TMapInfo* c_pkMapInfo = pBackground ? pBackground->GetMapInfoByGlobalPosition(dwX, dwY) : nullptr;
    if (!c_pkMapInfo)
        return Py_BuildValue("(sii)", "", 0, 0);
    // "N" hands the new string object over to the tuple, so it must not be released here; "O"
    // would add a reference and leak it.
    return Py_BuildValue("(Nii)", Py_BuildCodePageString(c_pkMapInfo->m_strName), c_pkMapInfo->m_dwBaseX,
                         c_pkMapInfo->m_dwBaseY);
}

PyObject* backgroundGetRenderShadowTime(PyObject*, PyObject*)
{
    CPythonBackground* pBackground = Background();
    // Answers 0 without a background, the same as a measured time of 0.
    return PyLong_FromUnsignedLong(pBackground ? pBackground->GetRenderShadowTime() : 0);
}

PyObject* backgroundLoadMap(PyObject*, PyObject* poArgs)
{
    std::string strName;
    float fx = 0.0f;
    float fy = 0.0f;
    float fz = 0.0f;
    // The checks stop at the first argument that fails, and LoadMap is reached only when all four
    // have been read.
    if (!PyTuple_GetString(poArgs, 0, &strName) || !PyTuple_GetFloat(poArgs, 1, &fx) ||
        !PyTuple_GetFloat(poArgs, 2, &fy) || !PyTuple_GetFloat(poArgs, 3, &fz))
        return Py_BadArgument();
    if (CPythonBackground* pBackground = Background())
        pBackground->LoadMap(strName, fx, fy, fz);
    return Py_BuildNone();
}

PyObject* backgroundDestroy(PyObject*, PyObject*)
{
    if (CPythonBackground* pBackground = Background())
    {
        // The shadow level is reset while the background is still set up, so these two calls must
        // keep their order. Destroy is an ordinary member call here and does not delete the
        // background object.
        pBackground->SetShadowLevel(SHADOW_NONE);
        pBackground->Destroy();
    }
    return Py_BuildNone();
}

PyObject* backgroundRegisterEnvironmentData(PyObject*, PyObject* poArgs)
{
    DWORD dwIndex = 0;
    std::string strFileName;
    if (!PyTuple_GetInteger(poArgs, 0, &dwIndex) || !PyTuple_GetString(poArgs, 1, &strFileName))
        return Py_BadArgument();
    CPythonBackground* pBackground = Background();
    // A failed registration is only written to the log. The script still gets None and no
    // exception, so it cannot tell from the answer.
    if (pBackground && !pBackground->RegisterEnvironmentData(dwIndex, strFileName.c_str()))
        TraceError("background.RegisterEnvironmentData(iIndex=%d, szEnvironmentFileName=%s)", int(dwIndex),
                   strFileName.c_str());
    return Py_BuildNone();
}

PyObject* backgroundSetEnvironmentData(PyObject*, PyObject* poArgs)
{
    DWORD dwIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwIndex))
        return Py_BadArgument();
    CPythonBackground* pBackground = Background();
    const SEnvironmentData* c_pEnvironmentData = nullptr;
    // An index that was never registered leaves the current environment in place, because
    // SetEnvironmentData runs only after a successful lookup.
    if (pBackground && pBackground->GetEnvironmentData(dwIndex, &c_pEnvironmentData))
        pBackground->SetEnvironmentData(c_pEnvironmentData);
    return Py_BuildNone();
}

PyObject* backgroundGetCurrentMapName(PyObject*, PyObject*)
{
    CPythonBackground* pBackground = Background();
    // The name comes from the background's warp map, and an empty string is the answer when there
    // is no background.
    return Py_BuildCodePageString(pBackground ? pBackground->GetWarpMapName() : "");
}

PyObject* backgroundGetPickingPoint(PyObject*, PyObject*)
{
    D3DXVECTOR3 v3Point(0.0f, 0.0f, 0.0f);
    CPythonBackground* pBackground = Background();
    // The point is reset on failure because a failed pick may already have written to it; the
    // script then gets exactly (0, 0, 0).
    if (!pBackground || !pBackground->GetPickingPoint(&v3Point))
        v3Point = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // Scene y is negated; 0 stays 0 rather than turning into -0.0.
    return Py_BuildValue("(fff)", double(v3Point.x), v3Point.y == 0.0f ? 0.0 : -double(v3Point.y), double(v3Point.z));
}

PyObject* backgroundInitialize(PyObject*, PyObject*)
{
    if (CPythonBackground* pBackground = Background())
        pBackground->Initialize();
    return Py_BuildNone();
}

PyObject* backgroundUpdate(PyObject*, PyObject* poArgs)
{
    float fx = 0.0f;
    float fy = 0.0f;
    float fz = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fx) || !PyTuple_GetFloat(poArgs, 1, &fy) || !PyTuple_GetFloat(poArgs, 2, &fz))
        return Py_BadArgument();
    // The coordinates go on just as the script gives them, with no sign change for y, unlike the
    // answer of GetPickingPoint.
    if (CPythonBackground* pBackground = Background())
        pBackground->Update(fx, fy, fz);
    return Py_BuildNone();
}

PyObject* backgroundRenderDungeon(PyObject*, PyObject*)
{
    return Py_BuildNone();
}

PyObject* backgroundGetHeight(PyObject*, PyObject* poArgs)
{
    float fx = 0.0f;
    float fy = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fx) || !PyTuple_GetFloat(poArgs, 1, &fy))
        return Py_BadArgument();
    CPythonBackground* pBackground = Background();
    // The qualified name calls the map manager's GetHeight directly, even if the derived class
    // declares or overrides one of the same name.
    return PyFloat_FromDouble(pBackground ? double(pBackground->CMapManager::GetHeight(fx, fy)) : 0.0);
}

PyObject* backgroundSetShadowLevel(PyObject*, PyObject* poArgs)
{
    int iLevel = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iLevel))
        return Py_BadArgument();
    // Scripts are meant to pass one of the SHADOW_ constants registered below, which run from 0 to
    // 5. The number is forwarded as it is.
    if (CPythonBackground* pBackground = Background())
        pBackground->SetShadowLevel(iLevel);
    return Py_BuildNone();
}

PyObject* backgroundSetVisiblePart(PyObject*, PyObject* poArgs)
{
    int iPart = 0;
    int iVisible = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPart) || !PyTuple_GetInteger(poArgs, 1, &iVisible))
        return Py_BadArgument();
    // A part number that is too large raises an exception naming both numbers, and it does so
    // before the background is looked up, so the mistake shows even when there is none.
    if (iPart >= c_iPartNum)
        return Py_BuildException("ePart(%d)<background.PART_NUM(%d)", iPart, c_iPartNum);
    // A negative part names no bit.
    if (iPart < 0)
        return Py_BuildNone();
    // Any non-zero number makes the part visible. From here on iPart is between 0 and PART_NUM -
    // 1.
    if (CPythonBackground* pBackground = Background())
        pBackground->SetVisiblePart(iPart, iVisible != 0);
    return Py_BuildNone();
}

PyObject* backgroundGetShadowMapColor(PyObject*, PyObject* poArgs)
{
    float fx = 0.0f;
    float fy = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fx) || !PyTuple_GetFloat(poArgs, 1, &fy))
        return Py_BadArgument();
    CPythonBackground* pBackground = Background();
    // Converted as unsigned, so the default reaches the script as 4294967295 and not as -1.
    return PyLong_FromUnsignedLong(pBackground ? pBackground->GetShadowMapColor(fx, fy) : 0xFFFFFFFF);
}

PyObject* backgroundSetSplatLimit(PyObject*, PyObject* poArgs)
{
    int iSplatNum = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSplatNum))
        return Py_BadArgument();
    // Negative limits raise an exception; 0 is a valid limit and is passed on.
    if (iSplatNum < 0)
        return Py_BuildException("background.SetSplatLimit(iSplatNum(%d)>=0)", iSplatNum);
    if (CPythonBackground* pBackground = Background())
        pBackground->SetSplatLimit(iSplatNum);
    return Py_BuildNone();
}

PyObject* backgroundGetRenderedSplatNum(PyObject*, PyObject*)
{
    int iPatch = 0;
    int iSplat = 0;
    float fSplatRatio = 0.0f;
    std::string strInfo;
    if (CPythonBackground* pBackground = Background())
    {
        // The call fills the patch count, splat count and ratio through its pointers and returns
        // the counts to list, so those three are set before the first pass of the loop.
        for (int iCount : pBackground->GetRenderedSplatNum(&iPatch, &iSplat, &fSplatRatio))
        {
            // The longest int, "-2147483648", needs 11 characters; with the blank and the
            // terminating zero that makes 13, so 16 are enough.
            char szCount[16];
            std::snprintf(szCount, sizeof(szCount), "%d ", iCount);
            strInfo += szCount;
            // Stops once the text is full instead of formatting counts that would be cut off
            // anyway. With counts of "12 " it holds 258 characters after 86 of them, and the 87th
            // takes it to 261 and ends the loop.
            if (strInfo.size() >= c_uSplatTextSize - 1)
                break;
        }
        // Cuts to 259 characters, which can split the last number: in that example only the "1" of
        // the 87th count remains.
        if (strInfo.size() > c_uSplatTextSize - 1)
            strInfo.resize(c_uSplatTextSize - 1);
    }
    // As in GlobalPositionToMapInfo, "N" gives the string away to the tuple. The ratio is widened
    // because "f" in a build format takes a double.
    return Py_BuildValue("(iifN)", iPatch, iSplat, double(fSplatRatio), Py_BuildCodePageString(strInfo));
}

PyObject* backgroundGetRenderedGraphicThingInstanceNum(PyObject*, PyObject*)
{
    DWORD dwGraphicThingInstanceNum = 0;
    DWORD dwCRCNum = 0;
    // Both numbers start at 0 and are filled through the pointers, so without a background the
    // answer is (0, 0).
    if (CPythonBackground* pBackground = Background())
        pBackground->GetRenderedGraphicThingInstanceNum(&dwGraphicThingInstanceNum, &dwCRCNum);
    return Py_BuildValue("(ii)", int(dwGraphicThingInstanceNum), int(dwCRCNum));
}

PyObject* backgroundSelectViewDistanceNum(PyObject*, PyObject* poArgs)
{
    int iNum = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iNum))
        return Py_BadArgument();
    // The number is one of the DISTANCE constants registered below, 0 to 4.
    if (CPythonBackground* pBackground = Background())
        pBackground->SelectViewDistanceNum(iNum);
    return Py_BuildNone();
}

PyObject* backgroundSetViewDistanceSet(PyObject*, PyObject* poArgs)
{
    int iNum = 0;
    float fFarClip = 0.0f;
    if (!PyTuple_GetInteger(poArgs, 0, &iNum) || !PyTuple_GetFloat(poArgs, 1, &fFarClip))
        return Py_BadArgument();
    // Only the far clip is given for a set; fog and sky box scale are no script arguments, since
    // SViewDistanceSet derives them from it.
    if (CPythonBackground* pBackground = Background())
        pBackground->SetViewDistanceSet(iNum, fFarClip);
    return Py_BuildNone();
}

PyObject* backgroundGetFarClip(PyObject*, PyObject*)
{
    CPythonBackground* pBackground = Background();
    // The default equals the far clip that GetDistanceSetInfo answers without a background, so the
    // two rows agree; change them together.
    return PyFloat_FromDouble(pBackground ? double(pBackground->GetFarClip()) : 50000.0);
}

PyObject* backgroundGetDistanceSetInfo(PyObject*, PyObject*)
{
    // These values are the whole answer when there is no background: set 4, fog from 10,000 to
    // 15,000 and a far clip of 50,000. Otherwise the call below gets pointers to them.
    int iNum = DISTANCE4;
    float fStart = 10000.0f;
    float fEnd = 15000.0f;
    float fFarClip = 50000.0f;
    if (CPythonBackground* pBackground = Background())
        pBackground->GetDistanceSetInfo(&iNum, &fStart, &fEnd, &fFarClip);
    return Py_BuildValue("(ifff)", iNum, double(fStart), double(fEnd), double(fFarClip));
}

PyObject* backgroundSetBGLoading(PyObject*, PyObject* poArgs)
{
    bool isLoading = false;
    if (!PyTuple_GetBoolean(poArgs, 0, &isLoading))
        return Py_BadArgument();
    return Py_BuildNone();
}

PyObject* backgroundSetRenderSort(PyObject*, PyObject* poArgs)
{
    int iSort = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSort))
        return Py_BadArgument();
    // The matching script constants are DISTANCE_SORT, 0, and TEXTURE_SORT, 1.
    if (CPythonBackground* pBackground = Background())
        pBackground->SetTerrainRenderSort(iSort);
    return Py_BuildNone();
}

PyObject* backgroundSetTransparentTree(PyObject*, PyObject* poArgs)
{
    int iTransparent = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iTransparent))
        return Py_BadArgument();
    // Any non-zero number counts as on, negative ones included.
    if (CPythonBackground* pBackground = Background())
        pBackground->SetTransparentTree(iTransparent != 0);
    return Py_BuildNone();
}

PyObject* backgroundSetXMasTree(PyObject*, PyObject* poArgs)
{
    int iLevel = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iLevel))
        return Py_BadArgument();
    // The level is passed on unchecked, 0 and negative numbers included.
    if (CPythonBackground* pBackground = Background())
        pBackground->SetXMasTree(iLevel);
    return Py_BuildNone();
}

PyObject* backgroundRegisterDungeonMapName(PyObject*, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BadArgument();
    // strName ends with this function, so the pointer is good only during the call and the text
    // has to be copied to be kept.
    if (CPythonBackground* pBackground = Background())
        pBackground->RegisterDungeonMapName(strName.c_str());
    return Py_BuildNone();
}

// Takes map units rather than full positions: (4693, 9642) warps to (469300, 964200). Because of
// the wrap, 42949673 becomes 4 and not 4294967300.
PyObject* backgroundWarpTest(PyObject*, PyObject* poArgs)
{
    DWORD dwX = 0;
    DWORD dwY = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwX) || !PyTuple_GetInteger(poArgs, 1, &dwY))
        return Py_BadArgument();
    // In units of 100, wrapping at 32 bits as the positions do.
    if (CPythonBackground* pBackground = Background())
        pBackground->Warp(dwX * 100u, dwY * 100u);
    return Py_BuildNone();
}

// The names scripts see, each with its handler. Python keeps pointers into this table, so it needs
// static storage, and the null row must stay last because it ends the walk. With METH_VARARGS
// every handler receives a tuple; those that never look at it accept and ignore surplus arguments.
PyMethodDef s_backgroundModuleMethods[] = {
    {"IsSoftwareTiling", backgroundIsSoftwareTiling, METH_VARARGS, nullptr},
    {"EnableSoftwareTiling", backgroundEnableSoftwareTiling, METH_VARARGS, nullptr},
    {"EnableSnow", backgroundEnableSnow, METH_VARARGS, nullptr},
    {"GlobalPositionToLocalPosition", backgroundGlobalPositionToLocalPosition, METH_VARARGS, nullptr},
    {"GlobalPositionToMapInfo", backgroundGlobalPositionToMapInfo, METH_VARARGS, nullptr},
    {"GetRenderShadowTime", backgroundGetRenderShadowTime, METH_VARARGS, nullptr},
    {"LoadMap", backgroundLoadMap, METH_VARARGS, nullptr},
    {"Destroy", backgroundDestroy, METH_VARARGS, nullptr},
    {"RegisterEnvironmentData", backgroundRegisterEnvironmentData, METH_VARARGS, nullptr},
    {"SetEnvironmentData", backgroundSetEnvironmentData, METH_VARARGS, nullptr},
    {"GetCurrentMapName", backgroundGetCurrentMapName, METH_VARARGS, nullptr},
    {"GetPickingPoint", backgroundGetPickingPoint, METH_VARARGS, nullptr},
    {"BeginEnvironment", backgroundBeginEnvironment, METH_VARARGS, nullptr},
    {"EndEnvironment", backgroundEndEnvironment, METH_VARARGS, nullptr},
    {"SetCharacterDirLight", RunStep<&CPythonBackground::SetCharacterDirLight>, METH_VARARGS, nullptr},
    {"SetBackgroundDirLight", RunStep<&CPythonBackground::SetBackgroundDirLight>, METH_VARARGS, nullptr},
    {"Initialize", backgroundInitialize, METH_VARARGS, nullptr},
    {"Update", backgroundUpdate, METH_VARARGS, nullptr},
    {"Render", RunStep<&CPythonBackground::Render>, METH_VARARGS, nullptr},
    {"RenderPCBlocker", RunStep<&CPythonBackground::RenderPCBlocker>, METH_VARARGS, nullptr},
    {"RenderCollision", RunStep<&CPythonBackground::RenderCollision>, METH_VARARGS, nullptr},
    {"RenderSky", RunStep<&CPythonBackground::RenderSky>, METH_VARARGS, nullptr},
    {"RenderCloud", RunStep<&CPythonBackground::RenderCloud>, METH_VARARGS, nullptr},
    {"RenderWater", RunStep<&CPythonBackground::RenderWater>, METH_VARARGS, nullptr},
    {"RenderEffect", RunStep<&CPythonBackground::RenderEffect>, METH_VARARGS, nullptr},
    {"RenderBeforeLensFlare", RunStep<&CPythonBackground::RenderBeforeLensFlare>, METH_VARARGS, nullptr},
    {"RenderAfterLensFlare", RunStep<&CPythonBackground::RenderAfterLensFlare>, METH_VARARGS, nullptr},
    {"RenderCharacterShadowToTexture", RunStep<&CPythonBackground::RenderCharacterShadowToTexture>, METH_VARARGS,
     nullptr},
    {"RenderDungeon", backgroundRenderDungeon, METH_VARARGS, nullptr},
    {"GetHeight", backgroundGetHeight, METH_VARARGS, nullptr},
    {"SetShadowLevel", backgroundSetShadowLevel, METH_VARARGS, nullptr},
    {"SetVisiblePart", backgroundSetVisiblePart, METH_VARARGS, nullptr},
    {"GetShadowMapColor", backgroundGetShadowMapColor, METH_VARARGS, nullptr},
    {"SetSplatLimit", backgroundSetSplatLimit, METH_VARARGS, nullptr},
    {"GetRenderedSplatNum", backgroundGetRenderedSplatNum, METH_VARARGS, nullptr},
    {"GetRenderedGraphicThingInstanceNum", backgroundGetRenderedGraphicThingInstanceNum, METH_VARARGS, nullptr},
    {"SelectViewDistanceNum", backgroundSelectViewDistanceNum, METH_VARARGS, nullptr},
    {"SetViewDistanceSet", backgroundSetViewDistanceSet, METH_VARARGS, nullptr},
    {"GetFarClip", backgroundGetFarClip, METH_VARARGS, nullptr},
    {"GetDistanceSetInfo", backgroundGetDistanceSetInfo, METH_VARARGS, nullptr},
    {"SetBGLoading", backgroundSetBGLoading, METH_VARARGS, nullptr},
    {"SetRenderSort", backgroundSetRenderSort, METH_VARARGS, nullptr},
    {"SetTransparentTree", backgroundSetTransparentTree, METH_VARARGS, nullptr},
    {"SetXMasTree", backgroundSetXMasTree, METH_VARARGS, nullptr},
    {"RegisterDungeonMapName", backgroundRegisterDungeonMapName, METH_VARARGS, nullptr},
    {"VisibleGuildArea", RunStep<&CPythonBackground::VisibleGuildArea>, METH_VARARGS, nullptr},
    {"DisableGuildArea", RunStep<&CPythonBackground::DisableGuildArea>, METH_VARARGS, nullptr},
    {"WarpTest", backgroundWarpTest, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The size is written out and has to match the rows: one row too many does not compile, but one
// too few leaves an empty entry at the end. Most values come from the enums and follow them; the
// sky render modes and the two sort orders are plain numbers and have to be kept in step by hand.
constexpr std::array<SPythonIntConstant, 25> c_aBackgroundModuleConstants = {{
    {"PART_TERRAIN", CMapOutdoor::PART_TERRAIN},
    {"PART_OBJECT", CMapOutdoor::PART_OBJECT},
    {"PART_CLOUD", CMapOutdoor::PART_CLOUD},
    {"PART_WATER", CMapOutdoor::PART_WATER},
    {"PART_TREE", CMapOutdoor::PART_TREE},
    {"PART_SKY", CMapOutdoor::PART_SKY},
    {"SKY_RENDER_MODE_DEFAULT", 0},
    {"SKY_RENDER_MODE_DIFFUSE", 1},
    {"SKY_RENDER_MODE_TEXTURE", 2},
    {"SKY_RENDER_MODE_MODULATE", 3},
    {"SKY_RENDER_MODE_MODULATE2X", 4},
    {"SKY_RENDER_MODE_MODULATE4X", 5},
    {"SHADOW_NONE", SHADOW_NONE},
    {"SHADOW_GROUND", SHADOW_GROUND},
    {"SHADOW_GROUND_AND_SOLO", SHADOW_GROUND_AND_SOLO},
    {"SHADOW_ALL", SHADOW_ALL},
    {"SHADOW_ALL_HIGH", SHADOW_ALL_HIGH},
    {"SHADOW_ALL_MAX", SHADOW_ALL_MAX},
    {"DISTANCE0", DISTANCE0},
    {"DISTANCE1", DISTANCE1},
    {"DISTANCE2", DISTANCE2},
    {"DISTANCE3", DISTANCE3},
    {"DISTANCE4", DISTANCE4},
    {"DISTANCE_SORT", 0},
    {"TEXTURE_SORT", 1},
}};
} // namespace

// Registers the table and the constants under the name scripts import and passes on whether that
// succeeded.
bool initbackground()
{
    return python::RegisterModule({"background", s_backgroundModuleMethods, c_aBackgroundModuleConstants});
}
