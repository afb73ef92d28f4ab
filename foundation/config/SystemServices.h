#pragma once
// What the settings reach in the rooms that are built on top of them: each is registered by the object that
// implements it (the application wires the graphics, sound and background to these); a call without a registered
// implementation does nothing.
#include "foundation/base/Singleton.h"

class IDirect3D8;

// The gamma ramp of the screen, and the Direct3D object whose adapter modes the option screens list.
class ISystemGraphic : public TAbstractSingleton<ISystemGraphic>
{
public:
    virtual void SetGamma(float fGamma) = 0;
    virtual IDirect3D8* GetDirect3D() = 0;
};

// The application's cursor: hardware (the system cursor shown) or software (drawn by the client).
class ISystemCursor : public TAbstractSingleton<ISystemCursor>
{
public:
    enum
    {
        CURSOR_MODE_HARDWARE,
        CURSOR_MODE_SOFTWARE,
    };
    virtual void SetCursorMode(int iMode) = 0;
};

// Music and sound volumes.
class ISystemSound : public TAbstractSingleton<ISystemSound>
{
public:
    virtual void SetMusicVolume(float fVolume) = 0;
    virtual void SetSoundVolumeGrade(int iGrade) = 0;
};

// The map's shadows follow the configured shadow level.
class ISystemBackground : public TAbstractSingleton<ISystemBackground>
{
public:
    virtual bool RefreshShadowLevel() = 0;
};
