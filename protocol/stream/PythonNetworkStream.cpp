/*
 * Runs the game connection as a set of phases and reports its progress to the script side. Each
 * Set...Phase method goes through __EnterPhase, which stores the procedure that OnProcess runs at
 * every step; the procedures here hand a table of headers and receivers to __ProcessPhase, which
 * deals with one packet. Script windows are held weakly and called by method name if they are
 * still there. Lost and failed connections are queued as words and told after the base class has
 * finished its step. Login data has to be set before the login phase, and a slot's address before
 * DirectEnter.
 */
#include "protocol/stream/PythonNetworkStream.h"

#include "characters/network/NetworkActorManager.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"
#include "protocol/account/AccountConnector.h"
#include "protocol/packet/PacketHeaders.h"
#include "protocol/seams/ProtocolSeams.h"
#include "ui/window/WindowHandler.h"

#include <cstring>

namespace
{
// The game stream's calls, passed on to its network actor manager.
class CNetActorCalls final : public INetworkActorManagerSeam
{
public:
    explicit CNetActorCalls(CNetworkActorManager& rkNetActorMgr) : m_rkNetActorMgr(rkNetActorMgr) {}
    void Update() override { m_rkNetActorMgr.Update(); }
    void SetMainActor(DWORD dwVID) override { m_rkNetActorMgr.SetMainActor(dwVID); }
    void SyncActor(DWORD dwVID, LONG lx, LONG ly) override { m_rkNetActorMgr.SyncActor(dwVID, lx, ly); }
    void SetActorOwner(DWORD dwOwnerVID, DWORD dwVID) override { m_rkNetActorMgr.SetActorOwner(dwOwnerVID, dwVID); }
    void RemoveActor(DWORD dwVID) override { m_rkNetActorMgr.RemoveActor(dwVID); }
    void Destroy() override { m_rkNetActorMgr.Destroy(); }

private:
    // Not owned: the manager has to outlive this object.
    CNetworkActorManager& m_rkNetActorMgr;
};
} // namespace

// The calls object is built from *m_pkNetActorMgr, so the manager must be declared before it in
// the class: members are initialised in declaration order, whatever the order of this list.
CPythonNetworkStream::CPythonNetworkStream()
    : m_pkNetActorMgr(std::make_unique<CNetworkActorManager>()),
      m_pkNetActorCalls(std::make_unique<CNetActorCalls>(*m_pkNetActorMgr))
{
    SetRecvBufferSize(RECV_BUFFER_SIZE);
    SetSendBufferSize(SEND_BUFFER_SIZE);
    __InitializeGamePhase();
    // Sets a phase name and procedure from the start, so OnProcess has something to run before any
    // connection is made.
    SetOffLinePhase();
}

CPythonNetworkStream::~CPythonNetworkStream()
{
    Tracen("PythonNetworkMainStream Clear");
    m_EmoticonStringVector.clear();
    __GetNetActors().Destroy();
    Disconnect();
}

// With no handler set the call is dropped silently, so a phase change that relies on the script
// simply does not go on.
void CPythonNetworkStream::CallHandler(const char* c_szMethod) const
{
    if (PyObject* poHandler = m_poHandler.Get())
        PyCallMethod(poHandler, c_szMethod, UI::GetEmptyArgumentTuple());
}

void CPythonNetworkStream::CallPhaseWindow(UINT ePhaseWnd, const char* c_szMethod) const
{
    // An index out of range counts as no window. The reference obtained here keeps the window
    // alive while its method runs, even if that method drops the script's last one; Py_DECREF
    // gives it back.
    PyObject* poWnd = ePhaseWnd < PHASE_WINDOW_NUM ? m_apoPhaseWnd[ePhaseWnd].GetObject() : nullptr;
    if (!poWnd)
        return;
    PyCallMethod(poWnd, c_szMethod, UI::GetEmptyArgumentTuple());
    Py_DECREF(poWnd);
}

void CPythonNetworkStream::__EnterPhase(const char* c_szName, const char* c_szBanner,
                                        void (CPythonNetworkStream::*pProc)())
{
    // The old phase's leave procedure runs while its name and process procedure are still in
    // place. Entering the same phase again skips it, and on the very first entry it is unset and
    // does nothing.
    if (m_strPhase != c_szName)
        m_phaseLeaveFunc.Run();

    Tracen("");
    Tracen(c_szBanner);
    Tracen("");

    m_strPhase = c_szName;
    m_phaseProcessFunc.Set(this, pProc);
    m_phaseLeaveFunc.Set(this, &CPythonNetworkStream::__LeavePhase);
}

// Also drops what belonged to the last session: the chosen slot, direct entry and the betting
// figures. A direct entry therefore has to be set up after this, not before.
void CPythonNetworkStream::SetOffLinePhase()
{
    __EnterPhase("OffLine", "## Network - OffLine Phase ##", &CPythonNetworkStream::OffLinePhase);
    m_dwSelectedSlot = 0;
    m_isDirectEnterMode = false;
    m_iBettingGuildWarMoney = 0;
    m_iBettingGuildWarObserverCount = 0;
}

void CPythonNetworkStream::SetHandShakePhase()
{
    __EnterPhase("HandShake", "## Network - Hand Shake Phase ##", &CPythonNetworkStream::HandShakePhase);
    // On a direct entry the login window is not told, here or in the login phase.
    if (!m_isDirectEnterMode)
        CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnHandShake");
}

void CPythonNetworkStream::SetLoginPhase()
{
    __EnterPhase("Login", "## Network - Login Phase ##", &CPythonNetworkStream::LoginPhase);
    // A login key of 0 means that none was received, and only then are the ID and password sent.
    if (m_dwLoginKey != 0)
        SendLoginByKeyPacket(m_stID.c_str());
    else
        SendLoginPacket(m_stID.c_str(), m_stPassword.c_str());
    // The password is kept no longer than this one use. A later login without a key would send an
    // empty one unless SetLoginInfo has been called again.
    m_stPassword.clear();
    if (CAccountConnector* pConnector = CAccountConnector::InstancePtr())
        pConnector->ClearLoginInfo();
    // An ordinary login empties the character slots and guild names so that nothing of the
    // previous account remains. A direct entry keeps them, as it was started from one of those
    // slots.
    if (!m_isDirectEnterMode)
    {
        CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnLoginStart");
        m_akSimplePlayerInfo.fill(SSimplePlayer{});
        m_adwGuildID.fill(0);
        for (std::string& rstrName : m_astrGuildName)
            rstrName.clear();
    }
}

void CPythonNetworkStream::SetSelectPhase()
{
    __EnterPhase("Select", "## Network - Select Phase ##", &CPythonNetworkStream::SelectPhase);
    // Direct entry is tested first, so it goes on to loading whatever the empire is. Otherwise
    // empire 0 stands for none chosen yet and leads to the empire selection.
    if (m_isDirectEnterMode)
        CallHandler("SetLoadingPhase");
    else if (m_dwEmpireID != 0)
        CallHandler("SetSelectCharacterPhase");
    else
        CallHandler("SetSelectEmpirePhase");
}

void CPythonNetworkStream::SetLoadingPhase()
{
    __EnterPhase("Loading", "## Network - Loading Phase ##", &CPythonNetworkStream::LoadingPhase);
    PythonPlayerSeam::Get().Clear();
    FlyingManagerSeam::Get().DeleteAllInstances();
    EffectManagerSeam::Get().DeleteAllInstances();
    // The flag has served its purpose through handshake, login and select. Left set, it would keep
    // the login window from being told at the next ordinary login.
    m_isDirectEnterMode = false;
}

// Handles at most one packet per call. The first row with the packet's header wins, and pNotListed
// gets the header only when no row has it.
void CPythonNetworkStream::__ProcessPhase(std::span<const SPhaseEntry> c_akTable,
                                          bool (CPythonNetworkStream::*pNotListed)(TPacketHeader))
{
    TPacketHeader header;
    if (!CheckPacket(&header))
        return;

    // Made only once a packet is there, and alive until the return, so it spans the receiver and
    // the fallback alike.
    CPacketScope kScope(*this);
    for (const SPhaseEntry& c_rkEntry : c_akTable)
    {
        if (c_rkEntry.header != header)
            continue;
        // A false result is logged as an unhandled packet unless the row is marked as is. A false
        // from the ping row is reported, for example, while one from a hybrid crypt row passes
        // without a word.
        if (!(this->*c_rkEntry.pRecv)() && !c_rkEntry.isAsIs)
            RecvUnhandledPacket(header);
        return;
    }
    (this->*pNotListed)(header);
}

// Before a connection exists the server can only move the stream to another phase.
void CPythonNetworkStream::OffLinePhase()
{
    static constexpr SPhaseEntry c_akTable[] = {
        {HEADER_GC_PHASE, &CPythonNetworkStream::RecvPhasePacket},
    };
    __ProcessPhase(c_akTable, &CPythonNetworkStream::RecvUnhandledPacket);
}

// The login, select and loading phases handle here the packets every connection shares; their own records join
// with their receivers.
void CPythonNetworkStream::LoginPhase()
{
    // Both success headers share one receiver, which therefore has to tell the two layouts apart
    // itself.
    static constexpr SPhaseEntry c_akTable[] = {
        {HEADER_GC_LOGIN_SUCCESS3, &CPythonNetworkStream::RecvLoginSuccessPacket},
        {HEADER_GC_LOGIN_SUCCESS4, &CPythonNetworkStream::RecvLoginSuccessPacket},
        {HEADER_GC_LOGIN_FAILURE, &CPythonNetworkStream::RecvLoginFailurePacket},
        {HEADER_GC_PING, &CPythonNetworkStream::RecvPingPacket},
        {HEADER_GC_EMPIRE, &CPythonNetworkStream::RecvEmpirePacket},
        {HEADER_GC_MATRIX_CARD, &CPythonNetworkStream::RecvMatrixCardPacket},
        {HEADER_GC_LOGIN_KEY, &CPythonNetworkStream::RecvLoginKeyPacket},
        {HEADER_GC_MATRIX_QUIZ, &CPythonNetworkStream::RecvMatrixQuizPacket},
        {HEADER_GC_PASSPOD_REQUEST, &CPythonNetworkStream::RecvPasspodRequestPacket},
        {HEADER_GC_PASSPOD_FAILURE, &CPythonNetworkStream::RecvPasspodFailurePacket},
        {HEADER_GC_PHASE, &CPythonNetworkStream::RecvPhasePacket},
        {HEADER_GC_HYBRIDCRYPT_KEYS, &CPythonNetworkStream::RecvHybridCryptKeyPacket, true},
        {HEADER_GC_HYBRIDCRYPT_SDB, &CPythonNetworkStream::RecvHybridCryptSDBPacket, true},
    };
    // Headers not listed go to the variant that lets header 0 pass without a log line; the
    // off-line and select phases log that one too.
    __ProcessPhase(c_akTable, &CPythonNetworkStream::RecvUnprocessedPacket);
}

void CPythonNetworkStream::SelectPhase()
{
    // Unlike the login and loading tables, this one also takes the handshake, time sync and key
    // agreement records. They are marked as is, so a false result from them is not logged.
    static constexpr SPhaseEntry c_akTable[] = {
        {HEADER_GC_LOGIN_SUCCESS3, &CPythonNetworkStream::RecvLoginSuccessPacket},
        {HEADER_GC_LOGIN_SUCCESS4, &CPythonNetworkStream::RecvLoginSuccessPacket},
        {HEADER_GC_PLAYER_CREATE_SUCCESS, &CPythonNetworkStream::RecvPlayerCreateSuccessPacket},
        {HEADER_GC_PLAYER_CREATE_FAILURE, &CPythonNetworkStream::RecvPlayerCreateFailurePacket},
        {HEADER_GC_PLAYER_DELETE_SUCCESS, &CPythonNetworkStream::RecvPlayerDestroySuccessPacket},
        {HEADER_GC_PLAYER_DELETE_FAILURE, &CPythonNetworkStream::RecvPlayerDestroyFailurePacket},
        {HEADER_GC_PING, &CPythonNetworkStream::RecvPingPacket},
        {HEADER_GC_EMPIRE, &CPythonNetworkStream::RecvEmpirePacket},
        {HEADER_GC_CHANGE_NAME, &CPythonNetworkStream::RecvChangeNamePacket},
        {HEADER_GC_PHASE, &CPythonNetworkStream::RecvPhasePacket},
        {HEADER_GC_SELECT_IGNORED, &CPythonNetworkStream::RecvIgnoredPacket, true},
        {HEADER_GC_HYBRIDCRYPT_KEYS, &CPythonNetworkStream::RecvHybridCryptKeyPacket, true},
        {HEADER_GC_HYBRIDCRYPT_SDB, &CPythonNetworkStream::RecvHybridCryptSDBPacket, true},
        {HEADER_GC_KEY_AGREEMENT_COMPLETED, &CPythonNetworkStream::RecvKeyAgreementCompletedPacket, true},
        {HEADER_GC_KEY_AGREEMENT, &CPythonNetworkStream::RecvKeyAgreementPacket, true},
        {HEADER_GC_TIME_SYNC, &CPythonNetworkStream::RecvHandshakeOKPacket, true},
        {HEADER_GC_HANDSHAKE, &CPythonNetworkStream::RecvHandshakePacket, true},
    };
    __ProcessPhase(c_akTable, &CPythonNetworkStream::RecvUnhandledPacket);
}

void CPythonNetworkStream::LoadingPhase()
{
    // Four main character headers lead to one receiver. Headers missing from this table are not
    // errors here: they are passed on to the game phase's handling.
    static constexpr SPhaseEntry c_akTable[] = {
        {HEADER_GC_MAIN_CHARACTER, &CPythonNetworkStream::RecvMainCharacterPacket},
        {HEADER_GC_MAIN_CHARACTER2_EMPIRE, &CPythonNetworkStream::RecvMainCharacterPacket},
        {HEADER_GC_MAIN_CHARACTER3_BGM, &CPythonNetworkStream::RecvMainCharacterPacket},
        {HEADER_GC_MAIN_CHARACTER4_BGM_VOL, &CPythonNetworkStream::RecvMainCharacterPacket},
        {HEADER_GC_CHARACTER_POINTS, &CPythonNetworkStream::RecvPointsPacket},
        {HEADER_GC_CHARACTER_POINT_CHANGE, &CPythonNetworkStream::RecvPointChangePacket},
        {HEADER_GC_CHARACTER_UPDATE, &CPythonNetworkStream::RecvCharacterUpdatePacket},
        {HEADER_GC_ITEM_SET, &CPythonNetworkStream::RecvItemSetPacket},
        {HEADER_GC_QUICKSLOT_ADD, &CPythonNetworkStream::RecvQuickSlotAddPacket},
        {HEADER_GC_PING, &CPythonNetworkStream::RecvPingPacket},
        {HEADER_GC_PHASE, &CPythonNetworkStream::RecvPhasePacket},
        {HEADER_GC_HYBRIDCRYPT_KEYS, &CPythonNetworkStream::RecvHybridCryptKeyPacket, true},
        {HEADER_GC_HYBRIDCRYPT_SDB, &CPythonNetworkStream::RecvHybridCryptSDBPacket, true},
    };
    // One packet per call: the game phase procedure would read on past the main character, which it does not take.
    __ProcessPhase(c_akTable, &CPythonNetworkStream::__RunGamePhaseFor);
}

// Connects straight to the server stored for a character slot, so SetSimplePlayer or the login
// answer must have filled that slot. A slot out of range is ignored.
void CPythonNetworkStream::DirectEnter(DWORD dwSlot)
{
    if (dwSlot >= PLAYER_PER_ACCOUNT)
        return;
    m_dwSelectedSlot = dwSlot;
    // Set before connecting, because a connect that fails inside the call reads the flag at once
    // in OnConnectFailure.
    m_isDirectEnterMode = true;
    const SSimplePlayer& c_rkSlot = m_akSimplePlayerInfo[dwSlot];
    ConnectToIP(c_rkSlot.lAddr, c_rkSlot.wPort, CONNECT_LIMIT_SECONDS);
}

// The window is held by a weak reference, so registering it does not keep it alive. An object that
// cannot be weakly referenced is logged.
void CPythonNetworkStream::SetPhaseWindow(UINT ePhaseWnd, PyObject* poPhaseWnd)
{
    if (ePhaseWnd >= PHASE_WINDOW_NUM)
        return;
    if (!m_apoPhaseWnd[ePhaseWnd].Set(poPhaseWnd))
        TraceError("CPythonNetworkStream::SetPhaseWindow(%u) - the window cannot be weakly referenced", ePhaseWnd);
}

// Clears the entry only if it still holds this very window, so an old window that closes late does
// not unregister its successor.
void CPythonNetworkStream::ClearPhaseWindow(UINT ePhaseWnd, PyObject* poPhaseWnd)
{
    if (ePhaseWnd >= PHASE_WINDOW_NUM)
        return;
    if (m_apoPhaseWnd[ePhaseWnd].Is(poPhaseWnd))
        m_apoPhaseWnd[ePhaseWnd].Clear();
}

// None from the script is the same as no handler.
void CPythonNetworkStream::SetHandler(PyObject* poHandler)
{
    m_poHandler.Set(poHandler == Py_None ? nullptr : poHandler);
}

void CPythonNetworkStream::SetServerCommandParserWindow(PyObject* poWnd)
{
    if (!m_poSerCommandParserWnd.Set(poWnd))
        TraceError("CPythonNetworkStream::SetServerCommandParserWindow - the window cannot be weakly referenced");
}

// Afterwards handler and window calls find no object and do nothing until new ones are set.
void CPythonNetworkStream::ClearScriptObjects()
{
    m_poHandler.Clear();
    for (CPythonWeakRef& rkWnd : m_apoPhaseWnd)
        rkWnd.Clear();
    m_poSerCommandParserWnd.Clear();
}

// Null and unknown names give 0, which a caller cannot tell from a real value of 0.
int CPythonNetworkStream::GetBettingGuildWarValue(const char* c_szValueName) const
{
    if (!c_szValueName)
        return 0;
    // sizeof counts the terminating null, 15 for this name, so the length given covers the end of
    // the string and not just its letters.
    if (LocaleService_StringCompareCI(c_szValueName, "OBSERVER_COUNT", sizeof("OBSERVER_COUNT")) == 0)
        return m_iBettingGuildWarObserverCount;
    if (LocaleService_StringCompareCI(c_szValueName, "BETTING_MONEY", sizeof("BETTING_MONEY")) == 0)
        return m_iBettingGuildWarMoney;
    return 0;
}

void CPythonNetworkStream::OpenQuestWindow(int iIndex, int iSkin)
{
    CallPhaseWindow(PHASE_WINDOW_GAME, "OpenQuestWindow", "(ii)", iIndex, iSkin);
}

// A slot out of range is ignored, which keeps the fixed array from being written past its end.
void CPythonNetworkStream::SetSimplePlayer(DWORD dwSlot, const SSimplePlayer& c_rkPlayer)
{
    if (dwSlot < PLAYER_PER_ACCOUNT)
        m_akSimplePlayerInfo[dwSlot] = c_rkPlayer;
}

// A slot out of range gives a shared empty record. It is static so that the returned reference
// stays valid after the call.
const SSimplePlayer& CPythonNetworkStream::GetSimplePlayer(DWORD dwSlot) const
{
    static const SSimplePlayer s_kEmpty;
    return dwSlot < PLAYER_PER_ACCOUNT ? m_akSimplePlayerInfo[dwSlot] : s_kEmpty;
}

// Null is stored as an empty string. SetLoginPhase uses both values and then clears the password.
void CPythonNetworkStream::SetLoginInfo(const char* c_szID, const char* c_szPassword)
{
    m_stID = c_szID ? c_szID : "";
    m_stPassword = c_szPassword ? c_szPassword : "";
}

void CPythonNetworkStream::SetMarkServer(const char* c_szAddr, UINT uPort)
{
    m_kMarkServerAddress.Set(c_szAddr, int(uPort));
}

// Told from the next step, never inside the call whose connect failed (a name that does not resolve, no socket): a
// login window that connected again at once from the word ran each retry inside the last, and a word told inside the
// account connection's step let the window log in again there, a connection that step closed at once.
void CPythonNetworkStream::OnConnectFailure()
{
    // The mode is copied when the word is queued: the flag may have changed by the time it is
    // told, and the word must go to whoever started this connect.
    m_kWords.Queue(
        [this, isDirectEnter = m_isDirectEnterMode]
        {
            if (isDirectEnter)
                TellConnectionLost();
            else
                CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnConnectFailure");
        });
}

void CPythonNetworkStream::Process()
{
    CNetworkStream::Process();
    // Comes after the base's step, so words queued during that step are told in the same call, but
    // only once it is over.
    m_kWords.TellWaiting();
}

// The base closes the socket once this returns: told then, or a handler that connected again at once had its new
// connection closed with the old one.
void CPythonNetworkStream::OnRemoteDisconnect()
{
    m_kWords.Queue([this] { TellConnectionLost(); });
}

bool CPythonNetworkStream::OnProcess()
{
    if (m_isStartGame)
    {
        // Cleared before the handler runs, so a new request made while it runs is not wiped out
        // afterwards.
        m_isStartGame = FALSE;
        CallHandler("SetGamePhase");
    }

    // Runs ahead of the phase procedure, so this update does not yet see what the step's packet
    // brings.
    __GetNetActors().Update();
    m_phaseProcessFunc.Run();

    // Only a packet that can never frame ends the connection here.
    if (m_isLost)
    {
        // Reset before reporting the loss, or the next connection would end at its first step.
        m_isLost = false;
        return false;
    }
    return true;
}

// Only the one framed packet is dropped (the packet scope skips its rest), not every byte received after it: the
// packets behind it are whole and framed, and clearing them lost moves, chat and phase changes for one bad packet.
bool CPythonNetworkStream::RecvUnhandledPacket(TPacketHeader header)
{
    TraceError("Phase %s does not handle this header (header: %d, last: %d, %d)", m_strPhase.c_str(), header,
               ms_iPreviousHeader, ms_iLastHeader);
    // As a fallback or after a failed receiver the result is not looked at by __ProcessPhase, so
    // logging is the only effect there.
    return true;
}

bool CPythonNetworkStream::RecvUnprocessedPacket(TPacketHeader header)
{
    if (header == 0)
        return true;
    // The line is the code page 949 text "unprocessed packet header".
    TraceError("\xc3\xb3\xb8\xae\xb5\xc7\xc1\xf6 \xbe\xca\xc0\xba \xc6\xd0\xc5\xb6 \xc7\xec\xb4\xf5 %d, state %s",
               header, m_strPhase.c_str());
    return true;
}
