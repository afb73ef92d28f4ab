/*
 * Places the camera and points the sound listener the same way. On each UpdateCamera the current
 * mode sets the camera's place, then the speeds stored by the direction calls and the sliding
 * offsets are applied on top. An event takes the camera over with SetCameraSetting, may let it
 * travel with BlendCameraSetting, and gives it back with SetDefaultCamera, which restores the
 * saved player's view. A blend keeps the camera locked, and SetCamera and the direction calls
 * ignore a locked camera.
 */
#include "app/application/PythonApplication.h"
#include "platform/input/KeyState.h"

namespace
{
// Null covers both a missing manager and a missing camera, so callers test a single pointer.
CCamera* CurrentCamera()
{
    CCameraManager* pManager = CCameraManager::InstancePtr();
    return pManager ? pManager->GetCurrentCamera() : nullptr;
}

// Linear: from 10 to 20, after 1 of 4 seconds, gives 12.5. The end is tested first, so a duration
// of 0 returns fTo without dividing, and later times stay at fTo.
float Blend(float fFrom, float fTo, float fTime, float fDuration)
{
    if (fTime >= fDuration)
        return fTo;
    return fFrom + (fTo - fFrom) * fTime / fDuration;
}

// Angles are blended as plain numbers. A rotation from 350 to 10 is at 180 halfway, so a short
// turn through 360 has to be given as 350 to 370.
SCameraSetting BlendSetting(const SCameraSetting& c_rFrom, const SCameraSetting& c_rTo, float fTime, float fDuration)
{
    SCameraSetting s;
    s.v3CenterPosition.x = Blend(c_rFrom.v3CenterPosition.x, c_rTo.v3CenterPosition.x, fTime, fDuration);
    s.v3CenterPosition.y = Blend(c_rFrom.v3CenterPosition.y, c_rTo.v3CenterPosition.y, fTime, fDuration);
    s.v3CenterPosition.z = Blend(c_rFrom.v3CenterPosition.z, c_rTo.v3CenterPosition.z, fTime, fDuration);
    s.kCmrPos.m_fUpDir = Blend(c_rFrom.kCmrPos.m_fUpDir, c_rTo.kCmrPos.m_fUpDir, fTime, fDuration);
    s.kCmrPos.m_fViewDir = Blend(c_rFrom.kCmrPos.m_fViewDir, c_rTo.kCmrPos.m_fViewDir, fTime, fDuration);
    s.kCmrPos.m_fCrossDir = Blend(c_rFrom.kCmrPos.m_fCrossDir, c_rTo.kCmrPos.m_fCrossDir, fTime, fDuration);
    s.fRotation = Blend(c_rFrom.fRotation, c_rTo.fRotation, fTime, fDuration);
    s.fPitch = Blend(c_rFrom.fPitch, c_rTo.fPitch, fTime, fDuration);
    s.fDistance = Blend(c_rFrom.fDistance, c_rTo.fDistance, fTime, fDuration);
    return s;
}
} // namespace

void CPythonApplication::UpdateCamera()
{
    CCamera* pCamera = CurrentCamera();
    if (!pCamera)
        return;

    // Must come before the speeds and offsets, since the mode places the camera anew and would
    // undo moves made earlier.
    ApplyCameraMode(pCamera);

    if (m_fRotSpd != 0.0f)
        pCamera->RotateRoll(m_fRotSpd);
    if (m_fPitchSpd != 0.0f)
        pCamera->RotatePitch(m_fPitchSpd);
    if (m_fZoomSpd != 0.0f)
        pCamera->Zoom(m_fZoomSpd);

    // The speeds change the kept offset first, so this call already shows the step.
    if (m_kCmrSpd.m_fCrossDir != 0.0f)
        m_kCmrPos.m_fCrossDir += m_kCmrSpd.m_fCrossDir;
    if (m_kCmrSpd.m_fViewDir != 0.0f)
        m_kCmrPos.m_fViewDir += m_kCmrSpd.m_fViewDir;
    if (m_kCmrSpd.m_fUpDir != 0.0f)
        m_kCmrPos.m_fUpDir += m_kCmrSpd.m_fUpDir;
    // Applied on each call, not just when an offset changes: turns and zoom are read back from the
    // camera by the mode, but these offsets are remembered only in m_kCmrPos.
    if (m_kCmrPos.m_fViewDir != 0.0f)
        pCamera->MoveFront(m_kCmrPos.m_fViewDir);
    if (m_kCmrPos.m_fCrossDir != 0.0f)
        pCamera->MoveAlongCross(m_kCmrPos.m_fCrossDir);
    if (m_kCmrPos.m_fUpDir != 0.0f)
        pCamera->MoveVertical(m_kCmrPos.m_fUpDir);

    if (pCamera->IsDragging())
        DelayFarClipAdjust(c_dwFarClipDelay);

    // The listener stands at the centre position, not at the camera, but faces the way the camera
    // looks. Both are set before Update so that it works with this call's values.
    m_SoundManager.SetPosition(m_v3CenterPosition.x, m_v3CenterPosition.y, m_v3CenterPosition.z);
    const D3DXVECTOR3& c_rv3View = pCamera->GetView();
    const D3DXVECTOR3& c_rv3Up = pCamera->GetUp();
    m_SoundManager.SetListenerDirection(c_rv3View.x, c_rv3View.y, c_rv3View.z, c_rv3Up.x, c_rv3Up.y, c_rv3Up.z);
    m_SoundManager.Update();
}

void CPythonApplication::ApplyCameraMode(CCamera* pCamera)
{
    switch (m_iCameraMode)
    {
    case CAMERA_MODE_BLEND:
    {
        // Once the time is up Blend keeps returning the end values, so the mode stays on and holds
        // the end setting until another call changes it.
        const float fTime = m_kTimer.GetCurrentSecond() - m_fBlendCameraStartTime;
        const SCameraSetting s =
            BlendSetting(m_kEventCameraSetting, m_kEndBlendCameraSetting, fTime, m_fBlendCameraBlendTime);
        // The lock is lifted only for this placement and put back right after it, so the direction
        // calls stay refused between updates.
        pCamera->Unlock();
        CGraphicBase::SetPositionCamera(s.v3CenterPosition.x, s.v3CenterPosition.y, s.v3CenterPosition.z, s.fDistance,
                                        s.fPitch, s.fRotation);
        pCamera->MoveVertical(s.kCmrPos.m_fUpDir);
        pCamera->MoveFront(s.kCmrPos.m_fViewDir);
        pCamera->MoveAlongCross(s.kCmrPos.m_fCrossDir);
        pCamera->Lock();
        break;
    }
    case CAMERA_MODE_STAND:
    {
        float fDistance, fPitch, fRotation;
        // Read back from the camera, so only the centre is imposed and turns or zoom made since
        // the last update are kept. Normal mode does the same.
        GetCamera(&fDistance, &fPitch, &fRotation, nullptr);
        const D3DXVECTOR3& v3 = m_kEventCameraSetting.v3CenterPosition;
        CGraphicBase::SetPositionCamera(v3.x, v3.y, v3.z + pCamera->GetTargetHeight(), fDistance, fPitch, fRotation);
        break;
    }
    case CAMERA_MODE_NORMAL:
    {
        float fDistance, fPitch, fRotation;
        GetCamera(&fDistance, &fPitch, &fRotation, nullptr);
        CGraphicBase::SetPositionCamera(m_v3CenterPosition.x, m_v3CenterPosition.y,
                                        m_v3CenterPosition.z + pCamera->GetTargetHeight(), fDistance, fPitch,
                                        fRotation);
        break;
    }
    default:
        break;
    }
}

void CPythonApplication::OnCameraUpdate()
{
    // The camera's terrain collision asks the map, which must be ready.
    if (!m_pyBackground.IsMapReady())
        return;
    if (CCameraManager* pManager = CCameraManager::InstancePtr())
        if (CCamera* pCamera = pManager->GetCurrentCamera())
            pCamera->Process();
}

void CPythonApplication::SetCameraSetting(const SCameraSetting& c_rSetting)
{
    CCameraManager& rManager = CCameraManager::Instance();
    // Saved only when leaving the normal camera. A second event setting finds the special camera
    // current and must not overwrite the player's view with the event's.
    if (rManager.GetCurrentCameraNum() == CAMERA_NUM_NORMAL)
        GetCameraSetting(&m_kCmrSetting);
    // Has to precede ApplyCameraSetting, which places whichever camera is current.
    rManager.SetCurrentCamera(CAMERA_NUM_SPECIAL);
    if (!rManager.GetCurrentCamera())
        return;
    ApplyCameraSetting(c_rSetting);
    m_kEventCameraSetting = c_rSetting;
    m_iCameraMode = CAMERA_MODE_STAND;
}

// Starts from m_kEventCameraSetting, so SetCameraSetting belongs before it. With 0 seconds the
// next UpdateCamera goes straight to the end setting.
void CPythonApplication::BlendCameraSetting(const SCameraSetting& c_rSetting, float fSeconds)
{
    m_iCameraMode = CAMERA_MODE_BLEND;
    m_fBlendCameraStartTime = m_kTimer.GetCurrentSecond();
    m_fBlendCameraBlendTime = fSeconds;
    m_kEndBlendCameraSetting = c_rSetting;
    if (CCamera* pCamera = CurrentCamera())
        pCamera->Lock();
}

void CPythonApplication::SetDefaultCamera()
{
    m_iCameraMode = CAMERA_MODE_NORMAL;
    m_fBlendCameraStartTime = 0.0f;
    m_fBlendCameraBlendTime = 0.0f;
    // The lock belongs to the camera, so it is released before the switch; otherwise the special
    // camera would stay locked behind the normal one.
    if (CCamera* pCamera = CurrentCamera())
        pCamera->Unlock();
    CCameraManager& rManager = CCameraManager::Instance();
    // If the normal camera is already current there is nothing to restore, and m_kCmrSetting may
    // hold an older view.
    if (rManager.GetCurrentCameraNum() != CAMERA_NUM_NORMAL)
    {
        rManager.SetCurrentCamera(CAMERA_NUM_NORMAL);
        ApplyCameraSetting(m_kCmrSetting);
    }
}

void CPythonApplication::ApplyCameraSetting(const SCameraSetting& c_rSetting)
{
    CCamera* pCamera = CurrentCamera();
    if (!pCamera)
        return;
    const D3DXVECTOR3& v3 = c_rSetting.v3CenterPosition;
    CGraphicBase::SetPositionCamera(v3.x, v3.y, v3.z, c_rSetting.fDistance, c_rSetting.fPitch, c_rSetting.fRotation);
    if (c_rSetting.kCmrPos.m_fViewDir != 0.0f)
        pCamera->MoveFront(c_rSetting.kCmrPos.m_fViewDir);
    if (c_rSetting.kCmrPos.m_fCrossDir != 0.0f)
        pCamera->MoveAlongCross(c_rSetting.kCmrPos.m_fCrossDir);
    if (c_rSetting.kCmrPos.m_fUpDir != 0.0f)
        pCamera->MoveVertical(c_rSetting.kCmrPos.m_fUpDir);

    // Motion and offsets left from the previous view are dropped, so the camera rests in the new
    // one.
    m_kCmrPos = SCameraPos{};
    m_kCmrSpd = SCameraPos{};
    m_fRotSpd = 0.0f;
    m_fPitchSpd = 0.0f;
    m_fZoomSpd = 0.0f;
}

void CPythonApplication::GetCameraSetting(SCameraSetting* pSetting) const
{
    pSetting->v3CenterPosition = m_v3CenterPosition;
    pSetting->kCmrPos = m_kCmrPos;
    // ApplyCameraSetting takes z as given, so the height is added here for it to aim at the same
    // point.
    if (const CCamera* pCamera = CurrentCamera())
        pSetting->v3CenterPosition.z += pCamera->GetTargetHeight();
    GetCamera(&pSetting->fDistance, &pSetting->fPitch, &pSetting->fRotation, nullptr);
}

void CPythonApplication::SetCamera(float fDistance, float fPitch, float fRotation, float fHeight)
{
    if (IsCameraLocked())
        return;
    CCamera* pCamera = CurrentCamera();
    if (!pCamera)
        return;
    // The camera's own target is kept, so only the view around it and the target height change.
    const D3DXVECTOR3 v3Target = pCamera->GetTarget();
    CGraphicBase::SetPositionCamera(v3Target.x, v3Target.y, v3Target.z, fDistance, fPitch, fRotation);
    pCamera->SetTargetHeight(fHeight);
}

void CPythonApplication::GetCamera(float* pfDistance, float* pfPitch, float* pfRotation, float* pfHeight) const
{
    const CCamera* pCamera = CurrentCamera();
    if (pfDistance)
        *pfDistance = pCamera ? pCamera->GetDistance() : 0.0f;
    if (pfPitch)
        *pfPitch = pCamera ? pCamera->GetPitch() : 0.0f;
    if (pfRotation)
        *pfRotation = pCamera ? pCamera->GetRoll() : 0.0f;
    if (pfHeight)
        *pfHeight = pCamera ? pCamera->GetTargetHeight() : 0.0f;
}

float CPythonApplication::GetPitch() const
{
    // Needs no starting value: GetCamera writes it even when there is no camera.
    float fPitch;
    GetCamera(nullptr, &fPitch, nullptr, nullptr);
    return fPitch;
}

float CPythonApplication::GetRotation() const
{
    float fRotation;
    GetCamera(nullptr, nullptr, &fRotation, nullptr);
    return fRotation;
}

bool CPythonApplication::IsCameraLocked() const
{
    const CCamera* pCamera = CurrentCamera();
    return pCamera && pCamera->IsLock();
}

bool CPythonApplication::IsSpecialMovieMove() const
{
    // The low bit of GetKeyState is the toggle state, so Scroll Lock must be switched on, not held
    // down.
    return m_isSpecialCameraMode && (GetKeyState(VK_SCROLL) & 1);
}

void CPythonApplication::RotateCamera(int iDirection)
{
    if (IsCameraLocked())
        return;
    m_fRotSpd = float(iDirection) * m_fCameraRotateSpeed;
}

void CPythonApplication::PitchCamera(int iDirection)
{
    if (IsCameraLocked())
        return;
    m_fPitchSpd = float(iDirection) * m_fCameraPitchSpeed;
}

void CPythonApplication::ZoomCamera(int iDirection)
{
    if (IsCameraLocked())
        return;
    // At the starting speed of 0.05, direction 1 gives 1.05, -1 gives 0.95 and 0 gives 1.0.
    m_fZoomSpd = float(iDirection) * m_fCameraZoomSpeed + 1.0f;
}

void CPythonApplication::MovieRotateCamera(int iDirection)
{
    if (IsCameraLocked())
        return;
    const float fValue = float(iDirection) * m_fCameraRotateSpeed;
    // Only one of the two speeds is written. A motion begun before Scroll Lock was toggled goes on
    // until its own speed is set again.
    if (IsSpecialMovieMove())
        m_kCmrSpd.m_fViewDir = fValue * -6.0f;
    else
        m_fRotSpd = fValue;
}

void CPythonApplication::MoviePitchCamera(int iDirection)
{
    if (IsCameraLocked())
        return;
    const float fValue = float(iDirection) * m_fCameraPitchSpeed;
    if (IsSpecialMovieMove())
        m_kCmrSpd.m_fCrossDir = fValue * -6.0f;
    else
        m_fPitchSpd = fValue;
}

void CPythonApplication::MovieZoomCamera(int iDirection)
{
    if (IsCameraLocked())
        return;
    const float fValue = float(iDirection) * m_fCameraZoomSpeed + 1.0f;
    // Subtracting from 1 takes out the 1 added above, so direction 0 stops the slide. At the
    // starting speed, direction 1 gives (1 - 1.05) * 200 = -10 per update.
    if (IsSpecialMovieMove())
        m_kCmrSpd.m_fUpDir = (1.0f - fValue) * 200.0f;
    else
        m_fZoomSpd = fValue;
}

void CPythonApplication::MovieResetCamera()
{
    if (IsCameraLocked() || !m_isSpecialCameraMode)
        return;
    // Only the slide is undone; distance, pitch and rotation are held by the camera and stay.
    m_kCmrPos = SCameraPos{};
    m_kCmrSpd = SCameraPos{};
}

void CPythonApplication::SetCameraSpeed(int iPercentage)
{
    // 50 percent gives 0.75 for rotation and pitch and 0.025 for zoom.
    m_fCameraRotateSpeed = float(iPercentage) * 1.5f / 100.0f;
    m_fCameraPitchSpeed = float(iPercentage) * 1.5f / 100.0f;
    m_fCameraZoomSpeed = float(iPercentage) * 0.05f / 100.0f;
}
