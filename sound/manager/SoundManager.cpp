/*
 * Plays effects and music through the three channels and keeps what they do not: the volumes, the
 * mute state, the listener's place and the state of each music slot. An effect takes a free voice,
 * is placed relative to the listener in 3D, gets the current volume and plays. Music runs as a
 * state machine per slot: the fade calls set a state, and Update, which has to be called
 * regularly, moves the volumes and closes streams that have faded out. The channels are static, so
 * every CSoundManager works on the same ones.
 */
#include "sound/manager/SoundManager.h"

#include "foundation/base/Crc32.h"
#include "foundation/base/Path.h"
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "platform/sound/SoundRuntime.h"

#include <algorithm>
#include <cmath>

CSoundManager2D CSoundManager::ms_SoundManager2D;
CSoundManager3D CSoundManager::ms_SoundManager3D;
CSoundManagerStream CSoundManager::ms_SoundManagerStream;

namespace
{
// This is 5000 squared, compared with a squared distance: offsets of 3000 and 4000 give exactly
// 25000000 and still play.
constexpr float c_fLimitDistanceSquared = 25000000.0f;
constexpr float c_fLimitInterval = 0.3f;
constexpr float c_fFadeOutAllSpeed = 0.01f;

// PlayMusic and GetMusicIndex both build their key here, so names that normalize to the same path
// find the same slot. Null counts as an empty name.
DWORD MusicKey(const char* c_szFileName)
{
    std::string strName;
    NormalizePath(c_szFileName ? c_szFileName : "", &strName);
    return GetCaseCRC32(strName);
}

float Clamp01(float fValue)
{
    // std::clamp hands NaN back unchanged, so it is caught first.
    return std::isnan(fValue) ? 0.0f : std::clamp(fValue, 0.0f, 1.0f);
}
} // namespace

float ConvertVolumeScale(float fVolume)
{
    // The curve would give 0.1 for 0, so small values pass straight through and 0 stays silent.
    // Above that, 0.5 becomes about 0.32 and 1 stays 1.
    if (fVolume < 0.1f)
        return fVolume;
    return std::pow(10.0f, fVolume - 1.0f);
}

float ConvertVolumeGrade(int iGrade)
{
    return ConvertVolumeScale(float(iGrade) / 5.0f);
}

CSoundManager::CSoundManager()
    : m_fnNow([] { return CTimer::InstancePtr() ? CTimer::Instance().GetCurrentSecond() : 0.0f; })
{
}

CSoundManager::~CSoundManager() = default;

bool CSoundManager::Create()
{
    // 2D goes first because the channel that opens the shared driver is the one whose voices get
    // set up. A failure returns at once and leaves the earlier channels started.
    if (!ms_SoundManager2D.Initialize())
    {
        Tracen("CSoundManager::Create - Sound2D::Initialize - FAILURE");
        return false;
    }
    if (!ms_SoundManagerStream.Initialize())
    {
        Tracen("CSoundManager::Create - SoundStream::Initialize - FAILURE");
        return false;
    }
    if (!ms_SoundManager3D.Initialize())
    {
        Tracen("CSoundManager::Create - Sound3D::Initialize - FAILURE");
        return false;
    }
    return true;
}

void CSoundManager::Destroy()
{
    ms_SoundManagerStream.Destroy();
    ms_SoundManager3D.Destroy();
    ms_SoundManager2D.Destroy();
}

// Only stored. The runtime's listener stays at the origin and a sound is placed relative to this
// point when it starts, so sounds already playing do not follow a later change.
void CSoundManager::SetPosition(float fx, float fy, float fz)
{
    m_fPosition[0] = fx;
    m_fPosition[1] = fy;
    m_fPosition[2] = fz;
}

void CSoundManager::SetListenerDirection(float fxDir, float fyDir, float fzDir, float fxUp, float fyUp, float fzUp)
{
    ms_SoundManager3D.SetListenerOrientation(fxDir, fyDir, fzDir, fxUp, fyUp, fzUp);
}

void CSoundManager::Update()
{
    ms_SoundManager3D.SetListenerPosition(0.0f, 0.0f, 0.0f);
    for (DWORD i = 0; i < MUSIC_SLOT_COUNT; ++i)
        UpdateMusicSlot(i);
    soundrt::Serve();
}

void CSoundManager::UpdateMusicSlot(DWORD dwIndex)
{
    SMusicSlot& rSlot = m_MusicInstances[dwIndex];
    switch (rSlot.MusicState)
    {
    case MUSIC_STATE_OFF:
    case MUSIC_STATE_PLAY:
        return;
    case MUSIC_STATE_FADE_IN:
        // The speed is volume per Update call, not per second, so the length of a fade depends on
        // how often Update runs: 0.01 from full volume takes about 100 calls.
        rSlot.fVolume += rSlot.fVolumeSpeed;
        if (rSlot.fVolume >= m_fMusicVolume)
        {
            rSlot.fVolume = m_fMusicVolume;
            rSlot.MusicState = MUSIC_STATE_PLAY;
            rSlot.fVolumeSpeed = 0.0f;
        }
        break;
    case MUSIC_STATE_FADE_OUT:
        rSlot.fVolume -= rSlot.fVolumeSpeed;
        if (rSlot.fVolume <= 0.0f)
        {
            rSlot.fVolume = 0.0f;
            rSlot.fVolumeSpeed = 0.0f;
            rSlot.MusicState = MUSIC_STATE_OFF;
            StopMusic(dwIndex);
        }
        break;
    case MUSIC_STATE_FADE_LIMIT_OUT:
        rSlot.fVolume -= rSlot.fVolumeSpeed;
        // With volume 0.5, speed 0.2 and limit 0.25 the steps are 0.3 and then 0.25, not 0.1, and
        // the music plays on at the limit.
        if (rSlot.fVolume <= rSlot.fLimitVolume)
        {
            rSlot.fVolume = rSlot.fLimitVolume;
            rSlot.MusicState = MUSIC_STATE_PLAY;
            rSlot.fVolumeSpeed = 0.0f;
        }
        break;
    }
    if (CSoundInstanceStream* pInstance = ms_SoundManagerStream.GetInstance(dwIndex))
        pInstance->SetVolume(rSlot.fVolume);
}

void CSoundManager::SetSoundVolume(float fVolume)
{
    __SetSoundVolume(ConvertVolumeScale(fVolume));
}

void CSoundManager::SetSoundVolumeGrade(int iGrade)
{
    __SetSoundVolume(ConvertVolumeGrade(iGrade));
}

void CSoundManager::SetMusicVolume(float fVolume)
{
    __SetMusicVolume(fVolume);
}

void CSoundManager::__SetSoundVolume(float fVolume)
{
    if (m_bMute)
    {
        // While muted, a new volume only waits in the backup; it is clamped when
        // RestoreSavedVolume passes it through here again.
        m_fBackupSoundVolume = fVolume;
        return;
    }
    // Voices already playing keep their volume; only sounds started later take this one.
    m_fSoundVolume = m_fBackupSoundVolume = Clamp01(fVolume);
}

void CSoundManager::__SetMusicVolume(float fVolume)
{
    if (m_bMute)
    {
        m_fBackupMusicVolume = fVolume;
        return;
    }
    m_fMusicVolume = m_fBackupMusicVolume = Clamp01(fVolume);
    for (DWORD i = 0; i < MUSIC_SLOT_COUNT; ++i)
    {
        SMusicSlot& rSlot = m_MusicInstances[i];
        // A slot fading out is skipped, or it would jump back to the music volume. One fading in
        // does jump to its goal and settles in the next Update.
        if (rSlot.MusicState == MUSIC_STATE_OFF || rSlot.MusicState == MUSIC_STATE_FADE_OUT)
            continue;
        rSlot.fVolume = m_fMusicVolume;
        if (CSoundInstanceStream* pInstance = ms_SoundManagerStream.GetInstance(i))
            pInstance->SetVolume(m_fMusicVolume);
    }
}

void CSoundManager::MuteAndSaveVolume()
{
    // Muting twice would save the zeros as the volumes to restore.
    if (m_bMute)
        return;
    // Copied first because the two setters overwrite the backups with 0. The mute flag is set
    // last, since with it on they would only store the 0 and leave the volumes alone.
    const float fMusicVolume = m_fMusicVolume;
    const float fSoundVolume = m_fSoundVolume;
    __SetMusicVolume(0.0f);
    __SetSoundVolume(0.0f);
    m_fBackupMusicVolume = fMusicVolume;
    m_fBackupSoundVolume = fSoundVolume;
    m_bMute = true;
}

void CSoundManager::RestoreSavedVolume()
{
    // Cleared first, or the setters would only store the values again.
    m_bMute = false;
    __SetMusicVolume(m_fBackupMusicVolume);
    __SetSoundVolume(m_fBackupSoundVolume);
}

std::map<std::string, uint64_t> CSoundManager::GetMixedFrameCounts()
{
    std::map<std::string, uint64_t> counts = soundrt::MixedFramesOfStreams();
    for (const CSoundData* c_pData : CSoundBase::GetSoundData())
        if (const void* c_pImage = c_pData->GetLoaded())
            counts[c_pData->GetFileName()] += soundrt::MixedFramesOfFile(c_pImage);
    return counts;
}

void CSoundManager::PlaySound2D(const char* c_szFileName)
{
    // At volume 0, which includes mute, no file is loaded and no voice is taken.
    if (m_fSoundVolume == 0.0f)
        return;
    ISoundInstance* pInstance = ms_SoundManager2D.GetInstance(c_szFileName);
    if (!pInstance)
        return;
    pInstance->SetVolume(m_fSoundVolume);
    pInstance->Play(1);
}

void CSoundManager::__PlaySound3D(float fx, float fy, float fz, int iIndex, float fScale, int iPlayCount)
{
    ISoundInstance* pInstance = ms_SoundManager3D.GetInstanceByIndex(DWORD(iIndex));
    if (!pInstance)
        return;
    // A larger scale brings the source nearer: an offset of 1000 with scale 200 is placed at 5.
    // The scale must not be 0.
    pInstance->SetPosition((fx - m_fPosition[0]) / fScale, (fy - m_fPosition[1]) / fScale,
                           (fz - m_fPosition[2]) / fScale);
    pInstance->SetVolume(m_fSoundVolume);
    pInstance->Play(iPlayCount);
}

void CSoundManager::PlaySound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount)
{
    if (m_fSoundVolume == 0.0f)
        return;
    const int iIndex = ms_SoundManager3D.GetInstance(c_szFileName);
    if (iIndex >= 0)
        __PlaySound3D(fx, fy, fz, iIndex, m_fSoundScale, iPlayCount);
}

// Returns the voice number for StopSound3D and SetSound3DVolume, or -1. It stands for this sound
// only while it plays: once done, the voice may go to another request, and the number then reaches
// that sound.
int CSoundManager::PlayAmbienceSound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount)
{
    if (m_fSoundVolume == 0.0f)
        return -1;
    const int iIndex = ms_SoundManager3D.GetInstance(c_szFileName);
    if (iIndex < 0 || !ms_SoundManager3D.GetInstanceByIndex(DWORD(iIndex)))
        return -1;
    __PlaySound3D(fx, fy, fz, iIndex, m_fAmbienceSoundScale, iPlayCount);
    return iIndex;
}

void CSoundManager::PlayLimitedSound3D(float fx, float fy, float fz, const char* c_szFileName, int iLimit)
{
    if (m_fSoundVolume == 0.0f)
        return;
    if (iLimit)
    {
        const float fdx = fx - m_fPosition[0];
        const float fdy = fy - m_fPosition[1];
        if (fdx * fdx + fdy * fdy > c_fLimitDistanceSquared)
            return;
        const std::string strName = c_szFileName ? c_szFileName : "";
        const float fNow = m_fnNow();
        auto it = m_PlaySoundHistoryMap.find(strName);
        // Keyed by name alone, wherever the sound comes from. After a play at 10.0 s, a request at
        // 10.2 is dropped and leaves the 10.0 in place, so one at 10.4 plays.
        if (it != m_PlaySoundHistoryMap.end() && fNow - it->second < c_fLimitInterval)
            return;
        m_PlaySoundHistoryMap[strName] = fNow;
    }
    const int iIndex = ms_SoundManager3D.GetInstance(c_szFileName);
    if (iIndex >= 0)
        __PlaySound3D(fx, fy, fz, iIndex, m_fSoundScale, 1);
}

void CSoundManager::PlayFrameSounds(float fx, float fy, float fz, DWORD dwcurFrame,
                                    const TSoundFrameVector& c_rSoundDataVector, bool bLimit)
{
    // The match is exact, so a caller that skips a frame number loses its sounds, and one that
    // repeats it asks for them again.
    for (const SSoundFrameEntry& c_rEntry : c_rSoundDataVector)
        if (c_rEntry.dwFrame == dwcurFrame)
            PlayLimitedSound3D(fx, fy, fz, c_rEntry.strSoundFileName.c_str(), bLimit);
}

void CSoundManager::StopSound3D(int iIndex)
{
    // An index of -1 becomes the largest DWORD, which GetInstanceByIndex answers with null, so a
    // failed PlayAmbienceSound3D result may be passed in.
    if (ISoundInstance* pInstance = ms_SoundManager3D.GetInstanceByIndex(DWORD(iIndex)))
        pInstance->Stop();
}

void CSoundManager::SetSound3DVolume(int iIndex, float fVolume)
{
    if (ISoundInstance* pInstance = ms_SoundManager3D.GetInstanceByIndex(DWORD(iIndex)))
        pInstance->SetVolume(fVolume);
}

void CSoundManager::StopAllSound()
{
    for (int i = 0; i < SOUND_3D_COUNT; ++i)
        StopSound3D(i);
}

void CSoundManager::PlayMusic(DWORD dwIndex, const char* c_szFileName, float fVolume, float fVolumeSpeed)
{
    // Without a started stream channel there is no music and nothing to report.
    if (dwIndex >= MUSIC_SLOT_COUNT || !ms_SoundManagerStream.IsStarted())
        return;
    // On failure the slot keeps its old stream and state; on success the old stream is closed even
    // if it was still playing.
    if (!ms_SoundManagerStream.SetInstance(dwIndex, c_szFileName))
    {
        TraceError("CSoundManager::PlayMusic - Failed to load stream sound : %s", c_szFileName ? c_szFileName : "");
        return;
    }
    CSoundInstanceStream* pInstance = ms_SoundManagerStream.GetInstance(dwIndex);
    pInstance->SetVolume(fVolume);
    pInstance->Play(0);

    SMusicSlot& rSlot = m_MusicInstances[dwIndex];
    rSlot.fVolume = fVolume;
    rSlot.fVolumeSpeed = fVolumeSpeed;
    rSlot.MusicState = MUSIC_STATE_FADE_IN;
    rSlot.dwMusicFileNameCRC = MusicKey(c_szFileName);
}

void CSoundManager::PlayMusicByName(const char* c_szFileName)
{
    PlayMusic(0, c_szFileName, m_fMusicVolume, 0.0f);
}

void CSoundManager::FadeInMusic(const char* c_szFileName, float fVolumeSpeed)
{
    DWORD dwIndex = 0;
    // Music still in a slot, even one fading out, rises from its present volume instead of
    // starting again from the beginning.
    if (GetMusicIndex(c_szFileName, &dwIndex))
    {
        m_MusicInstances[dwIndex].MusicState = MUSIC_STATE_FADE_IN;
        m_MusicInstances[dwIndex].fVolumeSpeed = fVolumeSpeed;
        return;
    }
    FadeOutAllMusic();
    // The slots just told to fade are not off until Update has brought them to 0, so only a slot
    // that was idle before is taken. If there is none, the new music is not started.
    for (DWORD i = 0; i < MUSIC_SLOT_COUNT; ++i)
        if (m_MusicInstances[i].MusicState == MUSIC_STATE_OFF)
        {
            PlayMusic(i, c_szFileName, 0.0f, fVolumeSpeed);
            return;
        }
}

void CSoundManager::FadeOutMusic(const char* c_szFileName, float fVolumeSpeed)
{
    DWORD dwIndex = 0;
    if (!GetMusicIndex(c_szFileName, &dwIndex))
    {
        Tracenf("FadeOutMusic: %s - ERROR NOT EXIST", c_szFileName ? c_szFileName : "");
        return;
    }
    m_MusicInstances[dwIndex].MusicState = MUSIC_STATE_FADE_OUT;
    m_MusicInstances[dwIndex].fVolumeSpeed = fVolumeSpeed;
}

void CSoundManager::FadeLimitOutMusic(const char* c_szFileName, float fLimitVolume, float fVolumeSpeed)
{
    DWORD dwIndex = 0;
    if (!GetMusicIndex(c_szFileName, &dwIndex))
    {
        Tracenf("FadeOutMusic: %s - ERROR NOT EXIST", c_szFileName ? c_szFileName : "");
        return;
    }
    SMusicSlot& rSlot = m_MusicInstances[dwIndex];
    rSlot.fVolumeSpeed = fVolumeSpeed;
    rSlot.MusicState = MUSIC_STATE_FADE_LIMIT_OUT;
    // The limit goes through the volume curve: 0.5 ends at about 0.32.
    rSlot.fLimitVolume = ConvertVolumeScale(fLimitVolume);
}

void CSoundManager::FadeOutAllMusic()
{
    for (SMusicSlot& rSlot : m_MusicInstances)
    {
        if (rSlot.MusicState == MUSIC_STATE_OFF)
            continue;
        rSlot.MusicState = MUSIC_STATE_FADE_OUT;
        rSlot.fVolumeSpeed = c_fFadeOutAllSpeed;
    }
}

void CSoundManager::StopMusic(DWORD dwIndex)
{
    CSoundInstanceStream* pInstance = ms_SoundManagerStream.GetInstance(dwIndex);
    if (!pInstance)
        return;
    pInstance->Stop();
    SMusicSlot& rSlot = m_MusicInstances[dwIndex];
    rSlot.dwMusicFileNameCRC = 0;
    rSlot.MusicState = MUSIC_STATE_OFF;
    rSlot.fVolume = 0.0f;
    rSlot.fVolumeSpeed = 0.0f;
}

bool CSoundManager::GetMusicIndex(const char* c_szFileName, DWORD* pdwIndex) const
{
    const DWORD dwKey = MusicKey(c_szFileName);
    for (DWORD i = 0; i < MUSIC_SLOT_COUNT; ++i)
    {
        const SMusicSlot& c_rSlot = m_MusicInstances[i];
        // A slot that is off does not match, whatever key it holds. Without a match the caller's
        // index is left as it was.
        if (c_rSlot.MusicState != MUSIC_STATE_OFF && c_rSlot.dwMusicFileNameCRC == dwKey)
        {
            *pdwIndex = i;
            return true;
        }
    }
    return false;
}
