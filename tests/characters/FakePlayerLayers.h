#pragma once
// Stand-ins for what the local player asks above its floor (application values, ground items) and the script game
// window the player fixtures give it, which records every callback as "Name(args)" in window.calls.
#include "characters/player/PlayerApplication.h"
#include "characters/player/PlayerGroundItems.h"

#include <map>
#include <string>
#include <vector>

namespace chartest
{
class CFakePlayerApplication : public IPlayerApplication
{
public:
    bool IsQUILLAR() override { return isQUILLAR; }
    // Level n gives power n (a table easy to read back).
    int GetSkillPower(unsigned int uLevel) override { return uLevel < 50 ? static_cast<int>(uLevel) : 0; }
    void GetCenterPosition(D3DXVECTOR3* pv3Position) override { *pv3Position = v3Center; }
    void GetMousePosition(long* plx, long* ply) override
    {
        *plx = lMouseX;
        *ply = lMouseY;
    }
    long GetScreenWidth() override { return lWidth; }
    long GetScreenHeight() override { return lHeight; }
    int GetCursorMode() override { return iCursorMode; }
    void SetCursorNum(int iCursorNum) override { cursors.push_back(iCursorNum); }
    void SetCursorVisible(bool bFlag, bool) override { visibility.push_back(bFlag); }
    bool IsMapReady() override { return isMapReady; }

    bool isQUILLAR = false;
    D3DXVECTOR3 v3Center{0.0f, 0.0f, 0.0f};
    long lMouseX = 0;
    long lMouseY = 0;
    long lWidth = 800;
    long lHeight = 600;
    int iCursorMode = 1;
    bool isMapReady = true;
    std::vector<int> cursors;
    std::vector<bool> visibility;
};

// The items on the ground by VID; the cursor's pick is set by the test, and none is ever close.
class CFakeGroundItems : public IPlayerGroundItems
{
public:
    struct SItem
    {
        D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
        std::string strOwner;
        DWORD dwVnum = 0;
    };

    bool GetPickedItemID(DWORD* pdwPickedItemID) override
    {
        if (hasPicked)
            *pdwPickedItemID = dwPicked;
        return hasPicked;
    }
    bool GetGroundItemPosition(DWORD dwVirtualID, D3DXVECTOR3* pv3Position) override
    {
        auto it = items.find(dwVirtualID);
        if (it == items.end())
            return false;
        *pv3Position = it->second.v3Position;
        return true;
    }
    bool GetOwnership(DWORD dwVirtualID, std::string* pstrOwnerName) override
    {
        auto it = items.find(dwVirtualID);
        if (it == items.end())
            return false;
        *pstrOwnerName = it->second.strOwner;
        return true;
    }
    DWORD GetGroundItemVnum(DWORD dwVirtualID) override
    {
        auto it = items.find(dwVirtualID);
        return it == items.end() ? 0 : it->second.dwVnum;
    }
    bool GetCloseItem(long, long, DWORD*, DWORD) override { return false; }

    std::map<DWORD, SItem> items;
    bool hasPicked = false;
    DWORD dwPicked = 0;
};

// Run in the interpreter's main module; the fixture hands `window` to the player.
inline constexpr const char* c_szRecordingGameWindow = //
    "class GameWindow:\n"
    "    def __init__(self):\n"
    "        self.calls = []\n"
    "    def __getattr__(self, name):\n"
    "        if name.startswith('__'):\n"
    "            raise AttributeError(name)\n"
    "        return lambda *args: self.calls.append(name + repr(args))\n"
    "window = GameWindow()\n";
} // namespace chartest
