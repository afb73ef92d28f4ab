// Module net: joins the topic lists into one table and adds the constants.
#include "protocol/module/NetModule.h"

#include "foundation/python/PythonModules.h"
#include "protocol/module/NetModuleRows.h"

#include <vector>

namespace
{
std::vector<PyMethodDef>& MethodTable()
{
    static std::vector<PyMethodDef> s_methods;
    return s_methods;
}
} // namespace

bool initnet()
{
    std::vector<PyMethodDef>& rkMethods = MethodTable();
    if (rkMethods.empty())
    {
        for (auto fnGet : {netmodule::GetCoreMethods, netmodule::GetChatMethods, netmodule::GetShopMethods,
                           netmodule::GetPartyMethods, netmodule::GetGuildMethods, netmodule::GetQuestMethods,
                           netmodule::GetWorldMethods})
        {
            const std::span<const PyMethodDef> c_kRows = fnGet();
            rkMethods.insert(rkMethods.end(), c_kRows.begin(), c_kRows.end());
        }
        rkMethods.push_back({nullptr, nullptr, 0, nullptr});
    }
    return python::RegisterModule({"net", rkMethods.data()});
}
