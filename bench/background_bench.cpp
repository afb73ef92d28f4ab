// background.GetHeight called from the script host over a loaded map-maker map, against the interpreter's own call of
// an empty script method with the same two arguments.
#include "bench/BenchInterpreter.h"
#include "bench/BenchModules.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/attribute/AttributeData.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tools/mapmaker/MapMaker.h"
#include "world/background/BackgroundModule.h"
#include "world/background/PythonBackground.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
// Registered before the shared interpreter starts, so that it creates the module.
const bool s_isBackgroundRegistered = RegisterBenchModules({{"background", initbackground}});

// The constructor builds the map and the script names anew each time a benchmark function runs.
// Members are destroyed in reverse order, so the background goes before the resource manager, the
// pack manager and the device declared above it.
struct SBackgroundBench
{
    CCameraManager cameras;
    CGraphicDevice device;
    CLZO lzo;
    CVeskPackManager packManager;
    CResourceManager resources;
    std::unique_ptr<CPythonBackground> background;
    PyObject* poModule = nullptr;
    PyObject* poHandler = nullptr;

    SBackgroundBench()
    {
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 800, 600, true);
        for (const char* c_szExtension : {"dds", "tga"})
            resources.RegisterResourceCreator(c_szExtension, [](const char* c_szName)
                                              { return std::make_unique<CGraphicImage>(c_szName); });
        // What the map maker's sectors place.
        resources.RegisterResourceCreator("gr2", [](const char* c_szName)
                                          { return std::make_unique<CGraphicThing>(c_szName); });
        resources.RegisterResourceCreator("tdatr", [](const char* c_szName)
                                          { return std::make_unique<CAttributeData>(c_szName); });
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
        const std::string root = mkdtemp(pattern.data());
        // The working directory belongs to the whole process: relative paths used from here on
        // resolve inside the new folder.
        std::filesystem::current_path(root);
        packManager.SetDataRoot(root);

        mapmaker::SMapOptions options;
        options.name = "benchbackground";
        options.textureCount = 1;
        mapmaker::TFileMap files = mapmaker::MakeMapFiles(options);
        const auto& atlas = files["AtlasInfo.txt"];
        std::filesystem::create_directories(LocaleService_GetLocalePath());
        // The atlas is written under the locale path separately from the WriteFolder call. The
        // unnamed stream closes at the end of this statement, so the file is finished before the
        // background initialises.
        std::ofstream(std::string(LocaleService_GetLocalePath()) + "/AtlasInfo.txt", std::ios::binary)
            .write(reinterpret_cast<const char*>(atlas.data()), std::streamsize(atlas.size()));
        std::string error;
        mapmaker::WriteFolder(files, root, &error);

        // The creators, the data root and the files come before this. The warp point lies within
        // the strip the timed calls ask about, x from 12000 to 13600 at y 12800.
        background = std::make_unique<CPythonBackground>();
        background->Initialize();
        background->Warp(12800, 12800);

        CPythonLauncher& launcher = BenchLauncher();
        launcher.RunLine("import background\n"
                         "class Handler:\n    def Empty(self, x, y):\n        pass\nhandler = Handler()");
        // Both are borrowed references kept alive by the main dictionary, so nothing releases them
        // here; a name it lacks gives null.
        poModule = PyDict_GetItemString(launcher.GetMainDictionary(), "background");
        poHandler = PyDict_GetItemString(launcher.GetMainDictionary(), "handler");
    }
};

void BM_BackgroundGetHeightFromScript(benchmark::State& state)
{
    SBackgroundBench bench;
    if (!s_isBackgroundRegistered || !bench.poModule || !bench.background->IsMapReady())
    {
        state.SkipWithError("no background module or map");
        return;
    }
    float fx = 12000.0f;
    for (auto _ : state)
    {
        // Each call looks the method up by name and builds two Python floats, as the yardstick
        // does, so the difference between the two lies in what is called. The result is a new
        // reference, released on every pass.
        PyObject* poRet = PyObject_CallMethod(bench.poModule, "GetHeight", "ff", double(fx), 12800.0);
        benchmark::DoNotOptimize(poRet);
        Py_DECREF(poRet);
        // x climbs by 1 from 12000 to 13600 and starts over, so 1,601 different places are asked
        // for in turn.
        fx = fx < 13600.0f ? fx + 1.0f : 12000.0f;
    }
}
BENCHMARK(BM_BackgroundGetHeightFromScript);

void BM_BarePyObject_CallMethodEmpty(benchmark::State& state)
{
    // The same full setup as the measured run, although only the handler is called, so both loops
    // run in a like process state.
    SBackgroundBench bench;
    float fx = 12000.0f;
    for (auto _ : state)
    {
        PyObject* poRet = PyObject_CallMethod(bench.poHandler, "Empty", "ff", double(fx), 12800.0);
        benchmark::DoNotOptimize(poRet);
        Py_DECREF(poRet);
        // The same stepping as in the GetHeight loop keeps the cost of the arguments equal.
        fx = fx < 13600.0f ? fx + 1.0f : 12000.0f;
    }
}
BENCHMARK(BM_BarePyObject_CallMethodEmpty);
} // namespace
