/*
 * Lists the visible buildings of an area for a scene description, each with a name and its
 * bounding box projected through its own transform.
 */
#include "models/thing/GraphicThingInstance.h"
#include "world/area/Area.h"
#include "world/property/Property.h"
#include "world/property/PropertyManager.h"

void CArea::ListSceneThings(TSceneThings& rThings) const
{
    CPropertyManager* pProperties = CPropertyManager::InstancePtr();
    for (size_t i = 0; i < m_ObjectInstanceVector.size() && i < m_ObjectDataVector.size(); ++i)
    {
        // Entry i of both vectors describes the same object, and the shorter one ends the loop.
        CGraphicThingInstance* pThing = m_ObjectInstanceVector[i] ? m_ObjectInstanceVector[i]->pThingInstance : nullptr;
        if (!pThing || !pThing->IsShow())
            continue;
        D3DXVECTOR3 v3Min, v3Max;
        pThing->GetBoundBox(&v3Min, &v3Max);
        // A minimum above the maximum marks a box that encloses nothing.
        if (v3Min.x > v3Max.x)
            continue;
        SSceneThing kThing;
        kThing.strKind = "object";
        CProperty* pProperty = nullptr;
        // Without a known property the CRC in decimal serves as the name.
        kThing.strName = pProperties && pProperties->Get(m_ObjectDataVector[i].dwCRC, &pProperty) && pProperty
                             ? pProperty->GetFileNamePart()
                             : std::to_string(m_ObjectDataVector[i].dwCRC);
        if (ProjectSceneBox(v3Min, v3Max, &kThing, pThing->GetTransform()))
            rThings.push_back(std::move(kThing));
    }
}
