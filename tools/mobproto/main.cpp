// mobproto [options] <record list> <mob_proto>: writes the monster table from a text list of records.
#include "tools/common/RecordList.h"
#include "tools/mobproto/MobProto.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace
{
// Returns the exit code for bad arguments, so main can print the text and leave in one statement.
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
    // Handles the one option that belongs to this tool alone; the shared reader is given key, tag
    // and count directly. False covers both an unknown option and a value that is not a number.
    const auto extra = [&options](std::string_view option, const char* c_szValue)
    {
        DWORD dwValue = 0;
        if (option != "--drop-tail" || !recordlist::ParseWord(c_szValue, &dwValue))
            return false;
        options.uDropTail = dwValue;
        return true;
    };
    int i = 0;
    // A nonzero result ends the program: 2 prints the usage first, others are passed on as they
    // are. After success, i is the index of the record list, with the output path behind it.
    if (const int iExit = recordlist::ReadOptions("mobproto", argc, argv, {},
                                                  {&options.key, &options.tag, &options.count}, extra, &i))
        return iExit == 2 ? Usage() : iExit;
    if (argc - i != 2)
        return Usage();
    // The && stops at the first failure, so nothing is built from a list that did not parse, and
    // pError holds the reason of the step that failed.
    return recordlist::WriteTableFile("mobproto", argv[i], argv[i + 1],
                                      [&options](std::string_view text, std::vector<BYTE>* pFile, std::string* pError)
                                      {
                                          std::vector<TMobTable> records;
                                          return mobproto::ParseRecords(text, &records, pError) &&
                                                 mobproto::WriteMobProto(records, options, pFile, pError);
                                      });
}
