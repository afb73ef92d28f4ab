/*
 * Holds the fixed values of the world view and derives a view-distance set from a single far clip.
 */
#include "world/background/BackgroundData.h"

// A far clip of 25,600 gives fog from 12,800 to 17,920 and a sky box scale of 15,360.
SViewDistanceSet SViewDistanceSet::FromFarClip(float fFarClip)
{
    // In double: 0.6f and 0.7f are not those fractions, and 25,600 x 0.6f gives 15,360.001 rather than 15,360.
    SViewDistanceSet kSet;
    kSet.m_fFogStart = float(double(fFarClip) * 0.5);
    kSet.m_fFogEnd = float(double(fFarClip) * 0.7);
    kSet.m_fFarClip = fFarClip;
    const float fSkyBoxScale = float(double(fFarClip) * 0.6);
    kSet.m_v3SkyBoxScale = D3DXVECTOR3(fSkyBoxScale, fSkyBoxScale, fSkyBoxScale);
    return kSet;
}

// Indexed by EShadowLevel, so the rows must stay in the order of that enum. Level 0 turns terrain
// shadows off but does not touch the character shadow setting, whereas level 1 turns it off
// explicitly.
const std::array<SShadowLevelRow, SHADOW_LEVEL_NUM> c_akShadowLevelRows = {{
    {false, SShadowLevelRow::CHARACTER_SHADOW_UNCHANGED, 512},
    {true, SShadowLevelRow::CHARACTER_SHADOW_OFF, 512},
    {true, SShadowLevelRow::CHARACTER_SHADOW_ON, 512},
    {true, SShadowLevelRow::CHARACTER_SHADOW_ON, 512},
    {true, SShadowLevelRow::CHARACTER_SHADOW_ON, 1024},
    {true, SShadowLevelRow::CHARACTER_SHADOW_ON, 2048},
}};

const std::array<SXMasTreeRow, 3> c_akXMasTreeRows = {{
    {"d:/quor work/tree/christmastree1.spt", "d:/quor work/effect/etc/christmas_tree/tree_1s.tse"},
    {"d:/quor work/tree/christmastree2.spt", "d:/quor work/effect/etc/christmas_tree/tree_2s.tse"},
    {"d:/quor work/tree/christmastree3.spt", "d:/quor work/effect/etc/christmas_tree/tree_3s.tse"},
}};
const char* const c_szXMasTreeMapName = "map_n_snowm_01";

const char* const c_szTargetEffectFileName = "d:/quor work/effect/etc/direction/direction_land.tse";
