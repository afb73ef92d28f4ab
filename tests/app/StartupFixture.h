#pragma once
// A client folder of the test's own: start-up runs in it with message boxes captured, error lines kept in its
// "syserr.txt", and every process-wide piece it touches put back afterwards.
#include "app/startup/StartupOptions.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonModules.h"
#include "platform/MessageBox.h"
#include "platform/window/Window.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace testsupport
{
struct SShownBox
{
    std::string caption;
    std::string text;
};

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::fflush(stderr);
        m_savedStderr = dup(STDERR_FILENO);
        locale_service::Reset();
        platform::ResetWindows();
        platform::SetMessageBoxSink(
            [this](std::string_view c, std::string_view t, UINT) {
                boxes.push_back({std::string(c), std::string(t)});
            });
        // The test's own codec and pack manager: the start-up makes none, so none outlives the test.
        m_pCodec = std::make_unique<CLZO>();
        m_pPackManager = std::make_unique<CVeskPackManager>();
        startup::SetProgramPath((m_dir.Path() / "vesk").c_str());
    }
    void TearDown() override
    {
        m_pPackManager.reset();
        m_pCodec.reset();
        if (Py_IsInitialized())
            Py_FinalizeEx();
        python::ClearModuleRegistry();
        CPythonLauncher::SetLibraryFolder("");
        startup::SetProgramPath("");
        platform::SetMessageBoxSink({});
        platform::ResetWindows();
        locale_service::Reset();
        SetDefaultCodePage(949);
        logging::Reset();
        std::fflush(stderr);
        dup2(m_savedStderr, STDERR_FILENO);
        close(m_savedStderr);
    }

    // The smallest client folder: the scripts' library folder and a main script.
    void MakeClientFolder(const std::string& mainScript)
    {
        std::filesystem::create_directory("lib");
        WriteFile("system.py", mainScript);
    }

    std::string Syserr() const
    {
        std::fflush(stderr);
        return ReadFile("syserr.txt");
    }
    bool HasBox(std::string_view text) const
    {
        for (const SShownBox& box : boxes)
            if (box.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Leaves the codec to the start-up, which keeps its own to the process's end (a test in a process of its own).
    void DropTestCodec() { m_pCodec.reset(); }

    TempDir m_dir;
    std::vector<SShownBox> boxes;

private:
    std::unique_ptr<CLZO> m_pCodec;
    std::unique_ptr<CVeskPackManager> m_pPackManager;
    int m_savedStderr = -1;
};
} // namespace testsupport
