// Module player's item look-up from the scripts, over the whole inventory, against the same calls of an empty C
// function taking the same argument: what the row adds to the interpreter's call.
#include "bench/BenchInterpreter.h"
#include "bench/BenchModules.h"
#include "characters/modules/PlayerModule.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/python/PythonUtils.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace
{
const bool s_isPlayerRegistered = RegisterBenchModules({{"player", initplayer}});

PyObject* EmptyRow(PyObject*, PyObject*)
{
    Py_RETURN_NONE;
}

PyMethodDef s_emptyRow = {"Empty", EmptyRow, METH_VARARGS, nullptr};

struct SScript
{
    SScript()
    {
        CPythonLauncher& launcher = BenchLauncher();
        python::PyObjectPtr empty(PyCFunction_New(&s_emptyRow, nullptr));
        PyDict_SetItemString(launcher.GetMainDictionary(), "empty", empty.get());
        launcher.RunLine("import player\n"
                         "def player_cells():\n"
                         "    f = player.GetItemIndex\n"
                         "    for i in range(player.INVENTORY_SLOT_COUNT):\n"
                         "        f(i)\n"
                         "def empty_cells():\n"
                         "    f = empty\n"
                         "    for i in range(player.INVENTORY_SLOT_COUNT):\n"
                         "        f(i)\n");
        poPlayerCells = PyDict_GetItemString(launcher.GetMainDictionary(), "player_cells");
        poEmptyCells = PyDict_GetItemString(launcher.GetMainDictionary(), "empty_cells");
    }

    PyObject* poPlayerCells = nullptr;
    PyObject* poEmptyCells = nullptr;
};

SScript& Script()
{
    static SScript s_script;
    return s_script;
}

void RunCells(benchmark::State& state, PyObject* poFunction)
{
    for (auto _ : state)
    {
        python::PyObjectPtr result(PyObject_CallNoArgs(poFunction));
        benchmark::DoNotOptimize(result.get());
    }
    state.SetItemsProcessed(state.iterations() * CPythonPlayer::INVENTORY_SLOT_COUNT);
}

void BM_PlayerGetItemIndexOverTheInventory(benchmark::State& state)
{
    benchmark::DoNotOptimize(s_isPlayerRegistered);
    // The application's player when another benchmark made one, else one of our own; its records are empty, so the
    // look-up answers 0 for every cell, as it does for most of them in play.
    std::optional<CPythonPlayer> ownPlayer;
    if (!CPythonPlayer::InstancePtr())
        ownPlayer.emplace();
    RunCells(state, Script().poPlayerCells);
}
BENCHMARK(BM_PlayerGetItemIndexOverTheInventory);

void BM_BareEmptyRowOverTheInventory(benchmark::State& state)
{
    RunCells(state, Script().poEmptyCells);
}
BENCHMARK(BM_BareEmptyRowOverTheInventory);
} // namespace
