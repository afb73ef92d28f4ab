#pragma once
// Module wndMgr: the hyperlink under the cursor.
#include "foundation/python/PythonApi.h"

PyObject* wndMgrGetHyperlink(PyObject* poSelf, PyObject* poArgs);
