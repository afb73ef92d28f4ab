/*
 * Lets Python scripts read and change the client settings held by the CPythonSystem singleton.
 * Each wrapper unpacks its arguments from the tuple, calls the singleton and packs the result into
 * a Python value; no setting is kept here. A missing or unreadable argument returns through
 * Py_BuildException before the singleton is changed. The two tables near the end bind script names
 * to the wrappers and window constants, and initsystemSetting registers both under one module
 * name.
 */
#include "foundation/config/SystemSettingModule.h"

#include "foundation/config/PythonSystem.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

#include <array>

namespace
{
CPythonSystem& System()
{
    return CPythonSystem::Instance();
}

// Flags reach the scripts as the integers 1 and 0, not as Python booleans.
PyObject* BuildFlag(bool bFlag)
{
    return Py_BuildValue("i", bFlag ? 1 : 0);
}

// Reads the integer arguments from the first on; false when any is missing.
template <size_t N>
bool GetIntegers(PyObject* poArgs, std::array<int, N>* pValues)
{
    // The array's size sets how many arguments are required; extra ones are ignored. On failure
    // the values read so far stay in the array, so callers must not use it after false.
    for (size_t i = 0; i < N; ++i)
        if (!PyTuple_GetInteger(poArgs, int(i), &(*pValues)[i]))
            return false;
    return true;
}

// A setter of one integer argument.
template <void (CPythonSystem::*Set)(int)>
PyObject* SetIntegerFlag(PyObject* poSelf, PyObject* poArgs)
{
    int iFlag = 0;
    // The argument is read before the setter runs, so a bad call leaves the flag as it was. The
    // integer is passed on unchanged, not reduced to 0 or 1.
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BuildException();
    (System().*Set)(iFlag);
    return Py_BuildNone();
}

// The getter is a template argument, so each flag gets a plain function of its own that fits the
// method table. A new flag needs only a table entry, not another wrapper.
template <bool (CPythonSystem::*Is)() const>
PyObject* GetFlag(PyObject* poSelf, PyObject* poArgs)
{
    return BuildFlag((System().*Is)());
}

PyObject* systemGetWidth(PyObject* poSelf, PyObject* poArgs)
{
    // The "i" format takes a C int from the variable arguments, hence the explicit conversion.
    return Py_BuildValue("i", int(System().GetWidth()));
}

PyObject* systemGetHeight(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildValue("i", int(System().GetHeight()));
}

PyObject* systemSetInterfaceHandler(PyObject* poSelf, PyObject* poArgs)
{
    PyObject* poHandler = nullptr;
    if (!PyTuple_GetObject(poArgs, 0, &poHandler))
        return Py_BuildException();
    // The object is handed over as it came from the tuple; no reference is taken here.
    System().SetInterfaceHandler(poHandler);
    return Py_BuildNone();
}

PyObject* systemDestroyInterfaceHandler(PyObject* poSelf, PyObject* poArgs)
{
    System().DestroyInterfaceHandler();
    return Py_BuildNone();
}

// Reserving background loads with an empty list of names has no effect.
PyObject* systemReserveResource(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildNone();
}

PyObject* systemisInterfaceConfig(PyObject* poSelf, PyObject* poArgs)
{
    return BuildFlag(System().IsInterfaceConfig());
}

PyObject* systemSaveWindowStatus(PyObject* poSelf, PyObject* poArgs)
{
    std::array<int, 6> values{};
    if (!GetIntegers(poArgs, &values))
        return Py_BuildException();
    // The first argument picks the window and the other five fill its status, in the same order in
    // which GetWindowStatus returns them.
    System().SaveWindowStatus(values[0], {values[1], values[2], values[3], values[4], values[5]});
    return Py_BuildNone();
}

PyObject* systemGetWindowStatus(PyObject* poSelf, PyObject* poArgs)
{
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex))
        return Py_BuildException();
    // A null status gives the script None instead of a tuple, so scripts must test the result
    // before unpacking it.
    const CPythonSystem::SWindowStatus* pStatus = System().GetWindowStatusReference(iIndex);
    if (!pStatus)
        return Py_BuildNone();
    const CPythonSystem::SWindowStatus& s = *pStatus;
    return Py_BuildValue("(iiiii)", s[0], s[1], s[2], s[3], s[4]);
}

PyObject* systemGetResolutionCount(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildValue("i", System().GetResolutionCount());
}

PyObject* systemGetFrequencyCount(PyObject* poSelf, PyObject* poArgs)
{
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex))
        return Py_BuildException();
    // Rates are counted per resolution: the index is one that GetResolution accepts, and the count
    // bounds the second argument of GetFrequency.
    return Py_BuildValue("i", System().GetFrequencyCount(iIndex));
}

PyObject* systemGetCurrentResolution(PyObject* poSelf, PyObject* poArgs)
{
    // This reports the width, height and colour depth stored in the configuration, whereas
    // GetWidth and GetHeight ask the singleton through their own getters.
    const CPythonSystem::SConfig& c = System().GetConfig();
    return Py_BuildValue("(iii)", int(c.dwWidth), int(c.dwHeight), int(c.dwBPP));
}

PyObject* systemGetResolution(PyObject* poSelf, PyObject* poArgs)
{
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex))
        return Py_BuildException();
    DWORD dwWidth = 0, dwHeight = 0, dwBPP = 0;
    // An index without a resolution yields three zeros, so the script can unpack three values in
    // either case.
    if (!System().GetResolution(iIndex, &dwWidth, &dwHeight, &dwBPP))
        return Py_BuildValue("(iii)", 0, 0, 0);
    return Py_BuildValue("(iii)", int(dwWidth), int(dwHeight), int(dwBPP));
}

PyObject* systemGetFrequency(PyObject* poSelf, PyObject* poArgs)
{
    // The resolution index comes first, then the rate index within that resolution. A pair that is
    // not found gives 0.
    std::array<int, 2> indices{};
    if (!GetIntegers(poArgs, &indices))
        return Py_BuildException();
    DWORD dwFrequency = 0;
    if (!System().GetResolutionFrequency(indices[0], indices[1], &dwFrequency))
        return Py_BuildValue("i", 0);
    return Py_BuildValue("i", int(dwFrequency));
}

PyObject* systemApplyConfig(PyObject* poSelf, PyObject* poArgs)
{
    System().ApplyConfig();
    return Py_BuildNone();
}

// Resolution index, rate index, software cursor, (unused), object culling, music volume (signed 8-bit), sound
// volume, gamma index, visibility.
PyObject* systemSetConfig(PyObject* poSelf, PyObject* poArgs)
{
    std::array<int, 9> v{};
    if (!GetIntegers(poArgs, &v))
        return Py_BuildException();

    CPythonSystem& system = System();
    // The changes are made on a copy that starts from the current configuration. Fields without an
    // argument keep their values, and an early return below leaves the live settings untouched.
    CPythonSystem::SConfig c = system.GetConfig();
    if (!system.GetResolution(v[0], &c.dwWidth, &c.dwHeight, &c.dwBPP))
        return Py_BuildNone();
    // The rate index only has meaning within the resolution chosen by v[0]. If either lookup fails
    // the script still gets None, the same result as on success, and nothing is changed.
    if (!system.GetResolutionFrequency(v[0], v[1], &c.dwFrequency))
        return Py_BuildNone();
    c.bSoftwareCursor = v[2] != 0;
    c.bObjectCulling = v[4] != 0;
    // The narrowing keeps the low eight bits as a signed number: 100 stays 100.0, while 200
    // becomes -56.0.
    c.fMusicVolume = float(static_cast<int8_t>(v[5]));
    // Only the low eight bits are kept, so the range is 0 to 255 and 256 would become 0.
    c.bySoundVolume = BYTE(v[6]);
    c.iGamma = v[7];
    c.iDistance = v[8];
    // The whole set is handed over in one call. ApplyConfig and SaveConfig are separate script
    // calls and are not made from here.
    system.SetConfig(c);
    return Py_BuildNone();
}

PyObject* systemSaveConfig(PyObject* poSelf, PyObject* poArgs)
{
    return BuildFlag(System().SaveConfig());
}

PyObject* systemGetConfig(PyObject* poSelf, PyObject* poArgs)
{
    CPythonSystem& system = System();
    const CPythonSystem::SConfig& c = system.GetConfig();
    // The configuration stores actual sizes and rates, while the option screens work with list
    // positions, so both are looked up again here. The rate is searched within the resolution just
    // found, which fixes the order of the two calls.
    const int iResolution = system.FindResolutionIndex(c.dwWidth, c.dwHeight, c.dwBPP);
    const int iFrequency = system.FindFrequencyIndex(iResolution, c.dwFrequency);
    // Eight values are returned, but SetConfig takes nine: its unused fourth argument has no place
    // here. Object culling is therefore item 3 of this tuple and argument 4 there, and the items
    // after it are shifted likewise.
    return Py_BuildValue("(iiiifiii)", iResolution, iFrequency, c.bSoftwareCursor ? 1 : 0, c.bObjectCulling ? 1 : 0,
                         double(c.fMusicVolume), int(c.bySoundVolume), c.iGamma, c.iDistance);
}

PyObject* systemSetSaveID(PyObject* poSelf, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BuildException();
    std::string strID;
    if (!PyTuple_GetString(poArgs, 1, &strID))
        return Py_BuildException();
    // Both arguments have been read by now, so a call with a flag but no name changes nothing.
    System().SetSaveID(iFlag, strID.c_str());
    return Py_BuildNone();
}

PyObject* systemisSaveID(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildValue("i", System().IsSaveID());
}

PyObject* systemGetSaveID(PyObject* poSelf, PyObject* poArgs)
{
    // The name goes out through the code page conversion, unlike the numeric results built with
    // Py_BuildValue.
    return Py_BuildCodePageString(System().GetSaveID());
}

PyObject* systemGetMusicVolume(PyObject* poSelf, PyObject* poArgs)
{
    // The "f" format expects a double, because a float passed as a variable argument is widened to
    // one.
    return Py_BuildValue("f", double(System().GetMusicVolume()));
}

PyObject* systemGetSoundVolume(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildValue("i", System().GetSoundVolume());
}

PyObject* systemSetMusicVolume(PyObject* poSelf, PyObject* poArgs)
{
    float fVolume = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fVolume))
        return Py_BuildException();
    // The fraction is kept here, unlike in SetConfig, which takes the music volume as a whole
    // number.
    System().SetMusicVolume(fVolume);
    return Py_BuildNone();
}

PyObject* systemSetSoundVolumef(PyObject* poSelf, PyObject* poArgs)
{
    float fVolume = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fVolume))
        return Py_BuildException();
    System().SetSoundVolumef(fVolume);
    return Py_BuildNone();
}

PyObject* systemGetShadowLevel(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildValue("i", System().GetShadowLevel());
}

PyObject* systemSetShadowLevel(PyObject* poSelf, PyObject* poArgs)
{
    int iLevel = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iLevel))
        return Py_BuildException();
    // Zero and negative levels are ignored without an error. The test also keeps a negative number
    // from turning into a huge unsigned one: -1 would become 4294967295.
    if (iLevel > 0)
        System().SetShadowLevel(unsigned(iLevel));
    return Py_BuildNone();
}

// The strings are the names scripts call, so renaming one breaks its callers. The null entry marks
// the end of the table, and new entries must go above it.
PyMethodDef s_systemSettingModuleMethods[] = {
    {"GetWidth", systemGetWidth, METH_VARARGS, nullptr},
    {"GetHeight", systemGetHeight, METH_VARARGS, nullptr},
    {"SetInterfaceHandler", systemSetInterfaceHandler, METH_VARARGS, nullptr},
    {"DestroyInterfaceHandler", systemDestroyInterfaceHandler, METH_VARARGS, nullptr},
    {"ReserveResource", systemReserveResource, METH_VARARGS, nullptr},
    {"isInterfaceConfig", systemisInterfaceConfig, METH_VARARGS, nullptr},
    {"SaveWindowStatus", systemSaveWindowStatus, METH_VARARGS, nullptr},
    {"GetWindowStatus", systemGetWindowStatus, METH_VARARGS, nullptr},
    {"GetResolutionCount", systemGetResolutionCount, METH_VARARGS, nullptr},
    {"GetFrequencyCount", systemGetFrequencyCount, METH_VARARGS, nullptr},
    {"GetCurrentResolution", systemGetCurrentResolution, METH_VARARGS, nullptr},
    {"GetResolution", systemGetResolution, METH_VARARGS, nullptr},
    {"GetFrequency", systemGetFrequency, METH_VARARGS, nullptr},
    {"ApplyConfig", systemApplyConfig, METH_VARARGS, nullptr},
    {"SetConfig", systemSetConfig, METH_VARARGS, nullptr},
    {"SaveConfig", systemSaveConfig, METH_VARARGS, nullptr},
    {"GetConfig", systemGetConfig, METH_VARARGS, nullptr},
    {"SetSaveID", systemSetSaveID, METH_VARARGS, nullptr},
    {"isSaveID", systemisSaveID, METH_VARARGS, nullptr},
    {"GetSaveID", systemGetSaveID, METH_VARARGS, nullptr},
    {"GetMusicVolume", systemGetMusicVolume, METH_VARARGS, nullptr},
    {"GetSoundVolume", systemGetSoundVolume, METH_VARARGS, nullptr},
    {"SetMusicVolume", systemSetMusicVolume, METH_VARARGS, nullptr},
    {"SetSoundVolumef", systemSetSoundVolumef, METH_VARARGS, nullptr},
    {"IsSoftwareCursor", GetFlag<&CPythonSystem::IsSoftwareCursor>, METH_VARARGS, nullptr},
    {"SetViewChatFlag", SetIntegerFlag<&CPythonSystem::SetViewChatFlag>, METH_VARARGS, nullptr},
    {"IsViewChat", GetFlag<&CPythonSystem::IsViewChat>, METH_VARARGS, nullptr},
    {"SetAlwaysShowNameFlag", SetIntegerFlag<&CPythonSystem::SetAlwaysShowNameFlag>, METH_VARARGS, nullptr},
    {"IsAlwaysShowName", GetFlag<&CPythonSystem::IsAlwaysShowName>, METH_VARARGS, nullptr},
    {"SetShowDamageFlag", SetIntegerFlag<&CPythonSystem::SetShowDamageFlag>, METH_VARARGS, nullptr},
    {"IsShowDamage", GetFlag<&CPythonSystem::IsShowDamage>, METH_VARARGS, nullptr},
    {"SetShowSalesTextFlag", SetIntegerFlag<&CPythonSystem::SetShowSalesTextFlag>, METH_VARARGS, nullptr},
    {"IsShowSalesText", GetFlag<&CPythonSystem::IsShowSalesText>, METH_VARARGS, nullptr},
    {"GetShadowLevel", systemGetShadowLevel, METH_VARARGS, nullptr},
    {"SetShadowLevel", systemSetShadowLevel, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The values come straight from the CPythonSystem enumeration, so scripts using these names follow
// it if its numbering changes.
constexpr SPythonIntConstant c_constants[] = {
    {"WINDOW_STATUS", CPythonSystem::WINDOW_STATUS},   {"WINDOW_INVENTORY", CPythonSystem::WINDOW_INVENTORY},
    {"WINDOW_ABILITY", CPythonSystem::WINDOW_ABILITY}, {"WINDOW_SOCIETY", CPythonSystem::WINDOW_SOCIETY},
    {"WINDOW_JOURNAL", CPythonSystem::WINDOW_JOURNAL}, {"WINDOW_COMMAND", CPythonSystem::WINDOW_COMMAND},
    {"WINDOW_QUICK", CPythonSystem::WINDOW_QUICK},     {"WINDOW_GAUGE", CPythonSystem::WINDOW_GAUGE},
    {"WINDOW_MINIMAP", CPythonSystem::WINDOW_MINIMAP}, {"WINDOW_CHAT", CPythonSystem::WINDOW_CHAT},
};
} // namespace

// The result of the registration is passed on to the caller.
bool initsystemSetting()
{
    return python::RegisterModule({"systemSetting", s_systemSettingModuleMethods, c_constants});
}
