// Ambient sounds of an area, played around the listener.
#include "foundation/base/Random.h"
#include "foundation/timer/Timer.h"
#include "sound/manager/SoundManager.h"
#include "world/area/Area.h"

#include <cmath>

namespace
{

// The sound manager and the game timer, when they exist.
class CSoundManagerBackend : public IAreaAmbienceBackend
{
public:
    // Without a sound manager the result is -1, the same value the updaters use for "not playing",
    // so LOOP and ONCE sounds try again on their next update.
    int PlayAmbienceSound3D(float x, float y, float z, const char* fileName, int playCount) override
    {
        CSoundManager* pManager = CSoundManager::InstancePtr();
        return pManager ? pManager->PlayAmbienceSound3D(x, y, z, fileName, playCount) : -1;
    }
    void SetSound3DVolume(int index, float volume) override
    {
        if (CSoundManager* pManager = CSoundManager::InstancePtr())
            pManager->SetSound3DVolume(index, volume);
    }
    void StopSound3D(int index) override
    {
        if (CSoundManager* pManager = CSoundManager::InstancePtr())
            pManager->StopSound3D(index);
    }
    float GetCurrentSecond() override
    {
        CTimer* pTimer = CTimer::InstancePtr();
        // A clock stuck at 0 keeps STEP sounds silent, because the time must exceed a next play
        // time that starts at 0.
        return pTimer ? pTimer->GetCurrentSecond() : 0.0f;
    }
    // The leading :: selects the global function; without it the method would call itself.
    float GetRandomFloat(float low, float high) override { return ::GetRandomFloat(low, high); }
};

// Null selects the built-in backend. The pointer is not owned, so a bound backend must outlive its
// use here.
IAreaAmbienceBackend* g_pAmbienceBackend = nullptr;

} // namespace

void CArea::SetAmbienceBackend(IAreaAmbienceBackend* pBackend)
{
    g_pAmbienceBackend = pBackend;
}

IAreaAmbienceBackend& CArea::AmbienceBackend()
{
    static CSoundManagerBackend s_backend;
    return g_pAmbienceBackend ? *g_pAmbienceBackend : s_backend;
}

CArea::SAmbienceInstance::SAmbienceInstance() = default;

void CArea::SAmbienceInstance::Update(float fxCenter, float fyCenter, float fzCenter)
{
    if (dwRange == 0 || !Updater)
        return;
    (this->*Updater)(fxCenter, fyCenter, fzCenter);
}

bool CArea::SAmbienceInstance::IsInRange(float fxCenter, float fyCenter, float fzCenter, float* pfDistance) const
{
    const double dx = double(fx) - fxCenter, dy = double(fy) - fyCenter, dz = double(fz) - fzCenter;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    *pfDistance = float(distance);
    // Whole units, compared unsigned; a distance past 32 bits (or not a number) is out of any range.
    if (!(distance < 4294967296.0))
        return false;
    return DWORD(distance) < dwRange;
}

// Starts the sound on entering the range, keeps its index so that it isn't started twice, and
// adjusts the volume on each update until the listener leaves.
void CArea::SAmbienceInstance::UpdateLoop(float fxCenter, float fyCenter, float fzCenter)
{
    IAreaAmbienceBackend& rBackend = AmbienceBackend();
    float fDistance = 0;
    if (!IsInRange(fxCenter, fyCenter, fzCenter, &fDistance))
    {
        if (iPlaySoundIndex != -1)
        {
            rBackend.StopSound3D(iPlaySoundIndex);
            iPlaySoundIndex = -1;
        }
        return;
    }
    if (iPlaySoundIndex == -1 && !AmbienceData.AmbienceSoundVector.empty())
        iPlaySoundIndex = rBackend.PlayAmbienceSound3D(fx, fy, fz, AmbienceData.AmbienceSoundVector[0].c_str(), 0);
    if (iPlaySoundIndex != -1)
        rBackend.SetSound3DVolume(iPlaySoundIndex, GetVolumeFromDistance(fDistance));
}

// The index serves as an "already played" mark. Leaving the range resets it without stopping the
// sound, so coming back plays it again.
void CArea::SAmbienceInstance::UpdateOnce(float fxCenter, float fyCenter, float fzCenter)
{
    float fDistance = 0;
    if (!IsInRange(fxCenter, fyCenter, fzCenter, &fDistance))
    {
        iPlaySoundIndex = -1;
        return;
    }
    if (iPlaySoundIndex == -1 && !AmbienceData.AmbienceSoundVector.empty())
        iPlaySoundIndex =
            AmbienceBackend().PlayAmbienceSound3D(fx, fy, fz, AmbienceData.AmbienceSoundVector[0].c_str(), 1);
}

void CArea::SAmbienceInstance::UpdateStep(float fxCenter, float fyCenter, float fzCenter)
{
    float fDistance = 0;
    if (!IsInRange(fxCenter, fyCenter, fzCenter, &fDistance))
    {
        iPlaySoundIndex = -1;
        // With the next play time back at 0, the sound plays on the first update after the
        // listener returns, as long as the clock is above 0.
        fNextPlayTime = 0;
        return;
    }
    IAreaAmbienceBackend& rBackend = AmbienceBackend();
    const float fTime = rBackend.GetCurrentSecond();
    if (fTime > fNextPlayTime && !AmbienceData.AmbienceSoundVector.empty())
    {
        iPlaySoundIndex = rBackend.PlayAmbienceSound3D(fx, fy, fz, AmbienceData.AmbienceSoundVector[0].c_str(), 1);
        // At second 10, with an interval of 5 and a variation of 2, the next play falls due
        // between seconds 15 and 17.
        fNextPlayTime =
            fTime + rBackend.GetRandomFloat(0.0f, AmbienceData.fPlayIntervalVariation) + AmbienceData.fPlayInterval;
    }
}

// Full volume up to a share of the range, then a straight fall to 0 at its edge. With range 1000
// and share 0.25, the volume is 1 up to 250 and 1 - 375 / 750 = 0.5 at 625. A share of 0 gives
// full volume throughout. A share of 1 returns early for any distance in range, so the division by
// zero is not reached.
float CArea::SAmbienceInstance::GetVolumeFromDistance(float fDistance) const
{
    const float fRange = float(dwRange);
    const float fMaxVolumeRange = fMaxVolumeAreaPercentage * fRange;
    if (fMaxVolumeRange <= 0.0f || fDistance <= fMaxVolumeRange)
        return 1.0f;
    return 1.0f - (fDistance - fMaxVolumeRange) / (fRange - fMaxVolumeRange);
}
