#pragma once
// The short connection to the account server: it answers the handshake, agrees keys, sends the login once the
// cipher is on, passes the login challenges to the scripts, takes in pack keys and, when the login is accepted, hands
// the login key to the game stream, makes it connect to the game server and disconnects itself.
#include "foundation/base/Singleton.h"
#include "foundation/net/NetworkStream.h"
#include "foundation/python/PythonObjectRef.h"
#include "platform/Types.h"
#include "protocol/stream/ConnectionWords.h"

#include <functional>
#include <string>

class CAccountConnector : public CNetworkStream, public CSingleton<CAccountConnector>
{
public:
    enum EState
    {
        STATE_OFFLINE,
        STATE_HANDSHAKE,
        STATE_AUTH,
    };

    enum
    {
        RECV_BUFFER_SIZE = 131072,
        SEND_BUFFER_SIZE = 2048,
        CONNECT_LIMIT_SECONDS = 3,
    };

    CAccountConnector();
    ~CAccountConnector() override;

    // Stores the game server, draws the client key words and connects to the account server.
    bool Connect(const char* c_szGameServerAddr, UINT uGameServerPort, const char* c_szAccountServerAddr,
                 UINT uAccountServerPort);
    void Disconnect();
    void SetLoginInfo(const char* c_szName, const char* c_szPassword);
    void ClearLoginInfo() { m_strPassword.clear(); }
    void SetHandler(PyObject* poHandler);
    void ClearHandler() { m_poHandler.Clear(); }

    bool SendChinaMatrixCardPacket(const char* c_szMatrixCardString);
    bool SendBraskMatrixCardPacket(const char* c_szMatrixCardString);
    bool SendNEWQeltPasspodAnswerPacket(const char* c_szAnswer);

    // The poll and the state's packet step; a failing step, like a close by the server before the login was
    // answered, ends the connection and the handler hears "OnConnectFailure". What the scripts are told of a close
    // by the server, and a connect that failed, they hear here once that connection is closed, so a handler may
    // connect again at once.
    void Process();
    EState GetState() const { return m_eState; }

protected:
    void OnConnectSuccess() override;
    void OnConnectFailure() override;
    void OnRemoteDisconnect() override;
    void OnDisconnect() override;

private:
    bool __ProcessState();
    bool __HandshakeState_Process();
    bool __AuthState_Process();
    void __OfflineState_Set();
    void __Fail();
    bool __ReadLastPackets();

    // Reads the packet with its receiver when the next byte is that header and the whole packet is buffered; true
    // when the receiver did not fail (or nothing was there).
    bool __AnalyzePacket(BYTE header, int size, bool (CAccountConnector::*pRecv)());
    bool __AnalyzePackKeyBlock(BYTE header);

    bool __AuthState_RecvEmpty();
    bool __AuthState_RecvPhase();
    bool __AuthState_RecvHandshake();
    bool __AuthState_RecvPing();
    bool __AuthState_RecvAuthSuccess();
    bool __AuthState_RecvLoginFailure();
    bool __AuthState_RecvMatrixCard();
    bool __AuthState_RecvMatrixQuiz();
    bool __AuthState_RecvPasspodRequest();
    bool __AuthState_RecvPackKey();
    bool __AuthState_RecvKeyAgreement();
    bool __AuthState_RecvKeyAgreementCompleted();
    bool __AuthState_RecvPackKeyBlock();

    void __TakeInClose();
    bool __IsLaterAnswer(BYTE header);

    // Tells the scripts now, or once the connection is closed while the server's close is taken in.
    void __Tell(std::function<void()> fnTell);
    std::function<void()> __HandlerCall(const char* c_szMethod);
    void __CallHandler(const char* c_szMethod);
    void __CallHandlerWithText(const char* c_szMethod, const std::string& c_rstrText);
    bool __SendAnswer(BYTE header, size_t fieldSize, const char* c_szAnswer, const char* c_szError);

    EState m_eState = STATE_OFFLINE;
    std::string m_strID;
    std::string m_strPassword;
    std::string m_strAddr;
    int m_iPort = 0;
    BOOL m_isWaitKey = FALSE; // a matrix-card answer was sent
    bool m_isRefused = false; // the handler heard a login failure
    bool m_isClosing = false; // the server's close is being taken in
    CConnectionWords m_kWords{*this};
    CPythonObjectRef m_poHandler;
};
