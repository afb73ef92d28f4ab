#pragma once
// A sphere with its squared radius kept beside it, and the ray tests the sphere tree walks with.
#include "platform/d3d/D3DX8Math.h"

class Sphere
{
public:
    Sphere() = default;
    Sphere(const D3DXVECTOR3& c_rv3Center, float fRadius) : m_v3Center(c_rv3Center) { SetRadius(fRadius); }
    virtual ~Sphere() = default;

    void SetRadius(float fRadius)
    {
        m_fRadius = fRadius;
        m_fRadius2 = fRadius * fRadius;
    }
    const D3DXVECTOR3& GetCenter() const { return m_v3Center; }
    float GetRadius() const { return m_fRadius; }
    float GetRadius2() const { return m_fRadius2; }

    // Ray from c_rv3Origin along the unit c_rv3Dir: the entry point, or the exit point when the origin lies inside.
    bool RayIntersection(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, D3DXVECTOR3* pv3Hit) const;
    // A hit not behind the origin.
    bool RayIntersectionInFront(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, D3DXVECTOR3* pv3Hit) const;
    // A hit not behind the origin and no farther than fLength from it.
    bool RayIntersectionInRange(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, float fLength,
                                D3DXVECTOR3* pv3Hit) const;

protected:
    D3DXVECTOR3 m_v3Center{0.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;
    float m_fRadius2 = 0.0f;
};
