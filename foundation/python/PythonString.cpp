#include "foundation/python/PythonString.h"

#include "foundation/codepage/CodePage.h"
#include "foundation/log/Debug.h"

#include <cstdio>

namespace
{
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
} // namespace

namespace python
{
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
        PyErr_Clear();
        return false;
    }
    pstrOut->assign(PyBytes_AS_STRING(poBytes), size_t(PyBytes_GET_SIZE(poBytes)));
    Py_DECREF(poBytes);
    return true;
}
