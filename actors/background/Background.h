#pragma once
// The actors' view of the terrain: whether a cell is blocked. The application registers the one implementation;
// while none is registered no cell counts as blocked.
#include "foundation/base/Singleton.h"

class IBackground : public TAbstractSingleton<IBackground>
{
public:
    ~IBackground() override = default;

    // Whether the blocked attribute is set at the position (pixel coordinates: world x, negated world y).
    virtual bool IsAttributeBlock(int iX, int iY) = 0;
};
