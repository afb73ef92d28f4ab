/*
 * Turns a sector's two text files into placed objects and keeps the lists that the per-frame calls
 * walk. Loading appends the placements of both files to one vector, sorts it, and gives each
 * placement a pooled instance at the same index, filled in according to its property type.
 * RefreshPortal then picks which buildings and dungeon blocks are listed, and updating and
 * collecting for rendering work on those lists rather than on the instances. The pools are shared
 * by all areas, so an area has to be cleared before its own slot is given back.
 */
#include "world/area/Area.h"

#include "foundation/log/Debug.h"
#include "graphics/attribute/AttributeInstance.h"
#include "models/thing/GraphicThingInstance.h"
#include "world/area/AreaText.h"
#include "world/property/PropertyManager.h"

#include <algorithm>
#include <cstdio>

CDynamicPool<CArea> CArea::ms_AreaPool;
CDynamicPool<CArea::SObjectInstance> CArea::ms_ObjectInstancePool;
CDynamicPool<CArea::SAmbienceInstance> CArea::ms_AmbienceInstancePool;

void CArea::SObjectInstance::Clear()
{
    *this = SObjectInstance();
}

CArea::CArea() = default;

CArea::~CArea()
{
    Clear();
}

CArea* CArea::New()
{
    return ms_AreaPool.Alloc();
}

void CArea::Delete(CArea* pArea)
{
    if (!pArea)
        return;
    // Clearing comes before the free, so the objects return to their pools instead of staying with
    // an unused area.
    pArea->Clear();
    ms_AreaPool.Free(pArea);
}

void CArea::DestroySystem()
{
    // Areas first: clearing them returns their objects to the other pools.
    ms_AreaPool.FreeAll();
    // After FreeAll every slot is free, so allocating as many times as the capacity hands out each
    // area once, whether or not it was in use. With a capacity of 4, four areas are taken and
    // cleared.
    for (size_t i = 0; i < ms_AreaPool.GetCapacity(); ++i)
    {
        CArea* pArea = ms_AreaPool.Alloc();
        pArea->Clear();
    }
    ms_AreaPool.Destroy();
    ms_ObjectInstancePool.Destroy();
    ms_AmbienceInstancePool.Destroy();
    CAttributeInstance::DestroySystem();
    // The dungeon block pool is local to another source file, so it can only be destroyed through
    // this call.
    __DestroyKindPools();
}

void CArea::SetCoordinate(WORD wx, WORD wy)
{
    m_wX = wx;
    m_wY = wy;
}

void CArea::GetCoordinate(WORD* pwx, WORD* pwy) const
{
    *pwx = m_wX;
    *pwy = m_wY;
}

bool CArea::Load(const char* c_szPathName)
{
    // Both loaders append to the same vector, so without this a second load would add to the old
    // sector's placements.
    Clear();
    // The file names are joined on directly, so the path must end with its separator. A null path
    // leaves the bare file names.
    const std::string folder = c_szPathName ? c_szPathName : "";
    // The loaders' results are not passed on: a file that fails adds no placements, the other
    // file's objects are still created, and Load returns true.
    __LoadObject((folder + "AreaData.txt").c_str());
    __LoadAmbience((folder + "AreaAmbienceData.txt").c_str());
    __CreateObjectInstances();
    return true;
}

bool CArea::__LoadObject(const char* c_szFileName)
{
    CTokenVectorMap stTokenVectorMap;
    if (!LoadMultipleTextData(c_szFileName, stTokenVectorMap))
    {
        TraceError(" CArea::Load File Load %s ERROR", c_szFileName);
        return false;
    }
    // The marker key and the count key must both be present before any entry is read.
    if (stTokenVectorMap.find("areadatafile") == stTokenVectorMap.end())
    {
        TraceError(" CArea::__LoadObject File Format %s ERROR 1", c_szFileName);
        return false;
    }
    if (stTokenVectorMap.find("objectcount") == stTokenVectorMap.end())
    {
        TraceError(" CArea::__LoadObject File Format %s ERROR 2", c_szFileName);
        return false;
    }
    for (const CTokenVector* pTokens : areatext::EntriesBelowCount(stTokenVectorMap))
    {
        SObjectData data;
        if (!areatext::ReadObjectPlacement(*pTokens, data))
            continue;
        CProperty* pProperty = nullptr;
        // A placement whose property is unknown is logged and dropped, so indices count the kept
        // placements and not the entries in the file.
        if (!CPropertyManager::InstancePtr() || !CPropertyManager::Instance().Get(data.dwCRC, &pProperty))
        {
            TraceError(" CArea::LoadObject Property(%u) Load ERROR", data.dwCRC);
            continue;
        }
        m_ObjectDataVector.push_back(data);
    }
    return true;
}

bool CArea::__LoadAmbience(const char* c_szFileName)
{
    CTokenVectorMap stTokenVectorMap;
    if (!LoadMultipleTextData(c_szFileName, stTokenVectorMap))
    {
        TraceError(" CArea::Load File Load %s ERROR", c_szFileName);
        return false;
    }
    if (stTokenVectorMap.find("areaambiencedatafile") == stTokenVectorMap.end())
    {
        TraceError(" CArea::__LoadAmbience File Format %s ERROR 1", c_szFileName);
        return false;
    }
    if (stTokenVectorMap.find("objectcount") == stTokenVectorMap.end())
    {
        TraceError(" CArea::__LoadAmbience File Format %s ERROR 2", c_szFileName);
        return false;
    }
    for (const CTokenVector* pTokens : areatext::EntriesBelowCount(stTokenVectorMap))
    {
        SObjectData data;
        if (!areatext::ReadAmbiencePlacement(*pTokens, data))
            continue;
        CProperty* pProperty = nullptr;
        if (!CPropertyManager::InstancePtr() || !CPropertyManager::Instance().Get(data.dwCRC, &pProperty))
        {
            TraceError(" CArea::LoadAmbience Property(%d) Load ERROR", int(data.dwCRC));
            continue;
        }
        // Ambient sounds join the ordinary objects here, so one sort and one creation pass serve
        // both.
        m_ObjectDataVector.push_back(data);
    }
    return true;
}

void CArea::__CreateObjectInstances()
{
    m_ObjectInstanceVector.clear();
    m_ObjectInstanceVector.resize(m_ObjectDataVector.size());
    // The sort must come before the loop, which pairs data and instance by index. Equal CRCs keep
    // their load order: 9, 3, 9 becomes 3, 9, 9 with the two nines in their former order, objects
    // ahead of ambient sounds.
    std::stable_sort(m_ObjectDataVector.begin(), m_ObjectDataVector.end(),
                     [](const SObjectData& a, const SObjectData& b) { return a.dwCRC < b.dwCRC; });
    for (size_t i = 0; i < m_ObjectInstanceVector.size(); ++i)
    {
        SObjectInstance* pObjectInstance = ms_ObjectInstancePool.Alloc();
        // A pooled instance may still carry an earlier object's pointers and indices.
        pObjectInstance->Clear();
        m_ObjectInstanceVector[i] = pObjectInstance;
        __SetObjectInstance(pObjectInstance, &m_ObjectDataVector[i]);
    }
    __BuildObjectLists();
}

// When the property or its type can't be read, or the type has no case below, the instance stays
// empty with type PROPERTY_TYPE_NONE. It still fills its slot, which keeps the two vectors
// aligned.
void CArea::__SetObjectInstance(SObjectInstance* pObjectInstance, const SObjectData* c_pData)
{
    CProperty* pProperty = nullptr;
    if (!CPropertyManager::InstancePtr() || !CPropertyManager::Instance().Get(c_pData->dwCRC, &pProperty))
        return;
    const char* c_szPropertyType = nullptr;
    if (!pProperty->GetString("PropertyType", &c_szPropertyType))
        return;
    switch (GetPropertyType(c_szPropertyType))
    {
    case PROPERTY_TYPE_TREE:
        SetTree(pObjectInstance, c_pData, pProperty);
        break;
    case PROPERTY_TYPE_BUILDING:
        SetBuilding(pObjectInstance, c_pData, pProperty);
        break;
    case PROPERTY_TYPE_EFFECT:
        SetEffect(pObjectInstance, c_pData, pProperty);
        break;
    case PROPERTY_TYPE_AMBIENCE:
        SetAmbience(pObjectInstance, c_pData, pProperty);
        break;
    case PROPERTY_TYPE_DUNGEON_BLOCK:
        SetDungeonBlock(pObjectInstance, c_pData, pProperty);
        break;
    default:
        break;
    }
}

void CArea::SetAmbience(SObjectInstance* pObjectInstance, const SObjectData* c_pData, CProperty* pProperty)
{
    SAmbienceInstance* pAmbience = ms_AmbienceInstancePool.Alloc();
    // Attached before the property is read, so the object holds the pooled sound even on the early
    // return. Such a sound has range 0 and no updater, so its Update does nothing.
    pObjectInstance->pAmbienceInstance = pAmbience;
    // Pooled instances come back as they were left: set them up again.
    *pAmbience = SAmbienceInstance();
    if (!PropertyAmbienceStringToData(pProperty, &pAmbience->AmbienceData))
        return;
    pObjectInstance->dwType = PROPERTY_TYPE_AMBIENCE;
    pAmbience->fx = c_pData->Position.x;
    pAmbience->fy = c_pData->Position.y;
    pAmbience->fz = c_pData->Position.z + c_pData->m_fHeightBias;
    pAmbience->dwRange = c_pData->dwRange;
    pAmbience->fMaxVolumeAreaPercentage = c_pData->fMaxVolumeAreaPercentage;
    // Any other play type leaves Updater null, and the sound stays silent.
    const std::string& c_rPlayType = pAmbience->AmbienceData.strPlayType;
    if (c_rPlayType == "ONCE")
        pAmbience->Updater = &SAmbienceInstance::UpdateOnce;
    else if (c_rPlayType == "STEP")
        pAmbience->Updater = &SAmbienceInstance::UpdateStep;
    else if (c_rPlayType == "LOOP")
        pAmbience->Updater = &SAmbienceInstance::UpdateLoop;
}

// Rebuilds the building and dungeon block lists from the portal state. Enabling portals, adding an
// id or clearing the ids changes only the flag or the set, so this has to run afterwards for the
// change to show. With portals enabled, a placement without ids is left out; with them disabled,
// everything is listed.
void CArea::RefreshPortal()
{
    std::vector<bool> visible(m_ObjectInstanceVector.size(), false);
    for (size_t i = 0; i < m_ObjectDataVector.size() && i < visible.size(); ++i)
    {
        const SObjectData& c_rData = m_ObjectDataVector[i];
        for (BYTE byID : c_rData.abyPortalID)
        {
            // The first zero ends the id list: with ids 3, 0, 5 only 3 is looked up, so showing
            // portal 5 does not show this object.
            if (byID == 0)
                break;
            if (m_kSet_iShowingPortalID.count(int(byID)))
            {
                visible[i] = true;
                break;
            }
        }
    }
    m_ThingInstanceVector.clear();
    m_DungeonBlockVector.clear();
    for (size_t i = 0; i < m_ObjectInstanceVector.size(); ++i)
    {
        if (m_bPortalEnable && !visible[i])
            continue;
        const SObjectInstance* pObjectInstance = m_ObjectInstanceVector[i];
        if (pObjectInstance->pThingInstance)
            m_ThingInstanceVector.push_back(pObjectInstance->pThingInstance);
        if (pObjectInstance->pDungeonBlock)
            m_DungeonBlockVector.push_back(pObjectInstance->pDungeonBlock);
    }
}

void CArea::Update()
{
    for (CGraphicThingInstance* pInstance : m_ThingInstanceVector)
        if (pInstance->IsShow())
            pInstance->UpdateLODLevel();
    // Animated buildings advance even when hidden or filtered out by portals, since RefreshPortal
    // does not touch their list.
    for (CGraphicThingInstance* pInstance : m_AniThingInstanceVector)
        pInstance->Update();
}

void CArea::UpdateAroundAmbience(float fx, float fy, float fz)
{
    for (SAmbienceInstance* pInstance : m_AmbienceInstanceVector)
        pInstance->Update(fx, fy, fz);
}

// Appends without emptying the vector, so several areas can fill the same one. A shown building
// goes either here or to CollectBlendRenderingObject, never to both.
void CArea::CollectRenderingObject(std::vector<CGraphicThingInstance*>& rkVct_pkOpaqueThingInst)
{
    for (CGraphicThingInstance* pInstance : m_ThingInstanceVector)
        if (pInstance->IsShow() && !pInstance->HasBlendModel())
            rkVct_pkOpaqueThingInst.push_back(pInstance);
}

void CArea::CollectBlendRenderingObject(std::vector<CGraphicThingInstance*>& rkVct_pkBlendThingInst)
{
    for (CGraphicThingInstance* pInstance : m_ThingInstanceVector)
        if (pInstance->IsShow() && pInstance->HasBlendModel())
            rkVct_pkBlendThingInst.push_back(pInstance);
}

// The index follows the sorted order. The pointer leads into the vector, so it must not be kept
// across a Load. An index out of range leaves the output untouched.
bool CArea::GetObjectDataPointer(DWORD dwIndex, const SObjectData** ppObjectData) const
{
    if (dwIndex >= m_ObjectDataVector.size())
        return false;
    *ppObjectData = &m_ObjectDataVector[dwIndex];
    return true;
}

bool CArea::GetObjectInstancePointer(DWORD dwIndex, const SObjectInstance** ppObjectInstance) const
{
    if (dwIndex >= m_ObjectInstanceVector.size())
        return false;
    *ppObjectInstance = m_ObjectInstanceVector[dwIndex];
    return true;
}
