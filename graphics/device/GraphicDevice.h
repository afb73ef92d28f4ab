#pragma once
// Creates and destroys the one Direct3D device, fills the statics of CGraphicBase and owns the state cache.
// The display mode is not chosen from the requested size: creation takes the vertex processing and formats of the
// first 800x600 32-bit mode of a device that can render into a window; the back buffer gets the requested size.
#include "graphics/base/GraphicBase.h"
#include "graphics/device/DeviceEnumeration.h"

#include <map>
#include <memory>
#include <string>

class CStateManager;

class CGraphicDevice : public CGraphicBase
{
public:
    // Bits of the creation result. Success is CREATE_OK or CREATE_REFRESHRATE, or CREATE_OK with the warning bits
    // CREATE_NO_TNL and CREATE_BAD_DRIVER. 0 means the shared buffers could not be made.
    enum ECreateReturnValues
    {
        CREATE_FAILED = 0,
        CREATE_OK = 1 << 0,
        CREATE_NO_DIRECTX = 1 << 1,
        CREATE_GET_DEVICE_CAPS = 1 << 3,
        CREATE_DEVICE = 1 << 4,
        CREATE_REFRESHRATE = 1 << 5,
        CREATE_ENUM = 1 << 6,
        CREATE_DETECT = 1 << 7,
        CREATE_NO_TNL = 1 << 8,
        CREATE_BAD_DRIVER = 1 << 9,
        CREATE_FORMAT = 1 << 10,
    };

    CGraphicDevice();
    ~CGraphicDevice() override;

    void SetBackBufferCount(UINT uBackBufferCount) { m_uBackBufferCount = uBackBufferCount; }
    void RegisterWarningString(UINT uiMsg, const char* c_szString);

    UINT Create(HWND hWnd, int iHres, int iVres, bool bWindowed = true, int iBit = 32, int iReflashRate = 0);
    void Destroy();

    bool ResizeBackBuffer(UINT uWidth, UINT uHeight);
    void EnableWebBrowserMode(const RECT& c_rcWebPage);
    void DisableWebBrowserMode();
    void MoveWebBrowserRect(const RECT& c_rcWebPage);

    // While set, presenting a frame leaves the rectangle out so the web page shows through.
    static bool IsWebBrowserMode() { return ms_isWebBrowserMode; }
    static const RECT& GetWebBrowserRect() { return ms_rcWebPage; }
    static CDeviceEnumeration& GetDeviceEnumeration() { return ms_kD3DDetector; }

private:
    // The state and the viewport a successful reset leaves.
    void AfterReset();
    bool IsBadDriver(const SAdapterRecord& rkAdapter) const;
    void FillPresentParameters(HWND hWnd, int iHres, int iVres, bool bWindowed, UINT uRefreshRate,
                               const SAdapterRecord& rkAdapter, const SModeRecord& rkMode);
    bool CreateDefaultIndexBuffers();
    bool CreatePDTVertexBuffers();
    void CreateVertexDeclarations();

    UINT m_uBackBufferCount = 0;
    std::map<UINT, std::string> m_kMap_strWarningMessage;
    std::unique_ptr<CStateManager> m_pkStateManager;

    static inline CDeviceEnumeration ms_kD3DDetector;
    static inline bool ms_isWebBrowserMode = false;
    static inline D3DPRESENT_PARAMETERS ms_d3dSavedPresentParameter{};
    static inline RECT ms_rcWebPage{};
};
