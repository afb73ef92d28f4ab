/*
 * Stands between the drawing code and the Direct3D 8 device and remembers what was last set, so
 * that many repeated sets cost a compare instead of a device call. One record mirrors the device,
 * and a second holds a single saved value per state for the Save and Restore pairs. Transforms set
 * outside a scene are only recorded, and BeginScene sends the main three. The record is right only
 * while changes go through here, so after a device reset the defaults must be sent again. The
 * setters expect a device to be present.
 */
#include "graphics/state/StateManager.h"

#include <cstring>

void CStateManager::SStateManagerState::Invalidate()
{
    // The marker makes the next set of a different value pass the compare and reach the device,
    // whatever the device holds by then.
    m_RenderStates.fill(STATEMANAGER_INVALID);
    for (auto& stage : m_TextureStates)
        stage.fill(STATEMANAGER_INVALID);
    // From here on plain starting values are recorded instead of the marker. A later set of a null
    // texture, shader 0 or D3DFVF_XYZ is therefore taken as already done and skipped.
    m_Textures.fill(nullptr);
    m_dwPixelShader = 0;
    m_dwVertexShader = D3DFVF_XYZ;
    m_VertexShaderConstants = {};
    m_PixelShaderConstants = {};
    for (D3DXMATRIX& m : m_Matrices)
        m = D3DXMATRIX{};
    m_D3DMaterial = {};
    m_StreamData = {};
    m_IndexData = nullptr;
    m_uBaseVertexIndex = 0;
}

CStateManager::CStateManager(IDirect3DDevice8* lpDevice)
{
    // SetDevice leaves the records alone when it is given null, so the stream and index entries
    // are emptied first.
    ClearUpStreams();
    SetDevice(lpDevice);
}

// Forgets the bindings in both records without touching the device, so the next buffer to be set
// is sent even if it was bound before.
void CStateManager::ClearUpStreams()
{
    m_CurrentState.m_StreamData = {};
    m_CopyState.m_StreamData = {};
    m_CurrentState.m_IndexData = m_CopyState.m_IndexData = nullptr;
    m_CurrentState.m_uBaseVertexIndex = m_CopyState.m_uBaseVertexIndex = 0;
}

void CStateManager::SetDevice(IDirect3DDevice8* lpDevice)
{
    m_lpD3DDev = ComPtr<IDirect3DDevice8>(lpDevice);
    if (!m_lpD3DDev)
        return;

    D3DCAPS8 d3dCaps{};
    m_lpD3DDev->GetDeviceCaps(&d3dCaps);
    // Anisotropic filtering is chosen only where the device reports it for that direction. These
    // values are used by SetDefaultTextureFilter; the default state itself sets plain linear
    // filters.
    m_dwDefaultMagFilter =
        (d3dCaps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
    m_dwDefaultMinFilter =
        (d3dCaps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
    // At most 4: a device that offers 16 gets 4, one that offers 2 keeps 2.
    m_dwMaxAnisotropy = d3dCaps.MaxAnisotropy < 4 ? d3dCaps.MaxAnisotropy : 4;
    __SendMaxAnisotropy();
    SetDefaultState();
}

// Since the record is bypassed, GetTextureStageState does not report the value sent here.
void CStateManager::__SendMaxAnisotropy()
{
    // Directly, not through the copy: no default state changes it.
    for (DWORD dwStage = 0; dwStage < STATEMANAGER_MAX_STAGES; ++dwStage)
        m_lpD3DDev->SetTextureStageState(dwStage, D3DTSS_MAXANISOTROPY, m_dwMaxAnisotropy);
}

void CStateManager::SetDefaultStateAfterReset()
{
    // A reset leaves the device at a maximum anisotropy of 1: without sending it again, anisotropic filtering would
    // fall back to plain linear from the first resize, web page or lost device on.
    if (m_lpD3DDev)
        __SendMaxAnisotropy();
    SetDefaultState();
}

// Brings the device and the record to one known state. It ends any scene in the record, so call it
// between frames, not between BeginScene and EndScene.
void CStateManager::SetDefaultState()
{
    // Has to come before the sets below: with the old entries still there, those that match a
    // default would be skipped although a reset device no longer holds them.
    m_CurrentState.Invalidate();
    m_CopyState.Invalidate();
    // With the flag down, the three identity matrices below are only recorded; the next BeginScene
    // sends them.
    m_bScene = false;

    D3DXMATRIX matIdentity;
    D3DXMatrixIdentity(&matIdentity);
    SetTransform(D3DTS_WORLD, &matIdentity);
    SetTransform(D3DTS_VIEW, &matIdentity);
    SetTransform(D3DTS_PROJECTION, &matIdentity);

    // White diffuse and ambient, so a pass that turns lighting on starts from an untinted
    // material.
    D3DMATERIAL8 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    SetMaterial(&material);

    SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    SetRenderState(D3DRS_LINEPATTERN, 0xffffffff);
    SetRenderState(D3DRS_LASTPIXEL, FALSE);
    // Together with D3DCMP_GREATEREQUAL this rejects only alpha 0 once a pass turns the alpha test
    // on; alpha 1 of 255 still passes.
    SetRenderState(D3DRS_ALPHAREF, 1);
    SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    SetRenderState(D3DRS_ZVISIBLE, FALSE);
    // The fog distances and density are floats passed as their raw bits. Zero has the same bits in
    // both forms, but another value must be reinterpreted, not converted.
    SetRenderState(D3DRS_FOGSTART, 0);
    SetRenderState(D3DRS_FOGEND, 0);
    SetRenderState(D3DRS_FOGDENSITY, 0);
    SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
    SetRenderState(D3DRS_ZBIAS, 0);
    SetRenderState(D3DRS_STENCILWRITEMASK, 0xffffffff);
    SetRenderState(D3DRS_AMBIENT, 0);
    SetRenderState(D3DRS_LOCALVIEWER, FALSE);
    SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
    SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    SetRenderState(D3DRS_MULTISAMPLEMASK, 0xffffffff);
    SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    SetRenderState(D3DRS_COLORWRITEENABLE, 0xffffffff);
    SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // Clockwise faces are dropped, so visible geometry is wound counter-clockwise as seen on the
    // screen.
    SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Blending starts off with the usual alpha factors already in place, so a pass that wants it
    // need only enable it.
    SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetRenderState(D3DRS_FOGENABLE, FALSE);
    SetRenderState(D3DRS_FOGCOLOR, 0xff000000);
    SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
    SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    SetRenderState(D3DRS_DITHERENABLE, TRUE);
    SetRenderState(D3DRS_STENCILENABLE, FALSE);
    SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    SetRenderState(D3DRS_CLIPPING, TRUE);
    SetRenderState(D3DRS_LIGHTING, FALSE);
    SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    SetRenderState(D3DRS_COLORVERTEX, FALSE);
    // The eight wrap states have consecutive values, so they can be walked as numbers.
    for (DWORD dwWrap = D3DRS_WRAP0; dwWrap <= D3DRS_WRAP7; ++dwWrap)
        SetRenderState(D3DRENDERSTATETYPE(dwWrap), 0);

    SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // Alpha comes from the texture alone here, while CScreen::SetDefaultTextureStageStates
    // multiplies it by the vertex alpha. Code that fades through vertex alpha needs that preset or
    // its own.
    SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    for (DWORD dwStage = 1; dwStage < STATEMANAGER_MAX_STAGES; ++dwStage)
    {
        // The later stages are off but have their arguments ready, so switching one on takes only
        // its operations.
        SetTextureStageState(dwStage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetTextureStageState(dwStage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        SetTextureStageState(dwStage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        SetTextureStageState(dwStage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        SetTextureStageState(dwStage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        SetTextureStageState(dwStage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    for (DWORD dwStage = 0; dwStage < STATEMANAGER_MAX_STAGES; ++dwStage)
    {
        // Stage n reads texture coordinate set n unless a pass redirects it.
        SetTextureStageState(dwStage, D3DTSS_TEXCOORDINDEX, dwStage);
        SetTextureStageState(dwStage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        SetTextureStageState(dwStage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        SetTextureStageState(dwStage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        SetTextureStageState(dwStage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        SetTextureStageState(dwStage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        SetTextureStageState(dwStage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }

    // These equal the cleared copy, so they do not reach the device.
    for (DWORD dwStage = 0; dwStage < STATEMANAGER_MAX_STAGES; ++dwStage)
        SetTexture(dwStage, nullptr);
    SetPixelShader(0);
    SetVertexShader(D3DFVF_XYZ);

    // Sized for the vertex registers and used again for the pixel ones, so the pixel count must
    // not grow beyond the vertex count.
    const std::array<Constant, STATEMANAGER_MAX_VCONSTANTS> zeros{};
    SetVertexShaderConstant(0, zeros.data(), STATEMANAGER_MAX_VCONSTANTS);
    SetPixelShaderConstant(0, zeros.data(), STATEMANAGER_MAX_PCONSTANTS);
}

bool CStateManager::BeginScene()
{
    // Raised before the device answers, and it stays up after a failed begin until EndScene or
    // SetDefaultState lowers it.
    m_bScene = true;
    if (!m_lpD3DDev)
        return false;
    // Sends what SetTransform held back between scenes. Only these three are sent, so a texture
    // matrix has to be set inside the scene to reach the device.
    m_lpD3DDev->SetTransform(D3DTS_WORLD, &m_CurrentState.m_Matrices[D3DTS_WORLD]);
    m_lpD3DDev->SetTransform(D3DTS_PROJECTION, &m_CurrentState.m_Matrices[D3DTS_PROJECTION]);
    m_lpD3DDev->SetTransform(D3DTS_VIEW, &m_CurrentState.m_Matrices[D3DTS_VIEW]);
    return SUCCEEDED(m_lpD3DDev->BeginScene());
}

HRESULT CStateManager::EndScene()
{
    const HRESULT hr = m_lpD3DDev ? m_lpD3DDev->EndScene() : D3DERR_INVALIDCALL;
    // Lowered whatever the device answers; from here on transforms are only recorded.
    m_bScene = false;
    return hr;
}

void CStateManager::SetRenderState(D3DRENDERSTATETYPE eType, DWORD dwValue)
{
    // The skip that the other cached setters follow too: turning D3DRS_ZENABLE to the same value
    // twice makes one device call. A type beyond the table is ignored without a report.
    if (eType >= STATEMANAGER_MAX_RENDERSTATES || m_CurrentState.m_RenderStates[eType] == dwValue)
        return;
    m_lpD3DDev->SetRenderState(eType, dwValue);
    m_CurrentState.m_RenderStates[eType] = dwValue;
}

DWORD CStateManager::GetRenderState(D3DRENDERSTATETYPE eType) const
{
    return eType < STATEMANAGER_MAX_RENDERSTATES ? m_CurrentState.m_RenderStates[eType] : STATEMANAGER_INVALID;
}

// One slot per state, not a stack. With 1 in force, saving and setting 2, then saving and setting
// 3, leaves 2 in the slot: each restore gives 2, and the 1 is lost.
void CStateManager::SaveRenderState(D3DRENDERSTATETYPE eType, DWORD dwValue)
{
    if (eType >= STATEMANAGER_MAX_RENDERSTATES)
        return;
    // Must be copied before the set, which overwrites the current value.
    m_CopyState.m_RenderStates[eType] = m_CurrentState.m_RenderStates[eType];
    SetRenderState(eType, dwValue);
}

// Needs an earlier save since the last default state; otherwise the slot still holds the marker,
// and that would be sent. The slot keeps its value, so restoring twice does no harm.
void CStateManager::RestoreRenderState(D3DRENDERSTATETYPE eType)
{
    if (eType < STATEMANAGER_MAX_RENDERSTATES)
        SetRenderState(eType, m_CopyState.m_RenderStates[eType]);
}

void CStateManager::SetTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType, DWORD dwValue)
{
    if (dwStage >= STATEMANAGER_MAX_STAGES || eType >= STATEMANAGER_MAX_TEXTURESTATES ||
        m_CurrentState.m_TextureStates[dwStage][eType] == dwValue)
        return;
    m_lpD3DDev->SetTextureStageState(dwStage, eType, dwValue);
    m_CurrentState.m_TextureStates[dwStage][eType] = dwValue;
}

DWORD CStateManager::GetTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType) const
{
    if (dwStage >= STATEMANAGER_MAX_STAGES || eType >= STATEMANAGER_MAX_TEXTURESTATES)
        return STATEMANAGER_INVALID;
    return m_CurrentState.m_TextureStates[dwStage][eType];
}

// Stage and type together pick the slot, so the same type can be saved on two stages at once, but
// not twice on one stage.
void CStateManager::SaveTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType, DWORD dwValue)
{
    if (dwStage >= STATEMANAGER_MAX_STAGES || eType >= STATEMANAGER_MAX_TEXTURESTATES)
        return;
    m_CopyState.m_TextureStates[dwStage][eType] = m_CurrentState.m_TextureStates[dwStage][eType];
    SetTextureStageState(dwStage, eType, dwValue);
}

void CStateManager::RestoreTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType)
{
    if (dwStage < STATEMANAGER_MAX_STAGES && eType < STATEMANAGER_MAX_TEXTURESTATES)
        SetTextureStageState(dwStage, eType, m_CopyState.m_TextureStates[dwStage][eType]);
}

// Opts a stage into the best filters the device reported; stages that do not call this stay on the
// linear defaults.
void CStateManager::SetDefaultTextureFilter(DWORD dwStage)
{
    SetTextureStageState(dwStage, D3DTSS_MINFILTER, m_dwDefaultMinFilter);
    SetTextureStageState(dwStage, D3DTSS_MAGFILTER, m_dwDefaultMagFilter);
    SetTextureStageState(dwStage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
}

void CStateManager::SetTexture(DWORD dwStage, IDirect3DBaseTexture8* pTexture)
{
    // Only the pointer is compared, so new contents in a bound texture need no new set.
    if (dwStage >= STATEMANAGER_MAX_STAGES || m_CurrentState.m_Textures[dwStage] == pTexture)
        return;
    m_lpD3DDev->SetTexture(dwStage, pTexture);
    m_CurrentState.m_Textures[dwStage] = pTexture;
}

// In Direct3D 8 this value is either a vertex format code or the handle of a created shader, so
// one entry covers both and setting one replaces the other.
void CStateManager::SetVertexShader(DWORD dwShader)
{
    if (m_CurrentState.m_dwVertexShader == dwShader)
        return;
    m_lpD3DDev->SetVertexShader(dwShader);
    m_CurrentState.m_dwVertexShader = dwShader;
}

// There is a single slot for vertex shaders, so the save and restore pairs must not nest.
void CStateManager::SaveVertexShader(DWORD dwShader)
{
    m_CopyState.m_dwVertexShader = m_CurrentState.m_dwVertexShader;
    SetVertexShader(dwShader);
}

void CStateManager::RestoreVertexShader()
{
    SetVertexShader(m_CopyState.m_dwVertexShader);
}

void CStateManager::SetPixelShader(DWORD dwShader)
{
    if (m_CurrentState.m_dwPixelShader == dwShader)
        return;
    m_lpD3DDev->SetPixelShader(dwShader);
    m_CurrentState.m_dwPixelShader = dwShader;
}

// Within a scene a matrix is sent without a compare; outside one, only the last matrix set before
// BeginScene matters, which saves the calls in between. The matrix is copied, so the caller's may
// go away afterwards.
void CStateManager::SetTransform(D3DTRANSFORMSTATETYPE eType, const D3DMATRIX* pMatrix)
{
    if (eType >= STATEMANAGER_MAX_TRANSFORMSTATES)
        return;
    if (m_bScene)
        m_lpD3DDev->SetTransform(eType, pMatrix);
    m_CurrentState.m_Matrices[eType] = *pMatrix;
}

void CStateManager::GetTransform(D3DTRANSFORMSTATETYPE eType, D3DMATRIX* pMatrix) const
{
    // For a type beyond the table the output is left untouched, so the caller should initialise
    // it.
    if (eType < STATEMANAGER_MAX_TRANSFORMSTATES)
        *pMatrix = m_CurrentState.m_Matrices[eType];
}

void CStateManager::SaveTransform(D3DTRANSFORMSTATETYPE eType, const D3DMATRIX* pMatrix)
{
    if (eType >= STATEMANAGER_MAX_TRANSFORMSTATES)
        return;
    m_CopyState.m_Matrices[eType] = m_CurrentState.m_Matrices[eType];
    // Follows the same scene rule as a plain set: outside a scene the new matrix is only recorded.
    SetTransform(eType, pMatrix);
}

void CStateManager::RestoreTransform(D3DTRANSFORMSTATETYPE eType)
{
    if (eType < STATEMANAGER_MAX_TRANSFORMSTATES)
        SetTransform(eType, &m_CopyState.m_Matrices[eType]);
}

void CStateManager::SetMaterial(const D3DMATERIAL8* pMaterial)
{
    // Sent on each call, with no compare; the copy serves GetMaterial.
    m_lpD3DDev->SetMaterial(pMaterial);
    m_CurrentState.m_D3DMaterial = *pMaterial;
}

void CStateManager::GetMaterial(D3DMATERIAL8* pMaterial) const
{
    *pMaterial = m_CurrentState.m_D3DMaterial;
}

void CStateManager::SetLight(DWORD dwIndex, const D3DLIGHT8* pLight)
{
    if (dwIndex >= STATEMANAGER_MAX_LIGHTS)
        return;
    // Lights are kept apart from the two state records, so SetDefaultState does not clear them and
    // GetLight goes on returning the last one set, even after a device reset. Enabling a light is
    // not done here.
    ms_Lights[dwIndex] = *pLight;
    m_lpD3DDev->SetLight(dwIndex, pLight);
}

void CStateManager::GetLight(DWORD dwIndex, D3DLIGHT8* pLight) const
{
    if (dwIndex < STATEMANAGER_MAX_LIGHTS)
        *pLight = ms_Lights[dwIndex];
}

void CStateManager::SetVertexShaderConstant(DWORD dwRegister, const void* pConstantData, DWORD dwConstantCount)
{
    // Added in 64 bits, because in 32 bits register 0xFFFFFFFF plus a count of 2 would wrap to 1
    // and pass. A range that runs over the end is dropped whole, not cut short.
    if (uint64_t(dwRegister) + dwConstantCount > STATEMANAGER_MAX_VCONSTANTS)
        return;
    // Constants are sent without a compare, so callers that repeat the same values pay for each
    // call.
    m_lpD3DDev->SetVertexShaderConstant(dwRegister, pConstantData, dwConstantCount);
    Constant* pCopy = &m_CurrentState.m_VertexShaderConstants[dwRegister];
    // One register, set per drawn object by some passes, copies without a call.
    if (dwConstantCount == 1)
        std::memcpy(pCopy, pConstantData, sizeof(Constant));
    else
        std::memcpy(pCopy, pConstantData, size_t(dwConstantCount) * sizeof(Constant));
}

void CStateManager::SetPixelShaderConstant(DWORD dwRegister, const void* pConstantData, DWORD dwConstantCount)
{
    if (uint64_t(dwRegister) + dwConstantCount > STATEMANAGER_MAX_PCONSTANTS)
        return;
    m_lpD3DDev->SetPixelShaderConstant(dwRegister, pConstantData, dwConstantCount);
    std::memcpy(m_CurrentState.m_PixelShaderConstants[dwRegister].data(), pConstantData,
                size_t(dwConstantCount) * sizeof(Constant));
}

void CStateManager::SetStreamSource(UINT uStreamIndex, IDirect3DVertexBuffer8* pStreamData, UINT uStride)
{
    if (uStreamIndex >= STATEMANAGER_MAX_STREAMS)
        return;
    SStreamSource& rStream = m_CurrentState.m_StreamData[uStreamIndex];
    // The stride counts as well: the same buffer read with another vertex size must be bound
    // again.
    if (rStream.pStreamData == pStreamData && rStream.uStride == uStride)
        return;
    m_lpD3DDev->SetStreamSource(uStreamIndex, pStreamData, uStride);
    rStream = {pStreamData, uStride};
}

void CStateManager::SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT uBaseVertexIndex)
{
    // Direct3D 8 ties the base vertex to the index buffer binding and adds it to each index, so a
    // new base alone has to be sent too.
    if (m_CurrentState.m_IndexData == pIndexData && m_CurrentState.m_uBaseVertexIndex == uBaseVertexIndex)
        return;
    m_lpD3DDev->SetIndices(pIndexData, uBaseVertexIndex);
    m_CurrentState.m_IndexData = pIndexData;
    m_CurrentState.m_uBaseVertexIndex = uBaseVertexIndex;
}

HRESULT CStateManager::DrawPrimitive(D3DPRIMITIVETYPE ePrimitiveType, UINT uStartVertex, UINT uPrimitiveCount)
{
    // Nothing is held back for the draw: the cached states reached the device when they were set.
    return m_lpD3DDev->DrawPrimitive(ePrimitiveType, uStartVertex, uPrimitiveCount);
}

HRESULT CStateManager::DrawIndexedPrimitive(D3DPRIMITIVETYPE ePrimitiveType, UINT uMinIndex, UINT uNumVertices,
                                            UINT uStartIndex, UINT uPrimitiveCount)
{
    return m_lpD3DDev->DrawIndexedPrimitive(ePrimitiveType, uMinIndex, uNumVertices, uStartIndex, uPrimitiveCount);
}

HRESULT CStateManager::DrawPrimitiveUP(D3DPRIMITIVETYPE ePrimitiveType, UINT uPrimitiveCount,
                                       const void* pVertexStreamZeroData, UINT uVertexStreamZeroStride)
{
    // Drawing from user memory leaves stream 0 unbound on the device. If the record still named
    // the old buffer, setting that buffer again would be skipped and the next draw would have no
    // vertices.
    m_CurrentState.m_StreamData[0] = {};
    return m_lpD3DDev->DrawPrimitiveUP(ePrimitiveType, uPrimitiveCount, pVertexStreamZeroData, uVertexStreamZeroStride);
}

HRESULT CStateManager::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE ePrimitiveType, UINT uMinVertexIndex,
                                              UINT uNumVertexIndices, UINT uPrimitiveCount, const void* pIndexData,
                                              D3DFORMAT eIndexDataFormat, const void* pVertexStreamZeroData,
                                              UINT uVertexStreamZeroStride)
{
    // The indexed form unbinds the index buffer as well, so both entries are forgotten and the
    // next SetIndices and SetStreamSource go through.
    m_CurrentState.m_IndexData = nullptr;
    m_CurrentState.m_uBaseVertexIndex = 0;
    m_CurrentState.m_StreamData[0] = {};
    return m_lpD3DDev->DrawIndexedPrimitiveUP(ePrimitiveType, uMinVertexIndex, uNumVertexIndices, uPrimitiveCount,
                                              pIndexData, eIndexDataFormat, pVertexStreamZeroData,
                                              uVertexStreamZeroStride);
}
