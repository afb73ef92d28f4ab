/*
 * Empty bodies instead of pure virtuals let a subclass override just the hooks its queries use;
 * nodes reported to the others are silently dropped.
 */
#include "graphics/culling/SpherePackCallback.h"

void SpherePackCallback::VisibilityCallback(const Frustum&, SpherePack*, int)
{
}

void SpherePackCallback::RayTestCallback(const D3DXVECTOR3&, const D3DXVECTOR3&, float, const D3DXVECTOR3&, SpherePack*)
{
}

void SpherePackCallback::RangeTestCallback(const D3DXVECTOR3&, float, SpherePack*, int)
{
}

void SpherePackCallback::PointTest2dCallback(const D3DXVECTOR3&, SpherePack*, int)
{
}
