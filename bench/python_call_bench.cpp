// The call helper against the interpreter's own method call, on an empty script method.
#include "bench/BenchInterpreter.h"
#include "foundation/python/PythonUtils.h"

#include <benchmark/benchmark.h>

namespace
{
struct SScript
{
    SScript()
    {
        CPythonLauncher& launcher = BenchLauncher();
        launcher.RunLine("class Handler:\n    def Empty(self):\n        pass\nhandler = Handler()");
        poHandler = PyDict_GetItemString(launcher.GetMainDictionary(), "handler");
        poName = PyUnicode_InternFromString("Empty");
    }
    ~SScript() { Py_XDECREF(poName); }

    PyObject* poHandler = nullptr;
    PyObject* poName = nullptr;
};

SScript& Script()
{
    static SScript s_script;
    return s_script;
}

// The call tuple is the caller's: the empty one is shared, as the bare call's missing tuple is free.
void BM_PyCallMethod(benchmark::State& state)
{
    SScript& script = Script();
    for (auto _ : state)
        benchmark::DoNotOptimize(PyCallMethod(script.poHandler, "Empty", PyTuple_New(0)));
}
BENCHMARK(BM_PyCallMethod);

// What a caller pays in all, with the tuple built from a format.
void BM_PyCallMethodWithBuildValue(benchmark::State& state)
{
    SScript& script = Script();
    for (auto _ : state)
        benchmark::DoNotOptimize(PyCallMethod(script.poHandler, "Empty", Py_BuildValue("()")));
}
BENCHMARK(BM_PyCallMethodWithBuildValue);

void BM_BarePyObject_CallMethodObjArgs(benchmark::State& state)
{
    SScript& script = Script();
    for (auto _ : state)
    {
        PyObject* poRet = PyObject_CallMethodObjArgs(script.poHandler, script.poName, nullptr);
        benchmark::DoNotOptimize(poRet);
        Py_DECREF(poRet);
    }
}
BENCHMARK(BM_BarePyObject_CallMethodObjArgs);
} // namespace
