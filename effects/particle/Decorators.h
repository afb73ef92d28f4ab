#pragma once
// The steps that age a particle, one chain per particle: built from the particle element's tables when a batch is
// born, copied for the rest of the batch, run once per update. Time-event steps leave the chain once their value can
// no longer change. Every step class has a pool of its own.
#include "effects/base/TimeEvent.h"
#include "foundation/base/Pool.h"

#include <vector>

class CParticleInstance;

namespace NEffectUpdateDecorator
{
struct SDecoratorArgument
{
    float fLifeFraction; // 0 at birth, 1 at death
    float fElapsedTime;
    CParticleInstance* pInstance;
};

class CBaseDecorator
{
public:
    CBaseDecorator() = default;
    // Gives the step back to its class's pool (through the class's delete).
    virtual ~CBaseDecorator() = default;
    CBaseDecorator(const CBaseDecorator&) = delete;
    CBaseDecorator& operator=(const CBaseDecorator&) = delete;

    virtual void Execute(const SDecoratorArgument& c_rArgument) = 0;
    // A new step of the same class for the target particle, unlinked.
    virtual CBaseDecorator* Clone(CParticleInstance* pFirst, CParticleInstance* pInstance) const = 0;

    // Puts this step in front of the chain's first.
    void LinkBefore(CBaseDecorator* pFirst);
    // Takes this step out of its chain and frees it.
    void RemoveSelf();

    CBaseDecorator* m_pNextDecorator = nullptr;
    CBaseDecorator* m_pPrevDecorator = nullptr;
};

class CHeaderDecorator : public CBaseDecorator, public CPooledObject<CHeaderDecorator>
{
public:
    void Execute(const SDecoratorArgument&) override {}
    CBaseDecorator* Clone(CParticleInstance*, CParticleInstance*) const override { return new CHeaderDecorator; }
};

class CNullDecorator : public CBaseDecorator, public CPooledObject<CNullDecorator>
{
public:
    void Execute(const SDecoratorArgument&) override {}
    CBaseDecorator* Clone(CParticleInstance*, CParticleInstance*) const override { return new CNullDecorator; }
};

// Follows a keyed table over the particle's life into one member of the particle.
template <typename T>
class CTimeEventDecorator : public CBaseDecorator, public CPooledObject<CTimeEventDecorator<T>>
{
public:
    using TTable = std::vector<CTimeEvent<T>>;
    using TMember = T CParticleInstance::*;

    CTimeEventDecorator(const TTable& c_rTable, CParticleInstance* pInstance, TMember pMember);
    void Execute(const SDecoratorArgument& c_rArgument) override;
    CBaseDecorator* Clone(CParticleInstance* pFirst, CParticleInstance* pInstance) const override;

private:
    CTimeEventDecorator() = default;

    const CTimeEvent<T>* m_pBegin = nullptr;
    const CTimeEvent<T>* m_pEnd = nullptr;
    const CTimeEvent<T>* m_pCurrent = nullptr;
    const CTimeEvent<T>* m_pNext = nullptr;
    CParticleInstance* m_pInstance = nullptr;
    TMember m_pMember = nullptr;
};
using CTimeEventFloatDecorator = CTimeEventDecorator<float>;
using CTimeEventColorDecorator = CTimeEventDecorator<DWORDCOLOR>;

// Steps the particle's texture frame every delay.
class CTextureAnimationDecorator : public CBaseDecorator
{
public:
    // Steps the particle's frame number.
    CTextureAnimationDecorator(float fDelay, DWORD dwFrameCount, CParticleInstance* pInstance)
        : m_dwFrameCount(dwFrameCount), m_fFrameTime(fDelay), m_fDelay(fDelay), m_pInstance(pInstance)
    {
    }

protected:
    // How many delays the timer crossed, the timer put back above 0.
    DWORD TakeSteps(float fElapsedTime);

    DWORD m_dwFrameCount;
    float m_fFrameTime; // timer
    float m_fDelay;
    CParticleInstance* m_pInstance;
};

// Forward, backward (8-bit, wrapping to the last frame) or to a random frame, once per update however many delays
// passed.
enum ETextureAnimationStep
{
    TEXTURE_STEP_CW,
    TEXTURE_STEP_CCW,
    TEXTURE_STEP_RANDOM,
};

template <ETextureAnimationStep Step>
class CTextureAnimationStepDecorator : public CTextureAnimationDecorator,
                                       public CPooledObject<CTextureAnimationStepDecorator<Step>>
{
public:
    using CTextureAnimationDecorator::CTextureAnimationDecorator;
    void Execute(const SDecoratorArgument& c_rArgument) override;
    CBaseDecorator* Clone(CParticleInstance*, CParticleInstance* pInstance) const override
    {
        return new CTextureAnimationStepDecorator(m_fDelay, m_dwFrameCount, pInstance);
    }
};
using CTextureAnimationCWDecorator = CTextureAnimationStepDecorator<TEXTURE_STEP_CW>;
using CTextureAnimationCCWDecorator = CTextureAnimationStepDecorator<TEXTURE_STEP_CCW>;
using CTextureAnimationRandomDecorator = CTextureAnimationStepDecorator<TEXTURE_STEP_RANDOM>;

// Slows the particle by its air resistance once per update (not per second: tuned data relies on it).
class CAirResistanceDecorator : public CBaseDecorator, public CPooledObject<CAirResistanceDecorator>
{
public:
    void Execute(const SDecoratorArgument& c_rArgument) override;
    CBaseDecorator* Clone(CParticleInstance* pFirst, CParticleInstance* pInstance) const override;
};

class CGravityDecorator : public CBaseDecorator, public CPooledObject<CGravityDecorator>
{
public:
    void Execute(const SDecoratorArgument& c_rArgument) override;
    CBaseDecorator* Clone(CParticleInstance* pFirst, CParticleInstance* pInstance) const override;
};

class CRotationDecorator : public CBaseDecorator, public CPooledObject<CRotationDecorator>
{
public:
    void Execute(const SDecoratorArgument& c_rArgument) override;
    CBaseDecorator* Clone(CParticleInstance* pFirst, CParticleInstance* pInstance) const override;
};

// Runs every step from the header on; a step may leave the chain while it runs.
void RunChain(CBaseDecorator* pHeader, const SDecoratorArgument& c_rArgument);
// Copies the first particle's chain onto the particle, in the same order.
CBaseDecorator* CloneChain(const CBaseDecorator* pHeader, CParticleInstance* pFirst, CParticleInstance* pInstance);
void DeleteChain(CBaseDecorator* pHeader);
// The number of steps from the header to the end.
size_t GetChainLength(const CBaseDecorator* pHeader);
// Frees the raw blocks of every step class (shut-down, once no chain is left).
void DestroySystem();
} // namespace NEffectUpdateDecorator
