// The client program: the arguments become one command line again, as the start-up expects it.
#include "app/startup/MainScript.h"
#include "app/startup/Startup.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/sound/SoundRuntime.h"

#include <string>
#include <vector>

// Checked builds: the web page's toolkit comes in through dlopen, and the leak checker of this compiler misreads the
// thread-local blocks of libraries loaded that way (it stops with a fault). Without following them it checks the rest.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv)
{
    // The program plays through the sound card; the tests keep the headless output.
    soundrt::SelectBackend(soundrt::EBackend::OpenAL);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        // Blanks inside an argument survive the split at start-up when quoted.
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            arg = '"' + arg + '"';
        args.push_back(std::move(arg));
    }
    std::string commandLine;
    JoinStrings(commandLine, args, " ");
    // The program draws for real (in a window when there is a display, off screen otherwise) unless an option says
    // otherwise; started any other way (the tests), the device stays headless.
    platform::d3d::UseDirect3DBackend(platform::d3d::DefaultDirect3DBackend());
    return WinMain(nullptr, nullptr, commandLine.c_str(), 1);
}
