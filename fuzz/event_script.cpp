// Arbitrary script text registered in the dialogue engine and run to its end with a recording handler. The first
// byte picks what the handler does besides recording: nothing, clear its set, destroy the engine, or register more
// sets, from one of its callbacks; the rest is the script. Waits are skipped and fades ended so every command runs.
#include "features/event/EventModule.h"
#include "features/event/EventSet.h"
#include "features/event/PythonEventManager.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/font/DefaultFont.h"
#include "platform/Clock.h"
#include "platform/FontFamilies.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/gdi/FixedMetricsRasterizer.h"
#include "tests/support/SingleFontSource.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// Runs script text through the dialogue event manager frame by frame, with a Python object
// receiving its callbacks. One world serves all inputs and holds four recorders that differ only
// in mode; an input picks one, tells it the index of its event set, and drives that set until it
// ends or vanishes. In the Python text, __getattr__ answers any callback name except those
// starting with two underscores, and record acts on each third call: at count 3, 6 and so on. Mode
// 0 only counts.
constexpr const char* c_szHandlers = "import event\n"
                                     "class Recorder:\n"
                                     "    def __init__(self, mode): self.mode, self.count, self.index = mode, 0, 0\n"
                                     "    def __getattr__(self, name):\n"
                                     "        if name.startswith('__'): raise AttributeError(name)\n"
                                     "        return lambda *a: self.record(name, a)\n"
                                     "    def record(self, name, args):\n"
                                     "        self.count += 1\n"
                                     "        if self.count % 3: return\n"
                                     "        if self.mode == 1: event.ClearEventSet(self.index)\n"
                                     "        elif self.mode == 2: event.Destroy()\n"
                                     "        elif self.mode == 3:\n"
                                     "            for k in range(3): event.RegisterEventSetFromString('x[CONFIRM_WAIT "
                                     "timeout;1]')\n"
                                     "handlers = [Recorder(m) for m in range(4)]\n";

// Members are built in the order they are declared and before the constructor's body runs, so font
// must stand ahead of fontSource, which is made from it.
struct SEventWorld
{
    SEventWorld()
    {
        platform::gdi::SetFontRasterizer(&rasterizer);
        platform::SetFontFamilyList(std::vector<std::string>{"fuzz"});
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 800, 600, true);
        SetDefaultCodePage(949);
        font.AddReference();
        // The clock reads dwNow through this, so time moves only when the frame loop adds to it,
        // and the world must outlive every use of the clock.
        platform::SetTimeSource([this] { return dwNow; });
        StartRunningTimer();
        // The event module has to be known before c_szHandlers runs, as its first line imports it.
        initevent();
        launcher.Create("vesk.python");
        python::InitializeModules();
        launcher.RunLine(c_szHandlers);
        // Both lookups return borrowed references. The recorders stay alive through the handlers
        // list in the main dictionary, so apoHandlers owns nothing and releases nothing.
        PyObject* poHandlers = PyDict_GetItemString(launcher.GetMainDictionary(), "handlers");
        for (Py_ssize_t i = 0; i < 4; ++i)
            apoHandlers[i] = PyList_GetItem(poHandlers, i);
    }
    DWORD dwNow = 5000;
    platform::gdi::CFixedMetricsRasterizer rasterizer;
    CGraphicDevice device;
    CGraphicText font{"fuzz:12.fnt"};
    testsupport::CSingleFontSource fontSource{font};
    CTimer timer;
    CPythonEventManager events;
    CPythonLauncher launcher;
    PyObject* apoHandlers[4] = {};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SEventWorld world;
    if (size < 1)
        return 0;
    CPythonEventManager& rEvents = world.events;
    // The first byte is split: bits 0 and 1 give the mode, bit 2 the time text, bits 3 to 7 the
    // restricted count. For 0x1E that is mode 2, the first of the two time texts, and a count of 1
    // + 3 = 4.
    const int iMode = data[0] & 3;
    // The first text holds %s, %n and a huge width, more than a plain printf call given one number
    // could serve.
    world.events.SetLeftTimeString((data[0] & 4) ? "%s %n %d %d %99999d" : "%05d");
    const std::string script(reinterpret_cast<const char*>(data + 1), size - 1);

    const int iIndex = rEvents.RegisterEventSetFromString(script);
    // A negative index means the script was not registered, which leaves nothing to run.
    if (iIndex >= 0)
    {
        PyObject* poHandler = world.apoHandlers[iMode];
        python::PyObjectPtr index(PyLong_FromLong(iIndex));
        // The recorder needs its index before the first callback, since mode 1 clears the set by
        // it. The attribute holds its own reference, so the local one may go.
        PyObject_SetAttrString(poHandler, "index", index.get());
        rEvents.SetEventHandler(iIndex, poHandler);
        rEvents.SetEventSetWidth(iIndex, 300);
        rEvents.SetRestrictedCount(iIndex, 1 + (data[0] >> 3));
        // Every frame runs at least one command: a skip clears any delay and any wait, and the fades are ended.
        for (size_t uFrame = 0; uFrame <= size + 2 && rEvents.GetEventSetPtr(iIndex); ++uFrame)
        {
            CScriptGroup::SCmd kNext;
            const bool isLeft = rEvents.GetEventSetPtr(iIndex)->ScriptGroup.ReadCmd(kNext);
            // While commands are left, a wait is skipped below. With none left, a wait is the end
            // of the script.
            if (!isLeft && rEvents.IsWait(iIndex))
                break;
            rEvents.Skip(iIndex);
            rEvents.EndEventProcess(iIndex);
            world.dwNow += 16;
            world.timer.Advance();
            // A callback in mode 1 or 2 can remove the set during a frame, so the calls after it
            // may get an index that no longer exists. The loop's condition looks the set up again
            // before the next frame dereferences it.
            rEvents.UpdateEventSet(iIndex, 10, -20);
            rEvents.RenderEventSet(iIndex);
            rEvents.SetVisibleStartLine(iIndex, int(uFrame % 4));
        }
    }
    // This also drops the sets that mode 3 registered. A pending Python error is cleared too, so
    // the next input does not start with it.
    rEvents.Destroy();
    PyErr_Clear();
    return 0;
}
