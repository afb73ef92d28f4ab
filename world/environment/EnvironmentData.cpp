/*
 * Fills an environment record in two steps: Environment_Init writes the defaults, then
 * Environment_Load lays a script's values over them. Each loader in between handles one group of
 * the script: it enters the group, reads the keys it knows straight into the record, and leaves
 * through a scope object. A missing group or key is no error and keeps the value already there, so
 * the record must be initialised first. Lists of colours are taken only when their length fits.
 */
#include "world/environment/EnvironmentData.h"

#include "foundation/text/TextFileLoader.h"

#include "world/base/Numbers.h"

namespace
{
// Direct3D uses only the colours and the direction of a directional light; position, range,
// falloff, attenuation and the cone angles have no effect on this type.
void InitLight(D3DLIGHT8& rLight)
{
    rLight = {};
    rLight.Type = D3DLIGHT_DIRECTIONAL;
    rLight.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    rLight.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    rLight.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    rLight.Position = {0.0f, 0.0f, 0.0f};
    rLight.Direction = {0.5f, 0.5f, -0.5f};
    rLight.Range = 0.0f;
    rLight.Falloff = 1.0f;
    rLight.Attenuation0 = 0.0f;
    rLight.Attenuation1 = 1.0f;
    rLight.Attenuation2 = 0.0f;
    rLight.Theta = 0.0f;
    rLight.Phi = 0.0f;
}

// The current group's light keys; the shared direction applies only when it was read.
void LoadLight(CTextFileLoader& rLoader, const char* c_szGroup, const D3DVECTOR* c_pDirection, BOOL& rbEnable,
               D3DLIGHT8& rLight)
{
    // Without its group the light keeps everything, its direction included: the shared direction
    // reaches only lights that the script names.
    if (!rLoader.SetChildNode(c_szGroup))
        return;
    // Made only once the group has been entered. It takes the loader back to the parent when the
    // function ends, so the next group is looked up beside this one, not inside it.
    CTextFileLoaderGroupScope scope(rLoader);
    if (c_pDirection)
        rLight.Direction = *c_pDirection;
    int iEnable = 0;
    if (rLoader.GetTokenInteger("enable", &iEnable))
        rbEnable = iEnable;
    rLoader.GetTokenVector4("diffuse", &rLight.Diffuse);
    rLoader.GetTokenVector4("ambient", &rLight.Ambient);
}

// Reads through a local, so a missing key leaves the target alone. The number is stored as it
// stands, not reduced to 0 or 1.
void ReadInteger(const CTextFileLoader& c_rLoader, const char* c_szKey, BOOL* pValue)
{
    int iValue = 0;
    if (c_rLoader.GetTokenInteger(c_szKey, &iValue))
        *pValue = iValue;
}

void LoadDirectionalLights(CTextFileLoader& rLoader, SEnvironmentData& rEnvData)
{
    if (!rLoader.SetChildNode("directionallight"))
        return;
    CTextFileLoaderGroupScope scope(rLoader);
    D3DVECTOR direction{};
    const bool hasDirection = rLoader.GetTokenVector3("direction", &direction);
    // A null pointer stands for "not given"; passing the zeroed vector instead would wipe out the
    // default direction of both lights.
    const D3DVECTOR* c_pDirection = hasDirection ? &direction : nullptr;
    LoadLight(rLoader, "background", c_pDirection, rEnvData.bDirLightsEnable[ENV_DIRLIGHT_BACKGROUND],
              rEnvData.DirLights[ENV_DIRLIGHT_BACKGROUND]);
    LoadLight(rLoader, "character", c_pDirection, rEnvData.bDirLightsEnable[ENV_DIRLIGHT_CHARACTER],
              rEnvData.DirLights[ENV_DIRLIGHT_CHARACTER]);
}

// Specular and power have no key here and keep what Environment_Init gave them.
void LoadMaterial(CTextFileLoader& rLoader, SEnvironmentData& rEnvData)
{
    if (!rLoader.SetChildNode("material"))
        return;
    CTextFileLoaderGroupScope scope(rLoader);
    rLoader.GetTokenVector4("diffuse", &rEnvData.Material.Diffuse);
    rLoader.GetTokenVector4("ambient", &rEnvData.Material.Ambient);
    rLoader.GetTokenVector4("emissive", &rEnvData.Material.Emissive);
}

void LoadFog(CTextFileLoader& rLoader, SEnvironmentData& rEnvData)
{
    if (!rLoader.SetChildNode("fog"))
        return;
    CTextFileLoaderGroupScope scope(rLoader);
    ReadInteger(rLoader, "enable", &rEnvData.bFogEnable);
    ReadInteger(rLoader, "isdensity", &rEnvData.bDensityFog);
    rLoader.GetTokenFloat("neardistance", &rEnvData.m_fFogNearDistance);
    rLoader.GetTokenFloat("fardistance", &rEnvData.m_fFogFarDistance);
    rLoader.GetTokenVector4("color", &rEnvData.FogColor);
}

void LoadFilter(CTextFileLoader& rLoader, SEnvironmentData& rEnvData)
{
    if (!rLoader.SetChildNode("filter"))
        return;
    CTextFileLoaderGroupScope scope(rLoader);
    ReadInteger(rLoader, "enable", &rEnvData.bFilteringEnable);
    rLoader.GetTokenVector4("color", &rEnvData.FilteringColor);
    // The two blend factors are plain D3DBLEND numbers in the script: 2 is D3DBLEND_ONE, the
    // default.
    rLoader.GetTokenByte("alphasrc", &rEnvData.byFilteringAlphaSrc);
    rLoader.GetTokenByte("alphadest", &rEnvData.byFilteringAlphaDest);
}

float ToFloat(const std::string& c_rstrValue)
{
    return ParseFloat(c_rstrValue);
}

// Red, green, blue, alpha from four tokens in a row. There is no range check: the caller must make
// sure that uAt + 3 is inside the list.
D3DXCOLOR ColorAt(const CTokenVector& c_rTokens, size_t uAt)
{
    return {ToFloat(c_rTokens[uAt]), ToFloat(c_rTokens[uAt + 1]), ToFloat(c_rTokens[uAt + 2]),
            ToFloat(c_rTokens[uAt + 3])};
}

void LoadSkyBox(CTextFileLoader& rLoader, SEnvironmentData& rEnvData)
{
    if (!rLoader.SetChildNode("skybox"))
        return;
    CTextFileLoaderGroupScope scope(rLoader);
    ReadInteger(rLoader, "btexturerendermode", &rEnvData.bSkyBoxTextureRenderMode);
    rLoader.GetTokenVector3("scale", &rEnvData.v3SkyBoxScale);
    // Both level counts must be read before the gradient below, whose length is checked against
    // their sum.
    rLoader.GetTokenByte("gradientlevelupper", &rEnvData.bySkyBoxGradientLevelUpper);
    rLoader.GetTokenByte("gradientlevellower", &rEnvData.bySkyBoxGradientLevelLower);

    // The order must follow the ENV_SKYBOX_FACE values, because one index serves both the keys and
    // the file names.
    static const char* const c_aszFaceKeys[ENV_SKYBOX_FACE_NUM] = {
        "frontfacefilename", "backfacefilename", "leftfacefilename",
        "rightfacefilename", "topfacefilename",  "bottomfacefilename",
    };
    for (int i = 0; i < ENV_SKYBOX_FACE_NUM; ++i)
        rLoader.GetTokenString(c_aszFaceKeys[i], &rEnvData.strSkyBoxFaceFileName[i]);

    rLoader.GetTokenVector2("cloudscale", &rEnvData.v2CloudScale);
    rLoader.GetTokenFloat("cloudheight", &rEnvData.fCloudHeight);
    rLoader.GetTokenVector2("cloudtexturescale", &rEnvData.v2CloudTextureScale);
    rLoader.GetTokenVector2("cloudspeed", &rEnvData.v2CloudSpeed);
    rLoader.GetTokenString("cloudtexturefilename", &rEnvData.strCloudTextureFileName);

    const CTokenVector* pTokens = nullptr;
    // An empty list is a multiple of 8 too, but holds no colour to read.
    if (rLoader.GetTokenVector("cloudcolor", &pTokens) && !pTokens->empty() && pTokens->size() % 8 == 0)
    {
        rEnvData.CloudGradientColor.m_UpColor = ColorAt(*pTokens, 0);
        rEnvData.CloudGradientColor.m_DownColor = ColorAt(*pTokens, 4);
    }

    // The sum is held in a byte.
    const BYTE byLevels = BYTE(rEnvData.bySkyBoxGradientLevelUpper + rEnvData.bySkyBoxGradientLevelLower);
    // The list must match the level counts exactly: 2 upper and 3 lower levels need 5 bands, so 40
    // numbers. With any other length the gradient already in the record stays.
    if (rLoader.GetTokenVector("gradient", &pTokens) && pTokens->size() % 8 == 0 &&
        pTokens->size() == size_t(byLevels) * 8)
    {
        rEnvData.SkyBoxGradientColorVector.clear();
        // Band i starts at token i * 8, upper colour first: band 2 takes tokens 16 to 19 and then
        // 20 to 23.
        for (size_t i = 0; i < byLevels; ++i)
            rEnvData.SkyBoxGradientColorVector.push_back({ColorAt(*pTokens, i * 8), ColorAt(*pTokens, i * 8 + 4)});
    }
}

void LoadLensFlare(CTextFileLoader& rLoader, SEnvironmentData& rEnvData)
{
    if (!rLoader.SetChildNode("lensflare"))
        return;
    CTextFileLoaderGroupScope scope(rLoader);
    // This switch and the main flare's are separate keys; neither changes the other.
    ReadInteger(rLoader, "enable", &rEnvData.bLensFlareEnable);
    rLoader.GetTokenVector4("brightnesscolor", &rEnvData.LensFlareBrightnessColor);
    rLoader.GetTokenFloat("maxbrightness", &rEnvData.fLensFlareMaxBrightness);
    ReadInteger(rLoader, "mainflareenable", &rEnvData.bMainFlareEnable);
    rLoader.GetTokenString("mainflaretexturefilename", &rEnvData.strMainFlareTextureFileName);
    rLoader.GetTokenFloat("mainflaresize", &rEnvData.fMainFlareSize);
}
} // namespace

// Suits a record that was used before as well: strings and the gradient list are emptied, so apart
// from the face names nothing of an earlier environment remains.
void Environment_Init(SEnvironmentData& rEnvData)
{
    for (int i = 0; i < ENV_DIRLIGHT_NUM; ++i)
    {
        rEnvData.bDirLightsEnable[i] = 0;
        InitLight(rEnvData.DirLights[i]);
    }

    rEnvData.Material = {};
    rEnvData.Material.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    rEnvData.Material.Ambient = {0.8f, 0.8f, 0.8f, 1.0f};
    rEnvData.Material.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
    rEnvData.Material.Emissive = {0.8f, 0.8f, 0.8f, 1.0f};
    rEnvData.Material.Power = 0.0f;

    rEnvData.bFogEnable = 0;
    rEnvData.bDensityFog = 0;
    rEnvData.m_fFogNearDistance = 12800.0f;
    rEnvData.m_fFogFarDistance = 17920.0f;
    rEnvData.FogColor = {0.5f, 0.5f, 0.5f, 1.0f};

    rEnvData.bFilteringEnable = 0;
    rEnvData.FilteringColor = {0.3f, 0.1f, 0.1f, 0.0f};
    rEnvData.byFilteringAlphaSrc = D3DBLEND_ONE;
    rEnvData.byFilteringAlphaDest = D3DBLEND_ONE;

    // No key of the script sets the wind, so this value also holds after Environment_Load.
    rEnvData.fWindStrength = 0.2f;

    rEnvData.v3SkyBoxScale = {3500.0f, 3500.0f, 3500.0f};
    rEnvData.bSkyBoxTextureRenderMode = 0;
    rEnvData.bySkyBoxGradientLevelUpper = 0;
    rEnvData.bySkyBoxGradientLevelLower = 0;

    rEnvData.v2CloudScale = {200000.0f, 200000.0f};
    rEnvData.fCloudHeight = 30000.0f;
    rEnvData.v2CloudTextureScale = {4.0f, 4.0f};
    rEnvData.v2CloudSpeed = {0.001f, 0.001f};
    rEnvData.strCloudTextureFileName.clear();
    rEnvData.CloudGradientColor = {};
    // Goes with the two level counts of 0 above: the list has one entry for each level.
    rEnvData.SkyBoxGradientColorVector.clear();

    rEnvData.bLensFlareEnable = 0;
    rEnvData.LensFlareBrightnessColor = {1.0f, 1.0f, 1.0f, 1.0f};
    rEnvData.fLensFlareMaxBrightness = 1.0f;
    rEnvData.bMainFlareEnable = 0;
    rEnvData.strMainFlareTextureFileName.clear();
    rEnvData.fMainFlareSize = 0.2f;

    rEnvData.bReserve = 0;
}

// Does not call Environment_Init, so loading over a used record mixes the new values with the old.
// Once the file itself is loaded the result is true, even if none of the groups is found.
bool Environment_Load(SEnvironmentData& rEnvData, const char* c_szFileName)
{
    if (!c_szFileName)
        return false;
    CTextFileLoader loader;
    if (!loader.Load(c_szFileName))
        return false;

    // The key below and all the groups are looked up from the top of the script.
    loader.SetTopNode();
    ReadInteger(loader, "reserved", &rEnvData.bReserve);
    LoadDirectionalLights(loader, rEnvData);
    LoadMaterial(loader, rEnvData);
    LoadFog(loader, rEnvData);
    LoadFilter(loader, rEnvData);
    LoadSkyBox(loader, rEnvData);
    LoadLensFlare(loader, rEnvData);
    return true;
}
