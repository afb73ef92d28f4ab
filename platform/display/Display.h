#pragma once
// Display-mode changes and the sticky-keys accessibility settings, headless: nothing on screen changes; each
// request is recorded, and the sticky-keys flags are kept as the system would keep them.
#include "platform/Types.h"

#include <functional>
#include <vector>

struct DEVMODEA
{
    DWORD dmSize;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};

constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

constexpr DWORD CDS_UPDATEREGISTRY = 0x00000001;
constexpr DWORD CDS_FULLSCREEN = 0x00000004;

constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_RESTART = 1;
constexpr LONG DISP_CHANGE_FAILED = -1;

// A null mode gives the registry's (desktop) mode back.
LONG ChangeDisplaySettingsA(DEVMODEA* lpDevMode, DWORD dwFlags);

struct STICKYKEYS
{
    UINT cbSize;
    DWORD dwFlags;
};

constexpr DWORD SKF_STICKYKEYSON = 0x00000001;
constexpr DWORD SKF_AVAILABLE = 0x00000002;
constexpr DWORD SKF_HOTKEYACTIVE = 0x00000004;

constexpr UINT SPI_GETSTICKYKEYS = 0x003A;
constexpr UINT SPI_SETSTICKYKEYS = 0x003B;

// Only the sticky-keys actions are known; others fail.
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);

namespace platform
{
struct SDisplayChange
{
    bool restore; // a null mode: back to the registry mode
    DEVMODEA mode;
    DWORD flags;
};

// The default sticky-keys flags (available, hot key active and the usual feedback bits), no changes recorded, no
// injected answer.
void ResetDisplay();
const std::vector<SDisplayChange>& GetDisplayChanges();
// The answer of the next mode changes (not of restores); DISP_CHANGE_SUCCESSFUL by default.
void SetDisplayChangeResult(LONG lResult);
DWORD GetStickyKeysFlags();
void SetStickyKeysFlags(DWORD dwFlags);
int GetStickyKeysWriteCount();
// A desktop's display: carries out each change (null mode: the desktop's own) and gives the answer of mode changes.
void SetDisplaySystem(std::function<LONG(const DEVMODEA* pMode, DWORD dwFlags)> system);
} // namespace platform
