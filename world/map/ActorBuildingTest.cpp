/*
 * Keeps one unowned pointer to the registered building test and answers through it whether an
 * object is a building.
 */
#include "world/map/ActorBuildingTest.h"

#include "graphics/object/GraphicObjectInstance.h"

namespace
{
const IActorBuildingTest* s_pActorBuildingTest = nullptr;
}

void IActorBuildingTest::Register(const IActorBuildingTest* c_pTest)
{
    s_pActorBuildingTest = c_pTest;
}

const IActorBuildingTest* IActorBuildingTest::Get()
{
    return s_pActorBuildingTest;
}

bool IActorBuildingTest::IsBuildingActor(CGraphicObjectInstance* pObject)
{
    // The order matters: the test is reached only with a non-null object of the actor type.
    return s_pActorBuildingTest && pObject && pObject->GetType() == c_dwActorType &&
           s_pActorBuildingTest->IsBuilding(pObject);
}
