#pragma once
// The application and window-manager values the local player reads; the application implements it and registers
// the one instance. Without one, the player falls back on the locale service and the defaults noted here.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

class IPlayerApplication : public TAbstractSingleton<IPlayerApplication>
{
public:
    ~IPlayerApplication() override = default;

    // The locale's edition and skill power table.
    virtual bool IsQUILLAR() = 0;
    virtual int GetSkillPower(unsigned int uLevel) = 0;
    // The camera's centre, y negated: the main character's place while there is no main instance.
    virtual void GetCenterPosition(D3DXVECTOR3* pv3Position) = 0;
    // The window manager's last mouse position and screen size, in pixels.
    virtual void GetMousePosition(long* plx, long* ply) = 0;
    virtual long GetScreenWidth() = 0;
    virtual long GetScreenHeight() = 0;
    // 1 software cursor, 0 hardware cursor.
    virtual int GetCursorMode() = 0;
    virtual void SetCursorNum(int iCursorNum) = 0;
    virtual void SetCursorVisible(bool bFlag, bool bLiarCursorOn) = 0;
    // Whether the game map is loaded.
    virtual bool IsMapReady() = 0;
    // Whether the keyboard holds the key (a DIK code) down.
    virtual bool IsKeyPressed(int iKey)
    {
        (void)iKey;
        return false;
    }
};
