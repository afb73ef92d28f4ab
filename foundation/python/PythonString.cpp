#include "foundation/python/PythonString.h"

#include "foundation/codepage/CodePage.h"
#include "foundation/log/Debug.h"

#include <cstdio>
#include <utility>

namespace
{
// Why the last str read could not be given in the code page; empty when it could or was no str.
std::string s_strEncodeFailure;

bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The codec of the default page, checked against the interpreter once per page. A page Python does not know falls
// back to latin-1, which keeps bytes as they are.
const char* ActiveCodec()
{
    static UINT s_uCheckedPage = 0;
    static std::string s_strCodec;
    const UINT uPage = GetDefaultCodePage();
    if (s_strCodec.empty() || s_uCheckedPage != uPage)
    {
        s_strCodec = python::GetCodecName(uPage);
        if (!PyCodec_KnownEncoding(s_strCodec.c_str()))
        {
            PyErr_Clear();
            TraceError("script text: code page %u has no codec, using latin-1", uPage);
            s_strCodec = "latin-1";
        }
        s_uCheckedPage = uPage;
    }
    return s_strCodec.c_str();
}
// Names the first character of the pending encode error; clears the error.
std::string DescribeEncodeFailure(UINT uPage)
{
    PyObject* poType = nullptr;
    PyObject* poValue = nullptr;
    PyObject* poTraceback = nullptr;
    PyErr_Fetch(&poType, &poValue, &poTraceback);
    PyErr_NormalizeException(&poType, &poValue, &poTraceback);
    char text[128];
    std::snprintf(text, sizeof(text), "the text cannot be encoded in code page %u", uPage);
    std::string reason = text;
    Py_ssize_t start = 0;
    PyObject* poObject = nullptr;
    if (poValue && PyErr_GivenExceptionMatches(poValue, PyExc_UnicodeEncodeError) &&
        PyUnicodeEncodeError_GetStart(poValue, &start) == 0 &&
        (poObject = PyUnicodeEncodeError_GetObject(poValue)) != nullptr && start < PyUnicode_GET_LENGTH(poObject))
    {
        std::snprintf(text, sizeof(text), " (character U+%04X at position %zd)",
                      unsigned(PyUnicode_ReadChar(poObject, start)), start);
        reason += text;
    }
    Py_XDECREF(poObject);
    Py_XDECREF(poType);
    Py_XDECREF(poValue);
    Py_XDECREF(poTraceback);
    PyErr_Clear();
    return reason;
}
} // namespace

namespace python
{
std::string TakeEncodeFailure()
{
    return std::exchange(s_strEncodeFailure, {});
}

void ForgetEncodeFailure()
{
    s_strEncodeFailure.clear();
}

std::string GetCodecName(UINT uCodePage)
{
    if (uCodePage == 65001)
        return "utf-8";
    char name[16];
    std::snprintf(name, sizeof(name), "cp%u", uCodePage);
    return name;
}
} // namespace python

PyObject* Py_BuildCodePageString(std::string_view text)
{
    // ASCII is the same in every page the client runs with.
    if (IsAscii(text))
        return PyUnicode_FromStringAndSize(text.data(), Py_ssize_t(text.size()));
    return PyUnicode_Decode(text.data(), Py_ssize_t(text.size()), ActiveCodec(), "surrogateescape");
}

bool Py_GetCodePageString(PyObject* poString, std::string* pstrOut)
{
    s_strEncodeFailure.clear();
    if (PyBytes_Check(poString))
    {
        pstrOut->assign(PyBytes_AS_STRING(poString), size_t(PyBytes_GET_SIZE(poString)));
        return true;
    }
    if (!PyUnicode_Check(poString))
        return false;
    if (PyUnicode_IS_ASCII(poString))
    {
        Py_ssize_t size = 0;
        const char* c_pData = PyUnicode_AsUTF8AndSize(poString, &size);
        if (!c_pData)
        {
            PyErr_Clear();
            return false;
        }
        pstrOut->assign(c_pData, size_t(size));
        return true;
    }
    PyObject* poBytes = PyUnicode_AsEncodedString(poString, ActiveCodec(), "surrogateescape");
    if (!poBytes)
    {
        s_strEncodeFailure = DescribeEncodeFailure(GetDefaultCodePage());
        return false;
    }
    pstrOut->assign(PyBytes_AS_STRING(poBytes), size_t(PyBytes_GET_SIZE(poBytes)));
    Py_DECREF(poBytes);
    return true;
}
