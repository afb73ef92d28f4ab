// Sound scripts (".tss") come from packs: any bytes load or fail, and their times become frames without an undefined
// conversion.
#include "sound/data/SoundScript.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_file = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/vesk-fuzz-" +
                                      std::to_string(getpid()) + ".tss";
    FILE* fp = std::fopen(s_file.c_str(), "wb");
    if (!fp)
        std::abort();
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);

    TSoundTimeVector times;
    LoadSoundScriptEntries(s_file.c_str(), times);
    unlink(s_file.c_str());
    TSoundFrameVector frames;
    ConvertSoundDataToFrames(times, frames);
    return 0;
}
