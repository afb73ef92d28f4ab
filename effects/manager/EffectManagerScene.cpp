#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"
#include "effects/particle/ParticleSystemInstance.h"

#include <string>
#include <vector>

void CEffectManager::ListSceneThings(TSceneThings& rThings) const
{
    std::vector<D3DXVECTOR3> kCorners;
    for (const auto& [dwIndex, pInstance] : m_kEftInstMap)
    {
        if (!pInstance || !pInstance->IsShow())
            continue;
        kCorners.clear();
        for (const CParticleSystemInstance* pSystem : pInstance->GetParticleSystems())
            if (pSystem)
                pSystem->GetQuadCorners(&kCorners);
        SSceneThing kThing;
        kThing.strKind = "effect";
        kThing.strName = std::to_string(dwIndex);
        if (ProjectScenePoints(kCorners, &kThing))
            rThings.push_back(std::move(kThing));
    }
}
