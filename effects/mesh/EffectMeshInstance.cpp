/*
 * Plays and draws one effect mesh from its script and its shared mesh resource. OnSetDataPointer
 * takes a reference on the mesh and sets up one frame controller for the geometry and one per
 * sub-mesh for its textures; OnUpdate advances them. Drawing and the listing of triangles both go
 * through VisitDrawnFrames, so they agree on which sub-meshes show and where. OnDestroy gives
 * everything back and runs both before a new script is bound and at the end.
 */
#include "effects/mesh/EffectMeshInstance.h"

#include "effects/base/Direction.h"
#include "effects/mesh/EffectMesh.h"
#include "foundation/timer/Timer.h"
#include "graphics/image/GraphicImageInstance.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"

#include <cmath>

namespace
{
// Position and one pair of texture coordinates, 12 + 8 = 20 bytes, which must match the layout of
// SEffectMeshVertex.
constexpr DWORD c_dwMeshVertexFormat = D3DFVF_XYZ | D3DFVF_TEX1;
// Compared with a squared length, so the shortest move that counts is about 0.032 units.
constexpr float c_fMinimumMoveSq = 0.001f;
} // namespace

// Clamps to 0 to 255 and rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The negated test
// also sends NaN to 0, which a plain "less or equal" would let through to the cast.
BYTE FloatToColorByte(float fValue)
{
    if (fValue >= 1.0f)
        return 255;
    if (!(fValue > 0.0f))
        return 0;
    return BYTE(fValue * 255.0f + 0.5f);
}

// Alpha goes in the top byte, then red, green and blue: alpha 1, red 0.5 and no green or blue give
// 0xFF800000.
DWORD PackColorARGB(float fAlpha, float fRed, float fGreen, float fBlue)
{
    return (DWORD(FloatToColorByte(fAlpha)) << 24) | (DWORD(FloatToColorByte(fRed)) << 16) |
           (DWORD(FloatToColorByte(fGreen)) << 8) | DWORD(FloatToColorByte(fBlue));
}

CEffectMeshInstance::~CEffectMeshInstance()
{
    OnDestroy();
}

const CFrameController* CEffectMeshInstance::GetTextureFrameController(DWORD dwIndex) const
{
    if (dwIndex >= m_TextureInstanceVector.size() || !m_TextureInstanceVector[dwIndex].pElement)
        return nullptr;
    return &m_TextureInstanceVector[dwIndex].TextureFrameController;
}

// Any early return leaves the instance without a mesh, and IsActive then answers false, so it
// neither updates nor draws.
void CEffectMeshInstance::OnSetDataPointer(const CEffectElementBase* pElement)
{
    OnDestroy();
    m_pMeshScript = static_cast<const CEffectMeshScript*>(pElement);
    if (!m_pMeshScript)
        return;
    CResourceManager* pManager = CResourceManager::InstancePtr();
    CResource* pResource = pManager ? pManager->GetResourcePointer(m_pMeshScript->GetMeshFileName()) : nullptr;
    if (!pResource || !pResource->IsType(CEffectMesh::Type()))
        return;
    m_pEffectMesh = static_cast<CEffectMesh*>(pResource);
    // The reference comes before the frame and mesh counts are read, because the first reference
    // is what loads the file.
    m_pEffectMesh->AddReference();

    m_MeshFrameController.Clear();
    m_MeshFrameController.SetMaxFrame(m_pEffectMesh->GetFrameCount());
    m_MeshFrameController.SetFrameTime(m_pMeshScript->GetMeshAnimationFrameDelay());
    m_MeshFrameController.SetLoopFlag(m_pMeshScript->IsMeshAnimationLoop());
    m_MeshFrameController.SetLoopCount(int(m_pMeshScript->GetMeshAnimationLoopCount()));
    m_MeshFrameController.SetStartFrame(0);

    m_TextureInstanceVector.resize(m_pEffectMesh->GetMeshCount());
    for (DWORD i = 0; i < m_TextureInstanceVector.size(); ++i)
    {
        STextureInstance& rInstance = m_TextureInstanceVector[i];
        const CEffectMeshScript::SMeshData* pMeshElement = nullptr;
        CEffectMesh::SEffectMeshData* pMeshData = m_pEffectMesh->GetMeshDataPointer(i);
        // A sub-mesh without a script element keeps its slot, so that slots and mesh indexes stay
        // in step, but its null element keeps it from ever being active.
        if (!m_pMeshScript->GetMeshElementPointer(i, &pMeshElement) || !pMeshData)
            continue;
        rInstance.pElement = pMeshElement;
        CFrameController& rController = rInstance.TextureFrameController;
        rController.Clear();
        rController.SetMaxFrame(DWORD(pMeshData->pImageVector.size()));
        rController.SetFrameTime(pMeshElement->fTextureAnimationFrameDelay);
        rController.SetLoopFlag(pMeshElement->bTextureAnimationLoopEnable);
        rController.SetLoopCount(0);
        rController.SetStartFrame(pMeshElement->iTextureAnimationStartFrame);
        // One image instance per image in the same order, since the texture controller's current
        // frame is used directly as an index into this vector.
        for (CGraphicImage* pImage : pMeshData->pImageVector)
        {
            CGraphicImageInstance* pImageInstance = CGraphicImageInstance::New();
            pImageInstance->SetImagePointer(pImage);
            rInstance.TextureInstanceVector.push_back(pImageInstance);
        }
    }
}

// Can be called repeatedly: the vector is emptied and the mesh pointer set to null, so nothing is
// given back twice. The image instances are held by plain pointer and must be deleted before the
// vector is cleared.
void CEffectMeshInstance::OnDestroy()
{
    for (STextureInstance& rInstance : m_TextureInstanceVector)
        for (CGraphicImageInstance* pImageInstance : rInstance.TextureInstanceVector)
            CGraphicImageInstance::Delete(pImageInstance);
    m_TextureInstanceVector.clear();
    if (m_pEffectMesh)
        m_pEffectMesh->Release();
    m_pEffectMesh = nullptr;
    m_MeshFrameController = CFrameController();
}

// The texture controller is asked with the current frame of the mesh animation, so the answer can
// change as the geometry advances. The element is tested first because slots without one have a
// controller that was never set up.
bool CEffectMeshInstance::IsTextureActive(const STextureInstance& c_rInstance) const
{
    return c_rInstance.pElement && c_rInstance.TextureFrameController.isActive(m_MeshFrameController.GetCurrentFrame());
}

// Needs the element itself, a bound mesh, a running mesh animation and at least one active
// texture. A mesh with no sub-meshes is therefore never active.
bool CEffectMeshInstance::IsActive() const
{
    if (!isActive() || !m_pEffectMesh || !m_MeshFrameController.isActive())
        return false;
    for (const STextureInstance& c_rInstance : m_TextureInstanceVector)
        if (IsTextureActive(c_rInstance))
            return true;
    return false;
}

bool CEffectMeshInstance::OnUpdate(float fElapsedTime)
{
    if (!IsActive())
        return false;
    // The geometry advances first, so the textures below are judged against the new mesh frame.
    if (m_MeshFrameController.isActive())
        m_MeshFrameController.Update(fElapsedTime);
    for (STextureInstance& rInstance : m_TextureInstanceVector)
        if (IsTextureActive(rInstance))
            rInstance.TextureFrameController.Update(fElapsedTime);
    return true;
}

// Gives only the turn of the mesh. GetDrawnFrame overwrites the translation afterwards, so the
// camera position that the inverse view brings along does no harm. Types not handled here keep the
// identity.
void CEffectMeshInstance::GetBillboardMatrix(BYTE byType, D3DXMATRIX* pMatrix) const
{
    D3DXMatrixIdentity(pMatrix);
    switch (byType)
    {
    case CEffectMeshScript::MESH_BILLBOARD_TYPE_ALL:
    {
        D3DXMATRIX matTurn;
        D3DXMatrixRotationX(&matTurn, BILLBOARD_ALL_TURN);
        // The fixed turn about x comes first and the camera's orientation second, so the mesh is
        // turned in its own space before it follows the view.
        D3DXMatrixMultiply(pMatrix, &matTurn, &CGraphicBase::GetInverseViewMatrix());
        break;
    }
    case CEffectMeshScript::MESH_BILLBOARD_TYPE_Y:
    {
        // Only the x and y parts of the first two rows are taken from the camera; the third row
        // and column stay those of the identity, so the mesh's z axis is left alone.
        const D3DXMATRIX& c_rInverseView = CGraphicBase::GetInverseViewMatrix();
        pMatrix->_11 = c_rInverseView._11;
        pMatrix->_12 = c_rInverseView._12;
        pMatrix->_21 = c_rInverseView._21;
        pMatrix->_22 = c_rInverseView._22;
        break;
    }
    case CEffectMeshScript::MESH_BILLBOARD_TYPE_MOVE:
    {
        // The direction comes from the element's own path, as the difference between its position
        // now and one elapsed step earlier. Without a timer the step is 0, both positions are
        // equal and the mesh stays unturned.
        const CTimer* pTimer = CTimer::InstancePtr();
        const float fElapsed = pTimer ? pTimer->GetElapsedSecond() : 0.0f;
        D3DXVECTOR3 v3Now, v3Before;
        GetDataPointer()->GetPosition(m_fLocalTime, v3Now);
        GetDataPointer()->GetPosition(m_fLocalTime - fElapsed, v3Before);
        D3DXVECTOR3 v3Move = v3Now - v3Before;
        // A move too short to give a direction keeps the identity, which also keeps a zero vector
        // out of the normalisation.
        if (D3DXVec3LengthSq(&v3Move) > c_fMinimumMoveSq)
        {
            D3DXVec3Normalize(&v3Move, &v3Move);
            // The mesh's downward axis, negative y, is the one turned to point along the move.
            const D3DXVECTOR3 c_v3Down(0.0f, -1.0f, 0.0f);
            D3DXQUATERNION q;
            QuaternionFromTwoDirections(&q, &c_v3Down, &v3Move);
            D3DXMatrixRotationQuaternion(pMatrix, &q);
        }
        break;
    }
    default:
        break;
    }
}

// Gives null when the sub-mesh shows nothing now, and then the matrix may be unset. The index must
// be below the number of slots and a mesh must be bound, which VisitDrawnFrames sees to.
const SEffectFrameData* CEffectMeshInstance::GetDrawnFrame(DWORD dwIndex, D3DXMATRIX* pWorld) const
{
    const STextureInstance& c_rInstance = m_TextureInstanceVector[dwIndex];
    if (!IsTextureActive(c_rInstance))
        return nullptr;
    const CEffectMesh::SEffectMeshData* pMeshData = m_pEffectMesh->GetMeshDataPointer(dwIndex);
    const DWORD dwFrame = m_MeshFrameController.GetCurrentFrame();
    // The frame number comes from the controller and the frames from the record, so it is checked
    // before it is used as an index.
    if (!pMeshData || dwFrame >= pMeshData->EffectFrameDataVector.size())
        return nullptr;
    GetBillboardMatrix(c_rInstance.pElement->byBillboardType, pWorld);
    D3DXVECTOR3 v3Position;
    GetDataPointer()->GetPosition(m_fLocalTime, v3Position);
    // The position is written over the translation, not multiplied in, so the billboard turn does
    // not move it.
    pWorld->_41 = v3Position.x;
    pWorld->_42 = v3Position.y;
    pWorld->_43 = v3Position.z;
    // The local placement applies first and the global matrix second. Without a global matrix the
    // local placement is the final one.
    if (m_pmatGlobal)
        D3DXMatrixMultiply(pWorld, pWorld, m_pmatGlobal);
    return &pMeshData->EffectFrameDataVector[dwFrame];
}

// Takes the smaller of the stored index count and the vertices really present, and drops an
// incomplete triangle: 8 indices give 2 triangles and leave 2 corners unused.
size_t CEffectMeshInstance::DrawnTriangleCount(const SEffectFrameData& c_rFrame)
{
    return std::min<size_t>(c_rFrame.dwIndexCount, c_rFrame.textureVertexVector.size()) / 3;
}

// Calls the visitor once for each sub-mesh that shows, in index order, with its slot, frame and
// world matrix. The references passed are good only during the call, as the matrix is a local of
// the loop.
template <typename TVisit>
void CEffectMeshInstance::VisitDrawnFrames(TVisit&& visit) const
{
    if (!IsActive())
        return;
    for (DWORD i = 0; i < m_TextureInstanceVector.size(); ++i)
    {
        D3DXMATRIX matWorld;
        if (const SEffectFrameData* pFrame = GetDrawnFrame(i, &matWorld))
            visit(m_TextureInstanceVector[i], *pFrame, matWorld);
    }
}

// Appends three corners per triangle, moved by the world matrix. The caller's vector is not
// cleared, so several instances can gather into one list.
void CEffectMeshInstance::GetDrawnTriangles(std::vector<D3DXVECTOR3>* pCorners) const
{
    VisitDrawnFrames(
        [&](const STextureInstance&, const SEffectFrameData& c_rFrame, const D3DXMATRIX& c_rmatWorld)
        {
            const size_t uCorners = DrawnTriangleCount(c_rFrame) * 3;
            for (size_t j = 0; j < uCorners; ++j)
            {
                D3DXVECTOR3 v3Corner;
                D3DXVec3TransformCoord(&v3Corner, &c_rFrame.textureVertexVector[j].position, &c_rmatWorld);
                pCorners->push_back(v3Corner);
            }
        });
}

void CEffectMeshInstance::OnRender()
{
    CStateManager* pStateManager = CStateManager::InstancePtr();
    if (!pStateManager)
        return;
    VisitDrawnFrames(
        [&](const STextureInstance& c_rInstance, const SEffectFrameData& c_rFrame, const D3DXMATRIX& c_rmatWorld)
        { RenderFrame(*pStateManager, c_rInstance, c_rFrame, c_rmatWorld); });
}

void CEffectMeshInstance::RenderFrame(CStateManager& rStateManager, const STextureInstance& c_rInstance,
                                      const SEffectFrameData& c_rFrame, const D3DXMATRIX& c_rmatWorld) const
{
    const CEffectMeshScript::SMeshData& c_rElement = *c_rInstance.pElement;

    if (c_rElement.bBlendingEnable)
    {
        rStateManager.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        rStateManager.SetRenderState(D3DRS_SRCBLEND, c_rElement.byBlendingSrcType);
        rStateManager.SetRenderState(D3DRS_DESTBLEND, c_rElement.byBlendingDestType);
    }
    else
    {
        // Set explicitly because render states last between draws, and an earlier sub-mesh may
        // have left blending on.
        rStateManager.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    rStateManager.SetTransform(D3DTS_WORLD, &c_rmatWorld);

    const D3DXCOLOR& c_rColor = c_rElement.ColorFactor;
    rStateManager.SetTextureStageState(0, D3DTSS_COLOROP, c_rElement.byColorOperationType);

    // Without alpha events the script's part is 1 and the frame's visibility decides alone.
    // Otherwise the two multiply: 0.5 from the events and 0.5 visibility give 0.25, packed as 64.
    float fAlpha = 1.0f;
    if (!c_rElement.TimeEventAlpha.empty())
        GetTimeEventValue(c_rElement.TimeEventAlpha, m_fLocalTime, &fAlpha);
    fAlpha *= c_rFrame.fVisibility;

    const DWORD dwTextureFrame = c_rInstance.TextureFrameController.GetCurrentFrame();
    // A sub-mesh without images fails this test for every frame number, so the empty vector is
    // never indexed.
    if (dwTextureFrame < c_rInstance.TextureInstanceVector.size())
        if (const CGraphicTexture* pTexture = c_rInstance.TextureInstanceVector[dwTextureFrame]->GetTexturePointer())
            pTexture->SetTextureStage(0);

    // Colour and alpha reach the device through the texture factor, since the vertices carry none;
    // packing clamps values outside 0 to 1.
    rStateManager.SetRenderState(D3DRS_TEXTUREFACTOR, PackColorARGB(fAlpha, c_rColor.r, c_rColor.g, c_rColor.b));
    rStateManager.SetVertexShader(c_dwMeshVertexFormat);
    const size_t uTriangles = DrawnTriangleCount(c_rFrame);
    // The triangle list goes straight from the frame's vector, and an empty frame makes no draw
    // call.
    if (uTriangles > 0)
        rStateManager.DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(uTriangles), c_rFrame.textureVertexVector.data(),
                                      sizeof(SEffectMeshVertex));
}
