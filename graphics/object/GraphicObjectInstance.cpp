/*
 * Holds the placement and culling state shared by world objects and wraps the hooks their classes
 * implement. The setters only store position and rotation; Transform must run before the world
 * matrix shows them. Update runs the object's own hook and then moves the sphere-tree node.
 * Drawing and deforming wrappers test the shown flag first. Collision and height data are replaced
 * through their own update calls, which drop the old data before asking the hook for new.
 */
#include "graphics/object/GraphicObjectInstance.h"

#include "graphics/culling/CullingManager.h"

namespace
{
constexpr float c_fDegreeToRadian = 0.0174533f;
}

CGraphicObjectInstance::CGraphicObjectInstance()
{
    // During construction and destruction the virtual hook resolves to this class's own
    // OnInitialize, so an override does not run.
    Initialize();
}

CGraphicObjectInstance::~CGraphicObjectInstance()
{
    // Collision instances still held are not given back here: owners clear them, the pools free them at shutdown.
    Initialize();
}

void CGraphicObjectInstance::OnInitialize()
{
    // Initialize resets the portal ids only through this hook, so an override has to call this
    // version to have them zeroed. Clear zeroes them itself.
    m_abyPortalID.fill(0);
}

void CGraphicObjectInstance::UnregisterBoundingSphere()
{
    if (!m_CullingHandle)
        return;
    if (CCullingManager* pManager = CCullingManager::InstancePtr())
        pManager->Unregister(m_CullingHandle);
    m_CullingHandle = nullptr;
}

void CGraphicObjectInstance::Initialize()
{
    UnregisterBoundingSphere();
    m_pHeightAttributeInstance = nullptr;
    m_isVisible = true;
    m_v3Position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_fYaw = m_fPitch = m_fRoll = 0.0f;
    D3DXMatrixIdentity(&m_mRotation);
    D3DXMatrixIdentity(&m_worldMatrix);
    OnInitialize();
}

void CGraphicObjectInstance::Clear()
{
    UnregisterBoundingSphere();
    m_pHeightAttributeInstance = nullptr;
    m_isVisible = true;
    m_v3Position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // The angles go to 0 while m_mRotation keeps its turn, so a Transform before the next rotation
    // call still applies the old one.
    m_fYaw = m_fPitch = m_fRoll = 0.0f;
    D3DXMatrixIdentity(&m_worldMatrix);
    m_abyPortalID.fill(0);
    OnClear();
}

void CGraphicObjectInstance::SetPosition(float fx, float fy, float fz)
{
    m_v3Position = D3DXVECTOR3(fx, fy, fz);
}

void CGraphicObjectInstance::SetPosition(const D3DXVECTOR3& c_rv3Position)
{
    m_v3Position = c_rv3Position;
}

void CGraphicObjectInstance::SetRotation(float fYaw, float fPitch, float fRoll)
{
    m_fYaw = fYaw;
    m_fPitch = fPitch;
    m_fRoll = fRoll;
    // D3DX takes radians and applies roll about z, then pitch about x, then yaw about y; 90
    // degrees becomes about 1.5708.
    D3DXMatrixRotationYawPitchRoll(&m_mRotation, fYaw * c_fDegreeToRadian, fPitch * c_fDegreeToRadian,
                                   fRoll * c_fDegreeToRadian);
}

void CGraphicObjectInstance::SetRotationZ(float fRoll)
{
    m_fYaw = m_fPitch = 0.0f;
    m_fRoll = fRoll;
    D3DXMatrixRotationZ(&m_mRotation, fRoll * c_fDegreeToRadian);
}

void CGraphicObjectInstance::SetRotationQuaternion(const D3DXQUATERNION& c_rq)
{
    D3DXMatrixRotationQuaternion(&m_mRotation, &c_rq);
}

void CGraphicObjectInstance::Transform()
{
    m_worldMatrix = m_mRotation;
    // A pure rotation has zeros in these cells, where Direct3D keeps the translation, so adding
    // sets the position.
    m_worldMatrix._41 += m_v3Position.x;
    m_worldMatrix._42 += m_v3Position.y;
    m_worldMatrix._43 += m_v3Position.z;
}

bool CGraphicObjectInstance::Render()
{
    if (!m_isVisible)
        return false;
    OnRender();
    return true;
}

void CGraphicObjectInstance::BlendRender()
{
    if (m_isVisible)
        OnBlendRender();
}

void CGraphicObjectInstance::RenderShadow()
{
    if (m_isVisible)
        OnRenderShadow();
}

void CGraphicObjectInstance::RenderShadowReceiver()
{
    if (m_isVisible)
        OnRenderShadowReceiver();
}

void CGraphicObjectInstance::RenderPCBlocker()
{
    if (m_isVisible)
        OnRenderPCBlocker();
}

void CGraphicObjectInstance::Deform()
{
    if (m_isVisible)
        OnDeform();
}

void CGraphicObjectInstance::Update()
{
    OnUpdate();
    UpdateBoundingSphere();
}

void CGraphicObjectInstance::RegisterBoundingSphere()
{
    // Leaving the tree first keeps a repeated call from adding a second node. Without a manager
    // the handle stays null and UpdateBoundingSphere does nothing.
    UnregisterBoundingSphere();
    if (CCullingManager* pManager = CCullingManager::InstancePtr())
        m_CullingHandle = pManager->Register(this);
}

void CGraphicObjectInstance::UpdateBoundingSphere()
{
    if (!m_CullingHandle)
        return;
    D3DXVECTOR3 v3Center;
    float fRadius;
    // Both outputs start unset and the result is not checked, so an implementation must fill them
    // on every path.
    GetBoundingSphere(v3Center, fRadius);
    if (fRadius != m_CullingHandle->GetRadius())
        m_CullingHandle->NewPosRadius(v3Center, fRadius);
    else
        m_CullingHandle->NewPos(v3Center);
}

void CGraphicObjectInstance::SetPortal(UINT uIndex, BYTE byID)
{
    if (uIndex < PORTAL_ID_MAX_NUM)
        m_abyPortalID[uIndex] = byID;
}

BYTE CGraphicObjectInstance::GetPortal(UINT uIndex) const
{
    return uIndex < PORTAL_ID_MAX_NUM ? m_abyPortalID[uIndex] : 0;
}

void CGraphicObjectInstance::AddCollision(const SStaticCollisionRecord& c_rRecord, const D3DXMATRIX* c_pmatPlacement)
{
    // The placement is dereferenced, so it must not be null. A record that yields no instance is
    // skipped.
    if (CBaseCollisionInstance* pInstance = CBaseCollisionInstance::BuildCollisionInstance(c_rRecord, *c_pmatPlacement))
        m_StaticCollisionInstanceVector.push_back(pInstance);
}

void CGraphicObjectInstance::ClearCollision()
{
    // Pointers obtained from GetCollisionInstanceData must not be used after this call.
    for (CBaseCollisionInstance* pInstance : m_StaticCollisionInstanceVector)
        pInstance->Destroy();
    m_StaticCollisionInstanceVector.clear();
}

void CGraphicObjectInstance::UpdateCollisionData(const CStaticCollisionDataVector* pscdVector)
{
    ClearCollision();
    OnUpdateCollisionData(pscdVector);
}

CBaseCollisionInstance* CGraphicObjectInstance::GetCollisionInstanceData(DWORD dwIndex) const
{
    return dwIndex < m_StaticCollisionInstanceVector.size() ? m_StaticCollisionInstanceVector[dwIndex] : nullptr;
}

bool CGraphicObjectInstance::CollisionTest(const SDynamicSphere& c_rSphere) const
{
    for (const CBaseCollisionInstance* pInstance : m_StaticCollisionInstanceVector)
        if (pInstance->CollisionTest(c_rSphere))
            return true;
    return false;
}

bool CGraphicObjectInstance::MovementCollisionTest(const SDynamicSphere& c_rSphere) const
{
    for (const CBaseCollisionInstance* pInstance : m_StaticCollisionInstanceVector)
        if (pInstance->MovementCollisionTest(c_rSphere))
            return true;
    return false;
}

D3DXVECTOR3 CGraphicObjectInstance::GetPushOutVector(const SDynamicSphere& c_rSphere) const
{
    // The first hit decides: pushes from several overlapping instances are not added up, so one
    // call may not free the sphere from all of them.
    for (const CBaseCollisionInstance* pInstance : m_StaticCollisionInstanceVector)
        if (pInstance->MovementCollisionTest(c_rSphere))
            return pInstance->GetPushOutVector(c_rSphere);
    return {0.0f, 0.0f, 0.0f};
}

void CGraphicObjectInstance::UpdateHeightInstance(CAttributeInstance* pAttributeInstance)
{
    // Cleared first, so a hook that stores nothing leaves the object without a height.
    m_pHeightAttributeInstance = nullptr;
    OnUpdateHeightInstance(pAttributeInstance);
}

bool CGraphicObjectInstance::GetObjectHeight(float fx, float fy, float* pfHeight)
{
    // The caller's height is left untouched in this case.
    if (!m_pHeightAttributeInstance)
        return false;
    return OnGetObjectHeight(fx, fy, pfHeight);
}
