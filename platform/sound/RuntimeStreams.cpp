// Streams: a file held open through the file callbacks and decoded piece by piece ahead of the output.
#include "platform/sound/RuntimeState.h"

#include <algorithm>
#include <cmath>

namespace soundrt
{
namespace
{
// Frames decoded and queued at a time, about 93 ms at 44.1 kHz.
constexpr size_t c_uPieceFrames = 4096;
// Two seconds ahead: the card plays on whether or not the service thread runs, and a busy machine has kept it away
// for over half a second (a gap heard in the music); two seconds of 16-bit stereo are 350 KB at 44.1 kHz.
constexpr float c_fLeadSeconds = 2.0f;
// A start decodes this much on the caller's thread (the game's main thread); the service tops it up at once.
constexpr float c_fStartSeconds = 0.5f;

// Looks the handle up in the stream table before anyone follows it, so a null or closed handle
// gives null and the calls below do nothing.
SAilStream* Stream(HSTREAM stream)
{
    auto& streams = Runtime().streams;
    return stream && streams.count(stream) ? stream : nullptr;
}

// Decodes pieces until the voice has the wanted lead queued, the sound's end included. It looks at
// isStarted and not at isPaused, so a paused stream is topped up as well and stops at the same
// target.
void Refill(SStream& rStream, float seconds = c_fLeadSeconds)
{
    if (!rStream.isStarted || rStream.isDecodeEnded)
        return;
    IBackend& rBackend = *Runtime().pBackend;
    IPcmDecoder& rDecoder = *rStream.pDecoder;
    const size_t channels = size_t(rDecoder.Channels());
    // At least one piece is aimed for, even at low rates. At 44.1 kHz two seconds are 88200
    // frames, which an empty queue reaches after 22 full pieces; the half second of a start takes
    // 6.
    const size_t target = std::max(size_t(float(rDecoder.Rate()) * seconds), c_uPieceFrames);
    std::vector<int16_t> piece(c_uPieceFrames * channels);
    while (rBackend.QueuedFrames(rStream.voice) < target)
    {
        size_t frames = rDecoder.Read(piece.data(), c_uPieceFrames);
        if (frames == 0)
        {
            // 0 loops: endless.
            const bool isLooping = rStream.loops == 0 || ++rStream.loopsPlayed < rStream.loops;
            // loopsPlayed counts finished passes. With loops = 3 the first two ends rewind and the
            // third does not, giving three passes; with loops = 1 the first end is the last.
            if (isLooping && rDecoder.Rewind())
                frames = rDecoder.Read(piece.data(), c_uPieceFrames);
            // Still nothing after a rewind means a failed rewind or a sound without frames. Ending
            // here keeps an endless stream of that kind from spinning in this loop.
            if (frames == 0)
            {
                rStream.isDecodeEnded = true;
                return;
            }
        }
        rBackend.Queue(rStream.voice, piece.data(), frames, rDecoder.Rate(), int(channels));
    }
}

// The voice has a single gain, so the louder side decides: levels of 0.2 and 0.8 play at 0.8.
void ApplyLevels(SStream& rStream)
{
    Runtime().pBackend->SetGain(rStream.voice, std::max(rStream.left, rStream.right));
}
} // namespace

// Visits every stream, started or not; Refill itself passes over those with nothing to do.
bool RefillStreams()
{
    bool isAnyStarted = false;
    for (auto& [handle, pStream] : Runtime().streams)
    {
        isAnyStarted = isAnyStarted || pStream->isStarted;
        Refill(*pStream);
    }
    return isAnyStarted;
}

void CloseAllStreams()
{
    SRuntime& r = Runtime();
    // The voices go before the tables are cleared, as the tables hold the only record of their
    // numbers. Without a backend just the tables are emptied.
    for (auto& [handle, pStream] : r.streams)
        if (r.pBackend)
            r.pBackend->DeleteVoice(pStream->voice);
    r.streams.clear();
    for (int voice : r.feeds)
        if (r.pBackend)
            r.pBackend->DeleteVoice(voice);
    r.feeds.clear();
}
} // namespace soundrt

HSTREAM AIL_open_stream(HDIGDRIVER dig, const char* filename, S32 stream_mem)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_open_stream");
    soundrt::SRuntime& r = soundrt::Runtime();
    if (!dig || dig != r.pDriver.get())
        return soundrt::SetError("invalid driver"), nullptr;
    // Until it is entered in the table the stream belongs to this function, so each early return
    // also closes the file.
    auto pStream = std::make_unique<SAilStream>();
    pStream->name = filename ? filename : "";
    pStream->pSource = soundrt::CCallbackSource::Open(soundrt::CurrentFileCallbacks(), filename);
    if (!pStream->pSource)
        return soundrt::SetError("file not found"), nullptr;
    uint8_t head[16] = {};
    const size_t got = pStream->pSource->Read(head, sizeof(head));
    std::string error;
    // A WAV's kind needs its chunks; the decoders look at the whole file themselves.
    if (got >= 4 && std::equal(head, head + 4, "RIFF"))
        pStream->pDecoder = OpenWavDecoder(*pStream->pSource, error);
    else if (soundrt::DetectFileType({head, got}) == AILFILETYPE_MPEG_L3_AUDIO)
        pStream->pDecoder = OpenMp3Decoder(*pStream->pSource, error);
    else
        error = "unsupported stream format";
    if (!pStream->pDecoder)
        return soundrt::SetError(error), nullptr;
    // The voice is taken last, so no later failure has to give it back.
    pStream->voice = r.pBackend->NewVoice(soundrt::EVoiceKind::Stream);
    if (pStream->voice < 0)
        return soundrt::SetError("out of stream handles"), nullptr;
    // The handle is the object's own address, read before the move leaves pStream empty.
    SAilStream* h = pStream.get();
    r.streams[h] = std::move(pStream);
    return h;
}

void AIL_close_stream(HSTREAM stream)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_close_stream");
    if (SAilStream* p = soundrt::Stream(stream))
    {
        // The mixed frames are booked while the voice still exists. Erasing the entry then
        // destroys the decoder and its source, which closes the file.
        CountMixed(*p);
        soundrt::Runtime().pBackend->DeleteVoice(p->voice);
        soundrt::Runtime().streams.erase(p);
    }
}

// Plays from the beginning, also when the stream is already playing or paused.
void AIL_start_stream(HSTREAM stream)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_start_stream");
    SAilStream* p = soundrt::Stream(stream);
    if (!p)
        return;
    soundrt::IBackend& rBackend = *soundrt::Runtime().pBackend;
    rBackend.End(p->voice);
    p->loopsPlayed = 0;
    // A failed rewind marks the decoding as ended, so Refill queues nothing.
    p->isDecodeEnded = !p->pDecoder->Rewind();
    p->isPaused = false;
    // Has to be set before Refill, which returns at once for a stream that is not started.
    p->isStarted = true;
    soundrt::ApplyLevels(*p);
    rBackend.Start(p->voice, 0);
    soundrt::Refill(*p, soundrt::c_fStartSeconds);
}

void AIL_pause_stream(HSTREAM stream, S32 onoff)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_pause_stream", {double(onoff)});
    SAilStream* p = soundrt::Stream(stream);
    // A pause before the start is dropped, and AIL_start_stream clears isPaused anyway.
    if (!p || !p->isStarted)
        return;
    p->isPaused = onoff != 0;
    if (p->isPaused)
        soundrt::Runtime().pBackend->Pause(p->voice);
    else
        soundrt::Runtime().pBackend->Resume(p->voice);
}

void AIL_set_stream_loop_count(HSTREAM stream, S32 count)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_stream_loop_count", {double(count)});
    // 0 stands for endless, and negative counts become 0 as well.
    if (SAilStream* p = soundrt::Stream(stream))
        p->loops = std::max(0, count);
}

S32 AIL_stream_status(HSTREAM stream)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_stream_status");
    SAilStream* p = soundrt::Stream(stream);
    if (!p)
        return STREAM_DONE;
    if (!p->isStarted || p->isPaused)
        return SMP_STOPPED;
    // Decoding ends up to about two seconds before the sound does, so the voice must have run dry
    // too before the stream counts as done.
    if (p->isDecodeEnded && !soundrt::Runtime().pBackend->IsActive(p->voice))
        return STREAM_DONE;
    return SMP_PLAYING;
}

void AIL_set_stream_volume_levels(HSTREAM stream, F32 left_level, F32 right_level)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_stream_volume_levels", {left_level, right_level});
    if (SAilStream* p = soundrt::Stream(stream))
    {
        p->left = soundrt::Level(left_level);
        p->right = soundrt::Level(right_level);
        soundrt::ApplyLevels(*p);
    }
}

void AIL_stream_volume_levels(HSTREAM stream, F32* left_level, F32* right_level)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_stream_volume_levels");
    // An unknown handle reads as silence on both sides; either pointer may be null.
    SAilStream* p = soundrt::Stream(stream);
    if (left_level)
        *left_level = p ? p->left : 0.0f;
    if (right_level)
        *right_level = p ? p->right : 0.0f;
}
