/*
 * Gives scripts the module "grp": matrices, cameras, colours, simple shapes, screenshots, the
 * viewport and text bars. A call goes through the method table at the end to a function that reads
 * its tuple and forwards the values to CGraphicBase, CScreen or the CPythonGraphic singleton.
 * Arguments are read before the singletons are tested, so a bad argument raises an exception even
 * without a device, while a correct drawing call then just returns None. Templates serve functions
 * that differ only in their target. No drawing state is kept here; text bars are known to scripts
 * by handles, which they create, use and then destroy.
 */
#include "ui/module/UIModules.h"

#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/ScriptHandles.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/state/StateManager.h"
#include "platform/Clock.h"
#include "ui/graphic/PythonGraphic.h"
#include "ui/graphic/ScreenShotName.h"
#include "ui/module/ScriptArgs.h"

using ui::script::ReadArgs;

namespace
{
// Drawing and state calls need the device and its state cache; before the device exists they do nothing.
bool HasDevice()
{
    // The state manager's existence stands for the device's, so this is the one test the drawing
    // functions make.
    return CStateManager::InstancePtr() != nullptr;
}

// Null until the singleton exists, so callers test the result before they use it.
CPythonGraphic* Graphic()
{
    return CPythonGraphic::InstancePtr();
}

// For members of CPythonGraphic that draw or change state: they need the object itself as well as
// the device.
bool CanDraw()
{
    return HasDevice() && Graphic();
}

// A function of no arguments that runs fn when the device is there.
template <void (*Fn)()>
PyObject* DeviceCall(PyObject* poSelf, PyObject* poArgs)
{
    if (HasDevice())
        Fn();
    return Py_BuildNone();
}

// The same for a member function of CPythonGraphic, which is why it asks CanDraw and not just
// HasDevice.
template <void (CPythonGraphic::*Fn)()>
PyObject* GraphicCall(PyObject* poSelf, PyObject* poArgs)
{
    if (CanDraw())
        (Graphic()->*Fn)();
    return Py_BuildNone();
}

// The far corner of a rectangle, summed in 64 bits: positions and sizes are any 32-bit integers.
float Corner(int iPosition, int iSize)
{
    // Position 2147483647 with size 1 gives 2147483648, which an int sum could not hold. A
    // negative size puts the corner before the position.
    return float(int64_t(iPosition) + iSize);
}

// Reads x, y, width, height as integers and hands on the two corners as floats.
template <void (*Fn)(float, float, float, float, float)>
PyObject* RenderRect(PyObject* poSelf, PyObject* poArgs)
{
    int x, y, w, h;
    if (!ReadArgs(poArgs, &x, &y, &w, &h))
        return Py_BuildException();
    // The script's third and fourth numbers are sizes, also for RenderLine: 10, 20, 30, 0 draws
    // from (10, 20) to (40, 20). The fifth argument, fixed at 0, is not open to scripts.
    if (HasDevice())
        Fn(float(x), float(y), Corner(x, w), Corner(y, h), 0.0f);
    return Py_BuildNone();
}

// As RenderRect, but for members of CPythonGraphic, which take the two corners and no fifth value.
template <void (CPythonGraphic::*Fn)(float, float, float, float)>
PyObject* RenderButton(PyObject* poSelf, PyObject* poArgs)
{
    int x, y, w, h;
    if (!ReadArgs(poArgs, &x, &y, &w, &h))
        return Py_BuildException();
    if (CanDraw())
        (Graphic()->*Fn)(float(x), float(y), Corner(x, w), Corner(y, h));
    return Py_BuildNone();
}

// Six floats handed on in order.
template <void (*Fn)(float, float, float, float, float, float)>
PyObject* SixFloats(PyObject* poSelf, PyObject* poArgs)
{
    // Unlike in RenderRect, no value is treated as a size; the target gets the six numbers exactly
    // as the script gave them.
    float a, b, c, d, e, f;
    if (!ReadArgs(poArgs, &a, &b, &c, &d, &e, &f))
        return Py_BuildException();
    if (HasDevice())
        Fn(a, b, c, d, e, f);
    return Py_BuildNone();
}

// Gives SixFloats a plain function with the exact signature its template argument asks for.
void RenderCube(float sx, float sy, float sz, float ex, float ey, float ez)
{
    CScreen::RenderCube(sx, sy, sz, ex, ey, ez);
}

PyObject* grpGenerateColor(PyObject* poSelf, PyObject* poArgs)
{
    float r, g, b, a;
    if (!ReadArgs(poArgs, &r, &g, &b, &a))
        return Py_BuildException();
    // The cast makes the argument the unsigned long that "k" reads. An unsigned result matters
    // because a colour with a high alpha, such as 0xFF000000, does not fit a signed 32-bit
    // integer. The number can be passed back to SetColor.
    return Py_BuildValue("k", static_cast<unsigned long>(PackARGBColor(r, g, b, a)));
}

// Reads the axes one at a time rather than through ReadArgs, so that the message tells the script
// which of them was wrong. The matrix is changed only after all three were read.
PyObject* grpTranslate(PyObject* poSelf, PyObject* poArgs)
{
    float x, y, z;
    if (!PyTuple_GetFloat(poArgs, 0, &x))
        return Py_BuildException("grp.Translate:Wrong X");
    if (!PyTuple_GetFloat(poArgs, 1, &y))
        return Py_BuildException("grp.Translate:Wrong Y");
    if (!PyTuple_GetFloat(poArgs, 2, &z))
        return Py_BuildException("grp.Translate:Wrong Z");
    CGraphicBase::Translate(x, y, z);
    return Py_BuildNone();
}

// The angle, in degrees by its name, comes first and the axis after it.
PyObject* grpRotate(PyObject* poSelf, PyObject* poArgs)
{
    float fDegree, x, y, z;
    if (!ReadArgs(poArgs, &fDegree, &x, &y, &z))
        return Py_BuildException();
    CGraphicBase::Rotate(fDegree, x, y, z);
    return Py_BuildNone();
}

// Bound to SetColorRenderState: scripts may call it with any arguments, which are not looked at,
// and get None.
PyObject* grpNoEffect(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildNone();
}

PyObject* grpSetAroundCamera(PyObject* poSelf, PyObject* poArgs)
{
    float fDistance, fPitch, fRoll, fHeight;
    if (!ReadArgs(poArgs, &fDistance, &fPitch, &fRoll, &fHeight))
        return Py_BuildException();
    CGraphicBase::SetAroundCamera(fDistance, fPitch, fRoll, fHeight);
    return Py_BuildNone();
}

// The first three numbers are the position, followed by distance, pitch and roll; SetAroundCamera
// has no position and ends with a height instead.
PyObject* grpSetPositionCamera(PyObject* poSelf, PyObject* poArgs)
{
    float x, y, z, fDistance, fPitch, fRoll;
    if (!ReadArgs(poArgs, &x, &y, &z, &fDistance, &fPitch, &fRoll))
        return Py_BuildException();
    CGraphicBase::SetPositionCamera(x, y, z, fDistance, fPitch, fRoll);
    return Py_BuildNone();
}

// Nine floats in three groups of three, passed on in the order they were read. A missing one
// raises an exception and the camera stays unchanged.
PyObject* grpSetEyeCamera(PyObject* poSelf, PyObject* poArgs)
{
    float ex, ey, ez, cx, cy, cz, ux, uy, uz;
    if (!ReadArgs(poArgs, &ex, &ey, &ez, &cx, &cy, &cz, &ux, &uy, &uz))
        return Py_BuildException();
    CGraphicBase::SetEyeCamera(ex, ey, ez, cx, cy, cz, ux, uy, uz);
    return Py_BuildNone();
}

PyObject* grpSetPerspective(PyObject* poSelf, PyObject* poArgs)
{
    float fFov, fAspect, fNear, fFar;
    if (!ReadArgs(poArgs, &fFov, &fAspect, &fNear, &fFar))
        return Py_BuildException();
    CGraphicBase::SetPerspective(fFov, fAspect, fNear, fFar);
    return Py_BuildNone();
}

PyObject* grpSetOrtho2D(PyObject* poSelf, PyObject* poArgs)
{
    float fWidth, fHeight, fDepth;
    if (!ReadArgs(poArgs, &fWidth, &fHeight, &fDepth))
        return Py_BuildException();
    CGraphicBase::SetOrtho2D(fWidth, fHeight, fDepth);
    return Py_BuildNone();
}

// Takes a near and a far value where SetOrtho2d takes a single depth.
PyObject* grpSetOrtho3D(PyObject* poSelf, PyObject* poArgs)
{
    float fWidth, fHeight, fNear, fFar;
    if (!ReadArgs(poArgs, &fWidth, &fHeight, &fNear, &fFar))
        return Py_BuildException();
    CGraphicBase::SetOrtho3D(fWidth, fHeight, fNear, fFar);
    return Py_BuildNone();
}

// Takes one packed number, as GenerateColor returns it; SetDiffuseColor takes the four parts
// separately.
PyObject* grpSetColor(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwColor;
    if (!ReadArgs(poArgs, &dwColor))
        return Py_BuildException();
    CScreen::SetDiffusePackedColor(dwColor);
    return Py_BuildNone();
}

PyObject* grpSetAlpha(PyObject* poSelf, PyObject* poArgs)
{
    float fAlpha;
    if (!ReadArgs(poArgs, &fAlpha))
        return Py_BuildException();
    return Py_BuildNone();
}

PyObject* grpSetDiffuseColor(PyObject* poSelf, PyObject* poArgs)
{
    float r, g, b, a;
    if (!ReadArgs(poArgs, &r, &g, &b, &a))
        return Py_BuildException();
    CScreen::SetDiffuseColor(r, g, b, a);
    return Py_BuildNone();
}

PyObject* grpSetClearColor(PyObject* poSelf, PyObject* poArgs)
{
    float r, g, b;
    if (!ReadArgs(poArgs, &r, &g, &b))
        return Py_BuildException();
    // Scripts give three parts only; alpha is fixed at 1.
    CScreen::SetClearColor(r, g, b, 1.0f);
    return Py_BuildNone();
}

PyObject* grpGetCursorPosition3d(PyObject* poSelf, PyObject* poArgs)
{
    // Zeros to start with, so the script gets a defined triple even if the call writes nothing.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CScreen::GetCursorPosition3d(&x, &y, &z);
    return ui::script::BuildFloat3(x, y, z);
}

PyObject* grpSetCursorPosition(PyObject* poSelf, PyObject* poArgs)
{
    int x, y;
    if (!ReadArgs(poArgs, &x, &y))
        return Py_BuildException();
    // Needs the CPythonGraphic object but not the device, so it tests Graphic() and not CanDraw().
    if (Graphic())
        Graphic()->SetCursorPosition(x, y);
    return Py_BuildNone();
}

// Draws the outline as four sides and four diagonals that cut the corners by two units. For 0, 0,
// 100, 50 the top side runs from (2, 0) to (99, 0), the left side from (0, 2) to (0, 48), and the
// top left corner is the line from (0, 2) to (2, 0).
PyObject* grpRenderRoundBox(PyObject* poSelf, PyObject* poArgs)
{
    int ix, iy, iw, ih;
    if (!ReadArgs(poArgs, &ix, &iy, &iw, &ih))
        return Py_BuildException();
    if (!HasDevice())
        return Py_BuildNone();
    // Converted before any sum is made, so adding a size to a position cannot overflow an int.
    const float x = float(ix), y = float(iy), w = float(iw), h = float(ih);
    CScreen::RenderLine2d(x + 2, y, x + w - 1, y);
    CScreen::RenderLine2d(x + 2, y + h, x + w - 1, y + h);
    CScreen::RenderLine2d(x, y + 2, x, y + h - 2);
    CScreen::RenderLine2d(x + w, y + 1, x + w, y + h - 2);
    // The four corners, in the order top left, bottom left, top right, bottom right. Each joins
    // points two units from the corner, so a change of that distance has to be made in the sides
    // above too.
    CScreen::RenderLine2d(x, y + 2, x + 2, y);
    CScreen::RenderLine2d(x, y + h - 2, x + 2, y + h);
    CScreen::RenderLine2d(x + w - 2, y, x + w, y + 2);
    CScreen::RenderLine2d(x + w - 2, y + h, x + w, y + h - 2);
    return Py_BuildNone();
}

PyObject* grpRenderBar3d(PyObject* poSelf, PyObject* poArgs)
{
    int a, b, c, d, e, f;
    if (!ReadArgs(poArgs, &a, &b, &c, &d, &e, &f))
        return Py_BuildException();
    // The six integers are coordinates passed on as they are, so Corner is not used.
    if (HasDevice())
        CScreen::RenderBar3d(float(a), float(b), float(c), float(d), float(e), float(f));
    return Py_BuildNone();
}

// The rectangle is given as in RenderRect, by position and size, followed by the packed start and
// end colours.
PyObject* grpRenderGradationBar(PyObject* poSelf, PyObject* poArgs)
{
    int x, y, w, h;
    DWORD dwStart, dwEnd;
    if (!ReadArgs(poArgs, &x, &y, &w, &h, &dwStart, &dwEnd))
        return Py_BadArgument();
    if (HasDevice())
        CScreen::RenderGradationBar2d(float(x), float(y), Corner(x, w), Corner(y, h), dwStart, dwEnd);
    return Py_BuildNone();
}

PyObject* grpGetAvailableMemory(PyObject* poSelf, PyObject* poArgs)
{
    // The cast matches "k", which takes an unsigned long from the argument list.
    return Py_BuildValue("k", static_cast<unsigned long>(CGraphicBase::GetAvailableTextureMemory()));
}

PyObject* BuildShotResult(bool bSaved, const std::string& c_rstrPath)
{
    // "N" hands the new string's reference over to the tuple; with "O" the string would keep one
    // reference too many and leak.
    return Py_BuildValue("(iN)", bSaved ? 1 : 0, Py_BuildCodePageString(c_rstrPath));
}

// Scripts get a pair of a 1 or 0 and the path. A failed save is reported by the 0 and not by an
// exception, with the path that was tried.
PyObject* grpSaveScreenShot(PyObject* poSelf, PyObject* poArgs)
{
    SYSTEMTIME st{};
    GetLocalTime(&st);
    std::string strFolder;
    // Without a folder there is no path to report, so the second item is the empty string.
    if (!GetScreenShotFolder(&strFolder))
        return BuildShotResult(false, "");
    const std::string strPath = FormatScreenShotName(strFolder, st);
    // Without a CPythonGraphic the save is not tried and the result is 0.
    const bool bSaved = Graphic() && Graphic()->SaveScreenShot(strPath.c_str());
    return BuildShotResult(bSaved, strPath);
}

// The script's text goes in front of the stamp unchanged, so it may hold both a folder and the
// start of a name: "shots/a_" gives "shots/a_0307_140509.jpg". No folder is created in this
// function.
PyObject* grpSaveScreenShotToPath(PyObject* poSelf, PyObject* poArgs)
{
    std::string strPrefix;
    if (!ReadArgs(poArgs, &strPrefix))
        return Py_BuildException();
    SYSTEMTIME st{};
    GetLocalTime(&st);
    const std::string strPath = FormatScreenShotName(strPrefix, st);
    const bool bSaved = Graphic() && Graphic()->SaveScreenShot(strPath.c_str());
    return BuildShotResult(bSaved, strPath);
}

PyObject* grpSetGamma(PyObject* poSelf, PyObject* poArgs)
{
    float fGamma;
    if (!ReadArgs(poArgs, &fGamma))
        return Py_BuildException();
    if (Graphic())
        Graphic()->SetGamma(fGamma);
    return Py_BuildNone();
}

// The script gives fractions of the screen, not pixels.
PyObject* grpSetViewport(PyObject* poSelf, PyObject* poArgs)
{
    float x, y, w, h;
    if (!ReadArgs(poArgs, &x, &y, &w, &h))
        return Py_BuildException();
    if (!Graphic())
        return Py_BuildNone();
    UINT uWidth = 0, uHeight = 0;
    CGraphicBase::GetScreenSize(&uWidth, &uHeight);
    // On a screen of 800 by 600, the values 0.5, 0, 0.5, 1 become x 400, y 0, width 400 and height
    // 600, the right half.
    Graphic()->SetViewport(x * float(uWidth), y * float(uHeight), w * float(uWidth), h * float(uHeight));
    return Py_BuildNone();
}

// Ends what SetViewport began; scripts call it when they are done with the smaller area.
PyObject* grpRestoreViewport(PyObject* poSelf, PyObject* poArgs)
{
    if (Graphic())
        Graphic()->RestoreViewport();
    return Py_BuildNone();
}

// Null when there is no camera manager or it has no current camera, so callers need only one test.
CCamera* CurrentCamera()
{
    CCameraManager* pManager = CCameraManager::InstancePtr();
    return pManager ? pManager->GetCurrentCamera() : nullptr;
}

PyObject* grpGetCameraPosition(PyObject* poSelf, PyObject* poArgs)
{
    const CCamera* c_pCamera = CurrentCamera();
    // Without a camera the script gets the origin, which it cannot tell from a camera that stands
    // there.
    const D3DXVECTOR3 v = c_pCamera ? c_pCamera->GetEye() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return ui::script::BuildFloat3(v.x, v.y, v.z);
}

PyObject* grpGetTargetPosition(PyObject* poSelf, PyObject* poArgs)
{
    const CCamera* c_pCamera = CurrentCamera();
    // Falls back to the origin in the same way as the eye position.
    const D3DXVECTOR3 v = c_pCamera ? c_pCamera->GetTarget() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return ui::script::BuildFloat3(v.x, v.y, v.z);
}

PyObject* grpCulling(PyObject* poSelf, PyObject* poArgs)
{
    if (CanDraw())
        Graphic()->GetCullingManager().Process();
    return Py_BuildNone();
}

// Shared by the two create functions below. The result is a handle for the other text bar
// functions, to be given to DestroyTextBar in the end; it is 0 when there is no CPythonGraphic to
// create the bar.
PyObject* CreateTextBar(int iWidth, int iHeight, int iFontHeight, bool isBold)
{
    const DWORD dwHandle = Graphic() ? Graphic()->CreateTextBar(iWidth, iHeight, iFontHeight, isBold) : 0;
    return PyLong_FromUnsignedLong(dwHandle);
}

PyObject* grpCreateTextBar(PyObject* poSelf, PyObject* poArgs)
{
    int iWidth, iHeight;
    if (!ReadArgs(poArgs, &iWidth, &iHeight))
        return Py_BuildException();
    // The font height is fixed at 12 in normal weight; CreateBigTextBar lets the script choose the
    // height and is bold.
    return CreateTextBar(iWidth, iHeight, 12, false);
}

PyObject* grpCreateBigTextBar(PyObject* poSelf, PyObject* poArgs)
{
    int iWidth, iHeight, iFontHeight;
    if (!ReadArgs(poArgs, &iWidth, &iHeight, &iFontHeight))
        return Py_BuildException();
    return CreateTextBar(iWidth, iHeight, iFontHeight, true);
}

// A text bar handle and the further arguments; fn(bar) runs when the handle names a bar. Handle 0 does nothing.
template <typename F, typename... A>
PyObject* WithTextBar(PyObject* poArgs, F fnBody, A*... pArgs)
{
    DWORD dwHandle = 0;
    // Everything is read before the handle is resolved, so a bad argument raises an exception even
    // with handle 0. It also fills the variables that the bodies capture by reference.
    if (!PyTuple_GetInteger(poArgs, 0, &dwHandle) || !ui::script::ReadArgsFrom(poArgs, 1, pArgs...))
        return Py_BuildException();
    // A handle that names no bar is passed over and the script gets None, unlike in grpImage,
    // where it is a bad argument.
    if (CTextBar* pBar = python::ResolveScriptHandle<CTextBar>(dwHandle))
        fnBody(pBar);
    return Py_BuildNone();
}

PyObject* grpDestroyTextBar(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwHandle = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwHandle))
        return Py_BuildException();
    // The handle itself is passed on, without WithTextBar: CPythonGraphic created the bar, so it
    // has to be the one that ends it.
    if (Graphic())
        Graphic()->DestroyTextBar(dwHandle);
    return Py_BuildNone();
}

PyObject* grpRenderTextBar(PyObject* poSelf, PyObject* poArgs)
{
    int ix, iy;
    return WithTextBar(
        poArgs,
        [&](CTextBar* pBar)
        {
            // Only drawing the bar needs the device, so the test stands here and not in
            // WithTextBar, which also serves functions that change the bar's content.
            if (HasDevice())
                pBar->Render(ix, iy);
        },
        &ix, &iy);
}

PyObject* grpTextBarTextOut(PyObject* poSelf, PyObject* poArgs)
{
    int ix, iy;
    std::string strText;
    // strText lives until WithTextBar has returned, so the pointer from c_str() is good for the
    // whole call, but no longer.
    return WithTextBar(
        poArgs, [&](CTextBar* pBar) { pBar->TextOut(ix, iy, strText.c_str()); }, &ix, &iy, &strText);
}

PyObject* grpTextBarSetTextColor(PyObject* poSelf, PyObject* poArgs)
{
    int r, g, b;
    return WithTextBar(
        poArgs, [&](CTextBar* pBar) { pBar->SetTextColor(r, g, b); }, &r, &g, &b);
}

// Does not use WithTextBar, because that returns None and this has a pair to return.
PyObject* grpTextBarGetTextExtent(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwHandle = 0;
    std::string strText;
    if (!ReadArgs(poArgs, &dwHandle, &strText))
        return Py_BuildException();
    // Stays at zero when the handle names no bar, so the script gets (0, 0) and no exception.
    SIZE size{0, 0};
    if (CTextBar* pBar = python::ResolveScriptHandle<CTextBar>(dwHandle))
        pBar->GetTextExtent(strText.c_str(), &size);
    return Py_BuildValue("(ii)", int(size.cx), int(size.cy));
}

PyObject* grpClearTextBar(PyObject* poSelf, PyObject* poArgs)
{
    return WithTextBar(poArgs, [](CTextBar* pBar) { pBar->ClearBar(); });
}

PyObject* grpSetTextBarClipRect(PyObject* poSelf, PyObject* poArgs)
{
    int iLeft, iTop, iRight, iBottom;
    return WithTextBar(
        poArgs,
        [&](CTextBar* pBar) {
            // RECT takes left, top, right and bottom, so the script gives edges here and not a
            // position with a size as in RenderBar.
            pBar->SetClipRect(RECT{iLeft, iTop, iRight, iBottom});
        },
        &iLeft, &iTop, &iRight, &iBottom);
}

// The script names and what they run; template instances stand in the table directly, without a
// function of their own. The names are what scripts depend on, and some differ from the
// function's, such as "SetOrtho2d". The null entry ends the table and has to stay last.
PyMethodDef s_grpModuleMethods[] = {
    {"InitScreenEffect", DeviceCall<CGraphicBase::InitScreenEffect>, METH_VARARGS, nullptr},
    {"Culling", grpCulling, METH_VARARGS, nullptr},
    {"ClearDepthBuffer", DeviceCall<CScreen::ClearDepthBuffer>, METH_VARARGS, nullptr},
    {"Identity", DeviceCall<CScreen::Identity>, METH_VARARGS, nullptr},
    {"GenerateColor", grpGenerateColor, METH_VARARGS, nullptr},
    {"PopState", GraphicCall<&CPythonGraphic::PopState>, METH_VARARGS, nullptr},
    {"PushState", GraphicCall<&CPythonGraphic::PushState>, METH_VARARGS, nullptr},
    {"PushMatrix", DeviceCall<CGraphicBase::PushMatrix>, METH_VARARGS, nullptr},
    {"PopMatrix", DeviceCall<CGraphicBase::PopMatrix>, METH_VARARGS, nullptr},
    {"Translate", grpTranslate, METH_VARARGS, nullptr},
    {"Rotate", grpRotate, METH_VARARGS, nullptr},
    {"SetColorRenderState", grpNoEffect, METH_VARARGS, nullptr},
    {"SetAroundCamera", grpSetAroundCamera, METH_VARARGS, nullptr},
    {"SetPositionCamera", grpSetPositionCamera, METH_VARARGS, nullptr},
    {"SetEyeCamera", grpSetEyeCamera, METH_VARARGS, nullptr},
    {"SetPerspective", grpSetPerspective, METH_VARARGS, nullptr},
    {"SetOrtho2d", grpSetOrtho2D, METH_VARARGS, nullptr},
    {"SetOrtho3d", grpSetOrtho3D, METH_VARARGS, nullptr},
    {"SetColor", grpSetColor, METH_VARARGS, nullptr},
    {"SetAlpha", grpSetAlpha, METH_VARARGS, nullptr},
    {"SetDiffuseColor", grpSetDiffuseColor, METH_VARARGS, nullptr},
    {"SetClearColor", grpSetClearColor, METH_VARARGS, nullptr},
    {"GetCursorPosition3d", grpGetCursorPosition3d, METH_VARARGS, nullptr},
    {"SetCursorPosition", grpSetCursorPosition, METH_VARARGS, nullptr},
    {"RenderLine", RenderRect<CScreen::RenderLine2d>, METH_VARARGS, nullptr},
    {"RenderBox", RenderRect<CScreen::RenderBox2d>, METH_VARARGS, nullptr},
    {"RenderRoundBox", grpRenderRoundBox, METH_VARARGS, nullptr},
    {"RenderBox3d", SixFloats<CScreen::RenderBox3d>, METH_VARARGS, nullptr},
    {"RenderBar", RenderRect<CScreen::RenderBar2d>, METH_VARARGS, nullptr},
    {"RenderBar3d", grpRenderBar3d, METH_VARARGS, nullptr},
    {"RenderGradationBar", grpRenderGradationBar, METH_VARARGS, nullptr},
    {"RenderCube", SixFloats<RenderCube>, METH_VARARGS, nullptr},
    {"RenderDownButton", RenderButton<&CPythonGraphic::RenderDownButton>, METH_VARARGS, nullptr},
    {"RenderUpButton", RenderButton<&CPythonGraphic::RenderUpButton>, METH_VARARGS, nullptr},
    {"GetAvailableMemory", grpGetAvailableMemory, METH_VARARGS, nullptr},
    {"SaveScreenShot", grpSaveScreenShot, METH_VARARGS, nullptr},
    {"SaveScreenShotToPath", grpSaveScreenShotToPath, METH_VARARGS, nullptr},
    {"SetGamma", grpSetGamma, METH_VARARGS, nullptr},
    {"SetInterfaceRenderState", GraphicCall<&CPythonGraphic::SetInterfaceRenderState>, METH_VARARGS, nullptr},
    {"SetGameRenderState", GraphicCall<&CPythonGraphic::SetGameRenderState>, METH_VARARGS, nullptr},
    {"SetViewport", grpSetViewport, METH_VARARGS, nullptr},
    {"RestoreViewport", grpRestoreViewport, METH_VARARGS, nullptr},
    {"SetOmniLight", GraphicCall<&CPythonGraphic::SetOmniLight>, METH_VARARGS, nullptr},
    {"GetCameraPosition", grpGetCameraPosition, METH_VARARGS, nullptr},
    {"GetTargetPosition", grpGetTargetPosition, METH_VARARGS, nullptr},
    {"CreateTextBar", grpCreateTextBar, METH_VARARGS, nullptr},
    {"CreateBigTextBar", grpCreateBigTextBar, METH_VARARGS, nullptr},
    {"DestroyTextBar", grpDestroyTextBar, METH_VARARGS, nullptr},
    {"RenderTextBar", grpRenderTextBar, METH_VARARGS, nullptr},
    {"TextBarTextOut", grpTextBarTextOut, METH_VARARGS, nullptr},
    {"TextBarSetTextColor", grpTextBarSetTextColor, METH_VARARGS, nullptr},
    {"TextBarGetTextExtent", grpTextBarGetTextExtent, METH_VARARGS, nullptr},
    {"ClearTextBar", grpClearTextBar, METH_VARARGS, nullptr},
    {"SetTextBarClipRect", grpSetTextBarClipRect, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

// The table is handed over by pointer and has static storage, so it is still there when scripts
// call into the module.
bool initgrp()
{
    return python::RegisterModule({"grp", s_grpModuleMethods});
}
