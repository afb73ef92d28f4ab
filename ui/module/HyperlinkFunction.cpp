#include "ui/module/HyperlinkFunction.h"

#include "foundation/python/PythonString.h"
#include "graphics/text/GraphicTextInstance.h"

#include <string_view>

// The text of the hyperlink the last text drawing found under the cursor, at most 1,023 bytes; empty without one.
PyObject* wndMgrGetHyperlink(PyObject* poSelf, PyObject* poArgs)
{
    char szHyperlink[1024];
    const int iLength = CGraphicTextInstance::GetHyperlink(szHyperlink, int(sizeof(szHyperlink)) - 1);
    return Py_BuildCodePageString(std::string_view(szHyperlink, iLength > 0 ? size_t(iLength) : 0));
}
