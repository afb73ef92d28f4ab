#pragma once
// The model layer's level-of-detail switch, as the application sets it after making the device: weak devices hold
// every model at its most detailed level (the minimum LOD mode). The model layer registers the implementation.
#include "foundation/base/Singleton.h"

class IModelLODControl : public TAbstractSingleton<IModelLODControl>
{
public:
    virtual void SetMinLODMode(bool isEnable) = 0;
};

// Passes the choice on when a model layer is registered.
void SetModelMinLODMode(bool isEnable);
