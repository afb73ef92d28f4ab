// packmaker <list file> <source folder> <output base>: builds a pack from the files a list names.
#include "tools/packmaker/PackList.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// Returns 2 for a wrong number of arguments, 1 when the list cannot be read or the pack cannot be
// built, and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: packmaker <list file> <source folder> <output base>\n"
                             "writes <output base>.vix and .vpk (and .keys, .sdb, .packkey when needed)\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "packmaker: cannot read %s\n", argv[1]);
        return 1;
    }
    // The braces matter: with parentheses this line would declare a function instead of reading
    // the file into a string.
    const std::string list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    if (!packmaker::BuildPackFromList(list, argv[2], argv[3], &error))
    {
        std::fprintf(stderr, "packmaker: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
