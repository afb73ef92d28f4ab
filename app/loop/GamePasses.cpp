/*
 * Runs the game world's update and render passes in a fixed order of steps, and aims the picking
 * ray for mouse buttons. The update reads the mouse, moves the world around the main character and
 * then sets the view's centre from the character's new position. The render draws sky, background,
 * characters, water, effects and items, in a plain branch or in one that times each step. Slow
 * passes are written to a text file for each kind, using step names and times that share one
 * index. Both branches hand the finished view to the screenshot record when that is switched on.
 */
#include "app/application/PythonApplication.h"
#include "app/demo/ScreenShotScene.h"
#include "foundation/text/PrintfTabs.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/culling/CullingManager.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/FramePass.h"
#include "graphics/state/StateManager.h"
#include "graphics/text/GraphicTextInstance.h"

#include <array>

namespace
{
constexpr const char* c_szUpdateTimeFileName = "perf_game_update.txt";
constexpr const char* c_szRenderTimeFileName = "perf_game_render.txt";

// Steps of the world passes as the timing files name them.
enum EUpdateStep
{
    UPDATE_MOUSE,
    UPDATE_SCREEN,
    UPDATE_MAIN_POSITION,
    UPDATE_BACKGROUND,
    UPDATE_GAME_EVENTS,
    UPDATE_CHARACTERS,
    UPDATE_EFFECT_SOUND,
    UPDATE_FLYING,
    UPDATE_ITEMS,
    UPDATE_PLAYER,
    UPDATE_CENTER,
    UPDATE_STEP_COUNT,
};
// The names stand in the order of EUpdateStep, because WritePassTimes pairs name and time by
// index; a new step needs its name at the same place.
constexpr std::array<const char*, UPDATE_STEP_COUNT> c_aszUpdateSteps = {
    "GU.GMP", "GU.SCR", "GU.MPS", "GU.BG", "GU.GEM", "GU.CHR", "GU.EFT", "GU.FLY", "GU.ITM", "GU.PLR", "GU.POS",
};

enum ERenderStep
{
    RENDER_DEFORM,
    RENDER_EFFECT_UPDATE,
    RENDER_SHADOW,
    RENDER_STATE,
    RENDER_CULLING,
    RENDER_SKY,
    RENDER_BEFORE_LENS_FLARE,
    RENDER_CLOUD,
    RENDER_BACKGROUND,
    RENDER_CHARACTERS,
    RENDER_WATER,
    RENDER_BACKGROUND_EFFECTS,
    RENDER_EFFECTS,
    RENDER_ITEMS,
    RENDER_FLYING,
    RENDER_PC_BLOCKER,
    RENDER_AFTER_LENS_FLARE,
    RENDER_STEP_COUNT,
};
// Both lens flare steps are called GR.BG.LEN, so only their place tells them apart in the file:
// the seventh line of steps is the one before the world, the seventeenth the one after it.
constexpr std::array<const char*, RENDER_STEP_COUNT> c_aszRenderSteps = {
    "GR.DFM", "GR.EFT.UP", "GR.SHW",    "GR.STT", "GR.CLL", "GR.BG.SKY", "GR.BG.LEN", "GR.BG.CLD", "GR.BG.MAIN",
    "GR.CHR", "GR.BG.WTR", "GR.BG.EFT", "GR.EFT", "GR.ITM", "GR.FLY",    "GR.BG.BLK", "GR.BG.LEN",
};

// Updates lasting more than this, and renders lasting at least the other, are written down.
constexpr DWORD c_dwSlowUpdate = 5;
constexpr DWORD c_dwSlowRender = 3;

constexpr float c_fFieldOfView = 30.0f;
constexpr float c_fNearClip = 100.0f;

// The world as the game means it to be seen, for the screenshots' records: its camera and its own perspective on the
// whole screen, whatever the drawing was handed.
SSceneView WorldSceneView(const UI::CWindowManager& c_rWndMgr, float fFarClip)
{
    const CCameraManager* pCameras = CCameraManager::InstancePtr();
    const CCamera* pCamera = pCameras ? pCameras->GetCurrentCamera() : nullptr;
    // Without a camera the record is given a default view instead of one computed from stale
    // values.
    if (!pCamera)
        return {};
    UINT uWidth = 0, uHeight = 0;
    CGraphicBase::GetScreenSize(&uWidth, &uHeight);
    return MakeSceneView(*pCamera, c_fFieldOfView, c_rWndMgr.GetAspect(), c_fNearClip, fFarClip, uWidth, uHeight);
}

// Times one step after another.
template <size_t N>
class CStepTimer
{
public:
    CStepTimer() : m_dwStart(GetRunningMSec()), m_dwLast(m_dwStart) {}
    // Charges the step with all the time since the previous End, so each call has to follow its
    // step directly. Started at 100, with calls at 103 and 110, the steps get 3 and 7. A second
    // call for the same step replaces its time.
    void End(size_t uStep)
    {
        const DWORD dwNow = GetRunningMSec();
        m_adwTimes[uStep] = dwNow - m_dwLast;
        m_dwLast = dwNow;
    }
    DWORD GetStart() const { return m_dwStart; }
    DWORD GetLast() const { return m_dwLast; }
    // Reaches to the last End and not to the present, so it equals the sum of the steps when each
    // was ended once.
    DWORD GetTotal() const { return m_dwLast - m_dwStart; }
    const std::array<DWORD, N>& GetTimes() const { return m_adwTimes; }

private:
    // Must stay declared before m_dwLast, which the constructor copies from it: members are
    // initialised in the order of their declaration.
    DWORD m_dwStart;
    DWORD m_dwLast;
    std::array<DWORD, N> m_adwTimes{};
};
} // namespace

// Each part's update is followed by its End, so work added between two of them is charged to the
// later step. The order matters: background and game events use the position the character had on
// entry, and the centre is set last.
void CPythonApplication::UpdateGame()
{
    CStepTimer<UPDATE_STEP_COUNT> kTimer;

    POINT ptMouse{};
    GetMousePosition(&ptMouse);
    CGraphicTextInstance::SetHyperlinkCursor(ptMouse.x, ptMouse.y);
    kTimer.End(UPDATE_MOUSE);

    CScreen kScreen;
    // Uses the same field of view, aspect and clip distances as the render pass, and sets them
    // before the frustum is built.
    kScreen.SetPerspective(c_fFieldOfView, m_kWndMgr.GetAspect(), c_fNearClip, GetFarClip());
    kScreen.BuildViewFrustum();
    kTimer.End(UPDATE_SCREEN);

    // Starts at the origin, so the position is defined even if the call below leaves it untouched.
    D3DXVECTOR3 v3Position(0.0f, 0.0f, 0.0f);
    m_pyPlayer.GetMainCharacterPosition(&v3Position);
    kTimer.End(UPDATE_MAIN_POSITION);
    m_pyBackground.Update(v3Position.x, v3Position.y, v3Position.z);
    kTimer.End(UPDATE_BACKGROUND);
    m_kGameEventManager.SetCenterPosition(v3Position.x, v3Position.y, v3Position.z);
    kTimer.End(UPDATE_GAME_EVENTS);
    m_kChrMgr.Update();
    kTimer.End(UPDATE_CHARACTERS);

    m_kEftMgr.UpdateSound();
    kTimer.End(UPDATE_EFFECT_SOUND);
    m_kFlyingManager.Update();
    kTimer.End(UPDATE_FLYING);
    m_pyItem.Update(ptMouse);
    kTimer.End(UPDATE_ITEMS);
    m_pyPlayer.Update();
    kTimer.End(UPDATE_PLAYER);
    // The camera follows the main character.
    m_pyPlayer.GetMainCharacterPosition(&v3Position);
    // The position was read again because the updates above may have moved the character; the
    // earlier one could leave the centre a frame behind.
    SetCenterPosition(v3Position.x, v3Position.y, v3Position.z);
    kTimer.End(UPDATE_CENTER);

    // With timing on, an update of 6 ms is written and one of 5 ms is not.
    if (m_isPerformanceTime && kTimer.GetTotal() > c_dwSlowUpdate)
        WritePassTimes(m_pkUpdatePerfFile, c_szUpdateTimeFileName, "GU.Total", kTimer.GetStart(), kTimer.GetLast(),
                       c_aszUpdateSteps, kTimer.GetTimes());
}

// The plain and the timed branch each spell out the whole pass, so a change to what is drawn or to
// its order has to be made in both. They already differ in snow, in the place of culling and in
// the pass marks.
void CPythonApplication::RenderGame()
{
    CCullingManager* pCulling = CCullingManager::InstancePtr();
    int32_t lMouseX = 0;
    int32_t lMouseY = 0;
    m_kWndMgr.GetMousePosition(lMouseX, lMouseY);

    // Lives for the whole method, while the marks further down stand in blocks of their own so
    // that each is destroyed once its part is drawn.
    CFramePassMark kGamePass(EFramePass::Other);
    if (!m_isPerformanceTime)
    {
        CGraphicBase::SetPerspective(c_fFieldOfView, m_kWndMgr.GetAspect(), c_fNearClip, GetFarClip());
        // Culling needs the perspective set just above. Here it runs before the deforming and the
        // shadow texture, in the timed branch after them.
        if (pCulling)
            pCulling->Process();
        m_kChrMgr.Deform();
        m_kEftMgr.Update();
        {
            CFramePassMark kPass(EFramePass::CharacterShadows);
            m_pyBackground.RenderCharacterShadowToTexture();
        }
        m_pyGraphic.SetGameRenderState();
        m_pyGraphic.PushState();
        // Aims the picking ray that the next update picks by, so it comes after the perspective is
        // set.
        m_pyGraphic.SetCursorPosition(lMouseX, lMouseY);
        {
            CFramePassMark kPass(EFramePass::Sky);
            m_pyBackground.RenderSky();
            m_pyBackground.RenderBeforeLensFlare();
            m_pyBackground.RenderCloud();
        }
        m_pyBackground.BeginEnvironment();
        m_pyBackground.Render();
        // Characters are drawn under their own directional light; the background's is put back
        // before the water.
        m_pyBackground.SetCharacterDirLight();
        {
            CFramePassMark kPass(EFramePass::Characters);
            m_kChrMgr.Render();
        }
        m_pyBackground.SetBackgroundDirLight();
        m_pyBackground.RenderWater();
        {
            CFramePassMark kPass(EFramePass::Effects);
            m_pyBackground.RenderSnow();
            m_pyBackground.RenderEffect();
            // Effects, items and flying objects are drawn outside the environment, which is opened
            // again only for the blocker.
            m_pyBackground.EndEnvironment();
            m_kEftMgr.Render();
            m_pyItem.Render();
            m_kFlyingManager.Render();
        }
        {
            CFramePassMark kPass(EFramePass::Objects);
            m_pyBackground.BeginEnvironment();
            m_pyBackground.RenderPCBlocker();
            m_pyBackground.EndEnvironment();
        }
        {
            CFramePassMark kPass(EFramePass::Sky);
            m_pyBackground.RenderAfterLensFlare();
        }
        // Taken once the world is drawn, with a view computed from the camera and not read back
        // from the render state.
        if (demo::IsScreenShotSceneRecorded())
            demo::CaptureWorldScene(WorldSceneView(m_kWndMgr, GetFarClip()));
        return;
    }

    // Timed, each step apart; snow is not drawn here.
    CStepTimer<RENDER_STEP_COUNT> kTimer;
    // Only kGamePass stands in this branch; the marks for shadows, sky, characters, effects and
    // objects are not set.
    m_kChrMgr.Deform();
    kTimer.End(RENDER_DEFORM);
    m_kEftMgr.Update();
    kTimer.End(RENDER_EFFECT_UPDATE);
    m_pyBackground.RenderCharacterShadowToTexture();
    kTimer.End(RENDER_SHADOW);
    m_pyGraphic.SetGameRenderState();
    m_pyGraphic.PushState();
    CGraphicBase::SetPerspective(c_fFieldOfView, m_kWndMgr.GetAspect(), c_fNearClip, GetFarClip());
    kTimer.End(RENDER_STATE);
    if (pCulling)
        pCulling->Process();
    kTimer.End(RENDER_CULLING);
    m_pyGraphic.SetCursorPosition(lMouseX, lMouseY);
    // Z held shows the world without wireframe.
    if (IsPressed(DIK_Z))
        if (CStateManager* pStateManager = CStateManager::InstancePtr())
            pStateManager->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    m_pyBackground.RenderSky();
    kTimer.End(RENDER_SKY);
    m_pyBackground.RenderBeforeLensFlare();
    kTimer.End(RENDER_BEFORE_LENS_FLARE);
    m_pyBackground.RenderCloud();
    kTimer.End(RENDER_CLOUD);
    m_pyBackground.BeginEnvironment();
    m_pyBackground.Render();
    m_pyBackground.SetCharacterDirLight();
    // Opening the environment and switching to the characters' light are counted as background
    // time.
    kTimer.End(RENDER_BACKGROUND);
    m_kChrMgr.Render();
    kTimer.End(RENDER_CHARACTERS);
    m_pyBackground.SetBackgroundDirLight();
    m_pyBackground.RenderWater();
    kTimer.End(RENDER_WATER);
    m_pyBackground.RenderEffect();
    m_pyBackground.EndEnvironment();
    kTimer.End(RENDER_BACKGROUND_EFFECTS);
    m_kEftMgr.Render();
    kTimer.End(RENDER_EFFECTS);
    m_pyItem.Render();
    kTimer.End(RENDER_ITEMS);
    m_kFlyingManager.Render();
    kTimer.End(RENDER_FLYING);
    m_pyBackground.BeginEnvironment();
    m_pyBackground.RenderPCBlocker();
    m_pyBackground.EndEnvironment();
    kTimer.End(RENDER_PC_BLOCKER);
    m_pyBackground.RenderAfterLensFlare();
    kTimer.End(RENDER_AFTER_LENS_FLARE);
    if (demo::IsScreenShotSceneRecorded())
        demo::CaptureWorldScene(WorldSceneView(m_kWndMgr, GetFarClip()));

    // This point is reached only with timing on, so the flag is not tested again. A render of
    // exactly 3 ms is already written.
    if (kTimer.GetTotal() >= c_dwSlowRender)
        WritePassTimes(m_pkRenderPerfFile, c_szRenderTimeFileName, "GR.Total", kTimer.GetStart(), kTimer.GetLast(),
                       c_aszRenderSteps, kTimer.GetTimes());
}

// The caller's rFile stays open between calls, so later records follow the first in one file. The
// loop runs over the names, and c_adwTimes must hold at least as many entries.
void CPythonApplication::WritePassTimes(TFilePtr& rFile, const char* c_szFileName, const char* c_szTotalName,
                                        DWORD dwStart, DWORD dwNow, std::span<const char* const> c_aszSteps,
                                        std::span<const DWORD> c_adwTimes)
{
    // Opened at the first slow pass, which empties a file left from an earlier run; a failed open
    // is tried again at the next record.
    if (!rFile)
        rFile.reset(std::fopen(c_szFileName, "wb"));
    if (!rFile)
        return;
    PrintfTabs(rFile.get(), 0, "%s %d (Time %d)\n", c_szTotalName, int(dwNow - dwStart), int(dwNow));
    for (size_t i = 0; i < c_aszSteps.size(); ++i)
        PrintfTabs(rFile.get(), 0, "%s %d\n", c_aszSteps[i], int(c_adwTimes[i]));
    // Flushed after each record, so that it is not left in the program's buffer if the program
    // ends abruptly.
    std::fflush(rFile.get());
}

// The frame aims the picking ray only as it draws and picks by it as it updates: a move and a press read together
// (one burst, or a slow frame) would act where the last frame saw the pointer. A button aims it at its own point.
void CPythonApplication::PickAt(int x, int y)
{
    // The push and pop enclose the perspective and the aiming. The perspective has the render
    // pass's values, so that the ray meets the world as it is drawn, and has to be set before the
    // cursor position.
    m_pyGraphic.PushState();
    CGraphicBase::SetPerspective(c_fFieldOfView, m_kWndMgr.GetAspect(), c_fNearClip, GetFarClip());
    m_pyGraphic.SetCursorPosition(x, y);
    m_pyGraphic.PopState();
    // Characters and items are both picked again, and only after the ray is aimed; before it they
    // would answer for the old point.
    m_kChrMgr.UpdatePickOnRay();
    m_pyItem.Pick({x, y});
}
