// Module net: joins the topic lists into one table and adds the constants.
#include "protocol/module/NetModule.h"

#include "foundation/python/PythonModules.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <iterator>
#include <vector>

namespace
{
using Net = CPythonNetworkStream;

// Names and numbers that scripts see as net.NAME. Rows taken from Net follow the stream class when
// its enums change; the SERVER_COMMAND, EMPIRE and DS_SUB_HEADER rows are plain numbers, so a
// change to those values has to be made here by hand.
constexpr SPythonIntConstant c_akConstants[] = {
    {"ERROR_NONE", Net::ERROR_NONE},
    {"ERROR_CONNECT_MARK_SERVER", Net::ERROR_CONNECT_MARK_SERVER},
    {"ERROR_LOAD_MARK", Net::ERROR_LOAD_MARK},
    {"ERROR_MARK_WIDTH", Net::ERROR_MARK_WIDTH},
    {"ERROR_MARK_HEIGHT", Net::ERROR_MARK_HEIGHT},
    {"ERROR_MARK_UPLOAD_NEED_RECONNECT", Net::ERROR_MARK_UPLOAD_NEED_RECONNECT},
    {"ERROR_MARK_CHECK_NEED_RECONNECT", Net::ERROR_MARK_CHECK_NEED_RECONNECT},
    {"PHASE_WINDOW_LOGO", Net::PHASE_WINDOW_LOGO},
    {"PHASE_WINDOW_LOGIN", Net::PHASE_WINDOW_LOGIN},
    {"PHASE_WINDOW_SELECT", Net::PHASE_WINDOW_SELECT},
    {"PHASE_WINDOW_CREATE", Net::PHASE_WINDOW_CREATE},
    {"PHASE_WINDOW_LOAD", Net::PHASE_WINDOW_LOAD},
    {"PHASE_WINDOW_GAME", Net::PHASE_WINDOW_GAME},
    {"PHASE_WINDOW_EMPIRE", Net::PHASE_WINDOW_EMPIRE},
    {"ACCOUNT_CHARACTER_SLOT_ID", Net::ACCOUNT_CHARACTER_SLOT_ID},
    {"ACCOUNT_CHARACTER_SLOT_NAME", Net::ACCOUNT_CHARACTER_SLOT_NAME},
    {"ACCOUNT_CHARACTER_SLOT_RACE", Net::ACCOUNT_CHARACTER_SLOT_RACE},
    {"ACCOUNT_CHARACTER_SLOT_LEVEL", Net::ACCOUNT_CHARACTER_SLOT_LEVEL},
    {"ACCOUNT_CHARACTER_SLOT_STR", Net::ACCOUNT_CHARACTER_SLOT_STR},
    {"ACCOUNT_CHARACTER_SLOT_DEX", Net::ACCOUNT_CHARACTER_SLOT_DEX},
    {"ACCOUNT_CHARACTER_SLOT_HTH", Net::ACCOUNT_CHARACTER_SLOT_HTH},
    {"ACCOUNT_CHARACTER_SLOT_INT", Net::ACCOUNT_CHARACTER_SLOT_INT},
    {"ACCOUNT_CHARACTER_SLOT_PLAYTIME", Net::ACCOUNT_CHARACTER_SLOT_PLAYTIME},
    {"ACCOUNT_CHARACTER_SLOT_FORM", Net::ACCOUNT_CHARACTER_SLOT_FORM},
    {"ACCOUNT_CHARACTER_SLOT_ADDR", Net::ACCOUNT_CHARACTER_SLOT_ADDR},
    {"ACCOUNT_CHARACTER_SLOT_PORT", Net::ACCOUNT_CHARACTER_SLOT_PORT},
    {"ACCOUNT_CHARACTER_SLOT_GUILD_ID", Net::ACCOUNT_CHARACTER_SLOT_GUILD_ID},
    {"ACCOUNT_CHARACTER_SLOT_GUILD_NAME", Net::ACCOUNT_CHARACTER_SLOT_GUILD_NAME},
    {"ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG", Net::ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG},
    {"ACCOUNT_CHARACTER_SLOT_HAIR", Net::ACCOUNT_CHARACTER_SLOT_HAIR},
    {"ACCOUNT_CHARACTER_SLOT_ACCE", Net::ACCOUNT_CHARACTER_SLOT_ACCE},
    {"SERVER_COMMAND_LOG_OUT", 0},
    {"SERVER_COMMAND_RETURN_TO_SELECT_CHARACTER", 1},
    {"SERVER_COMMAND_QUIT", 2},
    {"EMPIRE_A", 1},
    {"EMPIRE_B", 2},
    {"EMPIRE_C", 3},
    {"DS_SUB_HEADER_REFINE_FAIL", 5},
    {"DS_SUB_HEADER_REFINE_FAIL_MAX_REFINE", 6},
    {"DS_SUB_HEADER_REFINE_FAIL_INVALID_MATERIAL", 7},
    {"DS_SUB_HEADER_REFINE_FAIL_NOT_ENOUGH_MONEY", 8},
    {"DS_SUB_HEADER_REFINE_FAIL_NOT_ENOUGH_MATERIAL", 9},
    {"DS_SUB_HEADER_REFINE_FAIL_TOO_MUCH_MATERIAL", 10},
    {"DS_SUB_HEADER_REFINE_SUCCEED", 11},
};
// Stops the build when a row is added or dropped without updating the count: 7 errors, 7 phases,
// 17 slot fields, 3 commands, 3 empires and 7 refine results make 44.
static_assert(std::size(c_akConstants) == 44);

// Holds the joined table for the life of the process. Python keeps pointers to the method rows it
// is given, so the vector must not grow or be freed once the module is registered.
std::vector<PyMethodDef>& MethodTable()
{
    static std::vector<PyMethodDef> s_netModuleMethods;
    return s_netModuleMethods;
}
} // namespace

bool initnet()
{
    std::vector<PyMethodDef>& rkMethods = MethodTable();
    // Filled on the first call only. A repeated call registers the same rows again, without
    // duplicates and without moving them in memory.
    if (rkMethods.empty())
    {
        // The list deduces one element type, so each getter must have the same signature. A new
        // topic needs its getter added here to reach the scripts.
        for (auto fnGet : {netmodule::GetCoreMethods, netmodule::GetChatMethods, netmodule::GetShopMethods,
                           netmodule::GetPartyMethods, netmodule::GetGuildMethods, netmodule::GetQuestMethods,
                           netmodule::GetWorldMethods})
        {
            const std::span<const PyMethodDef> c_kRows = fnGet();
            // Copies the rows, so the topic arrays themselves stay untouched.
            rkMethods.insert(rkMethods.end(), c_kRows.begin(), c_kRows.end());
        }
        // The null name marks the end of the table for Python, which gets no row count. It must
        // come last, since rows after it would not be seen.
        rkMethods.push_back({nullptr, nullptr, 0, nullptr});
    }
    // The address is taken after the last push_back, because growth can move the rows.
    return python::RegisterModule({"net", rkMethods.data(), c_akConstants});
}
