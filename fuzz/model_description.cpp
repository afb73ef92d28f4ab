// modelmaker's descriptions are hand-written: any text parses, or fails with a line, and what parses writes a file
// the runtime reads back.
#include "fuzz/support/QuietStderr.h"
#include "tools/modelmaker/ModelDescription.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<uint8_t> bytes;
    std::string error;
    modelmaker::BuildModelFile(std::string_view(reinterpret_cast<const char*>(data), size), &bytes, &error);
    return 0;
}
