#pragma once
// The bridge between the engine's text (bytes in the default code page) and the scripts' str. Both directions use
// Python's own codec of that page with the surrogateescape handler, so every byte survives a round trip, even bytes
// the page does not map. Raw data crosses as bytes and never goes through here.
#include "foundation/python/PythonApi.h"
#include "platform/Types.h"

#include <string>
#include <string_view>

namespace python
{
// Python's codec name for a page ("cp949", "utf-8" for 65001).
std::string GetCodecName(UINT uCodePage);
// Why the last Py_GetCodePageString refused a str it could not encode (empty otherwise), taken once; the argument
// readers forget it as they read the next argument.
std::string TakeEncodeFailure();
void ForgetEncodeFailure();
} // namespace python

// A new str of the text. Null, with the error set, only when the interpreter cannot build it.
PyObject* Py_BuildCodePageString(std::string_view text);
// The bytes of a str in the default code page, or of a bytes object as they are. False, with nothing pending, for
// any other object or for a character the page cannot encode.
bool Py_GetCodePageString(PyObject* poString, std::string* pstrOut);
