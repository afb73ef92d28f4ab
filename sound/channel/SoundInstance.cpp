/*
 * Plays sounds through three kinds of Miles handle: 2D samples, 3D samples and streams. A sample
 * instance gets its handle from Initialize and its data from SetSound, and only then can Play be
 * heard; a stream instance is given an opened stream by SetStream and closes it itself. Each
 * SetSound takes a use of the data with Get, which is paired with one Release on failure, on
 * replacement or in Destroy. Most calls do nothing without a handle.
 */
#include "sound/channel/SoundInstance.h"

#include "foundation/log/Debug.h"

#include <algorithm>
#include <cmath>

namespace
{
float ClampVolume(float fVolume)
{
    // std::clamp would let a NaN through, since its comparisons are all false, so NaN is turned
    // into silence first.
    return std::isnan(fVolume) ? 0.0f : std::clamp(fVolume, 0.0f, 1.0f);
}
} // namespace

// 2D

CSoundInstance2D::~CSoundInstance2D()
{
    Destroy();
}

bool CSoundInstance2D::Initialize()
{
    // A handle already held is kept, so calling this again is harmless; false means that none
    // could be allocated.
    if (!m_sample)
        m_sample = AIL_allocate_sample_handle(ms_DIGDriver);
    return m_sample != nullptr;
}

void CSoundInstance2D::Destroy()
{
    if (m_pSoundData)
    {
        m_pSoundData->Release();
        m_pSoundData = nullptr;
    }
    if (m_sample)
    {
        AIL_release_sample_handle(m_sample);
        m_sample = nullptr;
    }
}

bool CSoundInstance2D::SetSound(CSoundData* pSoundData)
{
    // The new data is taken before the old is released. If both are the same object, its use count
    // does not drop to zero in between.
    void* pData = pSoundData->Get();
    if (m_sample)
    {
        AIL_init_sample(m_sample);
        if (pData && AIL_set_sample_file(m_sample, pData, S32(pSoundData->GetSize())))
        {
            if (m_pSoundData)
                m_pSoundData->Release();
            m_pSoundData = pSoundData;
            return true;
        }
    }
    // On failure the previous sound is given up too, so the instance ends with no data, and the
    // use taken by Get above is returned.
    if (m_pSoundData)
    {
        m_pSoundData->Release();
        m_pSoundData = nullptr;
    }
    pSoundData->Release();
    TraceError("%s: %s", AIL_last_error(), pSoundData->GetFileName());
    return false;
}

void CSoundInstance2D::Play(int iLoopCount, DWORD) const
{
    if (!m_sample)
        return;
    AIL_set_sample_loop_count(m_sample, iLoopCount);
    AIL_start_sample(m_sample);
}

void CSoundInstance2D::Pause() const
{
    if (m_sample)
        AIL_stop_sample(m_sample);
}

void CSoundInstance2D::Resume() const
{
    if (m_sample)
        AIL_resume_sample(m_sample);
}

void CSoundInstance2D::Stop()
{
    if (m_sample)
        AIL_end_sample(m_sample);
}

void CSoundInstance2D::GetVolume(float& rfVolume) const
{
    float fPan = 0.5f;
    rfVolume = 0.0f;
    if (m_sample)
        AIL_sample_volume_pan(m_sample, &rfVolume, &fPan);
}

void CSoundInstance2D::SetVolume(float fVolume) const
{
    // The pan is fixed at 0.5, the centre.
    if (m_sample)
        AIL_set_sample_volume_pan(m_sample, ClampVolume(fVolume), 0.5f);
}

bool CSoundInstance2D::IsDone() const
{
    // Without a handle the instance counts as done, so nobody waits for a sound that cannot play.
    return !m_sample || AIL_sample_status(m_sample) == SMP_DONE;
}

// 3D

CSoundInstance3D::~CSoundInstance3D()
{
    Destroy();
}

bool CSoundInstance3D::Initialize()
{
    // 3D handles come from the chosen provider; while there is none, no handle is allocated and
    // the result is false.
    if (!m_sample && ms_pProviderDefault)
        m_sample = AIL_allocate_3D_sample_handle(ms_pProviderDefault->hProvider);
    return m_sample != nullptr;
}

void CSoundInstance3D::Destroy()
{
    if (m_pSoundData)
    {
        m_pSoundData->Release();
        m_pSoundData = nullptr;
    }
    if (m_sample)
    {
        AIL_release_3D_sample_handle(m_sample);
        m_sample = nullptr;
    }
}

bool CSoundInstance3D::SetSound(CSoundData* pSoundData)
{
    // Get comes before the release of the old data for the same reason as in the 2D version. Here
    // the old data goes in any case, so a failed load leaves m_pSoundData null and Play then does
    // nothing.
    void* pData = pSoundData->Get();
    if (m_pSoundData)
    {
        m_pSoundData->Release();
        m_pSoundData = nullptr;
    }
    if (!m_sample || !pData || !AIL_set_3D_sample_file(m_sample, pData))
    {
        TraceError("%s: %s", AIL_last_error(), pSoundData->GetFileName());
        pSoundData->Release();
        return false;
    }
    m_pSoundData = pSoundData;
    // The handle is reused between sounds, so the position returns to the origin and automatic
    // movement is switched off; otherwise the motion of the last sound would carry over.
    AIL_set_3D_position(m_sample, 0.0f, 0.0f, 0.0f);
    AIL_auto_update_3D_position(m_sample, 0);
    return true;
}

void CSoundInstance3D::Play(int iLoopCount, DWORD) const
{
    if (!m_sample || !m_pSoundData)
        return;
    // The count becomes unsigned, so a negative one is raised to 0 first; -1 would turn into
    // 4294967295.
    AIL_set_3D_sample_loop_count(m_sample, U32(std::max(iLoopCount, 0)));
    AIL_start_3D_sample(m_sample);
}

void CSoundInstance3D::Pause() const
{
    if (m_sample)
        AIL_stop_3D_sample(m_sample);
}

void CSoundInstance3D::Resume() const
{
    if (m_sample)
        AIL_resume_3D_sample(m_sample);
}

void CSoundInstance3D::Stop()
{
    if (m_sample)
        AIL_end_3D_sample(m_sample);
}

void CSoundInstance3D::GetVolume(float& rfVolume) const
{
    rfVolume = m_sample ? AIL_3D_sample_volume(m_sample) : 0.0f;
}

void CSoundInstance3D::SetVolume(float fVolume) const
{
    if (m_sample)
        AIL_set_3D_sample_volume(m_sample, ClampVolume(fVolume));
}

bool CSoundInstance3D::IsDone() const
{
    return !m_sample || AIL_3D_sample_status(m_sample) == SMP_DONE;
}

void CSoundInstance3D::SetPosition(float x, float y, float z) const
{
    // The z axis is flipped for Miles: (1, 2, 3) is set as (1, 2, -3).
    if (m_sample)
        AIL_set_3D_position(m_sample, x, y, -z);
}

void CSoundInstance3D::SetVelocity(float fDirectionX, float fDirectionY, float fDirectionZ, float fMagnitude) const
{
    if (!m_sample)
        return;
    AIL_set_3D_velocity(m_sample, fDirectionX, fDirectionY, fDirectionZ, fMagnitude);
    // From here Miles moves the sound by its velocity, until SetSound switches this off again.
    AIL_auto_update_3D_position(m_sample, 1);
}

// Stream

CSoundInstanceStream::~CSoundInstanceStream()
{
    Destroy();
}

void CSoundInstanceStream::Destroy()
{
    Stop();
}

void CSoundInstanceStream::SetStream(HSTREAM stream)
{
    // Takes ownership of the stream and closes the one held before. Passing the stream already
    // held would close it and then keep the dead handle.
    if (m_stream)
        AIL_close_stream(m_stream);
    m_stream = stream;
}

void CSoundInstanceStream::Play(int iLoopCount, DWORD) const
{
    if (!m_stream)
        return;
    AIL_set_stream_loop_count(m_stream, iLoopCount);
    AIL_start_stream(m_stream);
}

void CSoundInstanceStream::Pause() const
{
    if (m_stream)
        AIL_pause_stream(m_stream, 1);
}

void CSoundInstanceStream::Resume() const
{
    // Resuming is the same Miles call as pausing, with 0 in place of 1.
    if (m_stream)
        AIL_pause_stream(m_stream, 0);
}

// Closes the stream and does not merely halt it, so a new SetStream is needed before Play works
// again; Pause is the call that can be undone. Destroy relies on this to free the handle.
void CSoundInstanceStream::Stop()
{
    if (!m_stream)
        return;
    AIL_close_stream(m_stream);
    m_stream = nullptr;
}

void CSoundInstanceStream::GetVolume(float& rfVolume) const
{
    float fRight = 0.0f;
    rfVolume = 0.0f;
    // Reports the left level only; SetVolume sets both sides alike, so it stands for both.
    if (m_stream)
        AIL_stream_volume_levels(m_stream, &rfVolume, &fRight);
}

void CSoundInstanceStream::SetVolume(float fVolume) const
{
    if (!m_stream)
        return;
    const float fLevel = ClampVolume(fVolume);
    AIL_set_stream_volume_levels(m_stream, fLevel, fLevel);
}

bool CSoundInstanceStream::IsDone() const
{
    return AIL_stream_status(m_stream) == STREAM_DONE;
}
