// Data scripts come from packs a modder can build: any bytes must parse or fail cleanly, and the tree must walk.
#include "foundation/text/TextFileLoader.h"
#include "fuzz/support/ScratchFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
void WalkNodes(CTextFileLoader& loader, int depth)
{
    std::string s;
    DWORD dw;
    float v[4];
    loader.GetCurrentNodeName(&s);
    loader.GetTokenString("scripttype", &s);
    loader.GetTokenDoubleWord("a", &dw);
    loader.GetTokenFloats("position", v);
    for (DWORD i = 0; i < loader.GetChildNodeCount() && depth < 8; ++i)
    {
        if (!loader.SetChildNodeByIndex(i))
            std::abort();
        CTextFileLoaderGroupScope scope(loader);
        WalkNodes(loader, depth + 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_file = fuzzsupport::ScratchFileName(".txt");
    fuzzsupport::WriteScratchFile(s_file, data, size);

    CTextFileLoader loader;
    loader.Load(s_file.c_str());
    unlink(s_file.c_str());
    WalkNodes(loader, 0);
    return 0;
}
