/*
 * Walks the adapters of a Direct3D 8 object, records the full-screen modes each device type can
 * run, and answers lookups in those records. Build gathers an adapter's modes and formats once,
 * then tests every format against the hardware and the reference device and joins the results to
 * the modes. Devices without a usable mode and adapters without a usable device are dropped. Find
 * therefore yields positions in the vectors, which the getters take back and which hold only until
 * the next Build.
 */
#include "graphics/device/DeviceEnumeration.h"

#include <algorithm>
#include <array>

namespace
{
bool IsFormatOfBits(D3DFORMAT eFormat, UINT uBits)
{
    if (uBits == 16)
        return eFormat == D3DFMT_R5G6B5 || eFormat == D3DFMT_X1R5G5B5 || eFormat == D3DFMT_A1R5G5B5;
    // Any depth other than 16 ends up here, so requests for 24 and for 32 match the same three
    // formats.
    return eFormat == D3DFMT_R8G8B8 || eFormat == D3DFMT_A8R8G8B8 || eFormat == D3DFMT_X8R8G8B8;
}

SDisplayModeList BuildDisplayModeList(IDirect3D8* lpD3D, UINT uAdapter, D3DFORMAT eDesktopFormat)
{
    SDisplayModeList kList;
    // Added before any mode is looked at, so the format list is never empty and index 0 is the
    // desktop format even if no mode uses it. BuildDeviceRecord relies on both.
    kList.m_aeD3DFmtPixel.push_back(eDesktopFormat);
    const UINT uModeCount = lpD3D->GetAdapterModeCount(uAdapter);
    for (UINT i = 0; i < uModeCount; ++i)
    {
        D3DDISPLAYMODE kMode{};
        if (FAILED(lpD3D->EnumAdapterModes(uAdapter, i, &kMode)))
            continue;
        // One short side is enough to reject a mode: 800x400 goes although it is wide enough.
        if (kMode.Width < 640 || kMode.Height < 480)
            continue;
        // Refresh rates are not told apart.
        const bool isKnown = std::any_of(kList.m_akD3DDisplayMode.begin(), kList.m_akD3DDisplayMode.end(),
                                         [&](const auto& m) {
                                             return m.m_uWidth == kMode.Width && m.m_uHeight == kMode.Height &&
                                                    m.m_eFormat == kMode.Format;
                                         });
        // The limit applies before sorting, so with more than 100 distinct modes the driver's
        // enumeration order decides which are kept.
        if (isKnown || kList.m_akD3DDisplayMode.size() >= SDisplayModeList::DEFAULT_DISPLAYMODE_NUM)
            continue;
        kList.m_akD3DDisplayMode.push_back({kMode.Width, kMode.Height, kMode.Format});
        // When the format list is full the mode stays without its format; BuildDeviceRecord then
        // finds no entry for it and skips it.
        auto& formats = kList.m_aeD3DFmtPixel;
        if (std::find(formats.begin(), formats.end(), kMode.Format) == formats.end() &&
            formats.size() < SDisplayModeList::DEFAULT_FORMAT_NUM)
            formats.push_back(kMode.Format);
    }
    // This order carries over into the mode records, where Find takes the first match. Formats go
    // from high to low enum value, so if 800x600 exists in X1R5G5B5 (24) and R5G6B5 (23), a 16-bit
    // request gets X1R5G5B5.
    std::sort(kList.m_akD3DDisplayMode.begin(), kList.m_akD3DDisplayMode.end(),
              [](const auto& a, const auto& b)
              {
                  if (a.m_eFormat != b.m_eFormat)
                      return a.m_eFormat > b.m_eFormat;
                  if (a.m_uWidth != b.m_uWidth)
                      return a.m_uWidth < b.m_uWidth;
                  return a.m_uHeight < b.m_uHeight;
              });
    return kList;
}

// The vertex processing a format runs with; 0 when the confirmation accepts none.
DWORD ChooseBehavior(const D3DCAPS8& rkCaps, D3DFORMAT eFormat, const CDeviceEnumeration::ConfirmFunction& confirm)
{
    // Choices run from pure hardware through hardware and mixed to software, and the first one
    // confirmed wins. A device with hardware transform whose choices are all declined still falls
    // through to the software question.
    if (rkCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
    {
        if ((rkCaps.DevCaps & D3DDEVCAPS_PUREDEVICE) &&
            confirm(rkCaps, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, eFormat))
            return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
        if (confirm(rkCaps, D3DCREATE_HARDWARE_VERTEXPROCESSING, eFormat))
            return D3DCREATE_HARDWARE_VERTEXPROCESSING;
        if (confirm(rkCaps, D3DCREATE_MIXED_VERTEXPROCESSING, eFormat))
            return D3DCREATE_MIXED_VERTEXPROCESSING;
    }
    if (confirm(rkCaps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, eFormat))
        return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    return 0;
}

// Takes the first depth format that both exists as a depth-stencil surface and matches a render
// target of eFormat. The array order is the preference, so D16 wins even where D24S8 would also
// pass.
D3DFORMAT ChooseDepthStencil(IDirect3D8* lpD3D, UINT uAdapter, D3DDEVTYPE eDevType, D3DFORMAT eFormat)
{
    static constexpr std::array<D3DFORMAT, 5> c_aeDepthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8,
                                                                  D3DFMT_D24X4S4, D3DFMT_D32};
    for (D3DFORMAT eDepth : c_aeDepthFormats)
    {
        if (SUCCEEDED(lpD3D->CheckDeviceFormat(uAdapter, eDevType, eFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                               eDepth)) &&
            SUCCEEDED(lpD3D->CheckDepthStencilMatch(uAdapter, eDevType, eFormat, eFormat, eDepth)))
            return eDepth;
    }
    // This does not disqualify the mode; only a behaviour of 0 does.
    return D3DFMT_UNKNOWN;
}

bool BuildDeviceRecord(IDirect3D8* lpD3D, UINT uAdapter, D3DDEVTYPE eDevType, const SDisplayModeList& rkModes,
                       const CDeviceEnumeration::ConfirmFunction& confirm, SDeviceRecord* pkRecord)
{
    pkRecord->m_eD3DDevType = eDevType;
    if (FAILED(lpD3D->GetDeviceCaps(uAdapter, eDevType, &pkRecord->m_kD3DCaps)))
        return false;

    struct SUsable
    {
        DWORD dwBehavior;
        D3DFORMAT eDepthStencil;
    };
    // Runs parallel to the format list: entry i belongs to format i. Testing per format spares
    // repeating the device checks and confirmations for each resolution.
    std::vector<SUsable> akUsable(rkModes.m_aeD3DFmtPixel.size(), SUsable{0, D3DFMT_UNKNOWN});
    for (size_t i = 0; i < rkModes.m_aeD3DFmtPixel.size(); ++i)
    {
        const D3DFORMAT eFormat = rkModes.m_aeD3DFmtPixel[i];
        // Display and back buffer share one format, and FALSE asks about full-screen use.
        if (FAILED(lpD3D->CheckDeviceType(uAdapter, eDevType, eFormat, eFormat, FALSE)))
            continue;
        akUsable[i].dwBehavior = ChooseBehavior(pkRecord->m_kD3DCaps, eFormat, confirm);
        if (akUsable[i].dwBehavior)
            akUsable[i].eDepthStencil = ChooseDepthStencil(lpD3D, uAdapter, eDevType, eFormat);
    }

    for (const auto& kMode : rkModes.m_akD3DDisplayMode)
    {
        const auto& formats = rkModes.m_aeD3DFmtPixel;
        const size_t i = size_t(std::find(formats.begin(), formats.end(), kMode.m_eFormat) - formats.begin());
        // A format that was not found gives i equal to the list's size, so this bound must be
        // tested before akUsable[i] is read.
        if (i >= formats.size() || !akUsable[i].dwBehavior ||
            pkRecord->m_akD3DModeInfo.size() >= SDeviceRecord::DEFAULT_MODE_NUM)
            continue;
        pkRecord->m_akD3DModeInfo.push_back(
            {kMode.m_uWidth, kMode.m_uHeight, akUsable[i].dwBehavior, kMode.m_eFormat, akUsable[i].eDepthStencil});
    }
    // Entry 0 is the desktop format, the one a window has to live with.
    pkRecord->m_isWindowed =
        akUsable[0].dwBehavior != 0 && (pkRecord->m_kD3DCaps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;
    // A device without a full-screen mode is dropped even if it could render into a window.
    return !pkRecord->m_akD3DModeInfo.empty();
}

bool BuildAdapterRecord(IDirect3D8* lpD3D, UINT uAdapter, const CDeviceEnumeration::ConfirmFunction& confirm,
                        SAdapterRecord* pkRecord)
{
    pkRecord->m_uAdapterOrdinal = uAdapter;
    // The desktop format seeds the format list, so without it the adapter cannot be evaluated.
    if (FAILED(lpD3D->GetAdapterDisplayMode(uAdapter, &pkRecord->m_kD3DDMDesktop)))
        return false;
    lpD3D->GetAdapterIdentifier(uAdapter, D3DENUM_NO_WHQL_LEVEL, &pkRecord->m_kD3DAdapterIdentifier);
    const SDisplayModeList kModes = BuildDisplayModeList(lpD3D, uAdapter, pkRecord->m_kD3DDMDesktop.Format);
    // Hardware comes first so that lookups reach it before the reference device. If it is dropped,
    // the reference device takes index 0.
    for (D3DDEVTYPE eDevType : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF})
    {
        SDeviceRecord kDevice;
        if (BuildDeviceRecord(lpD3D, uAdapter, eDevType, kModes, confirm, &kDevice))
            pkRecord->m_akD3DDeviceInfo.push_back(std::move(kDevice));
    }
    return !pkRecord->m_akD3DDeviceInfo.empty();
}
} // namespace

// Writes the index only on success; on failure the caller's variable keeps its old value.
bool SDeviceRecord::Find(UINT uScreenWidth, UINT uScreenHeight, UINT uScreenBPP, bool isWindowed,
                         UINT* puModeIndex) const
{
    if (isWindowed && !m_isWindowed)
        return false;
    for (UINT i = 0; i < m_akD3DModeInfo.size(); ++i)
    {
        const SModeRecord& rkMode = m_akD3DModeInfo[i];
        if (rkMode.m_uWidth == uScreenWidth && rkMode.m_uHeight == uScreenHeight &&
            IsFormatOfBits(rkMode.m_eD3DFmtPixel, uScreenBPP))
        {
            *puModeIndex = i;
            return true;
        }
    }
    return false;
}

const SModeRecord* SDeviceRecord::GetMode(UINT uModeIndex) const
{
    return uModeIndex < m_akD3DModeInfo.size() ? &m_akD3DModeInfo[uModeIndex] : nullptr;
}

// The mode index is relative to the device found, so the two outputs belong together.
bool SAdapterRecord::Find(UINT uScreenWidth, UINT uScreenHeight, UINT uScreenBPP, bool isWindowed, UINT* puModeIndex,
                          UINT* puDeviceIndex) const
{
    for (UINT i = 0; i < m_akD3DDeviceInfo.size(); ++i)
    {
        if (m_akD3DDeviceInfo[i].Find(uScreenWidth, uScreenHeight, uScreenBPP, isWindowed, puModeIndex))
        {
            *puDeviceIndex = i;
            return true;
        }
    }
    return false;
}

const SDeviceRecord* SAdapterRecord::GetDevice(UINT uDeviceIndex) const
{
    return uDeviceIndex < m_akD3DDeviceInfo.size() ? &m_akD3DDeviceInfo[uDeviceIndex] : nullptr;
}

const SModeRecord* SAdapterRecord::GetMode(UINT uDeviceIndex, UINT uModeIndex) const
{
    const SDeviceRecord* pkDevice = GetDevice(uDeviceIndex);
    return pkDevice ? pkDevice->GetMode(uModeIndex) : nullptr;
}

bool CDeviceEnumeration::Build(IDirect3D8* lpD3D, const ConfirmFunction& confirm)
{
    m_akD3DAdapterInfo.clear();
    const UINT uAdapterCount = std::min(lpD3D->GetAdapterCount(), DEFAULT_ADAPTER_NUM);
    for (UINT uAdapter = 0; uAdapter < uAdapterCount; ++uAdapter)
    {
        SAdapterRecord kRecord;
        // Skipped adapters close the gap: if adapter 0 fails and adapter 1 passes, the latter sits
        // at position 0 with ordinal 1.
        if (BuildAdapterRecord(lpD3D, uAdapter, confirm, &kRecord))
            m_akD3DAdapterInfo.push_back(std::move(kRecord));
    }
    return !m_akD3DAdapterInfo.empty();
}

// Searches adapter by adapter, so a matching reference device on the first adapter is returned
// before a hardware device on the second. The three indices are valid only as a set.
bool CDeviceEnumeration::Find(UINT uScreenWidth, UINT uScreenHeight, UINT uScreenBPP, bool isWindowed,
                              UINT* puModeIndex, UINT* puDeviceIndex, UINT* puAdapterIndex) const
{
    for (UINT i = 0; i < m_akD3DAdapterInfo.size(); ++i)
    {
        if (m_akD3DAdapterInfo[i].Find(uScreenWidth, uScreenHeight, uScreenBPP, isWindowed, puModeIndex, puDeviceIndex))
        {
            *puAdapterIndex = i;
            return true;
        }
    }
    return false;
}

// The pointer refers into the vector and dangles after the next Build.
SAdapterRecord* CDeviceEnumeration::GetAdapter(UINT uAdapterIndex)
{
    return uAdapterIndex < m_akD3DAdapterInfo.size() ? &m_akD3DAdapterInfo[uAdapterIndex] : nullptr;
}
