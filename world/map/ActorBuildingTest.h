#pragma once
// Actors live a floor above the map, yet an actor that is a building may hide the main character. The actor layer
// registers this test; until one is registered, actors never block the view.
#include "platform/Types.h"

class CGraphicObjectInstance;

class IActorBuildingTest
{
public:
    // The type id actors answer with GetType.
    static constexpr DWORD c_dwActorType = 0x29A76C24;

    virtual ~IActorBuildingTest() = default;
    // Asked only of objects whose type is the actor type.
    virtual bool IsBuilding(CGraphicObjectInstance* pActor) const = 0;

    // Null unregisters; the test must outlive its registration.
    static void Register(const IActorBuildingTest* c_pTest);
    static const IActorBuildingTest* Get();
    // False when none is registered.
    static bool IsBuildingActor(CGraphicObjectInstance* pObject);
};
