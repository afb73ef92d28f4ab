// Module chrmgr: the race table. Rows that change a race act on the selected one and raise without it.
#include "actors/race/RaceData.h"
#include "actors/race/RaceManager.h"
#include "characters/modules/ChrmgrRows.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"

#include <algorithm>
#include <string>

namespace
{
// Null means either that there is no race manager or that it has no selected race; callers treat
// the two alike.
CRaceData* SelectedRace()
{
    CRaceManager* pkRaces = CRaceManager::InstancePtr();
    return pkRaces ? pkRaces->GetSelectedRaceData() : nullptr;
}

// The one place for this error, so that rows going through OnSelectedRace and rows testing the
// race themselves raise the same text.
PyObject* NoSelectedRace()
{
    return Py_BuildException("RaceData has not selected!");
}

// Runs fn on the selected race; without one, the script error.
template <typename F>
PyObject* OnSelectedRace(F&& fn)
{
    // The race is looked up on every call and never kept, so a row follows the latest SelectRace.
    // fn runs at most once and before this function returns, which is why the rows may pass
    // lambdas that capture their locals by reference. What fn returns is dropped.
    CRaceData* pkRace = SelectedRace();
    if (!pkRace)
        return NoSelectedRace();
    fn(*pkRace);
    return Py_BuildNone();
}

// Reads the integers in order; false at the first that is missing or of another kind.
template <typename... T>
bool GetIntegers(PyObject* poArgs, T*... pValues)
{
    // The fold over && runs from left to right, so iPos++ gives each pointer its own argument:
    // three pointers read arguments 0, 1 and 2. It stops at the first failure, and the later
    // pointers are not written. The order of the pointers in a call is therefore the order of the
    // script's arguments.
    int iPos = 0;
    return (PyTuple_GetInteger(poArgs, iPos++, pValues) && ...);
}

// Common body of LoadRaceData and LoadLocalRaceData. The argument is checked before the race, so a
// bad call reports its argument even when no race is selected.
PyObject* LoadRace(PyObject* poArgs, bool isFullPath)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BadArgument();
    CRaceData* pkRace = SelectedRace();
    if (!pkRace)
        return NoSelectedRace();
    // Instance() can be used without a null test because a selected race was found above, and
    // SelectedRace finds one only through an existing manager. When isFullPath is false the name
    // is used exactly as the script gave it.
    if (isFullPath)
        strFileName = CRaceManager::Instance().GetFullPathFileName(strFileName.c_str());
    // A failed load is only written to the log: the script still gets None and cannot notice it.
    // The selected race stays selected.
    if (!pkRace->LoadRaceData(strFileName.c_str()))
        TraceError("Failed to load race data : %s\n", strFileName.c_str());
    return Py_BuildNone();
}

// The motion's thing, or null; the percentage is optional (0) and at most 100.
PyObject* RegisterMotion(PyObject* poArgs, bool isCached)
{
    // Arguments are mode, motion, file name and percentage. Mode and motion are later cut to 16
    // bits, so 65536 would arrive as 0.
    int iMode = 0;
    int iMotion = 0;
    std::string strFileName;
    if (!GetIntegers(poArgs, &iMode, &iMotion) || !PyTuple_GetString(poArgs, 2, &strFileName))
        return Py_BadArgument();
    int iPercentage = 0;
    PyTuple_GetInteger(poArgs, 3, &iPercentage);
    CRaceData* pkRace = SelectedRace();
    if (!pkRace)
        return NoSelectedRace();
    // The file name always goes through the race manager here; there is no local form as in
    // LoadRace. The manager exists at this point because a race was found.
    const std::string strFullName = CRaceManager::Instance().GetFullPathFileName(strFileName.c_str());
    // A negative percentage counts as 0: as a byte it would wrap past 100 and win every draw.
    CGraphicThing* pkThing = pkRace->RegisterMotionData(WORD(iMode), WORD(iMotion), strFullName.c_str(),
                                                        BYTE(std::clamp(iPercentage, 0, 100)));
    // The cached form registers exactly like the plain one and then has the static cache load the
    // file under the name the thing itself reports. Without a thing or a resource manager the
    // caching is skipped, and the registration stands.
    if (isCached && pkThing)
        if (CResourceManager* pkResources = CResourceManager::InstancePtr())
            pkResources->LoadStaticCache(pkThing->GetFileName());
    return Py_BuildNone();
}
} // namespace

namespace chrmgrrows
{
PyObject* SetPathName(PyObject*, PyObject* poArgs)
{
    std::string strPathName;
    if (!PyTuple_GetString(poArgs, 0, &strPathName))
        return Py_BadArgument();
    // Without a race manager the path is dropped and the script still gets None. The other rows
    // that address the manager instead of a selected race behave the same way.
    if (CRaceManager* pkRaces = CRaceManager::InstancePtr())
        pkRaces->SetPathName(strPathName.c_str());
    return Py_BuildNone();
}

PyObject* CreateRace(PyObject*, PyObject* poArgs)
{
    int iRace = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iRace))
        return Py_BadArgument();
    // This row does not look at the current selection, so it works before any race is selected.
    if (CRaceManager* pkRaces = CRaceManager::InstancePtr())
        pkRaces->CreateRace(DWORD(iRace));
    return Py_BuildNone();
}

PyObject* SelectRace(PyObject*, PyObject* poArgs)
{
    int iRace = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iRace))
        return Py_BadArgument();
    // Sets the state that SelectedRace reads. Rows that load or change a race carry no race number
    // of their own, so a script has to select the race before calling them.
    if (CRaceManager* pkRaces = CRaceManager::InstancePtr())
        pkRaces->SelectRace(DWORD(iRace));
    return Py_BuildNone();
}

PyObject* RegisterRaceName(PyObject*, PyObject* poArgs)
{
    int iRace = 0;
    std::string strName;
    if (!PyTuple_GetInteger(poArgs, 0, &iRace) || !PyTuple_GetString(poArgs, 1, &strName))
        return Py_BadArgument();
    // The race is named by its number, so the selection plays no part.
    if (CRaceManager* pkRaces = CRaceManager::InstancePtr())
        pkRaces->RegisterRaceName(DWORD(iRace), strName.c_str());
    return Py_BuildNone();
}

PyObject* RegisterRaceSrcName(PyObject*, PyObject* poArgs)
{
    std::string strName;
    std::string strSrcName;
    if (!PyTuple_GetString(poArgs, 0, &strName) || !PyTuple_GetString(poArgs, 1, &strSrcName))
        return Py_BadArgument();
    // Both arguments are strings: this row goes by the race's name, where RegisterRaceName goes by
    // its number.
    if (CRaceManager* pkRaces = CRaceManager::InstancePtr())
        pkRaces->RegisterRaceSrcName(strName.c_str(), strSrcName.c_str());
    return Py_BuildNone();
}

PyObject* LoadRaceData(PyObject*, PyObject* poArgs)
{
    // The name is first turned into a full path by the race manager.
    return LoadRace(poArgs, true);
}

PyObject* LoadLocalRaceData(PyObject*, PyObject* poArgs)
{
    // Skips the full-path step, so the script has to give a name that can be loaded as it is.
    return LoadRace(poArgs, false);
}

PyObject* SetShapeModel(PyObject*, PyObject* poArgs)
{
    int iShape = 0;
    std::string strModel;
    if (!PyTuple_GetInteger(poArgs, 0, &iShape) || !PyTuple_GetString(poArgs, 1, &strModel))
        return Py_BadArgument();
    // strModel is a local of this row; its pointer holds because the lambda runs before the row
    // returns.
    return OnSelectedRace([&](CRaceData& rkRace) { rkRace.SetShapeModel(DWORD(iShape), strModel.c_str()); });
}

PyObject* AppendShapeSkin(PyObject*, PyObject* poArgs)
{
    int iShape = 0;
    int iPart = 0;
    std::string strSrcSkin;
    std::string strDstSkin;
    if (!GetIntegers(poArgs, &iShape, &iPart) || !PyTuple_GetString(poArgs, 2, &strSrcSkin) ||
        !PyTuple_GetString(poArgs, 3, &strDstSkin))
        return Py_BadArgument();
    // Source skin comes before destination skin, both in the script's arguments and in the call;
    // two strings swapped by mistake would still compile.
    return OnSelectedRace(
        [&](CRaceData& rkRace)
        { rkRace.AppendShapeSkin(DWORD(iShape), DWORD(iPart), strSrcSkin.c_str(), strDstSkin.c_str()); });
}

PyObject* RegisterAttachingBoneName(PyObject*, PyObject* poArgs)
{
    int iPart = 0;
    std::string strBone;
    if (!PyTuple_GetInteger(poArgs, 0, &iPart) || !PyTuple_GetString(poArgs, 1, &strBone))
        return Py_BadArgument();
    return OnSelectedRace([&](CRaceData& rkRace) { rkRace.RegisterAttachingBoneName(DWORD(iPart), strBone.c_str()); });
}

PyObject* RegisterMotionMode(PyObject*, PyObject* poArgs)
{
    int iMode = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iMode))
        return Py_BadArgument();
    // The mode is cut to 16 bits, like in the other motion rows, so the same number names the same
    // mode in all of them.
    return OnSelectedRace([&](CRaceData& rkRace) { rkRace.RegisterMotionMode(WORD(iMode)); });
}

PyObject* RegisterMotionData(PyObject*, PyObject* poArgs)
{
    return RegisterMotion(poArgs, false);
}

PyObject* RegisterCacheMotionData(PyObject*, PyObject* poArgs)
{
    return RegisterMotion(poArgs, true);
}

PyObject* SetMotionRandomWeight(PyObject*, PyObject* poArgs)
{
    int iMode = 0;
    int iMotion = 0;
    int iVariant = 0;
    int iPercentage = 0;
    // All four numbers are required, unlike in RegisterMotion, where the percentage may be left
    // out.
    if (!GetIntegers(poArgs, &iMode, &iMotion, &iVariant, &iPercentage))
        return Py_BadArgument();
    CRaceData* pkRace = SelectedRace();
    if (!pkRace)
        return NoSelectedRace();
    // This row tests the race itself instead of using OnSelectedRace, which would drop the bool
    // returned here. A false answer raises a script error, where a failed LoadRace only writes to
    // the log.
    if (!pkRace->SetMotionRandomWeight(WORD(iMode), WORD(iMotion), WORD(iVariant), BYTE(iPercentage)))
        return Py_BuildException("Failed to SetMotionRandomWeight");
    return Py_BuildNone();
}

PyObject* RegisterNormalAttack(PyObject*, PyObject* poArgs)
{
    int iMode = 0;
    int iMotion = 0;
    if (!GetIntegers(poArgs, &iMode, &iMotion))
        return Py_BadArgument();
    return OnSelectedRace([&](CRaceData& rkRace) { rkRace.RegisterNormalAttack(WORD(iMode), WORD(iMotion)); });
}

PyObject* ReserveComboAttack(PyObject*, PyObject* poArgs)
{
    int iMode = 0;
    int iCount = 0;
    if (!GetIntegers(poArgs, &iMode, &iCount))
        return Py_BadArgument();
    // The combo type is fixed at 0, so this equals ReserveComboAttackNew with type 0.
    return OnSelectedRace([&](CRaceData& rkRace) { rkRace.ReserveComboAttack(WORD(iMode), 0, DWORD(iCount)); });
}

PyObject* RegisterComboAttack(PyObject*, PyObject* poArgs)
{
    int iMode = 0;
    int iIndex = 0;
    int iMotion = 0;
    if (!GetIntegers(poArgs, &iMode, &iIndex, &iMotion))
        return Py_BadArgument();
    // Uses the same fixed combo type 0 as ReserveComboAttack, so the two belong together: a count
    // reserved there is for the combos registered here.
    return OnSelectedRace([&](CRaceData& rkRace)
                          { rkRace.RegisterCombo(WORD(iMode), 0, DWORD(iIndex), WORD(iMotion)); });
}

PyObject* ReserveComboAttackNew(PyObject*, PyObject* poArgs)
{
    int iMode = 0;
    int iComboType = 0;
    int iCount = 0;
    if (!GetIntegers(poArgs, &iMode, &iComboType, &iCount))
        return Py_BadArgument();
    // The script gives the combo type itself; type 0 addresses the same combos as the rows without
    // a type.
    return OnSelectedRace([&](CRaceData& rkRace)
                          { rkRace.ReserveComboAttack(WORD(iMode), WORD(iComboType), DWORD(iCount)); });
}

PyObject* RegisterComboAttackNew(PyObject*, PyObject* poArgs)
{
    int iMode = 0;
    int iComboType = 0;
    int iIndex = 0;
    int iMotion = 0;
    if (!GetIntegers(poArgs, &iMode, &iComboType, &iIndex, &iMotion))
        return Py_BadArgument();
    // Four numbers in the order mode, combo type, index, motion. The type sits between mode and
    // index, so arguments written for RegisterComboAttack cannot simply be extended at the end.
    return OnSelectedRace([&](CRaceData& rkRace)
                          { rkRace.RegisterCombo(WORD(iMode), WORD(iComboType), DWORD(iIndex), WORD(iMotion)); });
}
} // namespace chrmgrrows
