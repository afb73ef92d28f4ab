#pragma once
// An application object on the headless machine with the interpreter running, module "app" registered, the clock
// and the sleep injected (sleeping moves the clock), and a client configuration in the test's own folder.
#include "app/application/PythonApplication.h"
#include "app/module/AppModule.h"
#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "platform/cursor/Cursor.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/display/Display.h"
#include "platform/input/DirectInput.h"
#include "platform/input/KeyState.h"
#include "tests/foundation/PythonFixture.h"
#include "tests/support/HeadlessPlatform.h"
#include "ui/module/UIModules.h"

#include <memory>
#include <string>

namespace testsupport
{
class ApplicationTest : public PythonTest
{
protected:
    static constexpr DWORD c_dwClockStart = 100000;

    static void SetUpTestSuite()
    {
        if (!python::IsModuleRegistered("app"))
            initapp();
        if (!python::IsModuleRegistered("wndMgr"))
            initwndMgr();
    }

    void SetUp() override
    {
        ResetPlatform();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(true);
        ms_pdwNow = &m_dwNow;
        platform::SetTimeSource([this] { return m_dwNow; });
        platform::SetSleepFunction(
            [this](DWORD ms)
            {
                m_dwNow += ms;
                m_dwSlept += ms;
            });
        PythonTest::SetUp();
        WriteFile(dir.Path() / "tesra2.cfg", ConfigText());
        m_app = std::make_unique<CPythonApplication>();
        InstallAdvance();
    }

    void TearDown() override
    {
        if (m_app)
        {
            m_app->Clear();
            PythonTest::TearDown();
            m_app->Destroy();
            m_app.reset();
        }
        else
        {
            PythonTest::TearDown();
        }
        platform::SetTimeSource({});
        platform::SetSleepFunction({});
        ResetPlatform();
        ms_pdwNow = nullptr;
    }

    // A windowed 800 x 600 client unless a test says otherwise.
    virtual std::string ConfigText() const { return "WIDTH 800\nHEIGHT 600\nWINDOWED 1\n"; }

    static void ResetPlatform()
    {
        ResetHeadlessPlatform();
        CGraphicBase::ResetRenderedFaceCount();
    }

    bool Create() { return m_app->Create("vesk", 800, 600, 1); }

    // Runs Python statements in the main module; fails the test on an error.
    void Run(const char* c_szCode) { ASSERT_TRUE(launcher.RunLine(c_szCode)) << c_szCode; }

    // A script handler whose Update moves the clock by the next of its queued delays.
    void InstallHandler()
    {
        Run("class Handler:\n"
            "    def __init__(self):\n"
            "        self.updates = 0\n"
            "        self.renders = 0\n"
            "        self.work = []\n"
            "        self.faces = 0\n"
            "        self.cursors = []\n"
            "    def Update(self, x, y):\n"
            "        self.updates += 1\n"
            "        if self.work:\n"
            "            advance(self.work.pop(0))\n"
            "    def Render(self):\n"
            "        self.renders += 1\n"
            "        add_faces(self.faces)\n"
            "    def ChangeCursor(self, n):\n"
            "        self.cursors.append(n)\n"
            "h = Handler()\n");
        python::PyObjectPtr handler(Eval("h"));
        m_app->SetMouseHandler(handler.get());
    }

    DWORD m_dwNow = c_dwClockStart;
    DWORD m_dwSlept = 0;
    std::unique_ptr<CPythonApplication> m_app;

private:
    static PyObject* Advance(PyObject*, PyObject* poArgs)
    {
        int iMilliseconds = 0;
        if (PyTuple_GetInteger(poArgs, 0, &iMilliseconds) && ms_pdwNow)
            *ms_pdwNow += DWORD(iMilliseconds);
        return Py_BuildNone();
    }

    static PyObject* AddFaces(PyObject*, PyObject* poArgs)
    {
        int iFaces = 0;
        if (PyTuple_GetInteger(poArgs, 0, &iFaces))
            CGraphicBase::AddRenderedFaceCount(DWORD(iFaces));
        return Py_BuildNone();
    }

    // advance(ms) in the main module moves the injected clock; add_faces(n) counts faces as drawn.
    void InstallAdvance()
    {
        static PyMethodDef s_aDefs[] = {
            {"advance", Advance, METH_VARARGS, nullptr},
            {"add_faces", AddFaces, METH_VARARGS, nullptr},
        };
        for (PyMethodDef& rDef : s_aDefs)
        {
            python::PyObjectPtr function(PyCFunction_New(&rDef, nullptr));
            PyDict_SetItemString(launcher.GetMainDictionary(), rDef.ml_name, function.get());
        }
    }

    static inline DWORD* ms_pdwNow = nullptr;
};
} // namespace testsupport
