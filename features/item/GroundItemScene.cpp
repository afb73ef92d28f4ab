// The items lying on the ground in view, each named by its vid and listed where it rests: its model's box turned as it
// lies and placed at the point the server dropped it at, not where its model is drawn.
#include "features/item/PythonItem.h"

#include <string>

void CPythonItem::ListSceneThings(TSceneThings& rThings) const
{
    for (const auto& [dwVirtualID, pItem] : m_GroundItemInstanceMap)
    {
        // Still falling: it rests nowhere yet.
        if (!pItem || !pItem->bAnimEnded)
            continue;
        D3DXVECTOR3 v3Min, v3Max;
        pItem->ThingInstance.GetBoundBox(&v3Min, &v3Max);
        if (!(v3Min.x <= v3Max.x && v3Min.y <= v3Max.y && v3Min.z <= v3Max.z))
            continue;
        // The model's middle rests on the point, as the drop lays it down.
        D3DXMATRIX matPlace;
        D3DXMatrixRotationQuaternion(&matPlace, &pItem->qEnd);
        D3DXVECTOR3 v3Middle;
        D3DXVec3TransformNormal(&v3Middle, &pItem->v3Center, &matPlace);
        matPlace._41 = pItem->v3EndPosition.x - v3Middle.x;
        matPlace._42 = pItem->v3EndPosition.y - v3Middle.y;
        matPlace._43 = pItem->v3EndPosition.z - v3Middle.z;
        SSceneThing kThing;
        kThing.strKind = "item";
        kThing.strName = std::to_string(dwVirtualID);
        if (!ProjectSceneBox(v3Min, v3Max, &kThing, &matPlace))
            continue;
        kThing.strMore = " vnum " + std::to_string(pItem->dwVirtualNumber);
        rThings.push_back(std::move(kThing));
    }
}
