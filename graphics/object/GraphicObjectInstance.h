#pragma once
// The base of every object placed in the world: position, rotation and world matrix, the shown flag, portal ids, a
// node in the culling sphere tree, collision instances and an optional height instance. Models, effects, trees and
// dungeon blocks derive from it and answer its hooks.
#include "graphics/collision/CollisionInstance.h"
#include "graphics/collision/GraphicCollisionObject.h"

#include <array>
#include <vector>

class CAttributeInstance;
class SpherePack;

class CGraphicObjectInstance : public CGraphicCollisionObject
{
public:
    enum
    {
        PORTAL_ID_MAX_NUM = 8,
    };

    CGraphicObjectInstance();
    ~CGraphicObjectInstance() override;
    CGraphicObjectInstance(const CGraphicObjectInstance&) = delete;
    CGraphicObjectInstance& operator=(const CGraphicObjectInstance&) = delete;

    // A constant per concrete class (the CRC-32 of its name).
    virtual DWORD GetType() const = 0;
    virtual void OnInitialize();
    // In world coordinates.
    virtual bool GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius) = 0;
    virtual void OnRender() = 0;
    virtual void OnBlendRender() = 0;
    virtual void OnRenderShadow() = 0;
    virtual void OnRenderShadowReceiver() = 0;
    virtual void OnRenderPCBlocker() = 0;
    virtual void OnClear() {}
    virtual void OnUpdate() {}
    virtual void OnDeform() {}
    // Usually one AddCollision per record with the world matrix.
    virtual void OnUpdateCollisionData(const CStaticCollisionDataVector* pscdVector) = 0;
    // Usually stores the pointer as the height instance.
    virtual void OnUpdateHeightInstance(CAttributeInstance* pAttributeInstance) = 0;
    virtual bool OnGetObjectHeight(float fx, float fy, float* pfHeight) = 0;

    // Out of the culling tree, no height instance, shown, at the origin unturned.
    void Initialize();
    // The same for reuse, keeping the rotation matrix and the collision instances.
    void Clear();

    void SetPosition(float fx, float fy, float fz);
    void SetPosition(const D3DXVECTOR3& c_rv3Position);
    void SetPositionVector(const D3DXVECTOR3& c_rv3Position) { SetPosition(c_rv3Position); }
    // Degrees: yaw, pitch, roll.
    void SetRotation(float fYaw, float fPitch, float fRoll);
    void SetRotationZ(float fRoll);
    // The stored angles stay as they were.
    void SetRotationQuaternion(const D3DXQUATERNION& c_rq);
    // World matrix = rotation with the position added; no scale.
    void Transform();
    const D3DXMATRIX* GetTransform() const { return &m_worldMatrix; }
    const D3DXVECTOR3& GetPosition() const { return m_v3Position; }
    float GetYaw() const { return m_fYaw; }
    float GetPitch() const { return m_fPitch; }
    float GetRoll() const { return m_fRoll; }

    void Show() { m_isVisible = true; }
    void Hide() { m_isVisible = false; }
    bool IsShow() const { return m_isVisible; }

    // The render wrappers skip hidden objects.
    bool Render();
    void BlendRender();
    void RenderShadow();
    void RenderShadowReceiver();
    void RenderPCBlocker();
    void Deform();
    // The hook, then the sphere-tree node follows the bounding sphere.
    void Update();

    void RegisterBoundingSphere();
    void UpdateBoundingSphere();
    SpherePack* GetCullingHandle() const { return m_CullingHandle; }
    // The world-space box a model last wrote (its model-space corners placed by the world matrix).
    const D3DXVECTOR3& GetWorldBoundBoxMin() const { return m_v3TBBoxMin; }
    const D3DXVECTOR3& GetWorldBoundBoxMax() const { return m_v3TBBoxMax; }

    // Indices of 8 or more are ignored (and read 0).
    void SetPortal(UINT uIndex, BYTE byID);
    BYTE GetPortal(UINT uIndex) const;

    void AddCollision(const SStaticCollisionRecord& c_rRecord, const D3DXMATRIX* c_pmatPlacement);
    void ClearCollision();
    void UpdateCollisionData(const CStaticCollisionDataVector* pscdVector);
    DWORD GetCollisionInstanceCount() const { return DWORD(m_StaticCollisionInstanceVector.size()); }
    CBaseCollisionInstance* GetCollisionInstanceData(DWORD dwIndex) const;
    bool CollisionTest(const SDynamicSphere& c_rSphere) const;
    bool MovementCollisionTest(const SDynamicSphere& c_rSphere) const;
    // From the first instance that reports a movement collision; zero when none does.
    D3DXVECTOR3 GetPushOutVector(const SDynamicSphere& c_rSphere) const;

    void UpdateHeightInstance(CAttributeInstance* pAttributeInstance);
    bool IsObjectHeight() const { return m_pHeightAttributeInstance != nullptr; }
    bool GetObjectHeight(float fx, float fy, float* pfHeight);

protected:
    // Leaves the culling tree; a node of a culling manager that is already gone is only forgotten.
    void UnregisterBoundingSphere();

    D3DXVECTOR3 m_v3Position{0.0f, 0.0f, 0.0f};
    float m_fYaw = 0.0f;
    float m_fPitch = 0.0f;
    float m_fRoll = 0.0f;
    D3DXMATRIX m_mRotation;
    bool m_isVisible = true;
    D3DXMATRIX m_worldMatrix;
    std::array<BYTE, PORTAL_ID_MAX_NUM> m_abyPortalID{};
    SpherePack* m_CullingHandle = nullptr;
    std::vector<CBaseCollisionInstance*> m_StaticCollisionInstanceVector;
    CAttributeInstance* m_pHeightAttributeInstance = nullptr;
    std::array<D3DXVECTOR4, 8> m_v4TBBox{};
    D3DXVECTOR3 m_v3TBBoxMin{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3TBBoxMax{0.0f, 0.0f, 0.0f};
};
