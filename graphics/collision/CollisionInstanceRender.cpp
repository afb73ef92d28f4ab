// Debug drawing of the collision shapes, in the screen's current colour.
#include "graphics/collision/CollisionInstance.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"

namespace
{
// False without a device to draw on; otherwise the texture factor every solid shape draws with.
bool BeginSolidShape()
{
    // Both checks come before any drawing, so each caller can simply return on false with no state
    // changed.
    CStateManager* pStateManager = CStateManager::InstancePtr();
    if (!pStateManager || !CGraphicBase::GetD3DDevice())
        return false;
    // All bits set make the factor opaque white, replacing whatever an earlier draw left there.
    pStateManager->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    return true;
}
} // namespace

void CSphereCollisionInstance::Render(D3DFILLMODE d3dFillMode) const
{
    if (!BeginSolidShape())
        return;
    const TSphereData& d = m_attribute;
    CScreen::RenderSphere(nullptr, d.v3Position.x, d.v3Position.y, d.v3Position.z, d.fRadius, d3dFillMode);
}

void CCylinderCollisionInstance::Render(D3DFILLMODE d3dFillMode) const
{
    if (!BeginSolidShape())
        return;
    const TCylinderData& d = m_attribute;
    // The stored position is the base centre, but the middle of the axis is passed here: a base at
    // z 100 with height 50 is drawn about z 125.
    CScreen::RenderCylinder(nullptr, d.v3Position.x, d.v3Position.y, d.v3Position.z + d.fHeight * 0.5f, d.fRadius,
                            d.fHeight, d3dFillMode);
}

void CAABBCollisionInstance::Render(D3DFILLMODE) const
{
    if (!BeginSolidShape())
        return;
    const TAABBData& d = m_attribute;
    CScreen::RenderCube(d.v3Min.x, d.v3Min.y, d.v3Min.z, d.v3Max.x, d.v3Max.y, d.v3Max.z);
}

void COBBCollisionInstance::Render(D3DFILLMODE) const
{
    if (!BeginSolidShape())
        return;
    const TOBBData& d = m_attribute;
    // The corners go in unrotated with the rotation beside them, so minimum and maximum are
    // extents in the box's own frame, not world bounds.
    CScreen::RenderCube(d.v3Min.x, d.v3Min.y, d.v3Min.z, d.v3Max.x, d.v3Max.y, d.v3Max.z, d.matRot);
}

void CPlaneCollisionInstance::Render(D3DFILLMODE) const
{
    // The quad makes the same two checks itself because it leaves the texture factor as it is.
    if (!CStateManager::InstancePtr() || !CGraphicBase::GetD3DDevice())
        return;
    CScreen::RenderBar3d(m_attribute.v3QuadPosition);
}
