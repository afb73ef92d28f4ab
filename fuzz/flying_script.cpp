// Flying scripts come from packs: any text must load or fail cleanly, and the attach data read must be reachable.
#include "actors/flying/FlyingData.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_file = fuzzsupport::ScratchFileName(".msf");
    fuzzsupport::WriteScratchFile(s_file, data, size);

    CFlyingData* pData = CFlyingData::New();
    pData->LoadScriptFile(s_file.c_str());
    unlink(s_file.c_str());
    for (int i = 0; i < int(pData->GetAttachDataCount()); ++i)
    {
        if (!pData->GetAttachDataPointer(i))
            __builtin_trap();
    }
    CFlyingData::Delete(pData);
    return 0;
}
