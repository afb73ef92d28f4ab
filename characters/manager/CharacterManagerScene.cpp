// The bodies of the characters in view, each named by its vid and whether it is the main character.
#include "characters/manager/PythonCharacterManager.h"

void CPythonCharacterManager::ListSceneThings(TSceneThings& rThings)
{
    for (const auto& [dwVID, pInstance] : m_kAliveInstMap)
    {
        if (!pInstance || !pInstance->IsVisible())
            continue;
        D3DXVECTOR3 v3Min, v3Max;
        pInstance->GetBoundBox(&v3Min, &v3Max);
        if (v3Min.x > v3Max.x)
            continue;
        SSceneThing kThing;
        kThing.strKind = "character";
        kThing.strName = std::to_string(dwVID) + (pInstance == m_pkInstMain ? " main" : " other");
        // The model's box, placed where the character stands.
        if (ProjectSceneBox(v3Min, v3Max, &kThing, pInstance->GetActorInstancePtr()->GetTransform()))
            rThings.push_back(std::move(kThing));
    }
}
