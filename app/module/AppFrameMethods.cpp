// Module app: stages, frame statistics, timing and the flags the scripts keep.
#include "app/module/AppModule.h"
#include "app/module/AppModuleApplication.h"
#include "foundation/base/Random.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"
#include "graphics/base/GraphicBase.h"
#include "models/material/GrannyMaterial.h"
#include "platform/Sleep.h"

#include <array>
#include <string>

namespace
{
using app_module::Application;

// Kept for the scripts: set and read back through the functions below, with no effect on drawing
// in this code.
bool s_isVisibleNotice = false;
bool s_isTestServerFlag = false;
int s_iAccumulationTime = 0;

// The three stage questions have fixed answers: development and test say 0, live says 1. Scripts
// that branch on them always take the live branch.
PyObject* appIsDevStage(PyObject*, PyObject*)
{
    return Py_BuildValue("i", 0);
}

PyObject* appIsTestStage(PyObject*, PyObject*)
{
    return Py_BuildValue("i", 0);
}

PyObject* appIsLiveStage(PyObject*, PyObject*)
{
    return Py_BuildValue("i", 1);
}

// Switches the timing of a named category. "RENDER_GAME" is the one name acted on; another name is
// accepted and ignored, so a misspelt one raises nothing.
PyObject* appEnablePerformanceTime(PyObject*, PyObject* poArgs)
{
    std::string strCategory;
    int iEnable = 0;
    if (!PyTuple_GetString(poArgs, 0, &strCategory) || !PyTuple_GetInteger(poArgs, 1, &iEnable))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    // CPython needs an exception to be set whenever a function returns null, so this return relies
    // on Application() having raised one. The same holds for the other functions here that return
    // null without an application.
    if (!pApp)
        return nullptr;
    if (strCategory == "RENDER_GAME")
        pApp->EnablePerformanceTime(iEnable != 0);
    return Py_BuildNone();
}

PyObject* appSetFrameSkip(PyObject*, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetFrameSkip(iFlag != 0);
    return Py_BuildNone();
}

PyObject* appSetFPS(PyObject*, PyObject* poArgs)
{
    int iFPS = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFPS))
        return Py_BuildException();
    return Py_BuildNone();
}

PyObject* appSleep(PyObject*, PyObject* poArgs)
{
    int iMilliseconds = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iMilliseconds))
        return Py_BuildException();
    // Zero and negative times return at once. The test must come before the cast, because -1 as a
    // DWORD would be 4294967295 milliseconds, about 49 days.
    if (iMilliseconds > 0)
        Sleep(DWORD(iMilliseconds));
    return Py_BuildNone();
}

PyObject* appGetInfo(PyObject*, PyObject* poArgs)
{
    int iInfo = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iInfo))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    std::string strInfo;
    pApp->GetInfo(UINT(iInfo), &strInfo);
    // "N" hands over the new string's reference without adding one; "O" would add another and leak
    // the string on each call. If the string could not be built, the null passes through as a
    // failure.
    return Py_BuildValue("N", Py_BuildCodePageString(strInfo));
}

PyObject* appUpdateGame(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->UpdateGame();
    return Py_BuildNone();
}

PyObject* appRenderGame(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->RenderGame();
    return Py_BuildNone();
}

PyObject* appAbort(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->Abort();
    return Py_BuildNone();
}

PyObject* appGetTime(PyObject*, PyObject*)
{
    CTimer* pTimer = CTimer::InstancePtr();
    // A missing timer gives 0.0 here and raises nothing, unlike the functions that need the
    // application.
    return Py_BuildValue("f", pTimer ? pTimer->GetCurrentSecond() : 0.0f);
}

// Reads one figure of the application.
template <typename F>
PyObject* FromApplication(F fn)
{
    // The callback runs only when there is an application, so it can take a reference and skip the
    // null test. It builds the Python value itself, which lets one getter return an int, another a
    // float and another a pair.
    CPythonApplication* pApp = Application();
    return pApp ? fn(*pApp) : nullptr;
}

PyObject* appGetGlobalTime(PyObject*, PyObject*)
{
    // "i" reads a C int from the variable arguments, where no conversion is done for the caller.
    // The cast makes the passed type fit the format; keep one when adding a getter of another
    // integer type.
    return FromApplication([](CPythonApplication& r) { return Py_BuildValue("i", int(r.GetServerAdjustedTime())); });
}

PyObject* appGetGlobalTimeStamp(PyObject*, PyObject*)
{
    return FromApplication([](CPythonApplication& r) { return Py_BuildValue("i", int(r.GetGlobalTimeStamp())); });
}

PyObject* appGetUpdateFPS(PyObject*, PyObject*)
{
    return FromApplication([](CPythonApplication& r) { return Py_BuildValue("i", r.GetUpdateFPS()); });
}

PyObject* appGetRenderFPS(PyObject*, PyObject*)
{
    return FromApplication([](CPythonApplication& r) { return Py_BuildValue("i", r.GetRenderFPS()); });
}

PyObject* appGetRenderTime(PyObject*, PyObject*)
{
    // Two format letters make a tuple, so scripts receive a pair: the average as a float and the
    // current time as an int. The other getters have one letter and return a bare value.
    return FromApplication([](CPythonApplication& r)
                           { return Py_BuildValue("fi", r.GetAveRenderTime(), int(r.GetCurRenderTime())); });
}

PyObject* appGetUpdateTime(PyObject*, PyObject*)
{
    return FromApplication([](CPythonApplication& r) { return Py_BuildValue("i", int(r.GetCurUpdateTime())); });
}

PyObject* appGetLoad(PyObject*, PyObject*)
{
    return FromApplication([](CPythonApplication& r) { return Py_BuildValue("i", int(r.GetLoad())); });
}

PyObject* appGetFaceSpeed(PyObject*, PyObject*)
{
    return FromApplication([](CPythonApplication& r) { return Py_BuildValue("f", r.GetFaceSpeed()); });
}

PyObject* appGetFaceCount(PyObject*, PyObject*)
{
    return FromApplication([](CPythonApplication& r) { return Py_BuildValue("i", int(r.GetFaceCount())); });
}

PyObject* appGetAvailableTextureMemory(PyObject*, PyObject*)
{
    // A static call, so it works without the application object.
    return Py_BuildValue("i", int(CGraphicBase::GetAvailableTextureMemory()));
}

PyObject* appTestGetAccumulationTime(PyObject*, PyObject*)
{
    return Py_BuildValue("i", s_iAccumulationTime);
}

PyObject* appTestResetAccumulationTime(PyObject*, PyObject*)
{
    s_iAccumulationTime = 0;
    return Py_BuildNone();
}

PyObject* appTestSetSpecularColor(PyObject*, PyObject* poArgs)
{
    float fr = 0.0f;
    float fg = 0.0f;
    float fb = 0.0f;
    // All three parts are read before the colour is set, so a bad third argument leaves the old
    // colour whole.
    if (!PyTuple_GetFloat(poArgs, 0, &fr) || !PyTuple_GetFloat(poArgs, 1, &fg) || !PyTuple_GetFloat(poArgs, 2, &fb))
        return Py_BuildException();
    CGrannyMaterial::SetSpecularColor(fr, fg, fb);
    return Py_BuildNone();
}

// Draws an integer between two bounds given in either order, by drawing an offset from 0 and
// adding it to the lower bound.
PyObject* appGetRandom(PyObject*, PyObject* poArgs)
{
    int iFrom = 0;
    int iTo = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFrom) || !PyTuple_GetInteger(poArgs, 1, &iTo))
        return Py_BuildException();
    // Puts the lower bound first, so the span cannot be negative: 10 and 3 become 3 and 10, with a
    // span of 7. Equal bounds give a span of 0.
    if (iFrom > iTo)
        std::swap(iFrom, iTo);
    // The span is taken in 64 bits, so the whole int range cannot wrap.
    const int64_t span = int64_t(iTo) - int64_t(iFrom);
    // The widest span, from -2147483648 to 2147483647, is 4294967295 and just fits a DWORD. The
    // sum is also taken in 64 bits and ends between the bounds, so it fits an int again: for -5
    // and 5 the span is 10, and an offset of 7 gives 2.
    const int64_t value = int64_t(iFrom) + int64_t(GetRandomInt(0, DWORD(span)));
    return Py_BuildValue("i", int(value));
}

PyObject* appSetControlFP(PyObject*, PyObject*)
{
    // Floating point here is SSE with fixed precision; there is no precision control to set.
    return Py_BuildNone();
}

PyObject* appSetSpecularSpeed(PyObject*, PyObject* poArgs)
{
    float fSpeed = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fSpeed))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetSpecularSpeed(fSpeed);
    return Py_BuildNone();
}

PyObject* appSetMinFog(PyObject*, PyObject* poArgs)
{
    float fMinFog = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fMinFog))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetMinFog(fMinFog);
    return Py_BuildNone();
}

PyObject* appSetSightRange(PyObject*, PyObject* poArgs)
{
    int iRange = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iRange))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    // The number goes on unchanged, zero and negative included; its meaning is up to the
    // application.
    pApp->SetForceSightRange(iRange);
    return Py_BuildNone();
}

PyObject* appSetVisibleNotice(PyObject*, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BuildException();
    // Any nonzero number counts as on, and the value read back is 1, not the number given.
    s_isVisibleNotice = iFlag != 0;
    return Py_BuildNone();
}

PyObject* appIsVisibleNotice(PyObject*, PyObject*)
{
    return Py_BuildValue("i", s_isVisibleNotice ? 1 : 0);
}

PyObject* appEnableTestServerFlag(PyObject*, PyObject*)
{
    // Goes one way: no function here clears the flag, so once set it stays set until the program
    // ends.
    s_isTestServerFlag = true;
    return Py_BuildNone();
}

PyObject* appIsEnableTestServerFlag(PyObject*, PyObject*)
{
    return Py_BuildValue("i", s_isTestServerFlag ? 1 : 0);
}

// Each name must match its entry in initapp's order list exactly, case included, or the row moves
// to the end of the module table. With METH_VARARGS a function that ignores its arguments also
// accepts extra ones, so app.GetTime(1) does not raise.
const PyMethodDef c_aAppFrameMethods[] = {
    {"IsDevStage", appIsDevStage, METH_VARARGS, nullptr},
    {"IsTestStage", appIsTestStage, METH_VARARGS, nullptr},
    {"IsLiveStage", appIsLiveStage, METH_VARARGS, nullptr},
    {"EnablePerformanceTime", appEnablePerformanceTime, METH_VARARGS, nullptr},
    {"SetMinFog", appSetMinFog, METH_VARARGS, nullptr},
    {"SetFrameSkip", appSetFrameSkip, METH_VARARGS, nullptr},
    {"GetInfo", appGetInfo, METH_VARARGS, nullptr},
    {"UpdateGame", appUpdateGame, METH_VARARGS, nullptr},
    {"RenderGame", appRenderGame, METH_VARARGS, nullptr},
    {"Abort", appAbort, METH_VARARGS, nullptr},
    {"GetTime", appGetTime, METH_VARARGS, nullptr},
    {"GetGlobalTime", appGetGlobalTime, METH_VARARGS, nullptr},
    {"GetGlobalTimeStamp", appGetGlobalTimeStamp, METH_VARARGS, nullptr},
    {"GetUpdateFPS", appGetUpdateFPS, METH_VARARGS, nullptr},
    {"GetRenderFPS", appGetRenderFPS, METH_VARARGS, nullptr},
    {"GetAvailableTextureMemory", appGetAvailableTextureMemory, METH_VARARGS, nullptr},
    {"GetRenderTime", appGetRenderTime, METH_VARARGS, nullptr},
    {"GetUpdateTime", appGetUpdateTime, METH_VARARGS, nullptr},
    {"GetLoad", appGetLoad, METH_VARARGS, nullptr},
    {"GetFaceSpeed", appGetFaceSpeed, METH_VARARGS, nullptr},
    {"GetFaceCount", appGetFaceCount, METH_VARARGS, nullptr},
    {"SetFPS", appSetFPS, METH_VARARGS, nullptr},
    {"GetRandom", appGetRandom, METH_VARARGS, nullptr},
    {"Sleep", appSleep, METH_VARARGS, nullptr},
    {"SetSightRange", appSetSightRange, METH_VARARGS, nullptr},
    {"SetControlFP", appSetControlFP, METH_VARARGS, nullptr},
    {"SetSpecularSpeed", appSetSpecularSpeed, METH_VARARGS, nullptr},
    {"testGetAccumulationTime", appTestGetAccumulationTime, METH_VARARGS, nullptr},
    {"testResetAccumulationTime", appTestResetAccumulationTime, METH_VARARGS, nullptr},
    {"testSetSpecularColor", appTestSetSpecularColor, METH_VARARGS, nullptr},
    {"SetVisibleNotice", appSetVisibleNotice, METH_VARARGS, nullptr},
    {"IsVisibleNotice", appIsVisibleNotice, METH_VARARGS, nullptr},
    {"EnableTestServerFlag", appEnableTestServerFlag, METH_VARARGS, nullptr},
    {"IsEnableTestServerFlag", appIsEnableTestServerFlag, METH_VARARGS, nullptr},
};
} // namespace

namespace app_module
{
// The span points into a constant array that lives as long as the program, so the caller may read
// it at any time.
std::span<const PyMethodDef> FrameMethods()
{
    return c_aAppFrameMethods;
}
} // namespace app_module
