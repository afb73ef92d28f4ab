#include "app/demo/MixedSoundCounts.h"

#include "foundation/log/Debug.h"
#include "sound/manager/SoundManager.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace demo
{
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
    if (const char* c_szPath = std::getenv("VESK_MIXED_SOUNDS"); c_szPath && *c_szPath)
        WriteMixedSoundCounts(c_szPath);
}
} // namespace demo
