// The output on OpenAL (openal-soft): blocks as buffers, voices as sources, streams as queued buffers. The loopback
// form renders into memory at real-time pace, for machines without a sound card.
#define AL_ALEXT_PROTOTYPES
#include "platform/exception/ThreadSignalStack.h"
#include "platform/sound/Backend.h"
#include "platform/sound/SoundRuntime.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace soundrt
{
namespace
{
// What the loopback device rendered since the last take: interleaved 16-bit stereo.
std::mutex g_captureMutex;
std::vector<int16_t> g_capture;
// Counted in samples, not frames: 120 seconds of stereo at 44100 Hz, 10,584,000 values. At the
// limit new sound is dropped and the old is kept until it is taken.
constexpr size_t c_uCaptureLimit = 120 * 44100 * 2;

ALenum FormatOf(int channels, int bits)
{
    if (bits == 8)
        return channels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// A voice is an id mapped to an OpenAL source. Block voices borrow a buffer from m_buffers, which
// several voices may share; stream voices own theirs, which move between queued and spare. The
// voice and buffer maps have no lock: the renderer thread touches only the device, the rate, the
// run flag and the capture, so calls into one backend must not overlap.
class COpenALBackend : public IBackend
{
    struct SVoice
    {
        EVoiceKind kind = EVoiceKind::Flat;
        ALuint source = 0;
        ALuint buffer = 0; // the block's buffer (not owned: the cache's)
        bool isStarted = false;
        bool isPaused = false;
        // In the same order as the source's own OpenAL queue; Recycle relies on that to match
        // pieces to buffers.
        std::deque<std::pair<ALuint, size_t>> queued; // stream pieces and their frames
        std::vector<ALuint> spare;
        size_t frames = 0; // the block's
        int loops = 1;
        uint64_t mixed = 0; // frames of earlier plays and of played stream pieces
    };

public:
    explicit COpenALBackend(bool bLoopback) : m_isLoopback(bLoopback) {}
    ~COpenALBackend() override { Close(); }

    bool Open(uint32_t rate) override
    {
        if (m_pContext)
            return true;
        if (m_isLoopback)
        {
            m_pDevice = alcLoopbackOpenDeviceSOFT(nullptr);
            if (!m_pDevice)
                return false;
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                         ALC_STEREO_SOFT,
                                         ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT,
                                         ALC_FREQUENCY,
                                         ALCint(rate),
                                         ALC_HRTF_SOFT,
                                         ALC_FALSE,
                                         0};
            m_pContext = alcCreateContext(m_pDevice, attributes);
        }
        else
        {
            m_pDevice = alcOpenDevice(nullptr);
            if (!m_pDevice)
                return false;
            const ALCint attributes[] = {ALC_FREQUENCY, ALCint(rate), 0};
            m_pContext = alcCreateContext(m_pDevice, attributes);
        }
        if (!m_pContext || !alcMakeContextCurrent(m_pContext))
        {
            // Close also copes with a device that has no context yet, so a failed Open can be
            // tried again.
            Close();
            return false;
        }
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        if (m_isLoopback)
        {
            // Rate and flag are set before the thread starts: Render sizes its pieces from the
            // rate once and leaves its loop when the flag is false.
            m_rate = rate;
            m_isRendering = true;
            m_renderer = platform::StartThread("vesk mixer", [this] { Render(); });
        }
        return true;
    }

    void Close() override
    {
        // The renderer uses m_pDevice, so it is joined before anything is torn down.
        if (m_renderer.joinable())
        {
            m_isRendering = false;
            m_renderer.join();
        }
        if (!m_pContext && !m_pDevice)
            return;
        // Sources go before buffers, since OpenAL refuses to delete a buffer still attached to a
        // source; the context goes before the device it belongs to.
        for (auto& [id, voice] : m_voices)
            FreeVoice(voice);
        m_voices.clear();
        for (auto& [key, buffer] : m_buffers)
            alDeleteBuffers(1, &buffer);
        m_buffers.clear();
        alcMakeContextCurrent(nullptr);
        if (m_pContext)
            alcDestroyContext(m_pContext);
        if (m_pDevice)
            alcCloseDevice(m_pDevice);
        m_pContext = nullptr;
        m_pDevice = nullptr;
    }

    int NewVoice(EVoiceKind kind) override
    {
        SVoice voice;
        voice.kind = kind;
        // Clears any older error, so that the check below speaks only for alGenSources.
        alGetError();
        alGenSources(1, &voice.source);
        if (alGetError() != AL_NO_ERROR)
            return -1;
        // Flat and stream voices are placed relative to the listener, so they stay put when it
        // moves.
        alSourcei(voice.source, AL_SOURCE_RELATIVE, kind == EVoiceKind::Positioned ? AL_FALSE : AL_TRUE);
        m_voices[m_next] = std::move(voice);
        return m_next++;
    }

    void DeleteVoice(int id) override
    {
        if (SVoice* p = Find(id))
        {
            FreeVoice(*p);
            m_voices.erase(id);
        }
    }

    void SetData(int id, const SPcmView& pcm) override
    {
        SVoice* p = Find(id);
        if (!p)
            return;
        // Order matters: Progress needs the old buffer, the old frame count and the source's
        // state, all of which the next lines replace.
        Harvest(*p);
        Detach(*p);
        p->frames = pcm.Frames();
        // Blocks are cached by address and size, so playing one again uploads nothing. A hit does
        // not look at the samples, which is why ForgetMemory has to be called before the memory is
        // freed and used again.
        const auto key = std::make_pair(pcm.pData, pcm.bytes);
        auto it = m_buffers.find(key);
        if (it == m_buffers.end())
        {
            ALuint buffer = 0;
            alGenBuffers(1, &buffer);
            alBufferData(buffer, FormatOf(pcm.channels, pcm.bits), pcm.pData, ALsizei(pcm.bytes), ALsizei(pcm.rate));
            it = m_buffers.emplace(key, buffer).first;
        }
        p->buffer = it->second;
    }

    void Start(int id, int loops) override
    {
        SVoice* p = Find(id);
        if (!p)
            return;
        Harvest(*p);
        p->isStarted = true;
        p->isPaused = false;
        p->loops = loops;
        if (p->kind == EVoiceKind::Stream)
        {
            // A stream with nothing queued is only marked started; Queue sets the source going
            // when the first piece comes.
            if (!p->queued.empty())
                alSourcePlay(p->source);
            return;
        }
        // OpenAL takes a new AL_BUFFER only on a source that is not playing, and a source holding
        // a single buffer cannot be given a queue, so both forms below start from a stopped, empty
        // source.
        alSourceStop(p->source);
        alSourcei(p->source, AL_BUFFER, 0);
        if (!p->buffer)
            return;
        if (loops == 0 || loops == 1)
        {
            alSourcei(p->source, AL_LOOPING, loops == 0 ? AL_TRUE : AL_FALSE);
            alSourcei(p->source, AL_BUFFER, ALint(p->buffer));
        }
        else
        {
            // A counted loop: the block queued that many times, played through without a gap.
            alSourcei(p->source, AL_LOOPING, AL_FALSE);
            // Three loops queue the same buffer name three times, which OpenAL allows; at most
            // 4096 copies are queued.
            const std::vector<ALuint> buffers(size_t(std::min(loops, 4096)), p->buffer);
            alSourceQueueBuffers(p->source, ALsizei(buffers.size()), buffers.data());
        }
        alSourcePlay(p->source);
    }

    void Pause(int id) override
    {
        if (SVoice* p = Find(id); p && p->isStarted)
        {
            p->isPaused = true;
            alSourcePause(p->source);
        }
    }

    void Resume(int id) override
    {
        // Only a paused voice gets through: alSourcePlay continues a paused source but would
        // restart a playing one from its beginning.
        if (SVoice* p = Find(id); p && p->isPaused)
        {
            p->isPaused = false;
            alSourcePlay(p->source);
        }
    }

    void End(int id) override
    {
        if (SVoice* p = Find(id))
        {
            // Must run before alSourceStop: a stopped source counts as played to the end in
            // Progress.
            Harvest(*p);
            p->isStarted = p->isPaused = false;
            alSourceStop(p->source);
            if (p->kind == EVoiceKind::Stream)
                Recycle(*p, true);
        }
    }

    bool IsActive(int id) override
    {
        SVoice* p = Find(id);
        if (!p || !p->isStarted)
            return false;
        if (p->kind == EVoiceKind::Stream)
            return QueuedFrames(id) > 0;
        ALint state = AL_STOPPED;
        alGetSourcei(p->source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_PAUSED;
    }

    void SetGain(int id, float gain) override
    {
        if (SVoice* p = Find(id))
            alSourcef(p->source, AL_GAIN, gain);
    }

    void SetPan(int id, float pan) override
    {
        // Pan moves the voice round the listener on the unit circle: 0 left, 0.5 ahead, 1 right.
        if (SVoice* p = Find(id))
        {
            // With pan 0.75 the angle is about 0.785 and the position about (0.71, 0, -0.71),
            // ahead being -z in OpenAL. The distance is 1 for any pan, equal to OpenAL's default
            // reference distance, so panning does not weaken the voice by distance.
            const float angle = (pan - 0.5f) * 3.14159265f;
            alSource3f(p->source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
        }
    }

    void SetPosition(int id, float x, float y, float z) override
    {
        if (SVoice* p = Find(id))
            alSource3f(p->source, AL_POSITION, x, y, z);
    }

    void SetListener(const float* pPosition, const float* pFront, const float* pUp) override
    {
        alListener3f(AL_POSITION, pPosition[0], pPosition[1], pPosition[2]);
        const ALfloat orientation[6] = {pFront[0], pFront[1], pFront[2], pUp[0], pUp[1], pUp[2]};
        alListenerfv(AL_ORIENTATION, orientation);
    }

    void Queue(int id, const int16_t* pPcm, size_t frames, uint32_t rate, int channels) override
    {
        SVoice* p = Find(id);
        if (!p)
            return;
        // Played pieces come off first, for two reasons: their buffers can be filled again, and a
        // source that ran dry and is restarted below would otherwise play them once more from the
        // head of its queue.
        Recycle(*p, false);
        ALuint buffer = 0;
        if (!p->spare.empty())
        {
            buffer = p->spare.back();
            p->spare.pop_back();
        }
        else
            alGenBuffers(1, &buffer);
        alBufferData(buffer, FormatOf(channels, 16), pPcm, ALsizei(frames * size_t(channels) * 2), ALsizei(rate));
        alSourceQueueBuffers(p->source, 1, &buffer);
        p->queued.emplace_back(buffer, frames);
        // A source that ran dry stops; it goes on once more is queued.
        ALint state = AL_STOPPED;
        alGetSourcei(p->source, AL_SOURCE_STATE, &state);
        if (p->isStarted && !p->isPaused && state != AL_PLAYING)
            alSourcePlay(p->source);
    }

    size_t QueuedFrames(int id) override
    {
        SVoice* p = Find(id);
        if (!p)
            return 0;
        Recycle(*p, false);
        size_t frames = 0;
        for (const auto& piece : p->queued)
            frames += piece.second;
        return frames;
    }

    uint64_t MixedFrames(int id) override
    {
        SVoice* p = Find(id);
        if (!p)
            return 0;
        // For a stream this is what moves the count: Progress gives 0 for it, so the total grows
        // by whole pieces.
        Recycle(*p, false);
        return p->mixed + Progress(*p);
    }

    void ForgetMemory(const void* pBlock, size_t n) override
    {
        const auto* pBegin = static_cast<const uint8_t*>(pBlock);
        for (auto it = m_buffers.begin(); it != m_buffers.end();)
        {
            const auto* pData = static_cast<const uint8_t*>(it->first.first);
            if (pData < pBegin || pData >= pBegin + n)
            {
                ++it;
                continue;
            }
            // The voices let go first, because OpenAL will not delete a buffer that is still
            // attached.
            for (auto& [id, voice] : m_voices)
                if (voice.buffer == it->second)
                    Detach(voice);
            alDeleteBuffers(1, &it->second);
            it = m_buffers.erase(it);
        }
    }

    bool IsRealTime() const override { return true; }

private:
    SVoice* Find(int id)
    {
        auto it = m_voices.find(id);
        return it == m_voices.end() ? nullptr : &it->second;
    }

    // Frames of a block's play so far, while the voice still holds it.
    static uint64_t Progress(const SVoice& c_rVoice)
    {
        if (c_rVoice.kind == EVoiceKind::Stream || !c_rVoice.isStarted || !c_rVoice.buffer)
            return 0;
        ALint state = AL_STOPPED, offset = 0, processed = 0;
        alGetSourcei(c_rVoice.source, AL_SOURCE_STATE, &state);
        // A source that has run out stops and reports offset 0, so its play is counted by length
        // instead: 22050 frames with 3 loops give 66150.
        if (state == AL_STOPPED)
            return uint64_t(c_rVoice.frames) * uint64_t(std::max(c_rVoice.loops, 1));
        alGetSourcei(c_rVoice.source, AL_SAMPLE_OFFSET, &offset);
        alGetSourcei(c_rVoice.source, AL_BUFFERS_PROCESSED, &processed);
        return uint64_t(std::max(processed, 0)) * c_rVoice.frames + uint64_t(std::max(offset, 0));
    }

    // Books the play so far before the voice starts again, stops or takes other data.
    static void Harvest(SVoice& rVoice)
    {
        rVoice.mixed += Progress(rVoice);
        rVoice.isStarted = false;
    }

    void Detach(SVoice& rVoice)
    {
        // Stopped first, since OpenAL rejects a change of AL_BUFFER on a playing or paused source.
        alSourceStop(rVoice.source);
        alSourcei(rVoice.source, AL_BUFFER, 0);
        rVoice.buffer = 0;
        rVoice.isStarted = false;
    }

    // Takes the played pieces off a stream's queue (all of them when bAll, the source being stopped).
    void Recycle(SVoice& rVoice, bool bAll)
    {
        if (rVoice.kind != EVoiceKind::Stream)
            return;
        ALint processed = 0;
        // Of three queued pieces of 4096 frames with two played, mixed grows by 8192 and, without
        // bAll, those two move to spare.
        alGetSourcei(rVoice.source, AL_BUFFERS_PROCESSED, &processed);
        for (auto it = rVoice.queued.begin(); it != rVoice.queued.end() && it - rVoice.queued.begin() < processed; ++it)
            rVoice.mixed += it->second;
        if (bAll)
        {
            // Setting AL_BUFFER to 0 empties the whole queue at once, which needs a stopped
            // source; the buffers are kept for later Queue calls.
            alSourcei(rVoice.source, AL_BUFFER, 0);
            for (const auto& piece : rVoice.queued)
                rVoice.spare.push_back(piece.first);
            rVoice.queued.clear();
            return;
        }
        for (; processed > 0 && !rVoice.queued.empty(); --processed)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(rVoice.source, 1, &buffer);
            rVoice.spare.push_back(rVoice.queued.front().first);
            rVoice.queued.pop_front();
        }
    }

    void FreeVoice(SVoice& rVoice)
    {
        alSourceStop(rVoice.source);
        alSourcei(rVoice.source, AL_BUFFER, 0);
        // The source goes before its pieces' buffers. The block's buffer is left alone: it belongs
        // to m_buffers and other voices may be using it.
        alDeleteSources(1, &rVoice.source);
        for (const auto& piece : rVoice.queued)
            alDeleteBuffers(1, &piece.first);
        if (!rVoice.spare.empty())
            alDeleteBuffers(ALsizei(rVoice.spare.size()), rVoice.spare.data());
    }

    // The loopback device's "sound card": 10 ms a tick, on the clock.
    void Render()
    {
        const size_t frames = m_rate / 100;
        std::vector<int16_t> piece(frames * 2);
        auto next = std::chrono::steady_clock::now();
        while (m_isRendering)
        {
            alcRenderSamplesSOFT(m_pDevice, piece.data(), ALCsizei(frames));
            {
                std::lock_guard lock(g_captureMutex);
                if (g_capture.size() < c_uCaptureLimit)
                    g_capture.insert(g_capture.end(), piece.begin(), piece.end());
            }
            // Each deadline follows from the previous one and not from the time of waking, so
            // small delays do not add up.
            next += std::chrono::milliseconds(10);
            // A card plays on at its own pace: ticks this thread was kept from by a busy machine are not made up in
            // a burst, which would drain the streams' queues faster than their refills come.
            const auto now = std::chrono::steady_clock::now();
            // A tick 30 ms late keeps its deadline, and sleep_until returns at once until the
            // thread has caught up; one 80 ms late gives up the lost ticks.
            if (now - next > std::chrono::milliseconds(50))
                next = now;
            std::this_thread::sleep_until(next);
        }
    }

    bool m_isLoopback;
    ALCdevice* m_pDevice = nullptr;
    ALCcontext* m_pContext = nullptr;
    std::map<int, SVoice> m_voices;
    std::map<std::pair<const void*, size_t>, ALuint> m_buffers;
    int m_next = 1;
    uint32_t m_rate = 44100;
    std::atomic<bool> m_isRendering = false;
    std::thread m_renderer;
};
} // namespace

std::unique_ptr<IBackend> MakeOpenALBackend(bool bLoopback)
{
    return std::make_unique<COpenALBackend>(bLoopback);
}

std::vector<int16_t> TakeLoopbackCapture()
{
    std::lock_guard lock(g_captureMutex);
    std::vector<int16_t> capture;
    // The swap hands over the whole block without copying and leaves g_capture empty, which makes
    // room under the limit again.
    capture.swap(g_capture);
    return capture;
}
} // namespace soundrt
