#pragma once
// What the runtime asks of an output: voices that play one PCM block (2D or positioned) or a queue of PCM pieces
// (streams), and the listener. Positions are in the world's axes, the runtime turns its own back first.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace soundrt
{
struct SPcmView
{
    const void* pData = nullptr;
    size_t bytes = 0;
    uint32_t rate = 0;
    int channels = 0;
    int bits = 0;
    size_t Frames() const { return channels && bits ? bytes / (size_t(channels) * size_t(bits / 8)) : 0; }
};

enum class EVoiceKind
{
    Flat,       // 2D: centred, panned
    Positioned, // 3D
    Stream,
};

class IBackend
{
public:
    virtual ~IBackend() = default;
    virtual bool Open(uint32_t rate) = 0;
    virtual void Close() = 0;
    // -1 when no voice can be had.
    virtual int NewVoice(EVoiceKind kind) = 0;
    virtual void DeleteVoice(int voice) = 0;
    // Stops the voice and gives it the block to play.
    virtual void SetData(int voice, const SPcmView& pcm) = 0;
    // From the start; loops 0 plays endlessly.
    virtual void Start(int voice, int loops) = 0;
    virtual void Pause(int voice) = 0;
    virtual void Resume(int voice) = 0;
    virtual void End(int voice) = 0;
    // Playing or paused, and not yet at its end.
    virtual bool IsActive(int voice) = 0;
    virtual void SetGain(int voice, float gain) = 0;
    virtual void SetPan(int voice, float pan) = 0;
    virtual void SetPosition(int voice, float x, float y, float z) = 0;
    virtual void SetListener(const float* pPosition, const float* pFront, const float* pUp) = 0;
    // Stream voices: pieces play in the order queued.
    virtual void Queue(int voice, const int16_t* pPcm, size_t frames, uint32_t rate, int channels) = 0;
    virtual size_t QueuedFrames(int voice) = 0;
    // Frames of the voice the output has mixed since the voice was made: what was heard, or would have been.
    virtual uint64_t MixedFrames(int voice) = 0;
    // Blocks inside [p, p + n) are about to be freed.
    virtual void ForgetMemory(const void* p, size_t n) {}
    // The output refills streams from a thread of its own.
    virtual bool IsRealTime() const { return false; }
    // The virtual clock of the headless output.
    virtual void Advance(float seconds) {}
};

std::unique_ptr<IBackend> MakeNullBackend();
// bLoopback: openal-soft's loopback device, rendered at real-time pace into a capture buffer.
std::unique_ptr<IBackend> MakeOpenALBackend(bool bLoopback);
} // namespace soundrt
