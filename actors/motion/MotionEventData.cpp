/*
 * Loads and saves the events of a motion, with a separate struct for each kind.
 * CreateMotionEventData makes the struct for a type number, and its Load then fills it from the
 * keys of a text file; Save writes those keys back in mixed case. A missing required key makes
 * Load return false, while an optional one gets a default. Events that name an effect or fly file
 * also work out that file's key and have the file registered, the fly files through a hook that
 * must be set before the events are loaded.
 */
#include "actors/motion/MotionEventData.h"

#include "actors/flying/FlyingManager.h"
#include "actors/race/ScriptReading.h"
#include "effects/manager/EffectManager.h"
#include "foundation/text/PrintfTabs.h"
#include "foundation/text/TextFileLoader.h"

namespace
{
// Shared by all fly events. While it is null, they load normally and register nothing.
NMotionEvent::TRegisterFlyingDataHook s_pfnRegisterFlyingData = nullptr;
} // namespace

// Replaces the earlier hook; null switches registration off. Events loaded before the call are not
// registered afterwards.
void NMotionEvent::SetRegisterFlyingDataHook(TRegisterFlyingDataHook pfnHook)
{
    s_pfnRegisterFlyingData = pfnHook;
}

// The base reads nothing and succeeds, so an event kind without a Load of its own is accepted.
bool NMotionEvent::SMotionEventData::Load(CTextFileLoader&)
{
    return true;
}

// On failure the fields read so far keep their new values, but the index is not set and no script
// is registered.
bool NMotionEvent::SMotionEventDataEffect::Load(CTextFileLoader& rTextFileLoader)
{
    // The default is assigned explicitly, so the result does not depend on what the object held
    // before.
    if (!rTextFileLoader.GetTokenInteger("independentflag", &isIndependent))
        isIndependent = FALSE;
    if (!rTextFileLoader.GetTokenInteger("attachingenable", &isAttaching))
        return false;
    // Required even when attaching is off; a file without the key is refused.
    if (!rTextFileLoader.GetTokenString("attachingbonename", &strAttachingBoneName))
        return false;
    if (!rTextFileLoader.GetTokenString("effectfilename", &strEffectFileName))
        return false;
    if (!rTextFileLoader.GetTokenPosition("effectposition", &v3EffectPosition))
        return false;
    if (!rTextFileLoader.GetTokenInteger("followingenable", &isFollowing))
        isFollowing = FALSE;

    // The manager's own key: a name written with backslashes is filed under its normalised form.
    dwEffectIndex = CEffectManager::GetEffectKey(strEffectFileName.c_str());
    // Done last, so an event refused for a missing key leaves no registration behind.
    NRaceData::RegisterEffectScript(strEffectFileName.c_str());
    return true;
}

// The effect index is not written, as Load works it out again from the file name.
void NMotionEvent::SMotionEventDataEffect::Save(FILE* fp, int iTabs) const
{
    PrintfTabs(fp, iTabs, "\n");
    PrintfTabs(fp, iTabs, "IndependentFlag      %d\n", isIndependent);
    PrintfTabs(fp, iTabs, "AttachingEnable      %d\n", isAttaching);
    PrintfTabs(fp, iTabs, "AttachingBoneName    \"%s\"\n", strAttachingBoneName.c_str());
    PrintfTabs(fp, iTabs, "FollowingEnable      %d\n", isFollowing);
    PrintfTabs(fp, iTabs, "EffectFileName       \"%s\"\n", strEffectFileName.c_str());
    // %f writes six decimals, so a position can change slightly when it is saved and loaded again.
    PrintfTabs(fp, iTabs, "EffectPosition       %f %f %f\n", v3EffectPosition.x, v3EffectPosition.y,
               v3EffectPosition.z);
}

bool NMotionEvent::SMotionEventDataScreenWaving::Load(CTextFileLoader& rTextFileLoader)
{
    if (!rTextFileLoader.GetTokenFloat("duringtime", &fDurationTime))
        return false;
    if (!rTextFileLoader.GetTokenInteger("power", &iPower))
        return false;
    // Optional, unlike the duration and the power; it becomes 0 when missing.
    if (!rTextFileLoader.GetTokenInteger("affectingrange", &iAffectingRange))
        iAffectingRange = 0;
    return true;
}

void NMotionEvent::SMotionEventDataScreenWaving::Save(FILE* fp, int iTabs) const
{
    PrintfTabs(fp, iTabs, "\n");
    PrintfTabs(fp, iTabs, "DuringTime           %f\n", fDurationTime);
    PrintfTabs(fp, iTabs, "Power                %d\n", iPower);
    PrintfTabs(fp, iTabs, "AffectingRange       %d\n", iAffectingRange);
}

bool NMotionEvent::SMotionEventDataAttack::Load(CTextFileLoader& rTextFileLoader)
{
    if (!rTextFileLoader.GetTokenFloat("duringtime", &fDurationTime))
        return false;
    // Defaults to TRUE, where the optional flags of the other events default to FALSE: an attack
    // without the key has hit processing on.
    if (!rTextFileLoader.GetTokenInteger("enablehitprocess", &isEnableHitProcess))
        isEnableHitProcess = TRUE;
    // The attack and collision parts are read by the race data helpers from the same loader, and a
    // failure of either refuses the event.
    if (!NRaceData::LoadAttackData(rTextFileLoader, &AttackData))
        return false;
    return NRaceData::LoadCollisionData(rTextFileLoader, &CollisionData);
}

void NMotionEvent::SMotionEventDataAttack::Save(FILE* fp, int iTabs) const
{
    PrintfTabs(fp, iTabs, "DuringTime           %f\n", fDurationTime);
    PrintfTabs(fp, iTabs, "EnableHitProcess     %d\n", isEnableHitProcess);
    PrintfTabs(fp, iTabs, "\n");
    // The helpers write their own keys behind the two above, attack data before collision data as
    // in Load.
    NRaceData::SaveAttackData(fp, iTabs, AttackData);
    NRaceData::SaveCollisionData(fp, iTabs, CollisionData);
}

// The file name is the only key. It is just stored; unlike effect and fly files, nothing is
// registered for it.
bool NMotionEvent::SMotionEventDataSound::Load(CTextFileLoader& rTextFileLoader)
{
    return rTextFileLoader.GetTokenString("soundfilename", &strSoundFileName);
}

void NMotionEvent::SMotionEventDataSound::Save(FILE* fp, int iTabs) const
{
    PrintfTabs(fp, iTabs, "\n");
    PrintfTabs(fp, iTabs, "SoundFileName        \"%s\"\n", strSoundFileName.c_str());
}

// The four keys are all required; there are no defaults here.
bool NMotionEvent::SMotionEventDataFly::Load(CTextFileLoader& rTextFileLoader)
{
    if (!rTextFileLoader.GetTokenInteger("attachingenable", &isAttaching))
        return false;
    if (!rTextFileLoader.GetTokenString("attachingbonename", &strAttachingBoneName))
        return false;
    if (!rTextFileLoader.GetTokenString("flyfilename", &strFlyFileName))
        return false;
    if (!rTextFileLoader.GetTokenPosition("flyposition", &v3FlyPosition))
        return false;

    // The key comes from the flying manager's own function, so that it matches the one the manager
    // files the data under.
    dwFlyIndex = CFlyingManager::GetFlyingDataKey(strFlyFileName.c_str());
    // Reached only after the required keys were read, and skipped without failing the event when
    // no hook is set.
    if (s_pfnRegisterFlyingData)
        s_pfnRegisterFlyingData(strFlyFileName.c_str());
    return true;
}

// As with effects, the index is left out and comes back from the file name on loading.
void NMotionEvent::SMotionEventDataFly::Save(FILE* fp, int iTabs) const
{
    PrintfTabs(fp, iTabs, "\n");
    PrintfTabs(fp, iTabs, "AttachingEnable      %d\n", isAttaching);
    PrintfTabs(fp, iTabs, "AttachingBoneName    \"%s\"\n", strAttachingBoneName.c_str());
    PrintfTabs(fp, iTabs, "FlyFileName       \"%s\"\n", strFlyFileName.c_str());
    PrintfTabs(fp, iTabs, "FlyPosition       %f %f %f\n", v3FlyPosition.x, v3FlyPosition.y, v3FlyPosition.z);
}

// Needs only the file and the position. There is no bone to attach to, and both flags are FALSE
// when missing.
bool NMotionEvent::SMotionEventDataEffectToTarget::Load(CTextFileLoader& rTextFileLoader)
{
    if (!rTextFileLoader.GetTokenString("effectfilename", &strEffectFileName))
        return false;
    if (!rTextFileLoader.GetTokenPosition("effectposition", &v3EffectPosition))
        return false;
    if (!rTextFileLoader.GetTokenInteger("followingenable", &isFollowing))
        isFollowing = FALSE;
    if (!rTextFileLoader.GetTokenInteger("fishingeffectflag", &isFishingEffect))
        isFishingEffect = FALSE;

    // As in SMotionEventDataEffect, the key is worked out and the script registered once nothing
    // can fail any more.
    dwEffectIndex = CEffectManager::GetEffectKey(strEffectFileName.c_str());
    NRaceData::RegisterEffectScript(strEffectFileName.c_str());
    return true;
}

void NMotionEvent::SMotionEventDataEffectToTarget::Save(FILE* fp, int iTabs) const
{
    PrintfTabs(fp, iTabs, "\n");
    PrintfTabs(fp, iTabs, "EffectFileName       \"%s\"\n", strEffectFileName.c_str());
    PrintfTabs(fp, iTabs, "EffectPosition       %f %f %f\n", v3EffectPosition.x, v3EffectPosition.y,
               v3EffectPosition.z);
    PrintfTabs(fp, iTabs, "FollowingEnable      %d\n", isFollowing);
    PrintfTabs(fp, iTabs, "FishingEffectFlag    %d\n", isFishingEffect);
}

// Gives back a new event that still has to be loaded. A new kind of event needs a case here, or
// its type number yields null.
std::unique_ptr<NMotionEvent::SMotionEventData> NMotionEvent::CreateMotionEventData(int iType)
{
    switch (iType)
    {
    case MOTION_EVENT_TYPE_EFFECT:
        return std::make_unique<SMotionEventDataEffect>();
    case MOTION_EVENT_TYPE_SCREEN_WAVING:
        return std::make_unique<SMotionEventDataScreenWaving>();
    case MOTION_EVENT_TYPE_ATTACK:
        return std::make_unique<SMotionEventDataAttack>();
    case MOTION_EVENT_TYPE_SOUND:
        return std::make_unique<SMotionEventDataSound>();
    case MOTION_EVENT_TYPE_FLY:
        return std::make_unique<SMotionEventDataFly>();
    case MOTION_EVENT_TYPE_CHARACTER_SHOW:
        return std::make_unique<SMotionEventDataCharacterShow>();
    case MOTION_EVENT_TYPE_CHARACTER_HIDE:
        return std::make_unique<SMotionEventDataCharacterHide>();
    case MOTION_EVENT_TYPE_WARP:
        return std::make_unique<SMotionEventDataWarp>();
    case MOTION_EVENT_TYPE_EFFECT_TO_TARGET:
        return std::make_unique<SMotionEventDataEffectToTarget>();
    default:
        // An unknown number is not logged here; the caller has to check for null before calling
        // Load.
        return nullptr;
    }
}

// Turns seconds into a frame number at 60 frames a second, rounding down: 0.51 s is 30.6 frames
// and gives 30.
DWORD NMotionEvent::GetFrameOfTime(float fTime)
{
    constexpr double c_dFrameTime = 1.0 / 60.0;
    const double dFrame = double(fTime) / c_dFrameTime;
    // Written as a negation so that NaN, for which every such comparison is false, gives 0
    // together with zero and negative times.
    if (!(dFrame > 0.0))
        return 0;
    // Converting a double that does not fit a DWORD is undefined, so times from about 71.6 million
    // seconds up, infinity included, stop at the largest value.
    if (dFrame >= 4294967295.0)
        return 0xFFFFFFFFu;
    return DWORD(dFrame);
}
