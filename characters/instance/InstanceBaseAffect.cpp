// Affects: the server's 64 flags switch effects and special behaviour on and off; type 2 instances show a smoke
// level instead.
#include "characters/instance/InstanceBase.h"

#include "foundation/log/Debug.h"

namespace
{
constexpr float c_fAffectBlendTime = 1.0f;
constexpr float c_fMainSeeThroughAlpha = 0.5f;
constexpr float c_fWeaponLengthScale = 1.5f;

constexpr UINT c_uSmokeAffectLast = 7;

// The smoke level of a type 2 instance: 3 with flag 7, 2 with any of 4 to 6, 1 with any of 1 to 3, else 0.
DWORD SmokeLevel(const CAffectFlagContainer& c_rkFlags)
{
    // The highest flag is tested first, so flags 7 and 2 together give 3, not 1.
    if (c_rkFlags.IsSet(c_uSmokeAffectLast))
        return 3;
    // The flag range comes from the level: level 2 covers 2*3-2 = 4 up to 6, level 1 covers 1 up
    // to 3. The counter is unsigned, so the test has to stop at 1; a test for >= 0 would never
    // fail.
    for (DWORD dwLevel = 2; dwLevel >= 1; --dwLevel)
        for (UINT uFlag = dwLevel * 3 - 2; uFlag <= dwLevel * 3; ++uFlag)
            if (c_rkFlags.IsSet(uFlag))
                return dwLevel;
    return 0;
}
} // namespace

void CInstanceBase::ApplyAffectFlags(const CAffectFlagContainer& c_rkAffectFlags)
{
    // Buildings leave before anything is stored, so their flag container is not changed here.
    if (IsBuilding())
        return;
    if (IsType2())
    {
        __ApplySmokeFlags(c_rkAffectFlags);
        return;
    }
    // Only flags that differ from the stored set are acted on, so receiving the same set twice
    // triggers no handlers. With flags 3 and 5 stored and 5 and 9 arriving, 3 is switched off, 9
    // is switched on and 5 is left alone.
    for (UINT uAffect = 0; uAffect < CAffectFlagContainer::BIT_SIZE; ++uAffect)
    {
        const bool isNewSet = c_rkAffectFlags.IsSet(uAffect);
        if (m_kAffectFlagContainer.IsSet(uAffect) == isNewSet)
            continue;
        SetAffect(uAffect, isNewSet);
        if (isNewSet)
            m_GraphicThingInstance.__OnSetAffect(uAffect);
        else
            m_GraphicThingInstance.__OnResetAffect(uAffect);
    }
    // Stored after the loop: the handlers above still read the old flags.
    m_kAffectFlagContainer = c_rkAffectFlags;
}

void CInstanceBase::__ApplySmokeFlags(const CAffectFlagContainer& c_rkAffectFlags)
{
    m_kAffectFlagContainer = c_rkAffectFlags;
    // The old effect must go before the new handle is stored, because the single member would
    // otherwise lose the only handle that can detach it.
    __DetachSmokeEffect();
    m_dwSmokeEffect = m_GraphicThingInstance.AttachSmokeEffect(SmokeLevel(c_rkAffectFlags));
}

void CInstanceBase::ClearAllAffects()
{
    if (IsType2())
    {
        __DetachSmokeEffect();
    }
    else
    {
        for (DWORD& rdwEffect : m_adwCRCAffectEffect)
        {
            DetachTypedEffect(rdwEffect);
            rdwEffect = 0;
        }
        // The weapon-length glow belongs to affect 15, which is gone now.
        if (m_dwWeaponLengthEffect)
            SetWeaponLengthEffect(false);
        // With the stored flags empty, the next ApplyAffectFlags treats each flag that is set as
        // new and runs its handler again.
        m_kAffectFlagContainer.Clear();
    }
    m_GraphicThingInstance.__OnClearAffects();
}

void CInstanceBase::SetAffect(UINT eAffect, bool isVisible)
{
    // The number is used as an array index in __SetCommonAffect, so it has to be checked first. It
    // is unsigned, so a negative value passed in becomes a huge one and is rejected too.
    if (eAffect >= AFFECT_NUM)
    {
        TraceError("CInstanceBase[VID:%d]::SetAffect(eAffect:%d<AFFECT_NUM:%d, isVisible=%d)", int(GetVirtualID()),
                   int(eAffect), int(AFFECT_NUM), int(isVisible));
        return;
    }

    // Cases that break go on to the common effect slot at the end; cases that return skip it.
    switch (eAffect)
    {
    case AFFECT_GAME_MASTER:
        if (IsAffect(AFFECT_INVISIBILITY))
            return;
        break;
    case AFFECT_INVISIBILITY:
        __SetInvisibility(isVisible);
        return;
    case AFFECT_STUN:
        m_GraphicThingInstance.SetStun(isVisible);
        break;
    case AFFECT_GEOMGYEONG:
        // This effect has its own handle and scale, so it takes no slot in the common array.
        SetWeaponLengthEffect(isVisible);
        return;
    case AFFECT_CHEONGEUN:
        m_GraphicThingInstance.SetPushImmune(isVisible);
        break;
    case AFFECT_GYEONGGONG:
    case AFFECT_KWAESOK:
        // The trail shows while walking; StartWalking attaches it later.
        if (isVisible && !IsWalking())
            return;
        break;
    case AFFECT_EUNHYEONG:
    case AFFECT_REVIVE_INVISIBILITY:
        SetSeeThrough(isVisible);
        break;
    default:
        break;
    }
    __SetCommonAffect(eAffect, isVisible);
}

void CInstanceBase::__SetCommonAffect(UINT eAffect, bool isVisible)
{
    // Zero marks an empty slot. Showing an affect twice keeps the first effect, and hiding an
    // empty slot does nothing. The effect types must follow the affect numbers in order: affect 3
    // uses EFFECT_AFFECT + 3.
    DWORD& rdwEffect = m_adwCRCAffectEffect[eAffect];
    if (isVisible)
    {
        if (!rdwEffect)
            rdwEffect = AttachTypedEffect(EFFECT_AFFECT + eAffect);
    }
    else if (rdwEffect)
    {
        DetachTypedEffect(rdwEffect);
        rdwEffect = 0;
    }
}

void CInstanceBase::__SetInvisibility(bool isVisible)
{
    if (isVisible)
    {
        // Every effect goes with the actor's list; the state effects' handles went with them.
        m_GraphicThingInstance.ClearAttachingEffect();
        ForgetStateEffects();
        DetachTextTail();
        return;
    }
    m_GraphicThingInstance.BlendAlphaValue(1.0f, c_fAffectBlendTime);
    AttachTextTail();
    RefreshTextTail();
}

void CInstanceBase::SetSeeThrough(bool isVisible)
{
    // Switching off comes before the dress check, so a dress put on in the meantime cannot block
    // the return to full alpha.
    if (!isVisible)
    {
        m_GraphicThingInstance.BlendAlphaValue(1.0f, c_fAffectBlendTime);
        m_GraphicThingInstance.ShowAllAttachingEffect();
        return;
    }
    if (IsWearingDress())
        return;
    // The main instance stays at half alpha with its effects showing; others fade out completely.
    if (IsMainInstance())
    {
        m_GraphicThingInstance.BlendAlphaValue(c_fMainSeeThroughAlpha, c_fAffectBlendTime);
        return;
    }
    m_GraphicThingInstance.BlendAlphaValue(0.0f, c_fAffectBlendTime);
    // Effects are hidden rather than detached, so ShowAllAttachingEffect can bring them back when
    // the state ends.
    m_GraphicThingInstance.HideAllAttachingEffect();
}

void CInstanceBase::SetWeaponLengthEffect(bool isVisible)
{
    if (!isVisible)
    {
        m_GraphicThingInstance.SetWeaponLengthScale(1.0f);
        DetachTypedEffect(m_dwWeaponLengthEffect);
        m_dwWeaponLengthEffect = 0;
        return;
    }
    if (IsWearingDress())
        return;
    // A repeated call replaces the effect, so the old one is detached before its handle is
    // overwritten.
    DetachTypedEffect(m_dwWeaponLengthEffect);
    m_GraphicThingInstance.SetWeaponLengthScale(c_fWeaponLengthScale);
    // The motion mode is read only at this moment; a later change of mode needs another call to
    // swap the effect.
    const bool isTwoHanded = m_GraphicThingInstance.GetMotionMode() == MOTION_MODE_TWOHAND_SWORD;
    m_dwWeaponLengthEffect =
        AttachTypedEffect(isTwoHanded ? EFFECT_WEAPON_LENGTH_TWOHAND : EFFECT_WEAPON_LENGTH_ONEHAND);
}

void CInstanceBase::DetachSmokeEffect()
{
    __DetachSmokeEffect();
}

void CInstanceBase::__DetachSmokeEffect()
{
    // A zero handle means no smoke is attached, so a repeated call does nothing.
    if (!m_dwSmokeEffect)
        return;
    DetachTypedEffect(m_dwSmokeEffect);
    m_dwSmokeEffect = 0;
}
