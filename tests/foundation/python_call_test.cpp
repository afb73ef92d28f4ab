/*
 * Checks the calls from C++ into script methods: how a result comes back, what counts as a failure
 * and who releases the argument tuple. The fixture runs a script that defines one handler object
 * and points sys.stderr at dbg.RegisterExceptionString, so a printed traceback is gathered in the
 * sender. The tests call methods on that handler and look at the return value, the sender's list
 * of sent texts and the reference counts. A call takes over the tuple it is given, which is why
 * Py_BuildValue can be passed straight in.
 */
#include "tests/foundation/PythonFixture.h"

#include <cstdio>

using python::PyObjectPtr;

namespace
{
class PythonCallTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        PythonTest::SetUp();
        // RESULT is one lasting object that Keep returns each time, so a leaked result shows in
        // its reference count. OnInstance is set on the instance, so Python binds no self and it
        // takes just its one argument.
        ASSERT_TRUE(launcher.RunLine(R"(import sys, dbg
class Stream:
    def write(self, text):
        dbg.RegisterExceptionString(text)
    def flush(self):
        pass
sys.stderr = Stream()
RESULT = object()
class Handler:
    notCallable = 5
    def Empty(self):
        pass
    def Add(self, a, b):
        return a + b
    def Raise(self):
        raise ValueError('handler failed')
    def Give(self, value):
        return value
    def Keep(self, value):
        return RESULT
    def Count(self, *args):
        return len(args)
handler = Handler()
handler.OnInstance = lambda a: a * 2
)"));
        // PyDict_GetItemString returns a borrowed reference. The main dictionary keeps the handler
        // alive, so the fixture does not release it.
        m_poHandler = PyDict_GetItemString(launcher.GetMainDictionary(), "handler");
        ASSERT_NE(m_poHandler, nullptr);
        SetExceptionSender(&sender);
    }

    PyObject* m_poHandler = nullptr;
    testsupport::CountingSender sender;
};
} // namespace

TEST_F(PythonCallTest, CallsReturnTheResult)
{
    PyObject* poRet = nullptr;
    // The caller owns the result stored in poRet and must release it; the tuple is no longer the
    // caller's.
    ASSERT_TRUE(PyCallAttribute(m_poHandler, "Add", Py_BuildValue("(ii)", 2, 3), &poRet));
    EXPECT_EQ(PyLong_AsLong(poRet), 5);
    Py_DECREF(poRet);

    PyObjectPtr name(PyUnicode_FromString("Add"));
    ASSERT_TRUE(PyCallAttributeObject(m_poHandler, name.get(), Py_BuildValue("(ii)", 4, 3), &poRet));
    EXPECT_EQ(PyLong_AsLong(poRet), 7);
    Py_DECREF(poRet);
    EXPECT_TRUE(PyCallMethodObject(m_poHandler, name.get(), Py_BuildValue("(ii)", 1, 1)));
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(PythonCallTest, EveryKindOfHandlerAndName)
{
    int lValue = 0;
    // A function kept on the instance rather than the class.
    EXPECT_TRUE(PyCallMethodGetLong(m_poHandler, "OnInstance", Py_BuildValue("(i)", 21), &lValue));
    EXPECT_EQ(lValue, 42);
    // More arguments than fit the call's small stack.
    EXPECT_TRUE(PyCallMethodGetLong(m_poHandler, "Count",
                                    Py_BuildValue("(iiiiiiiiiii)", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), &lValue));
    EXPECT_EQ(lValue, 11);
    // One buffer holding different names in turn.
    char szName[16] = "Count";
    EXPECT_TRUE(PyCallMethodGetLong(m_poHandler, szName, Py_BuildValue("(ii)", 1, 2), &lValue));
    EXPECT_EQ(lValue, 2);
    // The buffer's address stays the same while its text changes, so a lookup remembered by
    // address alone would call Count again.
    std::snprintf(szName, sizeof(szName), "Add");
    EXPECT_TRUE(PyCallMethodGetLong(m_poHandler, szName, Py_BuildValue("(ii)", 1, 2), &lValue));
    EXPECT_EQ(lValue, 3);
    // AddX begins with Add, so a match on the first letters alone would wrongly succeed.
    std::snprintf(szName, sizeof(szName), "AddX");
    EXPECT_FALSE(PyCallMethodGetLong(m_poHandler, szName, Py_BuildValue("(ii)", 1, 2), &lValue));
    // A module function reached through its module.
    PyObjectPtr math(PyImport_ImportModule("math"));
    EXPECT_TRUE(PyCallMethodGetLong(math.get(), "gcd", Py_BuildValue("(ii)", 12, 18), &lValue));
    EXPECT_EQ(lValue, 6);
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(PythonCallTest, MissingOrUncallableHandlerIsNoError)
{
    PyObject* poArgs = Py_BuildValue("(i)", 123456);
    // The extra reference keeps the tuple alive for the test to look at: the count is 2 before the
    // call and 1 after it.
    Py_INCREF(poArgs);
    const Py_ssize_t before = Py_REFCNT(poArgs);
    EXPECT_FALSE(PyCallMethod(m_poHandler, "NoSuchHandler", poArgs));
    EXPECT_EQ(Py_REFCNT(poArgs), before - 1);
    EXPECT_FALSE(PyErr_Occurred());

    Py_INCREF(poArgs);
    EXPECT_FALSE(PyCallMethod(m_poHandler, "notCallable", poArgs));
    EXPECT_EQ(Py_REFCNT(poArgs), before - 1);

    // A null object only releases the tuple.
    Py_INCREF(poArgs);
    EXPECT_FALSE(PyCallMethod(nullptr, "Empty", poArgs));
    EXPECT_EQ(Py_REFCNT(poArgs), before - 1);
    Py_DECREF(poArgs);

    EXPECT_TRUE(sender.sent.empty());
    EXPECT_FALSE(PyErr_Occurred());
}

TEST_F(PythonCallTest, RaisingHandlerReachesTheSenderOnce)
{
    // Text gathered earlier must not be mixed into the report of the next error.
    sender.RegisterExceptionString("stale text");
    EXPECT_FALSE(PyCallMethod(m_poHandler, "Raise", Py_BuildValue("()")));
    EXPECT_FALSE(PyErr_Occurred());
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].find("stale text"), std::string::npos);
    EXPECT_NE(sender.sent[0].find("Traceback"), std::string::npos);
    EXPECT_NE(sender.sent[0].find("ValueError: handler failed"), std::string::npos);

    // Without a sender the error is only printed.
    SetExceptionSender(nullptr);
    EXPECT_FALSE(PyCallMethod(m_poHandler, "Raise", Py_BuildValue("()")));
    EXPECT_FALSE(PyErr_Occurred());
    EXPECT_EQ(sender.sent.size(), 1u);
}

TEST_F(PythonCallTest, WrongArgumentCountIsAFailedCall)
{
    // Add needs two arguments besides self, so Python raises a TypeError, which is reported like
    // an error from the handler's own code.
    EXPECT_FALSE(PyCallMethod(m_poHandler, "Add", Py_BuildValue("(i)", 1)));
    EXPECT_EQ(sender.sent.size(), 1u);
    // A call tuple the builder could not make.
    EXPECT_FALSE(PyCallMethod(m_poHandler, "Empty", Py_BuildValue("(s)", "\xC7\xD1")));
    // The s format takes UTF-8 only and C7 D1 is not valid UTF-8, so the tuple is null with an
    // error pending. The call reports that error and clears it.
    EXPECT_EQ(sender.sent.size(), 2u);
    EXPECT_FALSE(PyErr_Occurred());
}

TEST_F(PythonCallTest, ResultReaders)
{
    // One Python expression and what the two readers make of it. lValue counts only when isLong is
    // true.
    struct SCase
    {
        const char* c_szValue;
        bool isLong;
        int lValue;
        bool bValue;
    };
    // The boolean reader judges numbers by value and takes the rest as true: 0 and 0.0 give false,
    // but None and the empty string give true, unlike Python's own truth test. The integer reader
    // refuses floats, text and 2**40, which does not fit an int.
    const SCase cases[] = {
        {"None", false, 0, true}, {"0", true, 0, false},    {"-7", true, -7, true},
        {"True", true, 1, true},  {"0.0", false, 0, false}, {"0.5", false, 0, true},
        {"'x'", false, 0, true},  {"''", false, 0, true},   {"2**40", false, 0, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szValue);
        PyObjectPtr value(Eval(c.c_szValue));
        int lValue = -99;
        EXPECT_EQ(PyCallMethodGetLong(m_poHandler, "Give", Py_BuildValue("(O)", value.get()), &lValue), c.isLong);
        if (c.isLong)
        {
            EXPECT_EQ(lValue, c.lValue);
        }
        // Starting from the opposite value proves that the reader wrote its answer.
        bool bValue = !c.bValue;
        EXPECT_TRUE(PyCallMethodGetBoolean(m_poHandler, "Give", Py_BuildValue("(O)", value.get()), &bValue));
        EXPECT_EQ(bValue, c.bValue);
        EXPECT_FALSE(PyErr_Occurred());
    }
    bool bValue = false;
    EXPECT_FALSE(PyCallMethodGetBoolean(m_poHandler, "Raise", Py_BuildValue("()"), &bValue));
    int lValue = 0;
    EXPECT_FALSE(PyCallMethodGetLong(m_poHandler, "Missing", Py_BuildValue("()"), &lValue));
}

TEST_F(PythonCallTest, ReferenceCountsStayBalanced)
{
    PyObjectPtr argument(PyUnicode_FromString("argument"));
    PyObjectPtr result(Eval("RESULT"));
    // The first error leaves its traceback in sys.last_traceback, which holds the handler.
    PyCallMethod(m_poHandler, "Raise", Py_BuildValue("()"));
    // Counted after that first error, so that the references it leaves behind are part of the
    // baseline.
    const Py_ssize_t handlerBefore = Py_REFCNT(m_poHandler);
    const Py_ssize_t argumentBefore = Py_REFCNT(argument.get());
    const Py_ssize_t resultBefore = Py_REFCNT(result.get());
    // Each round covers a dropped result, a result read as a boolean, a missing method and a
    // raised error. One reference lost or kept per round would shift a count by 10000.
    for (int i = 0; i < 10000; ++i)
    {
        ASSERT_TRUE(PyCallMethod(m_poHandler, "Keep", Py_BuildValue("(O)", argument.get())));
        bool bValue = false;
        ASSERT_TRUE(PyCallMethodGetBoolean(m_poHandler, "Keep", Py_BuildValue("(O)", argument.get()), &bValue));
        PyCallMethod(m_poHandler, "Missing", Py_BuildValue("(O)", argument.get()));
        PyCallMethod(m_poHandler, "Raise", Py_BuildValue("()"));
    }
    EXPECT_EQ(Py_REFCNT(m_poHandler), handlerBefore);
    EXPECT_EQ(Py_REFCNT(argument.get()), argumentBefore);
    EXPECT_EQ(Py_REFCNT(result.get()), resultBefore);
    // One error before the loop and one in each of the 10000 rounds; the missing method sends
    // nothing.
    EXPECT_EQ(sender.sent.size(), 10001u);
}
