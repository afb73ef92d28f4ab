// MPEG audio from the packs: decoded whole from memory and streamed from a file, any bytes fail cleanly.
#include "fuzz/support/SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::SoundDriver();
    AIL_file_type(data, U32(size));
    void* pOut = nullptr;
    U32 outSize = 0;
    if (AIL_decompress_ASI(data, U32(size), "input.mp3", &pOut, &outSize, nullptr))
    {
        AILSOUNDINFO info{};
        AIL_WAV_info(pOut, &info);
        AIL_mem_free_lock(pOut);
    }
    // The stream reader takes MPEG audio by its first bytes.
    fuzzsupport::PlayStream(fuzzsupport::WriteScratch(data, size));
    return 0;
}
