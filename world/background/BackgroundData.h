#pragma once
// The fixed tables of the application's world view: the view-distance sets, the shadow levels, the seasonal tree of
// the snow map and the target mark effect.
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <array>

// One view-distance set, always derived from one far clip.
struct SViewDistanceSet
{
    float m_fFogStart = 0.0f;
    float m_fFogEnd = 0.0f;
    float m_fFarClip = 0.0f;
    D3DXVECTOR3 m_v3SkyBoxScale{0.0f, 0.0f, 0.0f};

    static SViewDistanceSet FromFarClip(float fFarClip);
};

enum EViewDistanceNum
{
    DISTANCE0,
    DISTANCE1,
    DISTANCE2,
    DISTANCE3,
    DISTANCE4,
    NUM_DISTANCE_SET,
};
constexpr float c_fDefaultFarClip = 25600.0f;

enum EShadowLevel
{
    SHADOW_NONE,
    SHADOW_GROUND,
    SHADOW_GROUND_AND_SOLO,
    SHADOW_ALL,
    SHADOW_ALL_HIGH,
    SHADOW_ALL_MAX,
    SHADOW_LEVEL_NUM,
};

// What a shadow level switches on the map.
struct SShadowLevelRow
{
    enum ECharacterShadow
    {
        CHARACTER_SHADOW_UNCHANGED,
        CHARACTER_SHADOW_OFF,
        CHARACTER_SHADOW_ON,
    };
    bool bTerrainShadow;
    ECharacterShadow eCharacterShadow;
    WORD wTextureSize;
};
extern const std::array<SShadowLevelRow, SHADOW_LEVEL_NUM> c_akShadowLevelRows;

// The Christmas tree stands on one map only, at one scene position.
struct SXMasTreeRow
{
    const char* c_szTreeFileName;
    const char* c_szEffectFileName;
};
extern const std::array<SXMasTreeRow, 3> c_akXMasTreeRows;
extern const char* const c_szXMasTreeMapName;
constexpr float c_fXMasTreeX = 76500.0f;
constexpr float c_fXMasTreeY = -60900.0f;
constexpr float c_fXMasTreeZ = 20215.0f;

// The effect a target mark shows on the ground or under a character.
extern const char* const c_szTargetEffectFileName;
