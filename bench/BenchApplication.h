#pragma once
// The application on the headless device that the frame benchmarks of the program share (one per process); the clock
// stands still except while a frame sleeps.
#include "app/application/PythonApplication.h"
#include "bench/BenchInterpreter.h"
#include "graphics/base/GraphicBase.h"
#include "graphics/resource/ResourceManager.h"
#include "models/instance/GrannyModelInstance.h"
#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/headless/HeadlessMachine.h"

namespace benchapplication
{
struct SApplication
{
    CPythonApplication* pApplication = nullptr;
    // The singletons as the application made them.
    CResourceManager* pResources = nullptr;
    CPythonCharacterManager* pCharacters = nullptr;
    // The device the application draws on.
    IDirect3DDevice8* pDevice = nullptr;
};

inline SApplication& Get()
{
    static DWORD s_dwNow = 0;
    static SApplication s_application = []
    {
        BenchLauncher();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        platform::SetTimeSource([] { return s_dwNow; });
        platform::SetSleepFunction([](DWORD ms) { s_dwNow += ms; });
        auto* pApplication = new CPythonApplication;
        pApplication->Create("vesk", 800, 600, 1);
        return SApplication{pApplication, CResourceManager::InstancePtr(), CPythonCharacterManager::InstancePtr(),
                            CGraphicBase::GetD3DDevice()};
    }();
    return s_application;
}
} // namespace benchapplication

// A benchmark that made a device of its own took the device statics with it when it ended: the application's
// frames get a device of their own again, as the application makes it.
inline CPythonApplication& BenchApplication()
{
    benchapplication::SApplication& rApplication = benchapplication::Get();
    if (CGraphicBase::GetD3DDevice() != rApplication.pDevice)
    {
        rApplication.pApplication->CreateDevice(800, 600, 1);
        CGrannyModelInstance::CreateDeformVertexBufferCache();
        rApplication.pDevice = CGraphicBase::GetD3DDevice();
    }
    return *rApplication.pApplication;
}

// False while managers of another benchmark's fixture cover the application's (a fixture that outlives its run).
inline bool IsBenchApplicationCurrent()
{
    const benchapplication::SApplication& c_rkApplication = benchapplication::Get();
    return CResourceManager::InstancePtr() == c_rkApplication.pResources &&
           CPythonCharacterManager::InstancePtr() == c_rkApplication.pCharacters;
}

// The application's frames drawn by the OpenGL device off screen while this lives; then the headless device again.
class CBenchOffscreenDevice
{
public:
    CBenchOffscreenDevice()
    {
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
        m_bReady = benchapplication::Get().pApplication->CreateDevice(800, 600, 1);
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
        if (m_bReady)
        {
            CGrannyModelInstance::CreateDeformVertexBufferCache();
            // BenchApplication() keeps this device rather than making a headless one again.
            benchapplication::Get().pDevice = CGraphicBase::GetD3DDevice();
        }
    }
    ~CBenchOffscreenDevice()
    {
        benchapplication::SApplication& rApplication = benchapplication::Get();
        rApplication.pApplication->CreateDevice(800, 600, 1);
        CGrannyModelInstance::CreateDeformVertexBufferCache();
        rApplication.pDevice = CGraphicBase::GetD3DDevice();
    }
    CBenchOffscreenDevice(const CBenchOffscreenDevice&) = delete;
    CBenchOffscreenDevice& operator=(const CBenchOffscreenDevice&) = delete;
    // False when no OpenGL device could be made.
    bool IsReady() const { return m_bReady; }

private:
    bool m_bReady = false;
};
