/*
 * Assembles the chain of update steps for one particle from its system's properties. Constant
 * factors are written straight into the particle, while values that change over its life get a
 * time-event step. Since each push goes to the front, the chain runs opposite to the code: header,
 * rotation, texture frame, scale, colour, gravity, air resistance, null step. A step that uses a
 * value is therefore pushed before the step that sets it.
 */
#include "effects/particle/Decorators.h"
#include "effects/particle/ParticleInstance.h"
#include "effects/particle/ParticleSystemData.h"
#include "foundation/base/Random.h"

namespace
{
// Delays up to this value count as no animation, which keeps a zero delay away from the division
// in the texture steps.
constexpr float c_fMinimumTextureDelay = 0.000001f;

// Builds front to back: each new step goes in front, so the chain runs in the reverse order of building.
class CChainBuilder
{
public:
    // LinkBefore accepts null, so the first push needs no special case. The builder never deletes
    // what it is given; the chain belongs to whoever takes GetFirst.
    void Push(NEffectUpdateDecorator::CBaseDecorator* pDecorator)
    {
        pDecorator->LinkBefore(m_pFirst);
        m_pFirst = pDecorator;
    }
    NEffectUpdateDecorator::CBaseDecorator* GetFirst() const { return m_pFirst; }

private:
    NEffectUpdateDecorator::CBaseDecorator* m_pFirst = nullptr;
};

// A constant for one key, a time-event step for more, nothing for none.
template <typename TApply>
void PushFactor(CChainBuilder& rBuilder, const TTimeEventTableFloat& c_rTable, CParticleInstance* pInstance,
                float CParticleInstance::*pMember)
{
    if (c_rTable.empty())
        return;
    // Pushed before the time-event step so that it runs after it. With two keys the chain first
    // updates the member and then applies it within the same update.
    rBuilder.Push(new TApply);
    // The time of a single key is ignored, and its value holds for the particle's whole life.
    if (c_rTable.size() == 1)
        pInstance->*pMember = c_rTable.front().m_Value;
    else
        rBuilder.Push(new NEffectUpdateDecorator::CTimeEventFloatDecorator(c_rTable, pInstance, pMember));
}
} // namespace

// The particle's texture animation type must already be set, since it selects a step below. The
// old m_pDecorator is overwritten without being freed, so the particle must not own a chain yet.
void CParticleSystemData::BuildDecorator(CParticleInstance* pInstance) const
{
    const CParticleProperty& c_rProperty = m_ParticleProperty;
    CChainBuilder kBuilder;
    kBuilder.Push(new NEffectUpdateDecorator::CNullDecorator);

    PushFactor<NEffectUpdateDecorator::CAirResistanceDecorator>(kBuilder, c_rProperty.m_TimeEventAirResistance,
                                                                pInstance, &CParticleInstance::m_fAirResistance);
    PushFactor<NEffectUpdateDecorator::CGravityDecorator>(kBuilder, c_rProperty.m_TimeEventGravity, pInstance,
                                                          &CParticleInstance::m_fGravity);

    // Colour and scale are pushed without a test for keys. For an empty table the step's
    // constructor sets the member to zero, and the step removes itself on its first run.
    kBuilder.Push(new NEffectUpdateDecorator::CTimeEventColorDecorator(c_rProperty.m_TimeEventColor, pInstance,
                                                                       &CParticleInstance::m_dcColor));
    kBuilder.Push(new NEffectUpdateDecorator::CTimeEventFloatDecorator(c_rProperty.m_TimeEventScaleX, pInstance,
                                                                       &CParticleInstance::m_fScaleX));
    kBuilder.Push(new NEffectUpdateDecorator::CTimeEventFloatDecorator(c_rProperty.m_TimeEventScaleY, pInstance,
                                                                       &CParticleInstance::m_fScaleY));

    const DWORD dwTextureCount = c_rProperty.GetTextureAnimationFrameCount();
    // With fewer than two textures there is no other frame to show, so no step is added.
    if (dwTextureCount >= 2 && c_rProperty.m_fTexAniDelay > c_fMinimumTextureDelay)
    {
        const float fDelay = c_rProperty.m_fTexAniDelay;
        switch (pInstance->m_byTextureAnimationType)
        {
        case CParticleProperty::TEXTURE_ANIMATION_TYPE_CW:
            kBuilder.Push(new NEffectUpdateDecorator::CTextureAnimationCWDecorator(fDelay, dwTextureCount, pInstance));
            break;
        case CParticleProperty::TEXTURE_ANIMATION_TYPE_CCW:
            kBuilder.Push(new NEffectUpdateDecorator::CTextureAnimationCCWDecorator(fDelay, dwTextureCount, pInstance));
            break;
        case CParticleProperty::TEXTURE_ANIMATION_TYPE_RANDOM_FRAME:
            kBuilder.Push(
                new NEffectUpdateDecorator::CTextureAnimationRandomDecorator(fDelay, dwTextureCount, pInstance));
            break;
        default:
            break;
        }
    }

    // A local copy, because the choices below are made per particle and the property is shared by
    // the whole system.
    BYTE byRotationType = c_rProperty.m_byRotationType;
    // At speed zero a rotation step would change nothing. Time-event rotation is exempt because
    // its speed comes from the table instead.
    if (c_rProperty.m_fRotationSpeed == 0.0f && byRotationType != CParticleProperty::ROTATION_TYPE_TIME_EVENT)
        byRotationType = CParticleProperty::ROTATION_TYPE_NONE;
    if (byRotationType == CParticleProperty::ROTATION_TYPE_RANDOM_DIRECTION)
        byRotationType = (GetRandom() & 1) ? CParticleProperty::ROTATION_TYPE_CW : CParticleProperty::ROTATION_TYPE_CCW;
    switch (byRotationType)
    {
    case CParticleProperty::ROTATION_TYPE_TIME_EVENT:
        kBuilder.Push(new NEffectUpdateDecorator::CRotationDecorator);
        kBuilder.Push(new NEffectUpdateDecorator::CTimeEventFloatDecorator(c_rProperty.m_TimeEventRotation, pInstance,
                                                                           &CParticleInstance::m_fRotationSpeed));
        break;
    case CParticleProperty::ROTATION_TYPE_CW:
        pInstance->m_fRotationSpeed = c_rProperty.m_fRotationSpeed;
        kBuilder.Push(new NEffectUpdateDecorator::CRotationDecorator);
        break;
    case CParticleProperty::ROTATION_TYPE_CCW:
        // Both directions use the same step and differ only in sign: a speed of 90 is stored here
        // as -90.
        pInstance->m_fRotationSpeed = -c_rProperty.m_fRotationSpeed;
        kBuilder.Push(new NEffectUpdateDecorator::CRotationDecorator);
        break;
    default:
        break;
    }

    // Pushed last so that it heads the chain. The particle keeps a pointer to the first step,
    // which therefore must not be one that removes itself.
    kBuilder.Push(new NEffectUpdateDecorator::CHeaderDecorator);
    pInstance->m_pDecorator = kBuilder.GetFirst();
}
