// The render states the current environment sets around the world pass.
#include "foundation/base/Saturate.h"
#include "graphics/state/StateManager.h"
#include "world/map/MapBase.h"
#include "world/map/MapManager.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace
{
DWORD FogChannel(float c)
{
    // Adding 0.5 rounds to the nearest step: 0.5 gives 128. Values outside 0 to 1 are clamped, 2.0
    // to 255 and -1.0 to 0.
    return DWORD(std::clamp(SaturateCast<int>(double(c) * 255.0 + 0.5), 0, 255));
}

DWORD FogColor(const D3DXCOLOR& c_rColor)
{
    // Packed as ARGB bytes: alpha 1, red 1, green 0.5 and blue 0 make 0xFFFF8000.
    return (FogChannel(c_rColor.a) << 24) | (FogChannel(c_rColor.r) << 16) | (FogChannel(c_rColor.g) << 8) |
           FogChannel(c_rColor.b);
}
} // namespace

void CMapManager::BeginEnvironment()
{
    // Nothing has been saved yet, so leaving here makes the matching EndEnvironment do nothing.
    if (!m_pkMap || !mc_pcurEnvironmentData || !CStateManager::InstancePtr())
        return;
    const SEnvironmentData& c_rEnv = *mc_pcurEnvironmentData;
    CStateManager& rState = STATEMANAGER;

    // Each save also sets the new value and must be paired with one restore in EndEnvironment.
    rState.SaveRenderState(D3DRS_LIGHTING, TRUE);
    rState.SaveRenderState(D3DRS_FOGENABLE, DWORD(c_rEnv.bFogEnable));
    m_bEnvironmentBegun = true;
    rState.SetMaterial(&c_rEnv.Material);

    IDirect3DDevice8* pDevice = GetD3DDevice();
    if (c_rEnv.bDirLightsEnable[ENV_DIRLIGHT_BACKGROUND])
    {
        if (pDevice)
            pDevice->LightEnable(0, TRUE);
        // The record is the light's version: the map sets it again only for another record.
        m_pkMap->ApplyLight(DWORD(reinterpret_cast<uintptr_t>(mc_pcurEnvironmentData)),
                            c_rEnv.DirLights[ENV_DIRLIGHT_BACKGROUND]);
    }
    else if (pDevice)
        pDevice->LightEnable(0, FALSE);

    if (c_rEnv.bFogEnable)
    {
        rState.SetRenderState(D3DRS_FOGCOLOR, FogColor(c_rEnv.FogColor));
        if (c_rEnv.bDensityFog)
        {
            rState.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
            // Direct3D takes float states as raw bits in a DWORD: 1.0 has to be passed as
            // 0x3F800000, where a numeric conversion would pass 1.
            rState.SetRenderState(D3DRS_FOGDENSITY, std::bit_cast<DWORD>(c_fEnvironmentFogDensity));
        }
        else
        {
            const float fNear = c_rEnv.GetFogNearDistance();
            const float fFar = c_rEnv.GetFogFarDistance();
            // The forest gets the same range as the device, so both work from one pair of fog
            // distances.
            m_kForest.SetFog(fNear, fFar);
            rState.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
            rState.SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
            rState.SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(fNear));
            rState.SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(fFar));
        }
    }
    m_pkMap->ApplySpeedTreeEnvironment();
}

void CMapManager::EndEnvironment()
{
    if (!m_bEnvironmentBegun)
        return;
    // Cleared before the manager check, so a second call cannot restore again.
    m_bEnvironmentBegun = false;
    if (!CStateManager::InstancePtr())
        return;
    // Only the two saved states are put back; fog colour, mode and distances keep the values last
    // set.
    STATEMANAGER.RestoreRenderState(D3DRS_LIGHTING);
    STATEMANAGER.RestoreRenderState(D3DRS_FOGENABLE);
}
