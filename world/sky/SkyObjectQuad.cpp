/*
 * Fades a quad's corner colours in a straight line between two colours, timed by the caller's
 * clock. Set comes first, then Start, then an Update per frame; Render draws whatever colours the
 * last Update left in the vertices.
 */
#include "world/sky/SkyObjectQuad.h"

#include "graphics/state/StateManager.h"

#include <algorithm>

void TColorTransition::Set(const D3DXCOLOR& c_rStart, const D3DXCOLOR& c_rEnd, DWORD dwDuration)
{
    m_StartColor = c_rStart;
    m_EndColor = c_rEnd;
    m_dwDuration = dwDuration;
}

void TColorTransition::Start(DWORD dwNow)
{
    m_dwStartTime = dwNow;
    m_bActive = 1;
}

bool TColorTransition::Step(DWORD dwNow)
{
    if (!m_bActive)
        return false;
    // The unsigned subtraction stays right when the tick count wraps past zero. At 250 of 1000 ms
    // t is 0.25; a zero duration goes straight to the end colour.
    const float t =
        m_dwDuration == 0 ? 1.0f : std::clamp(float(dwNow - m_dwStartTime) / float(m_dwDuration), 0.0f, 1.0f);
    if (t < 1.0f)
    {
        m_dwCurColor = PackTransitionColor(m_StartColor + (m_EndColor - m_StartColor) * t);
        return true;
    }
    // At the end the colour is the end colour itself: start + (end - start) need not round back to it.
    m_dwCurColor = PackTransitionColor(m_EndColor);
    m_bActive = 0;
    return false;
}

void CSkyObjectQuad::StartTransition(DWORD dwNow)
{
    for (TColorTransition& rTransition : m_aTransition)
        rTransition.Start(dwNow);
}

bool CSkyObjectQuad::Update(DWORD dwNow)
{
    bool bRunning = false;
    for (int i = 0; i < 4; ++i)
    {
        bRunning |= m_aTransition[i].Step(dwNow);
        // Idle transitions copy too, so a diffuse colour given to SetVertex lasts until the next
        // Update.
        m_aVertex[c_awVertexMap[i]].diffuse = m_aTransition[i].m_dwCurColor;
    }
    return bRunning;
}

void CSkyObjectQuad::Render() const
{
    if (!CGraphicBase::SetPDTStream(m_aVertex, 4))
        return;
    STATEMANAGER.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}
