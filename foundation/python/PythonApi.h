#pragma once
// The embedded interpreter's interface, always with Py_ssize_t lengths.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
