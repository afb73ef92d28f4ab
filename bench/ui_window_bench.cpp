// One interface frame (update, render and a mouse move) over 1,000 windows whose handlers have OnUpdate and
// OnRender and 1,000 whose handlers have neither, against the bare interpreter calling the same 2,000 empty
// methods.
#include "bench/BenchInterpreter.h"
#include "bench/BenchModules.h"
#include "ui/module/UIModules.h"
#include "ui/window/WindowManager.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// This initializer runs before main, so wndMgr is already registered when the scene first asks for
// the launcher and the script imports it.
const bool s_isRegistered = RegisterBenchModules({{"wndMgr", initwndMgr}});

// Each handler registers itself as the target of its window. The moduli keep the 20 by 20 windows
// inside the 800 by 600 screen: the largest position is 779, 579, so the far edges end at 799 and
// 599. The Active handlers come first in the list, and the scene relies on that order.
constexpr const char* c_szWindows = R"(
import wndMgr
class Active:
    def __init__(self, i):
        self.hWnd = wndMgr.Register(self, 'UI')
        wndMgr.SetWindowSize(self.hWnd, 20, 20)
        wndMgr.SetWindowPosition(self.hWnd, (i * 37) % 780, (i * 53) % 580)
        wndMgr.Show(self.hWnd)
    def OnUpdate(self):
        pass
    def OnRender(self):
        pass
class Quiet:
    def __init__(self, i):
        self.hWnd = wndMgr.Register(self, 'UI')
        wndMgr.SetWindowSize(self.hWnd, 20, 20)
        wndMgr.SetWindowPosition(self.hWnd, (i * 41) % 780, (i * 29) % 580)
        wndMgr.Show(self.hWnd)
bench_windows = [Active(i) for i in range(1000)] + [Quiet(i) for i in range(1000)]
)";

struct SScene
{
    SScene()
    {
        manager.SetScreenSize(800, 600);
        manager.SetClientSize(800, 600);
        CPythonLauncher& launcher = BenchLauncher();
        launcher.RunLine(c_szWindows);
        // Both the list and its items are borrowed references. The launcher's main dictionary
        // holds the list, and the list keeps the handlers alive, so bench_windows must not be
        // rebound while apoActive is in use. If the name is missing, poList is null and apoActive
        // stays empty.
        PyObject* poList = PyDict_GetItemString(launcher.GetMainDictionary(), "bench_windows");
        for (Py_ssize_t i = 0; poList && i < 1000; ++i)
            apoActive.push_back(PyList_GET_ITEM(poList, i));
    }

    UI::CWindowManager manager;
    std::vector<PyObject*> apoActive;
};

SScene& Scene()
{
    // Both benchmarks share this scene, so the script runs once and its 2,000 windows are
    // registered once.
    static SScene s_scene;
    return s_scene;
}

void BM_WindowFrame(benchmark::State& state)
{
    SScene& scene = Scene();
    int32_t x = 0;
    for (auto _ : state)
    {
        scene.manager.Update();
        scene.manager.Render();
        // 13 and 800 share no factor, so x visits each of the 800 columns before repeating; after
        // 793 it wraps to 6.
        x = (x + 13) % 800;
        scene.manager.DispatchMouseMove(x, 300);
    }
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond);

void BM_BarePyObject_CallMethod(benchmark::State& state)
{
    SScene& scene = Scene();
    for (auto _ : state)
    {
        for (PyObject* poHandler : scene.apoActive)
        {
            // A null format calls the method without arguments. The result is a new reference, or
            // null if the call raised, hence Py_XDECREF.
            PyObject* poRet = PyObject_CallMethod(poHandler, "OnUpdate", nullptr);
            Py_XDECREF(poRet);
        }
        for (PyObject* poHandler : scene.apoActive)
        {
            PyObject* poRet = PyObject_CallMethod(poHandler, "OnRender", nullptr);
            Py_XDECREF(poRet);
        }
    }
}
BENCHMARK(BM_BarePyObject_CallMethod)->Unit(benchmark::kMicrosecond);
} // namespace
