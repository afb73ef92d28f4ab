#pragma once
// The sanitizers' options for a program a test starts, set in the started process before it runs the program: the
// leak check judges it with the tests' suppressions, as it judges the tests.
#include <cstdlib>
#include <string>

namespace testsupport
{
// Options of the tests' own (build.sh exports them) stand; without them, the suppressions are the tests'.
inline void SetLeakCheckEnvironment()
{
    setenv("LSAN_OPTIONS", "suppressions=" VESK_SOURCE_ROOT "/tests/lsan.supp:print_suppressions=0", 0);
}

// A client under SDL on a display: SDL's X11 backend loses the lists XQueryTree gives it, which the suppressions
// name by SDL's library. libX11 keeps no frame pointers, so only the full unwinder reaches past it to the caller that
// tells SDL's loss from one of ours; the allocation's first frames are enough for that (a deeper unwind costs every
// allocation more).
inline void SetClientLeakCheckEnvironment()
{
    SetLeakCheckEnvironment();
    const char* c_szInherited = std::getenv("ASAN_OPTIONS");
    std::string options = c_szInherited ? c_szInherited : "";
    options += ":fast_unwind_on_malloc=0:malloc_context_size=6";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}
} // namespace testsupport
