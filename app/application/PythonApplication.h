/*
 * Ties the window, the frame clock, the camera, the cursors and the input to managers that are
 * held by value, so their lifetime is that of the object. Lower layers reach it through the
 * interfaces it implements, and many of those overrides just forward to a member or return a
 * field. Much of the state is written by one call and used by a later frame: the direction calls
 * of the camera store speeds, and UpdateCamera applies them. Member order matters, because the
 * bindings near the end are built from members declared above them.
 */
#pragma once
// The one application object: the main window, the keyboard listener and the owner of the game's managers, which it
// builds in a fixed order and tears down in the reverse order. The scripts drive it through the module "app".
#include "actors/background/ActorInstanceBackground.h"
#include "actors/events/GameEventManager.h"
#include "actors/flying/FlyingManager.h"
#include "actors/item/ItemManager.h"
#include "actors/race/RaceManager.h"
#include "app/globals/ResourceFontSource.h"
#include "app/movie/MovieMan.h"
#include "app/player/EffectBindings.h"
#include "app/player/PlayerBindings.h"
#include "app/resource/PythonResource.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/player/PythonPlayer.h"
#include "characters/texttail/PythonTextTail.h"
#include "effects/manager/EffectManager.h"
#include "effects/module/EffectServices.h"
#include "features/chat/PythonChat.h"
#include "features/event/PythonEventManager.h"
#include "features/exchange/PythonExchange.h"
#include "features/guild/PythonGuild.h"
#include "features/item/PythonItem.h"
#include "features/messenger/PythonMessenger.h"
#include "features/minimap/PythonMiniMap.h"
#include "features/nonplayer/PythonNonPlayer.h"
#include "features/quest/PythonQuest.h"
#include "features/safebox/PythonSafeBox.h"
#include "features/shop/PythonShop.h"
#include "features/skill/PythonSkill.h"
#include "foundation/base/AbstractApplication.h"
#include "foundation/config/PythonSystem.h"
#include "foundation/config/SystemServices.h"
#include "foundation/guildmark/GuildMarkManager.h"
#include "foundation/ime/PythonIME.h"
#include "foundation/input/InputKeyboard.h"
#include "foundation/net/NetworkDevice.h"
#include "foundation/python/PythonObjectRef.h"
#include "foundation/timer/Timer.h"
#include "foundation/window/MSApplication.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/light/Light.h"
#include "platform/display/Display.h"
#include "protocol/account/AccountConnector.h"
#include "protocol/guildmark/GuildMarkDownloader.h"
#include "protocol/guildmark/GuildMarkUploader.h"
#include "protocol/serverstate/ServerStateChecker.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "sound/manager/SoundManager.h"
#include "ui/graphic/PythonGraphic.h"
#include "ui/window/WindowManager.h"
#include "world/background/PythonBackground.h"

#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>

// The bases are constructed before the first member and destroyed after the last one, so a base's
// constructor or destructor cannot reach a manager. A new interface needs its overrides here, and
// these can forward to the member that does the work.
class CPythonApplication : public CMSApplication,
                           public CInputKeyboard,
                           public IAbstractApplication,
                           public ISystemCursor,
                           public ISystemGraphic,
                           public ISystemSound,
                           public ISystemBackground,
                           public IEffectFlyingData
{
public:
    enum EInfo
    {
        INFO_ACTOR,
        INFO_EFFECT,
        INFO_ITEM,
        INFO_TEXTTAIL,
    };

    // Values of m_iCursorMode. Showing the embedded web page switches to hardware mode, and hiding
    // it goes back to the mode the configuration asks for.
    enum ECursorMode
    {
        CURSOR_MODE_HARDWARE,
        CURSOR_MODE_SOFTWARE,
    };

    // The shapes are numbered from 0 without gaps, so CURSOR_SHAPE_COUNT equals the number of
    // shapes, now 15. A new shape goes directly before it: one inserted earlier would shift the
    // numbers of those behind it.
    enum ECursorShape
    {
        CURSOR_SHAPE_NORMAL,
        CURSOR_SHAPE_ATTACK,
        CURSOR_SHAPE_TARGET,
        CURSOR_SHAPE_TALK,
        CURSOR_SHAPE_CANT_GO,
        CURSOR_SHAPE_PICK,
        CURSOR_SHAPE_DOOR,
        CURSOR_SHAPE_CHAIR,
        CURSOR_SHAPE_MAGIC,
        CURSOR_SHAPE_BUY,
        CURSOR_SHAPE_SELL,
        CURSOR_SHAPE_CAMERA_ROTATE,
        CURSOR_SHAPE_HSIZE,
        CURSOR_SHAPE_VSIZE,
        CURSOR_SHAPE_HVSIZE,
        CURSOR_SHAPE_COUNT,
    };

    // Decides where ApplyCameraMode puts the camera on each UpdateCamera. Normal follows
    // m_v3CenterPosition, stand stays at the centre of the event setting, and blend travels from
    // the event setting to the end setting.
    enum ECameraMode
    {
        CAMERA_MODE_NORMAL,
        CAMERA_MODE_STAND,
        CAMERA_MODE_BLEND,
    };

    // Numbers of the camera manager's cameras. The player's view lives in the normal one and
    // events use the special one, so the current number tells whether the player's view has to be
    // saved or restored.
    enum
    {
        CAMERA_NUM_NORMAL = 1,
        CAMERA_NUM_SPECIAL = 101,
    };

    // Resources of the program's icon and cursors.
    enum
    {
        IDI_APPLICATION_ICON = 100,
        IDC_CURSOR_NORMAL = 102,
    };

    // The frame clock and the view distance.
    static constexpr DWORD c_dwFrameLateResync = 500;
    // Milliseconds. UpdateCamera asks for this delay again on each call during which the camera is
    // being dragged, so the request is repeated for as long as the drag lasts.
    static constexpr DWORD c_dwFarClipDelay = 3000;
    static constexpr DWORD c_dwFewFaces = 5000;
    static constexpr float c_fMaxViewDistance = 25600.0f;

public:
    CPythonApplication();
    ~CPythonApplication() override;

    // Window, input, device and the per-run systems; on failure a script error is set (when scripts run).
    bool Create(const char* c_szName, int width, int height, int windowed);
    bool CreateDevice(int width, int height, int windowed, int bit = 32, int frequency = 0);
    bool LoadLocaleData(const char* c_szLocalePath);
    // The configuration forgets its script handler; runs before the interpreter stops.
    void Clear();
    // Shuts down what Create made, in a fixed order.
    void Destroy();
    void Exit();
    void Abort();

    // The main loop (one message or one frame at a time) and one frame.
    void Loop();
    bool Process();
    void UpdateGame();
    void RenderGame();

    void SetMouseHandler(PyObject* poMouseHandler);
    void GetInfo(UINT eInfo, std::string* pstInfo);
    void SetConnectData(const char* c_szIP, int iPort);
    void GetConnectData(std::string& rstIP, int& riPort) const;

    // IAbstractApplication
    void GetMousePosition(POINT* ppt) override;
    // Returns the stored value and reads no clock, so callers get the same time until the field is
    // written again.
    float GetGlobalTime() override { return m_fGlobalTime; }
    float GetGlobalElapsedTime() override { return m_fGlobalElapsedTime; }
    void DelayFarClipAdjust(DWORD dwMilliseconds) override;
    void SetServerTime(DWORD tTime) override;
    void SetCenterPosition(float fx, float fy, float fz) override;
    // An event calls this first, then BlendCameraSetting if the camera is to travel, and
    // SetDefaultCamera at the end. The blend takes its starting point from the setting stored
    // here.
    void SetCameraSetting(const SCameraSetting& c_rSetting) override;
    void BlendCameraSetting(const SCameraSetting& c_rSetting, float fSeconds) override;
    void SetDefaultCamera() override;
    void RunIMEUpdate() override;
    bool RunIMETabEvent() override;
    bool RunIMEReturnEvent() override;
    void RunIMEChangeCodePage() override;
    void RunOpenCandidate() override;
    void RunCloseCandidate() override;
    void RunOpenReading() override;
    void RunCloseReading() override;
    void RunIMEKeyDown(WPARAM wParam);

    // Server time: the sample's server seconds plus what the local clocks say has passed since.
    DWORD GetServerAdjustedTime() const;
    DWORD GetGlobalTimeStamp() const override;

    void GetCenterPosition(D3DXVECTOR3* pv3Position) const;
    // A global position: the current map's local one, on the ground.
    void SetGlobalCenterPosition(LONG lx, LONG ly);

    // Frame statistics, published once a second.
    void SetFrameSkip(bool isEnable) { m_isFrameSkipDisable = !isEnable; }
    // The field holds the opposite of SetFrameSkip's argument: SetFrameSkip(true) makes this
    // return false.
    bool IsFrameSkipDisabled() const { return m_isFrameSkipDisable; }
    // Stored as given, replacing the starting 2400.0f in the process state.
    void SetMinFog(float fMinFog) { m_kProcess.fMinViewDistance = fMinFog; }
    void SetSpecularSpeed(float fSpeed) { m_kProcess.fSpecularSpeed = fSpeed; }
    void SetForceSightRange(int iRange) { m_iForceSightRange = iRange; }
    void EnablePerformanceTime(bool isEnable) { m_isPerformanceTime = isEnable; }
    int GetUpdateFPS() const { return int(m_dwUpdateFPS); }
    int GetRenderFPS() const { return int(m_dwRenderFPS); }
    float GetAveRenderTime() const { return m_fAveRenderTime; }
    DWORD GetCurRenderTime() const { return m_dwCurRenderTime; }
    DWORD GetCurUpdateTime() const { return m_dwCurUpdateTime; }
    DWORD GetLoad() const { return m_dwLoad; }
    float GetFaceSpeed() const { return m_fFaceSpd; }
    DWORD GetFaceCount() const { return m_dwFaceCount; }
    // The view distance the last rendered frame chose.
    float GetViewDistance() const { return m_fViewDistance; }
    // Comes from the process state and is a different figure from m_fAveRenderTime. It reads 16
    // until an average has been written.
    float GetFrameTimeAverage() const { return m_kProcess.fAveFrameTime; }

    // Cursors
    bool CreateCursors();
    void DestroyCursors();
    bool SetCursorNum(int iCursorNum);
    int GetCursorNum() const { return m_iCursorNum; }
    void SetCursorVisible(BOOL bFlag, bool bLiarCursorOn = false);
    BOOL GetCursorVisible() const { return m_bCursorVisible; }
    bool IsLiarCursorOn() const { return m_bLiarCursorOn; }
    void SetCursorMode(int iMode) override;

    // ISystemGraphic
    void SetGamma(float fGamma) override;
    IDirect3D8* GetDirect3D() override;
    // ISystemSound
    void SetMusicVolume(float fVolume) override { m_SoundManager.SetMusicVolume(fVolume); }
    // Sounds take a whole-number grade where music takes a float volume. Neither is kept here, so
    // the sound manager is the one place that knows the current value.
    void SetSoundVolumeGrade(int iGrade) override { m_SoundManager.SetSoundVolumeGrade(iGrade); }
    // ISystemBackground
    bool RefreshShadowLevel() override { return m_pyBackground.RefreshShadowLevel(); }
    // IEffectFlyingData
    bool RegisterIndexFlyData(DWORD dwIndex, BYTE byFlyType, const char* c_szFileName) override
    {
        // The effect side sees only the interface and needs no knowledge of the flying manager;
        // the manager's success or failure goes back unchanged.
        return m_kFlyingManager.RegisterIndexFlyData(dwIndex, byFlyType, c_szFileName);
    }
    int GetCursorMode() const;
    static bool IsBaseCursor(int iCursorNum);

    // Camera
    void UpdateCamera();
    void OnCameraUpdate();
    void ApplyCameraSetting(const SCameraSetting& c_rSetting);
    // Fills a setting that ApplyCameraSetting can take back later: the centre's z already includes
    // the camera's target height.
    void GetCameraSetting(SCameraSetting* pSetting) const;
    bool SaveCameraSetting(const char* c_szFileName) const;
    bool LoadCameraSetting(const char* c_szFileName);
    void SetCamera(float fDistance, float fPitch, float fRotation, float fHeight);
    // A pointer may be null when its value is not wanted. Without a current camera the requested
    // values are 0.
    void GetCamera(float* pfDistance, float* pfPitch, float* pfRotation, float* pfHeight) const;
    float GetPitch() const;
    float GetRotation() const;
    // The sign of iDirection chooses the way and 0 stops the motion. The speed is only stored, so
    // the camera keeps turning on each UpdateCamera until another call changes it. PitchCamera and
    // ZoomCamera work alike.
    void RotateCamera(int iDirection);
    void PitchCamera(int iDirection);
    void ZoomCamera(int iDirection);
    // The movie variants act like the plain ones until IsSpecialMovieMove holds. Then the same
    // directions slide the camera along its view, cross and vertical axes instead of turning or
    // zooming it.
    void MovieRotateCamera(int iDirection);
    void MoviePitchCamera(int iDirection);
    void MovieZoomCamera(int iDirection);
    void MovieResetCamera();
    // False as well when there is no current camera. SetCamera and the direction calls do nothing
    // while this is true, which keeps player input out of a running blend.
    bool IsCameraLocked() const;
    // 100 gives the speeds the fields start with. A motion already under way keeps its old speed
    // until the next direction call, because the speed is multiplied in at that moment.
    void SetCameraSpeed(int iPercentage);
    // The flag alone does not change the movie controls: Scroll Lock must be on too.
    // MovieResetCamera needs only the flag.
    void EnableSpecialCameraMode() { m_isSpecialCameraMode = true; }
    int GetCameraMode() const { return m_iCameraMode; }

    // Input
    LRESULT WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(int x, int y);
    // The world under a point of the window picked now (the picking ray, the character and the item there), for a
    // button that acts on it before the next frame aims the ray.
    void PickAt(int x, int y);
    void OnMouseLeftButtonDown(int x, int y);
    void OnMouseLeftButtonUp(int x, int y);
    void OnMouseLeftButtonDoubleClick(int x, int y);
    void OnMouseRightButtonDown(int x, int y);
    void OnMouseRightButtonUp(int x, int y);
    void OnMouseMiddleButtonDown(int x, int y);
    void OnMouseMiddleButtonUp(int x, int y);
    void OnMouseWheel(int nLen);
    void OnPressExitKey();
    // Inside the class this name and ReleaseCapture hide the Win32 functions of the same names. A
    // method that wants the system's own must write ::SetCapture or ::ReleaseCapture.
    void SetCapture();
    void ReleaseCapture();
    bool IsMinimized() const { return m_isMinimizedWnd; }
    void ChangeDisplayMode(int iWidth, int iHeight, int iBPP);
    void RestoreDisplayMode(HWND hWnd, int iWidth, int iHeight);

    // This and the getters below return references to members. The caller must not delete them or
    // keep them beyond the application's life.
    CGraphicDevice& GetGraphicDevice() { return m_grpDevice; }
    CPythonNetworkStream& GetNetworkStream() { return m_pyNetworkStream; }
    CPythonPlayer& GetPlayer() { return m_pyPlayer; }
    CMovieMan& GetMovieMan() { return m_kMovieMan; }
    CPythonBackground& GetBackground() { return m_pyBackground; }
    CPythonCharacterManager& GetCharacterManager() { return m_kChrMgr; }

    // The web page in a rectangle of the window (client coordinates); one at a time.
    bool IsWebPageMode() const;
    void ShowWebPage(const char* c_szURL, const RECT& c_rcWebPage);
    void MoveWebPage(const RECT& c_rcWebPage);
    void HideWebPage();

    // The script handler's frame entry points.
    void RunScriptUpdate();
    void RunScriptRender();
    void OnUIUpdate();
    void OnUIRender();

protected:
    void OnKeyDown(int iIndex) override;
    void OnKeyUp(int iIndex) override;

private:
    // State of Process kept from frame to frame.
    struct SProcessState
    {
        bool isStarted = false;
        DWORD dwTargetTime = 0;
        DWORD dwStatStart = 0;
        DWORD dwUpdateCount = 0;
        DWORD dwRenderCount = 0;
        DWORD dwBusyTime = 0;
        DWORD dwFaceCount = 0;
        DWORD dwRenderAveStart = 0;
        DWORD dwRenderAveTime = 0;
        DWORD dwRenderAveCount = 0;
        float fSmoothRenderTime = 0.0f;
        float fAveFrameTime = 16.0f;
        // This and fSpecularSpeed are settings, not measurements: SetMinFog and SetSpecularSpeed
        // write them. Resetting the whole struct to restart the statistics would also throw away
        // what was set.
        float fMinViewDistance = 2400.0f;
        float fSpecularSpeed = 0.007f;
        // The least game time between drawn frames (0: every frame on time is drawn), and the last drawn one's.
        DWORD dwDrawInterval = 0;
        DWORD dwLastDrawTarget = 0;
    };

    // True when the frame was drawn (its statistics counted).
    bool RenderFrame(DWORD* pdwFaces);
    void UpdateViewDistance(DWORD dwNow, DWORD dwRenderTime, DWORD dwFaces);
    void ApplyCameraMode(CCamera* pCamera);
    bool IsSpecialMovieMove() const;
    using TFilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    // The pass's total and each step's time, appended to the timing file (opened on first use, kept open).
    static void WritePassTimes(TFilePtr& rFile, const char* c_szFileName, const char* c_szTotalName, DWORD dwStart,
                               DWORD dwNow, std::span<const char* const> c_aszSteps, std::span<const DWORD> c_adwTimes);
    float GetFarClip() { return m_pyBackground.GetFarClip(); }

    // Managers, in construction order.
    CCameraManager m_kCameraManager;
    // The clock of the camera blends: BlendCameraSetting notes its current second, and
    // ApplyCameraMode subtracts that from the second of the present frame.
    CTimer m_kTimer;
    CLightManager m_kLightManager;
    CSoundManager m_SoundManager;
    CFlyingManager m_kFlyingManager;
    CRaceManager m_kRaceManager;
    CGameEventManager m_kGameEventManager;
    CItemManager m_kItemMgr;
    CMovieMan m_kMovieMan;
    UI::CWindowManager m_kWndMgr;
    CEffectManager m_kEftMgr;
    CPythonCharacterManager m_kChrMgr;
    CServerStateChecker m_kServerStateChecker;
    CPythonGraphic m_pyGraphic;
    CPythonNetworkStream m_pyNetworkStream;
    CPythonPlayer m_pyPlayer;
    CPythonIME m_pyIme;
    CPythonItem m_pyItem;
    CPythonShop m_pyShop;
    CPythonExchange m_pyExchange;
    CPythonChat m_pyChat;
    CPythonTextTail m_pyTextTail;
    CPythonNonPlayer m_pyNonPlayer;
    CPythonMiniMap m_pyMiniMap;
    CPythonEventManager m_pyEventManager;
    CPythonSkill m_pySkill;
    CPythonResource m_pyRes;
    CPythonQuest m_pyQuest;
    CPythonMessenger m_pyMessenger;
    CPythonSafeBox m_pySafeBox;
    CPythonGuild m_pyGuild;
    CResourceFontSource m_kFontSource;
    CGuildMarkManager m_kGuildMarkManager;
    CGuildMarkDownloader m_kGuildMarkDownloader;
    CGuildMarkUploader m_kGuildMarkUploader;
    CAccountConnector m_kAccountConnector;
    // Members are destroyed in reverse order, so the device goes before the managers declared
    // above it. Their destructors must not use it.
    CGraphicDevice m_grpDevice;
    CNetworkDevice m_netDevice;
    // HideWebPage asks this for the configured cursor kind, so the choice survives the time the
    // page forces the hardware cursor.
    CPythonSystem m_pySystem;
    // Must stay declared above the binding that follows, whose initialiser takes this member. The
    // skill table and the character manager stand above their bindings for the same reason.
    CPythonBackground m_pyBackground;
    // The actors' terrain queries go to the background.
    CActorInstanceBackground m_kActorInstanceBackground{m_pyBackground};
    // The local player's views of the application and the skill table.
    CPlayerApplicationBinding m_kPlayerApplication{*this};
    // This binding and the one before it are built while the application's own constructor is
    // still running, and the fields below are not yet initialised. Their constructors must not
    // read those fields through the application.
    CPlayerSkillTableBinding m_kPlayerSkillTable{m_pySkill};
    // The effect module's selected character.
    CEffectSelectedCharacterBinding m_kEffectSelectedCharacter{m_kChrMgr};

    // Declared after the managers, so this reference is given up before they are destroyed.
    CPythonObjectRef m_poMouseHandler;
    // The point the normal camera mode looks at, before the target height is added, and also where
    // the sound listener stands.
    D3DXVECTOR3 m_v3CenterPosition{};

    float m_fAveRenderTime = 0.0f;
    DWORD m_dwCurRenderTime = 0;
    DWORD m_dwCurUpdateTime = 0;
    DWORD m_dwLoad = 0;
    DWORD m_dwWidth = 800;
    DWORD m_dwHeight = 600;

    DWORD m_dwStartLocalTime = 0;
    DWORD m_tServerTime = 0;
    int64_t m_tLocalStartTime = 0;

    float m_fGlobalTime = 0.0f;
    float m_fGlobalElapsedTime = 0.0f;

    // The player's view, saved when SetCameraSetting leaves the normal camera and applied again by
    // SetDefaultCamera.
    SCameraSetting m_kCmrSetting;
    // The setting last given to SetCameraSetting. Stand mode uses its centre and a blend uses all
    // of it as the start. BlendCameraSetting does not change it, so a second blend begins here
    // again and not where the first one ended.
    SCameraSetting m_kEventCameraSetting;
    int m_iCameraMode = CAMERA_MODE_NORMAL;
    // In seconds of m_kTimer, like the duration below.
    float m_fBlendCameraStartTime = 0.0f;
    float m_fBlendCameraBlendTime = 0.0f;
    SCameraSetting m_kEndBlendCameraSetting;
    // This speed and the next two are amounts per UpdateCamera call, not per second, so the pace
    // follows how often UpdateCamera runs.
    float m_fRotSpd = 0.0f;
    float m_fPitchSpd = 0.0f;
    // The value handed to CCamera::Zoom. Direction 0 stores 1.0f here, while 0.0f makes
    // UpdateCamera leave the call out.
    float m_fZoomSpd = 0.0f;
    // These three starting speeds are what SetCameraSpeed(100) computes, so a change here has to
    // be made there as well.
    float m_fCameraRotateSpeed = 1.5f;
    float m_fCameraPitchSpeed = 1.5f;
    float m_fCameraZoomSpeed = 0.05f;
    // Offsets along the view, cross and vertical directions. UpdateCamera applies them afresh on
    // each call, after the mode has placed the camera.
    SCameraPos m_kCmrPos;
    // Added to m_kCmrPos on each UpdateCamera, so an offset keeps growing until its speed is set
    // back to 0.
    SCameraPos m_kCmrSpd;
    bool m_isSpecialCameraMode = false;

    float m_fFaceSpd = 0.0f;
    DWORD m_dwFaceAccCount = 0;
    DWORD m_dwFaceAccTime = 0;
    DWORD m_dwUpdateFPS = 0;
    DWORD m_dwRenderFPS = 0;
    DWORD m_dwFaceCount = 0;

    DWORD m_dwLButtonDownTime = 0;
    WORD m_wLButtonDownX = 0;
    WORD m_wLButtonDownY = 0;
    int m_iCaptureCount = 0;

    std::map<int, HCURSOR> m_CursorHandleMap;
    HCURSOR m_hCurrentCursor = nullptr;
    BOOL m_bCursorVisible = TRUE;
    bool m_bLiarCursorOn = false;
    int m_iCursorMode = CURSOR_MODE_HARDWARE;

    bool m_isFrameSkipDisable = false;

    std::string m_strIP;
    int m_iPort = 0;

    // Starts true, so IsMinimized reports a minimised window until the flag is first cleared.
    bool m_isMinimizedWnd = true;
    bool m_isActivateWnd = false;
    bool m_isWindowFullScreenEnable = false;

    bool m_isStickyKeysSaved = false;
    DWORD m_dwStickyKeysFlags = 0;

    DWORD m_dwFarClipAdjustTime = 0;
    int m_iForceSightRange = -1;

    int m_iCursorNum = CURSOR_SHAPE_NORMAL;
    int m_iContinuousCursorNum = CURSOR_SHAPE_NORMAL;

    SProcessState m_kProcess;
    // Starts at the maximum, so GetViewDistance returns 25600 until another distance has been
    // chosen.
    float m_fViewDistance = c_fMaxViewDistance;
    bool m_isPerformanceTime = false;
    // The deleter closes the file when the application is destroyed. A unique_ptr does not call
    // its deleter on null, so a timing file that was not opened needs no special case. The same
    // holds for the render file.
    TFilePtr m_pkUpdatePerfFile{nullptr, &std::fclose};
    TFilePtr m_pkRenderPerfFile{nullptr, &std::fclose};
};

// The application the module "app" drives; null while none exists.
CPythonApplication* GetApplication();
