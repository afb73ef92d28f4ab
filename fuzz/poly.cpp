// Skill formulas come from data files: any text must analyse or fail cleanly, and evaluate without reading outside
// the evaluator's own stack.
#include "foundation/poly/Poly.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPoly poly;
    poly.SetStr(text);
    if (poly.Analyze())
    {
        for (int i = 0; i < poly.GetVarCount(); ++i)
            poly.SetVar(poly.GetVarName(i), double(i) - 1.5);
    }
    poly.Eval();
    return 0;
}
