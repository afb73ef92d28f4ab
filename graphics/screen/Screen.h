#pragma once
// Immediate drawing in one colour, the frame bracket with lost-device recovery, texture-stage presets, point
// projection, the picking ray and the view frustum.
#include "graphics/base/Ray.h"
#include "graphics/collision/GraphicCollisionObject.h"
#include "graphics/culling/Frustum.h"
#include "platform/d3d/D3DX8Mesh.h"

class CScreen : public CGraphicCollisionObject
{
public:
    CScreen() = default;
    virtual ~CScreen() = default;

    // Frame bracket and device.
    static void Clear();
    static void ClearDepthBuffer();
    static void SetClearColor(float fr, float fg, float fb, float fa = 1.0f);
    static bool Begin();
    static void End();
    static void Show(HWND hWnd = nullptr);
    static bool IsLostDevice();
    // False while the device cannot be reset yet.
    static bool RestoreDevice();

    // Transforms, projection and picking.
    static void Identity();
    static void ProjectPosition(float fx, float fy, float fz, float* pfX, float* pfY, float* pfZ);
    static void ProjectPositionXY(float fx, float fy, float fz, float* pfX, float* pfY);
    static void SetCursorPosition(int ix, int iy, int iWidth, int iHeight);
    // The ground point (z = 0) under the cursor in x and y; z where the ray meets the plane y = 0.
    static bool GetCursorPosition3d(float* pfx, float* pfy, float* pfz);
    static void GetPickingRay(D3DXVECTOR3* pv3Origin, D3DXVECTOR3* pv3Direction);
    static const CRay& GetRay() { return ms_Ray; }
    static void BuildViewFrustum();
    static Frustum& GetFrustum() { return ms_frustum; }

    // Colours and texture-stage presets.
    static void SetDiffuseColor(float fr, float fg, float fb, float fa = 1.0f);
    static void SetDiffusePackedColor(DWORD dwColor);
    static DWORD GetDiffuseColor() { return ms_diffuseColor; }
    static DWORD GetClearColor() { return ms_clearColor; }
    static void SetDefaultTextureStageStates();
    static void SetDiffuseTextureStageStates();
    static void SetDiffuseOperation();

    // Shapes in the drawing colour.
    static void RenderLine3d(float sx, float sy, float sz, float ex, float ey, float ez);
    static void RenderLine2d(float sx, float sy, float ex, float ey, float z = 0.0f);
    static void RenderBox3d(float sx, float sy, float sz, float ex, float ey, float ez);
    static void RenderBox2d(float sx, float sy, float ex, float ey, float z = 0.0f);
    static void RenderBar3d(float sx, float sy, float sz, float ex, float ey, float ez);
    static void RenderBar3d(const D3DXVECTOR3* c_pv3Positions);
    static void RenderBar2d(float sx, float sy, float ex, float ey, float z = 0.0f);
    static void RenderGradationBar3d(float sx, float sy, float sz, float ex, float ey, float ez, DWORD dwStartColor,
                                     DWORD dwEndColor);
    static void RenderGradationBar2d(float sx, float sy, float ex, float ey, DWORD dwStartColor, DWORD dwEndColor,
                                     float z = 0.0f);
    static void RenderCircle3d(float fx, float fy, float fz, float fRadius, int iStep);
    static void RenderCube(float sx, float sy, float sz, float ex, float ey, float ez);
    static void RenderCube(float sx, float sy, float sz, float ex, float ey, float ez,
                           const D3DXMATRIX& c_rmatRotation);
    static void RenderD3DXMesh(ID3DXMesh* lpMesh, const D3DXMATRIX* c_pmatWorld, float fx, float fy, float fz,
                               float fRadius, D3DFILLMODE d3dFillMode);
    static void RenderSphere(const D3DXMATRIX* c_pmatWorld, float fx, float fy, float fz, float fRadius,
                             D3DFILLMODE d3dFillMode);
    // The unit cylinder scaled by the radius; the length is not applied.
    static void RenderCylinder(const D3DXMATRIX* c_pmatWorld, float fx, float fy, float fz, float fRadius,
                               float fLength, D3DFILLMODE d3dFillMode);

protected:
    // Corner k takes x from bit 0, y from bit 1 and z from bit 2 of k.
    static void DrawCube(const SPDTVertex (&c_aVertices)[8]);

    static DWORD ms_diffuseColor;
    static DWORD ms_clearColor;
    static float ms_clearDepth;
    static DWORD ms_clearStencil;
    // Points from the scene back towards the eye; not normalised.
    static D3DXVECTOR3 ms_vtPickRayOrig;
    static D3DXVECTOR3 ms_vtPickRayDir;
    static CRay ms_Ray;
    static Frustum ms_frustum;
};

// Draws a D3DX mesh in the texture-factor colour while it lives, and puts the states back when it ends.
class CD3DXMeshRenderingOption : public CScreen
{
public:
    CD3DXMeshRenderingOption(D3DFILLMODE d3dFillMode, const D3DXMATRIX& c_rmatWorld);
    virtual ~CD3DXMeshRenderingOption();
    CD3DXMeshRenderingOption(const CD3DXMeshRenderingOption&) = delete;
    CD3DXMeshRenderingOption& operator=(const CD3DXMeshRenderingOption&) = delete;

private:
    DWORD m_dwVS = 0;
};
