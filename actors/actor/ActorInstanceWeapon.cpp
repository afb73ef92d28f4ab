// Weapons in the hands: which hands a weapon kind takes, its models on the race's hand bones, their shine, and a
// trail for the kinds that swing.
#include "actors/actor/ActorInstance.h"

#include "actors/item/ItemManager.h"
#include "actors/parts/WeaponSpecular.h"
#include "actors/trace/WeaponTrace.h"
#include "models/material/GrannyMaterial.h"

namespace
{
enum EWeaponType : UINT
{
    WEAPON_DAGGER = 1,
    WEAPON_BOW = 2,
    WEAPON_BELL = 4,
    WEAPON_FAN = 5,
};

bool IsHeldRight(UINT uWeaponType)
{
    return uWeaponType != WEAPON_BOW;
}

bool IsHeldLeft(UINT uWeaponType, bool isMounted)
{
    return uWeaponType == WEAPON_DAGGER || uWeaponType == WEAPON_BOW || (uWeaponType == WEAPON_FAN && isMounted);
}

bool HasTrace(UINT uWeaponType)
{
    return uWeaponType != WEAPON_BOW && uWeaponType != WEAPON_BELL && uWeaponType != WEAPON_FAN;
}

bool HasPart(const CGraphicThingInstance& c_rInstance, DWORD dwPartIndex)
{
    return int(dwPartIndex) < c_rInstance.GetModelInstanceCount() &&
           int(dwPartIndex) < c_rInstance.GetModelThingCount();
}

// The item's model in the hand's part, hung on the race's bone for that hand; false when the actor has no such part
// or the race no such bone.
bool AttachWeaponModel(CActorInstance& rActor, DWORD dwParentPartIndex, DWORD dwPartIndex, const CItemData& c_rItem)
{
    const char* c_szBoneName = nullptr;
    if (!HasPart(rActor, dwPartIndex) || !rActor.GetAttachingBoneName(dwPartIndex, &c_szBoneName))
        return false;

    const int iPart = int(dwPartIndex);
    rActor.RegisterModelThing(iPart, dwPartIndex == CActorInstance::PART_WEAPON_LEFT ? c_rItem.GetSubModelThing()
                                                                                     : c_rItem.GetEquipModelThing());
    for (DWORD i = 0; i < c_rItem.GetLODModelThingCount(); ++i)
    {
        CGraphicThing* pLOD = nullptr;
        if (c_rItem.GetLODModelThingPointer(i, &pLOD) && pLOD)
            rActor.RegisterLODThing(iPart, pLOD);
    }
    rActor.SetModelInstance(iPart, iPart, 0);
    rActor.AttachModelInstance(int(dwParentPartIndex), c_szBoneName, iPart);

    if (IsWeaponSpecularEnable())
    {
        SMaterialData kMaterial;
        kMaterial.isSpecularEnable = TRUE;
        kMaterial.fSpecularPower = c_rItem.GetSpecularPowerf();
        rActor.SetMaterialData(dwPartIndex, nullptr, kMaterial);
    }
    return true;
}
} // namespace

void CActorInstance::AttachWeapon(DWORD dwItemIndex, DWORD dwParentPartIndex, DWORD dwPartIndex)
{
    if (dwPartIndex >= CRaceData::PART_MAX_NUM)
        return;
    m_adwPartItemID[dwPartIndex] = dwItemIndex;

    CItemData* pItemData = nullptr;
    if (!CItemManager::InstancePtr() || !CItemManager::Instance().GetItemDataPointer(dwItemIndex, &pItemData))
    {
        __EmptyPart(dwPartIndex);
        __EmptyPart(PART_WEAPON_LEFT);
        RefreshActorInstance();
        return;
    }

    __ReleaseWeaponTraces();

    const UINT uWeaponType = pItemData->GetWeaponType();
    const bool isMounted = m_pkHorse != nullptr;
    for (const DWORD dwHand : {DWORD(PART_WEAPON), DWORD(PART_WEAPON_LEFT)})
    {
        const bool isHeld = dwHand == PART_WEAPON ? IsHeldRight(uWeaponType) : IsHeldLeft(uWeaponType, isMounted);
        if (!isHeld)
        {
            // The other hand lets go of what a previous weapon put there.
            __EmptyPart(dwHand);
            continue;
        }
        if (!AttachWeaponModel(*this, dwParentPartIndex, dwHand, *pItemData) || !HasTrace(uWeaponType))
            continue;
        CWeaponTrace* pTrace = CWeaponTrace::New();
        pTrace->Create(this, dwHand, pItemData);
        m_WeaponTraceVector.push_back(pTrace);
    }
}

// No model in the part; an actor without the part is left alone.
void CActorInstance::__EmptyPart(DWORD dwPartIndex)
{
    if (!HasPart(*this, dwPartIndex))
        return;
    RegisterModelThing(int(dwPartIndex), nullptr);
    SetModelInstance(int(dwPartIndex), int(dwPartIndex), 0);
}

void CActorInstance::__ReleaseWeaponTraces()
{
    for (CWeaponTrace* pTrace : m_WeaponTraceVector)
        CWeaponTrace::Delete(pTrace);
    m_WeaponTraceVector.clear();
}
