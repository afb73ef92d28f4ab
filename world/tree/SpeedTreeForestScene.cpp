/*
 * Lists the trees that can be seen: walks the placed instances of each model, moves the model's
 * box to the tree's place and keeps an entry when that box projects.
 */
#include "world/tree/SpeedTreeForest.h"

void CSpeedTreeForest::ListSceneThings(TSceneThings& rThings)
{
    for (auto& [dwCRC, pMainTree] : m_pMainTreeMap)
    {
        // A model without instances gives a null pointer and count 0, so the loop is skipped.
        UINT uCount = 0;
        CSpeedTreeWrapper** ppInstances = pMainTree->GetInstances(&uCount);
        for (UINT i = 0; i < uCount; ++i)
        {
            CSpeedTreeWrapper* pTree = ppInstances[i];
            if (!pTree || !pTree->IsShow())
                continue;
            // The model's box stands on the tree's place.
            const float* c_pfBox = pTree->GetBoundingBox();
            const D3DXVECTOR3& c_rv3Position = pTree->GetPosition();
            const D3DXVECTOR3 v3Min(c_rv3Position.x + c_pfBox[0], c_rv3Position.y + c_pfBox[1],
                                    c_rv3Position.z + c_pfBox[2]);
            const D3DXVECTOR3 v3Max(c_rv3Position.x + c_pfBox[3], c_rv3Position.y + c_pfBox[4],
                                    c_rv3Position.z + c_pfBox[5]);
            SSceneThing kThing;
            kThing.strKind = "tree";
            // Cut to whole units with y's sign turned: x 1234.7, y -567.2 gives "1234,567".
            kThing.strName = std::to_string(int(c_rv3Position.x)) + "," + std::to_string(int(-c_rv3Position.y));
            if (ProjectSceneBox(v3Min, v3Max, &kThing))
                rThings.push_back(std::move(kThing));
        }
    }
}
