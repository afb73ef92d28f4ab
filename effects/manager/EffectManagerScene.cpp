#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"

#include <string>
#include <vector>

void CEffectManager::ListSceneThings(TSceneThings& rThings) const
{
    std::vector<SSceneThing> kQuads, kMeshes, kLights;
    for (const auto& [dwIndex, pInstance] : m_kEftInstMap)
    {
        if (!pInstance || !pInstance->IsShow())
            continue;
        SSceneThing kThing;
        kThing.strKind = "effect";
        kThing.strName = std::to_string(dwIndex);
        kQuads.clear();
        kMeshes.clear();
        kLights.clear();
        bool bAny = pInstance->ProjectParticles(&kThing, &kQuads);
        pInstance->ProjectMeshes(&kMeshes);
        pInstance->ProjectLights(&kLights);
        for (const std::vector<SSceneThing>* pBoxes : {&kMeshes, &kLights})
            for (const SSceneThing& c_rBox : *pBoxes)
                JoinSceneBox(c_rBox, &bAny, &kThing);
        if (!bAny)
            continue;
        // The box round a burst may reach across the screen while its sparks light a few spots: each spark's own box,
        // each mesh's and the reach of each light tell where its light may lie.
        AppendSceneBoxes("quads", kQuads, &kThing.strMore);
        if (!kMeshes.empty())
            AppendSceneBoxes("meshes", kMeshes, &kThing.strMore);
        if (!kLights.empty())
            AppendSceneBoxes("lights", kLights, &kThing.strMore);
        rThings.push_back(std::move(kThing));
    }
}
