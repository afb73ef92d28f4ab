#include "app/module/AppModule.h"

#include "foundation/python/PythonModules.h"

#include <vector>

bool initapp()
{
    // The table lives as long as the program: the interpreter keeps pointers into it.
    static std::vector<PyMethodDef> s_methods;
    if (s_methods.empty())
    {
        for (const auto& group : {app_module::LoopMethods(), app_module::FrameMethods(), app_module::CameraMethods(),
                                  app_module::CursorMethods(), app_module::FileMethods(), app_module::LocaleMethods(),
                                  app_module::FeatureMethods()})
            s_methods.insert(s_methods.end(), group.begin(), group.end());
        s_methods.push_back({nullptr, nullptr, 0, nullptr});
    }
    return python::RegisterModule({"app", s_methods.data(), app_module::Constants()});
}
