#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"

#include <cmath>
#include <string>

void CEffectManager::ListSceneThings(TSceneThings& rThings) const
{
    std::vector<SSceneThing> kQuads;
    for (const auto& [dwIndex, pInstance] : m_kEftInstMap)
    {
        if (!pInstance || !pInstance->IsShow())
            continue;
        SSceneThing kThing;
        kThing.strKind = "effect";
        kThing.strName = std::to_string(dwIndex);
        kQuads.clear();
        if (!pInstance->ProjectParticles(&kThing, &kQuads))
            continue;
        // The box round a burst may reach across the screen while its sparks light a few spots: each spark's own box
        // tells where its light may lie.
        kThing.strMore += " quads";
        for (const SSceneThing& c_rQuad : kQuads)
            for (float fEdge : {std::floor(c_rQuad.fLeft), std::floor(c_rQuad.fTop), std::ceil(c_rQuad.fRight),
                                std::ceil(c_rQuad.fBottom)})
                kThing.strMore += " " + std::to_string(int(fEdge));
        rThings.push_back(std::move(kThing));
    }
}
