/*
 * Draws the trees of the forest through Direct3D 8. SetLights has to run before the first Render,
 * as it sets the vertex formats that Render selects. Render advances the tree clock, uploads the
 * camera, has the models read the state of their instances, and then draws branches, fronds,
 * leaves and billboards in separate passes chosen by bits. Device state goes through the shared
 * state manager, and part of it is put back at the end.
 */
#include "world/tree/SpeedTreeForestDirectX8.h"

#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/state/StateManager.h"

CSpeedTreeForestDirectX8::CSpeedTreeForestDirectX8() = default;
CSpeedTreeForestDirectX8::~CSpeedTreeForestDirectX8() = default;

bool CSpeedTreeForestDirectX8::SetLights(IDirect3DDevice8* pDevice)
{
    m_pDevice = pDevice;
    // Direct3D 8 takes a vertex format code in place of a shader handle. Branch vertices have two
    // sets of texture coordinates and leaf vertices one, so the vertex data must be laid out to
    // match.
    m_dwBranchVertexShader = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
    m_dwLeafVertexShader = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    CSpeedTreeRT::SetNumWindMatrices(4);
    static const float c_afLight[16] = {-0.707f, -0.3f, 0.707f, 1, 1, 1, 0.5f, 0.5f, 0.5f, 1, 1, 1, 0, 1, 0, 0};
    CSpeedTreeRT::SetLightAttributes(0, c_afLight);
    CSpeedTreeRT::SetLightState(0, true);
    return true;
}

void CSpeedTreeForestDirectX8::SetCamera(const float* c_pfEye, const D3DXMATRIX& c_rView,
                                         const D3DXMATRIX& c_rProjection)
{
    D3DXMATRIX mat;
    D3DXMatrixMultiply(&mat, &c_rView, &c_rProjection);
    // The third column of view times projection gives depth for row vectors, so these three values
    // point the way depth grows, which for a usual projection is the viewing direction. The vector
    // is not normalised.
    const float afDirection[3] = {mat._13, mat._23, mat._33};
    CSpeedTreeRT::SetCamera(c_pfEye, afDirection);
    D3DXMATRIX matTransposed;
    // Transposed so that each of constants 0 to 3 holds one column of the matrix, and a shader
    // gets each output component with one dot product.
    D3DXMatrixTranspose(&matTransposed, &mat);
    STATEMANAGER.SetVertexShaderConstant(0, &matTransposed, 4);
}

// Without a current camera the eye is the origin, while the view and projection matrices are still
// the ones in force.
void CSpeedTreeForestDirectX8::SetupCamera()
{
    float afEye[3] = {};
    if (CCameraManager* pCameraManager = CCameraManager::InstancePtr())
        if (CCamera* pCamera = pCameraManager->GetCurrentCamera())
        {
            const D3DXVECTOR3& c_rEye = pCamera->GetEye();
            afEye[0] = c_rEye.x, afEye[1] = c_rEye.y, afEye[2] = c_rEye.z;
        }
    SetCamera(afEye, *GetViewMatrix(), GetProjectionMatrix());
}

void CSpeedTreeForestDirectX8::UploadWindMatrix(UINT uiLocation, const float* pMatrix) const
{
    // Four registers, so pMatrix must point to 16 floats; they go up as they are, without a
    // transpose.
    STATEMANAGER.SetVertexShaderConstant(uiLocation, pMatrix, 4);
}

void CSpeedTreeForestDirectX8::Render(ULONG ulRenderBitVector)
{
    CTimer* pTimer = CTimer::InstancePtr();
    // Comes before the test for an empty map, so the tree clock starts and runs even while there
    // are no trees.
    SetTime(pTimer ? pTimer->GetCurrentSecond() : 0.0f);
    if (m_pMainTreeMap.empty())
        return;
    SetupCamera();
    CStateManager& rState = STATEMANAGER;
    // These three are saved by hand and written back at the end. The fog mode is not set in this
    // method, but is put back whatever the passes do to it.
    const DWORD dwLighting = rState.GetRenderState(D3DRS_LIGHTING);
    const DWORD dwColorVertex = rState.GetRenderState(D3DRS_COLORVERTEX);
    const DWORD dwFogVertexMode = rState.GetRenderState(D3DRS_FOGVERTEXMODE);
    rState.SetRenderState(D3DRS_LIGHTING, FALSE);
    rState.SetRenderState(D3DRS_COLORVERTEX, TRUE);

    // Every instance's tree object is read once; the passes walk each model's states of its shown instances.
    unsigned uKinds = 0;
    // The caller's bits and the tree library's bits are separate sets, so they are translated one
    // by one. Just the kinds asked for are read.
    if (ulRenderBitVector & Wrapper_Branches)
        uKinds |= CSpeedTreeRT::SpeedTree_BranchGeometry;
    if (ulRenderBitVector & Wrapper_Fronds)
        uKinds |= CSpeedTreeRT::SpeedTree_FrondGeometry;
    if (ulRenderBitVector & Wrapper_Leaves)
        uKinds |= CSpeedTreeRT::SpeedTree_LeafGeometry;
    if (ulRenderBitVector & Wrapper_Billboards)
        uKinds |= CSpeedTreeRT::SpeedTree_BillboardGeometry;
    // Must come before the passes, which draw from the states read here.
    for (auto& [dwCRC, pMainTree] : m_pMainTreeMap)
        pMainTree->ReadInstanceStates(uKinds);
    // Runs one pass over the models, so that each pass binds a model's state once and then draws
    // its instances together.
    const auto forEachModel = [this](auto&& perModel)
    {
        for (auto& [dwCRC, pMainTree] : m_pMainTreeMap)
            perModel(*pMainTree);
    };
    // The light block fills constants 71 to 73, and the fog vector goes in 85.
    rState.SetVertexShaderConstant(71, m_afLighting, 3);
    rState.SetVertexShaderConstant(85, m_afFog, 1);

    // Stage 0 multiplies the texture by the vertex colour, in colour and in alpha. Stage 1 then
    // multiplies the resulting colour by a second texture.
    rState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    rState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    rState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    rState.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    rState.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    rState.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    rState.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    rState.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    rState.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);

    // Each SaveRenderState here needs its RestoreRenderState at the end. The alpha reference value
    // is not set in this method.
    rState.SaveRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    rState.SaveRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    rState.SaveRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    rState.SetVertexShader(m_dwBranchVertexShader);

    if (ulRenderBitVector & Wrapper_Branches)
        forEachModel(
            [](CSpeedTreeWrapper& r)
            {
                r.BindBranchState();
                r.DrawInstanceBranches();
            });
    // Culling is off from here on, so fronds, leaves and billboards show from both sides; branches
    // are drawn before this with back faces culled.
    rState.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (ulRenderBitVector & Wrapper_Fronds)
        forEachModel(
            [](CSpeedTreeWrapper& r)
            {
                r.BindFrondState();
                r.DrawInstanceFronds();
            });
    if (ulRenderBitVector & Wrapper_Leaves)
    {
        // Leaf vertices have one set of texture coordinates, so the format is switched before any
        // leaf is drawn.
        rState.SetVertexShader(m_dwLeafVertexShader);
        forEachModel(
            [](CSpeedTreeWrapper& r)
            {
                r.BindLeafState();
                r.DrawInstanceLeaves();
            });
    }
    if (ulRenderBitVector & Wrapper_Billboards)
    {
        rState.SetRenderState(D3DRS_LIGHTING, FALSE);
        // Billboards do without the vertex colours as a material source. The saved value comes
        // back after the passes.
        rState.SetRenderState(D3DRS_COLORVERTEX, FALSE);
        forEachModel(
            [](CSpeedTreeWrapper& r)
            {
                // Billboards are drawn with the branch state bound.
                r.BindBranchState();
                r.DrawInstanceBillboards();
            });
    }

    rState.SetRenderState(D3DRS_LIGHTING, dwLighting);
    rState.SetRenderState(D3DRS_COLORVERTEX, dwColorVertex);
    rState.SetRenderState(D3DRS_FOGVERTEXMODE, dwFogVertexMode);
    // Stage 1 is switched off, not returned to its earlier setting. The stage 0 settings, the
    // vertex shader and the constants stay as the trees left them, so whatever draws next has to
    // set its own.
    rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    rState.RestoreRenderState(D3DRS_ALPHATESTENABLE);
    rState.RestoreRenderState(D3DRS_ALPHAFUNC);
    rState.RestoreRenderState(D3DRS_CULLMODE);
}
