#include "ui/widget/WidgetScript.h"

#include "foundation/python/PythonUtils.h"

namespace UI
{
void CallHandlerMethod(const CWindowHandler& c_rkHandler, const char* c_szMethod)
{
    python::PyObjectPtr poHandler(c_rkHandler.GetObject());
    if (!poHandler)
        return;
    if (PyObject* poArgs = GetEmptyArgumentTuple())
        PyCallMethod(poHandler.get(), c_szMethod, poArgs);
}
} // namespace UI
