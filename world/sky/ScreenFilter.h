/*
 * Holds an on/off flag, two blend factors and a colour that setters store unchecked and getters
 * hand back unchanged; no method here touches the device.
 */
#pragma once
// The environment's full-screen colour filter settings. Kept for the environment; nothing draws it.
#include "graphics/screen/Screen.h"

class CScreenFilter : public CScreen
{
public:
    void SetEnable(BOOL bEnable) { m_bEnable = bEnable; }
    void SetBlendType(BYTE bySrcType, BYTE byDestType)
    {
        m_bySrcType = bySrcType;
        m_byDestType = byDestType;
    }
    void SetColor(const D3DXCOLOR& c_rColor) { m_Color = c_rColor; }

    BOOL IsEnable() const { return m_bEnable; }
    BYTE GetSrcType() const { return m_bySrcType; }
    BYTE GetDestType() const { return m_byDestType; }
    const D3DXCOLOR& GetColor() const { return m_Color; }

private:
    BOOL m_bEnable = 0;
    // This pair is ordinary alpha blending: source times alpha plus destination times one minus
    // alpha.
    BYTE m_bySrcType = D3DBLEND_SRCALPHA;
    BYTE m_byDestType = D3DBLEND_INVSRCALPHA;
    D3DXCOLOR m_Color{0.0f, 0.0f, 0.0f, 0.0f};
};
