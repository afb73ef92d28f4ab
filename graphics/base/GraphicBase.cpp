/*
 * Maintains the drawing state shared through statics: projection and view matrices, camera
 * placement and shake, the matrix stack and the small vertex buffers. Projection setters store
 * their matrix and then hand it to the state manager, while the view is always fetched from the
 * current camera, so camera setters finish with ApplyViewMatrix. Most calls quietly do nothing
 * when the camera, state manager or matrix stack does not exist; sending vertices is the exception
 * and needs a live state manager.
 */
#include "graphics/base/GraphicBase.h"

#include "foundation/base/Random.h"
#include "foundation/base/Saturate.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/state/StateManager.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr float c_fRadiansPerDegree = 0.017453292f;
constexpr DWORD c_dwTextureMemoryQueryInterval = 5000;

// For example 0.5 gives 127, while 1.5 gives 382, which wraps to 126.
DWORD PackChannel(float f)
{
    // Truncated toward zero, then the low 8 bits: out-of-range values wrap rather than clamp. Beyond the 64-bit
    // range the product saturates, so huge values give 255 (0 when negative) and NaN gives 0.
    return DWORD(SaturateCast<int64_t>(f * 255.0f)) & 0xff;
}

// Null when there is no manager, so each caller checks before use.
CCamera* CurrentCamera()
{
    CCameraManager* pManager = CCameraManager::InstancePtr();
    return pManager ? pManager->GetCurrentCamera() : nullptr;
}

// The one clock for starting and testing the camera shake; it stands at 0 without a timer.
DWORD FrameMillisecond()
{
    CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetCurrentMillisecond() : 0;
}
} // namespace

// Opaque (1, 0.5, 0) becomes 0xFFFF7F00.
DWORD PackARGBColor(float r, float g, float b, float a)
{
    return (PackChannel(a) << 24) | (PackChannel(r) << 16) | (PackChannel(g) << 8) | PackChannel(b);
}

// Source and destination may be the same vector, since each component is read before it is
// written.
void CopyVectorWithNegatedY(const D3DXVECTOR3* pv3Source, D3DXVECTOR3* pv3Destination)
{
    pv3Destination->x = pv3Source->x;
    pv3Destination->y = -pv3Source->y;
    pv3Destination->z = pv3Source->z;
}

void CGraphicBase::GetScreenSize(UINT* puWidth, UINT* puHeight)
{
    *puWidth = ms_d3dPresentParameter.BackBufferWidth;
    *puHeight = ms_d3dPresentParameter.BackBufferHeight;
}

DWORD CGraphicBase::GetAvailableTextureMemory()
{
    if (!ms_lpd3dDevice)
        return ms_dwAvailableTextureMemory;
    // The first question always reaches the device: a running clock still at 0 must not return an empty answer.
    const DWORD dwNow = GetRunningMSec();
    // The signed difference keeps the test right when the millisecond counter wraps: a deadline of
    // 0xFFFFFFF0 and a clock of 0x10 differ by 32, so it has passed.
    if (!ms_isTextureMemoryQueried || int32_t(dwNow - ms_dwNextTextureMemoryQueryTime) > 0)
    {
        ms_isTextureMemoryQueried = true;
        ms_dwNextTextureMemoryQueryTime = dwNow + c_dwTextureMemoryQueryInterval;
        ms_dwAvailableTextureMemory = ms_lpd3dDevice->GetAvailableTextureMem();
    }
    return ms_dwAvailableTextureMemory;
}

bool CGraphicBase::IsTLVertexClipping()
{
    return (ms_d3dCaps.PrimitiveMiscCaps & D3DPMISCCAPS_CLIPTLVERTS) != 0;
}

bool CGraphicBase::IsHardwareVertexShader()
{
    // The comparison is strict: a device reporting exactly version 1.0 does not qualify, nor does
    // one created with software vertex processing.
    return (ms_dwD3DBehavior & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) &&
           ms_d3dCaps.VertexShaderVersion > D3DVS_VERSION(1, 0);
}

void CGraphicBase::SetPerspective(float fFieldOfView, float fAspect, float fNearDistance, float fFarDistance)
{
    // The field of view is stored in degrees and converted only for the matrix. The orthographic
    // setters leave these four values alone, so their getters go on describing the last
    // perspective.
    ms_fFieldOfView = fFieldOfView;
    ms_fAspect = fAspect;
    ms_fNearDistance = fNearDistance;
    ms_fFarDistance = fFarDistance;
    D3DXMatrixPerspectiveFovRH(&ms_matProj, fFieldOfView * c_fRadiansPerDegree, fAspect, fNearDistance, fFarDistance);
    ApplyProjectionMatrix();
}

void CGraphicBase::SetOrtho2D(float fWidth, float fHeight, float fDepth)
{
    // Bottom is the height and top is 0, so y grows downward: at 800 x 600, (0, 0) lands in the
    // upper left corner and (800, 600) in the lower right.
    D3DXMatrixOrthoOffCenterRH(&ms_matProj, 0.0f, fWidth, fHeight, 0.0f, 0.0f, fDepth);
    ApplyProjectionMatrix();
}

void CGraphicBase::SetOrtho3D(float fWidth, float fHeight, float fNearDistance, float fFarDistance)
{
    D3DXMatrixOrthoRH(&ms_matProj, fWidth, fHeight, fNearDistance, fFarDistance);
    ApplyProjectionMatrix();
}

void CGraphicBase::ApplyProjectionMatrix()
{
    // Without a state manager the matrix still stays in ms_matProj, and a later ApplyMatrices can
    // send it.
    if (CStateManager* pStateManager = CStateManager::InstancePtr())
        pStateManager->SetTransform(D3DTS_PROJECTION, &ms_matProj);
}

void CGraphicBase::ApplyViewMatrix()
{
    CCamera* pCamera = CurrentCamera();
    if (!pCamera)
        return;
    ms_matView = pCamera->GetViewMatrix();
    if (CStateManager* pStateManager = CStateManager::InstancePtr())
        pStateManager->SetTransform(D3DTS_VIEW, &ms_matView);
    // Computed here and nowhere else in these functions, so the inverse stays in step with the
    // view. Without a camera both keep their last values.
    D3DXMatrixInverse(&ms_matInverseView, nullptr, &ms_matView);
}

void CGraphicBase::ApplyMatrices()
{
    ApplyProjectionMatrix();
    ApplyViewMatrix();
}

void CGraphicBase::SetEyeCamera(float xEye, float yEye, float zEye, float xCenter, float yCenter, float zCenter,
                                float xUp, float yUp, float zUp)
{
    CCamera* pCamera = CurrentCamera();
    if (!pCamera)
        return;
    pCamera->SetViewParams(D3DXVECTOR3(xEye, yEye, zEye), D3DXVECTOR3(xCenter, yCenter, zCenter),
                           D3DXVECTOR3(xUp, yUp, zUp));
    ApplyViewMatrix();
}

void CGraphicBase::SetAroundCamera(float fDistance, float fPitch, float fRoll, float fTargetHeight)
{
    CCamera* pCamera = CurrentCamera();
    if (!pCamera)
        return;
    // The eye starts on the negative y axis looking at the origin with z up. The rotation comes
    // before the target height is set, so it turns around the origin.
    pCamera->SetViewParams(D3DXVECTOR3(0.0f, -fDistance, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                           D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    pCamera->RotateEyeAroundTarget(fPitch, fRoll);
    const D3DXVECTOR3& v3Target = pCamera->GetTarget();
    pCamera->SetTarget(D3DXVECTOR3(v3Target.x, v3Target.y, fTargetHeight));
    ApplyViewMatrix();
    if (ms_lpd3dDevice)
        ms_lpd3dDevice->GetTransform(D3DTS_WORLD, &ms_matWorld);
}

void CGraphicBase::SetPositionCamera(float fx, float fy, float fz, float fDistance, float fPitch, float fRoll)
{
    // The amplitude check also guards the modulo below against zero. Each axis gets its own offset
    // in tenths: amplitude 10 adds 0.0 to 0.9, never a negative amount.
    if (ms_iShakeAmplitude > 0 && int32_t(ms_dwShakeEndTime - FrameMillisecond()) > 0)
    {
        fx += float(msvc_rand() % ms_iShakeAmplitude) / 10.0f;
        fy += float(msvc_rand() % ms_iShakeAmplitude) / 10.0f;
        fz += float(msvc_rand() % ms_iShakeAmplitude) / 10.0f;
    }

    CCamera* pCamera = CurrentCamera();
    if (!pCamera)
        return;
    pCamera->SetViewParams(D3DXVECTOR3(0.0f, -fDistance, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                           D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    // The limit keeps the view direction away from the vertical up vector, where the camera would
    // have no defined sideways axis.
    pCamera->RotateEyeAroundTarget(std::clamp(fPitch, -80.0f, 80.0f), fRoll);
    // Moved only after the rotation, which was worked out with the target at the origin.
    pCamera->Move(D3DXVECTOR3(fx, fy, fz));
    ApplyViewMatrix();
    if (CStateManager* pStateManager = CStateManager::InstancePtr())
        pStateManager->GetTransform(D3DTS_WORLD, &ms_matWorld);
}

void CGraphicBase::SetCameraShake(float fDurationSeconds, int iAmplitude)
{
    // A new shake replaces the running one; 0.5 seconds ends it 500 ms from now.
    ms_dwShakeEndTime = FrameMillisecond() + DWORD(int64_t(fDurationSeconds * 1000.0f));
    ms_iShakeAmplitude = iAmplitude;
}

void CGraphicBase::InitScreenEffect()
{
    ms_dwShakeEndTime = 0;
    ms_iShakeAmplitude = 0;
}

void CGraphicBase::PushMatrix()
{
    if (ms_lpd3dMatStack)
        ms_lpd3dMatStack->Push();
}

void CGraphicBase::PopMatrix()
{
    if (ms_lpd3dMatStack)
        ms_lpd3dMatStack->Pop();
}

// The rotation applies after what the top matrix already holds: Translate(1, 0, 0) followed by 90
// degrees about z carries the local origin to (0, 1, 0).
void CGraphicBase::Rotate(float fDegree, float fx, float fy, float fz)
{
    const D3DXVECTOR3 v3Axis(fx, fy, fz);
    if (ms_lpd3dMatStack)
        ms_lpd3dMatStack->RotateAxis(&v3Axis, fDegree * c_fRadiansPerDegree);
}

void CGraphicBase::Translate(float fx, float fy, float fz)
{
    if (ms_lpd3dMatStack)
        ms_lpd3dMatStack->Translate(fx, fy, fz);
}

void CGraphicBase::SetDefaultIndexBuffer(UINT uNumber)
{
    // An unknown number leaves the index buffer already set in place.
    if (uNumber >= DEFAULT_IB_NUM)
        return;
    if (CStateManager* pStateManager = CStateManager::InstancePtr())
        pStateManager->SetIndices(ms_alpd3dDefIB[uNumber].Get(), 0);
}

bool CGraphicBase::SetPDTStream(const SPDTVertex* pVertices, UINT uVertexCount)
{
    return __SetPDTStream(pVertices, uVertexCount);
}

bool CGraphicBase::__SetPDTStream(const SPDTVertex* pVertices, UINT uVertexCount)
{
    if (uVertexCount == 0)
        return false;
    // The index runs from 0 to 99 and then starts over, so a buffer is reused as late as possible.
    UINT uIndex = ms_dwNextPDTVB;
    if (uIndex >= PDT_VERTEX_BUFFER_NUM)
        uIndex = 0;
    // The rotation advances before the count is checked, so a refused batch still uses up a buffer.
    ms_dwNextPDTVB = uIndex + 1;
    // The count must stay below 16, so 15 vertices is the largest batch. A refusal here leaves
    // stream 0 as it was, so callers must not draw after false.
    if (uVertexCount >= PDT_VERTEX_NUM || uIndex >= ms_alpd3dPDTVB.size() || !ms_alpd3dPDTVB[uIndex])
        return false;

    CStateManager& rStateManager = CStateManager::Instance();
    IDirect3DVertexBuffer8* pVB = ms_alpd3dPDTVB[uIndex].Get();
    BYTE* pData = nullptr;
    // Discarding the old contents lets the driver hand out fresh memory instead of waiting for a
    // draw that still reads the buffer.
    if (FAILED(pVB->Lock(0, uVertexCount * sizeof(SPDTVertex), &pData, D3DLOCK_DISCARD)))
    {
        // Stream 0 is emptied so that it no longer points at an earlier batch.
        rStateManager.SetStreamSource(0, nullptr, 0);
        return false;
    }
    std::memcpy(pData, pVertices, uVertexCount * sizeof(SPDTVertex));
    pVB->Unlock();
    rStateManager.SetStreamSource(0, pVB, sizeof(SPDTVertex));
    return true;
}
