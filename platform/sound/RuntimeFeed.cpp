// PCM feeds: stream voices filled by the caller instead of a decoder.
#include "platform/sound/RuntimeState.h"

namespace soundrt
{
int OpenPcmFeed(uint32_t* pRate)
{
    std::lock_guard lock(Runtime().mutex);
    Record("OpenPcmFeed");
    SRuntime& r = Runtime();
    if (!r.pDriver || !r.pBackend)
        return -1;
    // The voice is registered in feeds below, because FeedPcm and ClosePcmFeed accept a number
    // just when that set holds it.
    const int voice = r.pBackend->NewVoice(EVoiceKind::Stream);
    if (voice < 0)
        return -1;
    r.feeds.insert(voice);
    // Starts with nothing queued; the sound arrives through later FeedPcm calls.
    r.pBackend->Start(voice, 0);
    *pRate = r.pDriver->rate;
    return voice;
}

void FeedPcm(int feed, const int16_t* pPcm, size_t frames, int channels)
{
    std::lock_guard lock(Runtime().mutex);
    Record("FeedPcm", {double(frames), double(channels)});
    SRuntime& r = Runtime();
    // The feed test comes first, so a closed or foreign number never reaches the backend.
    if (!r.feeds.count(feed) || !pPcm || frames == 0 || channels < 1 || channels > 2)
        return;
    r.pBackend->Queue(feed, pPcm, frames, r.pDriver->rate, channels);
}

void ClosePcmFeed(int feed)
{
    std::lock_guard lock(Runtime().mutex);
    Record("ClosePcmFeed");
    SRuntime& r = Runtime();
    // A second close erases nothing, so the voice is deleted once.
    if (r.feeds.erase(feed))
        r.pBackend->DeleteVoice(feed);
}
} // namespace soundrt
