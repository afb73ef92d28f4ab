/*
 * Loads a tree model, turns its geometry into vertex and index buffers, and draws it and its
 * placed instances. LoadTree must succeed first: it creates the shared set of buffers, textures
 * and leaf records that MakeInstance hands on to instances. A group is drawn by calling
 * ReadInstanceStates, which snapshots the shown instances, and then the DrawInstance methods,
 * which replay those snapshots one kind of geometry at a time. A tree drawn singly goes through
 * RenderAlone, which sets up the device state, reads the runtime afresh for each kind and restores
 * the state.
 */
#include "world/tree/SpeedTreeWrapper.h"

#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"
#include "graphics/texture/GraphicTexture.h"
#include "platform/ErrorText.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

struct SBranchVertex // 0x242: position, colour, two coordinate pairs
{
    float x, y, z;
    DWORD color;
    float u0, v0, u1, v1;
};
// BuildIndexed fills locked memory through this type and the bind methods pass its size as the
// stride, so padding or an extra field would shift the vertices: 12 + 4 + 16 = 32 bytes.
static_assert(sizeof(SBranchVertex) == 32);

struct SLeafVertex // 0x142: position, colour, one coordinate pair
{
    float x, y, z;
    DWORD color;
    float u, v;
};
// The same rule for leaves: 12 + 4 + 8 = 24 bytes, the stride DrawLeaves passes.
static_assert(sizeof(SLeafVertex) == 24);

// Cuts a leaf's four corners into two triangles, 0-1-2 and 0-2-3. BuildLeaves and WriteLeaves must
// both use this order, since one writes the texture coordinates and the other the positions of the
// same six vertices.
constexpr int c_aiLeafCorners[6] = {0, 1, 2, 0, 2, 3};

// Gives null for an empty image or one without a texture; passed on to SetTexture, that null
// unbinds the stage instead of leaving the previous tree's texture there.
IDirect3DBaseTexture8* TextureOf(const CGraphicImageInstance& c_rImage)
{
    if (c_rImage.IsEmpty())
        return nullptr;
    const CGraphicTexture* pTexture = c_rImage.GetTexturePointer();
    return pTexture ? pTexture->GetD3DTexture() : nullptr;
}

} // namespace

// Gives the wrapper a runtime tree of its own to load into. For an instance, MakeInstance replaces
// this object with one made from the model's tree, so the two settings below do not reach it from
// here.
CSpeedTreeWrapper::CSpeedTreeWrapper() : m_pSpeedTree(std::make_unique<CSpeedTreeRT>())
{
    m_pSpeedTree->SetWindStrength(1.0f, -1.0f, -1.0f);
    m_pSpeedTree->SetLocalMatrices(0, 4);
}

CSpeedTreeWrapper::~CSpeedTreeWrapper()
{
    // Drops this wrapper's hold on the shared set. The buffers and textures go when the last
    // holder, model or instance, lets go.
    m_pShared.reset();
    m_pSpeedTree.reset();
    Clear();
}

// Tries the bytes in memory first and the named file second. On failure before the shared set is
// made, m_pShared stays unset on a fresh wrapper, and the bind, draw and RenderAlone methods
// return at once for it.
bool CSpeedTreeWrapper::LoadTree(const char* c_szFileName, const BYTE* c_pbData, UINT uiDataSize, UINT nSeed,
                                 float fSize, float fSizeVariance)
{
    CSpeedTreeRT::SetTextureFlip(true);
    if (!m_pSpeedTree->LoadTree(c_pbData, uiDataSize) && !m_pSpeedTree->LoadTree(c_szFileName))
    {
        TraceError("SpeedTreeRT Error: %s", CSpeedTreeRT::GetCurrentError());
        return false;
    }
    // With static lighting the runtime delivers light as vertex colours, which BuildIndexed and
    // BuildLeaves copy into the buffers once; the runtime is also told to apply no wind of its own
    // to the geometry.
    m_pSpeedTree->SetBranchLightingMethod(CSpeedTreeRT::LIGHT_STATIC);
    m_pSpeedTree->SetLeafLightingMethod(CSpeedTreeRT::LIGHT_STATIC);
    m_pSpeedTree->SetFrondLightingMethod(CSpeedTreeRT::LIGHT_STATIC);
    m_pSpeedTree->SetBranchWindMethod(CSpeedTreeRT::WIND_NONE);
    m_pSpeedTree->SetLeafWindMethod(CSpeedTreeRT::WIND_NONE);
    m_pSpeedTree->SetFrondWindMethod(CSpeedTreeRT::WIND_NONE);
    // One rocking group lets all leaves point at the same corner array, which SharedLeafCorners
    // tests for. With more groups WriteLeaves would keep no record and the leaf buffers would be
    // rewritten far more often.
    m_pSpeedTree->SetNumLeafRockingGroups(1);
    // A negative size or variance leaves the size from the tree data in force. The size has to be
    // set before Compute, which builds the geometry from it.
    if (fSize >= 0.0f && fSizeVariance >= 0.0f)
        m_pSpeedTree->SetTreeSize(fSize, fSizeVariance);
    if (!m_pSpeedTree->Compute(nullptr, nSeed, true))
    {
        platform::PrintError("\nFatal Error, cannot compute tree [%s]\n\n", CSpeedTreeRT::GetCurrentError());
        return false;
    }
    // Read after Compute, when the final size is known. The layout is minimum x, y, z and then
    // maximum x, y, z, so [5] - [2] is the height.
    m_pSpeedTree->GetBoundingBox(m_afBoundingBox);
    m_pSpeedTree->SetLeafRockingState(true);
    CSpeedTreeRT::SetDropToBillboard(true);
    m_pShared = std::make_shared<SShared>();
    std::copy_n(m_pSpeedTree->GetBranchMaterial(), 13, m_pShared->branchMaterial.begin());
    std::copy_n(m_pSpeedTree->GetFrondMaterial(), 13, m_pShared->frondMaterial.begin());
    std::copy_n(m_pSpeedTree->GetLeafMaterial(), 13, m_pShared->leafMaterial.begin());
    const float fHeight = m_afBoundingBox[5] - m_afBoundingBox[2];
    // The distances for the level of detail scale with the tree: a height of 1000 gives a near
    // limit of 2000 and a far limit of 9000.
    m_pSpeedTree->SetLodLimits(2.0f * fHeight, 9.0f * fHeight);

    m_pSpeedTree->GetTextures(m_pShared->textures);
    const std::string strFileName = c_szFileName ? c_szFileName : "";
    const size_t uSlash = strFileName.find_last_of("/\\");
    // Keeps the closing slash, so the texture name can be appended directly: "trees/oak.spt" gives
    // "trees/". A name without a slash gives an empty folder.
    const std::string strFolder = uSlash == std::string::npos ? std::string() : strFileName.substr(0, uSlash + 1);
    SetupTexture(strFolder.c_str(), m_pShared->textures.m_pBranchTextureFilename, m_pShared->branchTexture);
    SetupTexture(strFolder.c_str(), m_pShared->textures.m_pSelfShadowFilename, m_pShared->shadowTexture);
    SetupTexture(strFolder.c_str(), m_pShared->textures.m_pCompositeFilename, m_pShared->compositeTexture);
    BuildBuffers();
    return true;
}

// Looks for the texture as a .dds beside the tree file, whatever extension the tree data names. A
// missing name, missing file or resource of another type leaves the image empty, which the bind
// methods test for.
void CSpeedTreeWrapper::SetupTexture(const char* c_szFolder, const char* c_szName, CGraphicImageInstance& rImage)
{
    if (!c_szName)
        return;
    std::string strName = c_szName;
    const size_t uDot = strName.rfind('.');
    // Cuts the extension only when no slash follows the last dot: "bark.tga" becomes "bark", while
    // "../bark" keeps its dots because they belong to the folder.
    if (uDot != std::string::npos && strName.find_first_of("/\\", uDot) == std::string::npos)
        strName.resize(uDot);
    const std::string strPath = std::string(c_szFolder) + strName + ".dds";
    CResourceManager* pResourceManager = CResourceManager::InstancePtr();
    if (!pResourceManager || !ResourceCreateFileExists(strPath.c_str()))
        return;
    if (auto* pImage = dynamic_cast<CGraphicImage*>(pResourceManager->GetResourcePointer(strPath.c_str())))
        rImage.SetImagePointer(pImage);
}

// Fills the shared buffers at full detail. Needs m_pShared and a computed tree, so LoadTree calls
// it last.
void CSpeedTreeWrapper::BuildBuffers()
{
    m_pSpeedTree->SetLodLevel(1.0f);
    CSpeedTreeRT::SGeometry& rGeometry = m_pShared->geometry;
    m_pSpeedTree->GetGeometry(rGeometry, CSpeedTreeRT::SpeedTree_AllGeometry);
    BuildIndexed(rGeometry.m_sBranches, m_pSpeedTree->GetNumBranchLodLevels(), true);
    // BuildIndexed has asked the runtime for single branch levels since the first read, so the set
    // is read again before its frond arrays are used.
    m_pSpeedTree->GetGeometry(rGeometry, CSpeedTreeRT::SpeedTree_AllGeometry);
    BuildIndexed(rGeometry.m_sFronds, m_pSpeedTree->GetNumFrondLodLevels(), false);
    BuildLeaves();
}

// Builds either the branch or the frond buffers, which share one vertex layout: one vertex buffer
// for all levels, the index buffer of level 0 and a table of strip lengths per level. The geometry
// passed in must still be valid in the runtime, since it holds pointers and not copies.
void CSpeedTreeWrapper::BuildIndexed(const CSpeedTreeRT::SGeometry::SIndexed& c_rGeometry, int iLevelCount,
                                     bool isBranch)
{
    SShared& rShared = *m_pShared;
    unsigned short& rVertexCount = isBranch ? rShared.branchVertexCount : rShared.frondVertexCount;
    rVertexCount = c_rGeometry.m_usVertexCount;
    // The count is stored before this return because the bind methods and DrawStrip test it to
    // skip a tree without such geometry.
    if (rVertexCount < 2)
        return;
    CGraphicVertexBuffer& rVertexBuffer = isBranch ? rShared.branchVertexBuffer : rShared.frondVertexBuffer;
    // The buffer is written once and never read back, as the write-only usage demands. In the
    // managed pool Direct3D keeps a copy and restores it after a device reset.
    if (rVertexBuffer.Create(rVertexCount, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2, D3DUSAGE_WRITEONLY,
                             D3DPOOL_MANAGED))
    {
        void* pv = nullptr;
        if (rVertexBuffer.Lock(&pv))
        {
            auto* pVertices = static_cast<SBranchVertex*>(pv);
            for (unsigned i = 0; i < rVertexCount; ++i)
                pVertices[i] = {c_rGeometry.m_pCoords[i * 3],     c_rGeometry.m_pCoords[i * 3 + 1],
                                c_rGeometry.m_pCoords[i * 3 + 2], c_rGeometry.m_pColors[i],
                                c_rGeometry.m_pTexCoords0[i * 2], c_rGeometry.m_pTexCoords0[i * 2 + 1],
                                c_rGeometry.m_pTexCoords1[i * 2], c_rGeometry.m_pTexCoords1[i * 2 + 1]};
            rVertexBuffer.Unlock();
        }
    }
    // Level 0's first strip; lower levels draw a prefix of it.
    CSpeedTreeRT::SGeometry level;
    unsigned& rIndexCount = isBranch ? rShared.branchIndexCount : rShared.frondIndexCount;
    std::vector<unsigned short>& rLengths = isBranch ? rShared.branchStripLengths : rShared.frondStripLengths;
    // One entry per level, so that a level number from the runtime indexes the table directly. A
    // level without strips keeps length 0.
    rLengths.assign(size_t(std::max(iLevelCount, 0)), 0);
    for (int i = 0; i < iLevelCount; ++i)
    {
        // -1 stands for the kind that is not asked for; just the wanted kind gets a level number.
        m_pSpeedTree->GetGeometry(
            level, isBranch ? CSpeedTreeRT::SpeedTree_BranchGeometry : CSpeedTreeRT::SpeedTree_FrondGeometry,
            isBranch ? i : -1, isBranch ? -1 : i);
        const auto& c_rLevel = isBranch ? level.m_sBranches : level.m_sFronds;
        if (c_rLevel.m_usNumStrips > 0)
            rLengths[size_t(i)] = c_rLevel.m_pStripLengths[0];
        if (i == 0 && c_rLevel.m_usNumStrips > 0)
        {
            // The level 0 length is also the size of the index buffer, and DrawStrip later checks
            // each level's length against it.
            rIndexCount = c_rLevel.m_pStripLengths[0];
            CGraphicIndexBuffer& rIndexBuffer = isBranch ? rShared.branchIndexBuffer : rShared.frondIndexBuffer;
            void* pv = nullptr;
            if (rIndexCount > 0 && rIndexBuffer.Create(int(rIndexCount), D3DFMT_INDEX16) && rIndexBuffer.Lock(&pv))
            {
                std::memcpy(pv, c_rLevel.m_pStrips[0], rIndexCount * sizeof(unsigned short));
                rIndexBuffer.Unlock();
            }
        }
    }
}

// Makes one buffer per leaf level and fills in what does not change, colours and texture
// coordinates. Positions stay zero until WriteLeaves sets them, because they depend on how the
// leaves rock when drawn.
void CSpeedTreeWrapper::BuildLeaves()
{
    SShared& rShared = *m_pShared;
    const int iLevels = m_pSpeedTree->GetNumLeafLodLevels();
    rShared.leafLevelCount = (unsigned short)std::max(iLevels, 0);
    CSpeedTreeRT::SGeometry level0;
    m_pSpeedTree->GetGeometry(level0, CSpeedTreeRT::SpeedTree_LeafGeometry, -1, -1, 0);
    // Level 0 sets the size for all levels: with 100 leaves each buffer holds 600 vertices, or
    // 14400 bytes. A level that reports more leaves is cut to this capacity here and in
    // DrawLeaves.
    rShared.leafCapacity = level0.m_sLeaves0.m_usLeafCount;
    for (int i = 0; i < iLevels; ++i)
    {
        CSpeedTreeRT::SGeometry level;
        m_pSpeedTree->GetGeometry(level, CSpeedTreeRT::SpeedTree_LeafGeometry, -1, -1, i);
        const auto& c_rLeaves = level.m_sLeaves0;
        auto pBuffer = std::make_unique<CGraphicVertexBuffer>();
        void* pv = nullptr;
        if (rShared.leafCapacity > 0 &&
            pBuffer->Create(int(rShared.leafCapacity * 6), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DUSAGE_DYNAMIC,
                            D3DPOOL_SYSTEMMEM) &&
            pBuffer->Lock(&pv))
        {
            auto* pVertices = static_cast<SLeafVertex*>(pv);
            std::memset(pVertices, 0, rShared.leafCapacity * 6 * sizeof(SLeafVertex));
            const unsigned uCount = std::min<unsigned>(c_rLeaves.m_usLeafCount, rShared.leafCapacity);
            for (unsigned leaf = 0; leaf < uCount; ++leaf)
                for (int k = 0; k < 6; ++k)
                {
                    // Leaf 2 with k = 5 is vertex 17 and takes corner 3, whose coordinates are at
                    // 6 and 7. WriteLeaves finds the same vertex by the same sum.
                    SLeafVertex& rVertex = pVertices[leaf * 6 + unsigned(k)];
                    rVertex.color = c_rLeaves.m_pColors[leaf];
                    rVertex.u = c_rLeaves.m_pLeafMapTexCoords[leaf][c_aiLeafCorners[k] * 2];
                    rVertex.v = c_rLeaves.m_pLeafMapTexCoords[leaf][c_aiLeafCorners[k] * 2 + 1];
                }
            pBuffer->Unlock();
        }
        // Pushed even when creating or locking failed, so that the index in both lists remains the
        // level number. DrawLeaves skips a buffer that is empty.
        rShared.leafVertexBuffers.push_back(std::move(pBuffer));
        rShared.leafWrites.emplace_back();
    }
}

// Makes a placed copy that shares the model's buffers and textures but has its own runtime
// instance, and so its own position and level of detail. The caller owns the result; the model's
// list holds a bare pointer, so RemoveInstance must come before the instance is deleted. Returns
// null, with nothing added to the list, when the runtime gives no instance.
CSpeedTreeWrapper* CSpeedTreeWrapper::MakeInstance()
{
    auto pInstance = std::make_unique<CSpeedTreeWrapper>();
    pInstance->m_bIsInstance = true;
    pInstance->m_pSpeedTree.reset(m_pSpeedTree->MakeInstance());
    if (!pInstance->m_pSpeedTree)
    {
        platform::PrintError("SpeedTreeRT Error: %s\n", CSpeedTreeRT::GetCurrentError());
        return nullptr;
    }
    pInstance->m_pShared = m_pShared;
    std::copy_n(m_afBoundingBox, 6, pInstance->m_afBoundingBox);
    pInstance->m_pModel = this;
    m_vInstances.push_back(pInstance.get());
    return pInstance.release();
}

// Hands out the model's own list, not a copy: adding or removing an instance makes the pointer
// invalid. pnCount must not be null. With no instances the result is null and the count 0.
CSpeedTreeWrapper** CSpeedTreeWrapper::GetInstances(UINT* pnCount)
{
    *pnCount = UINT(m_vInstances.size());
    return m_vInstances.empty() ? nullptr : m_vInstances.data();
}

// Takes the instance off the list and keeps the others in order, but does not delete it. False
// means it was not on this model's list.
bool CSpeedTreeWrapper::RemoveInstance(CSpeedTreeWrapper* pInstance)
{
    const auto it = std::find(m_vInstances.begin(), m_vInstances.end(), pInstance);
    if (it == m_vInstances.end())
        return false;
    m_vInstances.erase(it);
    return true;
}

// The level computed from the camera is replaced by 1.0 straight away, so the tree is held at full
// detail whatever its distance.
void CSpeedTreeWrapper::ComputeLODLevel()
{
    m_pSpeedTree->ComputeLodLevel();
    m_pSpeedTree->SetLodLevel(1.0f);
}

// The place is kept three times and must stay equal in all: m_afPos serves the bounding sphere and
// collision, the runtime's copy is what ReadDrawState draws from, and the base class has its own.
void CSpeedTreeWrapper::SetPosition(float x, float y, float z)
{
    m_afPos[0] = x, m_afPos[1] = y, m_afPos[2] = z;
    m_pSpeedTree->SetTreePosition(x, y, z);
    CGraphicObjectInstance::SetPosition(x, y, z);
}

// Centres the sphere half the height above the tree's place. The radius is 0.45 of the box
// diagonal, a little less than half: a box of 200 by 200 by 100 has diagonal 300, so the radius is
// 135 and the centre lies 50 up.
bool CSpeedTreeWrapper::GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius)
{
    const float fHeight = m_afBoundingBox[5] - m_afBoundingBox[2];
    v3Center = D3DXVECTOR3(m_afPos[0], m_afPos[1], m_afPos[2] + fHeight * 0.5f);
    const D3DXVECTOR3 v3Diagonal(m_afBoundingBox[3] - m_afBoundingBox[0], m_afBoundingBox[4] - m_afBoundingBox[1],
                                 fHeight);
    fRadius = D3DXVec3Length(&v3Diagonal) * 0.45f;
    return true;
}

// Transforms the eight corners of the box by the world matrix and takes their extent along the
// axes. The box is centred on the tree's place in x and y and stands on it in z, so only its
// dimensions matter here, not its offsets.
void CSpeedTreeWrapper::CalculateBBox()
{
    const float w = m_afBoundingBox[3] - m_afBoundingBox[0], d = m_afBoundingBox[4] - m_afBoundingBox[1],
                h = m_afBoundingBox[5] - m_afBoundingBox[2];
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i choose the corner: 1 for x, 2 for y, 4 for z. i = 5 gives +w/2, -d/2 and
        // the full height.
        const D3DXVECTOR3 v3Corner(i & 1 ? w / 2 : -w / 2, i & 2 ? d / 2 : -d / 2, i & 4 ? h : 0.0f);
        D3DXVECTOR4 v4;
        D3DXVec3Transform(&v4, &v3Corner, &m_worldMatrix);
        m_v4TBBox[size_t(i)] = v4;
        const D3DXVECTOR3 v3(v4.x, v4.y, v4.z);
        // The first corner starts both extents; without it the values of an earlier call would
        // stay in the result.
        if (i == 0)
            m_v3TBBoxMin = m_v3TBBoxMax = v3;
        D3DXVec3Minimize(&m_v3TBBoxMin, &m_v3TBBoxMin, &v3);
        D3DXVec3Maximize(&m_v3TBBoxMax, &m_v3TBBoxMax, &v3);
    }
}

UINT CSpeedTreeWrapper::GetCollisionObjectCount() const
{
    return m_pSpeedTree->GetCollisionObjectCount();
}

void CSpeedTreeWrapper::GetCollisionObject(UINT nIndex, CSpeedTreeRT::ECollisionObjectType& eType, float* pPosition,
                                           float* pDimensions) const
{
    m_pSpeedTree->GetCollisionObject(nIndex, eType, pPosition, pDimensions);
}

// Takes the shapes from the runtime tree and not from the passed data. They are relative to the
// tree, so AddCollision gets a matrix that moves them to its place. Spheres fill one dimension and
// cylinders two; other shapes are left out, since no record type is chosen for them.
void CSpeedTreeWrapper::OnUpdateCollisionData(const CStaticCollisionDataVector*)
{
    D3DXMATRIX mat;
    D3DXMatrixTranslation(&mat, m_afPos[0], m_afPos[1], m_afPos[2]);
    for (UINT i = 0; i < GetCollisionObjectCount(); ++i)
    {
        CSpeedTreeRT::ECollisionObjectType eType;
        float afPosition[3], afDimensions[3];
        GetCollisionObject(i, eType, afPosition, afDimensions);
        SStaticCollisionRecord record;
        record.v3Position = D3DXVECTOR3(afPosition[0], afPosition[1], afPosition[2]);
        if (eType == CSpeedTreeRT::CO_SPHERE)
        {
            record.dwType = COLLISION_TYPE_SPHERE;
            record.fDimensions[0] = afDimensions[0];
        }
        else if (eType == CSpeedTreeRT::CO_CYLINDER)
        {
            record.dwType = COLLISION_TYPE_CYLINDER;
            record.fDimensions[0] = afDimensions[0];
            record.fDimensions[1] = afDimensions[1];
        }
        else
            continue;
        AddCollision(record, &mat);
    }
}

// Binds the textures and buffers that the branches of all instances share, so a pass needs it once
// and not per tree. An empty branch texture leaves stage 0 as it was.
void CSpeedTreeWrapper::BindBranchState()
{
    if (!m_pShared)
        return;
    CStateManager& rState = STATEMANAGER;
    if (!m_pShared->branchTexture.IsEmpty())
        rState.SetTexture(0, TextureOf(m_pShared->branchTexture));
    // The self-shadow is used just while terrain is rendered; otherwise stage 1 is cleared, so
    // that no texture from an earlier draw is mixed in.
    rState.SetTexture(1, ms_bTerrainRendering ? TextureOf(m_pShared->shadowTexture) : nullptr);
    if (m_pShared->branchVertexCount != 0 && !m_pShared->branchVertexBuffer.IsEmpty())
    {
        rState.SetStreamSource(0, m_pShared->branchVertexBuffer.GetD3DVertexBuffer(), sizeof(SBranchVertex));
        rState.SetIndices(m_pShared->branchIndexBuffer.GetD3DIndexBuffer(), 0);
    }
}

// Works like BindBranchState with the composite texture, but an empty shadow texture leaves stage
// 1 as it was instead of clearing it.
void CSpeedTreeWrapper::BindFrondState()
{
    if (!m_pShared)
        return;
    CStateManager& rState = STATEMANAGER;
    if (!m_pShared->compositeTexture.IsEmpty())
        rState.SetTexture(0, TextureOf(m_pShared->compositeTexture));
    if (!m_pShared->shadowTexture.IsEmpty())
        rState.SetTexture(1, TextureOf(m_pShared->shadowTexture));
    if (m_pShared->frondVertexCount != 0 && !m_pShared->frondVertexBuffer.IsEmpty())
    {
        rState.SetStreamSource(0, m_pShared->frondVertexBuffer.GetD3DVertexBuffer(), sizeof(SBranchVertex));
        rState.SetIndices(m_pShared->frondIndexBuffer.GetD3DIndexBuffer(), 0);
    }
}

// Sets no vertex buffer, because each leaf level has its own and DrawLeaves binds it per set.
void CSpeedTreeWrapper::BindLeafState()
{
    if (!m_pShared)
        return;
    CStateManager& rState = STATEMANAGER;
    if (!m_pShared->compositeTexture.IsEmpty())
        rState.SetTexture(0, TextureOf(m_pShared->compositeTexture));
    rState.SetTexture(1, nullptr);
}

// Gives the place in two forms: the world matrix for fixed-function draws such as the billboards,
// and register 52 for the tree shaders. One register is four floats, so the array must have a
// fourth element; ReadDrawState sets it to 0.
void CSpeedTreeWrapper::PlaceTree(const float* c_pfPosition)
{
    D3DXMATRIX mat;
    D3DXMatrixTranslation(&mat, c_pfPosition[0], c_pfPosition[1], c_pfPosition[2]);
    CStateManager& rState = STATEMANAGER;
    rState.SetTransform(D3DTS_WORLD, &mat);
    rState.SetVertexShaderConstant(52, c_pfPosition, 1);
}

namespace
{
// Field by field: the runtime has just written the set field by field, and wider reads would wait for its writes.
void CopyLeafSet(const CSpeedTreeRT::SGeometry::SLeaf& c_rIn, CSpeedTreeRT::SGeometry::SLeaf& rOut)
{
    rOut.m_bIsActive = c_rIn.m_bIsActive;
    rOut.m_nDiscreteLodLevel = c_rIn.m_nDiscreteLodLevel;
    rOut.m_fAlphaTestValue = c_rIn.m_fAlphaTestValue;
    rOut.m_usLeafCount = c_rIn.m_usLeafCount;
    rOut.m_pCenterCoords = c_rIn.m_pCenterCoords;
    rOut.m_pLeafMapCoords = c_rIn.m_pLeafMapCoords;
    rOut.m_pLeafMapTexCoords = c_rIn.m_pLeafMapTexCoords;
    rOut.m_pColors = c_rIn.m_pColors;
}
} // namespace

// Copies what a draw needs out of the runtime, so several trees can be read before the first is
// drawn. The shared geometry is just scratch space that the next read overwrites. The leaf sets
// keep pointers into the runtime's arrays, not copies of the vertices.
void CSpeedTreeWrapper::ReadDrawState(SDrawState& rState, SShape* pShape, unsigned uKinds)
{
    CSpeedTreeRT::SGeometry& rGeometry = m_pShared->geometry;
    // Without a shape to fill, branches, fronds and billboards would have nowhere to go, so the
    // request is cut to leaves. If that leaves no kind, the runtime is not asked and just the
    // position is read.
    if (!pShape)
        uKinds &= CSpeedTreeRT::SpeedTree_LeafGeometry;
    if (uKinds != 0)
        m_pSpeedTree->GetGeometry(rGeometry, uKinds);
    const float* c_pfPosition = m_pSpeedTree->GetTreePosition();
    rState.position[0] = c_pfPosition[0], rState.position[1] = c_pfPosition[1], rState.position[2] = c_pfPosition[2];
    rState.position[3] = 0.0f;
    if (uKinds & CSpeedTreeRT::SpeedTree_LeafGeometry)
    {
        CopyLeafSet(rGeometry.m_sLeaves0, rState.leaves[0]);
        CopyLeafSet(rGeometry.m_sLeaves1, rState.leaves[1]);
    }
    if (!pShape)
        return;
    if (uKinds & CSpeedTreeRT::SpeedTree_BranchGeometry)
    {
        pShape->branchLevel = rGeometry.m_sBranches.m_nDiscreteLodLevel;
        pShape->branchAlpha = rGeometry.m_sBranches.m_fAlphaTestValue;
    }
    if (uKinds & CSpeedTreeRT::SpeedTree_FrondGeometry)
    {
        pShape->frondLevel = rGeometry.m_sFronds.m_nDiscreteLodLevel;
        pShape->frondAlpha = rGeometry.m_sFronds.m_fAlphaTestValue;
    }
    if (uKinds & CSpeedTreeRT::SpeedTree_BillboardGeometry)
        pShape->billboards = {rGeometry.m_sBillboard0, rGeometry.m_sBillboard1};
}

void CSpeedTreeWrapper::DrawInstanceBranches()
{
    for (const SDrawState& c_rState : m_vInstanceStates)
        DrawBranches(c_rState, m_vShapes[c_rState.shape]);
}

void CSpeedTreeWrapper::DrawInstanceFronds()
{
    for (const SDrawState& c_rState : m_vInstanceStates)
        DrawFronds(c_rState, m_vShapes[c_rState.shape]);
}

// Unlike the other passes this one changes shared buffers while drawing: a tree whose leaves
// differ from the last ones written has to rewrite them before its own draw.
void CSpeedTreeWrapper::DrawInstanceLeaves()
{
    if (m_vInstanceStates.empty())
        return;
    // One entry per leaf level, noting what its buffer holds so that trees with the same arrays
    // skip even the comparison of corners. It starts empty for each pass because equal pointers do
    // not show that the values behind them are unchanged.
    m_vHeldLeaves.assign(m_pShared->leafVertexBuffers.size(), SLeafSource{});
    for (const SDrawState& c_rState : m_vInstanceStates)
        DrawLeaves(c_rState, m_vHeldLeaves.data());
}

void CSpeedTreeWrapper::DrawInstanceBillboards()
{
    for (const SDrawState& c_rState : m_vInstanceStates)
        DrawBillboards(c_rState, m_vShapes[c_rState.shape]);
}

// Must run before the DrawInstance methods, with all the kinds they will draw. Hidden instances
// still get their level computed but leave no state, and without a shared set both lists stay
// empty, so the passes draw nothing.
void CSpeedTreeWrapper::ReadInstanceStates(unsigned uKinds)
{
    m_vInstanceStates.clear();
    m_vShapes.clear();
    if (!m_pShared)
    {
        for (CSpeedTreeWrapper* pInstance : m_vInstances)
            pInstance->ComputeLODLevel();
        return;
    }
    // The instances of a model at one level of detail have the same branches, fronds and billboards: those are read
    // once per level. Leaves rock with each tree's own wind and are read from every tree.
    float fShapeLod = 0.0f;
    for (CSpeedTreeWrapper* pInstance : m_vInstances)
    {
        pInstance->ComputeLODLevel();
        if (!pInstance->IsShow())
            continue;
        SDrawState& rState = m_vInstanceStates.emplace_back();
        const float fLod = pInstance->m_pSpeedTree->GetLodLevel();
        SShape* pShape = nullptr;
        // Compares with the last shape alone, so trees share one when they follow each other in
        // the list. Levels 1.0, 1.0, 0.5, 1.0 give shapes 0, 0, 1 and 2.
        if (m_vShapes.empty() || !(fLod == fShapeLod))
        {
            pShape = &m_vShapes.emplace_back();
            fShapeLod = fLod;
        }
        // An index and not a pointer, since the shape list may move in memory as it grows. pShape
        // itself is used just until the end of this round.
        rState.shape = m_vShapes.size() - 1;
        pInstance->ReadDrawState(rState, pShape, uKinds);
    }
}

// A strip of n indices makes n - 2 triangles: length 20 draws 18. The length is checked first,
// because the unsigned subtraction would wrap round for 0 or 1.
void CSpeedTreeWrapper::DrawStrip(unsigned short usVertexCount, unsigned uIndexCount, unsigned uLength)
{
    if (!IsDrawableStrip(uLength, uIndexCount) || usVertexCount < 2)
        return;
    STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, usVertexCount, 0, uLength - 2);
}

void CSpeedTreeWrapper::DrawBranches()
{
    if (!m_pShared)
        return;
    SDrawState state;
    SShape shape;
    ReadDrawState(state, &shape, CSpeedTreeRT::SpeedTree_BranchGeometry);
    DrawBranches(state, shape);
}

// Expects the branch shader, textures and buffers to be bound already. Alpha 0 means the branches
// do not show at this level, so the tree is skipped before any state changes.
void CSpeedTreeWrapper::DrawBranches(const SDrawState& c_rState, const SShape& c_rShape)
{
    if (c_rShape.branchAlpha == 0.0f)
        return;
    PlaceTree(c_rState.position);
    STATEMANAGER.SetRenderState(D3DRS_ALPHAREF, DWORD(c_rShape.branchAlpha));
    const int iLevel = c_rShape.branchLevel;
    // The level comes from the runtime and indexes the table made at load, so one outside it draws
    // nothing.
    if (iLevel < 0 || size_t(iLevel) >= m_pShared->branchStripLengths.size())
        return;
    DrawStrip(m_pShared->branchVertexCount, m_pShared->branchIndexCount, m_pShared->branchStripLengths[size_t(iLevel)]);
}

void CSpeedTreeWrapper::DrawFronds()
{
    if (!m_pShared)
        return;
    SDrawState state;
    SShape shape;
    ReadDrawState(state, &shape, CSpeedTreeRT::SpeedTree_FrondGeometry);
    DrawFronds(state, shape);
}

// Follows the same steps as the branches with the frond tables, but the test also turns away
// negative alpha values.
void CSpeedTreeWrapper::DrawFronds(const SDrawState& c_rState, const SShape& c_rShape)
{
    if (!(c_rShape.frondAlpha > 0.0f))
        return;
    PlaceTree(c_rState.position);
    STATEMANAGER.SetRenderState(D3DRS_ALPHAREF, DWORD(c_rShape.frondAlpha));
    const int iLevel = c_rShape.frondLevel;
    if (iLevel < 0 || size_t(iLevel) >= m_pShared->frondStripLengths.size())
        return;
    DrawStrip(m_pShared->frondVertexCount, m_pShared->frondIndexCount, m_pShared->frondStripLengths[size_t(iLevel)]);
}

namespace
{
// Every leaf's corners are the first leaf's (one rocking group): false when any leaf has others of its own.
bool SharedLeafCorners(const CSpeedTreeRT::SGeometry::SLeaf& c_rSet, unsigned uCount)
{
    const float* const* c_ppCorners = c_rSet.m_pLeafMapCoords;
    for (unsigned leaf = 1; leaf < uCount; ++leaf)
        if (c_ppCorners[leaf] != c_ppCorners[0])
            return false;
    return true;
}

// Packs four corners of four floats into twelve floats, dropping the fourth of each: corner 2 is
// read from 8 to 10 and stored at 6 to 8.
void CopyCorners(const float* c_pfCorners, std::array<float, 12>& rOut)
{
    for (size_t k = 0; k < 4; ++k)
        std::copy_n(&c_pfCorners[k * 4], 3, &rOut[k * 3]);
}
} // namespace

// Tells whether the buffer already holds these leaf positions, which saves a lock and a full
// rewrite. Centres are compared by address and corners by value, as rocking changes the corners.
// No leaves, or leaves with differing corners, never count as current.
bool CSpeedTreeWrapper::IsLeafWriteCurrent(const SShared::SLeafWrite& c_rWrite,
                                           const CSpeedTreeRT::SGeometry::SLeaf& c_rSet, unsigned uCount)
{
    if (uCount == 0 || c_rWrite.count != uCount || c_rWrite.centers != c_rSet.m_pCenterCoords ||
        !SharedLeafCorners(c_rSet, uCount))
        return false;
    std::array<float, 12> corners;
    CopyCorners(c_rSet.m_pLeafMapCoords[0], corners);
    return corners == c_rWrite.corners;
}

// Writes centre plus corner for six vertices per leaf and touches x, y and z alone, so the colours
// and texture coordinates from BuildLeaves must survive the lock. uCount must not exceed the leaf
// capacity.
bool CSpeedTreeWrapper::WriteLeaves(CGraphicVertexBuffer& rBuffer, SShared::SLeafWrite& rWrite,
                                    const CSpeedTreeRT::SGeometry::SLeaf& c_rSet, unsigned uCount)
{
    // Cleared before anything can fail: after a failed lock or with differing corners the record
    // stays empty, and the next draw writes again rather than trusting old contents.
    rWrite = {};
    void* pv = nullptr;
    if (!rBuffer.Lock(&pv))
        return false;
    auto* pVertices = static_cast<SLeafVertex*>(pv);
    for (unsigned leaf = 0; leaf < uCount; ++leaf)
    {
        const float* c_pfCenter = &c_rSet.m_pCenterCoords[leaf * 3];
        const float* c_pfCorners = c_rSet.m_pLeafMapCoords[leaf];
        for (int k = 0; k < 6; ++k)
        {
            SLeafVertex& rVertex = pVertices[leaf * 6 + unsigned(k)];
            // Corners are four floats apart, so corner 3 starts at 12; the fourth float is not
            // part of the position.
            const float* c_pfCorner = &c_pfCorners[c_aiLeafCorners[k] * 4];
            rVertex.x = c_pfCenter[0] + c_pfCorner[0];
            rVertex.y = c_pfCenter[1] + c_pfCorner[1];
            rVertex.z = c_pfCenter[2] + c_pfCorner[2];
        }
    }
    rBuffer.Unlock();
    if (uCount > 0 && SharedLeafCorners(c_rSet, uCount))
    {
        rWrite.centers = c_rSet.m_pCenterCoords;
        rWrite.count = uCount;
        CopyCorners(c_rSet.m_pLeafMapCoords[0], rWrite.corners);
    }
    return true;
}

void CSpeedTreeWrapper::DrawLeaves()
{
    if (!m_pShared)
        return;
    SDrawState state;
    ReadDrawState(state, nullptr, CSpeedTreeRT::SpeedTree_LeafGeometry);
    DrawLeaves(state, nullptr);
}

// First brings the buffers of both leaf sets up to date, then places the tree and draws them.
// pHeld carries the knowledge of what the buffers hold from tree to tree within a pass; it is null
// for a tree drawn singly, which then relies on the write records.
void CSpeedTreeWrapper::DrawLeaves(const SDrawState& c_rState, SLeafSource* pHeld)
{
    unsigned auDrawn[2] = {};
    for (size_t s = 0; s < 2; ++s)
    {
        const CSpeedTreeRT::SGeometry::SLeaf& c_rSet = c_rState.leaves[s];
        const int iLevel = c_rSet.m_nDiscreteLodLevel;
        if (!c_rSet.m_bIsActive || iLevel < 0 || iLevel >= int(m_pShared->leafVertexBuffers.size()))
            continue;
        CGraphicVertexBuffer& rBuffer = *m_pShared->leafVertexBuffers[size_t(iLevel)];
        if (rBuffer.IsEmpty())
            continue;
        if (c_rSet.m_usLeafCount > c_uMaxLeavesPerDraw)
            return;
        // A level never writes past the buffer sized for the first level's leaves.
        const unsigned uCount = std::min<unsigned>(c_rSet.m_usLeafCount, m_pShared->leafCapacity);
        const SLeafSource source{c_rSet.m_pLeafMapCoords, c_rSet.m_pCenterCoords, uCount};
        SShared::SLeafWrite& rWrite = m_pShared->leafWrites[size_t(iLevel)];
        if (!pHeld || pHeld[iLevel] != source)
        {
            const bool isHeld =
                IsLeafWriteCurrent(rWrite, c_rSet, uCount) || WriteLeaves(rBuffer, rWrite, c_rSet, uCount);
            // After a failed write the entry is emptied, so the next tree with the same source
            // does not take the buffer for filled.
            if (pHeld)
                pHeld[iLevel] = isHeld ? source : SLeafSource{};
            if (!isHeld)
                continue;
        }
        auDrawn[s] = uCount;
    }
    PlaceTree(c_rState.position);
    CStateManager& rState = STATEMANAGER;
    for (size_t s = 0; s < 2; ++s)
    {
        const CSpeedTreeRT::SGeometry::SLeaf& c_rSet = c_rState.leaves[s];
        if (c_rSet.m_nDiscreteLodLevel < 0 || !c_rSet.m_bIsActive || auDrawn[s] == 0)
            continue;
        rState.SetStreamSource(0,
                               m_pShared->leafVertexBuffers[size_t(c_rSet.m_nDiscreteLodLevel)]->GetD3DVertexBuffer(),
                               sizeof(SLeafVertex));
        rState.SetRenderState(D3DRS_ALPHAREF, DWORD(c_rSet.m_fAlphaTestValue));
        // Two triangles per leaf: 100 leaves draw 200 triangles from 600 vertices. The count is
        // the one clamped above and not the set's own.
        rState.DrawPrimitive(D3DPT_TRIANGLELIST, 0, auDrawn[s] * 2);
    }
}

void CSpeedTreeWrapper::DrawBillboards()
{
    if (!m_pShared)
        return;
    SDrawState state;
    SShape shape;
    ReadDrawState(state, &shape, CSpeedTreeRT::SpeedTree_BillboardGeometry);
    DrawBillboards(state, shape);
}

// Draws up to two billboards as quads from local memory. It replaces the vertex shader with a
// fixed vertex format, so a caller must set the tree shader again before drawing branches or
// leaves.
void CSpeedTreeWrapper::DrawBillboards(const SDrawState& c_rState, const SShape& c_rShape)
{
    CStateManager& rState = STATEMANAGER;
    if (!m_pShared->compositeTexture.IsEmpty())
        rState.SetTexture(0, TextureOf(m_pShared->compositeTexture));
    // A tree close enough for its full geometry has no billboard: nothing to place.
    if (!c_rShape.billboards[0].m_bIsActive && !c_rShape.billboards[1].m_bIsActive)
        return;
    PlaceTree(c_rState.position);
    for (const CSpeedTreeRT::SGeometry::SBillboard& c_rBoard : c_rShape.billboards)
    {
        if (!c_rBoard.m_bIsActive)
            continue;
        float afVertices[4][5];
        for (int k = 0; k < 4; ++k)
        {
            std::copy_n(&c_rBoard.m_pCoords[k * 3], 3, afVertices[k]);
            std::copy_n(&c_rBoard.m_pTexCoords[k * 2], 2, afVertices[k] + 3);
        }
        rState.SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
        rState.SetRenderState(D3DRS_ALPHAREF, DWORD(c_rBoard.m_fAlphaTestValue));
        // A fan of four vertices makes the two triangles. The stride of 20 bytes is five floats:
        // three for the position and two for the texture.
        rState.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, afVertices, 20);
    }
}

void CSpeedTreeWrapper::OnRender()
{
    RenderAlone(false);
}

void CSpeedTreeWrapper::OnRenderPCBlocker()
{
    RenderAlone(true);
}

// Draws this one tree at full detail, outside the forest's passes, and puts back the states it
// saved. The order matters: the branch shader serves branches and fronds, the leaf shader the
// leaves, and the billboards come last because they replace the shader.
void CSpeedTreeWrapper::RenderAlone(bool isPCBlocker)
{
    CSpeedTreeForestDirectX8* pForest = CSpeedTreeForestDirectX8::InstancePtr();
    if (!pForest || !m_pShared)
        return;
    // The forest takes seconds: 2500 milliseconds become 2.5.
    pForest->SetTime(float(GetRunningMSec()) / 1000.0f);
    m_pSpeedTree->SetLodLevel(1.0f);
    pForest->SetupCamera();
    CStateManager& rState = STATEMANAGER;
    rState.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rState.SaveTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    rState.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rState.SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    rState.SaveTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    rState.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    if (isPCBlocker)
    {
        // Stage 1 holds the see-through mask: it takes the alpha only. Its colour stays the caller's (the colour so
        // far); taken from the texture, the whole tree would be drawn in the mask's colour (white without one).
        for (const D3DTEXTURESTAGESTATETYPE eType : {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLOROP})
            rState.SaveTextureStageState(1, eType, rState.GetTextureStageState(1, eType));
        rState.SaveTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        rState.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    }
    else
    {
        rState.SaveTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        rState.SaveTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        rState.SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        // Saves the value already set, which changes nothing now but gives the common restore
        // below a matching save in both cases. The alpha blending state is handled the same way.
        rState.SaveTextureStageState(1, D3DTSS_ALPHAOP, rState.GetTextureStageState(1, D3DTSS_ALPHAOP));
        rState.SaveRenderState(D3DRS_ALPHABLENDENABLE, rState.GetRenderState(D3DRS_ALPHABLENDENABLE));
    }
    rState.SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    rState.SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    rState.SaveRenderState(D3DRS_LIGHTING, FALSE);
    rState.SaveRenderState(D3DRS_COLORVERTEX, TRUE);
    rState.SaveRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // With this function a pixel is kept when its alpha is above the reference value that each
    // draw method sets.
    rState.SaveRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    rState.SaveRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    rState.SaveRenderState(D3DRS_FOGENABLE, FALSE);

    rState.SetVertexShader(pForest->GetBranchVertexFormat());
    // The bind methods would set or clear the texture of stage 1 and so lose the mask, so the
    // blocker binds stage 0 and the buffers by hand, here and for the fronds.
    if (isPCBlocker)
    {
        rState.SetTexture(0, TextureOf(m_pShared->branchTexture));
        if (m_pShared->branchVertexCount != 0 && !m_pShared->branchVertexBuffer.IsEmpty())
        {
            rState.SetStreamSource(0, m_pShared->branchVertexBuffer.GetD3DVertexBuffer(), sizeof(SBranchVertex));
            rState.SetIndices(m_pShared->branchIndexBuffer.GetD3DIndexBuffer(), 0);
        }
    }
    else
        BindBranchState();
    DrawBranches();
    rState.SetTexture(0, TextureOf(m_pShared->compositeTexture));
    // From here on both sides are drawn, since fronds, leaves and billboards are flat and would
    // vanish from behind.
    rState.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (isPCBlocker)
    {
        if (m_pShared->frondVertexCount != 0 && !m_pShared->frondVertexBuffer.IsEmpty())
        {
            rState.SetStreamSource(0, m_pShared->frondVertexBuffer.GetD3DVertexBuffer(), sizeof(SBranchVertex));
            rState.SetIndices(m_pShared->frondIndexBuffer.GetD3DIndexBuffer(), 0);
        }
    }
    else
        BindFrondState();
    DrawFronds();
    rState.SetVertexShader(pForest->GetLeafVertexFormat());
    if (!isPCBlocker)
        BindLeafState();
    DrawLeaves();
    rState.SetRenderState(D3DRS_LIGHTING, FALSE);
    // Billboard vertices carry no colour, unlike those of branches and leaves, so vertex colours
    // are switched off for them.
    rState.SetRenderState(D3DRS_COLORVERTEX, FALSE);
    DrawBillboards();

    // This list and the two after it must match the saves above; a state added there needs its
    // restore here.
    for (const D3DRENDERSTATETYPE eType : {D3DRS_LIGHTING, D3DRS_COLORVERTEX, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC,
                                           D3DRS_CULLMODE, D3DRS_FOGENABLE, D3DRS_ALPHABLENDENABLE})
        rState.RestoreRenderState(eType);
    for (const D3DTEXTURESTAGESTATETYPE eType :
         {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLOROP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_ALPHAOP})
        rState.RestoreTextureStageState(0, eType);
    for (const D3DTEXTURESTAGESTATETYPE eType :
         {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLOROP, D3DTSS_ALPHAOP, D3DTSS_ADDRESSU, D3DTSS_ADDRESSV})
        rState.RestoreTextureStageState(1, eType);
    // Comes after the restore, which would otherwise overwrite it: the blocker leaves stage 1
    // taking its alpha from the first argument.
    if (isPCBlocker)
        rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}
