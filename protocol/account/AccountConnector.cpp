#include "protocol/account/AccountConnector.h"

#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"
#include "protocol/packet/ConnectionPackets.h"
#include "protocol/packet/FixedPacket.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/ClientKey.h"
#include "protocol/stream/ConnectionAnswers.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "ui/window/WindowHandler.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
constexpr size_t c_loginNameSize = 31;
constexpr size_t c_passwordSize = 17;
constexpr size_t c_statusTextSize = 9;
constexpr size_t c_packNameSize = 256;
constexpr size_t c_packKeySize = 32;
constexpr int c_authSuccessSize = 6;
constexpr int c_loginFailureSize = 10;
constexpr int c_matrixCardSize = 9;
constexpr int c_matrixQuizSize = 10;
constexpr int c_packKeySizeTotal = int(1 + c_packNameSize + c_packKeySize);
} // namespace

CAccountConnector::CAccountConnector()
{
    SetRecvBufferSize(RECV_BUFFER_SIZE);
    SetSendBufferSize(SEND_BUFFER_SIZE);
}

CAccountConnector::~CAccountConnector()
{
    __OfflineState_Set();
}

bool CAccountConnector::Connect(const char* c_szGameServerAddr, UINT uGameServerPort, const char* c_szAccountServerAddr,
                                UINT uAccountServerPort)
{
    m_strAddr = c_szGameServerAddr ? c_szGameServerAddr : "";
    m_iPort = int(uGameServerPort);
    __OfflineState_Set();
    DrawClientKey();
    return ConnectToHost(c_szAccountServerAddr ? c_szAccountServerAddr : "", int(uAccountServerPort),
                         CONNECT_LIMIT_SECONDS);
}

void CAccountConnector::Disconnect()
{
    CNetworkStream::Disconnect();
    __OfflineState_Set();
}

void CAccountConnector::SetLoginInfo(const char* c_szName, const char* c_szPassword)
{
    m_strID = c_szName ? c_szName : "";
    m_strPassword = c_szPassword ? c_szPassword : "";
}

void CAccountConnector::SetHandler(PyObject* poHandler)
{
    m_poHandler.Set(poHandler == Py_None ? nullptr : poHandler);
}

void CAccountConnector::__Tell(std::function<void()> fnTell)
{
    if (m_isClosing)
        m_kWords.Queue(std::move(fnTell));
    else
        fnTell();
}

std::function<void()> CAccountConnector::__HandlerCall(const char* c_szMethod)
{
    return [this, c_szMethod]
    {
        if (m_poHandler.Get())
            PyCallMethod(m_poHandler.Get(), c_szMethod, UI::GetEmptyArgumentTuple());
    };
}

void CAccountConnector::__CallHandler(const char* c_szMethod)
{
    __Tell(__HandlerCall(c_szMethod));
}

void CAccountConnector::__CallHandlerWithText(const char* c_szMethod, const std::string& c_rstrText)
{
    __Tell(
        [this, c_szMethod, c_rstrText]
        {
            if (m_poHandler.Get())
                PyCallMethod(m_poHandler.Get(), c_szMethod, Py_BuildValue("(s)", c_rstrText.c_str()));
        });
}

void CAccountConnector::__OfflineState_Set()
{
    m_eState = STATE_OFFLINE;
    m_isWaitKey = FALSE;
    m_isRefused = false;
}

void CAccountConnector::Process()
{
    CNetworkStream::Process();
    m_kWords.TellWaiting();
    if (!__ProcessState())
        __Fail();
}

bool CAccountConnector::__ProcessState()
{
    if (m_eState == STATE_HANDSHAKE)
        return __HandshakeState_Process();
    if (m_eState == STATE_AUTH)
        return __AuthState_Process();
    return true;
}

// Ends the connection and tells the scripts once, when a login was under way: going idle without a word left the
// login screen waiting for good.
void CAccountConnector::__Fail()
{
    const bool isUnderWay = m_eState != STATE_OFFLINE;
    Disconnect();
    if (isUnderWay)
        __CallHandler("OnConnectFailure");
}

// A step reads at most one packet of each kind, so an answer can still wait behind others when the server's close
// is seen; it is read first, as a later close would have let it be. False when a step failed (and told the handler).
bool CAccountConnector::__ReadLastPackets()
{
    while (m_eState != STATE_OFFLINE)
    {
        const int iBefore = GetRecvBufferSize();
        if (!__ProcessState())
        {
            __Fail();
            return false;
        }
        if (GetRecvBufferSize() == iBefore)
            break;
    }
    return true;
}

bool CAccountConnector::__AnalyzePacket(BYTE header, int size, bool (CAccountConnector::*pRecv)())
{
    if (m_eState == STATE_OFFLINE || !IsFixedPacketReady(*this, header, size))
        return true;
    return (this->*pRecv)();
}

bool CAccountConnector::__AnalyzePackKeyBlock(BYTE header)
{
    BYTE abHead[3];
    if (m_eState == STATE_OFFLINE || !Peek(sizeof(abHead), abHead) || abHead[0] != header)
        return true;
    const int iTotal = LoadLE16(&abHead[1]);
    // A block shorter than its own head can never be read: the connection ends.
    if (iTotal < int(c_hybridCryptHeadSize))
    {
        TraceError("CAccountConnector - pack key block %d with length %d", header, iTotal);
        return false;
    }
    if (!HasEnoughRecvData(iTotal))
        return true;
    return __AuthState_RecvPackKeyBlock();
}

bool CAccountConnector::__HandshakeState_Process()
{
    return __AnalyzePacket(HEADER_GC_PHASE, int(c_phasePacketSize), &CAccountConnector::__AuthState_RecvPhase) &&
           __AnalyzePacket(HEADER_GC_HANDSHAKE, int(SPacketHandshake::c_size),
                           &CAccountConnector::__AuthState_RecvHandshake) &&
           __AnalyzePacket(HEADER_GC_PING, 1, &CAccountConnector::__AuthState_RecvPing) &&
           __AnalyzePackKeyBlock(HEADER_GC_HYBRIDCRYPT_KEYS) && __AnalyzePackKeyBlock(HEADER_GC_HYBRIDCRYPT_SDB) &&
           __AnalyzePacket(HEADER_GC_KEY_AGREEMENT, int(SPacketKeyAgreement::c_size),
                           &CAccountConnector::__AuthState_RecvKeyAgreement) &&
           __AnalyzePacket(HEADER_GC_KEY_AGREEMENT_COMPLETED, int(c_keyAgreementCompletedSize),
                           &CAccountConnector::__AuthState_RecvKeyAgreementCompleted);
}

bool CAccountConnector::__AuthState_Process()
{
    return __AnalyzePacket(0, 1, &CAccountConnector::__AuthState_RecvEmpty) &&
           __AnalyzePacket(HEADER_GC_PHASE, int(c_phasePacketSize), &CAccountConnector::__AuthState_RecvPhase) &&
           __AnalyzePacket(HEADER_GC_PING, 1, &CAccountConnector::__AuthState_RecvPing) &&
           __AnalyzePacket(HEADER_GC_AUTH_SUCCESS, c_authSuccessSize,
                           &CAccountConnector::__AuthState_RecvAuthSuccess) &&
           __AnalyzePacket(HEADER_GC_LOGIN_FAILURE, c_loginFailureSize,
                           &CAccountConnector::__AuthState_RecvLoginFailure) &&
           __AnalyzePacket(HEADER_GC_MATRIX_CARD, c_matrixCardSize, &CAccountConnector::__AuthState_RecvMatrixCard) &&
           __AnalyzePacket(HEADER_GC_MATRIX_QUIZ, c_matrixQuizSize, &CAccountConnector::__AuthState_RecvMatrixQuiz) &&
           __AnalyzePacket(HEADER_GC_PASSPOD_REQUEST, 1, &CAccountConnector::__AuthState_RecvPasspodRequest) &&
           __AnalyzePacket(HEADER_GC_HANDSHAKE, int(SPacketHandshake::c_size),
                           &CAccountConnector::__AuthState_RecvHandshake) &&
           __AnalyzePacket(HEADER_GC_PACK_KEY, c_packKeySizeTotal, &CAccountConnector::__AuthState_RecvPackKey) &&
           __AnalyzePacket(HEADER_GC_KEY_AGREEMENT, int(SPacketKeyAgreement::c_size),
                           &CAccountConnector::__AuthState_RecvKeyAgreement) &&
           __AnalyzePacket(HEADER_GC_KEY_AGREEMENT_COMPLETED, int(c_keyAgreementCompletedSize),
                           &CAccountConnector::__AuthState_RecvKeyAgreementCompleted) &&
           __AnalyzePackKeyBlock(HEADER_GC_HYBRIDCRYPT_KEYS) && __AnalyzePackKeyBlock(HEADER_GC_HYBRIDCRYPT_SDB);
}

bool CAccountConnector::__AuthState_RecvEmpty()
{
    BYTE bZero;
    return Recv(1, &bZero);
}

bool CAccountConnector::__AuthState_RecvPhase()
{
    BYTE abPacket[c_phasePacketSize];
    if (!Recv(sizeof(abPacket), abPacket))
        return false;

    if (abPacket[1] == PHASE_HANDSHAKE)
    {
        m_eState = STATE_HANDSHAKE;
        return true;
    }
    if (abPacket[1] != PHASE_AUTH)
        return true;

    const std::string strPassword = std::move(m_strPassword);
    m_strPassword.clear();
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
        pStream->ClearLoginInfo();
    // The login leaves only under the session cipher.
    if (!IsSecurityMode())
    {
        TraceError(" CAccountConnector::__AuthState_RecvPhase - the session cipher is not on; the login is not sent");
        return false;
    }

    std::array<BYTE, 1 + c_loginNameSize + c_passwordSize + sizeof(TClientKey)> abLogin{};
    abLogin[0] = HEADER_CG_ACCOUNT_LOGIN;
    WriteTextField({&abLogin[1], c_loginNameSize}, m_strID);
    WriteTextField({&abLogin[1 + c_loginNameSize], c_passwordSize}, strPassword);
    const TClientKey& c_rkKey = GetClientKey();
    for (size_t i = 0; i < c_rkKey.size(); ++i)
        StoreLE32(&abLogin[1 + c_loginNameSize + c_passwordSize + 4 * i], c_rkKey[i]);
    if (!Send(int(abLogin.size()), abLogin.data()) || !SendSequence())
    {
        TraceError(" CAccountConnector::__AuthState_RecvPhase - SendLogin3 Error");
        return false;
    }
    m_eState = STATE_AUTH;
    return true;
}

bool CAccountConnector::__AuthState_RecvHandshake()
{
    std::array<BYTE, SPacketHandshake::c_size> abRecord;
    if (!Recv(int(abRecord.size()), abRecord.data()))
        return false;
    SPacketHandshake kEcho;
    kEcho.Read(abRecord);
    LogHandshakeReceived(kEcho);
    SetServerTime(kEcho.dwTime + DWORD(kEcho.lDelta));
    MakeHandshakeAnswer(&kEcho);
    const auto abEcho = kEcho.Write();
    if (!Send(int(abEcho.size()), abEcho.data()))
    {
        TraceError(" CAccountConnector::__AuthState_RecvHandshake - SendHandshake Error");
        return false;
    }
    return true;
}

bool CAccountConnector::__AuthState_RecvPing()
{
    return RecvPingAndAnswer(*this);
}

// A server that answers one login twice: the refusal the scripts heard stands, and a later refusal or acceptance
// changes nothing (a game connection after the scripts were told the login was refused, say).
bool CAccountConnector::__IsLaterAnswer(BYTE header)
{
    if (!m_isRefused)
        return false;
    TraceError("CAccountConnector - the login was refused already; a later answer (header %d) is ignored", header);
    return true;
}

bool CAccountConnector::__AuthState_RecvAuthSuccess()
{
    BYTE abPacket[c_authSuccessSize];
    if (!Recv(sizeof(abPacket), abPacket))
        return false;
    // The auth answer ends the connection whatever it says, an ignored one too: a server that kept it open kept
    // the account connection open with it.
    if (__IsLaterAnswer(abPacket[0]))
    {
        Disconnect();
        return true;
    }
    const DWORD dwLoginKey = LoadLE32(&abPacket[1]);
    if (abPacket[5] == 0)
    {
        // Closed before the scripts hear of it: a handler that logs in again at once had its new connection
        // closed by this disconnect, and the login screen waited for good.
        Disconnect();
        __CallHandlerWithText("OnLoginFailure", "BESAMEKEY");
        return true;
    }
    const TClientKey& c_rkKey = GetClientKey();
    if (CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr())
        pPackManager->UnmaskPackKeys(c_rkKey[0] ^ c_rkKey[1] ^ c_rkKey[2] ^ c_rkKey[3] ^ dwLoginKey);
    if (CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr())
    {
        pStream->SetLoginKey(dwLoginKey);
        // A connect that fails here is told from the game stream's next step, once this connection is closed: a
        // login window that logged in again from the word inside this step had its new connection closed with it.
        pStream->ConnectToHost(m_strAddr.c_str(), m_iPort, CONNECT_LIMIT_SECONDS);
    }
    Disconnect();
    return true;
}

bool CAccountConnector::__AuthState_RecvLoginFailure()
{
    BYTE abPacket[c_loginFailureSize];
    if (!Recv(sizeof(abPacket), abPacket))
        return false;
    if (__IsLaterAnswer(abPacket[0]))
        return true;
    const std::string status = ReadTextField({&abPacket[1], c_statusTextSize});
    m_isRefused = true;
    __CallHandlerWithText("OnLoginFailure", status);
    return true;
}

bool CAccountConnector::__AuthState_RecvMatrixCard()
{
    BYTE abPacket[c_matrixCardSize];
    if (!Recv(sizeof(abPacket), abPacket))
        return false;
    const std::array<int, 8> aiCard = CPythonNetworkStream::GetMatrixCardArguments(abPacket);
    __Tell(
        [this, aiCard]
        {
            if (PyObject* poHandler = m_poHandler.Get())
                PyCallMethod(poHandler, "OnMatrixCard",
                             Py_BuildValue("(iiiiiiii)", aiCard[0], aiCard[1], aiCard[2], aiCard[3], aiCard[4],
                                           aiCard[5], aiCard[6], aiCard[7]));
        });
    return true;
}

bool CAccountConnector::__AuthState_RecvMatrixQuiz()
{
    BYTE abPacket[c_matrixQuizSize];
    if (!Recv(sizeof(abPacket), abPacket))
        return false;
    const std::string quiz = ReadTextField({&abPacket[1], c_statusTextSize});
    __CallHandlerWithText("BINARY_OnBraskMatrixQuiz", quiz);
    return true;
}

bool CAccountConnector::__AuthState_RecvPasspodRequest()
{
    BYTE bHeader;
    if (!Recv(1, &bHeader))
        return false;
    __CallHandler("BINARY_OnNEWQeltPasspodRequest");
    return true;
}

bool CAccountConnector::__AuthState_RecvPackKey()
{
    std::vector<BYTE> packet(static_cast<size_t>(c_packKeySizeTotal));
    if (!Recv(int(packet.size()), packet.data()))
        return false;
    const std::span<const BYTE> name(&packet[1], c_packNameSize);
    // A name that does not end inside its field is no name.
    if (std::find(name.begin(), name.end(), BYTE(0)) == name.end())
    {
        TraceError("CAccountConnector::__AuthState_RecvPackKey - the pack name has no end; refused");
        return true;
    }
    const std::string strName = ReadTextField(name);
    if (CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr())
        pPackManager->RegisterPack(strName.c_str(), "*", &packet[1 + c_packNameSize]);
    return true;
}

bool CAccountConnector::__AuthState_RecvKeyAgreement()
{
    // A failed agreement fails the step: idle and disconnect.
    return RecvAndAnswerKeyAgreement(*this, " CAccountConnector::__AuthState_RecvKeyAgreement");
}

bool CAccountConnector::__AuthState_RecvKeyAgreementCompleted()
{
    return RecvKeyAgreementCompleted(*this);
}

bool CAccountConnector::__AuthState_RecvPackKeyBlock()
{
    std::array<BYTE, c_hybridCryptHeadSize> abHead;
    if (!Recv(int(abHead.size()), abHead.data()))
        return false;
    std::vector<BYTE> data(LoadLE16(&abHead[1]) - c_hybridCryptHeadSize);
    if (!Recv(int(data.size()), data.data()))
        return false;
    HandOverPackKeyBlock(abHead[0], LoadLE32(&abHead[3]), data);
    return true;
}

bool CAccountConnector::__SendAnswer(BYTE header, size_t fieldSize, const char* c_szAnswer, const char* c_szError)
{
    // Challenge answers are credentials: only under the session cipher.
    if (!IsSecurityMode())
    {
        TraceError("CAccountConnector - the session cipher is not on; the answer is not sent");
        __Fail();
        return false;
    }
    std::vector<BYTE> packet(1 + fieldSize);
    packet[0] = header;
    WriteTextField({&packet[1], fieldSize}, c_szAnswer ? c_szAnswer : "");
    if (!Send(int(packet.size()), packet.data()))
    {
        TraceError("%s", c_szError);
        return false;
    }
    return SendSequence();
}

bool CAccountConnector::SendChinaMatrixCardPacket(const char* c_szMatrixCardString)
{
    if (!__SendAnswer(HEADER_CG_MATRIX_CARD_ANSWER, 9, c_szMatrixCardString, "SendLogin Error"))
        return false;
    m_isWaitKey = TRUE;
    return true;
}

bool CAccountConnector::SendBraskMatrixCardPacket(const char* c_szMatrixCardString)
{
    return __SendAnswer(HEADER_CG_MATRIX_QUIZ_ANSWER, 5, c_szMatrixCardString, "SendBraskMatrixCardPacketError");
}

bool CAccountConnector::SendNEWQeltPasspodAnswerPacket(const char* c_szAnswer)
{
    return __SendAnswer(HEADER_CG_PASSPOD_ANSWER, 9, c_szAnswer, "SendNEWQeltPasspodAnswerPacket");
}

void CAccountConnector::OnConnectSuccess()
{
    m_eState = STATE_HANDSHAKE;
}

// Told from Process, never from inside Connect: a handler that retries at once after a connect that failed in the
// call (a name that does not resolve, no socket) ran each retry inside the last until the script's stack ran out.
void CAccountConnector::OnConnectFailure()
{
    __OfflineState_Set();
    m_kWords.Queue(__HandlerCall("OnConnectFailure"));
}

// The base closes the connection once this returns. What the scripts are to hear of the close (a failure, an
// answer still read from the buffer) waits until then: a handler that connected again at once had its new
// connection closed with the old one, and the login screen waited for good.
void CAccountConnector::OnRemoteDisconnect()
{
    m_isClosing = true;
    __TakeInClose();
    m_isClosing = false;
}

void CAccountConnector::__TakeInClose()
{
    if (!__ReadLastPackets())
        return;
    if (m_isWaitKey && m_poHandler.Get())
    {
        __CallHandler("OnExit");
        return;
    }
    // A login the server drops before answering it is over: going idle without a word left the login screen
    // waiting for good. A refusal the scripts already heard needs no second word.
    const bool isUnanswered = m_eState != STATE_OFFLINE && !m_isRefused;
    __OfflineState_Set();
    if (isUnanswered)
        __CallHandler("OnConnectFailure");
}

void CAccountConnector::OnDisconnect()
{
    __OfflineState_Set();
}
