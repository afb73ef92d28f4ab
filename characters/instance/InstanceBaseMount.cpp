// The horse under a rider: its actor, its level and what a rider on it may do, mounting and dismounting, and the
// rider's body on the saddle.
#include "characters/instance/InstanceBase.h"

#include "actors/motion/MotionTypes.h"

#include <algorithm>
#include <span>

namespace
{
constexpr const char* c_szSaddleBoneName = "saddle";
constexpr float c_fFadeInTime = 0.5f;
constexpr float c_fRiderRotatingSpeed = 300.0f;
// The rider's level from which a horse allows attacking, and the one above which it allows skills.
constexpr UINT c_uAttackLevel = 2;
constexpr UINT c_uSkillLevel = 2;

struct SRaceRange
{
    DWORD dwFirst;
    DWORD dwLast;
    UINT uLevel;
};

constexpr SRaceRange c_akHorseLevels[] = {
    {20101, 20103, 1}, {20104, 20106, 2}, {20119, 20119, 2}, {20205, 20208, 2}, {20214, 20214, 2}, {20217, 20217, 2},
    {20219, 20222, 2}, {20107, 20118, 3}, {20120, 20125, 3}, {20209, 20212, 3}, {20215, 20215, 3}, {20218, 20218, 3},
};

constexpr SRaceRange c_akRestrictedHorses[] = {
    {20205, 20212, 1},
    {20214, 20215, 1},
    {20217, 20218, 1},
    {20220, 20220, 1},
};

const SRaceRange* FindRange(std::span<const SRaceRange> ranges, DWORD dwRace)
{
    const auto it = std::find_if(ranges.begin(), ranges.end(),
                                 [dwRace](const SRaceRange& c_rRange)
                                 { return dwRace >= c_rRange.dwFirst && dwRace <= c_rRange.dwLast; });
    return it == ranges.end() ? nullptr : &*it;
}
} // namespace

UINT CInstanceBase::SMountState::GetLevelOfRace(DWORD dwRace)
{
    const SRaceRange* pRange = FindRange(c_akHorseLevels, dwRace);
    return pRange ? pRange->uLevel : 0;
}

bool CInstanceBase::SMountState::IsRestrictedRaceNumber(DWORD dwRace)
{
    return FindRange(c_akRestrictedHorses, dwRace) != nullptr;
}

void CInstanceBase::SMountState::Create(const TPixelPosition& c_rkPPosCur, UINT eRace, UINT eHitEffect)
{
    Destroy();
    auto pkActor = std::make_unique<CActorInstance>();
    pkActor->SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
    if (!pkActor->SetRace(eRace))
        return;

    pkActor->SetShape(0, 0.0f);
    pkActor->SetBattleHitEffect(eHitEffect);
    pkActor->SetAlphaValue(0.0f);
    pkActor->BlendAlphaValue(1.0f, c_fFadeInTime);
    pkActor->SetMoveSpeed(1.0f);
    pkActor->SetAttackSpeed(1.0f);
    pkActor->SetMotionMode(MOTION_MODE_GENERAL);
    pkActor->Stop(c_fStopBlendTime);
    pkActor->RefreshActorInstance();
    pkActor->SetCurPixelPosition(c_rkPPosCur);

    m_pkActor = std::move(pkActor);
    m_isMounting = true;
}

void CInstanceBase::SMountState::Destroy()
{
    if (m_pkActor)
        m_pkActor->Destroy();
    m_pkActor.reset();
    m_isMounting = false;
}

UINT CInstanceBase::SMountState::GetLevel() const
{
    return m_isMounting && m_pkActor ? GetLevelOfRace(m_pkActor->GetRace()) : 0;
}

bool CInstanceBase::SMountState::IsRestrictedRace() const
{
    return m_isMounting && m_pkActor && IsRestrictedRaceNumber(m_pkActor->GetRace());
}

bool CInstanceBase::SMountState::CanUseSkill() const
{
    return !m_isMounting || GetLevel() > c_uSkillLevel;
}

bool CInstanceBase::SMountState::CanAttack() const
{
    return !m_isMounting || GetLevel() >= c_uAttackLevel;
}

void CInstanceBase::SMountState::SetMoveSpeed(UINT uMovSpd)
{
    if (m_isMounting && m_pkActor)
        m_pkActor->SetMoveSpeed(float(uMovSpd) / 100.0f);
}

void CInstanceBase::SMountState::SetAttackSpeed(UINT uAtkSpd)
{
    if (m_isMounting && m_pkActor)
        m_pkActor->SetAttackSpeed(float(uAtkSpd) / 100.0f);
}

void CInstanceBase::SMountState::Deform()
{
    if (m_isMounting && m_pkActor)
        m_pkActor->Deform();
}

void CInstanceBase::SMountState::Render()
{
    if (m_isMounting && m_pkActor)
        m_pkActor->Render();
}

void CInstanceBase::MountHorse(UINT eRace)
{
    DismountHorse();

    TPixelPosition kPPosCur;
    m_GraphicThingInstance.GetPixelPosition(&kPPosCur);
    m_kHorse.Create(kPPosCur, eRace, GetEffectContainer(EFFECT_HIT).dwID);
    // A horse race without data leaves the rider on foot, turning and moving as one.
    if (!m_kHorse.IsMounting())
        return;

    m_GraphicThingInstance.SetMotionMode(MOTION_MODE_HORSE);
    SetBaseRotatingSpeed(c_fRiderRotatingSpeed);
    m_GraphicThingInstance.SetLinkedInstance(m_kHorse.GetActorPtr());
    if (m_GraphicThingInstance.GetRaceDataPointer())
    {
        m_GraphicThingInstance.Stop(c_fStopBlendTime);
        m_GraphicThingInstance.RefreshActorInstance();
    }
}

void CInstanceBase::DismountHorse()
{
    if (!m_kHorse.GetActorPtr())
        return;
    // The rider must not keep following a horse that is about to go.
    m_GraphicThingInstance.SetLinkedInstance(nullptr);
    m_kHorse.Destroy();
    // The riding turn rate stays until the instance is reset: a re-announced character comes back through Create.
    m_GraphicThingInstance.SetMotionMode(ChooseMotionMode());
}

void CInstanceBase::AttachRiderToSaddle()
{
    if (CActorInstance* pkHorse = m_kHorse.IsMounting() ? m_kHorse.GetActorPtr() : nullptr)
        pkHorse->AttachModelInstance(PART_MAIN, c_szSaddleBoneName, m_GraphicThingInstance, PART_MAIN);
}

void CInstanceBase::AttachRiderToHorse()
{
    // Attached without a bone: the rider stays on the horse and follows its model's own placement (its root), not
    // the saddle, so the horse's death motion does not drag the dead rider along with the saddle bone.
    if (CActorInstance* pkHorse = m_kHorse.IsMounting() ? m_kHorse.GetActorPtr() : nullptr)
        pkHorse->AttachModelInstance(PART_MAIN, m_GraphicThingInstance, PART_MAIN);
}
