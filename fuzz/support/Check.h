#pragma once
// A promise of the code under test that a fuzz target checks: broken, it is a crash libFuzzer reports with its input.
#include <cstdlib>

namespace fuzzsupport
{
inline void Check(bool isTrue)
{
    if (!isTrue)
        std::abort();
}
} // namespace fuzzsupport
