// The rows of module net called with script values made from the input's bytes: numbers of every width, texts of
// any bytes and length, byte strings, floats and None, in tuples of any length, in one client session that lives as
// long as the fuzzer.
#include "fuzz/support/ByteReader.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScriptRowFuzzSession.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int c_iMaxSendsPerInput = 64;
constexpr int c_iMaxArguments = 8;
// Texts past every field and length byte the senders write.
constexpr uint32_t c_uMaxLongText = 70000;
constexpr size_t c_uMaxShownRepr = 200;

std::string Bytes(fuzzsupport::CByteReader& rkReader, size_t uSize)
{
    std::string str(uSize, '\0');
    for (char& c : str)
        c = char(rkReader.Byte());
    return str;
}

// One value; null only when Python cannot make it.
PyObject* MakeValue(fuzzsupport::CByteReader& rkReader)
{
    switch (rkReader.Byte() % 6)
    {
    case 0:
        return PyLong_FromLong(long(int32_t(rkReader.Dword())));
    case 1:
        return PyLong_FromLongLong(rkReader.Value<long long>());
    case 2:
    {
        uint32_t uSize = rkReader.Byte();
        if (uSize == 255)
            uSize = rkReader.Dword() % c_uMaxLongText;
        const std::string str = Bytes(rkReader, uSize);
        // Every byte as the code point of its value, so that any byte reaches the readers.
        return PyUnicode_DecodeLatin1(str.data(), Py_ssize_t(str.size()), nullptr);
    }
    case 3:
    {
        const std::string str = Bytes(rkReader, rkReader.Byte());
        return PyBytes_FromStringAndSize(str.data(), Py_ssize_t(str.size()));
    }
    case 4:
        return PyFloat_FromDouble(rkReader.Value<double>());
    default:
        return Py_NewRef(Py_None);
    }
}

std::string Repr(PyObject* po)
{
    python::PyObjectPtr repr(PyObject_Repr(po));
    const char* c_szRepr = repr ? PyUnicode_AsUTF8(repr.get()) : nullptr;
    if (!c_szRepr)
    {
        PyErr_Clear();
        return "?";
    }
    // Long texts are shown by their start.
    std::string str = c_szRepr;
    if (str.size() > c_uMaxShownRepr)
        str = str.substr(0, c_uMaxShownRepr) + "...";
    return str;
}

// The guarded game requests leave only while a main character can act: one is made (again, when a row took it
// away) before each input.
void EnsureMainCharacter()
{
    const CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr();
    if (!pStream || pStream->CanMainCharacterAct())
        return;
    if (PyRun_SimpleString("import chr, player\n"
                           "chr.CreateInstance(77)\n"
                           "player.SetMainCharacterIndex(77)\n") != 0 ||
        !pStream->CanMainCharacterAct())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzsupport::CScriptRowFolderScope kScope;
    auto& rkFuzzer = fuzzsupport::ScriptRowSession().Fuzzer();
    static const std::vector<size_t> s_rows = rkFuzzer.FindRows("net.");
    if (s_rows.empty())
        std::abort();

    EnsureMainCharacter();
    fuzzsupport::CByteReader kReader(data, size);
    for (int i = 0; i < c_iMaxSendsPerInput && !kReader.IsEnd(); ++i)
    {
        const size_t uRow = s_rows[(size_t(kReader.Byte()) << 8 | kReader.Byte()) % s_rows.size()];
        const int iCount = kReader.Byte() % (c_iMaxArguments + 1);
        python::PyObjectPtr args(PyTuple_New(iCount));
        std::string strLine = rkFuzzer.RowName(uRow) + "(";
        for (int j = 0; j < iCount; ++j)
        {
            PyObject* poValue = MakeValue(kReader);
            if (!poValue)
            {
                PyErr_Clear();
                poValue = Py_NewRef(Py_None);
            }
            strLine += (j ? ", " : "") + Repr(poValue);
            PyTuple_SET_ITEM(args.get(), j, poValue);
        }
        strLine += ")";
        std::string strFailure;
        if (!rkFuzzer.CallWith(uRow, args.get(), strLine, &strFailure))
        {
            testsupport::scriptrows::ReportFailure(strFailure);
            std::abort();
        }
    }
    return 0;
}
