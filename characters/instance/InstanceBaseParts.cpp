// What a character wears: the armour that decides the body shape, the weapon, hair and accessory, their changes in
// play, and the motion mode that the weapon and the mount choose.
#include "characters/instance/InstanceBase.h"

#include "actors/item/ItemManager.h"
#include "actors/motion/MotionTypes.h"
#include "foundation/locale/FeatureSwitches.h"
#include "foundation/log/Debug.h"

#include <vector>

namespace
{
constexpr BYTE c_byItemTypeRod = 13;
// The wedding dress takes the first wedding weapon and the three after it.
constexpr DWORD c_dwWeddingWeaponCount = 4;
// Accessory numbers above this carry the accessory effect and shine at the full level.
constexpr DWORD c_dwAcceEffectNumber = 100;
constexpr float c_fAcceEffectLevel = 100.0f;
constexpr float c_fMotionBlendTime = 0.1f;

enum EWeaponSubType : DWORD
{
    WEAPON_SWORD = 0,
    WEAPON_DAGGER = 1,
    WEAPON_BOW = 2,
    WEAPON_TWO_HANDED = 3,
    WEAPON_BELL = 4,
    WEAPON_FAN = 5,
    WEAPON_NONE = 8, // no weapon worn, or one the item table does not know
};

// Quiet for 0 (nothing worn); other unknown numbers are noted by the item manager.
CItemData* FindItemData(DWORD dwVnum)
{
    CItemData* pItemData = nullptr;
    if (!CItemManager::InstancePtr() || !CItemManager::Instance().GetItemDataPointer(dwVnum, &pItemData))
        return nullptr;
    return pItemData;
}

// The armour item that decides the shape: only with the specular switch on, and never for the numbers 0 and 1.
CItemData* FindShapingArmor(DWORD dwArmor)
{
    if (!GameFeatureSwitches().isArmorSpecularEnable || dwArmor == 0 || dwArmor == 1)
        return nullptr;
    return FindItemData(dwArmor);
}

// Mounted and on-foot modes of each weapon sub-type.
WORD WeaponMotionMode(DWORD dwWeaponType, bool isMounted)
{
    switch (dwWeaponType)
    {
    case WEAPON_SWORD:
        return isMounted ? MOTION_MODE_HORSE_ONEHAND_SWORD : MOTION_MODE_ONEHAND_SWORD;
    case WEAPON_DAGGER:
        return isMounted ? MOTION_MODE_HORSE_DUALHAND_SWORD : MOTION_MODE_DUALHAND_SWORD;
    case WEAPON_BOW:
        return isMounted ? MOTION_MODE_HORSE_BOW : MOTION_MODE_BOW;
    case WEAPON_TWO_HANDED:
        return isMounted ? MOTION_MODE_HORSE_TWOHAND_SWORD : MOTION_MODE_TWOHAND_SWORD;
    case WEAPON_BELL:
        return isMounted ? MOTION_MODE_HORSE_BELL : MOTION_MODE_BELL;
    case WEAPON_FAN:
        return isMounted ? MOTION_MODE_HORSE_FAN : MOTION_MODE_FAN;
    default:
        return isMounted ? MOTION_MODE_HORSE : MOTION_MODE_GENERAL;
    }
}
} // namespace

DWORD CInstanceBase::GetArmorShape(DWORD dwArmor, float* pfSpecular)
{
    const CItemData* pItemData = FindShapingArmor(dwArmor);
    if (pfSpecular)
        *pfSpecular = pItemData ? pItemData->GetSpecularPowerf() : 0.0f;
    return pItemData ? DWORD(pItemData->GetValue(3)) : dwArmor;
}

void CInstanceBase::SetArmor(DWORD dwArmor)
{
    CItemData* pItemData = FindShapingArmor(dwArmor);
    if (!pItemData)
    {
        SetShape(dwArmor, 0.0f);
        return;
    }
    SetShape(DWORD(pItemData->GetValue(3)), pItemData->GetSpecularPowerf());
    AttachRefineEffects(pItemData);
}

void CInstanceBase::SetShape(DWORD eShape, float fSpecular)
{
    if (m_GraphicThingInstance.IsPoly())
        m_GraphicThingInstance.SetShape(0, 0.0f);
    else
        m_GraphicThingInstance.SetShape(eShape, fSpecular);
    m_eShape = eShape;
}

bool CInstanceBase::SetWeapon(DWORD dwWeapon)
{
    if (m_GraphicThingInstance.IsPoly() || IsWeaponlessShape())
        return false;
    if (IsWearingDress() &&
        (dwWeapon < WEAPON_WEDDING_FIRST || dwWeapon >= WEAPON_WEDDING_FIRST + c_dwWeddingWeaponCount))
        dwWeapon = 0;

    m_GraphicThingInstance.AttachWeapon(dwWeapon, CActorInstance::PART_BODY, CActorInstance::PART_WEAPON);
    m_awPart[PART_WEAPON] = dwWeapon;

    if (CItemData* pItemData = FindItemData(dwWeapon))
        AttachRefineEffects(pItemData);
    else
        DetachWeaponRefineEffects();
    return true;
}

bool CInstanceBase::SetHair(DWORD dwHair)
{
    if (!GameFeatureSwitches().isHairColorEnable || !IsPC())
        return false;
    m_awPart[PART_HAIR] = dwHair;
    m_GraphicThingInstance.SetHair(dwHair);
    return true;
}

bool CInstanceBase::SetAcce(DWORD dwAcce)
{
    if (!IsPC())
        return false;
    DetachAcceEffect();

    float fLevel = 0.0f;
    if (dwAcce > c_dwAcceEffectNumber)
    {
        m_isAcceEffect = true;
        AttachStateEffect(EFFECT_ACCE);
        dwAcce -= c_dwAcceEffectNumber;
        fLevel = c_fAcceEffectLevel;
    }
    m_awPart[PART_ACCE] = dwAcce;
    m_GraphicThingInstance.SetAcce(dwAcce, fLevel);
    return true;
}

bool CInstanceBase::ChangeArmor(DWORD dwArmor)
{
    if (GetArmorShape(dwArmor, nullptr) == m_eShape)
        return false;

    const CAffectFlagContainer kAffectFlags = m_kAffectFlagContainer;
    const DWORD dwVID = GetVirtualID();
    const DWORD dwRace = GetRace();
    const DWORD dwHair = m_awPart[PART_HAIR];
    // The slot keeps the reduced number: the effect flag gives the rest back, or the new body would lose the glow.
    const DWORD dwAcce = m_awPart[PART_ACCE] + (m_isAcceEffect ? c_dwAcceEffectNumber : 0);
    const DWORD dwWeapon = m_awPart[PART_WEAPON];
    const float fRotation = GetRotation();
    const float fAdvancingRotation = GetAdvancingRotation();

    if (IsWalking())
        EndWalking(c_fStopBlendTime);
    ClearAllAffects();

    if (!SetRace(dwRace))
    {
        TraceError("CPythonCharacterManager::ChangeArmor - SetRace VID[%d] Race[%d] ERROR", dwVID, dwRace);
        return false;
    }

    // The new race destroyed every effect on the actor: the handles kept here name effects that are gone.
    std::vector<UINT> stateEffects;
    for (const auto& [eType, dwHandle] : m_kMap_dwEffectByType)
        stateEffects.push_back(eType);
    m_kMap_dwEffectByType.clear();
    m_adwWeaponRefineEffect.fill(0);
    m_dwArmorRefineEffect = 0;
    m_dwWeaponLengthEffect = 0;
    m_isAcceEffect = false;

    SetArmor(dwArmor);
    SetHair(dwHair);
    SetAcce(dwAcce);
    SetWeapon(dwWeapon);
    SetRotation(fRotation);
    SetAdvancingRotation(fAdvancingRotation);
    AttachRiderToSaddle();
    RefreshMotionForWeapon(MOTION_WAIT, true);

    // Markers (selection, target, empire) come back on the new body; the accessory made its own again.
    for (const UINT eType : stateEffects)
        if (eType != EFFECT_ACCE)
            AttachStateEffect(eType);
    ApplyAffectFlags(kAffectFlags);

    if (CActorInstance::IEventHandler* pkEventHandler = m_GraphicThingInstance.GetEventHandler())
        pkEventHandler->OnStopAction();
    return true;
}

void CInstanceBase::ChangeWeapon(DWORD dwWeapon)
{
    if (m_GraphicThingInstance.GetPartIndex(CActorInstance::PART_WEAPON) == dwWeapon)
        return;
    if (SetWeapon(dwWeapon))
        RefreshMotionForWeapon(MOTION_WAIT, true);
}

void CInstanceBase::ChangeHair(DWORD dwHair)
{
    if (!GameFeatureSwitches().isHairColorEnable || !IsPC() || m_awPart[PART_HAIR] == dwHair)
        return;
    if (SetHair(dwHair))
        RefreshMotionForWeapon(MOTION_WAIT, true);
}

void CInstanceBase::ChangeAcce(DWORD dwAcce)
{
    if (IsPC())
        SetAcce(dwAcce);
}

DWORD CInstanceBase::GetWeaponType() const
{
    const CItemData* pItemData = FindItemData(m_GraphicThingInstance.GetPartIndex(CActorInstance::PART_WEAPON));
    return pItemData ? pItemData->GetWeaponType() : WEAPON_NONE;
}

WORD CInstanceBase::ChooseMotionMode() const
{
    if (m_GraphicThingInstance.IsPoly())
        return MOTION_MODE_GENERAL;
    if (IsWearingDress())
        return MOTION_MODE_WEDDING_DRESS;

    const bool isMounted = IsMountingHorse();
    if (IsHorseRiderRace())
        return isMounted ? MOTION_MODE_HORSE : MOTION_MODE_GENERAL;

    const CItemData* pItemData = FindItemData(m_GraphicThingInstance.GetPartIndex(CActorInstance::PART_WEAPON));
    if (pItemData && pItemData->GetType() == c_byItemTypeRod)
        return isMounted ? MOTION_MODE_HORSE : MOTION_MODE_FISHING;
    return WeaponMotionMode(pItemData ? pItemData->GetWeaponType() : WEAPON_NONE, isMounted);
}

void CInstanceBase::RefreshMotionForWeapon(DWORD dwMotion, bool isLoop)
{
    m_GraphicThingInstance.SetMotionMode(ChooseMotionMode());
    if (isLoop)
        m_GraphicThingInstance.InterceptLoopMotion(dwMotion, c_fMotionBlendTime);
    else
        m_GraphicThingInstance.InterceptOnceMotion(dwMotion, c_fMotionBlendTime, 0, 1.0f);
    m_GraphicThingInstance.RefreshActorInstance();
}
