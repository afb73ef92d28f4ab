/*
 * Implements the steps that update a particle: keyed values blended over its life, texture frames,
 * velocity and rotation. The steps form a doubly linked list that RunChain walks from the header,
 * and a time-event step deletes itself once its value can no longer change. Steps communicate
 * through the particle's members, so their order in the chain matters. CloneChain copies a chain
 * in its present state for another particle, carrying over the constants that the steps need.
 */
#include "effects/particle/Decorators.h"

#include "effects/particle/ParticleInstance.h"
#include "foundation/base/Random.h"

#include <algorithm>
#include <cmath>

namespace NEffectUpdateDecorator
{
namespace
{
// Past this many delays in one update the steps are counted by division: a tiny delay against a long update must
// not loop for ever.
constexpr DWORD c_dwMaxSteppedDelays = 64;

// Each product is truncated separately, so 255 and 255 at weights 128 and 128 give 127 + 127 =
// 254. The weights must not add up to more than 256, or the byte could overflow.
BYTE Blend(DWORD c0, DWORD c1, int w0, int w1)
{
    return BYTE((int(c0) * w0) / 256 + (int(c1) * w1) / 256);
}

// Blends the four channels separately. A NaN fraction counts as 0, because the comparison with 0
// is false for it.
DWORDCOLOR BlendColor(DWORDCOLOR c0, DWORDCOLOR c1, float f)
{
    // The weights stay within 0..256 whatever the life fraction was.
    f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
    // Truncation can lose one part: 0.3 gives 179 and 76. At fractions 0 and 1 the weights are
    // exactly 256 and 0, so the key colours come out unchanged.
    const int w0 = int((1.0f - f) * 256.0f);
    const int w1 = int(f * 256.0f);
    DWORDCOLOR c = 0;
    for (int shift = 0; shift < 32; shift += 8)
        c |= DWORDCOLOR(Blend((c0 >> shift) & 0xff, (c1 >> shift) & 0xff, w0, w1)) << shift;
    return c;
}

float BlendValue(float v0, float v1, float f)
{
    return (1.0f - f) * v0 + f * v1;
}
DWORDCOLOR BlendValue(DWORDCOLOR v0, DWORDCOLOR v1, float f)
{
    return BlendColor(v0, v1, f);
}

} // namespace

// Any former predecessor of pFirst is not relinked, so pFirst must be the head of its chain or
// null.
void CBaseDecorator::LinkBefore(CBaseDecorator* pFirst)
{
    m_pNextDecorator = pFirst;
    if (pFirst)
        pFirst->m_pPrevDecorator = this;
}

// The neighbours are joined before the delete, and the caller must not touch the step afterwards.
// A pointer to the chain's head held elsewhere is not updated, so the first step must not remove
// itself.
void CBaseDecorator::RemoveSelf()
{
    if (m_pPrevDecorator)
        m_pPrevDecorator->m_pNextDecorator = m_pNextDecorator;
    if (m_pNextDecorator)
        m_pNextDecorator->m_pPrevDecorator = m_pPrevDecorator;
    delete this;
}

// Keeps pointers into the table rather than a copy, so the table must outlive the step and must
// not be resized meanwhile.
template <typename T>
CTimeEventDecorator<T>::CTimeEventDecorator(const TTable& c_rTable, CParticleInstance* pInstance, TMember pMember)
    : m_pInstance(pInstance), m_pMember(pMember)
{
    if (c_rTable.empty())
    {
        pInstance->*pMember = T{};
        return;
    }
    m_pBegin = c_rTable.data();
    m_pEnd = m_pBegin + c_rTable.size();
    m_pCurrent = m_pBegin;
    m_pNext = m_pBegin + 1;
}

template <typename T>
void CTimeEventDecorator<T>::Execute(const SDecoratorArgument& c_rArgument)
{
    if (m_pBegin == m_pEnd)
    {
        RemoveSelf();
        return;
    }
    const float t = c_rArgument.fLifeFraction;
    T& rTarget = m_pInstance->*m_pMember;
    if (t < m_pCurrent->m_fTime)
    {
        rTarget = m_pCurrent->m_Value;
        return;
    }
    while (m_pNext != m_pEnd && t >= m_pNext->m_fTime)
    {
        ++m_pCurrent;
        ++m_pNext;
    }
    if (m_pNext != m_pEnd)
    {
        // The loop above leaves t at or past the current key and before the next, so the divisor
        // is above zero even when the table has keys with equal times.
        const float f = (t - m_pCurrent->m_fTime) / (m_pNext->m_fTime - m_pCurrent->m_fTime);
        rTarget = BlendValue(m_pCurrent->m_Value, m_pNext->m_Value, f);
        return;
    }
    rTarget = m_pCurrent->m_Value;
    // The last value stays in the particle, so the step has no more work. This has to be the final
    // statement, because it deletes the object.
    RemoveSelf();
}

// The copy starts at the same pair of keys as the source and shares its table. The member itself
// is written only for an empty table; otherwise the copy's first Execute sets it.
template <typename T>
CBaseDecorator* CTimeEventDecorator<T>::Clone(CParticleInstance* pFirst, CParticleInstance* pInstance) const
{
    auto* pClone = new CTimeEventDecorator<T>;
    pClone->m_pBegin = m_pBegin;
    pClone->m_pEnd = m_pEnd;
    pClone->m_pCurrent = m_pCurrent;
    pClone->m_pNext = m_pNext;
    pClone->m_pMember = m_pMember;
    pClone->m_pInstance = pInstance;
    if (m_pBegin == m_pEnd)
        pInstance->*m_pMember = T{};
    (void)pFirst;
    return pClone;
}

// The template bodies are in this source file, so each value type used elsewhere needs its
// instantiation here, along with a BlendValue overload.
template class CTimeEventDecorator<float>;
template class CTimeEventDecorator<DWORDCOLOR>;

DWORD CTextureAnimationDecorator::TakeSteps(float fElapsedTime)
{
    m_fFrameTime -= fElapsedTime;
    DWORD dwSteps = 0;
    while (m_fFrameTime < 0.0f && dwSteps < c_dwMaxSteppedDelays)
    {
        m_fFrameTime += m_fDelay;
        ++dwSteps;
    }
    if (m_fFrameTime < 0.0f)
    {
        // The rest in one go; the frame only needs the count modulo the frames.
        const double dSteps = std::ceil(-double(m_fFrameTime) / double(m_fDelay));
        // The cap keeps the integer conversion in range. A zero delay makes the quotient infinite,
        // which counts as no further steps.
        const double dBounded = std::isfinite(dSteps) ? std::min(dSteps, 4294967295.0) : 0.0;
        m_fFrameTime = float(double(m_fFrameTime) + dBounded * double(m_fDelay));
        // Written as a negation so that a NaN also resets the time.
        if (!(m_fFrameTime >= 0.0f))
            m_fFrameTime = m_fDelay;
        dwSteps += DWORD(uint64_t(dBounded) % 0x100000000ull % (m_dwFrameCount ? m_dwFrameCount : 1));
    }
    return dwSteps;
}

template <ETextureAnimationStep Step>
void CTextureAnimationStepDecorator<Step>::Execute(const SDecoratorArgument& c_rArgument)
{
    BYTE& rFrame = m_pInstance->m_byFrameIndex;
    if constexpr (Step == TEXTURE_STEP_RANDOM)
    {
        // Tests ahead of TakeSteps whether a delay runs out, and draws one frame however many
        // delays have passed.
        if (m_fFrameTime - c_rArgument.fElapsedTime < 0.0f && m_dwFrameCount > 0)
            rFrame = BYTE(GetRandomInt(0, m_dwFrameCount - 1));
        TakeSteps(c_rArgument.fElapsedTime);
        return;
    }
    for (DWORD i = TakeSteps(c_rArgument.fElapsedTime); i > 0; --i)
    {
        if constexpr (Step == TEXTURE_STEP_CW)
        {
            ++rFrame;
            if (rFrame >= m_dwFrameCount)
                rFrame = 0;
        }
        else
        {
            // Stepping below 0 wraps the byte to 255, which the range test turns into the last
            // frame: with 4 frames, 0 goes to 3.
            --rFrame;
            if (rFrame >= m_dwFrameCount && m_dwFrameCount > 0)
                rFrame = BYTE(m_dwFrameCount - 1);
        }
    }
}

template class CTextureAnimationStepDecorator<TEXTURE_STEP_CW>;
template class CTextureAnimationStepDecorator<TEXTURE_STEP_CCW>;
template class CTextureAnimationStepDecorator<TEXTURE_STEP_RANDOM>;

void CAirResistanceDecorator::Execute(const SDecoratorArgument& c_rArgument)
{
    CParticleInstance* p = c_rArgument.pInstance;
    // Applied once per update regardless of the elapsed time: a resistance of 0.1 leaves 90
    // percent of the velocity after each call.
    p->m_v3Velocity *= 1.0f - p->m_fAirResistance;
}

// The factor is copied because a constant has no step of its own and lives only in the particle.
// The gravity and rotation clones do likewise.
CBaseDecorator* CAirResistanceDecorator::Clone(CParticleInstance* pFirst, CParticleInstance* pInstance) const
{
    pInstance->m_fAirResistance = pFirst->m_fAirResistance;
    return new CAirResistanceDecorator;
}

void CGravityDecorator::Execute(const SDecoratorArgument& c_rArgument)
{
    CParticleInstance* p = c_rArgument.pInstance;
    p->m_v3Velocity.z -= p->m_fGravity * c_rArgument.fElapsedTime;
}

CBaseDecorator* CGravityDecorator::Clone(CParticleInstance* pFirst, CParticleInstance* pInstance) const
{
    pInstance->m_fGravity = pFirst->m_fGravity;
    return new CGravityDecorator;
}

void CRotationDecorator::Execute(const SDecoratorArgument& c_rArgument)
{
    CParticleInstance* p = c_rArgument.pInstance;
    p->m_fRotation += p->m_fRotationSpeed * c_rArgument.fElapsedTime;
}

CBaseDecorator* CRotationDecorator::Clone(CParticleInstance* pFirst, CParticleInstance* pInstance) const
{
    pInstance->m_fRotationSpeed = pFirst->m_fRotationSpeed;
    return new CRotationDecorator;
}

void RunChain(CBaseDecorator* pHeader, const SDecoratorArgument& c_rArgument)
{
    for (CBaseDecorator* p = pHeader; p;)
    {
        // Read before Execute, since the step may delete itself and its link with it.
        CBaseDecorator* pNext = p->m_pNextDecorator;
        p->Execute(c_rArgument);
        p = pNext;
    }
}

// Keeps the order of the source chain and returns its new head, or null for an empty chain. The
// caller owns the copy.
CBaseDecorator* CloneChain(const CBaseDecorator* pHeader, CParticleInstance* pFirst, CParticleInstance* pInstance)
{
    CBaseDecorator* pCloneHeader = nullptr;
    CBaseDecorator* pLast = nullptr;
    for (const CBaseDecorator* p = pHeader; p; p = p->m_pNextDecorator)
    {
        CBaseDecorator* pClone = p->Clone(pFirst, pInstance);
        pClone->m_pPrevDecorator = pLast;
        if (pLast)
            pLast->m_pNextDecorator = pClone;
        else
            pCloneHeader = pClone;
        pLast = pClone;
    }
    return pCloneHeader;
}

// Must be given the head: starting further along would leave the earlier steps pointing at deleted
// ones.
void DeleteChain(CBaseDecorator* pHeader)
{
    while (pHeader)
    {
        CBaseDecorator* pNext = pHeader->m_pNextDecorator;
        delete pHeader;
        pHeader = pNext;
    }
}

// The length can shrink during a particle's life as time-event steps remove themselves.
size_t GetChainLength(const CBaseDecorator* pHeader)
{
    size_t n = 0;
    for (; pHeader; pHeader = pHeader->m_pNextDecorator)
        ++n;
    return n;
}

void DestroySystem()
{
    CHeaderDecorator::DestroySystem();
    CNullDecorator::DestroySystem();
    CTimeEventFloatDecorator::DestroySystem();
    CTimeEventColorDecorator::DestroySystem();
    CTextureAnimationCWDecorator::DestroySystem();
    CTextureAnimationCCWDecorator::DestroySystem();
    CTextureAnimationRandomDecorator::DestroySystem();
    CAirResistanceDecorator::DestroySystem();
    CGravityDecorator::DestroySystem();
    CRotationDecorator::DestroySystem();
}
} // namespace NEffectUpdateDecorator
