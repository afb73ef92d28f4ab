/*
 * Keeps numbered Direct3D light records and passes them to the device. The manager takes a CLight
 * from its pool, gives it an id and stores it in the map; callers then fetch it by id, edit it and
 * enable it through SetDeviceLight, which sends the record. Edits reach the device only at that
 * point. Initialize has to run before the first CreateLight, since it moves the first id from 0 to
 * 1.
 */
#include "graphics/light/Light.h"

#include <cstring>

namespace
{
bool SetColor(D3DCOLORVALUE& rColor, float fr, float fg, float fb, float fa)
{
    if (rColor.r == fr && rColor.g == fg && rColor.b == fb && rColor.a == fa)
        return false;
    rColor = {fr, fg, fb, fa};
    return true;
}
} // namespace

CLight::CLight()
{
    Clear();
}

CLight::~CLight()
{
    Destroy();
}

void CLight::Clear()
{
    m_LightID = 0;
    m_isEdited = true;
    std::memset(&m_d3dLight, 0, sizeof(m_d3dLight));
    m_d3dLight.Type = D3DLIGHT_POINT;
    // Falloff is linear: with factors 0, 1, 0 the intensity is divided by the distance, leaving
    // one fifth at distance 5.
    m_d3dLight.Attenuation0 = 0.0f;
    m_d3dLight.Attenuation1 = 1.0f;
    m_d3dLight.Attenuation2 = 0.0f;
}

void CLight::Destroy()
{
    // Id 0 means there is no device light to switch off. This has to precede Clear, which zeroes
    // the id.
    if (m_LightID != 0)
        SetDeviceLight(false);
    Clear();
}

void CLight::SetLightRecord(TLightID id, const D3DLIGHT8& c_rLight)
{
    m_LightID = id;
    m_d3dLight = c_rLight;
}

void CLight::SetDiffuseColor(float fr, float fg, float fb, float fa)
{
    if (SetColor(m_d3dLight.Diffuse, fr, fg, fb, fa))
        m_isEdited = true;
}

void CLight::SetAmbientColor(float fr, float fg, float fb, float fa)
{
    if (SetColor(m_d3dLight.Ambient, fr, fg, fb, fa))
        m_isEdited = true;
}

void CLight::SetPosition(float fx, float fy, float fz)
{
    D3DVECTOR& rPosition = m_d3dLight.Position;
    if (rPosition.x == fx && rPosition.y == fy && rPosition.z == fz)
        return;
    rPosition = {fx, fy, fz};
    m_isEdited = true;
}

void CLight::SetRange(float fRange)
{
    if (m_d3dLight.Range == fRange)
        return;
    m_d3dLight.Range = fRange;
    m_isEdited = true;
}

void CLight::SetDeviceLight(bool bEnable)
{
    if (!ms_lpd3dDevice)
        return;
    if (bEnable && m_isEdited)
        ms_lpd3dDevice->SetLight(m_LightID, &m_d3dLight);
    ms_lpd3dDevice->LightEnable(m_LightID, bEnable);
}

void CLightManager::Initialize()
{
    m_dwStartLightID = 1;
    m_NonUsingLightIDDeque.clear();
    m_LightMap.clear();
    m_LightPool.FreeAll();
}

void CLightManager::Destroy()
{
    m_NonUsingLightIDDeque.clear();
    m_LightMap.clear();
    m_LightPool.Destroy();
}

void CLightManager::CreateLight(const D3DLIGHT8& c_rLight, TLightID* pLightID)
{
    CLight* pLight = m_LightPool.Alloc();
    const TLightID id = NewLightID();
    pLight->SetLightRecord(id, c_rLight);
    m_LightMap[id] = pLight;
    *pLightID = id;
}

void CLightManager::DeleteLight(TLightID id)
{
    const auto it = m_LightMap.find(id);
    if (it == m_LightMap.end())
        return;
    CLight* pLight = it->second;
    // Switches the device light off before its id can be handed out again.
    pLight->Destroy();
    m_LightPool.Free(pLight);
    m_LightMap.erase(it);
    ReleaseLightID(id);
}

CLight* CLightManager::GetLight(TLightID id)
{
    const auto it = m_LightMap.find(id);
    return it == m_LightMap.end() ? nullptr : it->second;
}

TLightID CLightManager::NewLightID()
{
    if (!m_NonUsingLightIDDeque.empty())
    {
        const TLightID id = m_NonUsingLightIDDeque.back();
        m_NonUsingLightIDDeque.pop_back();
        return id;
    }
    // With no freed id waiting, the ids in use run from 1 without gaps: three lights hold 1 to 3
    // and the next gets 4. This relies on every issued id being either in the map or in the deque.
    return TLightID(m_LightMap.size()) + m_dwStartLightID;
}

void CLightManager::ReleaseLightID(TLightID id)
{
    m_NonUsingLightIDDeque.push_back(id);
}
