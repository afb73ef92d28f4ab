// mobproto [options] <record list> <mob_proto>: writes the monster table from a text list of records.
#include "foundation/settings/ChosenValues.h"
#include "tools/common/RecordList.h"
#include "tools/mobproto/MobProto.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: mobproto [options] <record list> <mob_proto>\n"
                         "  --values <file>   chosen values (\"mob.table_key\") as the client's values.cfg holds them\n"
                         "  --key <w0,w1,w2,w3>  encipher with these four words instead\n"
                         "  --tag <ABCD>, --count <n>  write these header fields instead\n"
                         "  --drop-tail <n>   cut n bytes from the end of the records\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    mobproto::SOptions options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i)
    {
        const std::string_view option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* c_szValue = argv[++i];
        DWORD dwValue = 0;
        std::array<DWORD, 4> key{};
        if (option == "--values")
        {
            if (!chosen::LoadValuesFile(c_szValue))
            {
                std::fprintf(stderr, "mobproto: cannot read %s\n", c_szValue);
                return 1;
            }
        }
        else if (option == "--key" && recordlist::ParseKey(c_szValue, &key))
            options.key = key;
        else if (option == "--tag")
            options.tag = c_szValue;
        else if (option == "--count" && recordlist::ParseWord(c_szValue, &dwValue))
            options.count = dwValue;
        else if (option == "--drop-tail" && recordlist::ParseWord(c_szValue, &dwValue))
            options.uDropTail = dwValue;
        else
            return Usage();
    }
    if (argc - i != 2)
        return Usage();
    return recordlist::WriteTableFile("mobproto", argv[i], argv[i + 1],
                                      [&options](std::string_view text, std::vector<BYTE>* pFile, std::string* pError)
                                      {
                                          std::vector<TMobTable> records;
                                          return mobproto::ParseRecords(text, &records, pError) &&
                                                 mobproto::WriteMobProto(records, options, pFile, pError);
                                      });
}
