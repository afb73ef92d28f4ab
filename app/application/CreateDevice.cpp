#include "app/application/CreateDeviceResult.h"
#include "app/application/PythonApplication.h"
#include "app/application/ScriptError.h"
#include "app/demo/ScreenShotPasses.h"
#include "app/demo/ScreenShotScene.h"
#include "foundation/locale/StartupStrings.h"
#include "foundation/log/Debug.h"
#include "graphics/base/GraphicBase.h"
#include "models/lod/GrannyLODController.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/sdl/DesktopLoss.h"

#include <string>

namespace
{
// The first capabilities code is never produced by this device; the second is its capabilities failure.
constexpr UINT c_uCreateGetDevCaps = 1 << 2;
constexpr UINT c_uCreateGetDevCaps2 = CGraphicDevice::CREATE_GET_DEVICE_CAPS;

SCreateDeviceResult Failure(const char* c_szScriptError, const char* c_szTraceLine)
{
    return {false, c_szScriptError, c_szTraceLine, false};
}
} // namespace

SCreateDeviceResult InterpretCreateDeviceResult(UINT uResult)
{
    switch (uResult)
    {
    case CGraphicDevice::CREATE_OK:
    case CGraphicDevice::CREATE_REFRESHRATE:
        return {true, nullptr, nullptr, false};
    case CGraphicDevice::CREATE_NO_DIRECTX:
        return Failure("CREATE_NO_DIRECTX", "CreateDevice: DirectX 8.1 or greater required to run game");
    case c_uCreateGetDevCaps:
        return Failure("GetDevCaps failed", "CreateDevice: GetDevCaps failed");
    case c_uCreateGetDevCaps2:
        return Failure("GetDevCaps2 failed", "CreateDevice: GetDevCaps2 failed");
    case CGraphicDevice::CREATE_DEVICE:
        return Failure("CREATE_DEVICE", "CreateDevice: GraphicDevice create failed");
    case CGraphicDevice::CREATE_ENUM:
    case CGraphicDevice::CREATE_DETECT:
        return Failure("CREATE_NO_APPROPRIATE_DEVICE", "CreateDevice: Enum & Detect failed");
    case CGraphicDevice::CREATE_FORMAT:
        return Failure("CREATE_FORMAT", "CreateDevice: Change the screen format");
    default:
        break;
    }
    // Success carries warning bits; an even value without a known meaning is a failure.
    if (uResult & CGraphicDevice::CREATE_OK)
        return {true, nullptr, nullptr, (uResult & CGraphicDevice::CREATE_NO_TNL) != 0};
    return Failure("UNKNOWN_ERROR", "CreateDevice: Unknown Error!");
}

bool CPythonApplication::CreateDevice(int width, int height, int windowed, int bit, int frequency)
{
    m_grpDevice.SetBackBufferCount(2);
    m_grpDevice.RegisterWarningString(CGraphicDevice::CREATE_BAD_DRIVER, LocaleString_Get(3, "WARN_BAD_DRIVER"));
    m_grpDevice.RegisterWarningString(CGraphicDevice::CREATE_NO_TNL, LocaleString_Get(4, "WARN_NO_TNL"));

    const char* c_szMode = windowed ? "in a window" : "full screen";
    const UINT uResult = m_grpDevice.Create(GetWindowHandle(), width, height, windowed != 0, bit, frequency);
    SCreateDeviceResult kResult = InterpretCreateDeviceResult(uResult);
    // What the driver said of the asked size: the reason a person reads when no size helps.
    const std::string c_strFailure = kResult.isSuccess ? std::string() : platform::d3d::LastDeviceFailure();
    // A configured size the device cannot make would be written back at exit and fail every later start the same
    // way: the default size is tried instead. Only the device's own creation depends on the size; a missing driver
    // or adapter fails the same at any size. The default is kept only when the device starts at it: a device that
    // starts at no size (no OpenGL 3.3 context) says nothing of the person's size, which then stays as it was.
    const bool isConfiguredSize = DWORD(width) == m_pySystem.GetWidth() && DWORD(height) == m_pySystem.GetHeight();
    const int iDefaultWidth = int(CPythonSystem::DEFAULT_WIDTH);
    const int iDefaultHeight = int(CPythonSystem::DEFAULT_HEIGHT);
    // A display lost meanwhile is no fault of the size, and the loss was told already: nothing more is tried or said.
    const bool isDisplayLost = platform::sdl::IsDesktopLost();
    if (uResult == CGraphicDevice::CREATE_DEVICE && isConfiguredSize && !isDisplayLost &&
        (width != iDefaultWidth || height != iDefaultHeight))
    {
        if (!m_isWindowFullScreenEnable)
            SetSize(iDefaultWidth, iDefaultHeight);
        const UINT uDefaultResult =
            m_grpDevice.Create(GetWindowHandle(), iDefaultWidth, iDefaultHeight, windowed != 0, bit, frequency);
        const SCreateDeviceResult kDefaultResult = InterpretCreateDeviceResult(uDefaultResult);
        if (kDefaultResult.isSuccess)
        {
            TraceTerminalError("tesra2.cfg: WIDTH %d HEIGHT %d: no device can be made at that size %s; the default %d "
                               "x %d is used",
                               width, height, c_szMode, iDefaultWidth, iDefaultHeight);
            CPythonSystem::SConfig config = m_pySystem.GetConfig();
            config.dwWidth = CPythonSystem::DEFAULT_WIDTH;
            config.dwHeight = CPythonSystem::DEFAULT_HEIGHT;
            m_pySystem.SetConfig(config);
            kResult = kDefaultResult;
        }
        else if (!m_isWindowFullScreenEnable)
        {
            SetSize(width, height);
        }
    }
    if (!kResult.isSuccess)
    {
        TraceError("%s", kResult.c_szTraceLine);
        // The scripts hear of it as their runtime error; the person reads what was tried, and why when the driver
        // said (the log alone for a lost display, whose loss the person read).
        const auto Tell = isDisplayLost ? TraceError : TraceTerminalError;
        if (c_strFailure.empty())
            Tell("the graphics device cannot start at %d x %d %s", width, height, c_szMode);
        else
            Tell("the graphics device cannot start at %d x %d %s: %s", width, height, c_szMode, c_strFailure.c_str());
        SetScriptRuntimeError(kResult.c_szScriptError);
        return false;
    }
    if (kResult.isMinLODMode)
        CGrannyLODController::SetMinLODMode(true);
    demo::RecordScreenShotPassesIfAsked(CGraphicBase::GetD3DDevice());
    demo::RecordScreenShotSceneIfAsked();
    return true;
}
