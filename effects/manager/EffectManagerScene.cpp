#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"

#include <string>

void CEffectManager::ListSceneThings(TSceneThings& rThings) const
{
    for (const auto& [dwIndex, pInstance] : m_kEftInstMap)
    {
        if (!pInstance || !pInstance->IsShow())
            continue;
        SSceneThing kThing;
        kThing.strKind = "effect";
        kThing.strName = std::to_string(dwIndex);
        if (pInstance->ProjectParticles(&kThing))
            rThings.push_back(std::move(kThing));
    }
}
