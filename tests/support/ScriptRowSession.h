#pragma once
// A client as the main script sees it, for the script row fuzzer: the headless machine, every module the start-up
// registers, and the application created by "app.Create" as the demo does. The clock moves only by the sleeps, the
// engine's error lines go to "syserr.txt" in the session's folder, and crash reports to the original stderr.
#include "app/application/PythonApplication.h"
#include "app/startup/MainScript.h"
#include "app/startup/PythonExceptionSender.h"
#include "foundation/log/Debug.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/python/PythonLauncher.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Sleep.h"
#include "platform/Socket.h"
#include "tests/support/HeadlessPlatform.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/ScriptRowFuzzer.h"
#include "tests/support/SoundFiles.h"

#include <IL/il.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace testsupport::scriptrows
{
class CScriptRowSession
{
public:
    // Runs in a folder three levels below the scratch folder, so paths with ".." stay inside it.
    // Crash reports go to the original stderr, or to iReportFd when one is given (the sanitizers' own reports are
    // then left where they are).
    explicit CScriptRowSession(const std::filesystem::path& c_rkScratch, int iReportFd = -1) : m_scratch(c_rkScratch)
    {
        std::filesystem::create_directories(Folder());
        std::filesystem::current_path(Folder());
        std::ofstream("tesra2.cfg") << "WIDTH 800\nHEIGHT 600\nWINDOWED 1\n";
        // Files the path pools name, so that readers get past opening them.
        std::ofstream(m_scratch / "abs.txt") << "CenterPos 1 2 3\nline two\n";
        std::ofstream(m_scratch / "a" / "x") << "x = 1\n";
        // A picture and a sound the rows can load, so handles of images and played sounds take part.
        const Bytes tga = MakeTga(4, 2, std::vector<uint32_t>(8, 0x80ff8040));
        std::ofstream("img.tga", std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), tga.size());
        const std::vector<uint8_t> samples(400, 0x40);
        const std::vector<uint8_t> wav = WrapWav(FormatBody(1, 1, 22050, 2, 16), samples);
        std::ofstream("tone.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());

        std::fflush(stderr);
        m_iSavedStderr = dup(STDERR_FILENO);
        InstallCrashReports(iReportFd < 0 ? m_iSavedStderr : iReportFd, iReportFd < 0);
        OpenLogFile(false);

        ResetPlatform();
        platform::sockettest::SetOffline(true);
        platform::SetMessageBoxSink([](std::string_view, std::string_view, UINT) {});
        platform::SetTimeSource([this] { return m_dwNow; });
        platform::SetSleepFunction([this](DWORD ms) { m_dwNow += ms; });

        ilInit(); // as the start-up does, for the picture loaders
        m_pPackManager = std::make_unique<CVeskPackManager>();
        m_pLzo = std::make_unique<CLZO>();
        m_pApplication = std::make_unique<CPythonApplication>();
        m_pLauncher = std::make_unique<CPythonLauncher>();
        SetExceptionSender(&m_kSender);
    }

    ~CScriptRowSession()
    {
        m_kFuzzer = CScriptRowFuzzer();
        if (m_pApplication)
            m_pApplication->Clear();
        m_pLauncher->Clear();
        SetExceptionSender(nullptr);
        m_pApplication->Destroy();
        m_pApplication.reset();
        m_pLauncher.reset();
        m_pLzo.reset();
        m_pPackManager.reset();
        python::ClearModuleRegistry();
        platform::SetTimeSource({});
        platform::SetSleepFunction({});
        platform::SetMessageBoxSink({});
        ResetPlatform();
        logging::Reset();
        std::fflush(stderr);
        dup2(m_iSavedStderr, STDERR_FILENO);
        close(m_iSavedStderr);
    }

    CScriptRowSession(const CScriptRowSession&) = delete;
    CScriptRowSession& operator=(const CScriptRowSession&) = delete;

    // Starts the interpreter with the start-up's modules, creates the application and lists the rows. False, with
    // the reason, when any of it fails.
    bool Start(std::string* pstrError)
    {
        if (!m_pLauncher->Create("vesk.python"))
        {
            *pstrError = "the interpreter does not start";
            return false;
        }
        RegisterBuiltinModules();
        if (!m_pLauncher->RunLine("import app\n"
                                  "import wndMgr\n"
                                  "app.Create(app.GetLocaleName(), 800, 600, 1)\n"
                                  "wndMgr.SetScreenSize(800, 600)\n"))
        {
            *pstrError = "app.Create failed";
            return false;
        }
        return m_kFuzzer.Collect(pstrError) && m_kFuzzer.BuildPools(m_scratch, pstrError);
    }

    CScriptRowFuzzer& Fuzzer() { return m_kFuzzer; }
    // The folder the rows run in.
    std::filesystem::path Folder() const { return m_scratch / "a" / "b" / "c"; }

private:
    static void ResetPlatform()
    {
        ResetHeadlessPlatform();
        platform::sockettest::Reset();
    }

    std::filesystem::path m_scratch;
    int m_iSavedStderr = -1;
    DWORD m_dwNow = 100000;
    CPythonExceptionSender m_kSender;
    std::unique_ptr<CVeskPackManager> m_pPackManager;
    std::unique_ptr<CLZO> m_pLzo;
    std::unique_ptr<CPythonApplication> m_pApplication;
    std::unique_ptr<CPythonLauncher> m_pLauncher;
    CScriptRowFuzzer m_kFuzzer;
};
} // namespace testsupport::scriptrows
