#pragma once
// One running effect: a placed graphic object owning one element instance per element of its effect data. It
// advances them with the frame clock, draws them under the effect render states, plays the effect's sounds on their
// frames and tells whether anything of it still lives.
#include "graphics/object/GraphicObjectInstance.h"
#include "graphics/screen/SceneThings.h"
#include "sound/data/SoundScript.h"

#include <vector>

class CEffectData;
class CParticleSystemInstance;
class CEffectMeshInstance;
class CLightInstance;

class CEffectInstance : public CGraphicObjectInstance
{
public:
    static constexpr DWORD ID = 486184902;

    static CEffectInstance* New();
    // Clears the instance and gives it back to the pool.
    static void Delete(CEffectInstance* pInstance);
    // Deletes every effect, particle system, particle, mesh and light instance the pools ever made (shut-down).
    static void DestroySystem();
    static size_t GetPoolCapacity();

    CEffectInstance();
    ~CEffectInstance() override;

    void SetEffectDataPointer(const CEffectData* pData);
    void SetGlobalMatrix(const D3DXMATRIX& c_rmatGlobal) { m_matGlobal = c_rmatGlobal; }
    const D3DXMATRIX& GetGlobalMatrix() const { return m_matGlobal; }
    bool IsAlive() const { return m_isAlive != 0; }
    void DeactivateElements();
    // Plays the sounds due on this sound frame at the effect's place; one sound frame per call.
    void UpdateSound();
    // Every element destroyed and given back; unbound, at the identity.
    void Clear();

    const CEffectData* GetEffectDataPointer() const { return m_pkEftData; }
    DWORD GetSoundFrame() const { return m_dwFrame; }
    const std::vector<CParticleSystemInstance*>& GetParticleSystems() const { return m_ParticleInstanceVector; }
    const std::vector<CEffectMeshInstance*>& GetMeshes() const { return m_MeshInstanceVector; }
    const std::vector<CLightInstance*>& GetLights() const { return m_LightInstanceVector; }
    // The screen box round every live particle's quad, for the picture checks, each quad cut to the part between the
    // near and the far plane; with pQuads, each quad's own box too. False when none is in view.
    bool ProjectParticles(SSceneThing* pThing, std::vector<SSceneThing>* pQuads = nullptr) const;
    // The screen box of each mesh element round the triangles it draws now, and of each light round the ball its
    // light reaches, cut at the near and far planes as the quads are; those of which nothing shows are left out.
    void ProjectMeshes(std::vector<SSceneThing>* pBoxes) const;
    // With pReaches, also each light's place in the world and its range (x, y, z, range) for those boxed.
    void ProjectLights(std::vector<SSceneThing>* pBoxes, std::vector<D3DXVECTOR4>* pReaches = nullptr) const;

    DWORD GetType() const override { return ID; }
    bool GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius) override;
    void OnRender() override;
    void OnBlendRender() override {}
    void OnRenderShadow() override {}
    void OnRenderShadowReceiver() override {}
    void OnRenderPCBlocker() override {}
    void OnClear() override {}
    void OnUpdate() override;
    void OnDeform() override {}
    void OnUpdateCollisionData(const CStaticCollisionDataVector*) override {}
    void OnUpdateHeightInstance(CAttributeInstance*) override {}
    bool OnGetObjectHeight(float, float, float*) override { return false; }

private:
    void Reset();

    BOOL m_isAlive = 0;
    DWORD m_dwFrame = 0;
    D3DXMATRIX m_matGlobal;
    const CEffectData* m_pkEftData = nullptr;
    std::vector<CParticleSystemInstance*> m_ParticleInstanceVector;
    std::vector<CEffectMeshInstance*> m_MeshInstanceVector;
    std::vector<CLightInstance*> m_LightInstanceVector;
    const TSoundFrameVector* m_pSoundInstanceVector = nullptr;
    float m_fBoundingSphereRadius = 0.0f;
    D3DXVECTOR3 m_v3BoundingSpherePosition{0.0f, 0.0f, 0.0f};
    float m_fLastTime = 0.0f;
};
