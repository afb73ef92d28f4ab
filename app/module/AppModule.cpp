#include "app/module/AppModule.h"

#include "foundation/python/PythonModules.h"

#include <vector>

bool initapp()
{
    // The table lives as long as the program: the interpreter keeps pointers into it.
    static std::vector<PyMethodDef> s_methods;
    if (s_methods.empty())
    {
        for (const auto& group : {app_module::LoopMethods()})
            s_methods.insert(s_methods.end(), group.begin(), group.end());
        s_methods.push_back({nullptr, nullptr, 0, nullptr});
    }
    return python::RegisterModule({"app", s_methods.data()});
}
