// The scripts' raw input: mouse buttons by their functions, the attack key, the direction keys and the camera drag.
#include "characters/instance/InstanceBase.h"
#include "characters/player/PlayerApplication.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/base/AbstractApplication.h"
#include "foundation/log/Debug.h"
#include "graphics/camera/Camera.h"
#include "graphics/camera/CameraManager.h"
#include "platform/input/DirectInput.h"
#include "world/math/GameUtil.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
CCamera* CurrentCamera()
{
    CCameraManager* pkCameras = CCameraManager::InstancePtr();
    return pkCameras ? pkCameras->GetCurrentCamera() : nullptr;
}

IPlayerApplication* Application()
{
    return IPlayerApplication::InstancePtr();
}

// The hardware cursor comes back after a drag; the software one is drawn by the interface anyway.
void ShowCursorAfterDrag()
{
    IPlayerApplication* pkApp = Application();
    if (!pkApp)
        return;
    pkApp->SetCursorNum(0);
    if (pkApp->GetCursorMode() == 0)
        pkApp->SetCursorVisible(true, false);
}
} // namespace

bool CPythonPlayer::SetMouseState(int eMBType, int eMBState)
{
    if (eMBType < 0 || eMBType >= MBT_NUM)
        return false;

    switch (m_aeMBFButton[eMBType])
    {
    case MBF_SMART:
        if (__IsKeyPressed(DIK_LCONTROL) || __IsKeyPressed(DIK_RCONTROL))
        {
            // The attack takes the click, and its release lets go of a button pressed before Control was.
            if (eMBState == MBS_CLICK)
                __ReleaseSmartButton();
            NEW_Attack();
        }
        else
            NEW_SetMouseSmartState(eMBState, false);
        break;
    case MBF_MOVE:
        NEW_SetMouseMoveState(eMBState);
        break;
    case MBF_CAMERA:
        NEW_SetMouseCameraState(eMBState);
        break;
    case MBF_ATTACK:
        NEW_Attack();
        break;
    case MBF_SKILL:
        // The release ends the camera drag its press began, Control let go before the button or not: a drag left on
        // would pin the pointer and turn the camera at every move.
        if (eMBState == MBS_CLICK && std::exchange(m_aisSkillButtonDrag[eMBType], false))
        {
            NEW_SetMouseCameraState(eMBState);
        }
        else if (__IsKeyPressed(DIK_LCONTROL))
        {
            m_aisSkillButtonDrag[eMBType] = eMBState == MBS_PRESS;
            NEW_SetMouseCameraState(eMBState);
        }
        else if (eMBState == MBS_PRESS)
        {
            __ChangeTargetToPickedInstance();
            if (m_dwcurSkillSlotIndex >= 0)
                __UseSkill(DWORD(m_dwcurSkillSlotIndex));
        }
        break;
    case MBF_AUTO:
        NEW_SetMouseSmartState(eMBState, true);
        break;
    default:
        break;
    }
    return true;
}

bool CPythonPlayer::SetMouseFunc(int eMBType, int eMBFunc)
{
    if (eMBType < 0 || eMBType >= MBT_NUM)
        return false;
    m_aeMBFButton[eMBType] = eMBFunc;
    return true;
}

int CPythonPlayer::GetMouseFunc(int eMBType)
{
    if (eMBType < 0 || eMBType >= MBT_NUM)
        return 0;
    return m_aeMBFButton[eMBType];
}

void CPythonPlayer::SetMouseMiddleButtonState(int eMBState)
{
    NEW_SetMouseCameraState(eMBState);
}

void CPythonPlayer::SetQuickCameraMode(bool isEnable)
{
    if (!isEnable)
        NEW_SetMouseCameraState(MBS_CLICK);
}

void CPythonPlayer::ResetCameraRotation()
{
    CCamera* pkCamera = CurrentCamera();
    if (pkCamera)
        pkCamera->EndDrag();
    ShowCursorAfterDrag();
}

void CPythonPlayer::SetAutoCameraRotationSpeed(float fRotSpd)
{
    m_fCmrRotSpd = fRotSpd;
}

void CPythonPlayer::SetAttackKeyState(bool isPress)
{
    if (isPress)
    {
        CInstanceBase* pkInstMain = GetMainCharacterPtr();
        if (pkInstMain && pkInstMain->IsFishingMode())
        {
            NEW_Fishing();
            return;
        }
    }
    m_isAtkKey = isPress ? 1 : 0;
}

void CPythonPlayer::SetSingleDIKKeyState(int eDIKKey, bool isPress)
{
    // A release that reels the line in still lets go of its key: a direction left set would walk the character off
    // that way once the fishing ends.
    if (__TryReelFishing() && isPress)
        return;

    const BYTE byState = isPress ? 1 : 0;
    switch (eDIKKey)
    {
    case DIK_UP:
        m_isUp = byState;
        break;
    case DIK_DOWN:
        m_isDown = byState;
        break;
    case DIK_LEFT:
        m_isLeft = byState;
        break;
    case DIK_RIGHT:
        m_isRight = byState;
        break;
    default:
        return;
    }
    m_isDirKey = (m_isUp || m_isDown || m_isLeft || m_isRight) ? 1 : 0;
    NEW_SetMultiKeyState(m_isLeft != 0, m_isRight != 0, m_isUp != 0, m_isDown != 0);
}

void CPythonPlayer::NEW_SetMultiKeyState(bool isLeft, bool isRight, bool isUp, bool isDown)
{
    if (!__CanMove())
        return;

    if (!isLeft && !isRight && !isUp && !isDown)
    {
        __EndWalking();
        return;
    }

    float fDirRot = 0.0f;
    NEW_GetMultiKeyDirRotation(isLeft, isRight, isUp, isDown, &fDirRot);
    if (!__MoveInDirection(fDirRot))
        Tracen("CPythonPlayer::NEW_SetMultiKeyState - NEW_Move -> ERROR");
}

void CPythonPlayer::NEW_GetMultiKeyDirRotation(bool isLeft, bool isRight, bool isUp, bool isDown, float* pfDirRot)
{
    // A cursor pushed to the screen's edges: diagonals follow the screen's aspect, as the mouse does.
    const float fScrX = isLeft ? 0.0f : (isRight ? 1.0f : 0.5f);
    const float fScrY = isUp ? 0.0f : (isDown ? 1.0f : 0.5f);
    NEW_GetMouseDirRotation(fScrX, fScrY, pfDirRot);
}

void CPythonPlayer::NEW_GetMouseDirRotation(float fScrX, float fScrY, float* pfDirRot)
{
    IPlayerApplication* pkApp = Application();
    const float fWidth = pkApp ? float(pkApp->GetScreenWidth()) : 800.0f;
    const float fHeight = pkApp ? float(pkApp->GetScreenHeight()) : 600.0f;

    D3DXVECTOR3 v3Dir(fWidth * fScrX - fWidth / 2.0f, fHeight * fScrY - fHeight / 2.0f, 0.0f);
    const float fLength = D3DXVec3Length(&v3Dir);
    // The screen's centre has no direction: the vector stays zero, as normalising gives it.
    if (fLength > 0.0f && std::isfinite(fLength))
        v3Dir /= fLength;
    else
        v3Dir = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    float fDegree = D3DXToDegree(std::acos(std::clamp(-v3Dir.y, -1.0f, 1.0f)));
    if (v3Dir.x < 0.0f)
        fDegree = 360.0f - fDegree;
    // Straight up is 0, not 360.
    *pfDirRot = std::fmod(360.0f - fDegree, 360.0f);
}

void CPythonPlayer::NEW_MoveToMouseScreenDirection()
{
    long lx = 0;
    long ly = 0;
    IPlayerApplication* pkApp = Application();
    if (pkApp)
        pkApp->GetMousePosition(&lx, &ly);
    const long lWidth = pkApp ? pkApp->GetScreenWidth() : 0;
    const long lHeight = pkApp ? pkApp->GetScreenHeight() : 0;
    const float fScrX = lWidth > 0 ? float(lx) / float(lWidth) : 0.5f;
    const float fScrY = lHeight > 0 ? float(ly) / float(lHeight) : 0.5f;

    float fDirRot = 0.0f;
    NEW_GetMouseDirRotation(fScrX, fScrY, &fDirRot);
    __MoveInDirection(fDirRot);
}

bool CPythonPlayer::__MoveInDirection(float fDirRot)
{
    if (IsOpenPrivateShop())
        return true;

    __ClearReservedAction();

    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return false;

    if (pkInstMain->IsActing() && !pkInstMain->IsInSkill137Motion())
        return true;

    if (CCamera* pkCamera = CurrentCamera())
    {
        if (m_isCmrRot)
        {
            float fTurn = fDirRot > 180.0f ? fDirRot - 360.0f : fDirRot;
            if (fTurn > 90.0f)
                fTurn = 180.0f - fTurn;
            else if (fTurn < -90.0f)
                fTurn = -180.0f - fTurn;

            IAbstractApplication* pkApp = IAbstractApplication::InstancePtr();
            const float fElapsed = pkApp ? pkApp->GetGlobalElapsedTime() : 0.0f;
            pkCamera->RotateRoll(m_fCmrRotSpd * fElapsed * fTurn / -90.0f);
        }
        fDirRot = std::fmod(ReflectDegree(pkCamera->GetRoll()) + 360.0f + fDirRot, 360.0f);
    }

    pkInstMain->MoveInDirection(fDirRot);
    return true;
}

void CPythonPlayer::__EndWalking()
{
    if (CInstanceBase* pkInstMain = GetMainCharacterPtr())
        pkInstMain->StopWalkingAndNotify();
    ClearDirectionKeys();
}

void CPythonPlayer::NEW_SetMouseMoveState(int eMBState)
{
    // Let go of even while the walk cannot be ended (an emotion, an attack): held, the walk would start again after.
    if (eMBState == MBS_CLICK)
        m_isDirMov = 0;
    if (!__CanMove())
        return;

    if (eMBState == MBS_PRESS)
    {
        NEW_MoveToMouseScreenDirection();
        m_isDirMov = 1;
    }
    else if (eMBState == MBS_CLICK)
    {
        __EndWalking();
    }
}

void CPythonPlayer::NEW_SetMouseCameraState(int eMBState)
{
    CCamera* pkCamera = CurrentCamera();
    if (!pkCamera)
        return;

    IPlayerApplication* pkApp = Application();
    const bool isMapReady = pkApp && pkApp->IsMapReady();

    if (eMBState == MBS_PRESS)
    {
        long lx = 0;
        long ly = 0;
        if (pkApp)
            pkApp->GetMousePosition(&lx, &ly);
        pkCamera->BeginDrag(int(lx), int(ly));
        if (isMapReady)
        {
            pkApp->SetCursorNum(11);
            if (pkApp->GetCursorMode() == 0)
                pkApp->SetCursorVisible(false, true);
        }
        return;
    }

    if (eMBState != MBS_CLICK)
        return;

    // A drag that moved less than a unit was a plain click: it chooses the target.
    const bool isDragged = pkCamera->EndDrag();
    if (isMapReady)
        ShowCursorAfterDrag();
    if (isDragged)
        return;

    __ChangeTargetToPickedInstance();
    DWORD dwPickedVID = 0;
    if (__GetPickedActorID(&dwPickedVID))
        OpenCharacterMenu(dwPickedVID);
}
