#pragma once
// The items lying on the ground as the local player sees them; the ground item layer implements it (the application
// binds it). Items are named by their ground id.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <string>

class IPlayerGroundItems : public TAbstractSingleton<IPlayerGroundItems>
{
public:
    ~IPlayerGroundItems() override = default;

    // The item under the cursor; false when none.
    virtual bool GetPickedItemID(DWORD* pdwPickedItemID) = 0;
    // Position in game coordinates; false for an item not on the ground.
    virtual bool GetGroundItemPosition(DWORD dwVirtualID, D3DXVECTOR3* pv3Position) = 0;
    // The owner's name (empty: anyone may take it); false for an item not on the ground.
    virtual bool GetOwnership(DWORD dwVirtualID, std::string* pstrOwnerName) = 0;
    // 0 for an item not on the ground.
    virtual DWORD GetGroundItemVnum(DWORD dwVirtualID) = 0;
    // The nearest item to the game position (x, y) within the distance limit.
    virtual bool GetCloseItem(long lx, long ly, DWORD* pdwItemID, DWORD dwDistance) = 0;
};

// The guild areas of the minimap; the minimap implements it (the application binds it).
class IPlayerGuildArea : public TAbstractSingleton<IPlayerGuildArea>
{
public:
    ~IPlayerGuildArea() override = default;

    // The area at the pixel position, 0xffffffff (-1) for none.
    virtual DWORD GetGuildAreaID(ULONG ulx, ULONG uly) = 0;
};
