// Module app: feature switches, fonts and symbols, connection data, turning angles, the web page and the logo movie.
#include "actors/parts/WeaponSpecular.h"
#include "app/module/AppModule.h"
#include "app/module/AppModuleApplication.h"
#include "foundation/guildmark/GuildMarkManager.h"
#include "foundation/locale/FeatureSwitches.h"
#include "foundation/locale/GuildSymbol.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "graphics/font/DefaultFont.h"
#include "world/math/GameUtil.h"

#include <algorithm>
#include <string>

namespace
{
using app_module::Application;

// The script gives seconds and the switch holds milliseconds: 5.0 is stored as 5000, 0.25 as 250.
PyObject* appSetTextTailLivingTime(PyObject*, PyObject* poArgs)
{
    float fSeconds = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fSeconds))
        return Py_BuildException();
    // A script's value may be negative, huge or NaN: clamp before converting.
    const double dMilliseconds = double(fSeconds) * 1000.0;
    // NaN fails the comparison with 0 and so gives 0, as a negative value does. 4294967295 is the
    // largest DWORD: 5000000 seconds would be 5000000000 ms and is cut to it. Converting an
    // out-of-range value would be undefined. The sum is done in double because float cannot hold
    // 4294967295 exactly and would round it up, out of range.
    GameFeatureSwitches().dwTextTailLivingTime = dMilliseconds > 0.0 ? DWORD(std::min(dMilliseconds, 4294967295.0)) : 0;
    return Py_BuildNone();
}

// A flag argument stored in one switch.
PyObject* SetFlag(PyObject* poArgs, bool SGameFeatureSwitches::*pMember)
{
    // Read as an int first, so the switch keeps its old value when the argument is bad.
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BuildException();
    // The member pointer picks the switch, so one function serves several handlers. Any nonzero
    // number turns it on, -1 as well as 1.
    GameFeatureSwitches().*pMember = iFlag != 0;
    return Py_BuildNone();
}

// Names only the switch; SetFlag reads the argument and stores it. A new bool switch needs a
// handler like this one and a row in the table.
PyObject* appSetHairColorEnable(PyObject*, PyObject* poArgs)
{
    return SetFlag(poArgs, &SGameFeatureSwitches::isHairColorEnable);
}

PyObject* appSetArmorSpecularEnable(PyObject*, PyObject* poArgs)
{
    return SetFlag(poArgs, &SGameFeatureSwitches::isArmorSpecularEnable);
}

// The actors keep this one.
PyObject* appSetWeaponSpecularEnable(PyObject*, PyObject* poArgs)
{
    // SetFlag cannot be used here because it writes only to members of SGameFeatureSwitches. The
    // reading of the flag is the same: nonzero is on.
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BuildException();
    SetWeaponSpecularEnable(iFlag != 0);
    return Py_BuildNone();
}

PyObject* appSetSkillEffectUpgradeEnable(PyObject*, PyObject* poArgs)
{
    return SetFlag(poArgs, &SGameFeatureSwitches::isSkillEffectUpgradeEnable);
}

// Stores a number, not a flag, so it does not go through SetFlag. The value is kept as given,
// negative or large, and its readers have to cope with that.
PyObject* appSetTwoHandedWeaponAttSpeedDecreaseValue(PyObject*, PyObject* poArgs)
{
    int iValue = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iValue))
        return Py_BuildException();
    GameFeatureSwitches().iTwoHandedWeaponAttSpeedDecreaseValue = iValue;
    return Py_BuildNone();
}

PyObject* appSetRideHorseEnable(PyObject*, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BuildException();
    return Py_BuildNone();
}

// Needs no application, so a script can set the name before one exists.
PyObject* appSetDefaultFontName(PyObject*, PyObject* poArgs)
{
    std::string strFontName;
    if (!PyTuple_GetString(poArgs, 0, &strFontName))
        return Py_BuildException();
    SetDefaultFontName(strFontName.c_str());
    return Py_BuildNone();
}

// Like the font name, the path goes to a free function and does not depend on the application.
PyObject* appSetGuildSymbolPath(PyObject*, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildException();
    SetGuildSymbolPath(strName.c_str());
    return Py_BuildNone();
}

// The page files' prefix: the path without its ".tga".
PyObject* appSetGuildMarkPath(PyObject*, PyObject* poArgs)
{
    std::string strPath;
    if (!PyTuple_GetString(poArgs, 0, &strPath))
        return Py_BuildException();
    // Cuts at the first ".tga": "mark/a.tga" becomes "mark/a". Without one, find gives npos and
    // substr keeps the whole string. The search is case-sensitive, so "a.TGA" stays whole.
    strPath = strPath.substr(0, strPath.find(".tga"));
    // Measured after the cut, so the ending does not count. 255 characters pass; 256 are logged
    // and the old prefix stays, while the script gets None and no exception.
    if (strPath.size() > 255)
    {
        TraceError("app.SetGuildMarkPath - the path is longer than 255 characters");
        return Py_BuildNone();
    }
    // Without a manager the path is dropped, not kept for later, so the manager has to exist
    // before the script makes this call.
    if (CGuildMarkManager* pManager = CGuildMarkManager::InstancePtr())
        pManager->SetMarkPathPrefix(strPath.c_str());
    return Py_BuildNone();
}

// Address and port are both read before either is handed over, so a bad port cannot leave a new
// address with an old port.
PyObject* appSetConnectData(PyObject*, PyObject* poArgs)
{
    std::string strIP;
    int iPort = 0;
    if (!PyTuple_GetString(poArgs, 0, &strIP) || !PyTuple_GetInteger(poArgs, 1, &iPort))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetConnectData(strIP.c_str(), iPort);
    return Py_BuildNone();
}

PyObject* appGetConnectData(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    std::string strIP;
    int iPort = 0;
    pApp->GetConnectData(strIP, iPort);
    // "N" hands the string's reference to the tuple. "O" would add another reference and leak the
    // string on every call. The string is built by hand because it is in a code page, while "s"
    // would read it as UTF-8.
    return Py_BuildValue("Ni", Py_BuildCodePageString(strIP), iPort);
}

// (left, top, right, bottom) at that position of the arguments.
bool GetRectArgument(PyObject* poArgs, int iPos, RECT* pRect)
{
    PyObject* poRect = nullptr;
    // The order matters: the size is asked only once the object is known to be a tuple. A list is
    // refused, as is a tuple of fewer than four; items past the fourth are ignored.
    if (!PyTuple_GetObject(poArgs, iPos, &poRect) || !PyTuple_Check(poRect) || PyTuple_Size(poRect) < 4)
        return false;
    // The four numbers are collected here first, so a bad one leaves the caller's rectangle
    // untouched.
    int aValue[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!PyTuple_GetInteger(poRect, i, &aValue[i]))
            return false;
    *pRect = {aValue[0], aValue[1], aValue[2], aValue[3]};
    return true;
}

PyObject* appIsWebPageMode(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    return pApp ? Py_BuildValue("i", pApp->IsWebPageMode() ? 1 : 0) : nullptr;
}

// Expects the address, then the rectangle as one nested tuple: (url, (left, top, right, bottom)).
// Four loose numbers after the address are refused.
PyObject* appShowWebPage(PyObject*, PyObject* poArgs)
{
    std::string strURL;
    RECT rcWebPage{};
    if (!PyTuple_GetString(poArgs, 0, &strURL) || !GetRectArgument(poArgs, 1, &rcWebPage))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->ShowWebPage(strURL.c_str(), rcWebPage);
    return Py_BuildNone();
}

// The rectangle is the first argument here, not the second as in appShowWebPage.
PyObject* appMoveWebPage(PyObject*, PyObject* poArgs)
{
    RECT rcWebPage{};
    if (!GetRectArgument(poArgs, 0, &rcWebPage))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->MoveWebPage(rcWebPage);
    return Py_BuildNone();
}

// Reads no arguments and gives None; only a missing application makes it fail.
PyObject* appHideWebPage(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->HideWebPage();
    return Py_BuildNone();
}

PyObject* appOnLogoOpen(PyObject*, PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->GetMovieMan().PlayLogo(strFileName.c_str());
    // The 1 is fixed and does not depend on PlayLogo, so a script cannot learn from it whether the
    // movie started.
    return Py_BuildValue("i", 1);
}

// Works on its two arguments alone, without the application. The direction goes back to the script
// as an int, so the script compares it with numbers.
PyObject* appGetRotatingDirection(PyObject*, PyObject* poArgs)
{
    float fFrom = 0.0f;
    float fTo = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fFrom) || !PyTuple_GetFloat(poArgs, 1, &fTo))
        return Py_BuildException();
    return Py_BuildValue("i", GetRotatingDirection(fFrom, fTo));
}

// Also needs no application; the difference comes back as a plain float.
PyObject* appGetDegreeDifference(PyObject*, PyObject* poArgs)
{
    float fa = 0.0f;
    float fb = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fa) || !PyTuple_GetFloat(poArgs, 1, &fb))
        return Py_BuildException();
    return Py_BuildValue("f", GetDegreeDifference(fa, fb));
}

// Gives 0 on every call and touches no movie state; the only logo handler here that acts on the
// movie is appOnLogoOpen.
PyObject* appOnLogoUpdate(PyObject*, PyObject*)
{
    return Py_BuildValue("i", 0);
}

// Serves two names in the table, OnLogoRender and OnLogoClose. Giving one of them real work calls
// for a handler of its own, or the other would do that work too.
PyObject* appOnLogoNothing(PyObject*, PyObject*)
{
    return Py_BuildNone();
}

// Script names and handlers need not match one to one, as the logo rows show. As there is no
// closing null row, the table must be read by its length.
const PyMethodDef c_aAppFeatureMethods[] = {
    {"SetTextTailLivingTime", appSetTextTailLivingTime, METH_VARARGS, nullptr},
    {"SetHairColorEnable", appSetHairColorEnable, METH_VARARGS, nullptr},
    {"SetArmorSpecularEnable", appSetArmorSpecularEnable, METH_VARARGS, nullptr},
    {"SetWeaponSpecularEnable", appSetWeaponSpecularEnable, METH_VARARGS, nullptr},
    {"SetSkillEffectUpgradeEnable", appSetSkillEffectUpgradeEnable, METH_VARARGS, nullptr},
    {"SetTwoHandedWeaponAttSpeedDecreaseValue", appSetTwoHandedWeaponAttSpeedDecreaseValue, METH_VARARGS, nullptr},
    {"SetRideHorseEnable", appSetRideHorseEnable, METH_VARARGS, nullptr},
    {"IsWebPageMode", appIsWebPageMode, METH_VARARGS, nullptr},
    {"ShowWebPage", appShowWebPage, METH_VARARGS, nullptr},
    {"MoveWebPage", appMoveWebPage, METH_VARARGS, nullptr},
    {"HideWebPage", appHideWebPage, METH_VARARGS, nullptr},
    {"SetConnectData", appSetConnectData, METH_VARARGS, nullptr},
    {"GetConnectData", appGetConnectData, METH_VARARGS, nullptr},
    {"GetRotatingDirection", appGetRotatingDirection, METH_VARARGS, nullptr},
    {"GetDegreeDifference", appGetDegreeDifference, METH_VARARGS, nullptr},
    {"SetDefaultFontName", appSetDefaultFontName, METH_VARARGS, nullptr},
    {"SetGuildSymbolPath", appSetGuildSymbolPath, METH_VARARGS, nullptr},
    {"SetGuildMarkPath", appSetGuildMarkPath, METH_VARARGS, nullptr},
    {"OnLogoUpdate", appOnLogoUpdate, METH_VARARGS, nullptr},
    {"OnLogoRender", appOnLogoNothing, METH_VARARGS, nullptr},
    {"OnLogoOpen", appOnLogoOpen, METH_VARARGS, nullptr},
    {"OnLogoClose", appOnLogoNothing, METH_VARARGS, nullptr},
};
} // namespace

namespace app_module
{
// The view has the lifetime of the static table and owns nothing, so callers may keep it.
std::span<const PyMethodDef> FeatureMethods()
{
    return c_aAppFeatureMethods;
}
} // namespace app_module
