// Script rows called with hostile arguments, the rows and arguments chosen by the input's bytes, in one client
// session that lives as long as the fuzzer (as a long game session would).
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScriptRowFuzzSession.h"

#include <cstdlib>
#include <string>

namespace
{
constexpr int c_iMaxRowCallsPerInput = 256;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzsupport::CScriptRowFolderScope kScope;
    testsupport::scriptrows::CByteChoice kChoice(data, size);
    for (int i = 0; i < c_iMaxRowCallsPerInput && !kChoice.Exhausted(); ++i)
    {
        std::string strFailure;
        if (!fuzzsupport::ScriptRowSession().Fuzzer().CallChosen(kChoice, &strFailure))
        {
            testsupport::scriptrows::ReportFailure(strFailure);
            std::abort();
        }
    }
    return 0;
}
