/*
 * Resets a particle element's look, collects its texture images and packs four channel tables into
 * one colour table. For the colours, the key times of all channels are gathered first, then every
 * channel is sampled at each time, so one table lookup later gives the whole colour.
 */
#include "effects/particle/ParticleProperty.h"

#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"

#include <set>

namespace
{
DWORD ChannelByte(float fValue)
{
    if (fValue >= 1.0f)
        return 255;
    // Negated so that a NaN also ends up as 0 instead of reaching the cast.
    if (!(fValue > 0.0f))
        return 0;
    // Rounds to nearest: 0.5 gives 127.5 + 0.5, so 128.
    return DWORD(fValue * 255.0f + 0.5f);
}

DWORD ChannelAt(const TTimeEventTableFloat& c_rTable, float fTime)
{
    float fValue;
    GetTimeEventValue(c_rTable, fTime, &fValue);
    return ChannelByte(fValue);
}
} // namespace

CParticleProperty::CParticleProperty()
{
    Clear();
}

void CParticleProperty::Clear()
{
    m_byTexAniType = TEXTURE_ANIMATION_TYPE_NONE;
    m_fTexAniDelay = 0.05f;
    m_bTexAniRandomStartFrameFlag = 0;
    m_bySrcBlendType = 5;
    m_byDestBlendType = 2;
    m_byColorOperationType = 4;
    m_byBillboardType = 0;
    m_byRotationType = ROTATION_TYPE_NONE;
    m_fRotationSpeed = 0.0f;
    m_wRotationRandomStartingBegin = 0;
    m_wRotationRandomStartingEnd = 0;
    m_bAttachFlag = 0;
    m_bStretchFlag = 0;
    m_TimeEventGravity.clear();
    m_TimeEventAirResistance.clear();
    m_TimeEventScaleX.clear();
    m_TimeEventScaleY.clear();
    m_TimeEventColor.clear();
    m_TimeEventRotation.clear();
    // The vector holds plain pointers; clearing it destroys no image.
    m_ImageVector.clear();
}

void CParticleProperty::InsertTexture(const char* c_szFileName)
{
    CResourceManager* pManager = CResourceManager::InstancePtr();
    CResource* pResource = pManager ? pManager->GetResourcePointer(c_szFileName) : nullptr;
    // The type check is what makes the static_cast below valid.
    if (!pResource || !pResource->IsType(CGraphicImage::Type()))
        return;
    m_ImageVector.push_back(static_cast<CGraphicImage*>(pResource));
}

void MergeColorTables(const TTimeEventTableFloat& c_rRed, const TTimeEventTableFloat& c_rGreen,
                      const TTimeEventTableFloat& c_rBlue, const TTimeEventTableFloat& c_rAlpha,
                      TTimeEventTableColor* pColor)
{
    // The set sorts the times and drops duplicates: red keys at 0 and 1 with alpha keys at 0 and
    // 0.5 give 0, 0.5 and 1.
    std::set<float> times;
    for (const TTimeEventTableFloat* pTable : {&c_rRed, &c_rGreen, &c_rBlue, &c_rAlpha})
    {
        for (const TTimeEventTypeFloat& c_rKey : *pTable)
        {
            if (c_rKey.m_fTime == c_rKey.m_fTime) // a NaN key time has no place in the order
                times.insert(c_rKey.m_fTime);
        }
    }
    pColor->clear();
    pColor->reserve(times.size());
    for (float fTime : times)
    {
        // Packed as ARGB: alpha 1, red 1, green 0.5 and blue 0 give 0xffff8000.
        const DWORDCOLOR color = ChannelAt(c_rAlpha, fTime) << 24 | ChannelAt(c_rRed, fTime) << 16 |
                                 ChannelAt(c_rGreen, fTime) << 8 | ChannelAt(c_rBlue, fTime);
        pColor->push_back({fTime, color});
    }
}
