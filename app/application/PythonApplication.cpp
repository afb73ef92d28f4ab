/*
 * Brings the game client up and down and answers for its clocks, connection data and view centre.
 * The constructor makes the object reachable through GetApplication; Create then builds the
 * window, the graphics device and what depends on them, in that order, and stops at the first
 * failure it cannot go on without. LoadLocaleData fills the item, monster and skill tables for one
 * locale. At the end, Clear lets go of the script objects and Destroy takes the managers down,
 * users before the things they use. Much of the remaining code hands its call to a member manager.
 */
#include "app/application/PythonApplication.h"

#include "app/application/ScriptError.h"
#include "app/webpage/WebBrowser.h"
#include "characters/modules/PlayerEmotionIcons.h"
#include "foundation/crash/CrashReport.h"
#include "foundation/crash/ModuleTable.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "foundation/text/TextFileLoader.h"
#include "graphics/attribute/AttributeInstance.h"
#include "graphics/collision/CollisionInstance.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/image/GraphicImageInstance.h"
#include "graphics/text/TextTag.h"
#include "models/instance/GrannyModelInstance.h"
#include "models/lod/GrannyLODController.h"
#include "models/material/GrannyMaterial.h"
#include "platform/Clock.h"
#include "world/area/Area.h"

#include <cstdio>
#include <string>

namespace
{
// Set by the constructor and taken back by the destructor; outside that span GetApplication
// returns null.
CPythonApplication* g_pApplication = nullptr;
} // namespace

CPythonApplication* GetApplication()
{
    return g_pApplication;
}

CPythonApplication::CPythonApplication()
{
    SetExceptionHandler();
    // The input method edits text with the same tag rules the text instances draw with.
    RegisterTextTagsForIME();
    m_kTimer.UseFixedStepTime();
    g_pApplication = this;
    m_dwStartLocalTime = GetRunningMSec();
    m_kFlyingManager.SetMapManagerPtr(&m_pyBackground);
    m_kCameraManager.AddCamera(CAMERA_NUM_SPECIAL);
}

CPythonApplication::~CPythonApplication()
{
    DestroyCursors();
    // Compared first, so that an object destroyed late does not unregister another one constructed
    // after it.
    if (g_pApplication == this)
        g_pApplication = nullptr;
}

bool CPythonApplication::Create(const char* c_szName, int width, int height, int /*windowed*/)
{
    // The configuration decides, whatever the scripts ask for.
    bool bWindowed = m_pySystem.IsWindowed();
    // Must be asked before this window is created, or the search by title would find the client's
    // own window.
    const bool bAnotherWindow = FindWindowA(nullptr, c_szName) != nullptr;

    m_dwWidth = DWORD(width);
    m_dwHeight = DWORD(height);

    // The windowed style has no sizing border, so the window cannot be dragged to another size;
    // the popup style has no frame at all.
    const DWORD dwStyle = bWindowed ? (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) : WS_POPUP;
    HICON hIcon = LoadIconA(ms_hInstance, MAKEINTRESOURCEA(IDI_APPLICATION_ICON));
    if (!CMSWindow::Create(c_szName, BLACK_BRUSH, 0, dwStyle, hIcon, IDC_CURSOR_NORMAL))
    {
        TraceError("CMSWindow::Create failed");
        SetScriptRuntimeError("CREATE_WINDOW");
        return false;
    }

    m_kMovieMan.SetWindow(GetWindowHandle());
    if (m_pySystem.IsUseDefaultIME())
        m_pyIme.UseDefaultIME();

    const int iConfigWidth = int(m_pySystem.GetWidth());
    const int iConfigHeight = int(m_pySystem.GetHeight());
    // In this branch bWindowed turns true although the person chose full screen: the device is
    // then made as a windowed one. m_isWindowFullScreenEnable keeps the real choice for the steps
    // below and for CreateDevice, which then leaves the window's size alone.
    if (!bWindowed && (m_pySystem.IsUseDefaultIME() || LocaleService_IsEUROPE()))
    {
        // Full screen by switching the display mode, with the device over it in a window.
        m_isWindowFullScreenEnable = true;
        ChangeDisplayMode(width, height, int(m_pySystem.GetBPP()));
        bWindowed = true;
    }
    else
    {
        SetSize(iConfigWidth, iConfigHeight);
        if (bWindowed && bAnotherWindow)
        {
            // With a window of the same title already open, this one goes to the lower right, 60
            // pixels above the bottom edge: a client area of 800 x 600 on a 1920 x 1080 screen
            // puts it at (1120, 420).
            RECT rc{};
            GetClientRect(&rc);
            SetPosition(GetScreenWidth() - rc.right, GetScreenHeight() - rc.bottom - 60);
        }
        if (!bWindowed)
            SetPosition(0, 0);
    }

    if (!CreateCursors())
    {
        TraceError("CMSWindow::Cursors Create Error");
        SetScriptRuntimeError("\"CREATE_CURSOR\"");
        return false;
    }

    // The result is not acted on: the client goes on without the channels that did not start.
    if (!m_pySystem.IsNoSoundCard())
        m_SoundManager.Create();

    // Only a choice fixed in the configuration is set here. The automatic one has to wait until
    // the device exists and can be asked about vertex shaders.
    if (!m_pySystem.IsAutoTiling())
        CGraphicBase::SetSoftwareTiling(m_pySystem.IsSoftwareTiling());

    // Takes the configured size, not the size passed in, and bWindowed as changed above.
    // CreateDevice reports its own failure, so nothing is logged here.
    if (!CreateDevice(iConfigWidth, iConfigHeight, bWindowed, int(m_pySystem.GetBPP()), int(m_pySystem.GetFrequency())))
        return false;
    CGrannyModelInstance::CreateDeformVertexBufferCache();
    // The terrain's drawing path for the maps to come: automatic means software tiling where vertex shaders are not
    // run by the hardware.
    m_pyBackground.ReserveSoftwareTilingEnable(m_pySystem.IsAutoTiling() ? !CGraphicBase::IsHardwareVertexShader()
                                                                         : m_pySystem.IsSoftwareTiling());
    m_pyItem.Create();
    CPythonTextTail::Initialize();

    Show(true);
    if (m_isWindowFullScreenEnable)
    {
        // The window got no SetSize in the display mode branch; here it is laid over the switched
        // screen from its top left corner.
        SetWindowPos(GetWindowHandle(), HWND_TOP, 0, 0, width, height, 0);
        Show(true);
    }

    if (!InitializeKeyboard(GetWindowHandle()))
        return false;

    m_pySystem.GetDisplaySettings();
    SetCursorMode(m_pySystem.IsSoftwareCursor() ? CURSOR_MODE_SOFTWARE : CURSOR_MODE_HARDWARE);

    // The window, sound and device loaded their libraries: the crash report names them too.
    crash::ReadLoadedModules();

    if (!m_netDevice.Create())
    {
        TraceError("NetDevice::Create failed");
        SetScriptRuntimeError("\"CREATE_NETWORK\"");
        return false;
    }

    // CreateDevice may have set this already from the device's warning bits; a device without
    // hardware vertex shaders gets it in any case.
    if (!CGraphicBase::IsHardwareVertexShader())
        CGrannyLODController::SetMinLODMode(true);

    ForgetDefaultFont();
    m_pyIme.Initialize(GetWindowHandle());
    m_pyIme.SetText("", 0);
    m_kLightManager.Initialize();
    CGraphicImageInstance::CreateSystem(32);

    // Sticky keys would pop their dialog when the game's Shift is held.
    STICKYKEYS sk{sizeof(STICKYKEYS), 0};
    // The setting belongs to the whole system and outlasts the process, so the old flags are kept
    // for Destroy to put back. They count as saved only when the read succeeded; otherwise Destroy
    // would write zeros.
    if (SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &sk, 0))
    {
        m_dwStickyKeysFlags = sk.dwFlags;
        m_isStickyKeysSaved = true;
        // Clears just these two bits and leaves the person's other sticky key flags as they are.
        sk.dwFlags &= ~(SKF_AVAILABLE | SKF_HOTKEYACTIVE);
        SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &sk, 0);
    }
    CGrannyMaterial::CreateSphereMap(0, "d:/quor work/special/spheremap.jpg");
    CGrannyMaterial::CreateSphereMap(1, "d:/quor work/special/spheremap01.jpg");
    return true;
}

bool CPythonApplication::LoadLocaleData(const char* c_szLocalePath)
{
    if (!c_szLocalePath)
        return false;
    const auto FileName = [c_szLocalePath](const char* c_szName)
    {
        // A longer path is cut to 255 characters and still ends in a null, so it shows up as a
        // file that fails to load.
        char szFileName[256];
        std::snprintf(szFileName, sizeof(szFileName), "%s/%s", c_szLocalePath, c_szName);
        return std::string(szFileName);
    };
    const std::string strItemList = FileName("item_list.txt");
    const std::string strItemProto = FileName("item_proto");
    const std::string strItemDesc = FileName("itemdesc.txt");
    const std::string strMobProto = FileName("mob_proto");
    const std::string strSkillDesc = FileName("SkillDesc.txt");
    const std::string strSkillTable = FileName("SkillTable.txt");
    const std::string strInsultList = FileName("insult.txt");

    // Emptied first, so that loading another locale does not mix its entries with the old ones. It
    // also means that a failure below leaves the tables empty or partly filled, not as they were.
    m_pyNonPlayer.Destroy();
    m_kItemMgr.Destroy();
    m_pySkill.Destroy();

    // The item list, item descriptions and insult list may be missing: that is logged and loading
    // goes on. The item, monster and both skill tables are required, and the first one to fail
    // ends the load with the later files unread.
    if (!m_kItemMgr.LoadItemList(strItemList.c_str()))
        TraceError("LoadLocaleData - LoadItemList(%s) Error", strItemList.c_str());
    if (!m_kItemMgr.LoadItemTable(strItemProto.c_str()))
    {
        TraceError("LoadLocaleData - LoadItemProto(%s) Error", strItemProto.c_str());
        return false;
    }
    if (!m_kItemMgr.LoadItemDesc(strItemDesc.c_str()))
        Tracenf("LoadLocaleData - LoadItemDesc(%s) Error", strItemDesc.c_str());
    if (!m_pyNonPlayer.LoadNonPlayerData(strMobProto.c_str()))
    {
        TraceError("LoadLocaleData - LoadMobProto(%s) Error", strMobProto.c_str());
        return false;
    }
    if (!m_pySkill.RegisterSkillDesc(strSkillDesc.c_str()))
    {
        TraceError("LoadLocaleData - RegisterSkillDesc(%s) Error", strSkillDesc.c_str());
        return false;
    }
    if (!m_pySkill.RegisterSkillTable(strSkillTable.c_str()))
    {
        TraceError("LoadLocaleData - RegisterSkillTable(%s) Error", strSkillTable.c_str());
        return false;
    }
    if (!m_pyNetworkStream.LoadInsultList(strInsultList.c_str()))
        Tracenf("CPythonApplication - CPythonNetworkStream::LoadInsultList(%s)", strInsultList.c_str());
    if (LocaleService_IsQuor())
    {
        // One table per empire, lang1.cvt to lang3.cvt; a missing one is logged and the load still
        // counts as a success.
        for (DWORD dwEmpireID = 1; dwEmpireID <= 3; ++dwEmpireID)
        {
            char szFileName[256];
            std::snprintf(szFileName, sizeof(szFileName), "%s/lang%u.cvt", c_szLocalePath, dwEmpireID);
            if (!m_pyNetworkStream.LoadLanguageConvertTable(dwEmpireID, szFileName))
                TraceError("LoadLocaleData - CPythonNetworkStream::LoadConvertTable(%u, %s) FAILURE", dwEmpireID,
                           szFileName);
        }
    }
    return true;
}

void CPythonApplication::Clear()
{
    // The layout is saved here, while the script's handler that fills it still exists.
    m_pySystem.SaveInterfaceStatus();
    m_pySystem.Clear();
    // From here on the native side drops its handlers and the game window, so that later events do
    // not reach script objects that are being torn down.
    m_pyNetworkStream.ClearScriptObjects();
    m_pyPlayer.SetGameWindow(nullptr);
    m_kAccountConnector.ClearHandler();
    m_kServerStateChecker.ClearHandler();
    m_poMouseHandler.Clear();
}

void CPythonApplication::Destroy()
{
    WebBrowser_Destroy();
    m_kGuildMarkDownloader.Disconnect();
    CGrannyMaterial::DestroySphereMap();
    // Windows the scripts left alive hold images and fonts: they go before the resources do.
    m_kWndMgr.DestroyAllWindows();
    // Writes the configuration back, with the default size in it if CreateDevice had to fall back
    // to that.
    m_pySystem.SaveConfig();
    m_pyEventManager.Destroy();
    m_kFlyingManager.Destroy();
    m_pyMiniMap.Destroy();
    // The map's areas and terrains hold models, effects and images: they go before those managers.
    m_pyBackground.Destroy();
    CArea::DestroySystem();
    CBaseCollisionInstance::DestroySystem();
    m_pyTextTail.Destroy();
    m_pyChat.Destroy();
    m_kChrMgr.Destroy();
    m_kRaceManager.Destroy();
    m_pyItem.Destroy();
    m_kItemMgr.Destroy();
    m_kEftMgr.Destroy();
    m_kLightManager.Destroy();
    ReleaseDefaultFont();
    CPlayerEmotionIcons::Instance().Clear();
    m_pyRes.Destroy();
    // After the resources: the placed models' parts give their deform buffers back to the cache on their way out.
    CGrannyModelInstance::DestroyDeformVertexBufferCache();
    CGrannyModelInstance::DestroySystem();
    CGraphicImageInstance::DestroySystem();
    m_SoundManager.Destroy();
    // The device goes after the resources, images and deform buffers, which hold objects made from
    // it.
    m_grpDevice.Destroy();
    CAttributeInstance::DestroySystem();
    CTextFileLoader::DestroySystem();
    DestroyCursors();
    CMSApplication::Destroy();

    // True only if Create read and changed the flags. Resetting it keeps a second Destroy from
    // writing them again.
    if (m_isStickyKeysSaved)
    {
        STICKYKEYS sk{sizeof(STICKYKEYS), m_dwStickyKeysFlags};
        SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &sk, 0);
        m_isStickyKeysSaved = false;
    }
}

void CPythonApplication::Exit()
{
    // Only posts the quit message: the call returns at once, and the program ends when its message
    // loop takes the message.
    PostQuitMessage(0);
}

void CPythonApplication::Abort()
{
    TraceError("%s", std::string(108, '=').c_str());
    TraceError("Abort!!!!\n");
    // Ends the same way as Exit, through the message loop; the process is not cut off here, so the
    // normal shutdown can still follow.
    PostQuitMessage(0);
}

void CPythonApplication::SetMouseHandler(PyObject* poMouseHandler)
{
    m_poMouseHandler.Set(poMouseHandler);
}

void CPythonApplication::GetInfo(UINT eInfo, std::string* pstInfo)
{
    // Any other kind leaves the string as it was passed in.
    if (eInfo == INFO_ACTOR)
        m_kChrMgr.GetInfo(pstInfo);
    else if (eInfo == INFO_EFFECT)
        m_kEftMgr.GetInfo(pstInfo);
    else if (eInfo == INFO_ITEM)
        m_pyItem.GetInfo(pstInfo);
    else if (eInfo == INFO_TEXTTAIL)
        m_pyTextTail.GetInfo(pstInfo);
}

void CPythonApplication::SetConnectData(const char* c_szIP, int iPort)
{
    // A null address is stored as an empty one, since a std::string must not be assigned from a
    // null pointer.
    m_strIP = c_szIP ? c_szIP : "";
    m_iPort = iPort;
}

void CPythonApplication::GetConnectData(std::string& rstIP, int& riPort) const
{
    rstIP = m_strIP;
    riPort = m_iPort;
}

void CPythonApplication::GetMousePosition(POINT* ppt)
{
    CMSApplication::GetMousePosition(ppt);
}

void CPythonApplication::DelayFarClipAdjust(DWORD dwMilliseconds)
{
    // Keeps the moment the delay ends on the GetRunningMSec clock, not its length; a later call
    // replaces it, even with an earlier moment.
    m_dwFarClipAdjustTime = GetRunningMSec() + dwMilliseconds;
}

void CPythonApplication::SetServerTime(DWORD tTime)
{
    // Both local clocks are read together with the server's time: the running milliseconds serve
    // GetServerAdjustedTime, the system seconds GetGlobalTimeStamp. Setting one without the others
    // would make the two answers drift apart.
    m_dwStartLocalTime = GetRunningMSec();
    m_tServerTime = tTime;
    m_tLocalStartTime = GetSystemTimeSeconds();
}

DWORD CPythonApplication::GetServerAdjustedTime() const
{
    // Milliseconds and seconds are added as they are.
    return (GetRunningMSec() - m_dwStartLocalTime) + m_tServerTime;
}

DWORD CPythonApplication::GetGlobalTimeStamp() const
{
    // Counts whole seconds: five seconds after SetServerTime(1000) this gives 1005, while
    // GetServerAdjustedTime, counting milliseconds, gives 6000.
    return DWORD(GetSystemTimeSeconds() - m_tLocalStartTime) + m_tServerTime;
}

void CPythonApplication::SetCenterPosition(float fx, float fy, float fz)
{
    // Stored with y negated, and GetCenterPosition negates it back: (100, 200, 5) is kept as (100,
    // -200, 5) and read as (100, 200, 5). Code that uses the member directly must expect the
    // negated y.
    m_v3CenterPosition = D3DXVECTOR3(fx, -fy, fz);
}

void CPythonApplication::SetGlobalCenterPosition(LONG lx, LONG ly)
{
    // Rewrites lx and ly in place. It has to come first, as the height lookup and the stored
    // centre both take local coordinates.
    m_pyBackground.GlobalPositionToLocalPosition(lx, ly);
    // The qualified name calls the map manager's own GetHeight, past any function of that name in
    // the derived class.
    const float fz = m_pyBackground.CMapManager::GetHeight(float(lx), float(ly));
    SetCenterPosition(float(lx), float(ly), fz);
}

void CPythonApplication::GetCenterPosition(D3DXVECTOR3* pv3Position) const
{
    *pv3Position = D3DXVECTOR3(m_v3CenterPosition.x, -m_v3CenterPosition.y, m_v3CenterPosition.z);
}

void CPythonApplication::SetGamma(float fGamma)
{
    m_pyGraphic.SetGamma(fGamma);
}

IDirect3D8* CPythonApplication::GetDirect3D()
{
    return m_pyGraphic.GetDirect3D();
}
