#pragma once
// The mini map as the world map sees it: after a warp it loads the atlas image and marks of the new map. The mini map
// registers the implementation; until it does, a warp loads no atlas.
#include "foundation/base/Singleton.h"

class IBackgroundMiniMap : public TAbstractSingleton<IBackgroundMiniMap>
{
public:
    ~IBackgroundMiniMap() override = default;

    virtual bool LoadAtlas() = 0;
};
