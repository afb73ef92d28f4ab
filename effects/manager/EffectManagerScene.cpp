#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"

#include <cmath>
#include <string>
#include <vector>

void CEffectManager::ListSceneThings(TSceneThings& rThings) const
{
    std::vector<SSceneThing> kQuads, kMeshes, kLights;
    std::vector<D3DXVECTOR4> kReaches;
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
        kReaches.clear();
        bool bAny = pInstance->ProjectParticles(&kThing, &kQuads);
        pInstance->ProjectMeshes(&kMeshes);
        pInstance->ProjectLights(&kLights, &kReaches);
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
        // Where each light is in the world and how far it reaches: the ground it may light is that near it.
        if (!kReaches.empty())
        {
            kThing.strMore += " reach";
            for (const D3DXVECTOR4& c_rReach : kReaches)
                for (const float fValue : {c_rReach.x, c_rReach.y, c_rReach.z, std::ceil(c_rReach.w)})
                    kThing.strMore += " " + std::to_string(std::lround(fValue));
        }
        rThings.push_back(std::move(kThing));
    }
}
