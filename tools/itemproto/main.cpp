// itemproto [options] <record list> <item_proto>: writes the item table from a text list of records.
#include "tools/common/RecordList.h"
#include "tools/itemproto/ItemProto.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
// Returns the exit code as well as printing, so main can end with it in one statement wherever the
// command line is wrong.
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
    // Handles the options ReadOptions has no slot for. ParseWord sits inside the conditions, so a
    // number that does not parse falls through to the final false, just as an unknown option does.
    const auto extra = [&options](std::string_view option, const char* c_szValue)
    {
        DWORD dwValue = 0;
        if (option == "--old")
            options.bOldLayout = true;
        else if (option == "--version" && recordlist::ParseWord(c_szValue, &dwValue))
            options.version = dwValue;
        else if (option == "--stride" && recordlist::ParseWord(c_szValue, &dwValue))
            options.stride = dwValue;
        else
            return false;
        return true;
    };
    int i = 0;
    // Zero means carry on, 2 asks for the usage text, and other codes end the program unchanged.
    // Afterwards i is the index of the first argument that is not an option.
    if (const int iExit = recordlist::ReadOptions("itemproto", argc, argv, {"--old"},
                                                  {&options.key, &options.tag, &options.count}, extra, &i))
        return iExit == 2 ? Usage() : iExit;
    if (argc - i != 2)
        return Usage();

    // The && keeps WriteItemProto from running on a half-read list, so pError still holds the
    // parser's reason, with its line number, when a record is bad.
    return recordlist::WriteTableFile("itemproto", argv[i], argv[i + 1],
                                      [&options](std::string_view text, std::vector<BYTE>* pFile, std::string* pError)
                                      {
                                          std::vector<SItemTable> records;
                                          return itemproto::ParseRecords(text, &records, pError) &&
                                                 itemproto::WriteItemProto(records, options, pFile, pError);
                                      });
}
