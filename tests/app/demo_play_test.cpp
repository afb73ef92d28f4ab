// The demo played by a person (headless: the keys come as the window's messages), in one process with the demo
// server pumped at every frame's sleep: the login's fields leave the focus alone once the login screen is gone, and
// a connection lost while the chat line is open takes the chat line with the game.
#include "app/application/PythonApplication.h"
#include "app/startup/Startup.h"
#include "foundation/python/PythonUtils.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "tests/app/DemoServerRunFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// Python run in the client's interpreter between two frames: "result" of the code, read as a truth value.
bool IsTrueInClient(const char* c_szCode)
{
    python::PyObjectPtr globals(PyDict_New());
    PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins());
    python::PyObjectPtr ran(PyRun_String(c_szCode, Py_file_input, globals.get(), globals.get()));
    if (!ran)
    {
        PyErr_Print();
        ADD_FAILURE() << c_szCode;
        return false;
    }
    PyObject* poResult = PyDict_GetItemString(globals.get(), "result");
    return poResult && PyObject_IsTrue(poResult) == 1;
}

// The demo's windows, found among the interpreter's objects.
constexpr const char* c_szChatShown = "import gc, playwindows\n"
                                      "result = any(o.IsOpen() for o in gc.get_objects()\n"
                                      "             if isinstance(o, playwindows.ChatLine))\n";
constexpr const char* c_szAccountFocused =
    "import gc, editfield, wndMgr\n"
    "result = any(wndMgr.IsFocus(o.hWnd) for o in gc.get_objects()\n"
    "             if isinstance(o, editfield.EditField) and o.name == 'account')\n";
constexpr const char* c_szLoginShown = "import gc, intrologin, wndMgr\n"
                                       "result = any(wndMgr.IsShow(o.panel.hWnd) for o in gc.get_objects()\n"
                                       "             if isinstance(o, intrologin.LoginWindow))\n";

class DemoPlayOwnProcess : public testsupport::DemoServerRunTest
{
protected:
    void OnFrameEnd() override { Play(); }

    enum class EStep
    {
        LogIn,
        Pick,
        OpenChat,
        Say,
        OpenChatAgain,
        LoseConnection,
        Done,
    };

    void Key(char ch) { platform::InjectMessage(GetApplication()->GetWindowHandle(), WM_CHAR, WPARAM(BYTE(ch)), 0); }

    // One key a frame, and a look at the demo's windows every few frames.
    void Play()
    {
        const CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr();
        if (!GetApplication() || !pStream || ++m_iFrame < 30)
            return;
        switch (m_eStep)
        {
        case EStep::LogIn:
            Key(m_strLogin[m_uTyped++]);
            if (m_uTyped == m_strLogin.size())
                m_eStep = EStep::Pick;
            break;
        case EStep::Pick:
            if (pStream->GetPhaseName() == "Game")
                m_eStep = EStep::OpenChat;
            else if (pStream->GetPhaseName() == "Select" && m_iFrame % 20 == 0)
                Key('\r');
            break;
        case EStep::OpenChat:
            // Enter opens the chat line once the game shows from under the loading picture.
            if (m_iFrame % 10 != 0)
                break;
            if (IsTrueInClient(c_szChatShown))
            {
                m_uTyped = 0;
                m_eStep = EStep::Say;
            }
            else
                Key('\r');
            break;
        case EStep::Say:
            if (m_uTyped < m_strChat.size())
                Key(m_strChat[m_uTyped++]);
            else if (std::count(m_server.GetRecord().begin(), m_server.GetRecord().end(), "chat: hi") == 1)
            {
                // The line went and the chat line closed: the login's field, hidden under the game, stays out.
                m_isAccountFocusedInGame = IsTrueInClient(c_szAccountFocused);
                m_eStep = EStep::OpenChatAgain;
            }
            break;
        case EStep::OpenChatAgain:
            if (m_iFrame % 10 != 0)
                break;
            if (IsTrueInClient(c_szChatShown))
            {
                m_server.GetGameConnection()->Close();
                m_eStep = EStep::LoseConnection;
            }
            else
                Key('\r');
            break;
        case EStep::LoseConnection:
            if (m_iFrame % 10 != 0 || !IsTrueInClient(c_szLoginShown))
                break;
            m_isChatShownOnLogin = IsTrueInClient(c_szChatShown);
            m_isLoginReached = true;
            IsTrueInClient("import demobase\ndemobase.exit_loop()\n"); // the person leaves
            m_eStep = EStep::Done;
            break;
        case EStep::Done:
            break;
        }
    }

    int m_iFrame = 0;
    EStep m_eStep = EStep::LogIn;
    size_t m_uTyped = 0;
    const std::string m_strLogin = "vesk\tpw\r";
    const std::string m_strChat = "hi\r";
    bool m_isAccountFocusedInGame = true;
    bool m_isChatShownOnLogin = true;
    bool m_isLoginReached = false;
};

TEST_F(DemoPlayOwnProcess, TheLoginsFieldsStayOutOfTheGameAndALostConnectionClosesTheChatLine)
{
    const std::string strCommandLine = "--headless --play --logo none --frames 6000 --account-port " +
                                       std::to_string(m_server.GetAccountPort()) + " --game-port " +
                                       std::to_string(m_server.GetGamePort());
    EXPECT_EQ(WinMain(nullptr, nullptr, strCommandLine.c_str(), 1), 0) << Syserr();
    ASSERT_TRUE(m_isLoginReached) << "stopped at step " << int(m_eStep) << "\n" << Syserr();
    EXPECT_FALSE(m_isAccountFocusedInGame);
    EXPECT_FALSE(m_isChatShownOnLogin);
    EXPECT_EQ(Syserr().find("Traceback"), std::string::npos) << Syserr();
}
} // namespace
