#pragma once
// What the dialogue scripts do on the atlas (ADDMAPSIGNAL, CLEARMAPSIGNAL, SETCMAPPOS); the minimap implements it.
// Without one, the commands do nothing.
#include "foundation/base/Singleton.h"

class IEventMiniMap : public TAbstractSingleton<IEventMiniMap>
{
public:
    ~IEventMiniMap() override = default;

    virtual void AddSignalPoint(float fx, float fy) = 0;
    virtual void ClearAllSignalPoint() = 0;
    virtual void ShowAtlasWindow() = 0;
    virtual void SetAtlasCenterPosition(int ix, int iy) = 0;
};
