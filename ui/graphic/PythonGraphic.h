#pragma once
// The script-facing drawing object: saved camera states, the interface and game render-state setups, viewport save
// and restore, the gamma ramp, the fixed lights, bevelled button frames, the cool-time overlay and screenshots.
#include "foundation/base/Singleton.h"
#include "graphics/culling/CullingManager.h"
#include "graphics/screen/Screen.h"
#include "graphics/textbar/TextBar.h"

#include <deque>
#include <map>
#include <memory>

class CPythonGraphic : public CScreen, public CSingleton<CPythonGraphic>
{
public:
    CPythonGraphic();
    ~CPythonGraphic() override;

    void PushState();
    // Nothing on an empty stack.
    void PopState();

    void SetInterfaceRenderState();
    void SetGameRenderState();

    // Saves the current viewport, then sets this one (pixels) with depth 0 to 1.
    void SetViewport(float fx, float fy, float fWidth, float fHeight);
    void RestoreViewport();

    // Only on a device with full-screen gamma.
    void SetGamma(float fGamma);
    void SetOmniLight();
    void SetCursorPosition(int ix, int iy);

    void RenderDownButton(float sx, float sy, float ex, float ey);
    void RenderUpButton(float sx, float sy, float ex, float ey);
    // Centre, half size, progress from 0 (all dark) to 1 (nothing drawn).
    void RenderCoolTimeBox(float fx, float fy, float fHalfSize, float fProgress);

    // Writes the back buffer as a JPEG file of quality 85.
    bool SaveScreenShot(const char* c_szFileName);

    DWORD GenerateColor(float fr, float fg, float fb, float fa);
    DWORD GetAvailableMemory();
    IDirect3D8* GetDirect3D();
    CCullingManager& GetCullingManager() { return m_kCullingManager; }

    // Text bars the scripts own by handle; one left at the end goes with this object. 0 when the bar cannot be
    // made.
    DWORD CreateTextBar(int iWidth, int iHeight, int iFontHeight, bool isBold);
    void DestroyTextBar(DWORD dwHandle);
    size_t GetTextBarCount() const { return m_textBars.size(); }

private:
    struct SState
    {
        D3DXMATRIX matView;
        D3DXMATRIX matProj;
    };

    // Top and left edges in the first colour, bottom and right in the second.
    void RenderButtonFrame(float sx, float sy, float ex, float ey, DWORD dwTopLeftColor, DWORD dwBottomRightColor);

    DWORD m_lightColor;
    DWORD m_darkColor;
    std::deque<SState> m_stateStack;
    CCullingManager m_kCullingManager;
    D3DVIEWPORT8 m_backupViewport{};
    std::map<DWORD, std::unique_ptr<CTextBar>> m_textBars;
};
