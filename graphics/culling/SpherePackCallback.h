#pragma once
// What the sphere-tree queries report to; every hook does nothing unless overridden.
#include "graphics/culling/Frustum.h"

class SpherePack;

class SpherePackCallback
{
public:
    virtual ~SpherePackCallback() = default;

    // State: 0 inside, 1 partly inside, 2 outside.
    virtual void VisibilityCallback(const Frustum& c_rFrustum, SpherePack* pkNode, int iState);
    virtual void RayTestCallback(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, float fLength,
                                 const D3DXVECTOR3& c_rv3Hit, SpherePack* pkNode);
    // State 0: the query sphere contains the node's whole enclosing sphere.
    virtual void RangeTestCallback(const D3DXVECTOR3& c_rv3Center, float fRadius, SpherePack* pkNode, int iState);
    virtual void PointTest2dCallback(const D3DXVECTOR3& c_rv3Point, SpherePack* pkNode, int iState);
};
