/*
 * Gives the channels one interface over three kinds of voice, so the code that plays a sound need
 * not know the kind. A sample voice is picked by IsDone, takes its sound through SetSound, then
 * gets its volume (and its position in 3D) and is played. A stream voice gets an opened stream
 * through SetStream instead. Calls that mean nothing for a kind have empty bodies or just report
 * success.
 */
#pragma once
// One playing voice of a channel: a 2D sample, a 3D sample or a stream of the sound runtime. Without its runtime
// handle (sound never started) every call does nothing and the instance counts as done.
#include "sound/channel/SoundBase.h"

class ISoundInstance : public CSoundBase
{
public:
    ~ISoundInstance() override = default;
    virtual bool Initialize() = 0;
    virtual void Destroy() = 0;
    // A false result is dealt with by the manager that asked: the 2D one logs it and still returns
    // the voice, the 3D one logs it and answers -1.
    virtual bool SetSound(CSoundData* pSoundData) = 0;
    // 0 loops: endless.
    virtual void Play(int iLoopCount = 1, DWORD dwPlayCycleTimeLimit = 0) const = 0;
    virtual void Pause() const = 0;
    virtual void Resume() const = 0;
    virtual void Stop() = 0;
    virtual void GetVolume(float& rfVolume) const = 0;
    // Clamped to 0..1.
    virtual void SetVolume(float fVolume) const = 0;
    // The 2D and 3D managers give a voice to a new request only when this is true, so a true
    // answer during playback would let the sound be replaced.
    virtual bool IsDone() const = 0;
    virtual void SetPosition(float x, float y, float z) const = 0;
    virtual void SetOrientation(float x_face, float y_face, float z_face, float x_normal, float y_normal,
                                float z_normal) const = 0;
    virtual void SetVelocity(float fx, float fy, float fz, float fMagnitude) const = 0;
};

class CSoundInstance2D : public ISoundInstance
{
public:
    ~CSoundInstance2D() override;
    bool Initialize() override;
    void Destroy() override;
    bool SetSound(CSoundData* pSoundData) override;
    void Play(int iLoopCount = 1, DWORD dwPlayCycleTimeLimit = 0) const override;
    void Pause() const override;
    void Resume() const override;
    void Stop() override;
    void GetVolume(float& rfVolume) const override;
    void SetVolume(float fVolume) const override;
    bool IsDone() const override;
    // A voice without a place accepts and ignores these calls, so code holding an ISoundInstance
    // can make them on it.
    void SetPosition(float x, float y, float z) const override {}
    void SetOrientation(float, float, float, float, float, float) const override {}
    void SetVelocity(float, float, float, float) const override {}

private:
    HSAMPLE m_sample = nullptr;
    CSoundData* m_pSoundData = nullptr;
};

class CSoundInstance3D : public ISoundInstance
{
public:
    ~CSoundInstance3D() override;
    bool Initialize() override;
    void Destroy() override;
    bool SetSound(CSoundData* pSoundData) override;
    void Play(int iLoopCount = 1, DWORD dwPlayCycleTimeLimit = 0) const override;
    void Pause() const override;
    void Resume() const override;
    void Stop() override;
    void GetVolume(float& rfVolume) const override;
    void SetVolume(float fVolume) const override;
    bool IsDone() const override;
    void SetPosition(float x, float y, float z) const override;
    // Facing is ignored for a 3D voice; it is set for the listener, through
    // CSoundManager3D::SetListenerOrientation.
    void SetOrientation(float, float, float, float, float, float) const override {}
    void SetVelocity(float fDirectionX, float fDirectionY, float fDirectionZ, float fMagnitude) const override;

private:
    H3DSAMPLE m_sample = nullptr;
    CSoundData* m_pSoundData = nullptr;
};

class CSoundInstanceStream : public ISoundInstance
{
public:
    ~CSoundInstanceStream() override;
    // There is no handle to prepare, as it arrives with SetStream. Having the call all the same
    // lets the driver start-up treat stream and 2D voices alike.
    bool Initialize() override { return true; }
    void Destroy() override;
    bool SetSound(CSoundData*) override { return true; }
    void Play(int iLoopCount = 1, DWORD dwPlayCycleTimeLimit = 0) const override;
    void Pause() const override;
    void Resume() const override;
    // Closes the stream.
    void Stop() override;
    void GetVolume(float& rfVolume) const override;
    void SetVolume(float fVolume) const override;
    bool IsDone() const override;
    void SetPosition(float, float, float) const override {}
    void SetOrientation(float, float, float, float, float, float) const override {}
    void SetVelocity(float, float, float, float) const override {}

    // Takes the new stream; the one held before is closed.
    void SetStream(HSTREAM stream);
    HSTREAM GetStream() const { return m_stream; }

private:
    HSTREAM m_stream = nullptr;
};
