#pragma once
// How each particle of a particle element looks and changes over its life; the tables are keyed by the particle's
// life fraction (0 at birth, 1 at death). The rotation axis of a running system is the system's own, not kept here.
#include "effects/base/TimeEvent.h"

#include <vector>

class CGraphicImage;

class CParticleProperty
{
public:
    enum ETextureAnimationType
    {
        TEXTURE_ANIMATION_TYPE_NONE,
        TEXTURE_ANIMATION_TYPE_CW,
        TEXTURE_ANIMATION_TYPE_CCW,
        TEXTURE_ANIMATION_TYPE_RANDOM_FRAME,
        TEXTURE_ANIMATION_TYPE_RANDOM_DIRECTION,
    };
    enum ERotationType
    {
        ROTATION_TYPE_NONE,
        ROTATION_TYPE_TIME_EVENT,
        ROTATION_TYPE_CW,
        ROTATION_TYPE_CCW,
        ROTATION_TYPE_RANDOM_DIRECTION,
    };

    CParticleProperty();
    virtual ~CParticleProperty() = default;

    // Source alpha onto one, modulate, 0.05 s a texture frame, everything else 0 and every table empty.
    void Clear();
    // Appends the image of that name; a name that is not an image adds nothing.
    void InsertTexture(const char* c_szFileName);

    DWORD GetTextureAnimationFrameCount() const { return DWORD(m_ImageVector.size()); }

    BYTE m_byTexAniType = TEXTURE_ANIMATION_TYPE_NONE;
    float m_fTexAniDelay = 0.05f;
    BOOL m_bTexAniRandomStartFrameFlag = 0;
    BYTE m_bySrcBlendType = 5;  // source alpha
    BYTE m_byDestBlendType = 2; // one
    BYTE m_byColorOperationType = 4;
    BYTE m_byBillboardType = 0;
    BYTE m_byRotationType = ROTATION_TYPE_NONE;
    float m_fRotationSpeed = 0.0f; // degrees a second
    WORD m_wRotationRandomStartingBegin = 0;
    WORD m_wRotationRandomStartingEnd = 0;
    BOOL m_bAttachFlag = 0;
    BOOL m_bStretchFlag = 0;

    TTimeEventTableFloat m_TimeEventGravity;
    TTimeEventTableFloat m_TimeEventAirResistance;
    TTimeEventTableFloat m_TimeEventScaleX;
    TTimeEventTableFloat m_TimeEventScaleY;
    TTimeEventTableColor m_TimeEventColor;
    TTimeEventTableFloat m_TimeEventRotation;

    std::vector<CGraphicImage*> m_ImageVector;
};

// The four channel tables (values 0..1) as one colour table: a key at every time any channel has one, each channel
// looked up there and turned into a byte.
void MergeColorTables(const TTimeEventTableFloat& c_rRed, const TTimeEventTableFloat& c_rGreen,
                      const TTimeEventTableFloat& c_rBlue, const TTimeEventTableFloat& c_rAlpha,
                      TTimeEventTableColor* pColor);
