// The command line the client was started with, as the scripts receive it.
#include "app/startup/MainScript.h"
#include "fuzz/support/QuietStderr.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string commandLine(reinterpret_cast<const char*>(data), size);
    const std::string text = MakeScriptCommandLine(commandLine.c_str());
    // Only the two encoded forms are rewritten; everything else arrives as it was.
    const std::string head = commandLine.substr(0, commandLine.find('\0'));
    if (text != head && head.find("-cs") == std::string::npos && head.find("-ncs") == std::string::npos)
        __builtin_trap();
    return 0;
}
