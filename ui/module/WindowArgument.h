#pragma once
// Reading a window handle from a script argument tuple.
#include "foundation/python/PythonApi.h"

namespace UI
{
class CWindow;
}

// False, with nothing pending, when the item is missing, not an integer, 0, or names no live window (never issued
// or already destroyed).
bool GetWindowArgument(PyObject* poArgs, int pos, UI::CWindow** ppWindow);
