// One frame of the main loop under the injected clock: with no interface windows and with 1,000 script windows,
// against the bare device calls that bracket a frame.
#include "app/application/PythonApplication.h"
#include "bench/BenchInterpreter.h"
#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <benchmark/benchmark.h>

namespace
{
DWORD g_dwNow = 0;

// The application on the headless device; the clock stands still except while the frame sleeps.
CPythonApplication& Application()
{
    static CPythonApplication* s_pApplication = []
    {
        BenchLauncher();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        platform::SetTimeSource([] { return g_dwNow; });
        platform::SetSleepFunction([](DWORD ms) { g_dwNow += ms; });
        auto* pApplication = new CPythonApplication;
        pApplication->Create("vesk", 800, 600, 1);
        return pApplication;
    }();
    return *s_pApplication;
}

// Script windows whose update and render methods do nothing, shown in the interface layer.
void AddWindows(int iCount)
{
    CPythonLauncher& launcher = BenchLauncher();
    launcher.RunLine("class BenchWindow:\n"
                     "    def OnUpdate(self):\n"
                     "        pass\n"
                     "    def OnRender(self):\n"
                     "        pass\n"
                     "bench_windows = []\n");
    PyObject* poList = PyDict_GetItemString(launcher.GetMainDictionary(), "bench_windows");
    PyObject* poClass = PyDict_GetItemString(launcher.GetMainDictionary(), "BenchWindow");
    for (int i = 0; i < iCount; ++i)
    {
        PyObject* poWindow = PyObject_CallNoArgs(poClass);
        PyList_Append(poList, poWindow);
        UI::CWindow* pWindow = UI::CWindowManager::Instance().Register(poWindow, "UI");
        pWindow->SetSize(10, 10);
        pWindow->SetPosition(i % 80 * 10, i / 80 * 10);
        pWindow->Show();
        Py_DECREF(poWindow);
    }
}

void BM_EmptyFrame(benchmark::State& state)
{
    CPythonApplication& rApplication = Application();
    for (auto _ : state)
        rApplication.Process();
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWith1000Windows(benchmark::State& state)
{
    CPythonApplication& rApplication = Application();
    static const bool s_isAdded = (AddWindows(1000), true);
    benchmark::DoNotOptimize(s_isAdded);
    for (auto _ : state)
        rApplication.Process();
}
BENCHMARK(BM_FrameWith1000Windows);

// The yardstick: the device calls of a frame with nothing in it.
void BM_BareDeviceFrame(benchmark::State& state)
{
    Application();
    IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
    for (auto _ : state)
    {
        pDevice->BeginScene();
        pDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        pDevice->EndScene();
        pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_BareDeviceFrame);
} // namespace
