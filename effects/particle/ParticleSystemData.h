#pragma once
// The particle element of an effect script: its emitter and its particles, read once and shared by every running
// system of the effect.
#include "effects/base/EffectElementBase.h"
#include "effects/particle/EmitterProperty.h"
#include "effects/particle/ParticleProperty.h"

class CParticleInstance;

class CParticleSystemData : public CEffectElementBase
{
public:
    CParticleSystemData() = default;
    ~CParticleSystemData() override = default;

    CEmitterProperty* GetEmitterPropertyPointer() { return &m_EmitterProperty; }
    const CEmitterProperty& GetEmitterProperty() const { return m_EmitterProperty; }
    CParticleProperty* GetParticlePropertyPointer() { return &m_ParticleProperty; }
    const CParticleProperty& GetParticleProperty() const { return m_ParticleProperty; }

    // False, nothing changed, while the element animates two or more textures; else that one image replaces them.
    bool ChangeTexture(const char* c_szFileName);

    // The chain of steps that ages a particle just born (its texture animation type already resolved): only the
    // steps this element needs, header first.
    void BuildDecorator(CParticleInstance* pInstance) const;

protected:
    void OnClear() override;
    bool OnIsData() const override { return true; }
    bool OnLoadScript(CTextFileLoader& rTextFileLoader) override;

private:
    bool LoadEmitterKeys(CTextFileLoader& rTextFileLoader);
    bool LoadParticleKeys(CTextFileLoader& rTextFileLoader);

    CEmitterProperty m_EmitterProperty;
    CParticleProperty m_ParticleProperty;
};
