/*
 * Keeps one light in the light manager matched to a light element. Binding creates the light and
 * keeps its id; updates look it up by that id and write colour, range and world position for the
 * current local time. The light is deleted when the element ends, is deactivated or is destroyed.
 */
#include "effects/light/LightInstance.h"

#include "effects/light/LightData.h"
#include "graphics/light/Light.h"

CLightInstance::~CLightInstance()
{
    OnDestroy();
}

void CLightInstance::OnSetDataPointer(const CEffectElementBase* pElement)
{
    // Also clears the start delay the binding just set.
    Destroy();
    m_pData = static_cast<const CLightData*>(pElement);
    if (!m_pData)
        return;
    m_iLoopCount = m_pData->GetLoopCount();
    D3DLIGHT8 kLight;
    m_pData->InitializeLight(kLight);
    if (CLightManager* pManager = CLightManager::InstancePtr())
        pManager->CreateLight(kLight, &m_LightID);
}

void CLightInstance::OnDestroy()
{
    if (m_LightID)
        if (CLightManager* pManager = CLightManager::InstancePtr())
            pManager->DeleteLight(m_LightID);
    // With the id back at 0, a repeated call does nothing.
    m_LightID = 0;
}

bool CLightInstance::GetLitSphere(D3DXVECTOR3* pCenter, float* pRange) const
{
    CLightManager* pManager = CLightManager::InstancePtr();
    const CLight* pLight = pManager && m_LightID ? pManager->GetLight(m_LightID) : nullptr;
    if (!pLight)
        return false;
    const D3DLIGHT8& c_rLight = pLight->GetLightRecord();
    *pCenter = D3DXVECTOR3(c_rLight.Position.x, c_rLight.Position.y, c_rLight.Position.z);
    *pRange = c_rLight.Range;
    return true;
}

bool CLightInstance::OnUpdate(float /*fElapsedTime*/)
{
    if (!isActive() || !m_pData)
    {
        Destroy();
        return false;
    }
    if (m_fLocalTime >= m_pData->GetDuration())
    {
        // With the loop flag a count of 0 never ends.
        if (!m_pData->isLoop() || m_iLoopCount == 1)
        {
            Destroy();
            m_iLoopCount = 1;
            return false;
        }
        // A count of 3 plays three times: it drops to 2, then 1, and the next end stops the light.
        // An endless 0 stays 0.
        m_iLoopCount = m_iLoopCount > 1 ? m_iLoopCount - 1 : 0;
        // Subtracting keeps the overrun, so a time of 1.02 with a duration of 1 continues at 0.02.
        m_fLocalTime -= m_pData->GetDuration();
    }

    CLightManager* pManager = CLightManager::InstancePtr();
    CLight* pLight = pManager ? pManager->GetLight(m_LightID) : nullptr;
    // The element still counts as alive without a light, so its duration runs on.
    if (!pLight)
        return true;
    const D3DXCOLOR& c_rAmbient = m_pData->GetAmbientColor();
    const D3DXCOLOR& c_rDiffuse = m_pData->GetDiffuseColor();
    pLight->SetAmbientColor(c_rAmbient.r, c_rAmbient.g, c_rAmbient.b, c_rAmbient.a);
    pLight->SetDiffuseColor(c_rDiffuse.r, c_rDiffuse.g, c_rDiffuse.b, c_rDiffuse.a);
    float fRange = 0.0f;
    m_pData->GetRange(m_fLocalTime, fRange);
    pLight->SetRange(fRange);
    D3DXVECTOR3 v3Position;
    m_pData->GetPosition(m_fLocalTime, v3Position);
    // The data gives the position in element space; the effect's matrix takes it into the world.
    if (m_pmatGlobal)
        D3DXVec3TransformCoord(&v3Position, &v3Position, m_pmatGlobal);
    pLight->SetPosition(v3Position.x, v3Position.y, v3Position.z);
    return true;
}
