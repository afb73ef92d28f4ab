// Effects that hang on a character: the class-wide registry of effect types, effects by type and by state, the
// one-off special effects, and the selection, target and empire markers.
#include "characters/instance/InstanceBase.h"

#include "effects/manager/EffectManager.h"
#include "foundation/log/Debug.h"

#include <string_view>

namespace
{
// Bone words that name the bone a race attaches one of its parts to.
struct SPartBoneWord
{
    std::string_view word;
    DWORD dwPart;
};
// The words are compared whole, so PART_WEAPON does not also catch PART_WEAPON_LEFT and the order
// of the entries does not matter.
constexpr SPartBoneWord c_akPartBoneWords[] = {
    {"PART_WEAPON", CActorInstance::PART_WEAPON},
    {"PART_ACCE", CActorInstance::PART_ACCE},
    {"PART_WEAPON_LEFT", CActorInstance::PART_WEAPON_LEFT},
};

// Size of both tables below and upper bound of the empire number that indexes them: empire 1 reads
// entry 0, empire 3 reads entry 2. Both tables have to keep that order.
constexpr DWORD c_dwMarkerEmpireCount = 3;
// Selection and target markers of players and NPCs by empire 1 to 3.
constexpr UINT c_aeSelectEmpireEffects[c_dwMarkerEmpireCount] = {
    CInstanceBase::EFFECT_SHINSOO, CInstanceBase::EFFECT_CHUNJO, CInstanceBase::EFFECT_JINNOS};
constexpr UINT c_aeTargetEmpireEffects[c_dwMarkerEmpireCount] = {
    CInstanceBase::EFFECT_TARGET_SHINSOO, CInstanceBase::EFFECT_TARGET_CHUNJO, CInstanceBase::EFFECT_TARGET_JINNOS};
} // namespace

// A failed registration still files the bone with effect ID 0 for the type. A type out of range
// changes nothing.
bool CInstanceBase::RegisterEffect(UINT eEftType, const char* c_szEftAttachBone, const char* c_szEftName, bool isCache)
{
    if (eEftType >= EFFECT_NUM)
        return false;
    // Null names become empty strings, since the error text prints both with %s, which needs a
    // real string.
    const char* c_szBone = c_szEftAttachBone ? c_szEftAttachBone : "";
    const char* c_szName = c_szEftName ? c_szEftName : "";
    DWORD dwEffectID = 0;
    CEffectManager* pkManager = CEffectManager::InstancePtr();
    if (!pkManager || !pkManager->RegisterEffectWithCRC(c_szName, &dwEffectID, isCache))
    {
        TraceError("CInstanceBase::RegisterEffect(eEftType=%d, c_szEftAttachBone=%s, c_szEftName=%s, isCache=%d) - "
                   "Error",
                   int(eEftType), c_szBone, c_szName, int(isCache));
        SetEffectContainer(eEftType, c_szBone, 0);
        return false;
    }
    SetEffectContainer(eEftType, c_szBone, dwEffectID);
    return true;
}

// The bone name filed with the type decides the place: empty means no bone, a part word is turned
// into the bone of that part, and anything else is taken as the bone's own name. Returns 0 for an
// invisible character or a type out of range.
DWORD CInstanceBase::AttachTypedEffect(UINT eEftType)
{
    if (IsAffect(AFFECT_INVISIBILITY) || eEftType >= EFFECT_NUM)
        return 0;

    const SEffectContainer& c_rkEffect = GetEffectContainer(eEftType);
    if (c_rkEffect.strBoneName.empty())
        return m_GraphicThingInstance.AttachEffectByID(0, nullptr, c_rkEffect.dwID);

    for (const SPartBoneWord& c_rkWord : c_akPartBoneWords)
    {
        if (c_rkEffect.strBoneName != c_rkWord.word)
            continue;
        const char* c_szBoneName = nullptr;
        // There is no fallback: when the actor names no bone for the part, nothing is attached.
        if (!m_GraphicThingInstance.GetAttachingBoneName(c_rkWord.dwPart, &c_szBoneName) || !c_szBoneName)
            return 0;
        return m_GraphicThingInstance.AttachEffectByID(0, c_szBoneName, c_rkEffect.dwID);
    }
    return m_GraphicThingInstance.AttachEffectByID(0, c_rkEffect.strBoneName.c_str(), c_rkEffect.dwID);
}

// 0 stands for nothing attached, as AttachTypedEffect returns it, so it is passed over.
void CInstanceBase::DetachTypedEffect(DWORD dwEID)
{
    if (dwEID)
        m_GraphicThingInstance.DetachEffect(dwEID);
}

// Holds one entry per type. A second call returns the filed handle and attaches nothing, and calls
// are not counted: after two attaches, one detach removes the effect.
DWORD CInstanceBase::AttachStateEffect(UINT eEftType)
{
    const auto it = m_kMap_dwEffectByType.find(eEftType);
    if (it != m_kMap_dwEffectByType.end())
        return it->second;
    // Filed even without a handle: the type stays taken until it is detached.
    const DWORD dwEID = AttachTypedEffect(eEftType);
    m_kMap_dwEffectByType.emplace(eEftType, dwEID);
    return dwEID;
}

void CInstanceBase::DetachStateEffect(UINT eEftType)
{
    const auto it = m_kMap_dwEffectByType.find(eEftType);
    if (it == m_kMap_dwEffectByType.end())
        return;
    DetachTypedEffect(it->second);
    m_kMap_dwEffectByType.erase(it);
}

void CInstanceBase::ClearStateEffects()
{
    // Detaching comes before the clearing, because the map holds the handles needed for it.
    for (const auto& [eType, dwEID] : m_kMap_dwEffectByType)
        DetachTypedEffect(dwEID);
    m_kMap_dwEffectByType.clear();
}

// Drops the handles without detaching. This fits only when the actor no longer holds the effects;
// otherwise they would stay on it with no handle left here.
void CInstanceBase::ForgetStateEffects()
{
    m_kMap_dwEffectByType.clear();
}

// 0 means either that the type is not filed or that it was filed without a handle.
DWORD CInstanceBase::GetStateEffect(UINT eEftType) const
{
    const auto it = m_kMap_dwEffectByType.find(eEftType);
    return it == m_kMap_dwEffectByType.end() ? 0 : it->second;
}

// The handle is not kept and the type is not filed, so DetachStateEffect and ClearStateEffects do
// not reach this effect.
void CInstanceBase::AttachSpecialEffect(UINT eEftType)
{
    AttachTypedEffect(eEftType);
}

// Creates an effect of its own at the actor's present transform instead of attaching it, and does
// not ask for invisibility.
void CInstanceBase::CreateSpecialEffect(UINT eEftType)
{
    CEffectManager* pkManager = CEffectManager::InstancePtr();
    if (!pkManager || eEftType >= EFFECT_NUM)
        return;
    const DWORD dwIndex = pkManager->GetEmptyIndex();
    pkManager->CreateEffectInstance(dwIndex, GetEffectContainer(eEftType).dwID);
    // The matrix goes to the currently selected effect instance, so it is set only after the
    // selection worked.
    if (pkManager->SelectEffectInstance(dwIndex))
        pkManager->SetEffectInstanceGlobalMatrix(*m_GraphicThingInstance.GetTransform());
}

void CInstanceBase::AttachLevelUpEffect()
{
    AttachTypedEffect(EFFECT_LEVELUP);
}

void CInstanceBase::AttachSkillUpEffect()
{
    AttachTypedEffect(EFFECT_SKILLUP);
}

void CInstanceBase::AttachEmpireEffect(DWORD dwEmpireID)
{
    CInstanceBase* pkMain = __GetMainInstancePtr();
    if (!pkMain)
        return;
    if (IsWarp() || IsObject() || IsEmpireLessRace() || IsCloseRangeTargetNumber())
        return;
    if (!pkMain->IsGameMaster())
    {
        // The main instance's own empire and the hidden (affect 18) show no marker.
        if (pkMain->IsSameEmpire(*this) || IsAffect(AFFECT_EUNHYEONG))
            return;
    }
    // Matters when the main instance is a game master too; for any other main instance
    // IsSameEmpire has already turned a game master away.
    if (IsGameMaster())
        return;
    // The empire number is added to the base type, so the effect types after EFFECT_EMPIRE must
    // follow the empire numbering.
    AttachStateEffect(EFFECT_EMPIRE + dwEmpireID);
}

// Selection and target markers are different types, so a character can carry both and lose each on
// its own.
void CInstanceBase::__AttachSelectEffect(bool isTarget)
{
    if (IsMarkerlessType4() || IsDead())
        return;
    if (IsEnemy())
        AttachStateEffect(isTarget ? EFFECT_TARGET_MONSTER : EFFECT_MONSTER);
    if ((IsPC() || IsNPC()) && m_dwEmpireID >= 1 && m_dwEmpireID <= c_dwMarkerEmpireCount)
        AttachStateEffect(isTarget ? c_aeTargetEmpireEffects[m_dwEmpireID - 1]
                                   : c_aeSelectEmpireEffects[m_dwEmpireID - 1]);
}

// Death and the markerless type are not asked here: a character that died while marked must still
// lose its marker.
void CInstanceBase::__DetachSelectEffect(bool isTarget)
{
    if ((IsPC() || IsNPC()) && m_dwEmpireID >= 1 && m_dwEmpireID <= c_dwMarkerEmpireCount)
        DetachStateEffect(isTarget ? c_aeTargetEmpireEffects[m_dwEmpireID - 1]
                                   : c_aeSelectEmpireEffects[m_dwEmpireID - 1]);
    if (IsEnemy())
        DetachStateEffect(isTarget ? EFFECT_TARGET_MONSTER : EFFECT_MONSTER);
}

void CInstanceBase::OnSelected()
{
    __AttachSelectEffect(false);
}

void CInstanceBase::OnUnselected()
{
    __DetachSelectEffect(false);
}

void CInstanceBase::OnTargeted()
{
    __AttachSelectEffect(true);
}

void CInstanceBase::OnUntargeted()
{
    __DetachSelectEffect(true);
}
