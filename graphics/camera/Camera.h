#pragma once
// One view of the world: eye, target and up, and everything derived from them. Angles are in degrees; z is up.
#include "graphics/base/Ray.h"
#include "platform/d3d/D3DX8Math.h"

// The farthest a camera may be from its target (shared by every camera); keep it above 200.
void SetCameraMaxDistance(float fMax);
float GetCameraMaxDistance();

class CCamera
{
public:
    // While the collision step finds terrain near the eye.
    enum ECollisionState
    {
        CAMERA_STATE_NORMAL = 0,
        CAMERA_STATE_CANTGODOWN = 1,
    };

    CCamera();
    virtual ~CCamera() = default;

    void SetViewParams(const D3DXVECTOR3& v3Eye, const D3DXVECTOR3& v3Target, const D3DXVECTOR3& v3Up);
    void SetEye(const D3DXVECTOR3& v3Eye);
    void SetTarget(const D3DXVECTOR3& v3Target);
    void SetUp(const D3DXVECTOR3& v3Up);

    void Move(const D3DXVECTOR3& v3Displacement);
    void MoveFront(float fDistance);
    void MoveAlongCross(float fDistance);
    void MoveVertical(float fDistance);

    void RotateEyeAroundTarget(float fPitchDegree, float fRollDegree);
    void RotatePitch(float fPitchDegree) { RotateEyeAroundTarget(fPitchDegree, 0.0f); }
    void RotateRoll(float fRollDegree) { RotateEyeAroundTarget(0.0f, fRollDegree); }
    void Zoom(float fRatio);
    void SetDistance(float fDistance);
    void SetPendingZoom(int iWheel);

    void SetSpeed(float fSpeed) { m_fSpeed = fSpeed * 0.3f; }
    void SetTargetHeight(float fHeight) { m_fTargetHeight = fHeight; }
    float GetTargetHeight() const { return m_fTargetHeight; }

    void BeginDrag(int iMouseX, int iMouseY);
    // Out: where the caller puts the cursor back (the drag start), so each call measures the motion since the last.
    bool Drag(int iMouseX, int iMouseY, POINT* lpReturnPoint);
    bool EndDrag();
    bool IsDragging() const { return !m_isLock && m_isDragging; }

    void Lock() { m_isLock = true; }
    void Unlock() { m_isLock = false; }
    bool IsLock() const { return m_isLock; }

    void SetTerrainCollision(bool bEnable) { m_bProcessTerrainCollision = bEnable; }
    int GetCollisionState() const { return m_iCollisionState; }

    // Once a frame: applies and decays the pending changes, keeps the distance in range and the eye over the ground.
    void Process();

    const D3DXVECTOR3& GetEye() const { return m_v3Eye; }
    const D3DXVECTOR3& GetTarget() const { return m_v3Target; }
    const D3DXVECTOR3& GetUp() const { return m_v3Up; }
    const D3DXVECTOR3& GetView() const { return m_v3View; }
    const D3DXVECTOR3& GetCross() const { return m_v3Cross; }
    const D3DXMATRIX& GetViewMatrix() const { return m_matView; }
    const D3DXMATRIX& GetInverseViewMatrix() const { return m_matInverseView; }
    const D3DXMATRIX& GetBillboardMatrix() const { return m_matBillboard; }
    float GetPitch() const { return m_fPitch; }
    float GetRoll() const { return m_fRoll; }
    float GetDistance() const { return m_fDistance; }
    const CRay& GetTargetRay() const { return m_kTargetRay; }
    const CRay& GetGroundRay() const { return m_kGroundRay; }

private:
    void UpdateViewMatrix();
    void CalculateRoll();
    void ProcessTerrainCollision();

    bool m_isLock = false;
    D3DXVECTOR3 m_v3Eye{0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 m_v3Target{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Up{0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 m_v3View{};
    D3DXVECTOR3 m_v3Cross{};
    D3DXMATRIX m_matView{};
    D3DXMATRIX m_matInverseView{};
    D3DXMATRIX m_matBillboard{};
    float m_fPitch = 0.0f;
    float m_fRoll = 0.0f;
    float m_fDistance = 0.0f;

    CRay m_kGroundRay;
    CRay m_kTargetRay;
    float m_fTerrainCollisionRadius = 50.0f;
    float m_fTargetHeight = 100.0f;

    int m_iDragStartX = -1;
    int m_iDragStartY = -1;
    bool m_isDragging = false;
    float m_fAccumulatedVertical = 0.0f;
    float m_fAccumulatedHorizontal = 0.0f;

    float m_fPendingRoll = 0.0f;
    float m_fPendingDistance = 0.0f;
    float m_fPendingPitch = 0.0f;
    float m_fSpeed = 0.3f;

    bool m_bProcessTerrainCollision = true;
    int m_iCollisionState = CAMERA_STATE_NORMAL;
};
