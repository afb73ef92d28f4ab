// modelmaker <description> <output> [<animation>]: writes a model file from a text description; with an animation
// name, a motion file of that animation alone.
// modelmaker info <file>: prints what a model file holds, or why the client refuses it.
#include "tools/modelmaker/ModelDescription.h"
#include "tools/modelmaker/ModelInfo.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
bool ReadAll(const char* c_szPath, std::string* pstrBytes)
{
    std::ifstream in(c_szPath, std::ios::binary);
    if (!in)
        return false;
    pstrBytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
} // namespace

int main(int argc, char** argv)
{
    const bool bInfo = argc == 3 && std::string(argv[1]) == "info";
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: modelmaker <description> <output> [<animation>]\n"
                             "       modelmaker info <model file>\n");
        return 2;
    }
    const char* c_szInput = bInfo ? argv[2] : argv[1];
    std::string bytes;
    if (!ReadAll(c_szInput, &bytes))
    {
        std::fprintf(stderr, "modelmaker: cannot read %s\n", c_szInput);
        return 1;
    }
    if (bInfo)
    {
        std::string text;
        const bool bOk = modelmaker::DescribeModelFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), &text);
        std::fprintf(bOk ? stdout : stderr, bOk ? "%s" : "modelmaker: %s\n", text.c_str());
        return bOk ? 0 : 1;
    }
    std::vector<uint8_t> model;
    std::string error;
    if (!modelmaker::BuildModelFile(bytes, &model, &error, argc == 4 ? argv[3] : ""))
    {
        std::fprintf(stderr, "modelmaker: %s: %s\n", c_szInput, error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(model.data()), std::streamsize(model.size()));
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "modelmaker: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
