// Script rows called with hostile arguments, the rows and arguments chosen by the input's bytes, in one client
// session that lives as long as the fuzzer (as a long game session would).
#include "fuzz/support/QuietStderr.h"
#include "tests/support/ScriptRowSession.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
using testsupport::scriptrows::CByteChoice;
using testsupport::scriptrows::CScriptRowSession;

constexpr int c_iMaxCallsPerInput = 256;

std::filesystem::path& ScratchFolder()
{
    static std::filesystem::path s_path;
    return s_path;
}

CScriptRowSession& Session()
{
    // Never torn down: the interpreter stops with the process.
    static CScriptRowSession* s_pSession = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-script-rows-XXXXXX").string();
        ScratchFolder() = mkdtemp(pattern.data());
        std::atexit(
            []
            {
                std::error_code ec;
                std::filesystem::remove_all(ScratchFolder(), ec);
            });
        // libFuzzer keeps stderr for its own and the sanitizers' reports; the last call's line goes to stdout.
        auto* pSession = new CScriptRowSession(ScratchFolder(), STDOUT_FILENO);
        std::string strError;
        if (!pSession->Start(&strError))
        {
            std::fprintf(stdout, "script rows: %s\n", strError.c_str());
            std::abort();
        }
        return pSession;
    }();
    return *s_pSession;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer names its corpus by relative paths: the rows run in the session's folder, the fuzzer outside it.
    const std::filesystem::path previous = std::filesystem::current_path();
    CScriptRowSession& rkSession = Session();
    std::filesystem::current_path(rkSession.Folder());
    CByteChoice kChoice(data, size);
    for (int i = 0; i < c_iMaxCallsPerInput && !kChoice.Exhausted(); ++i)
    {
        std::string strFailure;
        if (!rkSession.Fuzzer().CallChosen(kChoice, &strFailure))
        {
            testsupport::scriptrows::ReportFailure(strFailure);
            std::abort();
        }
    }
    std::filesystem::current_path(previous);
    return 0;
}
