// mapmaker [--pack] [--scenic] <name> <width> <height> <seed> <texture count> <water 0|1> <output folder>
// Writes a small outdoor map for the client, as plain files or as packs.
#include "tools/mapmaker/MapMaker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Fails on empty text, on characters left after the number such as "12x", and on a value above
// ulMax, leaving *pulValue unchanged. The minus sign is tested separately because strtoul accepts
// one and negates the result as unsigned, which could turn a negative text into a large valid
// number.
bool ReadNumber(const char* c_szText, unsigned long ulMax, unsigned long* pulValue)
{
    char* pEnd = nullptr;
    const unsigned long ulValue = std::strtoul(c_szText, &pEnd, 10);
    if (!*c_szText || *pEnd || c_szText[0] == '-' || ulValue > ulMax)
        return false;
    *pulValue = ulValue;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    int iArg = 1;
    // The flags are matched by position: --pack first, then --scenic. In the order --scenic --pack
    // the second flag stays among the plain arguments, eight are counted instead of seven, and the
    // usage text appears.
    const bool isPacked = argc > 1 && std::strcmp(argv[1], "--pack") == 0;
    if (isPacked)
        ++iArg;
    const bool isScenic = argc > iArg && std::strcmp(argv[iArg], "--scenic") == 0;
    if (isScenic)
        ++iArg;
    if (argc - iArg != 7)
    {
        std::fprintf(stderr,
                     "usage: mapmaker [--pack] [--scenic] <name> <width 1-8> <height 1-8> <seed> <texture count 1-255> "
                     "<water 0|1> <output folder>\n");
        return 2;
    }

    mapmaker::SMapOptions options;
    options.name = argv[iArg];
    unsigned long aulValues[5] = {};
    // Upper limits in argument order: width, height, seed, texture count, water. A zero passes
    // this loop; CheckOptions judges the filled options before any map is made.
    const unsigned long c_aulMax[5] = {8, 8, 0xFFFFFFFFul, 255, 1};
    for (int i = 0; i < 5; ++i)
        if (!ReadNumber(argv[iArg + 1 + i], c_aulMax[i], &aulValues[i]))
        {
            std::fprintf(stderr, "mapmaker: bad number %s\n", argv[iArg + 1 + i]);
            return 2;
        }
    options.width = unsigned(aulValues[0]);
    options.height = unsigned(aulValues[1]);
    options.seed = uint32_t(aulValues[2]);
    options.textureCount = unsigned(aulValues[3]);
    options.water = aulValues[4] != 0;
    options.scenic = isScenic;

    std::string error;
    if (!mapmaker::CheckOptions(options, &error))
    {
        std::fprintf(stderr, "mapmaker: %s\n", error.c_str());
        return 2;
    }
    const mapmaker::TFileMap files = mapmaker::MakeMapFiles(options);
    const std::string folder = argv[iArg + 6];
    // A failed write exits with 1, while bad arguments exit with 2, so a script can tell them
    // apart.
    const bool isWritten =
        isPacked ? mapmaker::WritePacks(files, options, folder, &error) : mapmaker::WriteFolder(files, folder, &error);
    if (!isWritten)
    {
        std::fprintf(stderr, "mapmaker: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
