/*
 * Starts the embedded Python interpreter, runs lines and files in the dictionary of __main__, and
 * shuts it down. RunFile fetches the bytes, RunMemoryTextFile decodes them, and RunSource compiles
 * and executes; a failure ends in TakeScriptExit for SystemExit, otherwise in ShowPythonError.
 * SetLibraryFolder has to come before Create, which reads the folder once. Create sets m_poDic and
 * Clear resets it, and without it no script runs.
 */
#include "foundation/python/PythonLauncher.h"

#include "foundation/log/Debug.h"
#include "foundation/python/PythonFiles.h"
#include "foundation/python/PythonObjectRef.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/python/ScriptStreams.h"

#include <filesystem>
#include <string_view>

using python::PyObjectPtr;

namespace
{
std::string s_strLibraryFolder;

bool AddLibraryFolder()
{
    if (s_strLibraryFolder.empty())
        return true;
    std::error_code ec;
    // An absolute path keeps imports working if the working directory changes later.
    const std::string folder = std::filesystem::absolute(s_strLibraryFolder, ec).string();
    PyObject* poPath = PySys_GetObject("path"); // borrowed
    PyObjectPtr entry(PyUnicode_DecodeFSDefault(folder.c_str()));
    // Position 0 puts the folder ahead of the other import paths. The list takes its own
    // reference, so entry can release its one.
    if (ec || !poPath || !PyList_Check(poPath) || !entry || PyList_Insert(poPath, 0, entry.get()) != 0)
    {
        PyErr_Clear();
        TraceError("CPythonLauncher::Create - cannot add the library folder %s", s_strLibraryFolder.c_str());
        return false;
    }
    return true;
}

// Null gives an empty text. An error raised by the conversion itself is cleared, so that none is
// left pending for the caller.
std::string ToText(PyObject* po)
{
    std::string text;
    if (!po)
        return text;
    PyObjectPtr str(PyObject_Str(po));
    if (!str || !Py_GetCodePageString(str.get(), &text))
        PyErr_Clear();
    return text;
}

// The traceback's lines as the standard library formats them; empty when that is not possible.
std::string FormatTraceback(PyObject* poTraceback)
{
    if (!poTraceback)
        return {};
    PyObjectPtr module(PyImport_ImportModule("traceback"));
    // Each step runs if the one before gave an object, so a failure falls through to the empty
    // result; the clear at the end drops whatever error it left.
    PyObjectPtr lines(module ? PyObject_CallMethod(module.get(), "format_tb", "O", poTraceback) : nullptr);
    PyObjectPtr empty(PyUnicode_FromString(""));
    PyObjectPtr joined(lines && empty ? PyUnicode_Join(empty.get(), lines.get()) : nullptr);
    std::string text;
    if (!joined || !Py_GetCodePageString(joined.get(), &text))
        text.clear();
    PyErr_Clear();
    return text;
}

// A script that ends itself (sys.exit) has told its reason already: no traceback. Success is an exit without a
// status or with 0; another status is named in the log (never on the terminal) with the file, ahead of the
// start-up's end; a text is the reason, for the terminal.
bool TakeScriptExit(const char* c_szFileName)
{
    PyObject* poType = nullptr;
    PyObject* poValue = nullptr;
    PyObject* poTraceback = nullptr;
    PyErr_Fetch(&poType, &poValue, &poTraceback);
    // The fetched value may not yet be an exception object; normalizing makes it one, so that its
    // code attribute can be read.
    PyErr_NormalizeException(&poType, &poValue, &poTraceback);
    PyObjectPtr type(poType), value(poValue), traceback(poTraceback);
    PyObjectPtr code(value ? PyObject_GetAttrString(value.get(), "code") : nullptr);
    PyErr_Clear();
    if (!code || code.get() == Py_None)
        return true;
    if (PyLong_Check(code.get()))
    {
        // A status too large for long gives -1 with an error set; the error is cleared and the
        // exit counts as a failure.
        const long lStatus = PyLong_AsLong(code.get());
        PyErr_Clear();
        if (lStatus != 0)
            TraceLogOnly("%s ended with status %ld", c_szFileName, lStatus);
        return lStatus == 0;
    }
    TraceTerminalError("%s", ToText(code.get()).c_str());
    return false;
}
} // namespace

CPythonLauncher::~CPythonLauncher()
{
    Clear();
}

void CPythonLauncher::SetLibraryFolder(const char* c_szFolder)
{
    s_strLibraryFolder = c_szFolder ? c_szFolder : "";
}

bool CPythonLauncher::Create(const char* c_szProgramName)
{
    if (Py_IsInitialized())
    {
        TraceError("CPythonLauncher::Create - the interpreter runs already");
        return false;
    }

    // Isolated: no environment variable or user folder changes what the client runs.
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    // Leaves signals such as Ctrl+C to the host program.
    config.install_signal_handlers = 0;
    PyStatus status = PyConfig_SetBytesString(&config, &config.program_name, c_szProgramName);
    if (!PyStatus_Exception(status))
        status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status))
    {
        TraceError("CPythonLauncher::Create - the interpreter did not start: %s", status.err_msg ? status.err_msg : "");
        return false;
    }
    // Set as soon as the interpreter is up, so that Clear shuts it down even if a later step here
    // fails.
    m_isRunning = true;

    // Both the module and its dictionary are borrowed references, which is why Clear just nulls
    // them.
    m_poModule = PyImport_AddModule("__main__");
    if (!m_poModule)
        return false;
    m_poDic = PyModule_GetDict(m_poModule);

    PyObjectPtr builtins(PyImport_ImportModule("builtins"));
    // Names placed in builtins are visible in all script modules without an import, so scripts can
    // write TRUE and FALSE.
    if (!builtins || PyModule_AddIntConstant(builtins.get(), "TRUE", 1) != 0 ||
        PyModule_AddIntConstant(builtins.get(), "FALSE", 0) != 0 ||
        PyDict_SetItemString(m_poDic, "__builtins__", builtins.get()) != 0)
    {
        PyErr_Clear();
        TraceError("CPythonLauncher::Create - cannot prepare the builtins");
        return false;
    }
    // A failure is logged there and does not stop the start.
    AddLibraryFolder();

    if (!RunLine("import __main__"))
        return false;
    if (!RunLine("import sys"))
        return false;
    if (!python::InstallScriptStreams())
        TraceError("CPythonLauncher::Create - the scripts' output streams cannot be made");
    return true;
}

void CPythonLauncher::Clear()
{
    if (!m_isRunning)
        return;
    // Lowered first, so the destructor does nothing after an explicit Clear.
    m_isRunning = false;
    m_poModule = nullptr;
    m_poDic = nullptr;
    // Has to precede Py_FinalizeEx: Python objects must not be released once the interpreter is
    // gone.
    CPythonObjectRef::ClearAll();
    if (Py_FinalizeEx() != 0)
        TraceError("CPythonLauncher::Clear - the interpreter did not stop cleanly");
}

// On false the Python error is left pending for the caller to report. On success *ppResult
// receives a new reference that the caller must release; with a null ppResult the result is
// dropped here.
bool CPythonLauncher::RunSource(PyObject* poSource, PyObject* poFileName, const char* c_szMode, PyObject** ppResult)
{
    // compile() takes a str as it is: no coding cookie applies, and a NUL is an error rather than the end.
    PyObject* poBuiltins = PyEval_GetBuiltins(); // borrowed
    PyObject* poCompile = poBuiltins ? PyDict_GetItemString(poBuiltins, "compile") : nullptr;
    if (!poCompile)
    {
        PyErr_SetString(PyExc_RuntimeError, "compile is missing from the builtins");
        return false;
    }
    PyObjectPtr code(PyObject_CallFunction(poCompile, "OOs", poSource, poFileName, c_szMode));
    if (!code)
        return false;
    // One dictionary serves as globals and locals, so what a script defines at top level stays
    // visible to later lines and files.
    PyObject* poResult = PyEval_EvalCode(code.get(), m_poDic, m_poDic);
    if (!poResult)
        return false;
    if (ppResult)
        *ppResult = poResult;
    else
        Py_DECREF(poResult);
    return true;
}

bool CPythonLauncher::RunLine(const char* c_szLine)
{
    if (!m_poDic)
        return false;
    PyObjectPtr source(Py_BuildCodePageString(c_szLine ? c_szLine : ""));
    PyObjectPtr fileName(PyUnicode_FromString("<string>"));
    if (!source || !fileName || !RunSource(source.get(), fileName.get(), "exec", nullptr))
    {
        ShowPythonError();
        return false;
    }
    return true;
}

bool CPythonLauncher::RunFile(const char* c_szFileName)
{
    // Reset here as well, so a file that cannot be read does not keep the flag of an earlier run.
    m_hasScriptEndedItself = false;
    CMappedFile file;
    const void* c_pvData = nullptr;
    if (!GetScriptFile(file, c_szFileName, &c_pvData))
        return false;
    const size_t size = file.Size();
    // An empty file counts as a failure, and nothing is logged for it.
    if (size == 0)
        return false;
    // The view goes away with the file; run a copy.
    const std::string text(static_cast<const char*>(c_pvData), size);
    return RunMemoryTextFile(c_szFileName, text.size(), text.data());
}

bool CPythonLauncher::RunMemoryTextFile(const char* c_szFileName, size_t uFileSize, const void* c_pvFileData)
{
    if (!m_poDic)
        return false;
    std::string text;
    text.reserve(uFileSize);
    // Dropping carriage returns turns Windows line ends into plain line feeds.
    for (const char c : std::string_view(static_cast<const char*>(c_pvFileData), uFileSize))
        if (c != '\r')
            text += c;

    // The file name reaches compile() as a value, never as code.
    PyObjectPtr fileName(Py_BuildCodePageString(c_szFileName ? c_szFileName : ""));
    PyObjectPtr body(Py_BuildCodePageString(text));
    // The text is compiled twice: first as a triple-quoted literal, whose evaluation resolves
    // backslash escapes, then the resulting string as the script. Two backslashes in the file
    // therefore reach the second pass as one.
    PyObjectPtr literal(body ? PyUnicode_FromFormat("'''%U'''", body.get()) : nullptr);
    PyObject* poSourceRaw = nullptr;
    bool isOk = fileName && literal && RunSource(literal.get(), fileName.get(), "eval", &poSourceRaw);
    PyObjectPtr source(poSourceRaw);
    isOk = isOk && RunSource(source.get(), fileName.get(), "exec", nullptr);
    // Asked after a failure only, because PyErr_ExceptionMatches needs a pending error.
    m_hasScriptEndedItself = !isOk && PyErr_ExceptionMatches(PyExc_SystemExit);
    if (m_hasScriptEndedItself)
        return TakeScriptExit(c_szFileName ? c_szFileName : "");
    if (!isOk)
        ShowPythonError();
    return isOk;
}

// Takes the pending error away from the interpreter and reports it; with none pending it does
// nothing. The trace gets the error's text alone, the box the traceback as well.
void ShowPythonError()
{
    PyObject* poType = nullptr;
    PyObject* poValue = nullptr;
    PyObject* poTraceback = nullptr;
    PyErr_Fetch(&poType, &poValue, &poTraceback);
    if (!poType)
        return;
    PyErr_NormalizeException(&poType, &poValue, &poTraceback);
    PyObjectPtr type(poType), value(poValue), traceback(poTraceback);

    const std::string strValue = ToText(poValue);
    // Python 3 raises objects, not strings: every error's text shows, after its traceback, so the box is never empty.
    const std::string strMessage = FormatTraceback(poTraceback) + "Error: " + strValue;
    Tracef("%s\n", strValue.c_str());
    LogBoxf("Traceback:\n\n%s\n", strMessage.c_str());
    PyErr_Clear();
}
