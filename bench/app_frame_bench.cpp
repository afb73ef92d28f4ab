// One frame of the main loop under the injected clock: with no interface windows and with 1,000 script windows,
// against the bare device calls that bracket a frame.
#include "bench/BenchApplication.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
CPythonApplication& Application()
{
    return BenchApplication();
}

// Script windows whose update and render methods do nothing, in the interface layer; shown only while their
// benchmark runs, so that other frames of the program's run stay as they were.
std::vector<UI::CWindow*> AddWindows(int iCount)
{
    std::vector<UI::CWindow*> windows;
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
        windows.push_back(pWindow);
        Py_DECREF(poWindow);
    }
    return windows;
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
    static const std::vector<UI::CWindow*> s_windows = AddWindows(1000);
    for (UI::CWindow* pWindow : s_windows)
        pWindow->Show();
    for (auto _ : state)
        rApplication.Process();
    for (UI::CWindow* pWindow : s_windows)
        pWindow->Hide();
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
