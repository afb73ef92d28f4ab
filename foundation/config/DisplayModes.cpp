/*
 * Builds the table of full-screen display modes and answers lookups by index or by value.
 * GetDisplaySettings empties the table and passes each usable adapter mode to AddDisplayMode,
 * which folds modes of the same size and depth into one entry with several refresh rates. The
 * query methods read only the first m_iResolutionCount entries, so indices they hand out hold only
 * until the table is next cleared or refilled.
 */
#include "foundation/config/PythonSystem.h"

#include "foundation/config/SystemServices.h"
#include "platform/d3d/D3D8.h"

#include <algorithm>

void CPythonSystem::GetDisplaySettings()
{
    ClearDisplayModes();
    ISystemGraphic* pGraphic = ISystemGraphic::InstancePtr();
    // The table is already cleared here, so without a graphics object or Direct3D it stays empty
    // rather than keeping old modes.
    IDirect3D8* pD3D = pGraphic ? pGraphic->GetDirect3D() : nullptr;
    if (!pD3D)
        return;

    const UINT uModeCount = pD3D->GetAdapterModeCount(0);
    for (UINT i = 0; i < uModeCount; ++i)
    {
        D3DDISPLAYMODE mode{};
        if (FAILED(pD3D->EnumAdapterModes(0, i, &mode)))
            continue;
        DWORD dwBPP = 0;
        // Only these two pixel formats are listed; a mode in another format is skipped, even if it
        // has the same bit depth.
        if (mode.Format == D3DFMT_R5G6B5)
            dwBPP = 16;
        else if (mode.Format == D3DFMT_X8R8G8B8)
            dwBPP = 32;
        else
            continue;
        AddDisplayMode(mode.Width, mode.Height, dwBPP, mode.RefreshRate);
    }
}

void CPythonSystem::ClearDisplayModes()
{
    m_ResolutionList = {};
    m_iResolutionCount = 0;
}

void CPythonSystem::AddDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwFrequency)
{
    if (dwWidth < 800 || dwHeight < 600)
        return;
    if (dwBPP != 16 && dwBPP != 32)
        return;

    const auto begin = m_ResolutionList.begin();
    const auto end = begin + m_iResolutionCount;
    const auto found = std::find_if(begin, end,
                                    [&](const SResolution& r)
                                    { return r.dwBPP == dwBPP && r.dwWidth == dwWidth && r.dwHeight == dwHeight; });
    // A known size never gets a second entry. 1024x768x32 reported at 60, 75 and 60 again gives
    // one entry with the rates 60 and 75, and a new rate is dropped once FREQUENCY_MAX_NUM are
    // held.
    if (found != end)
    {
        SResolution& r = *found;
        const DWORD* rates = r.adwFrequency;
        if (std::find(rates, rates + r.byFrequencyCount, dwFrequency) == rates + r.byFrequencyCount &&
            r.byFrequencyCount < FREQUENCY_MAX_NUM)
            r.adwFrequency[r.byFrequencyCount++] = dwFrequency;
        return;
    }
    if (m_iResolutionCount >= RESOLUTION_MAX_NUM)
        return;

    SResolution& r = m_ResolutionList[size_t(m_iResolutionCount++)];
    r.dwWidth = dwWidth;
    r.dwHeight = dwHeight;
    r.dwBPP = dwBPP;
    r.adwFrequency[0] = dwFrequency;
    r.byFrequencyCount = 1;
}

bool CPythonSystem::GetResolution(int iIndex, DWORD* pdwWidth, DWORD* pdwHeight, DWORD* pdwBPP) const
{
    if (iIndex < 0 || iIndex >= m_iResolutionCount)
        return false;
    const SResolution& r = m_ResolutionList[size_t(iIndex)];
    *pdwWidth = r.dwWidth;
    *pdwHeight = r.dwHeight;
    *pdwBPP = r.dwBPP;
    return true;
}

int CPythonSystem::GetFrequencyCount(int iIndex) const
{
    if (iIndex < 0 || iIndex >= m_iResolutionCount)
        return 0;
    return m_ResolutionList[size_t(iIndex)].byFrequencyCount;
}

bool CPythonSystem::GetResolutionFrequency(int iResolutionIndex, int iFrequencyIndex, DWORD* pdwFrequency) const
{
    // GetFrequencyCount gives 0 for a bad resolution index, so this one test rejects both bad
    // indices before the array is read.
    if (iFrequencyIndex < 0 || iFrequencyIndex >= GetFrequencyCount(iResolutionIndex))
        return false;
    *pdwFrequency = m_ResolutionList[size_t(iResolutionIndex)].adwFrequency[iFrequencyIndex];
    return true;
}

// Returns 0 when nothing matches, which is also the first entry's index, so callers cannot tell
// the two apart.
int CPythonSystem::FindResolutionIndex(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) const
{
    for (int i = 0; i < m_iResolutionCount; ++i)
    {
        const SResolution& r = m_ResolutionList[size_t(i)];
        if (r.dwWidth == dwWidth && r.dwHeight == dwHeight && r.dwBPP == dwBPP)
            return i;
    }
    return 0;
}

// Falls back to 0 for an unknown rate or a bad resolution index; with a count of 0 the loop never
// touches the table.
int CPythonSystem::FindFrequencyIndex(int iResolutionIndex, DWORD dwFrequency) const
{
    const int iCount = GetFrequencyCount(iResolutionIndex);
    for (int i = 0; i < iCount; ++i)
        if (m_ResolutionList[size_t(iResolutionIndex)].adwFrequency[i] == dwFrequency)
            return i;
    return 0;
}
