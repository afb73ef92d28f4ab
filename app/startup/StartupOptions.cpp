/*
 * Walks the command line once before start-up and acts on each option as it is met. Informational
 * options write a file or show the build time and ask for an exit; the device options choose a
 * backend, and the locale option replaces the configured locale. Order matters: "--locale" reports
 * whatever an earlier "--force-set-locale" has set.
 */
#include "app/startup/StartupOptions.h"

#include "foundation/locale/StartupStrings.h"
#include "app/startup/BuildInfo.h"
#include "foundation/locale/LocaleService.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/d3d/D3DBackend.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Empty until SetProgramPath is called; WriteRevisionFile then asks the platform for the running
// executable instead.
std::string s_strProgramPath;

void WriteRevisionFile()
{
    const std::string program = s_strProgramPath.empty() ? platform::GetExecutablePath() : s_strProgramPath;
    if (program.empty())
        return;
    if (FILE* fp = std::fopen((program + ".version").c_str(), "w"))
    {
        std::fprintf(fp, "r%d\n", GetBuildRevision());
        std::fclose(fp);
    }
}

void WriteLocaleFile()
{
    // The name is relative, so the file lands in the current working directory and replaces an
    // older one.
    if (FILE* fp = std::fopen("locale.txt", "w"))
    {
        std::fprintf(fp, "service[%s] code_page[%d]", LocaleService_GetServiceName(), LocaleService_GetCodePage());
        std::fclose(fp);
    }
}
} // namespace

// Arguments it does not know are passed over without an error, since the scripts read the same
// command line.
bool HandleStartupOptions(int argc, char** argv, bool* pbExit)
{
    *pbExit = false;
    for (int i = 0; i < argc; ++i)
    {
        const char* c_szArg = argv[i];
        if (!c_szArg || !*c_szArg)
            continue;

        if (std::strcmp(c_szArg, "--perforce-revision") == 0)
        {
            WriteRevisionFile();
            *pbExit = true;
        }
        else if (std::strcmp(c_szArg, "--locale") == 0)
        {
            WriteLocaleFile();
            *pbExit = true;
        }
        else if (std::strncmp(c_szArg, "/timestamp", 10) == 0)
        {
            // Only the first ten characters are compared, so a longer argument such as
            // "/timestamp:x" gets here too.
            ShowBuildTimestamp();
            *pbExit = true;
        }
        else if (std::strcmp(c_szArg, "--headless") == 0)
        {
            platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
        }
        else if (std::strcmp(c_szArg, "--offscreen") == 0)
        {
            platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        }
        else if (std::strcmp(c_szArg, "--window") == 0)
        {
            platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Window);
        }
        else if (std::strcmp(c_szArg, "--force-set-locale") == 0)
        {
            // Both values must follow the option: with argc 3 it is accepted at index 0 (0 + 2 <
            // 3) and refused at index 1.
            if (i + 2 >= argc)
            {
                MessageBoxA(nullptr, "Invalid arguments", LocaleString_Get(1, "APP_NAME"), MB_ICONSTOP);
                return false;
            }
            LocaleService_ForceSetLocale(argv[i + 1], argv[i + 2]);
            // Steps over the two values, so that they are not themselves matched as options.
            i += 2;
        }
    }
    return true;
}

namespace startup
{
void SetProgramPath(const char* c_szPath)
{
    s_strProgramPath = c_szPath ? c_szPath : "";
}
} // namespace startup
