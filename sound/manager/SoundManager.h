/*
 * Splits its state in two: volumes, scales, music slots and play history belong to the singleton
 * object, while the three channel managers are static and shared by the whole class. Callers such
 * as the snd script module look the object up and pass file names; private helpers take numeric
 * indices instead. Music is tracked in a fixed array of slots, each with a state, a volume and a
 * speed of change, and a slot is read by its index.
 */
#pragma once
// The one object through which the client makes sound: play requests by file name onto the three channels, the
// listener, the sound and music volumes with muting, three music slots with fades, and the spacing of repeated
// positioned sounds.
#include "foundation/base/Singleton.h"
#include "sound/channel/SoundManagers.h"
#include "sound/data/SoundScript.h"

#include <array>
#include <functional>
#include <map>
#include <string>

class CSoundManager : public CSingleton<CSoundManager>
{
public:
    enum EMusicState
    {
        MUSIC_STATE_OFF,
        MUSIC_STATE_PLAY,
        MUSIC_STATE_FADE_IN,
        MUSIC_STATE_FADE_OUT,
        MUSIC_STATE_FADE_LIMIT_OUT,
    };

    // A fresh slot is off, with zero volumes and a zero name value. It holds a number for the file
    // and not its text, so the name cannot be read back from a slot.
    struct SMusicSlot
    {
        DWORD dwMusicFileNameCRC = 0;
        EMusicState MusicState = MUSIC_STATE_OFF;
        float fVolume = 0.0f;
        float fLimitVolume = 0.0f;
        float fVolumeSpeed = 0.0f;
    };

    enum
    {
        CULLING_DISTANCE = 5000,
        // Taken from the stream channel's own maximum, so m_MusicInstances changes size together
        // with it.
        MUSIC_SLOT_COUNT = CSoundManagerStream::MUSIC_INSTANCE_MAX_NUM,
        SOUND_3D_COUNT = CSoundManager3D::INSTANCE_MAX_COUNT,
    };

    CSoundManager();
    ~CSoundManager() override;

    bool Create();
    void Destroy();

    void SetPosition(float fx, float fy, float fz);
    void SetListenerDirection(float fxDir, float fyDir, float fzDir, float fxUp, float fyUp, float fzUp);
    void Update();

    // Only stores the number: there is no range check and no call to a channel here. The same
    // holds for the ambience scale.
    void SetSoundScale(float fScale) { m_fSoundScale = fScale; }
    void SetAmbienceSoundScale(float fScale) { m_fAmbienceSoundScale = fScale; }
    void SetSoundVolume(float fVolume);
    void SetSoundVolumeGrade(int iGrade);
    void SetMusicVolume(float fVolume);
    float GetSoundVolume() const { return m_fSoundVolume; }
    float GetMusicVolume() const { return m_fMusicVolume; }
    void MuteAndSaveVolume();
    void RestoreSavedVolume();

    void PlaySound2D(const char* c_szFileName);
    void PlaySound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount = 1);
    // The only play call that returns a value; the others give the caller no index to pass to
    // StopSound3D or SetSound3DVolume.
    int PlayAmbienceSound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount = 1);
    void PlayLimitedSound3D(float fx, float fy, float fz, const char* c_szFileName, int iLimit);
    void PlayFrameSounds(float fx, float fy, float fz, DWORD dwcurFrame, const TSoundFrameVector& c_rSoundDataVector,
                         bool bLimit);
    void StopSound3D(int iIndex);
    void SetSound3DVolume(int iIndex, float fVolume);
    void StopAllSound();

    void PlayMusic(DWORD dwIndex, const char* c_szFileName, float fVolume, float fVolumeSpeed);
    void PlayMusicByName(const char* c_szFileName);
    // The script module passes its own speed constant, so a change to this default does not reach
    // script calls.
    void FadeInMusic(const char* c_szFileName, float fVolumeSpeed = 0.016f);
    void FadeOutMusic(const char* c_szFileName, float fVolumeSpeed = 0.016f);
    void FadeLimitOutMusic(const char* c_szFileName, float fLimitVolume, float fVolumeSpeed = 0.016f);
    void FadeOutAllMusic();
    void StopMusic(DWORD dwIndex);
    bool GetMusicIndex(const char* c_szFileName, DWORD* pdwIndex) const;
    // Frames the sound output mixed since start-up of every file played as a sound or as music, by name.
    static std::map<std::string, uint64_t> GetMixedFrameCounts();

    // The index wraps instead of failing: MUSIC_SLOT_COUNT itself reads slot 0, and one more reads
    // slot 1. A wrong index therefore stays inside the array but silently shows another slot.
    const SMusicSlot& GetMusicSlot(DWORD dwIndex) const { return m_MusicInstances[dwIndex % MUSIC_SLOT_COUNT]; }
    bool IsMuted() const { return m_bMute; }
    // The clock of the limited plays (the frame clock in seconds by default).
    void SetClock(std::function<float()> fnNow) { m_fnNow = std::move(fnNow); }

    // These three need no manager object, because the channels are static members.
    static CSoundManager2D& GetSoundManager2D() { return ms_SoundManager2D; }
    static CSoundManager3D& GetSoundManager3D() { return ms_SoundManager3D; }
    static CSoundManagerStream& GetSoundManagerStream() { return ms_SoundManagerStream; }

private:
    void __SetSoundVolume(float fVolume);
    void __SetMusicVolume(float fVolume);
    void __PlaySound3D(float fx, float fy, float fz, int iIndex, float fScale, int iPlayCount);
    void UpdateMusicSlot(DWORD dwIndex);

    bool m_bMute = false;
    float m_fPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_fSoundScale = 200.0f;
    float m_fAmbienceSoundScale = 1000.0f;
    float m_fSoundVolume = 1.0f;
    float m_fMusicVolume = 1.0f;
    // Both backups start at 0 while the live volumes start at 1, so they hold no real volume until
    // one is stored.
    float m_fBackupMusicVolume = 0.0f;
    float m_fBackupSoundVolume = 0.0f;
    std::array<SMusicSlot, MUSIC_SLOT_COUNT> m_MusicInstances{};
    // One float per string, so requests under the same key share one entry.
    std::map<std::string, float> m_PlaySoundHistoryMap;
    std::function<float()> m_fnNow;

    // These exist apart from the singleton: destroying the object does not destroy them, and a
    // later object meets the same three channels.
    static CSoundManager2D ms_SoundManager2D;
    static CSoundManager3D ms_SoundManager3D;
    static CSoundManagerStream ms_SoundManagerStream;
};

// x below 0.1 passes unchanged, else 10^(x - 1).
float ConvertVolumeScale(float fVolume);
float ConvertVolumeGrade(int iGrade);
