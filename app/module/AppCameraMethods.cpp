// Module app: the camera.
#include "app/module/AppModule.h"
#include "app/module/AppModuleApplication.h"
#include "foundation/python/PythonUtils.h"
#include "graphics/camera/Camera.h"
#include "graphics/camera/CameraManager.h"

#include <string>

namespace
{
using app_module::Application;

// A method of the application with one int argument.
PyObject* WithInt(PyObject* poArgs, void (CPythonApplication::*pfn)(int))
{
    int iValue = 0;
    // The argument is read before the application is looked up, so a wrong argument is reported as
    // such even when there is no application.
    if (!PyTuple_GetInteger(poArgs, 0, &iValue))
        return Py_BuildException();
    // Application() may give null. Returning null in turn tells Python that the call failed, so no
    // method is called through a null pointer.
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    (pApp->*pfn)(iValue);
    // The methods passed here return void, so the script gets None and learns nothing about what
    // the application made of the value.
    return Py_BuildNone();
}

// The script passes distance, pitch, rotation and height, in that order. All four are read before
// the camera is touched, so a bad fourth argument leaves the camera as it was.
PyObject* appSetCamera(PyObject*, PyObject* poArgs)
{
    float fDistance = 0.0f, fPitch = 0.0f, fRotation = 0.0f, fHeight = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fDistance) || !PyTuple_GetFloat(poArgs, 1, &fPitch) ||
        !PyTuple_GetFloat(poArgs, 2, &fRotation) || !PyTuple_GetFloat(poArgs, 3, &fHeight))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetCamera(fDistance, fPitch, fRotation, fHeight);
    return Py_BuildNone();
}

// The values come back in the order SetCamera takes them: distance, pitch, rotation, height. Keep
// the two in step, since scripts tell the values apart by position only.
PyObject* appGetCamera(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    float fDistance = 0.0f, fPitch = 0.0f, fRotation = 0.0f, fHeight = 0.0f;
    pApp->GetCamera(&fDistance, &fPitch, &fRotation, &fHeight);
    // Four format letters make Py_BuildValue return a tuple of four floats; the handlers with a
    // single letter return a bare number instead.
    return Py_BuildValue("ffff", fDistance, fPitch, fRotation, fHeight);
}

// One format letter gives the script a plain float, not a tuple of one. Without an application the
// result is null, which Python takes as a failed call.
PyObject* appGetCameraPitch(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    return pApp ? Py_BuildValue("f", pApp->GetPitch()) : nullptr;
}

// Works as appGetCameraPitch does, with the rotation: a plain float, or null when there is no
// application.
PyObject* appGetCameraRotation(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    return pApp ? Py_BuildValue("f", pApp->GetRotation()) : nullptr;
}

// WithInt does the argument check and the lookup. The int goes on with its sign and size
// unchanged, so any limit has to be kept by RotateCamera itself.
PyObject* appRotateCamera(PyObject*, PyObject* poArgs)
{
    return WithInt(poArgs, &CPythonApplication::RotateCamera);
}

PyObject* appPitchCamera(PyObject*, PyObject* poArgs)
{
    return WithInt(poArgs, &CPythonApplication::PitchCamera);
}

PyObject* appZoomCamera(PyObject*, PyObject* poArgs)
{
    return WithInt(poArgs, &CPythonApplication::ZoomCamera);
}

// The three Movie handlers take the same path through WithInt as the plain ones but call separate
// application methods, so a change to RotateCamera's handler does not reach this one.
PyObject* appMovieRotateCamera(PyObject*, PyObject* poArgs)
{
    return WithInt(poArgs, &CPythonApplication::MovieRotateCamera);
}

PyObject* appMoviePitchCamera(PyObject*, PyObject* poArgs)
{
    return WithInt(poArgs, &CPythonApplication::MoviePitchCamera);
}

PyObject* appMovieZoomCamera(PyObject*, PyObject* poArgs)
{
    return WithInt(poArgs, &CPythonApplication::MovieZoomCamera);
}

// Takes no arguments. The table registers it with METH_VARARGS, so a script that passes some gets
// no error; they are ignored.
PyObject* appMovieResetCamera(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->MovieResetCamera();
    return Py_BuildNone();
}

PyObject* appEnableSpecialCameraMode(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->EnableSpecialCameraMode();
    return Py_BuildNone();
}

// The percentage goes to two places: the application gets the int as given, the current camera
// gets it as a fraction. With 50 the application receives 50 and the camera 0.5; 100 gives the
// camera 1.0.
PyObject* appSetCameraSpeed(PyObject*, PyObject* poArgs)
{
    int iPercentage = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPercentage))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetCameraSpeed(iPercentage);
    // Either the manager or its current camera may be missing. The application has the percentage
    // by then, so the call still succeeds. Only the camera that is current now is given the speed
    // here.
    if (CCameraManager* pManager = CCameraManager::InstancePtr())
        if (CCamera* pCamera = pManager->GetCurrentCamera())
            pCamera->SetSpeed(float(iPercentage) / 100.0f);
    return Py_BuildNone();
}

// The script gets None once the call is made, so it has no success flag to test, unlike with
// LoadCameraSetting.
PyObject* appSaveCameraSetting(PyObject*, PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SaveCameraSetting(strFileName.c_str());
    return Py_BuildNone();
}

// A setting that could not be loaded is reported as 0, not as an exception, so the script has to
// test the result. Only a bad argument or a missing application makes the call itself fail.
PyObject* appLoadCameraSetting(PyObject*, PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    return Py_BuildValue("i", pApp->LoadCameraSetting(strFileName.c_str()) ? 1 : 0);
}

PyObject* appSetDefaultCamera(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetDefaultCamera();
    return Py_BuildNone();
}

// Takes six ints: x, y, z, distance, rotation, pitch. Rotation comes before pitch here, while
// SetCamera takes pitch first. Being ints, they set whole units and whole angles only.
PyObject* appSetCameraSetting(PyObject*, PyObject* poArgs)
{
    int ix = 0, iy = 0, iz = 0, iDistance = 0, iRotation = 0, iPitch = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &ix) || !PyTuple_GetInteger(poArgs, 1, &iy) ||
        !PyTuple_GetInteger(poArgs, 2, &iz) || !PyTuple_GetInteger(poArgs, 3, &iDistance) ||
        !PyTuple_GetInteger(poArgs, 4, &iRotation) || !PyTuple_GetInteger(poArgs, 5, &iPitch))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    SCameraSetting kSetting;
    // The y is stored with the sign the script gave it, whereas appSetCenterPosition turns it
    // round.
    kSetting.v3CenterPosition = D3DXVECTOR3(float(ix), float(iy), float(iz));
    kSetting.fDistance = float(iDistance);
    kSetting.fRotation = float(iRotation);
    kSetting.fPitch = float(iPitch);
    pApp->SetCameraSetting(kSetting);
    return Py_BuildNone();
}

// Calls a free function, not a method of the application, so it needs no lookup and works with no
// application present. The value is passed on without a range check.
PyObject* appSetCameraMaxDistance(PyObject*, PyObject* poArgs)
{
    float fMax = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fMax))
        return Py_BuildException();
    SetCameraMaxDistance(fMax);
    return Py_BuildNone();
}

PyObject* appSetCenterPosition(PyObject*, PyObject* poArgs)
{
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    if (!PyTuple_GetFloat(poArgs, 0, &fx) || !PyTuple_GetFloat(poArgs, 1, &fy) || !PyTuple_GetFloat(poArgs, 2, &fz))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    // The y changes sign on the way in: a script's (100, 200, 0) reaches the application as (100,
    // -200, 0). Dropping the minus would mirror the centre across the x axis.
    pApp->SetCenterPosition(fx, -fy, fz);
    return Py_BuildNone();
}

// Takes whole numbers and passes y with its sign unchanged, unlike appSetCenterPosition.
PyObject* appSetGlobalCenterPosition(PyObject*, PyObject* poArgs)
{
    int ix = 0, iy = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &ix) || !PyTuple_GetInteger(poArgs, 1, &iy))
        return Py_BuildException();
    // A missing application is passed over here: the script gets None, where most handlers in this
    // table would return null.
    if (CPythonApplication* pApp = Application())
        pApp->SetGlobalCenterPosition(ix, iy);
    return Py_BuildNone();
}

// The handlers have internal linkage, so a script can reach one only through its row here.
// METH_VARARGS hands each its arguments as one tuple, even those that read none. There is no
// closing null row, which CPython expects in a method table it walks itself, so readers must go by
// the span's length.
const PyMethodDef c_aAppCameraMethods[] = {
    {"SetCameraMaxDistance", appSetCameraMaxDistance, METH_VARARGS, nullptr},
    {"SetCamera", appSetCamera, METH_VARARGS, nullptr},
    {"GetCamera", appGetCamera, METH_VARARGS, nullptr},
    {"GetCameraPitch", appGetCameraPitch, METH_VARARGS, nullptr},
    {"GetCameraRotation", appGetCameraRotation, METH_VARARGS, nullptr},
    {"RotateCamera", appRotateCamera, METH_VARARGS, nullptr},
    {"PitchCamera", appPitchCamera, METH_VARARGS, nullptr},
    {"ZoomCamera", appZoomCamera, METH_VARARGS, nullptr},
    {"MovieRotateCamera", appMovieRotateCamera, METH_VARARGS, nullptr},
    {"MoviePitchCamera", appMoviePitchCamera, METH_VARARGS, nullptr},
    {"MovieZoomCamera", appMovieZoomCamera, METH_VARARGS, nullptr},
    {"MovieResetCamera", appMovieResetCamera, METH_VARARGS, nullptr},
    {"SetGlobalCenterPosition", appSetGlobalCenterPosition, METH_VARARGS, nullptr},
    {"SetCenterPosition", appSetCenterPosition, METH_VARARGS, nullptr},
    {"EnableSpecialCameraMode", appEnableSpecialCameraMode, METH_VARARGS, nullptr},
    {"SetCameraSpeed", appSetCameraSpeed, METH_VARARGS, nullptr},
    {"SaveCameraSetting", appSaveCameraSetting, METH_VARARGS, nullptr},
    {"LoadCameraSetting", appLoadCameraSetting, METH_VARARGS, nullptr},
    {"SetDefaultCamera", appSetDefaultCamera, METH_VARARGS, nullptr},
    {"SetCameraSetting", appSetCameraSetting, METH_VARARGS, nullptr},
};
} // namespace

namespace app_module
{
// The span only refers to the table and copies nothing. The table is static, so the span stays
// valid for the whole run.
std::span<const PyMethodDef> CameraMethods()
{
    // The array converts to a span with its length taken from the type, so a new row needs no
    // count changed.
    return c_aAppCameraMethods;
}
} // namespace app_module
