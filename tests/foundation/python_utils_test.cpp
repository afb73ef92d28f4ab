/*
 * Checks the helpers between Python objects and C++ values: readers for one item of an argument
 * tuple, builders for results and errors, and conversions between str and the bytes of the active
 * code page. A reader returns false for a bad index, a wrong type or a number out of its range and
 * leaves no Python error pending; Py_BadArgument is what then raises the TypeError. Bytes the code
 * page does not map are carried inside the str, so they come back unchanged.
 */
#include "tests/foundation/PythonFixture.h"

#include "foundation/codepage/CodePage.h"

#include <cmath>

using python::PyObjectPtr;
using testsupport::PythonTest;

namespace
{
// Names the reader a table row goes through, so that one table can drive them all by way of Read.
enum class EReader
{
    Integer,
    Dword,
    Byte,
    Short,
    Boolean,
    Float,
    String,
};

// One read: c_szTuple is evaluated as a Python expression and pos is the item asked for.
struct SReadCase
{
    const char* c_szTuple;
    int pos;
    EReader reader;
    bool isOk;
    // A double holds each int and DWORD exactly, so one field serves the numeric readers.
    double expected; // the number read, for the numeric readers
};

// Calls the reader the row names and widens the number to double, so the table needs one kind of
// expected value. The number is stored even when the read failed and then means nothing. The text
// reader writes only pText.
bool Read(PyObject* poArgs, const SReadCase& c, double* pValue, std::string* pText)
{
    switch (c.reader)
    {
    case EReader::Integer:
    {
        int v = 0;
        const bool ok = PyTuple_GetInteger(poArgs, c.pos, &v);
        *pValue = v;
        return ok;
    }
    case EReader::Dword:
    {
        // The variable's type picks the reading: the same item can give another number here than
        // it does for an int.
        DWORD v = 0;
        const bool ok = PyTuple_GetInteger(poArgs, c.pos, &v);
        *pValue = v;
        return ok;
    }
    case EReader::Byte:
    {
        BYTE v = 0;
        const bool ok = PyTuple_GetByte(poArgs, c.pos, &v);
        *pValue = v;
        return ok;
    }
    case EReader::Short:
    {
        short v = 0;
        const bool ok = PyTuple_GetShort(poArgs, c.pos, &v);
        *pValue = v;
        return ok;
    }
    case EReader::Boolean:
    {
        bool v = false;
        const bool ok = PyTuple_GetBoolean(poArgs, c.pos, &v);
        *pValue = v;
        return ok;
    }
    case EReader::Float:
    {
        float v = 0;
        const bool ok = PyTuple_GetFloat(poArgs, c.pos, &v);
        *pValue = v;
        return ok;
    }
    case EReader::String:
        return PyTuple_GetString(poArgs, c.pos, pText);
    }
    return false;
}
} // namespace

TEST_F(PythonTest, ArgumentReaders)
{
    // A 32-bit reader takes what fits either a signed or an unsigned 32-bit number: 0xFF000000 is
    // 4278190080 as a DWORD and 4278190080 - 4294967296 = -16777216 as an int, while 2**32 and
    // -2**31 - 1 are refused. Byte and short keep the low bits: 0x1FF gives 0xFF, and 0x18001
    // gives 0x8001, which is 32769 - 65536 = -32767. True reads as 1, but 1.5 and '12' are no
    // integers.
    const SReadCase cases[] = {
        {"(1, 2)", 2, EReader::Integer, false, 0},
        {"(1, 2)", -1, EReader::Integer, false, 0},
        {"()", 0, EReader::Float, false, 0},
        {"(7, -3)", 1, EReader::Integer, true, -3},
        {"(1.5,)", 0, EReader::Integer, false, 0},
        {"('12',)", 0, EReader::Integer, false, 0},
        {"(None,)", 0, EReader::Integer, false, 0},
        {"(True,)", 0, EReader::Integer, true, 1},
        {"(2**31 - 1,)", 0, EReader::Integer, true, 2147483647},
        {"(-2**31,)", 0, EReader::Integer, true, -2147483648.0},
        {"(0xFF000000,)", 0, EReader::Integer, true, -16777216},
        {"(0xFF000000,)", 0, EReader::Dword, true, 4278190080.0},
        {"(2**32,)", 0, EReader::Integer, false, 0},
        {"(2**100,)", 0, EReader::Integer, false, 0},
        {"(-2**31 - 1,)", 0, EReader::Dword, false, 0},
        {"(0x1FF,)", 0, EReader::Byte, true, 0xFF},
        {"(0x18001,)", 0, EReader::Short, true, -32767},
        {"(0,)", 0, EReader::Boolean, true, 0},
        {"(-5,)", 0, EReader::Boolean, true, 1},
        {"('x',)", 0, EReader::Boolean, false, 0},
        {"(3,)", 0, EReader::Float, true, 3},
        {"(0.25,)", 0, EReader::Float, true, 0.25},
        {"(10**400,)", 0, EReader::Float, false, 0},
        {"('0.5',)", 0, EReader::Float, false, 0},
        {"(5,)", 0, EReader::String, false, 0},
        {"(None,)", 0, EReader::String, false, 0},
    };
    for (const SReadCase& c : cases)
    {
        SCOPED_TRACE(c.c_szTuple + std::string(" item ") + std::to_string(c.pos));
        PyObjectPtr args(Eval(c.c_szTuple));
        ASSERT_TRUE(args);
        double value = -99;
        std::string text;
        EXPECT_EQ(Read(args.get(), c, &value, &text), c.isOk);
        if (c.isOk && c.reader != EReader::String)
        {
            EXPECT_EQ(value, c.expected);
        }
        // Some of these reads raise an error inside Python, such as 10**400, which is too large
        // for a double. The reader has to clear it before returning false.
        EXPECT_FALSE(PyErr_Occurred());
    }
}

TEST_F(PythonTest, StringAndObjectReaders)
{
    PyObjectPtr args(Eval("('name', b'\\x80raw', '\\xc6', 'caf\\xe9')"));
    std::string text;
    EXPECT_TRUE(PyTuple_GetString(args.get(), 0, &text));
    EXPECT_EQ(text, "name");
    // A bytes item is taken as it is, while a str item is encoded in the code page.
    EXPECT_TRUE(PyTuple_GetString(args.get(), 1, &text));
    EXPECT_EQ(text, "\x80raw");
    // Code page 949 has the AE ligature; it has no e with acute accent.
    EXPECT_TRUE(PyTuple_GetString(args.get(), 2, &text));
    EXPECT_EQ(text, "\xA8\xA1");
    EXPECT_FALSE(PyTuple_GetString(args.get(), 3, &text));
    EXPECT_FALSE(PyErr_Occurred());

    PyObject* po = nullptr;
    EXPECT_TRUE(PyTuple_GetObject(args.get(), 0, &po));
    // The pointer is the tuple's own item, not a copy.
    EXPECT_EQ(po, PyTuple_GET_ITEM(args.get(), 0));
    EXPECT_FALSE(PyTuple_GetObject(args.get(), 4, &po));
}

// A row refusing a str whose character the code page lacks says so; the reason never outlives the next read.
TEST_F(PythonTest, ABadArgumentThatCannotBeEncodedSaysSo)
{
    PyObjectPtr args(Eval("('caf\\xe9', 'x')"));
    // Takes the pending error out of the interpreter, checks that it is a TypeError and returns
    // its message. Fetching clears the error, so the next step starts with none. The fetched value
    // may be a bare text or an exception object, and PyObject_Str handles both.
    const auto raised = []
    {
        PyObject *poType = nullptr, *poValue = nullptr, *poTraceback = nullptr;
        PyErr_Fetch(&poType, &poValue, &poTraceback);
        PyObjectPtr type(poType), value(poValue), traceback(poTraceback);
        EXPECT_TRUE(PyErr_GivenExceptionMatches(poType, PyExc_TypeError));
        PyObjectPtr str(value ? PyObject_Str(value.get()) : nullptr);
        std::string text;
        EXPECT_TRUE(str && Py_GetCodePageString(str.get(), &text));
        return text;
    };
    std::string text;
    int value = 0;
    // The failed read leaves its reason behind, and Py_BadArgument puts it into the message.
    // Positions count from 0, so the fourth character is at position 3.
    EXPECT_FALSE(PyTuple_GetString(args.get(), 0, &text));
    EXPECT_EQ(Py_BadArgument(), nullptr);
    EXPECT_EQ(raised(), "bad argument for built-in operation: the text cannot be encoded in code page 949 "
                        "(character U+00E9 at position 3)");

    // A later argument of the wrong kind, or a second error, is the plain bad argument.
    EXPECT_FALSE(PyTuple_GetString(args.get(), 0, &text));
    // The newer failed read replaces the reason, so the message no longer speaks of the first
    // argument.
    EXPECT_FALSE(PyTuple_GetInteger(args.get(), 1, &value));
    EXPECT_EQ(Py_BadArgument(), nullptr);
    EXPECT_EQ(raised(), "bad argument type for built-in operation");
    EXPECT_FALSE(PyTuple_GetString(args.get(), 0, &text));
    EXPECT_EQ(Py_BadArgument(), nullptr);
    // The first error used up the reason. This call only clears that error, and the next one is
    // plain.
    raised();
    EXPECT_EQ(Py_BadArgument(), nullptr);
    EXPECT_EQ(raised(), "bad argument type for built-in operation");
    EXPECT_FALSE(PyErr_Occurred());
}

TEST_F(PythonTest, ResultBuilders)
{
    PyObjectPtr none(Py_BuildNone());
    EXPECT_EQ(none.get(), Py_None);

    EXPECT_EQ(Py_BadArgument(), nullptr);
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_TypeError));

    // Without a message any pending error is cleared.
    PyObjectPtr cleared(Py_BuildException());
    EXPECT_EQ(cleared.get(), Py_None);
    EXPECT_FALSE(PyErr_Occurred());

    EXPECT_EQ(Py_BuildException("Failed to find quest by index %d", 7), nullptr);
    ASSERT_TRUE(PyErr_ExceptionMatches(PyExc_RuntimeError));
    PyObject *poType, *poValue, *poTraceback;
    PyErr_Fetch(&poType, &poValue, &poTraceback);
    PyObjectPtr type(poType), value(poValue), traceback(poTraceback);
    std::string text;
    EXPECT_TRUE(Py_GetCodePageString(value.get(), &text));
    EXPECT_EQ(text, "Failed to find quest by index 7");

    // A long message is cut to the buffer.
    EXPECT_EQ(Py_BuildException("%s", std::string(2000, 'x').c_str()), nullptr);
    PyErr_Fetch(&poType, &poValue, &poTraceback);
    type.reset(poType), value.reset(poValue), traceback.reset(poTraceback);
    EXPECT_TRUE(Py_GetCodePageString(value.get(), &text));
    // Of 2000 letters 511 are left; with the ending NUL they make 512 bytes.
    EXPECT_EQ(text.size(), 511u);
}

TEST_F(PythonTest, Cp949BytesSurviveTheTripThroughAScript)
{
    // "Hangul" in code page 949, an unmapped pair, a lone lead byte at the end, and bytes no page maps.
    const std::string bytes = "\xC7\xD1\xB1\xDB \xA2\xE8 \x80\xFF x\xB0";
    PyObjectPtr str(Py_BuildCodePageString(bytes));
    ASSERT_TRUE(str);
    PyDict_SetItemString(launcher.GetMainDictionary(), "given", str.get());
    // The text is taken apart and joined again, so the unmapped bytes have to survive as
    // characters of their own and not just inside an object passed through. The first two
    // characters stand for four bytes.
    ASSERT_TRUE(launcher.RunLine("taken = ''.join(reversed(given))[::-1]\nhangul = given[:2]"));
    EXPECT_EQ(EvalText("taken"), bytes);
    EXPECT_EQ(EvalLong("hangul == '\\ud55c\\uae00'"), 1);

    // Script text in the code page; bytes the page does not map cannot be compiled and fail cleanly.
    const std::string valid = "\xC7\xD1\xB1\xDB \xA8\xA1";
    const std::string script = "text = '" + valid + "'\n";
    ASSERT_TRUE(launcher.RunMemoryTextFile("cp.py", script.size(), script.data()));
    EXPECT_EQ(EvalText("text"), valid);
    const std::string broken = "text = '\x80'\n";
    EXPECT_FALSE(launcher.RunMemoryTextFile("broken.py", broken.size(), broken.data()));
    EXPECT_FALSE(PyErr_Occurred());
    ASSERT_EQ(boxes.size(), 1u);
    // The byte 80 becomes a lone surrogate in the script text, which Python cannot encode as UTF-8
    // for compiling; that is where these words come from.
    EXPECT_NE(boxes[0].text.find("surrogates not allowed"), std::string::npos) << boxes[0].text;
}

TEST_F(PythonTest, EveryCp949PairRoundTrips)
{
    std::string all;
    // Lead bytes 81 to FE and trail bytes 41 to FE give 126 * 190 = 23940 pairs, whether the page
    // maps them or not.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x41; trail <= 0xFE; ++trail)
            all += {char(lead), char(trail)};
    PyObjectPtr str(Py_BuildCodePageString(all));
    ASSERT_TRUE(str);
    std::string back;
    ASSERT_TRUE(Py_GetCodePageString(str.get(), &back));
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 47880 bytes.
    EXPECT_TRUE(back == all);
}

TEST_F(PythonTest, ActiveCodePageChoosesTheCodec)
{
    // The codec follows the page set here: 82 A0 is one character of code page 932.
    SetDefaultCodePage(932);
    PyObjectPtr str(Py_BuildCodePageString("\x82\xA0"));
    EXPECT_EQ(PyUnicode_ReadChar(str.get(), 0), 0x3042u); // HIRAGANA LETTER A

    // For a page without a codec the text still gets through: the byte E9 becomes the character
    // with the same number, and the lack is logged rather than raised.
    SetDefaultCodePage(12345);
    str.reset(Py_BuildCodePageString("\xE9"));
    EXPECT_EQ(PyUnicode_ReadChar(str.get(), 0), 0xE9u);
    EXPECT_NE(ErrorLog().find("code page 12345 has no codec"), std::string::npos);
    EXPECT_FALSE(PyErr_Occurred());
}
