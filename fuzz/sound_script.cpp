// Sound scripts (".tss") come from packs: any bytes load or fail, and their times become frames without an undefined
// conversion.
#include "fuzz/support/ScratchFile.h"
#include "sound/data/SoundScript.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_file = fuzzsupport::ScratchFileName(".tss");
    fuzzsupport::WriteScratchFile(s_file, data, size);

    TSoundTimeVector times;
    LoadSoundScriptEntries(s_file.c_str(), times);
    unlink(s_file.c_str());
    TSoundFrameVector frames;
    ConvertSoundDataToFrames(times, frames);
    return 0;
}
