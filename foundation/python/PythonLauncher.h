#pragma once
// Owns the embedded interpreter: starts it with the main module prepared, runs statements and script files, and
// shows script errors.
//
// The standard library comes from the system's installation. A data folder that brings modules of its own (or its
// own copies of standard ones) names its folder with SetLibraryFolder before Create, typically "lib": that folder
// then comes first on sys.path.
#include "foundation/base/Singleton.h"
#include "foundation/python/PythonApi.h"

#include <cstddef>
#include <string>

class CPythonLauncher : public CSingleton<CPythonLauncher>
{
public:
    CPythonLauncher() = default;
    // Stops the interpreter when it still runs.
    ~CPythonLauncher() override;

    static void SetLibraryFolder(const char* c_szFolder);

    // Starts the interpreter under the program name (it must be set before the start), adds TRUE = 1 and FALSE = 0
    // to the builtins and imports __main__ and sys. False when the interpreter runs already or does not start.
    bool Create(const char* c_szProgramName);
    // Drops the references the engine holds to script objects, then stops the interpreter. Idempotent.
    void Clear();

    // Runs the text as statements in the main module; an error is shown and gives false.
    bool RunLine(const char* c_szLine);
    // Reads the file through the packs and runs it as RunMemoryTextFile does. False when it is missing or empty.
    bool RunFile(const char* c_szFileName);
    // Runs a script file's text: carriage returns are dropped, the text is read once as the body of a '''-quoted
    // literal (so its backslash escapes are interpreted, and ''' inside it is an error), and the result is compiled
    // under the file name and run in the main module.
    bool RunMemoryTextFile(const char* c_szFileName, size_t uFileSize, const void* c_pvFileData);

    PyObject* GetMainDictionary() const { return m_poDic; }
    // Whether the last script run ended itself (sys.exit): a failure it gave has been told by the script.
    bool HasScriptEndedItself() const { return m_hasScriptEndedItself; }

private:
    bool RunSource(PyObject* poSource, PyObject* poFileName, const char* c_szMode, PyObject** ppResult);

    PyObject* m_poModule = nullptr; // borrowed
    PyObject* m_poDic = nullptr;    // borrowed
    bool m_isRunning = false;
    bool m_hasScriptEndedItself = false;
};

// Fetches the pending script error, logs it and shows it in a box captioned "LOG".
void ShowPythonError();
