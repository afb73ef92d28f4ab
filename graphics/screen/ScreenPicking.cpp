/*
 * Converts between world space and the screen: points are projected to pixels, and the cursor is
 * turned into a world-space ray. SetCursorPosition stores that ray in static members, and
 * GetPickingRay, GetRay and GetCursorPosition3d only read it, so it has to run again after the
 * cursor or the camera matrices change. The view frustum is rebuilt here too, from the same shared
 * matrices and the current camera.
 */
#include "graphics/screen/Screen.h"

#include "graphics/camera/CameraManager.h"
#include "graphics/state/StateManager.h"

namespace
{
constexpr float c_fPickingRayLength = 51200.0f;
// Half the side of the squares the picking ray is cut with; far beyond any map.
constexpr float c_fPlaneHalfSize = 90000000.0f;

// The two triangles of a square given by its corners 0-3, tried in order; t is along the given direction.
bool IntersectSquare(const D3DXVECTOR3& c_v3Origin, const D3DXVECTOR3& c_v3Direction,
                     const D3DXVECTOR3 (&c_v3Corners)[4], float* pft)
{
    // Corners 0 and 1 lie on the low x side, 2 and 3 on the high one. The two triangles share the
    // edge 1-2 and so cover the whole square.
    static const int c_aiTriangles[2][3] = {{0, 2, 1}, {2, 3, 1}};
    float fx, fy;
    for (const auto& c_aiTriangle : c_aiTriangles)
        if (CGraphicCollisionObject::IntersectTriangle(c_v3Origin, c_v3Direction, c_v3Corners[c_aiTriangle[0]],
                                                       c_v3Corners[c_aiTriangle[1]], c_v3Corners[c_aiTriangle[2]], &fx,
                                                       &fy, pft))
            return true;
    return false;
}
CCamera* GetCurrentCamera()
{
    CCameraManager* pCameraManager = CCameraManager::InstancePtr();
    return pCameraManager ? pCameraManager->GetCurrentCamera() : nullptr;
}
} // namespace

void CScreen::Identity()
{
    STATEMANAGER.SetTransform(D3DTS_WORLD, &ms_matIdentity);
}

void CScreen::ProjectPosition(float fx, float fy, float fz, float* pfX, float* pfY, float* pfZ)
{
    const D3DXVECTOR3 v3Position(fx, fy, fz);
    D3DXVECTOR3 v3Screen;
    // The shared ms_matWorld takes part, so the point is in that matrix's space. Identity()
    // changes the state manager's world transform, not this matrix.
    D3DXVec3Project(&v3Screen, &v3Position, &ms_Viewport, &ms_matProj, &ms_matView, &ms_matWorld);
    *pfX = v3Screen.x;
    *pfY = v3Screen.y;
    *pfZ = v3Screen.z;
}

void CScreen::ProjectPositionXY(float fx, float fy, float fz, float* pfX, float* pfY)
{
    float fZ;
    ProjectPosition(fx, fy, fz, pfX, pfY, &fZ);
}

// Undoes the projection for one pixel, giving a view-space direction (fvx, fvy, 1) that points
// back to the eye. On an 800x600 window the cursor (400,300) gives (0, 0, 1), and x = 800 gives
// fvx = -1 / _11. Width and height must not be zero.
void CScreen::SetCursorPosition(int ix, int iy, int iWidth, int iHeight)
{
    const float fvx = -(((2.0f * float(ix)) / float(iWidth) - 1.0f) / ms_matProj._11);
    const float fvy = ((2.0f * float(iy)) / float(iHeight) - 1.0f) / ms_matProj._22;

    const D3DXMATRIX& m = ms_matInverseView;
    // Only the rotation rows of the inverse view are used, since a direction must not be moved;
    // row four, the eye position, becomes the origin.
    ms_vtPickRayDir = D3DXVECTOR3(fvx * m._11 + fvy * m._21 + m._31, fvx * m._12 + fvy * m._22 + m._32,
                                  fvx * m._13 + fvy * m._23 + m._33);
    ms_vtPickRayOrig = D3DXVECTOR3(m._41, m._42, m._43);

    // Negated so that this ray runs from the eye into the scene.
    ms_Ray.SetFromDirection(ms_vtPickRayOrig, -ms_vtPickRayDir, c_fPickingRayLength);
}

void CScreen::GetPickingRay(D3DXVECTOR3* pv3Origin, D3DXVECTOR3* pv3Direction)
{
    *pv3Origin = ms_vtPickRayOrig;
    *pv3Direction = ms_vtPickRayDir;
}

bool CScreen::GetCursorPosition3d(float* pfx, float* pfy, float* pfz)
{
    CCamera* pCamera = GetCurrentCamera();
    if (!pCamera)
        return false;
    const D3DXVECTOR3& c_v3Eye = pCamera->GetEye();
    const float D = c_fPlaneHalfSize;
    // As the direction points back at the eye, a hit in front has a negative t: from z = 100 with
    // d.z = 1 the ground is at t = -100.
    const D3DXVECTOR3& o = ms_vtPickRayOrig;
    const D3DXVECTOR3& d = ms_vtPickRayDir;

    const D3DXVECTOR3 c_v3Ground[4] = {{c_v3Eye.x - D, c_v3Eye.y + D, 0.0f},
                                       {c_v3Eye.x - D, c_v3Eye.y - D, 0.0f},
                                       {c_v3Eye.x + D, c_v3Eye.y + D, 0.0f},
                                       {c_v3Eye.x + D, c_v3Eye.y - D, 0.0f}};
    float ft;
    if (!IntersectSquare(o, d, c_v3Ground, &ft))
        return false;
    *pfx = o.x + d.x * ft;
    *pfy = o.y + d.y * ft;

    const D3DXVECTOR3 c_v3Upright[4] = {{c_v3Eye.x - D, 0.0f, c_v3Eye.z + D},
                                        {c_v3Eye.x - D, 0.0f, c_v3Eye.z - D},
                                        {c_v3Eye.x + D, 0.0f, c_v3Eye.z + D},
                                        {c_v3Eye.x + D, 0.0f, c_v3Eye.z - D}};
    // A miss here returns false with x and y already written, so use the results only on true.
    if (!IntersectSquare(o, d, c_v3Upright, &ft))
        return false;
    *pfz = o.z + d.z * ft;
    return true;
}

void CScreen::BuildViewFrustum()
{
    CCamera* pCamera = GetCurrentCamera();
    if (!pCamera)
        return;
    // Row vectors: the view is applied first, then the projection.
    const D3DXMATRIX matViewProj = ms_matView * ms_matProj;
    ms_frustum.BuildViewFrustum(matViewProj, ms_fNearDistance, ms_fFarDistance, ms_fFieldOfView, ms_fAspect,
                                pCamera->GetEye(), pCamera->GetView());
}
