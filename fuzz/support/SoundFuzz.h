#pragma once
// The sound targets: a headless runtime with its driver open reading through the pack file callbacks, and one
// scratch file in a scratch folder that the pack manager takes as its data root.
#include "foundation/pack/VeskPackManager.h"
#include "platform/sound/Mss.h"
#include "platform/sound/SoundRuntime.h"
#include "sound/data/SoundData.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzsupport
{
inline const std::string& ScratchFolder()
{
    static const std::string s_folder = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                        "/vesk-fuzz-sound-" + std::to_string(getpid());
    return s_folder;
}

inline HDIGDRIVER SoundDriver()
{
    static HDIGDRIVER s_driver = []
    {
        std::filesystem::create_directories(ScratchFolder());
        static CVeskPackManager s_packManager;
        s_packManager.SetDataRoot(ScratchFolder());
        CSoundData::InstallPackFileCallbacks();
        AIL_startup();
        return AIL_open_digital_driver(44100, 16, 2, 0);
    }();
    return s_driver;
}

// Writes the input to the scratch file and gives its name under the pack manager's data root.
inline const char* WriteScratch(const uint8_t* data, size_t size)
{
    FILE* fp = std::fopen((ScratchFolder() + "/input.bin").c_str(), "wb");
    if (!fp)
        std::abort();
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    return "input.bin";
}

// Plays the file as a stream to its end (or a bound), decoding as it goes.
inline void PlayStream(const char* c_szName)
{
    HSTREAM stream = AIL_open_stream(SoundDriver(), c_szName, 0);
    if (!stream)
        return;
    AIL_set_stream_loop_count(stream, 2);
    AIL_start_stream(stream);
    for (int i = 0; i < 64 && AIL_stream_status(stream) != STREAM_DONE; ++i)
    {
        soundrt::AdvanceClock(0.5f);
        soundrt::Serve();
    }
    AIL_close_stream(stream);
}
} // namespace fuzzsupport
