// The objects of an area: buildings and effects made from their properties, collision data, the per-kind lists, and
// their removal.
#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"
#include "foundation/log/Debug.h"
#include "graphics/attribute/AttributeInstance.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"
#include "models/thing/GraphicThing.h"
#include "models/thing/GraphicThingInstance.h"
#include "world/area/Area.h"
#include "world/area/AreaKinds.h"

#include <algorithm>
#include <cstdio>
#include <functional>

// The building type is set here only after the model file is loaded and known not to be empty, and
// the thing instance follows at once. __BuildObjectLists relies on this pairing when it uses
// pThingInstance of a building without a null test.
void CArea::SetBuilding(SObjectInstance* pObjectInstance, const SObjectData* c_pData, CProperty* pProperty)
{
    SBuildingData data;
    if (!PropertyBuildingStringToData(pProperty, &data))
        return;
    CResourceManager* pResourceManager = CResourceManager::InstancePtr();
    if (!pResourceManager)
        return;
    auto* pThing = dynamic_cast<CGraphicThing*>(pResourceManager->GetResourcePointer(data.strFileName.c_str()));
    if (!pThing)
        return;
    // This reference is held until the end of the function, so every way out below this line has
    // to release it exactly once.
    pThing->AddReference();
    if (pThing->IsEmpty())
    {
        pThing->Release();
        return;
    }
    const int iModelCount = pThing->GetModelCount();
    const int iMotionCount = pThing->GetMotionCount();
    pObjectInstance->dwType = PROPERTY_TYPE_BUILDING;
    CGraphicThingInstance* pInstance = CGraphicThingInstance::New();
    pObjectInstance->pThingInstance = pInstance;
    pInstance->Initialize();
    // Room for the models and their instances is reserved before anything is registered or bound
    // to a slot.
    pInstance->ReserveModelThing(iModelCount);
    pInstance->ReserveModelInstance(iModelCount);
    pInstance->RegisterModelThing(0, pThing);
    // Id 0 means no portal, and each id keeps its slot: ids 0, 7, 0 set only slot 1, to 7.
    for (UINT i = 0; i < PORTAL_ID_MAX_NUM; ++i)
        if (c_pData->abyPortalID[i] != 0)
            pInstance->SetPortal(i, c_pData->abyPortalID[i]);

    // Levels of detail: "a.gr2" has "a_lod_01.gr2" ... "a_lod_03.gr2"; the first gap ends them.
    const std::string& c_rFileName = data.strFileName;
    // The text after the last dot is cut off, so "house.gr2" gives the base "house"; a name
    // without a dot is used whole.
    const size_t uDot = c_rFileName.rfind('.');
    const std::string strBase = uDot == std::string::npos ? c_rFileName : c_rFileName.substr(0, uDot);
    for (int i = 1; i <= 3; ++i)
    {
        char szSuffix[32];
        std::snprintf(szSuffix, sizeof(szSuffix), "_lod_%.2d.gr2", i);
        const std::string strLODFileName = strBase + szSuffix;
        // Leaving the loop rather than skipping keeps the levels contiguous: with files 01 and 03
        // present but not 02, only 01 is registered.
        if (!ResourceCreateFileExists(strLODFileName.c_str()))
            break;
        auto* pLODThing = dynamic_cast<CGraphicThing*>(pResourceManager->GetResourcePointer(strLODFileName.c_str()));
        if (!pLODThing)
            break;
        pInstance->RegisterLODThing(0, pLODThing);
    }
    // Model j of the file goes to instance j, so this runs as often as there are reserved
    // instances.
    for (int j = 0; j < iModelCount; ++j)
        pInstance->SetModelInstance(j, 0, j, -1);
    // Motions come from the same file as the models. A building registered here is one that
    // __BuildObjectLists can later find through HasMotionThings.
    if (iMotionCount > 0)
        pInstance->RegisterMotionThing(0, pThing);

    // The height bias is added to z only: z 100 with a bias of 20 stands at 120.
    pInstance->SetPosition(c_pData->Position.x, c_pData->Position.y, c_pData->Position.z + c_pData->m_fHeightBias);
    pInstance->SetRotation(c_pData->m_fYaw, c_pData->m_fPitch, c_pData->m_fRoll);
    pInstance->RegisterBoundingSphere();
    // This must follow the placement and the assignment of pThingInstance, because the fallback
    // collision box is made from the instance's bounding box and its yaw, pitch and roll.
    __LoadAttribute(pObjectInstance, data.strAttributeDataFileName.c_str());
    pThing->Release();
}

// The object counts as an effect as soon as its property is read, even if no instance can be made
// afterwards. What ties it to a running effect is dwEffectInstanceIndex, which is written only at
// the very end.
void CArea::SetEffect(SObjectInstance* pObjectInstance, const SObjectData* c_pData, CProperty* pProperty)
{
    SEffectData data;
    if (!PropertyEffectStringToData(pProperty, &data))
        return;
    pObjectInstance->dwType = PROPERTY_TYPE_EFFECT;
    CEffectManager* pEffectManager = CEffectManager::InstancePtr();
    const DWORD dwCRC = CEffectManager::GetEffectKey(data.strFileName.c_str());
    pObjectInstance->dwEffectID = dwCRC;
    CEffectData* pEffectData = nullptr;
    // RegisterEffect is reached only when the manager does not know the key yet, so further
    // placements of a registered effect reuse its data.
    if (!pEffectManager || (!pEffectManager->GetEffectData(dwCRC, &pEffectData) &&
                            !pEffectManager->RegisterEffect(data.strFileName.c_str())))
    {
        pObjectInstance->dwEffectID = DWORD(-1);
        TraceError("CArea::SetEffect effect register error %s\n", data.strFileName.c_str());
        return;
    }
    CEffectInstance* pEffectInstance = nullptr;
    pEffectManager->CreateEffectInstanceByCRC(dwCRC, &pEffectInstance);
    // Without an instance the key stays −1: a kept key would name the next effect's entry.
    if (!pEffectInstance)
        return;
    D3DXMATRIX mat;
    // The angles are stored in degrees and D3DX wants radians: 90 * 0.017453292 is about 1.5708.
    D3DXMatrixRotationYawPitchRoll(&mat, c_pData->m_fYaw * 0.017453292f, c_pData->m_fPitch * 0.017453292f,
                                   c_pData->m_fRoll * 0.017453292f);
    // In Direct3D's row-vector layout the fourth row is the translation. It is filled in after the
    // rotation call, which writes the whole matrix.
    mat._41 = c_pData->Position.x;
    mat._42 = c_pData->Position.y;
    mat._43 = c_pData->Position.z + c_pData->m_fHeightBias;
    pEffectInstance->SetGlobalMatrix(mat);
    // Effects end only in Render, never during a load: the count of filed effects is a free key.
    const int iKey = int(m_EffectInstanceMap.size());
    m_EffectInstanceMap.emplace(iKey, pEffectInstance);
    // The object remembers the key, not the pointer, so it can find out later whether the effect
    // is still running. With effects 0, 1 and 2 filed, this one gets 3.
    pObjectInstance->dwEffectInstanceIndex = DWORD(iKey);
}

// Gives the object its collision and height data from an attribute file. If the file does not
// exist, a building outside the dungeon folders gets one box around its bounds instead. An
// attribute instance with neither collision nor height data is dropped, so a non-null
// pAttributeInstance has something to apply.
void CArea::__LoadAttribute(SObjectInstance* pObjectInstance, const char* c_szAttributeFileName)
{
    CResourceManager* pResourceManager = CResourceManager::InstancePtr();
    if (!pResourceManager)
        return;
    // The file's existence is asked separately because a non-null resource does not prove there is
    // a file; the fallback below depends on telling the two apart.
    const bool isFileExist = ResourceCreateFileExists(c_szAttributeFileName);
    auto* pAttributeData = dynamic_cast<CAttributeData*>(pResourceManager->GetResourcePointer(c_szAttributeFileName));
    if (!pAttributeData)
        return;
    CAttributeInstance* pAttributeInstance = CAttributeInstance::New();
    pAttributeInstance->Clear();
    pAttributeInstance->SetObjectPointer(pAttributeData);

    // The folder test below is done on a lower-cased copy, so "Dungeon" matches too. Only A to Z
    // change; other bytes, such as those of multi-byte names, stay as they are.
    std::string strLower = c_szAttributeFileName;
    std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    const bool isDungeon =
        strLower.find("/dungeon/") != std::string::npos || strLower.find("\\dungeon\\") != std::string::npos;
    // The box is added to the attribute resource itself, not to this instance. Once it is there
    // the collision list is no longer empty, so a later object using the same resource does not
    // add a second one.
    if (!isFileExist && pAttributeData->GetCollisionDataVector()->empty() && !isDungeon &&
        pObjectInstance->pThingInstance)
    {
        CGraphicThingInstance* pThing = pObjectInstance->pThingInstance;
        D3DXVECTOR3 v3Min, v3Max;
        pThing->GetBoundingAABB(v3Min, v3Max);
        SStaticCollisionRecord record;
        record.dwType = COLLISION_TYPE_OBB;
        std::snprintf(record.szName, sizeof(record.szName), "%s", "DummyCollisionOBB");
        // Position is the centre of the bounds and the dimensions are half extents: bounds from
        // (0, 0, 0) to (200, 100, 300) give centre (100, 50, 150) and dimensions 100, 50 and 150.
        record.v3Position = (v3Min + v3Max) * 0.5f;
        const D3DXVECTOR3 v3Half = (v3Max - v3Min) * 0.5f;
        record.fDimensions[0] = v3Half.x;
        record.fDimensions[1] = v3Half.y;
        record.fDimensions[2] = v3Half.z;
        // Degree numbers as given: an oriented box takes its orientation from the world matrix.
        D3DXQuaternionRotationYawPitchRoll(&record.quatRotation, pThing->GetYaw(), pThing->GetPitch(),
                                           pThing->GetRoll());
        pAttributeData->AddCollisionData(record);
    }
    // Tested after the fallback, so a box added just above counts as collision data and keeps the
    // instance.
    if (pAttributeData->GetCollisionDataVector()->empty() && pAttributeData->GetHeightDataCount() == 0)
    {
        CAttributeInstance::Delete(pAttributeInstance);
        return;
    }
    // From here the object owns the attribute instance, and __DeleteObjectInstance returns it.
    pObjectInstance->pAttributeInstance = pAttributeInstance;
}

namespace
{

// Hands an object its collision shapes and its height data. An object without attributes is left
// as it is.
void ApplyAttribute(CGraphicObjectInstance* pObject, CAttributeInstance* pAttributeInstance)
{
    if (!pAttributeInstance)
        return;
    pObject->UpdateCollisionData(pAttributeInstance->GetObjectPointer()->GetCollisionDataVector());
    // The attribute instance takes over the object's current transform before it is handed on for
    // heights, so the object must already be in its final place.
    pAttributeInstance->UpdateTransform(pObject->GetTransform());
    pObject->UpdateHeightInstance(pAttributeInstance);
}

} // namespace

// Readies every object for use and sorts it into the list of its kind. The lists hold borrowed
// pointers, owned by the object instances. Because they are emptied first, a repeated call makes
// no duplicate entries.
void CArea::__BuildObjectLists()
{
    m_ThingInstanceVector.clear();
    m_AniThingInstanceVector.clear();
    m_DungeonBlockVector.clear();
    m_AmbienceInstanceVector.clear();
    for (SObjectInstance* pObjectInstance : m_ObjectInstanceVector)
    {
        switch (pObjectInstance->dwType)
        {
        case PROPERTY_TYPE_TREE:
            areakinds::PrepareTree(pObjectInstance->pTree);
            break;
        case PROPERTY_TYPE_BUILDING:
        {
            CGraphicThingInstance* pThing = pObjectInstance->pThingInstance;
            // The instance is updated, transformed and deformed before its bounding sphere is
            // computed, and the attributes come last because they copy the transform.
            pThing->Update();
            pThing->Transform();
            pThing->Show();
            pThing->DeformAll();
            m_ThingInstanceVector.push_back(pThing);
            pThing->CalculateBoundingSphere();
            pThing->UpdateBoundingSphere();
            // An animated building stands in both lists, so work done over both would touch it
            // twice.
            if (pThing->HasMotionThings())
            {
                m_AniThingInstanceVector.push_back(pThing);
                pThing->SetMotion(0, 0.0f, 0, 1.0f);
            }
            ApplyAttribute(pThing, pObjectInstance->pAttributeInstance);
            break;
        }
        case PROPERTY_TYPE_AMBIENCE:
            m_AmbienceInstanceVector.push_back(pObjectInstance->pAmbienceInstance);
            break;
        case PROPERTY_TYPE_DUNGEON_BLOCK:
            // A block that yields no world object is left out of the list and gets no collision
            // data.
            if (CGraphicObjectInstance* pBlock = areakinds::PrepareDungeonBlock(pObjectInstance->pDungeonBlock))
            {
                m_DungeonBlockVector.push_back(pObjectInstance->pDungeonBlock);
                ApplyAttribute(pBlock, pObjectInstance->pAttributeInstance);
            }
            break;
        // Effects end up here: they are kept in m_EffectInstanceMap and need no list.
        default:
            break;
        }
    }
}

// Frees everything one object owns, then the record itself. The per-kind lists are not touched, so
// their pointers to this object are stale until Clear or __BuildObjectLists empties them.
void CArea::__DeleteObjectInstance(SObjectInstance* pObjectInstance)
{
    if (pObjectInstance->dwEffectInstanceIndex != DWORD(-1))
    {
        // A miss is normal: Render removes effects that have run out, while the object still holds
        // the old key.
        const auto it = m_EffectInstanceMap.find(int(pObjectInstance->dwEffectInstanceIndex));
        if (it != m_EffectInstanceMap.end())
        {
            CEffectInstance* pEffectInstance = it->second;
            // Taken out of the map before deletion, so that the final sweep in Clear cannot delete
            // it a second time.
            m_EffectInstanceMap.erase(it);
            if (CEffectManager* pEffectManager = CEffectManager::InstancePtr())
                pEffectManager->DeleteEffectInstance(pEffectInstance);
        }
        pObjectInstance->dwEffectInstanceIndex = DWORD(-1);
    }
    if (pObjectInstance->pAttributeInstance)
        CAttributeInstance::Delete(pObjectInstance->pAttributeInstance);
    if (pObjectInstance->pTree)
        areakinds::DeleteTree(pObjectInstance->pTree);
    if (pObjectInstance->pThingInstance)
        CGraphicThingInstance::Delete(pObjectInstance->pThingInstance);
    if (SAmbienceInstance* pAmbience = pObjectInstance->pAmbienceInstance)
    {
        // A looping sound has no other owner: it would play on after its area is gone.
        if (pAmbience->iPlaySoundIndex != -1 && pAmbience->Updater == &SAmbienceInstance::UpdateLoop)
            AmbienceBackend().StopSound3D(pAmbience->iPlaySoundIndex);
        pAmbience->iPlaySoundIndex = -1;
        ms_AmbienceInstancePool.Free(pAmbience);
    }
    if (pObjectInstance->pDungeonBlock)
        areakinds::DeleteDungeonBlock(pObjectInstance->pDungeonBlock);
    // The pointers just freed are wiped before the record goes back to its pool.
    pObjectInstance->Clear();
    ms_ObjectInstancePool.Free(pObjectInstance);
}

// Objects go first, each taking its own effect out of the map. The lists are emptied afterwards,
// since they only borrow from those objects.
void CArea::Clear()
{
    for (SObjectInstance* pObjectInstance : m_ObjectInstanceVector)
        if (pObjectInstance)
            __DeleteObjectInstance(pObjectInstance);
    m_ObjectInstanceVector.clear();
    m_ObjectDataVector.clear();
    m_ThingInstanceVector.clear();
    m_AniThingInstanceVector.clear();
    m_DungeonBlockVector.clear();
    m_AmbienceInstanceVector.clear();
    // Whatever is still in the map belongs to no remaining object and is deleted here.
    if (CEffectManager* pEffectManager = CEffectManager::InstancePtr())
        for (const auto& [iKey, pEffectInstance] : m_EffectInstanceMap)
            pEffectManager->DeleteEffectInstance(pEffectInstance);
    m_EffectInstanceMap.clear();
    m_kSet_iShowingPortalID.clear();
    m_bPortalEnable = false;
}

// Advances the effects, removes the finished ones and draws the rest. Time moves on with each
// call, so calling it twice in a frame would update every effect twice.
void CArea::Render()
{
    for (auto it = m_EffectInstanceMap.begin(); it != m_EffectInstanceMap.end();)
    {
        CEffectInstance* pEffectInstance = it->second;
        pEffectInstance->Update();
        if (pEffectInstance->IsAlive())
        {
            ++it;
            continue;
        }
        // erase returns the next valid iterator. The instance pointer was copied beforehand, so it
        // can still be given back after its entry is gone.
        it = m_EffectInstanceMap.erase(it);
        if (CEffectManager* pEffectManager = CEffectManager::InstancePtr())
            pEffectManager->DeleteEffectInstance(pEffectInstance);
    }
    if (CStateManager* pStateManager = CStateManager::InstancePtr())
    {
        pStateManager->SetTexture(0, nullptr);
        pStateManager->SetTexture(1, nullptr);
    }
    std::vector<CEffectInstance*> sorted;
    for (const auto& [iKey, pEffectInstance] : m_EffectInstanceMap)
        sorted.push_back(pEffectInstance);
    // Instances sharing the same effect data are drawn one after another, and the stable sort
    // keeps key order among them. std::less gives unrelated pointers a well-defined order, which a
    // plain < does not promise.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CEffectInstance* a, const CEffectInstance* b)
                     { return std::less<const CEffectData*>()(a->GetEffectDataPointer(), b->GetEffectDataPointer()); });
    for (CEffectInstance* pEffectInstance : sorted)
        pEffectInstance->Render();
}

void CArea::RenderCollision()
{
    CStateManager* pStateManager = CStateManager::InstancePtr();
    if (!pStateManager)
        return;
    CStateManager& rState = *pStateManager;
    rState.SetTexture(0, nullptr);
    rState.SetTexture(1, nullptr);
    // These two states are saved and must be restored in pairs at the end; leaving in between
    // would unbalance the state manager.
    rState.SaveRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    rState.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    rState.SetRenderState(D3DRS_LIGHTING, FALSE);
    rState.SetRenderState(D3DRS_TEXTUREFACTOR, 0xff000000);
    rState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    rState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Skips null and hidden objects, so the loop below can offer all three kinds for every record
    // without looking at its type.
    const auto draw = [](const CGraphicObjectInstance* pObject)
    {
        if (!pObject || !pObject->IsShow())
            return;
        for (DWORD i = 0; i < pObject->GetCollisionInstanceCount(); ++i)
            if (const CBaseCollisionInstance* pCollision = pObject->GetCollisionInstanceData(i))
                pCollision->Render(D3DFILLMODE(3));
    };
    for (const SObjectInstance* pObjectInstance : m_ObjectInstanceVector)
    {
        draw(areakinds::AsObject(pObjectInstance->pTree));
        draw(pObjectInstance->pThingInstance);
        draw(areakinds::AsObject(pObjectInstance->pDungeonBlock));
    }
    rState.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    rState.RestoreRenderState(D3DRS_CULLMODE);
    // Lighting is switched on outright here, whatever it was before the call.
    rState.SetRenderState(D3DRS_LIGHTING, TRUE);
}
