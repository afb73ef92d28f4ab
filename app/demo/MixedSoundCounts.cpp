#include "app/demo/MixedSoundCounts.h"

#include "foundation/log/Debug.h"
#include "platform/sound/SoundRuntime.h"
#include "sound/manager/SoundManager.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace demo
{
namespace
{
// A sound of a few seconds mixes in that time even on a machine many times too busy.
constexpr std::chrono::milliseconds c_kSoundEndLimit = std::chrono::seconds(30);
} // namespace

bool WriteMixedSoundCounts(const char* c_szPath)
{
    FILE* fp = std::fopen(c_szPath, "w");
    if (!fp)
    {
        TraceError("Cannot write the mixed sound counts: %s", c_szPath);
        return false;
    }
    for (const auto& [name, frames] : CSoundManager::GetMixedFrameCounts())
        std::fprintf(fp, "%s %" PRIu64 "\n", name.c_str(), frames);
    return std::fclose(fp) == 0;
}

void WriteMixedSoundCountsIfAsked()
{
    const char* c_szPath = std::getenv("VESK_MIXED_SOUNDS");
    if (!c_szPath || !*c_szPath)
        return;
    // A run ends a moment after its last sounds start (the pick-up, just before the screenshot), and a busy machine
    // mixes them late: they play out first, so that the counts tell what was played rather than how fast.
    if (!soundrt::WaitForSamplesToEnd(c_kSoundEndLimit))
        TraceError("Sounds still playing after %d s: the mixed sound counts are taken as they are",
                   int(std::chrono::duration_cast<std::chrono::seconds>(c_kSoundEndLimit).count()));
    WriteMixedSoundCounts(c_szPath);
}
} // namespace demo
