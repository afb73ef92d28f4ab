#pragma once
// Collision shapes built from static records placed by an object's world matrix; each answers whether a moving
// sphere touches it, touches it while approaching, and how far it should be pushed back.
#include "foundation/base/Pool.h"
#include "graphics/collision/CollisionData.h"
#include "platform/d3d/D3D8Types.h"

class CBaseCollisionInstance
{
public:
    // An instance from the type's pool filled from the record; none for records that build no shape.
    static CBaseCollisionInstance* BuildCollisionInstance(const SStaticCollisionRecord& c_rRecord,
                                                          const D3DXMATRIX& c_rmatPlacement);
    // Deletes every instance the five pools ever made (shutdown).
    static void DestroySystem();

    // Debug drawing of the shape; only the sphere and the cylinder use the fill mode.
    virtual void Render(D3DFILLMODE d3dFillMode = D3DFILL_SOLID) const = 0;
    virtual D3DXVECTOR3 GetPushOutVector(const SDynamicSphere& c_rSphere) const = 0;
    virtual bool MovementCollisionTest(const SDynamicSphere& c_rSphere) const = 0;
    virtual bool CollisionTest(const SDynamicSphere& c_rSphere) const = 0;
    // Back to the pool's free list.
    virtual void Destroy() = 0;

protected:
    CBaseCollisionInstance() = default;
    ~CBaseCollisionInstance() = default;
};

struct TSphereData
{
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
    float fRadius = 0.0f;
};

struct TCylinderData
{
    // The base centre; the axis runs up by the height.
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
    float fRadius = 0.0f;
    float fHeight = 0.0f;
};

struct TAABBData
{
    D3DXVECTOR3 v3Min{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 v3Max{0.0f, 0.0f, 0.0f};
};

struct TOBBData
{
    D3DXVECTOR3 v3Min{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 v3Max{0.0f, 0.0f, 0.0f};
    D3DXMATRIX matRot{};
};

struct TPlaneData
{
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 v3Normal{0.0f, 0.0f, 0.0f};
    // Corners (-a,-b), (a,-b), (-a,b), (a,b) of the placed quad.
    D3DXVECTOR3 v3QuadPosition[4]{};
    // Edge normals pointing into the quad.
    D3DXVECTOR3 v3InsideVector[4]{};
};

// Gives each shape its own pool and its shape data.
template <typename T, typename TData>
class TCollisionInstance : public CBaseCollisionInstance
{
public:
    TData& GetAttribute() { return m_attribute; }
    const TData& GetAttribute() const { return m_attribute; }

    static T* New() { return ms_kPool.Alloc(); }
    static void DestroyPool() { ms_kPool.Destroy(); }
    static size_t GetPoolCapacity() { return ms_kPool.GetCapacity(); }
    static size_t GetPoolFreeCount() { return ms_kPool.GetFreeCount(); }

    void Destroy() override { ms_kPool.Free(static_cast<T*>(this)); }

protected:
    ~TCollisionInstance() = default;

    TData m_attribute;

private:
    static inline CDynamicPool<T> ms_kPool;
};

class CSphereCollisionInstance final : public TCollisionInstance<CSphereCollisionInstance, TSphereData>
{
public:
    void Render(D3DFILLMODE d3dFillMode = D3DFILL_SOLID) const override;
    D3DXVECTOR3 GetPushOutVector(const SDynamicSphere& c_rSphere) const override;
    bool MovementCollisionTest(const SDynamicSphere& c_rSphere) const override;
    bool CollisionTest(const SDynamicSphere& c_rSphere) const override;
};

class CCylinderCollisionInstance final : public TCollisionInstance<CCylinderCollisionInstance, TCylinderData>
{
public:
    void Render(D3DFILLMODE d3dFillMode = D3DFILL_SOLID) const override;
    D3DXVECTOR3 GetPushOutVector(const SDynamicSphere& c_rSphere) const override;
    bool MovementCollisionTest(const SDynamicSphere& c_rSphere) const override;
    bool CollisionTest(const SDynamicSphere& c_rSphere) const override;

private:
    // Whether a sphere of radius fRadius moving from c_rv3Last to c_rv3Position touches the cylinder.
    bool TouchesSegment(const D3DXVECTOR3& c_rv3Last, const D3DXVECTOR3& c_rv3Position, float fRadius) const;
};

class CAABBCollisionInstance final : public TCollisionInstance<CAABBCollisionInstance, TAABBData>
{
public:
    void Render(D3DFILLMODE d3dFillMode = D3DFILL_SOLID) const override;
    D3DXVECTOR3 GetPushOutVector(const SDynamicSphere& c_rSphere) const override;
    bool MovementCollisionTest(const SDynamicSphere& c_rSphere) const override;
    bool CollisionTest(const SDynamicSphere& c_rSphere) const override;
};

class COBBCollisionInstance final : public TCollisionInstance<COBBCollisionInstance, TOBBData>
{
public:
    void Render(D3DFILLMODE d3dFillMode = D3DFILL_SOLID) const override;
    D3DXVECTOR3 GetPushOutVector(const SDynamicSphere& c_rSphere) const override;
    bool MovementCollisionTest(const SDynamicSphere& c_rSphere) const override;
    bool CollisionTest(const SDynamicSphere& c_rSphere) const override;
};

class CPlaneCollisionInstance final : public TCollisionInstance<CPlaneCollisionInstance, TPlaneData>
{
public:
    void Render(D3DFILLMODE d3dFillMode = D3DFILL_SOLID) const override;
    D3DXVECTOR3 GetPushOutVector(const SDynamicSphere& c_rSphere) const override;
    bool MovementCollisionTest(const SDynamicSphere& c_rSphere) const override;
    bool CollisionTest(const SDynamicSphere& c_rSphere) const override;
};
