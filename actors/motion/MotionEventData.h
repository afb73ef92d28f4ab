#pragma once
// What a motion does at one moment of its play: an effect, screen waving, an attack window, a sound, a projectile,
// showing, hiding or warping the character, an effect at the target. Each record reads its own keys from its event
// group and writes them back as indented text.
#include "actors/race/RaceDataRecords.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <cstdio>
#include <memory>
#include <string>

class CTextFileLoader;

namespace NMotionEvent
{
enum EMotionEventType
{
    MOTION_EVENT_TYPE_NONE,
    MOTION_EVENT_TYPE_EFFECT,
    MOTION_EVENT_TYPE_SCREEN_WAVING,
    MOTION_EVENT_TYPE_RESERVED,
    MOTION_EVENT_TYPE_ATTACK,
    MOTION_EVENT_TYPE_SOUND,
    MOTION_EVENT_TYPE_FLY,
    MOTION_EVENT_TYPE_CHARACTER_SHOW,
    MOTION_EVENT_TYPE_CHARACTER_HIDE,
    MOTION_EVENT_TYPE_WARP,
    MOTION_EVENT_TYPE_EFFECT_TO_TARGET,
};

struct SMotionEventData
{
    SMotionEventData() = default;
    virtual ~SMotionEventData() = default;
    SMotionEventData(const SMotionEventData&) = delete;
    SMotionEventData& operator=(const SMotionEventData&) = delete;

    virtual void Save(FILE* fp, int iTabs) const = 0;
    // False at the first missing required key; the keys read before keep their values.
    virtual bool Load(CTextFileLoader& rTextFileLoader);

    int iType = MOTION_EVENT_TYPE_NONE; // stored by the motion loader after Load
    DWORD dwFrame = 0;
    float fStartingTime = 0.0f;
    float fDurationTime = 0.0f;
};

struct SMotionEventDataEffect : SMotionEventData
{
    void Save(FILE* fp, int iTabs) const override;
    bool Load(CTextFileLoader& rTextFileLoader) override;

    BOOL isAttaching = FALSE;
    BOOL isFollowing = FALSE;
    BOOL isIndependent = FALSE;
    std::string strAttachingBoneName;
    D3DXVECTOR3 v3EffectPosition{0.0f, 0.0f, 0.0f};
    DWORD dwEffectIndex = 0;
    std::string strEffectFileName;
};

struct SMotionEventDataScreenWaving : SMotionEventData
{
    void Save(FILE* fp, int iTabs) const override;
    bool Load(CTextFileLoader& rTextFileLoader) override;

    int iPower = 0;
    int iAffectingRange = 0;
};

struct SMotionEventDataAttack : SMotionEventData
{
    void Save(FILE* fp, int iTabs) const override;
    bool Load(CTextFileLoader& rTextFileLoader) override;

    NRaceData::SCollisionData CollisionData;
    NRaceData::SAttackingData AttackData;
    BOOL isEnableHitProcess = TRUE;
};

struct SMotionEventDataSound : SMotionEventData
{
    void Save(FILE* fp, int iTabs) const override;
    bool Load(CTextFileLoader& rTextFileLoader) override;

    std::string strSoundFileName;
};

struct SMotionEventDataFly : SMotionEventData
{
    void Save(FILE* fp, int iTabs) const override;
    bool Load(CTextFileLoader& rTextFileLoader) override;

    BOOL isAttaching = FALSE;
    std::string strAttachingBoneName;
    D3DXVECTOR3 v3FlyPosition{0.0f, 0.0f, 0.0f};
    DWORD dwFlyIndex = 0;
    std::string strFlyFileName;
};

struct SMotionEventDataCharacterShow : SMotionEventData
{
    void Save(FILE*, int) const override {}
};

struct SMotionEventDataCharacterHide : SMotionEventData
{
    void Save(FILE*, int) const override {}
};

struct SMotionEventDataWarp : SMotionEventData
{
    void Save(FILE*, int) const override {}
};

struct SMotionEventDataEffectToTarget : SMotionEventData
{
    void Save(FILE* fp, int iTabs) const override;
    bool Load(CTextFileLoader& rTextFileLoader) override;

    DWORD dwEffectIndex = 0;
    std::string strEffectFileName;
    D3DXVECTOR3 v3EffectPosition{0.0f, 0.0f, 0.0f};
    BOOL isFollowing = FALSE;
    BOOL isFishingEffect = FALSE;
};

// A new record of the type, or null for a type that names none (0, 3 and anything past 10).
std::unique_ptr<SMotionEventData> CreateMotionEventData(int iType);

// Fly events register their flying script through this hook, which the flying manager points at itself; without
// it the fly index is still computed and nothing is registered.
using TRegisterFlyingDataHook = void (*)(const char* c_szFileName);
void SetRegisterFlyingDataHook(TRegisterFlyingDataHook pfnHook);
} // namespace NMotionEvent

namespace NMotionEvent
{
// The frame at 60 frames a second, in double precision: 0.5 s is frame 30. A negative or NaN time is frame 0, a
// time past the 32-bit range the last frame.
DWORD GetFrameOfTime(float fTime);
} // namespace NMotionEvent
