// The actor's look: body shape with its levels of detail and skins (or a tree in its place), hair, accessory,
// material and specular changes, and the collision spheres that come with the race and the worn items.
#include "actors/actor/ActorInstance.h"

#include "actors/item/ItemManager.h"
#include "foundation/base/Crc32.h"
#include "foundation/base/Path.h"
#include "foundation/log/Debug.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/TypedResource.h"
#include "models/material/GrannyMaterial.h"
#include "models/thing/GraphicThing.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int c_iMaxShapeLOD = 3;

// A resource read on the spot and held while the caller hands it on; null when the file cannot be read.
template <typename T>
class CHeldResource
{
public:
    explicit CHeldResource(const std::string& c_rstrFileName)
    {
        T* pResource = GetTypedResource<T>(c_rstrFileName);
        if (!pResource)
            return;
        // The reference is taken before the emptiness test, and an empty resource gives it back at
        // once. m_pResource is thus non-null only while this object owns one reference.
        pResource->AddReference();
        if (pResource->IsEmpty())
        {
            pResource->Release();
            return;
        }
        m_pResource = pResource;
    }
    ~CHeldResource()
    {
        if (m_pResource)
            m_pResource->Release();
    }
    // A copy would release the same reference a second time.
    CHeldResource(const CHeldResource&) = delete;
    CHeldResource& operator=(const CHeldResource&) = delete;

    // The pointer is only lent: a receiver that keeps it past this object's life needs a reference
    // of its own.
    T* Get() const { return m_pResource; }

private:
    T* m_pResource = nullptr;
};
} // namespace

// Builds the body from one of three sources: the shape's data, a tree when the race has no such
// shape but is a tree, or else the bare base model. The shape number is stored even without a
// race, because ChangeMaterial and the specular setters look the shape up by it later.
void CActorInstance::SetShape(DWORD eShape, float fSpecular)
{
    m_eShape = eShape;
    CRaceData* pRaceData = m_pkCurRaceData;
    if (!pRaceData)
        return;

    if (const CRaceData::SPartData* pShape = pRaceData->GetShapeDataPointer(eShape))
    {
        // A shape without a model file wears its skins on the race's base model, and
        // __RegisterShapeLODs then adds no levels.
        CGraphicThing* pModel = pShape->strModelFileName.empty()
                                    ? pRaceData->GetBaseModelThing()
                                    : GetTypedResource<CGraphicThing>(pShape->strModelFileName);
        // The model and its levels are registered first, since SetModelInstance refers to them
        // only by part index.
        RegisterModelThing(PART_BODY, pModel);
        __RegisterShapeLODs(pShape->strModelFileName);
        SetModelInstance(PART_BODY, PART_BODY, 0);
        __ApplySkins(*pShape, -1, fSpecular);
    }
    else if (pRaceData->IsTree())
    {
        __CreateTree(pRaceData->GetTreeFileName());
    }
    else
    {
        RegisterModelThing(PART_BODY, pRaceData->GetBaseModelThing());
        // A null level would make the part unbuildable.
        if (CGraphicThing* pLOD = pRaceData->GetLODModelThing())
            RegisterLODThing(PART_BODY, pLOD);
        SetModelInstance(PART_BODY, PART_BODY, 0);
    }
    // A figure built row by row by the scripts never reaches a refresh, so the body makes them too.
    __AttachRaceEffects();
}

// Levels 1 to 3 beside the model file; the first level missing or unreadable ends the list.
void CActorInstance::__RegisterShapeLODs(const std::string& c_rstrModelFileName)
{
    if (c_rstrModelFileName.empty())
        return;
    const std::string c_strStem = RemoveFileExtension(c_rstrModelFileName);
    for (int i = 1; i <= c_iMaxShapeLOD; ++i)
    {
        char szSuffix[32];
        // The number is padded to two digits, so body.gr2 is looked up as body_lod_01.gr2,
        // body_lod_02.gr2 and body_lod_03.gr2.
        std::snprintf(szSuffix, sizeof(szSuffix), "_lod_%.2d.gr2", i);
        const std::string c_strFileName = c_strStem + szSuffix;
        if (!ResourceCreateFileExists(c_strFileName.c_str()))
            return;
        // The holder drops its reference at the end of each pass, so the registered level cannot
        // count on it to stay loaded.
        CHeldResource<CGraphicThing> thing(c_strFileName);
        if (!thing.Get())
            return;
        RegisterLODThing(PART_BODY, thing.Get());
    }
}

// Each skin's target image in place of its source texture; with a specular power the material shines too. A part of
// -1 takes each skin's own part.
void CActorInstance::__ApplySkins(const CRaceData::SPartData& c_rData, int iFixedPart, float fSpecular)
{
    for (const CRaceData::SSkin& c_rSkin : c_rData.SkinVector)
    {
        // An image that cannot be read skips this skin only; the remaining ones are still applied.
        CHeldResource<CGraphicImage> image(c_rSkin.strDstFileName);
        if (!image.Get())
            continue;
        // Hair and accessory pass their own part, which overrides the part named in the skin; the
        // body passes -1 and lets its skins spread over several parts.
        const UINT uPart = iFixedPart >= 0 ? UINT(iFixedPart) : UINT(c_rSkin.dwPart);
        if (fSpecular > 0.0f)
        {
            SMaterialData kMaterial;
            kMaterial.pImage = image.Get();
            kMaterial.isSpecularEnable = TRUE;
            kMaterial.fSpecularPower = fSpecular;
            SetMaterialData(uPart, c_rSkin.strSrcFileName.c_str(), kMaterial);
        }
        else
        {
            SetMaterialImagePointer(uPart, c_rSkin.strSrcFileName.c_str(), image.Get());
        }
    }
}

// The number is kept even when no race is set or the race has no such hair. The power of 0 sends
// the skins down the plain image path, without shine.
void CActorInstance::SetHair(DWORD eHair)
{
    m_eHair = eHair;
    if (m_pkCurRaceData)
        __WearPart(PART_HAIR, m_pkCurRaceData->GetHairDataPointer(eHair), 0.0f);
}

void CActorInstance::SetAcce(DWORD eAcce, float fSpecular)
{
    m_eAcce = eAcce;
    if (m_pkCurRaceData)
        __WearPart(PART_ACCE, m_pkCurRaceData->GetAcceDataPointer(eAcce), fSpecular);
}

// The part's model posed by the body's skeleton, then its skins; missing data leave the part as it was.
void CActorInstance::__WearPart(DWORD dwPartIndex, const CRaceData::SPartData* c_pData, float fSpecular)
{
    if (!c_pData)
        return;
    // Data without a model file keep the part's present model and change only its skins.
    if (!c_pData->strModelFileName.empty())
    {
        RegisterModelThing(int(dwPartIndex), GetTypedResource<CGraphicThing>(c_pData->strModelFileName));
        SetModelInstance(int(dwPartIndex), int(dwPartIndex), 0, PART_BODY);
    }
    __ApplySkins(*c_pData, int(dwPartIndex), fSpecular);
}

// Swaps the image of the current shape's first skin, on that skin's own part; the other skins
// stay. Without shape data or skins, as with a tree that has no shape, there is no source texture
// to name and nothing happens.
void CActorInstance::ChangeMaterial(const char* c_szFileName)
{
    if (!m_pkCurRaceData || !c_szFileName)
        return;
    const CRaceData::SPartData* pShape = m_pkCurRaceData->GetShapeDataPointer(m_eShape);
    if (!pShape || pShape->SkinVector.empty())
        return;
    CHeldResource<CGraphicImage> image(c_szFileName);
    if (!image.Get())
        return;
    const CRaceData::SSkin& c_rSkin = pShape->SkinVector.front();
    SetMaterialImagePointer(c_rSkin.dwPart, c_rSkin.strSrcFileName.c_str(), image.Get());
}

// Addresses the material by the source texture of the current shape's first skin, but on the part
// given by the caller rather than the skin's own.
void CActorInstance::SetSpecularInfo(BOOL bEnable, int iPart, float fPower)
{
    if (!m_pkCurRaceData)
        return;
    const CRaceData::SPartData* pShape = m_pkCurRaceData->GetShapeDataPointer(m_eShape);
    if (!pShape || pShape->SkinVector.empty())
        return;
    std::string strTextureName = pShape->SkinVector.front().strSrcFileName;
    // The name is passed on with backslashes, so a/b.dds becomes a\b.dds.
    std::replace(strTextureName.begin(), strTextureName.end(), '/', '\\');
    CGraphicThingInstance::SetSpecularInfo(UINT(iPart), strTextureName.c_str(), bEnable != FALSE, fPower);
}

// Unlike SetSpecularInfo it names no texture, so the shape must exist but needs no skins.
void CActorInstance::SetPartSpecularInfo(BOOL bEnable, int iPart, float fPower)
{
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetShapeDataPointer(m_eShape))
        return;
    CGraphicThingInstance::SetSpecularInfo(UINT(iPart), nullptr, bEnable != FALSE, fPower);
}

bool CActorInstance::GetAttachingBoneName(DWORD dwPartIndex, const char** c_ppszBoneName) const
{
    return m_pkCurRaceData && m_pkCurRaceData->GetAttachingBoneName(dwPartIndex, c_ppszBoneName);
}

// The old tree goes first, even if no new one can be made, so setting the shape again does not
// leave a second tree standing in the forest.
void CActorInstance::__CreateTree(const char* c_szFileName)
{
    __DestroyTree();
    CSpeedTreeForestDirectX8* pForest = CSpeedTreeForestDirectX8::InstancePtr();
    if (!pForest || !c_szFileName || !*c_szFileName)
        return;
    m_pkTree = pForest->CreateInstance(m_v3Pos.x, m_v3Pos.y, m_v3Pos.z,
                                       GetCaseCRC32(c_szFileName, std::strlen(c_szFileName)), c_szFileName);
    // Stored together with the pointer, as __IsTreeAlive needs both. A tree made at count 4 is
    // taken as gone once the count is 5, and its pointer is no longer followed.
    m_dwTreeClearCount = CSpeedTreeForest::GetClearCount();
    __MoveTree(m_v3Pos);
}

// Must be asked before m_pkTree is used, because the pointer stays non-null after the forest has
// freed the tree.
bool CActorInstance::__IsTreeAlive() const
{
    // A map change clears the forest and frees every tree in it, this actor's too.
    return m_pkTree && CSpeedTreeForestDirectX8::InstancePtr() &&
           m_dwTreeClearCount == CSpeedTreeForest::GetClearCount();
}

void CActorInstance::__DestroyTree()
{
    // A tree the forest has already freed must not be deleted again; then only the pointer is
    // dropped.
    if (__IsTreeAlive())
        CSpeedTreeForestDirectX8::InstancePtr()->DeleteInstance(m_pkTree);
    m_pkTree = nullptr;
}

void CActorInstance::__MoveTree(const D3DXVECTOR3& c_rv3Position)
{
    if (!__IsTreeAlive())
        return;
    m_pkTree->SetPosition(c_rv3Position.x, c_rv3Position.y, c_rv3Position.z);
    // Bounds and collision objects depend on the position, so they are renewed after it is set.
    m_pkTree->UpdateBoundingSphere();
    // The tree supplies its own collision objects.
    m_pkTree->UpdateCollisionData(nullptr);
}

// Rebuilds the collision spheres from the race's data and then from each worn item's. It can be
// called again after a change of equipment: the spheres are made anew, while item effects are
// attached only as long as m_bEffectInitialized is unset.
void CActorInstance::RefreshActorInstance()
{
    if (!m_pkCurRaceData)
    {
        TraceError("void CActorInstance::RefreshActorInstance() - m_pkCurRaceData=NULL");
        return;
    }

    // Without emptying both lists, every refresh would add the same spheres once more.
    m_BodyPointInstanceList.clear();
    m_DefendingPointInstanceList.clear();

    for (DWORD i = 0; i < m_pkCurRaceData->GetAttachingDataCount(); ++i)
    {
        const NRaceData::SAttachingData* pData = nullptr;
        if (m_pkCurRaceData->GetAttachingDataPointer(i, &pData) &&
            pData->dwType == NRaceData::ATTACHING_DATA_TYPE_COLLISION_DATA)
            __AppendCollisionPointInstance(*pData, PART_BODY);
    }
    __AttachRaceEffects();

    const bool isEffectMade = m_bEffectInitialized != 0;

    for (DWORD dwPart = 0; dwPart < CRaceData::PART_MAX_NUM; ++dwPart)
    {
        const DWORD dwItemIndex = m_adwPartItemID[dwPart];
        // An item number of 0 means that nothing is worn on this part.
        if (!dwItemIndex)
            continue;
        CItemData* pItemData = nullptr;
        if (!CItemManager::InstancePtr() || !CItemManager::Instance().GetItemDataPointer(dwItemIndex, &pItemData))
            return;
        for (DWORD j = 0; j < pItemData->GetAttachingDataCount(); ++j)
        {
            const NRaceData::SAttachingData* pData = nullptr;
            if (!pItemData->GetAttachingDataPointer(j, &pData) || !pData)
                continue;
            if (pData->dwType == NRaceData::ATTACHING_DATA_TYPE_COLLISION_DATA)
                __AppendCollisionPointInstance(*pData, dwPart);
            else if (pData->dwType == NRaceData::ATTACHING_DATA_TYPE_EFFECT && !isEffectMade)
                __AttachItemEffect(*pData, dwPart, j);
        }
    }

    // From now on a refresh renews the spheres but leaves the item effects as they are.
    m_bEffectInitialized = 1;
}

// Body spheres (collision type 1) and hit spheres (type 3) on the part's bone; the spheres are placed later.
void CActorInstance::__AppendCollisionPointInstance(const NRaceData::SAttachingData& c_rData, DWORD dwModelIndex)
{
    const NRaceData::SCollisionData* pData = c_rData.pCollisionData;
    if (!pData)
        return;
    TCollisionPointInstanceList* pList = nullptr;
    if (pData->iCollisionType == 1)
        pList = &m_BodyPointInstanceList;
    else if (pData->iCollisionType == 3)
        pList = &m_DefendingPointInstanceList;
    else
        return;

    SCollisionPointInstance kInstance;
    // Only the pointer is kept, so the race or item data must outlive the instance.
    kInstance.c_pCollisionData = pData;
    kInstance.dwModelIndex = dwModelIndex;
    if (c_rData.isAttaching)
    {
        int iBone = 0;
        if (FindBoneIndex(int(dwModelIndex), c_rData.strAttachingBoneName.c_str(), &iBone) && iBone >= 0)
            kInstance.dwBoneIndex = DWORD(iBone);
        kInstance.isAttached = TRUE;
    }

    const size_t uCount = pData->SphereDataVector.size();
    // Allocated once at its final size, because SphereInstanceVector holds addresses into this
    // array and growing it would leave them dangling.
    kInstance.pSphereStorage = std::make_unique<SDynamicSphere[]>(uCount);
    kInstance.SphereInstanceVector.reserve(uCount);
    for (size_t i = 0; i < uCount; ++i)
    {
        SDynamicSphere& rSphere = kInstance.pSphereStorage[i];
        rSphere.fRadius = pData->SphereDataVector[i].GetAttribute().fRadius;
        kInstance.SphereInstanceVector.push_back(&rSphere);
    }
    // Moving hands over the array itself, so the spheres stay where they are and the stored
    // addresses remain valid.
    pList->push_back(std::move(kInstance));
}
