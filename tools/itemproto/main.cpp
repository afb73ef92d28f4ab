// itemproto [options] <record list> <item_proto>: writes the item table from a text list of records.
#include "foundation/settings/ChosenValues.h"
#include "tools/common/RecordList.h"
#include "tools/itemproto/ItemProto.h"

#include <cstdio>
#include <cstdlib>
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
        else if (option == "--key" && recordlist::ParseKey(c_szValue, &key))
            options.key = key;
        else if (option == "--tag")
            options.tag = c_szValue;
        else if (option == "--version" && recordlist::ParseWord(c_szValue, &dwValue))
            options.version = dwValue;
        else if (option == "--stride" && recordlist::ParseWord(c_szValue, &dwValue))
            options.stride = dwValue;
        else if (option == "--count" && recordlist::ParseWord(c_szValue, &dwValue))
            options.count = dwValue;
        else
            return Usage();
    }
    if (argc - i != 2)
        return Usage();

    return recordlist::WriteTableFile("itemproto", argv[i], argv[i + 1],
                                      [&options](std::string_view text, std::vector<BYTE>* pFile, std::string* pError)
                                      {
                                          std::vector<SItemTable> records;
                                          return itemproto::ParseRecords(text, &records, pError) &&
                                                 itemproto::WriteItemProto(records, options, pFile, pError);
                                      });
}
