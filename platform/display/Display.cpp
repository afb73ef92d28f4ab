/*
 * Stands in for the system's display and sticky-keys calls by keeping their effects in one
 * process-wide State. Each mode change is recorded first, then passed to the installed system
 * function if there is one. That function lives outside State, so ResetDisplay leaves it in place.
 * There is no locking around either.
 */
#include "platform/display/Display.h"

namespace
{
// What a fresh system reports: available, hot key active, confirm hot key, hot key sound, indicator, audible
// feedback, tri-state and two-keys-off.
constexpr DWORD kDefaultStickyKeys = 0x000001FE;

struct State
{
    std::vector<platform::SDisplayChange> changes;
    LONG result = DISP_CHANGE_SUCCESSFUL;
    DWORD stickyKeys = kDefaultStickyKeys;
    int stickyWrites = 0;
};

// Built on first use, so it is ready even when called from another static's initialiser.
State& S()
{
    static State state;
    return state;
}

std::function<LONG(const DEVMODEA*, DWORD)>& System()
{
    static std::function<LONG(const DEVMODEA*, DWORD)> system;
    return system;
}
} // namespace

LONG ChangeDisplaySettingsA(DEVMODEA* lpDevMode, DWORD dwFlags)
{
    auto& s = S();
    if (!lpDevMode)
    {
        // A restore carries no mode, so a zeroed one is recorded. It reports success whatever the
        // system function answers.
        s.changes.push_back({true, DEVMODEA{}, dwFlags});
        if (System())
            System()(nullptr, dwFlags);
        return DISP_CHANGE_SUCCESSFUL;
    }
    s.changes.push_back({false, *lpDevMode, dwFlags});
    // The injected result counts only while no system function is installed.
    return System() ? System()(lpDevMode, dwFlags) : s.result;
}

BOOL SystemParametersInfoA(UINT uiAction, UINT, void* pvParam, UINT)
{
    auto* pStickyKeys = static_cast<STICKYKEYS*>(pvParam);
    // The caller must fill in cbSize even for a query; a mismatch fails before the action is
    // looked at.
    if (!pStickyKeys || pStickyKeys->cbSize != sizeof(STICKYKEYS))
        return FALSE;
    switch (uiAction)
    {
    case SPI_GETSTICKYKEYS:
        pStickyKeys->dwFlags = S().stickyKeys;
        return TRUE;
    case SPI_SETSTICKYKEYS:
        S().stickyKeys = pStickyKeys->dwFlags;
        // Counts writes through the system call only; SetStickyKeysFlags doesn't add to it.
        ++S().stickyWrites;
        return TRUE;
    default:
        return FALSE;
    }
}

namespace platform
{
void ResetDisplay()
{
    S() = State{};
}

// The reference is to the live list: later changes appear in it and ResetDisplay empties it.
const std::vector<SDisplayChange>& GetDisplayChanges()
{
    return S().changes;
}

void SetDisplayChangeResult(LONG lResult)
{
    S().result = lResult;
}

DWORD GetStickyKeysFlags()
{
    return S().stickyKeys;
}

void SetStickyKeysFlags(DWORD dwFlags)
{
    S().stickyKeys = dwFlags;
}

int GetStickyKeysWriteCount()
{
    return S().stickyWrites;
}

void SetDisplaySystem(std::function<LONG(const DEVMODEA* pMode, DWORD dwFlags)> system)
{
    System() = std::move(system);
}
} // namespace platform
