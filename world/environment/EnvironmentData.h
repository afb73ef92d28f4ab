#pragma once
// The look of the outdoor world that is not terrain or objects: two directional lights, the material, fog, the
// screen filter, the sky box with its gradient and cloud layer, and the lens flare. Filled with defaults, then from
// an environment script.
#include "platform/d3d/D3D8Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <string>
#include <vector>

enum
{
    ENV_DIRLIGHT_BACKGROUND = 0,
    ENV_DIRLIGHT_CHARACTER = 1,
    ENV_DIRLIGHT_NUM = 2,
};

enum
{
    ENV_SKYBOX_FACE_FRONT,
    ENV_SKYBOX_FACE_BACK,
    ENV_SKYBOX_FACE_LEFT,
    ENV_SKYBOX_FACE_RIGHT,
    ENV_SKYBOX_FACE_TOP,
    ENV_SKYBOX_FACE_BOTTOM,
    ENV_SKYBOX_FACE_NUM,
};

// One band of the sky box's side faces: the colour of its upper edge, then of its lower edge.
struct SGradientColor
{
    D3DXCOLOR m_UpColor{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXCOLOR m_DownColor{0.0f, 0.0f, 0.0f, 0.0f};
};
using TGradientColorVector = std::vector<SGradientColor>;

// The density of an environment's density fog, whatever the environment.
constexpr float c_fEnvironmentFogDensity = 0.00015f;

struct SEnvironmentData
{
    BOOL bDirLightsEnable[ENV_DIRLIGHT_NUM] = {};
    D3DLIGHT8 DirLights[ENV_DIRLIGHT_NUM] = {};

    D3DMATERIAL8 Material = {};

    BOOL bFogEnable = 0;
    BOOL bDensityFog = 0; // exponential by c_fEnvironmentFogDensity, not linear between the distances
    float m_fFogNearDistance = 0.0f;
    float m_fFogFarDistance = 0.0f;
    D3DXCOLOR FogColor{0.0f, 0.0f, 0.0f, 0.0f};

    BOOL bFilteringEnable = 0;
    D3DXCOLOR FilteringColor{0.0f, 0.0f, 0.0f, 0.0f};
    BYTE byFilteringAlphaSrc = 0;
    BYTE byFilteringAlphaDest = 0;

    float fWindStrength = 0.0f;

    D3DXVECTOR3 v3SkyBoxScale{0.0f, 0.0f, 0.0f};
    BOOL bSkyBoxTextureRenderMode = 0;
    BYTE bySkyBoxGradientLevelUpper = 0;
    BYTE bySkyBoxGradientLevelLower = 0;
    std::string strSkyBoxFaceFileName[ENV_SKYBOX_FACE_NUM];

    D3DXVECTOR2 v2CloudScale{0.0f, 0.0f};
    float fCloudHeight = 0.0f;
    D3DXVECTOR2 v2CloudTextureScale{0.0f, 0.0f};
    D3DXVECTOR2 v2CloudSpeed{0.0f, 0.0f};
    std::string strCloudTextureFileName;
    // The first colour paints the whole cloud layer; the second is kept but not drawn.
    SGradientColor CloudGradientColor;
    TGradientColorVector SkyBoxGradientColorVector;

    BOOL bLensFlareEnable = 0;
    D3DXCOLOR LensFlareBrightnessColor{0.0f, 0.0f, 0.0f, 0.0f};
    float fLensFlareMaxBrightness = 0.0f;
    BOOL bMainFlareEnable = 0;
    std::string strMainFlareTextureFileName;
    float fMainFlareSize = 0.0f;

    // Non-zero: a chosen view-distance set overwrites the fog distances and the sky-box scale.
    BOOL bReserve = 0;

    float GetFogNearDistance() const { return m_fFogNearDistance; }
    float GetFogFarDistance() const { return m_fFogFarDistance; }
};

// Every default; the six face names are left as they are.
void Environment_Init(SEnvironmentData& rEnvData);
// Only what the script names changes; false (record untouched) when the file cannot be loaded.
bool Environment_Load(SEnvironmentData& rEnvData, const char* c_szFileName);
