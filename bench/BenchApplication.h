#pragma once
// The application on the headless device that the frame benchmarks of the program share (one per process); the clock
// stands still except while a frame sleeps.
#include "app/application/PythonApplication.h"
#include "bench/BenchInterpreter.h"
#include "graphics/resource/ResourceManager.h"
#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "platform/d3d/headless/HeadlessMachine.h"

namespace benchapplication
{
struct SApplication
{
    CPythonApplication* pApplication = nullptr;
    // The singletons as the application made them.
    CResourceManager* pResources = nullptr;
    CPythonCharacterManager* pCharacters = nullptr;
};

inline const SApplication& Get()
{
    static DWORD s_dwNow = 0;
    static const SApplication s_application = []
    {
        BenchLauncher();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        platform::SetTimeSource([] { return s_dwNow; });
        platform::SetSleepFunction([](DWORD ms) { s_dwNow += ms; });
        auto* pApplication = new CPythonApplication;
        pApplication->Create("vesk", 800, 600, 1);
        return SApplication{pApplication, CResourceManager::InstancePtr(), CPythonCharacterManager::InstancePtr()};
    }();
    return s_application;
}
} // namespace benchapplication

inline CPythonApplication& BenchApplication()
{
    return *benchapplication::Get().pApplication;
}

// False while managers of another benchmark's fixture cover the application's (a fixture that outlives its run).
inline bool IsBenchApplicationCurrent()
{
    const benchapplication::SApplication& c_rkApplication = benchapplication::Get();
    return CResourceManager::InstancePtr() == c_rkApplication.pResources &&
           CPythonCharacterManager::InstancePtr() == c_rkApplication.pCharacters;
}
