#pragma once
// A running interpreter with the foundation's modules and a pack manager, message boxes captured, errors logged
// into the test's own folder.
#include "foundation/codepage/CodePage.h"
#include "foundation/log/Debug.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/python/FoundationModules.h"
#include "foundation/python/PythonExceptionSender.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "platform/MessageBox.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace testsupport
{
struct SBox
{
    std::string caption;
    std::string text;
};

class CountingSender : public IPythonExceptionSender
{
public:
    void Send() override { sent.push_back(m_strExceptionString); }
    std::vector<std::string> sent;
};

// Expressions evaluated in a launcher's main module, for tests that run their own interpreter.
class ScriptEval
{
public:
    explicit ScriptEval(CPythonLauncher& rLauncher) : m_rLauncher(rLauncher) {}

    // A new reference to the value of the expression in the main module; fails the test on an error.
    PyObject* Eval(const char* c_szExpression)
    {
        PyObject* po = PyRun_String(c_szExpression, Py_eval_input, m_rLauncher.GetMainDictionary(),
                                    m_rLauncher.GetMainDictionary());
        if (!po)
        {
            PyErr_Print();
            ADD_FAILURE() << "cannot evaluate " << c_szExpression;
        }
        return po;
    }
    long EvalLong(const char* c_szExpression)
    {
        python::PyObjectPtr po(Eval(c_szExpression));
        return po ? PyLong_AsLong(po.get()) : -12345;
    }
    std::string EvalText(const char* c_szExpression)
    {
        python::PyObjectPtr po(Eval(c_szExpression));
        std::string text;
        if (po)
        {
            EXPECT_TRUE(Py_GetCodePageString(po.get(), &text));
        }
        return text;
    }
    // The text of what the expression raises; "no error" when it raises nothing.
    std::string ErrorText(const char* c_szExpression)
    {
        python::PyObjectPtr po(PyRun_String(c_szExpression, Py_eval_input, m_rLauncher.GetMainDictionary(),
                                            m_rLauncher.GetMainDictionary()));
        if (po)
            return "no error";
        PyObject *poType = nullptr, *poValue = nullptr, *poTrace = nullptr;
        PyErr_Fetch(&poType, &poValue, &poTrace);
        python::PyObjectPtr type(poType), value(poValue), trace(poTrace);
        python::PyObjectPtr str(value ? PyObject_Str(value.get()) : nullptr);
        std::string text;
        if (str)
            Py_GetCodePageString(str.get(), &text);
        return text;
    }
    // Each call returns None and leaves nothing pending.
    void ExpectNone(std::initializer_list<const char*> calls)
    {
        for (const char* c_szCall : calls)
        {
            SCOPED_TRACE(c_szCall);
            python::PyObjectPtr result(Eval(c_szCall));
            EXPECT_EQ(result.get(), Py_None);
            EXPECT_FALSE(PyErr_Occurred());
        }
    }

    // "Type: text" of what the expression raises; "no error" when it raises nothing.
    std::string ErrorOf(const char* c_szExpression)
    {
        python::PyObjectPtr result(PyRun_String(c_szExpression, Py_eval_input, m_rLauncher.GetMainDictionary(),
                                                m_rLauncher.GetMainDictionary()));
        if (result)
            return "no error";
        PyObject *poType = nullptr, *poValue = nullptr, *poTrace = nullptr;
        PyErr_Fetch(&poType, &poValue, &poTrace);
        python::PyObjectPtr type(poType), value(poValue), trace(poTrace);
        python::PyObjectPtr text(value ? PyObject_Str(value.get()) : nullptr);
        std::string strText;
        if (text)
            Py_GetCodePageString(text.get(), &strText);
        return std::string(reinterpret_cast<PyTypeObject*>(poType)->tp_name) + ": " + strText;
    }

private:
    CPythonLauncher& m_rLauncher;
};

class PythonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SetMessageBoxSink(
            [this](std::string_view c, std::string_view t, UINT) {
                boxes.push_back({std::string(c), std::string(t)});
            });
        struct SInit
        {
            const char* c_szName;
            bool (*fnInit)();
        };
        for (const SInit& c_rkInit : {SInit{"pack", initpack}, SInit{"dbg", initdbg}, SInit{"profiler", initprofiler}})
            if (!python::IsModuleRegistered(c_rkInit.c_szName))
                c_rkInit.fnInit();
        ASSERT_TRUE(launcher.Create("vesk.python"));
        python::InitializeModules();
    }
    void TearDown() override
    {
        SetExceptionSender(nullptr);
        launcher.Clear();
        SetDefaultCodePage(949);
        platform::SetMessageBoxSink({});
    }

    // A new reference to the value of the expression in the main module; fails the test on an error.
    PyObject* Eval(const char* c_szExpression) { return ScriptEval(launcher).Eval(c_szExpression); }
    long EvalLong(const char* c_szExpression) { return ScriptEval(launcher).EvalLong(c_szExpression); }
    std::string EvalText(const char* c_szExpression) { return ScriptEval(launcher).EvalText(c_szExpression); }
    // Each call returns None and leaves nothing pending.
    void ExpectNone(std::initializer_list<const char*> calls) { ScriptEval(launcher).ExpectNone(calls); }
    // The text of what the expression raises; "no error" when it raises nothing.
    std::string Error(const char* c_szExpression) { return ScriptEval(launcher).ErrorText(c_szExpression); }
    std::string ErrorLog() { return syserr.Text(); }

    TempDir dir;
    SyserrCapture syserr;
    CLZO lzo;
    CVeskPackManager packManager; // disk first
    CPythonLauncher launcher;
    std::vector<SBox> boxes;
};
} // namespace testsupport
