// Trees and dungeon blocks of an area.
#include "world/area/AreaKinds.h"

#include "graphics/attribute/AttributeInstance.h"
#include "graphics/state/StateManager.h"
#include "world/area/Area.h"
#include "world/dungeon/DungeonBlock.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

namespace
{
// SetDungeonBlock takes blocks from here and DeleteDungeonBlock gives them back.
CDynamicPool<CDungeonBlock> g_DungeonBlockPool;
} // namespace

void CArea::SetTree(SObjectInstance* pObjectInstance, const SObjectData* c_pData, CProperty* pProperty)
{
    const char* c_szTreeName = nullptr;
    // Without a tree file or a forest, the object keeps its default type and a null tree.
    if (!pProperty->GetString("TreeFile", &c_szTreeName))
        return;
    CSpeedTreeForestDirectX8* pForest = CSpeedTreeForestDirectX8::InstancePtr();
    if (!pForest)
        return;
    // Trees take no rotation and no portal ids.
    pObjectInstance->pTree =
        pForest->CreateInstance(c_pData->Position.x, c_pData->Position.y, c_pData->Position.z + c_pData->m_fHeightBias,
                                c_pData->dwCRC, c_szTreeName);
    pObjectInstance->dwType = PROPERTY_TYPE_TREE;
}

void CArea::SetDungeonBlock(SObjectInstance* pObjectInstance, const SObjectData* c_pData, CProperty* pProperty)
{
    SDungeonBlockData data;
    if (!PropertyDungeonBlockStringToData(pProperty, &data))
        return;
    pObjectInstance->dwType = PROPERTY_TYPE_DUNGEON_BLOCK;
    CDungeonBlock* pBlock = g_DungeonBlockPool.Alloc();
    pObjectInstance->pDungeonBlock = pBlock;
    // The block is loaded, placed and updated before its bounding sphere is built, and the sphere
    // is built before it is registered.
    pBlock->Load(data.strFileName.c_str());
    pBlock->SetPosition(c_pData->Position.x, c_pData->Position.y, c_pData->Position.z + c_pData->m_fHeightBias);
    pBlock->SetRotation(c_pData->m_fYaw, c_pData->m_fPitch, c_pData->m_fRoll);
    pBlock->Update();
    pBlock->BuildBoundingSphere();
    pBlock->RegisterBoundingSphere();
    // A zero skips only its own slot here: ids 3, 0, 5 set portal 0 to 3 and portal 2 to 5.
    for (UINT i = 0; i < PORTAL_ID_MAX_NUM; ++i)
        if (c_pData->abyPortalID[i] != 0)
            pBlock->SetPortal(i, c_pData->abyPortalID[i]);
    __LoadAttribute(pObjectInstance, data.strAttributeDataFileName.c_str());
}

// Draws the blocks that RefreshPortal listed. Stage 0 passes its texture through and stage 1
// multiplies its own texture onto that, so 0.8 and 0.5 give 0.4. Nothing is drawn without a state
// manager.
void CArea::RenderDungeon()
{
    CStateManager* pStateManager = CStateManager::InstancePtr();
    if (!pStateManager)
        return;
    CStateManager& rState = *pStateManager;
    rState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    rState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    rState.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rState.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    for (CDungeonBlock* pBlock : m_DungeonBlockVector)
        pBlock->Render();
    // Stage 1 is switched off again so that later drawing isn't multiplied by a second texture.
    // Stage 0 keeps the settings made above.
    rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void CArea::__DestroyKindPools()
{
    g_DungeonBlockPool.Destroy();
}

namespace areakinds
{

void PrepareTree(CSpeedTreeWrapper* pTree)
{
    if (!pTree)
        return;
    pTree->UpdateBoundingSphere();
    // The tree supplies its own collision objects.
    pTree->UpdateCollisionData(nullptr);
}

// The tree must not be null. It is cleared first, while it still belongs to the forest; if the
// forest is already gone, clearing is all that happens.
void DeleteTree(CSpeedTreeWrapper* pTree)
{
    pTree->Clear();
    if (CSpeedTreeForestDirectX8* pForest = CSpeedTreeForestDirectX8::InstancePtr())
        pForest->DeleteInstance(pTree);
}

// Brings the block's state, deformation and bounding sphere up to date in that order, then returns
// the same block as its base type. A null block gives null.
CGraphicObjectInstance* PrepareDungeonBlock(CDungeonBlock* pBlock)
{
    if (!pBlock)
        return nullptr;
    pBlock->Update();
    pBlock->Deform();
    pBlock->UpdateBoundingSphere();
    return pBlock;
}

void DeleteDungeonBlock(CDungeonBlock* pBlock)
{
    // The pool hands instances out again as they were left, so the block is emptied before it goes
    // back. The pointer must not be null.
    pBlock->Clear();
    g_DungeonBlockPool.Free(pBlock);
}

// Converting to the base class needs the full class definition, so callers that have only a
// forward declaration go through this function. A null pointer stays null.
const CGraphicObjectInstance* AsObject(const CSpeedTreeWrapper* pTree)
{
    return pTree;
}

const CGraphicObjectInstance* AsObject(const CDungeonBlock* pBlock)
{
    return pBlock;
}

} // namespace areakinds
