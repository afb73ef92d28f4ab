#pragma once
// One particle element of one running effect: emits particles over its cycles, moves and ages them, removes the dead
// ones and draws them texture by texture.
#include "effects/base/EffectElementBaseInstance.h"
#include "effects/particle/ParticleInstance.h"
#include "graphics/image/InstancePool.h"

#include <vector>

class CParticleSystemData;
class CParticleProperty;
class CEmitterProperty;
class CGraphicImageInstance;

class CParticleSystemInstance : public CEffectElementBaseInstance, public TInstancePool<CParticleSystemInstance>
{
public:
    CParticleSystemInstance() = default;
    ~CParticleSystemInstance() override;

    // Emits what is due over the elapsed time at the current local time.
    void CreateParticles(float fElapsedTime);

    int GetParticleCount() const { return m_iParticleCount; }
    DWORD GetTextureCount() const { return DWORD(m_ImageInstanceVector.size()); }
    // The live particles showing that frame, in order; empty past the textures.
    const std::vector<CParticleInstance*>& GetParticles(DWORD dwFrame) const;
    float GetEmissionRemainder() const { return m_fEmissionCountRemainder; }
    const D3DXVECTOR3& GetRotationAxis() const { return m_v3RotationAxis; }
    // The corners of each live particle's quad facing the current camera (the picture checks' boxes).
    void GetQuadCorners(std::vector<D3DXVECTOR3>* pCorners) const;

protected:
    void OnSetDataPointer(const CEffectElementBase* pElement) override;
    void OnInitialize() override;
    void OnDestroy() override;
    bool OnUpdate(float fElapsedTime) override;
    void OnRender() override;

private:
    using TParticleList = std::vector<CParticleInstance*>;

    void DeleteParticles();
    // The list a frame number files under; frames past the textures go to the last one.
    DWORD FrameList(BYTE byFrame) const;

    float m_fEmissionCountRemainder = 0.0f;
    int m_iParticleCount = 0;
    int m_iLoopCount = 0;
    // 2n + 2 lists for n textures: list i holds the particles showing frame i; lists n .. 2n - 1 take, within an
    // update, the particles whose frame changed.
    std::vector<TParticleList> m_ParticleInstanceListVector;
    std::vector<CGraphicImageInstance*> m_ImageInstanceVector;
    const CParticleSystemData* m_pData = nullptr;
    const CParticleProperty* m_pParticleProperty = nullptr;
    const CEmitterProperty* m_pEmitterProperty = nullptr;
    // This system's own, so the shared data stays read-only.
    D3DXVECTOR3 m_v3RotationAxis{0.0f, 0.0f, 1.0f};
};
