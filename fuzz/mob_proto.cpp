// A monster table from outside. Odd first byte: the rest is the whole file. Even: the rest is what the block decodes
// to (a record count, then record bytes), wrapped in a well-formed file, so the records themselves get fuzzed past
// the cipher. Every lookup must then answer from what was filed.
#include "features/nonplayer/PythonNonPlayer.h"
#include "foundation/settings/MobValues.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/TableFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::array<DWORD, 4> s_key = chosen::GetMobTableKey();
    if (size < 1)
        return 0;

    std::vector<BYTE> file;
    if (data[0] & 1)
        file.assign(data + 1, data + size);
    else if (size < 5 || !fuzzsupport::MakeTableFile(
                             "TMPT", DWORD(data[1]) | DWORD(data[2]) << 8 | DWORD(data[3]) << 16 | DWORD(data[4]) << 24,
                             data + 5, size - 5, s_key, &file))
        return 0;

    CPythonNonPlayer nonPlayer;
    if (!nonPlayer.ReadNonPlayerData("mob_proto", file))
        return 0;
    for (DWORD dwVnum = 0; dwVnum < 4; ++dwVnum)
    {
        const TMobTable* c_pTable = nonPlayer.GetTable(dwVnum);
        if (c_pTable && c_pTable->GetVnum() != dwVnum)
            __builtin_trap();
        volatile size_t uLength = nonPlayer.GetMonsterName(dwVnum).size() + nonPlayer.GetMonsterColor(dwVnum) +
                                  nonPlayer.GetMonsterLevel(dwVnum) + nonPlayer.GetEventType(dwVnum);
        (void)uLength;
        const char* c_szName = nullptr;
        if (nonPlayer.GetName(dwVnum, &c_szName) && std::strlen(c_szName) >= mobtable::MOB_NAME_FIELD_SIZE + 1)
            __builtin_trap();
    }
    return 0;
}
