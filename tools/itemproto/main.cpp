// itemproto [options] <record list> <item_proto>: writes the item table from a text list of records.
#include "foundation/settings/ChosenValues.h"
#include "tools/itemproto/ItemProto.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace
{
int Usage()
{
    std::fprintf(stderr,
                 "usage: itemproto [options] <record list> <item_proto>\n"
                 "  --old             the older layout (\"TIPT\", no version or stride)\n"
                 "  --values <file>   chosen values (\"item.table_key\") as the client's values.cfg holds them\n"
                 "  --key <w0,w1,w2,w3>  encipher with these four words instead\n"
                 "  --tag <ABCD>, --version <n>, --stride <n>, --count <n>  write these header fields instead\n");
    return 2;
}

bool Word(const char* c_szText, DWORD* pdwValue)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(c_szText, &end, 0);
    if (!*c_szText || *end || value > 0xFFFFFFFFull)
        return false;
    *pdwValue = DWORD(value);
    return true;
}

bool Key(std::string_view text, std::array<DWORD, 4>* pKey)
{
    for (size_t i = 0; i < 4; ++i)
    {
        const size_t comma = text.find(',');
        if ((i < 3) == (comma == std::string_view::npos))
            return false;
        if (!Word(std::string(text.substr(0, comma)).c_str(), &(*pKey)[i]))
            return false;
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    itemproto::SOptions options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i)
    {
        const std::string_view option = argv[i];
        if (option == "--old")
        {
            options.bOldLayout = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const char* c_szValue = argv[++i];
        DWORD dwValue = 0;
        std::array<DWORD, 4> key{};
        if (option == "--values")
        {
            if (!chosen::LoadValuesFile(c_szValue))
            {
                std::fprintf(stderr, "itemproto: cannot read %s\n", c_szValue);
                return 1;
            }
        }
        else if (option == "--key" && Key(c_szValue, &key))
            options.key = key;
        else if (option == "--tag")
            options.tag = c_szValue;
        else if (option == "--version" && Word(c_szValue, &dwValue))
            options.version = dwValue;
        else if (option == "--stride" && Word(c_szValue, &dwValue))
            options.stride = dwValue;
        else if (option == "--count" && Word(c_szValue, &dwValue))
            options.count = dwValue;
        else
            return Usage();
    }
    if (argc - i != 2)
        return Usage();

    std::ifstream in(argv[i], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "itemproto: cannot read %s\n", argv[i]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<SItemTable> records;
    std::vector<BYTE> file;
    std::string error;
    if (!itemproto::ParseRecords(text, &records, &error) || !itemproto::WriteItemProto(records, options, &file, &error))
    {
        std::fprintf(stderr, "itemproto: %s: %s\n", argv[i], error.c_str());
        return 1;
    }
    std::ofstream out(argv[i + 1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out)
    {
        std::fprintf(stderr, "itemproto: cannot write %s\n", argv[i + 1]);
        return 1;
    }
    return 0;
}
