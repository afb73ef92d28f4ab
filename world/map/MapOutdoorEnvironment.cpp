// How the map's environment record reaches the screen filter, the sky box, the lens flare and the trees.
#include "world/environment/EnvironmentData.h"
#include "world/map/MapOutdoor.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

// Copies the map's current environment record into the objects that draw with it. Each method
// fetches the record through GetEnvironmentDataPtr instead of taking it as an argument, so the
// record must be in place before the call. The set and reset entry points both run the same three
// group setters, but neither reaches the trees, which get their fog, light and wind only when this
// method is called. Without a record, or here without a forest, a setter returns early and changes
// nothing.
void CMapOutdoor::ApplySpeedTreeEnvironment()
{
    const SEnvironmentData* c_pEnvironmentData = GetEnvironmentDataPtr();
    CSpeedTreeForestDirectX8* pForest = CSpeedTreeForestDirectX8::InstancePtr();
    if (!c_pEnvironmentData || !pForest)
        return;
    pForest->SetFog(c_pEnvironmentData->GetFogNearDistance(), c_pEnvironmentData->GetFogFarDistance());
    const D3DLIGHT8& c_rLight = c_pEnvironmentData->DirLights[ENV_DIRLIGHT_CHARACTER];
    // Each argument points at the first float of a run in the D3D light: x, y, z for the direction
    // and r, g, b, a for the two colours.
    pForest->SetLightBlock(&c_rLight.Direction.x, &c_rLight.Ambient.r, &c_rLight.Diffuse.r);
    pForest->SetWindStrength(c_pEnvironmentData->fWindStrength);
}

// The sky box is emptied before the record is checked, so without a record it stays empty.
void CMapOutdoor::SetEnvironmentDataPtr()
{
    // A new record loads its own pictures.
    m_SkyBox.Destroy();
    SetEnvironmentScreenFilter();
    SetEnvironmentSkyBox();
    SetEnvironmentLensFlare();
}

// Unlike SetEnvironmentDataPtr, this keeps the sky box and applies the record over what it already
// holds.
void CMapOutdoor::ResetEnvironmentDataPtr()
{
    SetEnvironmentScreenFilter();
    SetEnvironmentSkyBox();
    SetEnvironmentLensFlare();
}

void CMapOutdoor::SetEnvironmentScreenFilter()
{
    const SEnvironmentData* c_pEnvironmentData = GetEnvironmentDataPtr();
    if (!c_pEnvironmentData)
        return;
    m_ScreenFilter.SetEnable(c_pEnvironmentData->bFilteringEnable);
    m_ScreenFilter.SetBlendType(c_pEnvironmentData->byFilteringAlphaSrc, c_pEnvironmentData->byFilteringAlphaDest);
    m_ScreenFilter.SetColor(c_pEnvironmentData->FilteringColor);
}

void CMapOutdoor::SetEnvironmentSkyBox()
{
    const SEnvironmentData* c_pEnvironmentData = GetEnvironmentDataPtr();
    if (!c_pEnvironmentData)
        return;
    const SEnvironmentData& c_rEnv = *c_pEnvironmentData;

    m_SkyBox.SetSkyBoxScale(c_rEnv.v3SkyBoxScale);
    m_SkyBox.SetGradientLevel(c_rEnv.bySkyBoxGradientLevelUpper, c_rEnv.bySkyBoxGradientLevelLower);
    // Only the value 1 selects the texture mode; 0 or 2, for example, gives the diffuse mode.
    m_SkyBox.SetRenderMode(c_rEnv.bSkyBoxTextureRenderMode == 1 ? CSkyObject::SKY_RENDER_MODE_TEXTURE
                                                                : CSkyObject::SKY_RENDER_MODE_DIFFUSE);
    // The loop index is also the face number, and a face without a file name is skipped.
    for (int i = 0; i < ENV_SKYBOX_FACE_NUM; ++i)
        if (!c_rEnv.strSkyBoxFaceFileName[i].empty())
            m_SkyBox.SetFaceTexture(c_rEnv.strSkyBoxFaceFileName[i].c_str(), i);
    if (!c_rEnv.strCloudTextureFileName.empty())
        m_SkyBox.SetCloudTexture(c_rEnv.strCloudTextureFileName.c_str());
    m_SkyBox.SetCloudScale(c_rEnv.v2CloudScale);
    m_SkyBox.SetCloudHeight(c_rEnv.fCloudHeight);
    m_SkyBox.SetCloudTextureScale(c_rEnv.v2CloudTextureScale);
    m_SkyBox.SetCloudScrollSpeed(c_rEnv.v2CloudSpeed);
    m_SkyBox.Refresh();
    m_SkyBox.SetCloudColor(c_rEnv.CloudGradientColor.m_UpColor, c_rEnv.CloudGradientColor.m_UpColor, 1);
    // With an empty gradient list, no sky colour is passed on.
    if (!c_rEnv.SkyBoxGradientColorVector.empty())
        m_SkyBox.SetSkyColor(c_rEnv.SkyBoxGradientColorVector, c_rEnv.SkyBoxGradientColorVector, 1);
    m_SkyBox.StartTransition();
}

void CMapOutdoor::SetEnvironmentLensFlare()
{
    const SEnvironmentData* c_pEnvironmentData = GetEnvironmentDataPtr();
    if (!c_pEnvironmentData)
        return;
    const SEnvironmentData& c_rEnv = *c_pEnvironmentData;
    m_LensFlare.SetFlareSettings(c_rEnv.bLensFlareEnable == 1, c_rEnv.bMainFlareEnable == 1,
                                 c_rEnv.fLensFlareMaxBrightness, &c_rEnv.LensFlareBrightnessColor.r);
    m_LensFlare.Initialize("d:/quor work/environment");
    // The size travels with the texture, so fMainFlareSize has no effect while the name is empty.
    if (!c_rEnv.strMainFlareTextureFileName.empty())
        m_LensFlare.SetMainFlare(c_rEnv.strMainFlareTextureFileName, c_rEnv.fMainFlareSize);
}
