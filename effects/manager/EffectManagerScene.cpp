#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// " <key> <left> <top> <right> <bottom>..." of the boxes, each grown to whole pixels.
void AppendBoxes(const char* c_szKey, const std::vector<SSceneThing>& c_rBoxes, std::string* pMore)
{
    *pMore += std::string(" ") + c_szKey;
    for (const SSceneThing& c_rBox : c_rBoxes)
        for (float fEdge :
             {std::floor(c_rBox.fLeft), std::floor(c_rBox.fTop), std::ceil(c_rBox.fRight), std::ceil(c_rBox.fBottom)})
            *pMore += " " + std::to_string(int(fEdge));
}

void Join(const SSceneThing& c_rBox, bool* pAny, SSceneThing* pThing)
{
    if (!*pAny)
    {
        pThing->fLeft = c_rBox.fLeft, pThing->fTop = c_rBox.fTop, pThing->fRight = c_rBox.fRight;
        pThing->fBottom = c_rBox.fBottom, pThing->fDepth = c_rBox.fDepth;
        *pAny = true;
        return;
    }
    pThing->fLeft = std::min(pThing->fLeft, c_rBox.fLeft);
    pThing->fTop = std::min(pThing->fTop, c_rBox.fTop);
    pThing->fRight = std::max(pThing->fRight, c_rBox.fRight);
    pThing->fBottom = std::max(pThing->fBottom, c_rBox.fBottom);
    pThing->fDepth = std::min(pThing->fDepth, c_rBox.fDepth);
}
} // namespace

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
                Join(c_rBox, &bAny, &kThing);
        if (!bAny)
            continue;
        // The box round a burst may reach across the screen while its sparks light a few spots: each spark's own box,
        // each mesh's and the reach of each light tell where its light may lie.
        AppendBoxes("quads", kQuads, &kThing.strMore);
        if (!kMeshes.empty())
            AppendBoxes("meshes", kMeshes, &kThing.strMore);
        if (!kLights.empty())
            AppendBoxes("lights", kLights, &kThing.strMore);
        rThings.push_back(std::move(kThing));
    }
}
