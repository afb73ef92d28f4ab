// Environment scripts come from map packs: any bytes must load over the record without harm.
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFolder.h"
#include "world/environment/EnvironmentData.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::CScratchFolder s_folder;
    s_folder.Write("env.tsenv", data, size);
    SEnvironmentData environment;
    // The record is a plain local, and a script may set only some of its fields, so defaults go in
    // before loading.
    Environment_Init(environment);
    Environment_Load(environment, "env.tsenv");
    s_folder.Clear();
    const size_t uLevels = size_t(environment.bySkyBoxGradientLevelUpper) + environment.bySkyBoxGradientLevelLower;
    // The count is compared modulo 256: 200 upper and 100 lower levels make 300, so 44 colours are
    // expected. An empty vector passes with any levels.
    if (!environment.SkyBoxGradientColorVector.empty() && environment.SkyBoxGradientColorVector.size() != uLevels % 256)
        __builtin_trap();
    return 0;
}
