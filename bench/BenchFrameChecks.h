#pragma once
// What a frame must show before it is timed: a frame that a ratio is taken against draws something (its passes shade
// at least one fragment), and no script of a frame fails. A frame that does not is refused: the benchmark stops with
// the reason (Google Benchmark's error) instead of timing a frame that does less than it says.
#include "bench/BenchPasses.h"
#include "foundation/python/PythonExceptionSender.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

// Counts the script errors the call helpers report while it lives (their tracebacks go to standard error).
class CBenchScriptFailures final : public IPythonExceptionSender
{
public:
    CBenchScriptFailures() : m_pPrevious(GetExceptionSender()) { SetExceptionSender(this); }
    ~CBenchScriptFailures() override { SetExceptionSender(m_pPrevious); }
    CBenchScriptFailures(const CBenchScriptFailures&) = delete;
    CBenchScriptFailures& operator=(const CBenchScriptFailures&) = delete;

    void Send() override { ++m_uCount; }
    size_t GetCount() const { return m_uCount; }

private:
    IPythonExceptionSender* m_pPrevious;
    size_t m_uCount = 0;
};

// False, with the benchmark stopped and the reason given, when a script has failed so far.
inline bool RefuseFailedScripts(benchmark::State& state, const CBenchScriptFailures& c_rFailures)
{
    if (c_rFailures.GetCount() == 0)
        return true;
    state.SkipWithError("a script of the frame failed (its traceback is on standard error): the frame is not timed");
    return false;
}

// Runs one frame of frame() and checks it: false, with the benchmark stopped and the reason given, when it shades no
// fragment, its fragments cannot be counted, or a script failed in it or before it.
template <typename F>
bool RefuseFrameDrawingNothing(benchmark::State& state, const CBenchScriptFailures& c_rFailures, F&& frame)
{
    const int64_t iFragments = FrameFragments(frame);
    if (!RefuseFailedScripts(state, c_rFailures))
        return false;
    if (iFragments < 0)
    {
        state.SkipWithError("the frame's fragments cannot be counted on this device: the frame is not timed");
        return false;
    }
    if (iFragments == 0)
    {
        state.SkipWithError("the frame shades no fragment: it draws nothing, and is not timed");
        return false;
    }
    return true;
}
