/*
 * Draws simple coloured shapes for immediate use. Flat shapes build a few vertices on the stack
 * and pass through one helper that uploads them, unsets the textures, selects the vertex format
 * and draws; the 2D forms call the 3D ones with a single depth. Cubes add a shared index buffer
 * and the matrix stack's top, while spheres and cylinders are ready meshes drawn under a scoped
 * set of states. Blending, depth and, for the vertex-built shapes, the texture-stage operations
 * stay as the caller left them, so a preset has to be chosen first.
 */
#include "graphics/screen/Screen.h"

#include "graphics/camera/CameraManager.h"
#include "graphics/state/StateManager.h"

#include <cmath>

#include <vector>

namespace
{
SPDTVertex Vertex(float fx, float fy, float fz, DWORD dwColor)
{
    return {{fx, fy, fz}, dwColor, {0.0f, 0.0f}};
}

// The states every flat shape draws with.
void SetShapeStates()
{
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.SetVertexShader(c_dwPDTVertexFVF);
}

// The counts must agree: a line list takes two vertices per line, a strip of n vertices gives n -
// 2 triangles. No world transform is set, so the vertices go through the one in force. If the
// upload fails, nothing is drawn and no state changes.
void DrawShape(const SPDTVertex* c_pVertices, UINT uCount, D3DPRIMITIVETYPE ePrimitive, UINT uPrimitiveCount)
{
    if (!CGraphicBase::SetPDTStream(c_pVertices, uCount))
        return;
    SetShapeStates();
    STATEMANAGER.DrawPrimitive(ePrimitive, 0, uPrimitiveCount);
}
} // namespace

void CScreen::SetDiffuseColor(float fr, float fg, float fb, float fa)
{
    ms_diffuseColor = PackARGBColor(fr, fg, fb, fa);
}

void CScreen::SetDiffusePackedColor(DWORD dwColor)
{
    ms_diffuseColor = dwColor;
}

// Texture times vertex colour, for both colour and alpha: at stage 0 D3DTA_CURRENT means the
// diffuse colour. Disabling stage 1 ends the chain there.
void CScreen::SetDefaultTextureStageStates()
{
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Sets the colour side of stage 0 only; its alpha operation and arguments stay as an earlier call
// left them.
void CScreen::SetDiffuseTextureStageStates()
{
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Takes the vertex colour alone, so a texture set later at stage 0 does not show in the colour.
void CScreen::SetDiffuseOperation()
{
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void CScreen::RenderLine3d(float sx, float sy, float sz, float ex, float ey, float ez)
{
    // This switch silences lines, boxes and circles, which all end up as lines; bars, cubes and
    // meshes do not look at it.
    if (ms_isLineDrawingOff)
        return;
    const SPDTVertex c_aVertices[2] = {Vertex(sx, sy, sz, ms_diffuseColor), Vertex(ex, ey, ez, ms_diffuseColor)};
    DrawShape(c_aVertices, 2, D3DPT_LINELIST, 1);
}

void CScreen::RenderLine2d(float sx, float sy, float ex, float ey, float z)
{
    RenderLine3d(sx, sy, z, ex, ey, z);
}

void CScreen::RenderBox3d(float sx, float sy, float sz, float ex, float ey, float ez)
{
    if (ms_isLineDrawingOff)
        return;
    // Four separate edges: top, left, right, bottom. Depth follows y, so the top edge lies at sz
    // and the bottom one at ez. For a box from (10,10) to (20,20) the right edge stops short of y
    // = 20, and the bottom edge, drawn to x = 21, fills the pixel at (20,20).
    const DWORD c = ms_diffuseColor;
    // Lines leave out their end pixel, so the bottom one reaches one unit further to close the corner.
    const SPDTVertex c_aVertices[8] = {
        Vertex(sx, sy, sz, c), Vertex(ex, sy, sz, c), Vertex(sx, sy, sz, c), Vertex(sx, ey, ez, c),
        Vertex(ex, sy, sz, c), Vertex(ex, ey, ez, c), Vertex(sx, ey, ez, c), Vertex(ex + 1.0f, ey, ez, c),
    };
    DrawShape(c_aVertices, 8, D3DPT_LINELIST, 4);
}

void CScreen::RenderBox2d(float sx, float sy, float ex, float ey, float z)
{
    RenderBox3d(sx, sy, z, ex, ey, z);
}

void CScreen::RenderBar3d(float sx, float sy, float sz, float ex, float ey, float ez)
{
    const DWORD c = ms_diffuseColor;
    // Strip order zigzags between the sy and ey sides, giving triangles 0-1-2 and 1-2-3; listing
    // the corners around the edge would fold the bar. With sx < ex, sy < ey and y pointing down
    // the screen the first triangle is counter-clockwise, which the default D3DCULL_CW keeps.
    const SPDTVertex c_aVertices[4] = {Vertex(sx, sy, sz, c), Vertex(sx, ey, ez, c), Vertex(ex, sy, sz, c),
                                       Vertex(ex, ey, ez, c)};
    DrawShape(c_aVertices, 4, D3DPT_TRIANGLESTRIP, 2);
}

// Expects four positions in rows, 0 and 1 then 2 and 3, and reorders them to 0, 2, 1, 3 for the
// strip.
void CScreen::RenderBar3d(const D3DXVECTOR3* c_pv3Positions)
{
    const DWORD c = ms_diffuseColor;
    const D3DXVECTOR3* p = c_pv3Positions;
    const SPDTVertex c_aVertices[4] = {Vertex(p[0].x, p[0].y, p[0].z, c), Vertex(p[2].x, p[2].y, p[2].z, c),
                                       Vertex(p[1].x, p[1].y, p[1].z, c), Vertex(p[3].x, p[3].y, p[3].z, c)};
    DrawShape(c_aVertices, 4, D3DPT_TRIANGLESTRIP, 2);
}

void CScreen::RenderBar2d(float sx, float sy, float ex, float ey, float z)
{
    RenderBar3d(sx, sy, z, ex, ey, z);
}

void CScreen::RenderGradationBar3d(float sx, float sy, float sz, float ex, float ey, float ez, DWORD dwStartColor,
                                   DWORD dwEndColor)
{
    // The colour runs from sy to ey. A bar without extent in x or in y is dropped, even if its
    // depths differ.
    if (sx == ex || sy == ey)
        return;
    const SPDTVertex c_aVertices[4] = {Vertex(sx, sy, sz, dwStartColor), Vertex(sx, ey, ez, dwEndColor),
                                       Vertex(ex, sy, sz, dwStartColor), Vertex(ex, ey, ez, dwEndColor)};
    DrawShape(c_aVertices, 4, D3DPT_TRIANGLESTRIP, 2);
}

void CScreen::RenderGradationBar2d(float sx, float sy, float ex, float ey, DWORD dwStartColor, DWORD dwEndColor,
                                   float z)
{
    RenderGradationBar3d(sx, sy, z, ex, ey, z, dwStartColor, dwEndColor);
}

// Approximates the circle with iStep chords, each drawn by its own call, so a high step count
// costs as many draws. With iStep = 4 the points lie at 0, 90, 180 and 270 degrees. Nothing is
// drawn without a current camera or with a step count below 1.
void CScreen::RenderCircle3d(float fx, float fy, float fz, float fRadius, int iStep)
{
    CCameraManager* pCameraManager = CCameraManager::InstancePtr();
    CCamera* pCamera = pCameraManager ? pCameraManager->GetCurrentCamera() : nullptr;
    if (iStep < 1 || !pCamera)
        return;

    // Turned by the camera's billboard matrix so that the circle faces the eye.
    const D3DXMATRIX& c_rmatBillboard = pCamera->GetBillboardMatrix();
    std::vector<D3DXVECTOR3> v3Points(static_cast<size_t>(iStep));
    const float fStep = 6.2831855f / float(iStep);
    float fAngle = 0.0f;
    for (D3DXVECTOR3& v3Point : v3Points)
    {
        // The points are turned around the origin first and moved to the centre only when drawn;
        // otherwise the matrix would swing the centre as well.
        const D3DXVECTOR3 v3Flat(cosf(fAngle) * fRadius, sinf(fAngle) * fRadius, 0.0f);
        D3DXVec3TransformCoord(&v3Point, &v3Flat, &c_rmatBillboard);
        fAngle += fStep;
    }
    for (size_t i = 0; i < v3Points.size(); ++i)
    {
        const D3DXVECTOR3& a = v3Points[i];
        // The modulo joins the last point to the first and closes the ring.
        const D3DXVECTOR3& b = v3Points[(i + 1) % v3Points.size()];
        RenderLine3d(fx + a.x, fy + a.y, fz + a.z, fx + b.x, fy + b.y, fz + b.z);
    }
}

void CScreen::RenderCube(float sx, float sy, float sz, float ex, float ey, float ez)
{
    SPDTVertex aVertices[8];
    // Corner 5, binary 101, becomes (ex, sy, ez). The shared index buffer relies on this
    // numbering.
    for (int k = 0; k < 8; ++k)
        aVertices[k] = Vertex(k & 1 ? ex : sx, k & 2 ? ey : sy, k & 4 ? ez : sz, ms_diffuseColor);
    DrawCube(aVertices);
}

void CScreen::RenderCube(float sx, float sy, float sz, float ex, float ey, float ez, const D3DXMATRIX& c_rmatRotation)
{
    const D3DXVECTOR3 v3Center((sx + ex) * 0.5f, (sy + ey) * 0.5f, (sz + ez) * 0.5f);
    SPDTVertex aVertices[8];
    for (int k = 0; k < 8; ++k)
    {
        // Taking the centre off before the turn and adding it back after keeps the cube in place.
        // With x from 10 to 20 the centre is 15, so the corners turn at -5 and +5.
        const D3DXVECTOR3 v3Corner = D3DXVECTOR3(k & 1 ? ex : sx, k & 2 ? ey : sy, k & 4 ? ez : sz) - v3Center;
        D3DXVECTOR3 v3Turned;
        D3DXVec3TransformCoord(&v3Turned, &v3Corner, &c_rmatRotation);
        v3Turned += v3Center;
        aVertices[k] = Vertex(v3Turned.x, v3Turned.y, v3Turned.z, ms_diffuseColor);
    }
    DrawCube(aVertices);
}

// Draws eight numbered corners as 12 triangles, two per face. The world transform is taken from
// the matrix stack, replacing what was set before, and it stays set afterwards, even when the
// upload fails.
void CScreen::DrawCube(const SPDTVertex (&c_aVertices)[8])
{
    STATEMANAGER.SetTransform(D3DTS_WORLD, ms_lpd3dMatStack->GetTop());
    if (!SetPDTStream(c_aVertices, 8))
        return;
    SetShapeStates();
    SetDefaultIndexBuffer(DEFAULT_IB_FILL_CUBE);
    STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 0, 12);
}

void CScreen::RenderD3DXMesh(ID3DXMesh* lpMesh, const D3DXMATRIX* c_pmatWorld, float fx, float fy, float fz,
                             float fRadius, D3DFILLMODE d3dFillMode)
{
    if (!lpMesh || !ms_lpd3dDevice)
        return;

    D3DXMATRIX matScale, matTranslation;
    D3DXMatrixScaling(&matScale, fRadius, fRadius, fRadius);
    D3DXMatrixTranslation(&matTranslation, fx, fy, fz);
    // Scale, then move, then the caller's matrix. With radius 2 and position (10,0,0) the mesh
    // point (1,0,0) lands on (12,0,0); moving first would scale the position too.
    D3DXMATRIX matWorld = matScale * matTranslation;
    if (c_pmatWorld)
        matWorld *= *c_pmatWorld;

    // Must live until after the draw, as its destructor puts the states back at the end of this
    // function.
    CD3DXMeshRenderingOption option(d3dFillMode, matWorld);
    ComPtr<IDirect3DIndexBuffer8> lpIndexBuffer;
    ComPtr<IDirect3DVertexBuffer8> lpVertexBuffer;
    lpMesh->GetIndexBuffer(lpIndexBuffer.GetAddressOf());
    lpMesh->GetVertexBuffer(lpVertexBuffer.GetAddressOf());
    STATEMANAGER.SetVertexShader(lpMesh->GetFVF());
    STATEMANAGER.SetIndices(lpIndexBuffer.Get(), 0);
    STATEMANAGER.SetStreamSource(0, lpVertexBuffer.Get(), lpMesh->GetNumBytesPerVertex());
    // The whole mesh goes out in one call, without regard to attribute groups, so one set of
    // states covers all of it.
    STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, lpMesh->GetNumVertices(), 0, lpMesh->GetNumFaces());
}

void CScreen::RenderSphere(const D3DXMATRIX* c_pmatWorld, float fx, float fy, float fz, float fRadius,
                           D3DFILLMODE d3dFillMode)
{
    RenderD3DXMesh(ms_lpSphereMesh.Get(), c_pmatWorld, fx, fy, fz, fRadius, d3dFillMode);
}

void CScreen::RenderCylinder(const D3DXMATRIX* c_pmatWorld, float fx, float fy, float fz, float fRadius,
                             float /*fLength*/, D3DFILLMODE d3dFillMode)
{
    RenderD3DXMesh(ms_lpCylinderMesh.Get(), c_pmatWorld, fx, fy, fz, fRadius, d3dFillMode);
}

// Needs a live device; RenderD3DXMesh tests for one first. The colour is the D3DRS_TEXTUREFACTOR
// value, which the caller sets. The state manager has one save slot per state, so two of these
// objects must not be nested: the inner one would overwrite what the outer one saved.
CD3DXMeshRenderingOption::CD3DXMeshRenderingOption(D3DFILLMODE d3dFillMode, const D3DXMATRIX& c_rmatWorld)
{
    // Kept in this object, which leaves the state manager's own vertex shader slot free for
    // others.
    ms_lpd3dDevice->GetVertexShader(&m_dwVS);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    STATEMANAGER.SetRenderState(D3DRS_FILLMODE, d3dFillMode);
    STATEMANAGER.SaveTransform(D3DTS_WORLD, &c_rmatWorld);
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetTexture(1, nullptr);
}

// The fill mode becomes solid rather than what it was before, and the textures stay unset, so a
// caller that needs others sets them again.
CD3DXMeshRenderingOption::~CD3DXMeshRenderingOption()
{
    STATEMANAGER.SetVertexShader(m_dwVS);
    STATEMANAGER.RestoreTransform(D3DTS_WORLD);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_COLOROP);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_ALPHAOP);
    STATEMANAGER.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}
