#pragma once
// What the machine offers: adapters, for each a hardware and a reference device type, and for each device type the
// full-screen modes it can run with the vertex processing and depth-stencil format to use.
#include "platform/d3d/D3D8.h"

#include <functional>
#include <vector>

struct SModeRecord
{
    UINT m_uWidth = 0;
    UINT m_uHeight = 0;
    DWORD m_dwD3DBehavior = 0;
    D3DFORMAT m_eD3DFmtPixel = D3DFMT_UNKNOWN;
    // D3DFMT_UNKNOWN (0) when no depth-stencil format fits.
    D3DFORMAT m_eD3DFmtDepthStencil = D3DFMT_UNKNOWN;
};

struct SDisplayModeList
{
    static constexpr UINT DEFAULT_DISPLAYMODE_NUM = 100;
    static constexpr UINT DEFAULT_FORMAT_NUM = 20;

    struct SDisplayMode
    {
        UINT m_uWidth;
        UINT m_uHeight;
        D3DFORMAT m_eFormat;
    };
    std::vector<SDisplayMode> m_akD3DDisplayMode;
    // The desktop format first.
    std::vector<D3DFORMAT> m_aeD3DFmtPixel;
};

struct SDeviceRecord
{
    static constexpr UINT DEFAULT_MODE_NUM = 150;

    // The first mode, in record order, of that size with a format of that many bits (16, else 32); a windowed
    // request needs a device that can render into a window.
    bool Find(UINT uScreenWidth, UINT uScreenHeight, UINT uScreenBPP, bool isWindowed, UINT* puModeIndex) const;
    const SModeRecord* GetMode(UINT uModeIndex) const;
    UINT GetModeCount() const { return UINT(m_akD3DModeInfo.size()); }

    D3DDEVTYPE m_eD3DDevType = D3DDEVTYPE_HAL;
    D3DCAPS8 m_kD3DCaps{};
    bool m_isWindowed = false;
    std::vector<SModeRecord> m_akD3DModeInfo;
};

struct SAdapterRecord
{
    static constexpr UINT DEFAULT_DEVICE_NUM = 5;

    bool Find(UINT uScreenWidth, UINT uScreenHeight, UINT uScreenBPP, bool isWindowed, UINT* puModeIndex,
              UINT* puDeviceIndex) const;
    const SDeviceRecord* GetDevice(UINT uDeviceIndex) const;
    const SModeRecord* GetMode(UINT uDeviceIndex, UINT uModeIndex) const;
    const D3DDISPLAYMODE& GetDesktopMode() const { return m_kD3DDMDesktop; }
    UINT GetDeviceCount() const { return UINT(m_akD3DDeviceInfo.size()); }

    // The adapter's number on the Direct3D object (records of failed adapters are skipped).
    UINT m_uAdapterOrdinal = 0;
    D3DADAPTER_IDENTIFIER8 m_kD3DAdapterIdentifier{};
    D3DDISPLAYMODE m_kD3DDMDesktop{};
    std::vector<SDeviceRecord> m_akD3DDeviceInfo;
};

class CDeviceEnumeration
{
public:
    static constexpr UINT DEFAULT_ADAPTER_NUM = 10;
    // Answers whether a device with these capabilities may run with that behaviour and format.
    using ConfirmFunction = std::function<BOOL(const D3DCAPS8&, UINT, D3DFORMAT)>;

    // Rebuilds everything; true when at least one adapter is usable.
    bool Build(IDirect3D8* lpD3D, const ConfirmFunction& confirm);
    bool Find(UINT uScreenWidth, UINT uScreenHeight, UINT uScreenBPP, bool isWindowed, UINT* puModeIndex,
              UINT* puDeviceIndex, UINT* puAdapterIndex) const;
    // The record at that position, or null.
    SAdapterRecord* GetAdapter(UINT uAdapterIndex);
    UINT GetAdapterCount() const { return UINT(m_akD3DAdapterInfo.size()); }

private:
    std::vector<SAdapterRecord> m_akD3DAdapterInfo;
};
