#pragma once
// One client session for the script-row fuzz targets that lives as long as the fuzzer (as a long game session
// would), in a scratch folder removed at exit, and the scope in which the rows run inside that folder.
#include "tests/support/ScriptRowSession.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzsupport
{
inline std::filesystem::path& ScriptRowScratchFolder()
{
    static std::filesystem::path s_path;
    return s_path;
}

inline testsupport::scriptrows::CScriptRowSession& ScriptRowSession()
{
    // Never torn down: the interpreter stops with the process.
    static testsupport::scriptrows::CScriptRowSession* s_pSession = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-script-rows-XXXXXX").string();
        ScriptRowScratchFolder() = mkdtemp(pattern.data());
        std::atexit(
            []
            {
                std::error_code ec;
                std::filesystem::remove_all(ScriptRowScratchFolder(), ec);
            });
        // libFuzzer keeps stderr for its own and the sanitizers' reports; the last call's line goes to stdout.
        auto* pSession = new testsupport::scriptrows::CScriptRowSession(ScriptRowScratchFolder(), STDOUT_FILENO);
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

// The fuzzer names its corpus by relative paths: the rows run in the session's folder, the fuzzer outside it.
class CScriptRowFolderScope
{
public:
    CScriptRowFolderScope() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(ScriptRowSession().Folder());
    }
    ~CScriptRowFolderScope() { std::filesystem::current_path(m_previous); }
    CScriptRowFolderScope(const CScriptRowFolderScope&) = delete;
    CScriptRowFolderScope& operator=(const CScriptRowFolderScope&) = delete;

private:
    std::filesystem::path m_previous;
};
} // namespace fuzzsupport
