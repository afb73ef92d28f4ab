#pragma once
// How the rows of module chr read arguments: most answer a bad argument with None and no error.
#include "foundation/python/PythonUtils.h"

#include <cmath>

namespace chrrows
{
// None, with any script error cleared.
inline PyObject* NoneForBadArgument()
{
    return Py_BuildException();
}

// A float that is a number: angles, times and colours that are infinite or NaN count as bad arguments.
inline bool GetFiniteFloat(PyObject* poArgs, int iPos, float* pfValue)
{
    float fValue = 0.0f;
    if (!PyTuple_GetFloat(poArgs, iPos, &fValue) || !std::isfinite(fValue))
        return false;
    *pfValue = fValue;
    return true;
}
} // namespace chrrows
