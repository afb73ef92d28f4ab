#include "app/startup/Startup.h"

#include "app/application/PythonApplication.h"
#include "app/demo/MixedSoundCounts.h"
#include "app/startup/MainScript.h"
#include "app/startup/PackInitialize.h"
#include "app/startup/PythonExceptionSender.h"
#include "app/startup/StartupOptions.h"
#include "app/webpage/WebBrowser.h"
#include "foundation/base/CommandLine.h"
#include "foundation/base/Random.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/locale/StartupStrings.h"
#include "foundation/log/Debug.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/settings/AppValues.h"
#include "foundation/settings/ChosenValues.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/granny/Granny.h"
#include "platform/sdl/DesktopLoss.h"
#include "platform/timer/MultimediaTimer.h"

#include <IL/il.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace
{
constexpr const char* c_szPythonLibraryFolder = "lib";
// Keys and tables this implementation chose, replaced by a file beside the client.
constexpr const char* c_szValuesFileName = "values.cfg";
UINT s_uTimerPeriod = 0;
// The updater took over: the client ends without starting, which is no failure.
bool s_isHandedToUpdater = false;

bool FileExists(const char* c_szName)
{
    std::error_code ec;
    return std::filesystem::exists(c_szName, ec);
}

// A waiting patcher: the updater takes over and the client does not start. False when it could not be run.
bool RunUpdater()
{
    const std::string program = chosen::GetUpdaterProgram();
    if (program.empty())
    {
        TraceError("newpatch.exe is waiting but no updater program is configured");
        return false;
    }
    // Only a program inside the client's folder; never through a shell.
    const std::filesystem::path path(program);
    if (path.is_absolute() || program.find("..") != std::string::npos)
    {
        TraceError("the updater program must lie in the client's folder");
        return false;
    }
    if (platform::RunProgramAndWait((std::filesystem::path(".") / path).string(), {}) < 0)
    {
        TraceError("cannot run the updater program %s", program.c_str());
        return false;
    }
    return true;
}

// The compressed-object codec and the pack manager, made before the packs are read, live until the process ends.
void CreateProcessServices()
{
    static std::unique_ptr<CLZO> s_pCodec;
    if (!CLZO::InstancePtr())
        s_pCodec = std::make_unique<CLZO>();
    static std::unique_ptr<CVeskPackManager> s_pPackManager;
    if (!CVeskPackManager::InstancePtr())
        s_pPackManager = std::make_unique<CVeskPackManager>();
}
} // namespace

bool CheckPythonLibraryFiles()
{
    std::error_code ec;
    if (!std::filesystem::is_directory(c_szPythonLibraryFolder, ec))
        return false;
    CPythonLauncher::SetLibraryFolder(c_szPythonLibraryFolder);
    return true;
}

void GrannyLogCallback(const char* c_szMessage)
{
    TraceError("GRANNY: %s", c_szMessage ? c_szMessage : "");
}

bool SetupTimerAndGrannyLog()
{
    TIMECAPS tc{};
    if (timeGetDevCaps(&tc, sizeof(tc)) != TIMERR_NOERROR)
        return false;
    s_uTimerPeriod = std::min(std::max(tc.wPeriodMin, 1u), tc.wPeriodMax);
    timeBeginPeriod(s_uTimerPeriod);
    GrannySetLogCallback(GrannyLogCallback);
    return true;
}

bool Main(HINSTANCE hInstance, const char* c_szCmdLine)
{
    // Before anything reads a chosen key or table: a client folder may bring its own.
    if (FileExists(c_szValuesFileName))
        chosen::LoadValuesFile(c_szValuesFileName);
    SetRandomSeed(int32_t(GetSystemTimeSeconds() + getpid()));
    msvc_srand(GetRandom());
    SetLogLevel(1);

    // Best effort: a folder the client cannot write (or a folder of that name) keeps its old file and still starts.
    std::error_code ec;
    std::filesystem::remove("perf_game_update.txt", ec);

    s_isHandedToUpdater = false;
    if (FileExists("newpatch.exe"))
    {
        s_isHandedToUpdater = RunUpdater();
        return false;
    }

    ilInit();
    if (!SetupTimerAndGrannyLog())
    {
        TraceError("the system timer's capabilities cannot be read");
        return false;
    }
    // A folder where "syserr.txt" cannot be made (a read-only install) still plays: the error lines stay on the
    // terminal, which hears why.
    OpenLogFile(false);

    CreateProcessServices();
    if (!PackInitialize())
    {
        LogBox("Pack Initialization failed. Check log.txt file..");
        timeEndPeriod(s_uTimerPeriod);
        return false;
    }

    auto pApplication = std::make_unique<CPythonApplication>();
    pApplication->Initialize(hInstance);

    bool bResult = false;
    {
        CPythonLauncher launcher;
        CPythonExceptionSender sender;
        SetExceptionSender(&sender);

        // A loop the client ended for a failure (a map that cannot be loaded) fails the run whatever the scripts
        // did after it.
        if (launcher.Create("vesk.python"))
            bResult = RunMainScript(launcher, c_szCmdLine) && pApplication->GetQuitCode() == 0;
        // The person has left: the window goes from the desktop at once, before anything that takes its time (the
        // sounds played out for their counts), which would leave it standing there reading no events. A desktop
        // already lost never answers a hide.
        if (!platform::sdl::IsDesktopLost())
            pApplication->Show(false);
        demo::WriteMixedSoundCountsIfAsked();

        pApplication->Clear();
        timeEndPeriod(s_uTimerPeriod);
        launcher.Clear();
        SetExceptionSender(nullptr);
    }
    pApplication->Destroy();
    pApplication.reset();
    return bResult;
}

int WinMain(HINSTANCE hInstance, HINSTANCE, const char* c_szCmdLine, int)
{
    LocaleService_LoadConfig();
    SetDefaultCodePage(LocaleService_GetCodePage());

    int argc = 0;
    CCommandLineArgv argv = CommandLineToArgv(c_szCmdLine, &argc);
    bool bExit = false;
    if (!HandleStartupOptions(argc, argv.Get(), &bExit))
        return 1;
    if (bExit)
        return 0;

    WebBrowser_Startup(hInstance);
    if (!CheckPythonLibraryFiles())
    {
        LogBoxf("FATAL ERROR!! Python Library file not exist!");
        // The box writes nothing while logging is off: the reason must reach the error stream as well.
        TraceError("FATAL ERROR!! Python Library file not exist!");
        WebBrowser_Cleanup();
        return 1;
    }
    // A failed start-up must not look like success to whatever started the client.
    const bool bStarted = Main(hInstance, c_szCmdLine);
    WebBrowser_Cleanup();
    // The window or the display taken away ends the client, but not because the person chose to leave.
    if (platform::sdl::IsDesktopLost())
        return 1;
    return bStarted || s_isHandedToUpdater ? 0 : 1;
}
