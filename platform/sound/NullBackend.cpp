// The headless output: nothing is heard; a sample is at its end after its length times its loops of virtual time,
// and a stream's queue drains at its rate as the virtual clock advances.
#include "platform/sound/Backend.h"

#include <algorithm>
#include <map>

namespace soundrt
{
namespace
{
// Time passes only in Advance, which moves on each voice that is started and not paused. An
// unknown voice id is ignored, or answered with zero or false.
class CNullBackend : public IBackend
{
    struct SVoice
    {
        EVoiceKind kind = EVoiceKind::Flat;
        double length = 0.0;
        int loops = 1;
        double elapsed = 0.0;
        bool isStarted = false;
        bool isPaused = false;
        double queued = 0.0; // stream frames not yet played
        uint32_t rate = 0;
        uint64_t mixed = 0; // frames of earlier plays and of drained stream pieces
    };

public:
    bool Open(uint32_t) override { return true; }
    void Close() override { m_voices.clear(); }
    int NewVoice(EVoiceKind kind) override
    {
        m_voices[m_next].kind = kind;
        return m_next++;
    }
    void DeleteVoice(int voice) override { m_voices.erase(voice); }
    void SetData(int voice, const SPcmView& pcm) override
    {
        if (SVoice* p = Find(voice))
        {
            // Books the old play first, because the next line wipes the elapsed time and carries
            // only the kind and the mixed total over.
            Harvest(*p);
            *p = SVoice{p->kind, 0.0, 1, 0.0, false, false, 0.0, pcm.rate, p->mixed};
            // Length in seconds: 44100 frames at 22050 Hz give 2.0. A rate of 0 gives 0.0, so the
            // voice is at its end at once unless it loops endlessly.
            p->length = pcm.rate ? double(pcm.Frames()) / pcm.rate : 0.0;
        }
    }
    void Start(int voice, int loops) override
    {
        if (SVoice* p = Find(voice))
        {
            Harvest(*p);
            p->loops = loops;
            p->elapsed = 0.0;
            p->isStarted = true;
            p->isPaused = false;
        }
    }
    void Pause(int voice) override
    {
        if (SVoice* p = Find(voice))
            p->isPaused = p->isStarted;
    }
    void Resume(int voice) override
    {
        if (SVoice* p = Find(voice))
            p->isPaused = false;
    }
    void End(int voice) override
    {
        if (SVoice* p = Find(voice))
        {
            // Must come before the flag is cleared, since Progress counts nothing for a voice that
            // is not started.
            Harvest(*p);
            p->isStarted = p->isPaused = false;
            p->queued = 0.0;
        }
    }
    bool IsActive(int voice) override
    {
        const SVoice* p = Find(voice);
        if (!p || !p->isStarted)
            return false;
        if (p->kind == EVoiceKind::Stream)
            return p->queued > 0.0;
        // A 2-second block with 3 loops is active until 6 seconds have elapsed; the elapsed time
        // itself is not capped.
        return p->loops == 0 || p->elapsed < p->length * p->loops;
    }
    void SetGain(int, float) override {}
    void SetPan(int, float) override {}
    void SetPosition(int, float, float, float) override {}
    void SetListener(const float*, const float*, const float*) override {}
    void Queue(int voice, const int16_t*, size_t frames, uint32_t rate, int) override
    {
        if (SVoice* p = Find(voice))
        {
            p->queued += double(frames);
            p->rate = rate;
        }
    }
    size_t QueuedFrames(int voice) override
    {
        const SVoice* p = Find(voice);
        return p ? size_t(p->queued) : 0;
    }
    uint64_t MixedFrames(int voice) override
    {
        const SVoice* p = Find(voice);
        return p ? p->mixed + Progress(*p) : 0;
    }
    void Advance(float seconds) override
    {
        for (auto& [id, voice] : m_voices)
        {
            if (!voice.isStarted || voice.isPaused)
                continue;
            voice.elapsed += seconds;
            if (voice.kind == EVoiceKind::Stream)
            {
                // Never takes more than is queued: half a second at 22050 Hz drains up to 11025
                // frames. A shorter queue drains to exactly 0.0, which is what makes IsActive
                // report the end.
                const double drained = std::min(voice.queued, double(seconds) * voice.rate);
                voice.queued -= drained;
                voice.mixed += uint64_t(drained);
            }
        }
    }

private:
    // Frames of a block's play so far.
    static uint64_t Progress(const SVoice& c_rVoice)
    {
        if (c_rVoice.kind == EVoiceKind::Stream || !c_rVoice.isStarted)
            return 0;
        // An endless voice has no end, so its own elapsed time is the bound; a counted one stops
        // counting at length times loops however long the clock runs on.
        const double end = c_rVoice.loops == 0 ? c_rVoice.elapsed : c_rVoice.length * c_rVoice.loops;
        return uint64_t(std::min(c_rVoice.elapsed, end) * c_rVoice.rate);
    }
    static void Harvest(SVoice& rVoice)
    {
        rVoice.mixed += Progress(rVoice);
        // Clearing the flag keeps the same play from being booked twice; Start sets it again.
        rVoice.isStarted = false;
    }

    SVoice* Find(int voice)
    {
        auto it = m_voices.find(voice);
        return it == m_voices.end() ? nullptr : &it->second;
    }

    std::map<int, SVoice> m_voices;
    // Ids only go up, so a deleted voice's id is not handed out again.
    int m_next = 1;
};
} // namespace

std::unique_ptr<IBackend> MakeNullBackend()
{
    return std::make_unique<CNullBackend>();
}
} // namespace soundrt
