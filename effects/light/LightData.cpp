/*
 * Loads a light element from an effect script and answers what the light looks like at a given
 * time. Loading fills the fields that InitializeLight copies into a Direct3D light record, with
 * GetRange supplying the range there and during playback.
 */
#include "effects/light/LightData.h"

#include "foundation/text/TextFileLoader.h"

CLightData::CLightData()
{
    Clear();
}

void CLightData::OnClear()
{
    m_fMaxRange = 300.0f;
    m_fDuration = 1.0f;
    m_TimeEventTableRange.clear();
    m_cAmbient = D3DXCOLOR(0.5f, 0.5f, 0.5f, 1.0f);
    m_cDiffuse = D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
    m_bLoopFlag = 0;
    m_iLoopCount = 0;
    m_fAttenuation0 = 0.0f;
    m_fAttenuation1 = 0.1f;
    m_fAttenuation2 = 0.0f;
}

bool CLightData::OnLoadScript(CTextFileLoader& rLoader)
{
    // Duration and looping are optional and fall back to one pass of one second.
    if (!rLoader.GetTokenFloat("duration", &m_fDuration))
        m_fDuration = 1.0f;
    if (!rLoader.GetTokenInteger("loopflag", &m_bLoopFlag))
        m_bLoopFlag = 0;
    if (!rLoader.GetTokenInteger("loopcount", &m_iLoopCount))
        m_iLoopCount = 0;
    // These keys are required. The chain stops at the first one missing, so a failed load may
    // leave some fields already replaced.
    if (!rLoader.GetTokenVector4("ambientcolor", &m_cAmbient) ||
        !rLoader.GetTokenVector4("diffusecolor", &m_cDiffuse) || !rLoader.GetTokenFloat("maxrange", &m_fMaxRange) ||
        !rLoader.GetTokenFloat("attenuation0", &m_fAttenuation0) ||
        !rLoader.GetTokenFloat("attenuation1", &m_fAttenuation1) ||
        !rLoader.GetTokenFloat("attenuation2", &m_fAttenuation2))
        return false;
    if (!GetTokenTimeEventFloat(rLoader, "timeeventrange", &m_TimeEventTableRange))
        m_TimeEventTableRange.clear();
    return true;
}

void CLightData::GetRange(float fTime, float& rRange) const
{
    if (m_TimeEventTableRange.empty())
    {
        rRange = m_fMaxRange;
    }
    else
    {
        float fFactor;
        // The table holds factors, not distances: a factor of 0.5 on a maximum of 300 gives 150.
        GetTimeEventValue(m_TimeEventTableRange, fTime, &fFactor);
        rRange = m_fMaxRange * fFactor;
    }
    if (rRange < 0.0f)
        rRange = 0.0f;
}

void CLightData::InitializeLight(D3DLIGHT8& rLight) const
{
    // Zeroes the fields not set below, such as the specular colour and direction.
    rLight = D3DLIGHT8{};
    rLight.Type = D3DLIGHT_POINT;
    rLight.Diffuse = m_cDiffuse;
    rLight.Ambient = m_cAmbient;
    rLight.Attenuation0 = m_fAttenuation0;
    rLight.Attenuation1 = m_fAttenuation1;
    rLight.Attenuation2 = m_fAttenuation2;
    D3DXVECTOR3 v3Position;
    GetPosition(0.0f, v3Position);
    rLight.Position = v3Position;
    GetRange(0.0f, rLight.Range);
}
