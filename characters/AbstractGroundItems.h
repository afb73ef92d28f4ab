#pragma once
// The items lying on the ground as the character layer sees it: a new view of the world clears them. The ground item
// feature implements it; without one there is nothing to clear.
#include "foundation/base/Singleton.h"

class IAbstractGroundItems : public TAbstractSingleton<IAbstractGroundItems>
{
public:
    ~IAbstractGroundItems() override = default;

    // Removes every ground item.
    virtual void DeleteAllItems() = 0;
};
