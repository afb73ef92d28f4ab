// Module snd. Every function reads all of its arguments first; a missing or wrong one raises the bad-argument error
// without touching the sound manager. Without a sound manager the calls do nothing.
#include "sound/module/SndModule.h"

#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"
#include "sound/manager/SoundManager.h"

#include <string>

namespace
{
// Shared by the three script fades that take a file name; scripts have no argument to choose
// another speed.
constexpr float c_fScriptFadeSpeed = 0.016f;

// Runs fn on the manager when there is one; None either way.
template <typename F>
PyObject* WithManager(F fn)
{
    // The manager is looked up on each call and not kept, so a script may call before it exists or
    // after it is gone. fn runs before this function returns, which is why the callers' lambdas
    // can capture their locals by reference.
    if (CSoundManager* pManager = CSoundManager::InstancePtr())
        fn(*pManager);
    // The result is the same with and without a manager, so a script cannot tell from it whether
    // anything was done.
    return Py_BuildNone();
}

PyObject* sndPlaySound(PyObject* poSelf, PyObject* poArgs)
{
    // The string lives only until this call returns, so the pointer from c_str() is good for the
    // duration of PlaySound2D and no longer.
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BadArgument();
    return WithManager([&](CSoundManager& r) { r.PlaySound2D(strName.c_str()); });
}

// Takes x, y, z and then the name: PlaySound3D(100, 200, 0, "a.wav") fills fx, fy and fz from
// arguments 0 to 2 and the name from argument 3. The checks stop at the first argument that fails,
// and the play count is fixed at 1.
PyObject* sndPlaySound3D(PyObject* poSelf, PyObject* poArgs)
{
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    std::string strName;
    if (!PyTuple_GetFloat(poArgs, 0, &fx) || !PyTuple_GetFloat(poArgs, 1, &fy) || !PyTuple_GetFloat(poArgs, 2, &fz) ||
        !PyTuple_GetString(poArgs, 3, &strName))
        return Py_BadArgument();
    return WithManager([&](CSoundManager& r) { r.PlaySound3D(fx, fy, fz, strName.c_str(), 1); });
}

// The functions that take one file name.
template <void (*Fn)(CSoundManager&, const char*)>
PyObject* NameCall(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BadArgument();
    // Fn is a template parameter and not a capture, so each instantiation is a plain function that
    // carries no state of its own.
    return WithManager([&](CSoundManager& r) { Fn(r, strName.c_str()); });
}

// The functions that take one float.
template <void (*Fn)(CSoundManager&, float)>
PyObject* FloatCall(PyObject* poSelf, PyObject* poArgs)
{
    float fValue = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fValue))
        return Py_BadArgument();
    // The value goes on exactly as the script gave it; zero, negative and large numbers are not
    // filtered here.
    return WithManager([&](CSoundManager& r) { Fn(r, fValue); });
}

// Written out by hand because its name and float pair fits neither NameCall nor FloatCall. The
// name comes first, then the limit volume.
PyObject* sndFadeLimitOutMusic(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    float fLimit = 0.0f;
    if (!PyTuple_GetString(poArgs, 0, &strName) || !PyTuple_GetFloat(poArgs, 1, &fLimit))
        return Py_BadArgument();
    return WithManager([&](CSoundManager& r) { r.FadeLimitOutMusic(strName.c_str(), fLimit, c_fScriptFadeSpeed); });
}

PyObject* sndFadeOutAllMusic(PyObject* poSelf, PyObject* poArgs)
{
    // The argument tuple is not looked at, so extra arguments are ignored and raise no error.
    return WithManager([](CSoundManager& r) { r.FadeOutAllMusic(); });
}

PyObject* sndStopAllSound(PyObject* poSelf, PyObject* poArgs)
{
    return WithManager([](CSoundManager& r) { r.StopAllSound(); });
}

// Takes a whole-number grade, unlike sndSetSoundVolumef: SetSoundVolume(3) ends in
// SetSoundVolumeGrade(3), while SetSoundVolumef(0.3) ends in SetSoundVolume(0.3f).
PyObject* sndSetSoundVolume(PyObject* poSelf, PyObject* poArgs)
{
    int iGrade = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iGrade))
        return Py_BadArgument();
    return WithManager([&](CSoundManager& r) { r.SetSoundVolumeGrade(iGrade); });
}

// A lambda without captures converts to a plain function pointer at compile time, so it can be a
// template argument (this needs C++20). A capture would break that. The constant then gives the
// instantiated function a name for the method table.
PyObject* (*const sndPlayMusic)(PyObject*,
                                PyObject*) = NameCall<[](CSoundManager& r, const char* n) { r.PlayMusicByName(n); }>;
// Passes the speed explicitly, so this module's constant applies and not the default in the
// manager's declaration.
PyObject* (*const sndFadeInMusic)(PyObject*, PyObject*) =
    NameCall<[](CSoundManager& r, const char* n) { r.FadeInMusic(n, c_fScriptFadeSpeed); }>;
PyObject* (*const sndFadeOutMusic)(PyObject*, PyObject*) =
    NameCall<[](CSoundManager& r, const char* n) { r.FadeOutMusic(n, c_fScriptFadeSpeed); }>;
PyObject* (*const sndSetMusicVolume)(PyObject*,
                                     PyObject*) = FloatCall<[](CSoundManager& r, float f) { r.SetMusicVolume(f); }>;
PyObject* (*const sndSetSoundVolumef)(PyObject*,
                                      PyObject*) = FloatCall<[](CSoundManager& r, float f) { r.SetSoundVolume(f); }>;
PyObject* (*const sndSetSoundScale)(PyObject*,
                                    PyObject*) = FloatCall<[](CSoundManager& r, float f) { r.SetSoundScale(f); }>;
PyObject* (*const sndSetAmbienceSoundScale)(PyObject*, PyObject*) =
    FloatCall<[](CSoundManager& r, float f) { r.SetAmbienceSoundScale(f); }>;

// Both music volume names lead to the same float function, but the two sound volume names differ:
// the one ending in f takes a float, the other a grade. The all-null last row marks the end of the
// table, so new rows go above it. The table is static because Python function objects keep
// pointing at their entries.
PyMethodDef s_sndModuleMethods[] = {
    {"PlaySound", sndPlaySound, METH_VARARGS, nullptr},
    {"PlaySound3D", sndPlaySound3D, METH_VARARGS, nullptr},
    {"PlayMusic", sndPlayMusic, METH_VARARGS, nullptr},
    {"FadeInMusic", sndFadeInMusic, METH_VARARGS, nullptr},
    {"FadeOutMusic", sndFadeOutMusic, METH_VARARGS, nullptr},
    {"FadeOutAllMusic", sndFadeOutAllMusic, METH_VARARGS, nullptr},
    {"FadeLimitOutMusic", sndFadeLimitOutMusic, METH_VARARGS, nullptr},
    {"StopAllSound", sndStopAllSound, METH_VARARGS, nullptr},
    {"SetMusicVolumef", sndSetMusicVolume, METH_VARARGS, nullptr},
    {"SetMusicVolume", sndSetMusicVolume, METH_VARARGS, nullptr},
    {"SetSoundVolumef", sndSetSoundVolumef, METH_VARARGS, nullptr},
    {"SetSoundVolume", sndSetSoundVolume, METH_VARARGS, nullptr},
    {"SetSoundScale", sndSetSoundScale, METH_VARARGS, nullptr},
    {"SetAmbienceSoundScale", sndSetAmbienceSoundScale, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

// Stands outside the unnamed namespace because other code calls it through the header; the
// handlers are reached only through the table. The result of the registration is passed on to the
// caller.
bool initsnd()
{
    return python::RegisterModule({"snd", s_sndModuleMethods});
}
