#pragma once
// The client's connection to the game server and the owner of the protocol state from login to play. It walks the
// connection through its phases (offline, handshake, login, select, loading, game); each phase installs the
// procedure that handles one packet per frame. The scripts hear of it through a handler object and the phase
// windows they register.
#include "characters/network/NetworkActorData.h"
#include "characters/player/PlayerPacketSender.h"
#include "features/chat/InsultChecker.h"
#include "features/shop/PrivateShopSender.h"
#include "foundation/base/Singleton.h"
#include "foundation/net/NetworkAddress.h"
#include "foundation/net/NetworkStream.h"
#include "foundation/python/PythonApi.h"
#include "foundation/python/PythonObjectRef.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/python/PythonWeakRef.h"
#include "protocol/packet/ConnectionPackets.h"
#include "protocol/packet/SimplePlayer.h"
#include "protocol/seams/ProtocolSeams.h"
#include "protocol/stream/ConnectionWords.h"
#include "protocol/stream/FuncObject.h"
#include "protocol/stream/LanguageConvertTable.h"

#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CNetworkActorManager;
class IAbstractPlayer;

// Also the sender of the local player's and the features' requests: constructing the stream registers it.
class CPythonNetworkStream : public CNetworkStream,
                             public CSingleton<CPythonNetworkStream>,
                             public IPlayerPacketSender,
                             public IPrivateShopSender
{
public:
    using TPacketHeader = BYTE;
    using CSingleton<CPythonNetworkStream>::Instance;
    using CSingleton<CPythonNetworkStream>::InstancePtr;

    enum EPhaseWindow
    {
        PHASE_WINDOW_LOGO,
        PHASE_WINDOW_LOGIN,
        PHASE_WINDOW_SELECT,
        PHASE_WINDOW_CREATE,
        PHASE_WINDOW_LOAD,
        PHASE_WINDOW_GAME,
        PHASE_WINDOW_EMPIRE,
        PHASE_WINDOW_NUM,
    };

    // Selectors of the account character slot fields.
    enum EAccountCharacterSlot
    {
        ACCOUNT_CHARACTER_SLOT_ID,
        ACCOUNT_CHARACTER_SLOT_NAME,
        ACCOUNT_CHARACTER_SLOT_RACE,
        ACCOUNT_CHARACTER_SLOT_LEVEL,
        ACCOUNT_CHARACTER_SLOT_STR,
        ACCOUNT_CHARACTER_SLOT_DEX,
        ACCOUNT_CHARACTER_SLOT_HTH,
        ACCOUNT_CHARACTER_SLOT_INT,
        ACCOUNT_CHARACTER_SLOT_PLAYTIME,
        ACCOUNT_CHARACTER_SLOT_FORM,
        ACCOUNT_CHARACTER_SLOT_ADDR,
        ACCOUNT_CHARACTER_SLOT_PORT,
        ACCOUNT_CHARACTER_SLOT_GUILD_ID,
        ACCOUNT_CHARACTER_SLOT_GUILD_NAME,
        ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG,
        ACCOUNT_CHARACTER_SLOT_HAIR,
        ACCOUNT_CHARACTER_SLOT_ACCE,
    };

    enum
    {
        PLAYER_PER_ACCOUNT = 4,
        // Every legal packet fits, since a length field counts at most 65,535 bytes.
        RECV_BUFFER_SIZE = 65536,
        SEND_BUFFER_SIZE = 8192,
        CONNECT_LIMIT_SECONDS = 3,
    };

    struct SServerTimeSync
    {
        DWORD m_dwChangeServerTime = 0;
        DWORD m_dwChangeClientTime = 0;
    };

    struct SMarkAuth
    {
        DWORD m_dwHandle = 0;
        DWORD m_dwRandomKey = 0;
    };

    CPythonNetworkStream();
    ~CPythonNetworkStream() override;

    // Phases
    void SetOffLinePhase();
    void SetHandShakePhase();
    void SetLoginPhase();
    void SetSelectPhase();
    void SetLoadingPhase();
    void SetGamePhase();
    const std::string& GetPhaseName() const { return m_strPhase; }

    // The next frame asks the handler for the game phase.
    void StartGame() { m_isStartGame = TRUE; }
    // Connects to the server of an account slot without the login and select screens.
    void DirectEnter(DWORD dwSlot);
    bool IsDirectEnterMode() const { return m_isDirectEnterMode; }

    // The connection's poll, then what the scripts are still to hear of connects that failed and of the connection's
    // close.
    void Process();

    // Script objects
    void SetPhaseWindow(UINT ePhaseWnd, PyObject* poPhaseWnd);
    void ClearPhaseWindow(UINT ePhaseWnd, PyObject* poPhaseWnd);
    bool IsPhaseWindow(UINT ePhaseWnd, PyObject* poPhaseWnd) const
    {
        return ePhaseWnd < PHASE_WINDOW_NUM && m_apoPhaseWnd[ePhaseWnd].Is(poPhaseWnd);
    }
    void SetHandler(PyObject* poHandler);
    void SetServerCommandParserWindow(PyObject* poWnd);
    // Drops every script object; runs before the interpreter stops.
    void ClearScriptObjects();

    int GetBettingGuildWarValue(const char* c_szValueName) const;
    void OpenQuestWindow(int iIndex, int iSkin);

    // The account's character slots.
    void SetSimplePlayer(DWORD dwSlot, const SSimplePlayer& c_rkPlayer);
    const SSimplePlayer& GetSimplePlayer(DWORD dwSlot) const;
    // 0 for a slot above 3, a text selector or an unknown one.
    DWORD GetAccountCharacterSlotDataInteger(UINT iSlot, UINT eType) const;
    // The name, the guild name or the dotted address (in a shared buffer); "" otherwise.
    const char* GetAccountCharacterSlotDataString(UINT iSlot, UINT eType) const;

    // Senders of the login, select and loading phases; false when the send buffer refuses the packet. The two login
    // packets leave only under the session cipher.
    bool SendLoginPacket(const char* c_szName, const char* c_szPassword);
    bool SendLoginByKeyPacket(const char* c_szName);
    bool SendSelectEmpirePacket(DWORD dwEmpireID);
    bool SendSelectCharacterPacket(BYTE byAccountCharacterIndex);
    bool SendCreateCharacterPacket(BYTE byIndex, const char* c_szName, BYTE byJob, BYTE byShape, BYTE byStat1,
                                   BYTE byStat2, BYTE byStat3, BYTE byStat4);
    bool SendDestroyCharacterPacket(BYTE byIndex, const char* c_szPrivateCode);
    bool SendChangeNamePacket(BYTE byIndex, const char* c_szName);
    bool SendEnterGamePacket();
    bool SendClientReportPacket();

    // ---- Game-phase senders (movement, combat, items) ----
    // A guarded sender sends nothing and reports success while the main character cannot act; any sender returns
    // false when the send buffer refuses its packet (CanMainCharacterAct, with the game phase, tells which state).

    // Rotation folded into 0-360 (360 itself kept, NaN as 0), sent in steps of 5 degrees.
    bool SendCharacterStatePacket(const D3DXVECTOR3& c_rkPPosDst, float fDstRot, UINT eFunc, UINT uArg) override;
    bool SendBattleAttackPacket(UINT uMotAttack, DWORD dwVIDVictim) override;
    bool SendUseSkillPacket(DWORD dwSkillIndex, DWORD dwTargetVID) override;
    bool SendFlyTargetingPacket(DWORD dwTargetVID, const D3DXVECTOR3& c_rkPPosTarget) override;
    bool SendSkillFlyTargetingPacket(DWORD dwTargetVID, const D3DXVECTOR3& c_rkPPosTarget) override;
    bool SendShootPacket(UINT uSkill) override;
    bool SendTargetPacket(DWORD dwVID) override;
    bool SendOnClickPacket(DWORD dwVID) override;
    bool SendCharacterPositionPacket(BYTE byPosition);
    bool SendSyncPositionElementPacket(DWORD dwVictimVID, DWORD dwVictimX, DWORD dwVictimY) override;

    bool SendItemUsePacket(TItemPos pos) override;
    bool SendItemUseToItemPacket(TItemPos source_pos, TItemPos target_pos);
    bool SendItemDropPacket(TItemPos pos, DWORD elk);
    bool SendItemDropPacketNew(TItemPos pos, DWORD elk, DWORD count);
    bool SendItemMovePacket(TItemPos pos, TItemPos change_pos, BYTE num);
    bool SendItemPickUpPacket(DWORD dwIID) override;
    bool SendQuickSlotAddPacket(BYTE wpos, BYTE type, BYTE pos) override;
    bool SendQuickSlotDelPacket(BYTE wpos) override;
    bool SendQuickSlotSwapPacket(BYTE wpos, BYTE change_pos) override;
    bool SendSafeboxCheckinPacket(TItemPos InventoryPos, BYTE bySafeBoxPos);
    bool SendSafeboxCheckoutPacket(BYTE bySafeBoxPos, TItemPos InventoryPos);
    bool SendSafeboxItemMovePacket(BYTE bySourcePos, BYTE byTargetPos, BYTE byCount);
    bool SendMallCheckoutPacket(BYTE byMallPos, TItemPos InventoryPos);
    bool SendGiveItemPacket(DWORD dwTargetVID, TItemPos ItemPos, int iItemCount);
    // Cells 180-211 of the inventory or equipment window.
    static bool IsEquipmentCell(TItemPos itemPos);

    // Requests of other screens that the player and the features reach through their interfaces.
    bool SendFishingPacket(int iRotation) override;
    bool SendDragonSoulRefinePacket(BYTE bSubHeader,
                                    std::span<const TItemPos, DRAGON_SOUL_REFINE_GRID_SIZE> aItemPos) override;
    bool SendScriptAnswerPacket(int iAnswer) override;
    bool SendScriptButtonPacket(unsigned int uButtonIndex) override;
    bool SendChatPacket(const char* c_szChat, BYTE byType) override;
    bool SendGuildUseSkillPacket(DWORD dwSkillID, DWORD dwTargetVID) override;
    bool SendPrivateShopOpenPacket(std::string_view sign, std::span<const SPrivateShopItem> items) override;

    // Raw bytes for the sync position packet, whose head and sequence byte the player writes.
    using CNetworkStream::Send;
    bool Send(size_t uSize, const void* c_pvData) override;
    bool SendSequence() override { return CNetworkStream::SendSequence(); }

private:
    bool __IsMainCharacterAttacking();
    // The refusal of equipment changes while a trade or a shop is open or the main character attacks; true
    // when the request must not leave.
    bool __RefuseEquipmentChange();
    void __LocalToGlobalPosition(LONG& rlX, LONG& rlY) const;
    // ---- end of the game-phase senders ----

    // ---- Movement and combat receivers ----
protected:
    bool RecvStunPacket();
    bool RecvDeadPacket();
    bool RecvTargetPacket();
    bool RecvDamagePacket();
    bool RecvFlyTargetingPacket();
    bool RecvSetFlyTargetingPacket();
    bool RecvCreateFlyPacket();
    bool RecvDuelStartPacket();
    bool RecvPVPPacket();

private:
    // The whole packet when it has at least c_uSize bytes; else the error line and false.
    bool __RecvCombatPacket(std::vector<BYTE>* pBytes, size_t c_uSize, const char* c_szError);
    bool __RecvFlyTargetingPacket(bool isAdd);
    // The VID of the instance whose HP board the last target packet set: pooled instances get reused, so no pointer.
    DWORD m_dwLastTargetVID = 0;
    // ---- end of the movement and combat receivers ----

public:
    // The actors the server announced.
    CNetworkActorManager& GetNetworkActorManager() { return *m_pkNetActorMgr; }
    DWORD GetMainActorVID() const { return m_dwMainActorVID; }
    DWORD GetMainActorRace() const { return m_dwMainActorRace; }
    DWORD GetMainActorEmpire() const { return m_dwMainActorEmpire; }
    DWORD GetMainActorSkillGroup() const { return m_dwMainActorSkillGroup; }

    // Framing: true when one whole packet is buffered, its header in *pRetHeader. Leading zero bytes are consumed.
    bool CheckPacket(TPacketHeader* pRetHeader);
    // The two headers that framing accepted last (the last one second).
    static int GetPreviousHeader() { return ms_iPreviousHeader; }
    static int GetLastHeader() { return ms_iLastHeader; }

    // A packet the phase does not handle, or whose receiver failed: logged and skipped.
    bool RecvUnhandledPacket(TPacketHeader header);
    bool RecvUnprocessedPacket(TPacketHeader header);

    const SPacketHandshake& GetHandshakeRecord() const { return m_kHandshakeRecord; }
    const SServerTimeSync& GetServerTimeSync() const { return m_kServerTimeSync; }
    DWORD GetLastGamePingTime() const { return m_dwLastGamePingTime; }
    DWORD GetEmpireID() const { return m_dwEmpireID; }
    void SetEmpireID(DWORD dwEmpireID) { m_dwEmpireID = dwEmpireID; }
    void SetLoginInfo(const char* c_szID, const char* c_szPassword);
    void ClearLoginInfo() { m_stPassword.clear(); }
    void SetLoginKey(DWORD dwLoginKey) { m_dwLoginKey = dwLoginKey; }
    DWORD GetLoginKey() const { return m_dwLoginKey; }
    const std::string& GetLoginID() const { return m_stID; }
    void SetMarkServer(const char* c_szAddr, UINT uPort);
    const SMarkAuth& GetMarkAuth() const { return m_kMarkAuth; }

    // Guild mark uploads, with the error codes the scripts see.
    enum EGuildMarkError
    {
        ERROR_NONE = 0,
        ERROR_CONNECT_MARK_SERVER = 2,
        ERROR_LOAD_MARK = 3,
        ERROR_MARK_WIDTH = 4,
        ERROR_MARK_HEIGHT = 5,
        ERROR_MARK_UPLOAD_NEED_RECONNECT = 6,
        ERROR_MARK_CHECK_NEED_RECONNECT = 7,
    };
    // The mark download runs at most this often.
    static constexpr DWORD c_dwMarkDownloadInterval = 180000;
    UINT UploadMark(const char* c_szImageFileName);
    UINT UploadSymbol(const char* c_szImageFileName);
    DWORD GetGuildID() const { return m_dwGuildID; }

protected:
    void OnConnectFailure() override;
    void OnRemoteDisconnect() override;
    bool OnProcess() override;

    // Phase procedures: each handles at most one packet.
    void OffLinePhase();
    void HandShakePhase();
    void LoginPhase();
    void SelectPhase();
    void LoadingPhase();
    void GamePhase();

    // Connection-level receivers, shared by several phases.
    bool RecvPhasePacket();
    bool RecvPingPacket();
    bool RecvHandshakePacket();
    bool RecvHandshakeOKPacket();
    bool RecvKeyAgreementPacket();
    bool RecvKeyAgreementCompletedPacket();
    bool RecvHybridCryptKeyPacket();
    bool RecvHybridCryptSDBPacket();
    bool RecvHandshakeBlockPacket();
    // Reads the framed packet and does nothing with it.
    bool RecvIgnoredPacket();
    // The handshake phase's 255: the clock echo.
    bool RecvHandshakeEchoPacket();

    // Login, select and loading receivers.
    bool RecvLoginSuccessPacket();
    bool RecvLoginFailurePacket();
    bool RecvEmpirePacket();
    bool RecvLoginKeyPacket();
    bool RecvMatrixCardPacket();
    bool RecvMatrixQuizPacket();
    bool RecvPasspodRequestPacket();
    bool RecvPasspodFailurePacket();
    bool RecvPlayerCreateSuccessPacket();
    bool RecvPlayerCreateFailurePacket();
    bool RecvPlayerDestroySuccessPacket();
    bool RecvPlayerDestroyFailurePacket();
    bool RecvChangeNamePacket();
    bool RecvMainCharacterPacket();
    bool RecvPointsPacket();

public:
    // The arguments of "OnMatrixCard" from the 9-byte prompt: the bytes at 4, 3, 2, 1, 8, 7, 6, 5.
    static std::array<int, 8> GetMatrixCardArguments(const BYTE* c_pbPacket);

protected:
    // Reads of the framed packet: never past it (a read that would is refused, taking nothing, like a short one).
    bool Recv(int size, void* pvDst);
    bool Peek(int size, void* pvDst) const;
    int GetPacketRemaining() const { return m_iPacketRemaining; }

    // Guild marks: the throttled download of the mark pages, and the download of some guilds' symbols.
    void __DownloadMark();
    void __DownloadSymbol(const std::vector<DWORD>& c_rkVec_dwGuildID);
    void SetGuildID(DWORD dwGuildID) { m_dwGuildID = dwGuildID; }

    // Script callbacks; an unset or dead object is skipped.
    void CallHandler(const char* c_szMethod) const;
    // "SetLoginPhase" on the handler, as for every lost connection.
    void TellConnectionLost() const { CallHandler("SetLoginPhase"); }
    void CallPhaseWindow(UINT ePhaseWnd, const char* c_szMethod) const;
    // The arguments are built (with Py_BuildValue's format) only when the window is there.
    template <typename... TArgs>
    void CallPhaseWindow(UINT ePhaseWnd, const char* c_szMethod, const char* c_szFormat, TArgs... args) const
    {
        PyObject* poWnd = ePhaseWnd < PHASE_WINDOW_NUM ? m_apoPhaseWnd[ePhaseWnd].GetObject() : nullptr;
        if (!poWnd)
            return;
        PyCallMethod(poWnd, c_szMethod, Py_BuildValue(c_szFormat, args...));
        Py_DECREF(poWnd);
    }
    // The game window's method with numbers and server texts, in any order. Server texts are code-page bytes, which
    // Py_BuildValue's "s" refuses: each text goes as a str of the default code page. The arguments are built only
    // when the window is there, so without one no interpreter is needed.
    template <typename... TArgs>
    void CallGameWindowWithTexts(const char* c_szMethod, const TArgs&... args) const
    {
        PyObject* poWnd = m_apoPhaseWnd[PHASE_WINDOW_GAME].GetObject();
        if (!poWnd)
            return;
        if (PyObject* poArgs = BuildScriptArguments(args...))
            PyCallMethod(poWnd, c_szMethod, poArgs);
        Py_DECREF(poWnd);
    }
    // A new tuple of the arguments (integers as int, texts as code-page str); null, with no error pending, when the
    // interpreter cannot build one.
    template <typename... TArgs>
    static PyObject* BuildScriptArguments(const TArgs&... args)
    {
        PyObject* poArgs = PyTuple_New(Py_ssize_t(sizeof...(args)));
        Py_ssize_t i = 0;
        bool isBuilt = poArgs != nullptr;
        // The tuple takes each item; after a failure nothing more is built.
        const auto put = [&](auto fnBuild)
        {
            if (!isBuilt)
                return;
            PyObject* poItem = fnBuild();
            isBuilt = poItem && PyTuple_SetItem(poArgs, i++, poItem) == 0;
        };
        (put([&] { return BuildScriptArgument(args); }), ...);
        if (isBuilt)
            return poArgs;
        Py_XDECREF(poArgs);
        PyErr_Clear();
        return nullptr;
    }
    static PyObject* BuildScriptArgument(int iValue) { return PyLong_FromLong(iValue); }
    static PyObject* BuildScriptArgument(std::string_view text) { return Py_BuildCodePageString(text); }

private:
    // Consumes the rest of the packet being dispatched when its receiver left some of it.
    class CPacketScope
    {
    public:
        explicit CPacketScope(CPythonNetworkStream& rkStream) : m_rkStream(rkStream) {}
        ~CPacketScope();
        CPacketScope(const CPacketScope&) = delete;
        CPacketScope& operator=(const CPacketScope&) = delete;

    private:
        CPythonNetworkStream& m_rkStream;
    };

    // One row of a phase's table: the receiver of a header, and whether its failure is returned as is instead of
    // being reported as unhandled.
    struct SPhaseEntry
    {
        TPacketHeader header;
        bool (CPythonNetworkStream::*pRecv)();
        bool isAsIs = false;
    };
    // Frames one packet and runs the receiver the table gives it, or pNotListed.
    void __ProcessPhase(std::span<const SPhaseEntry> c_akTable,
                        bool (CPythonNetworkStream::*pNotListed)(TPacketHeader));
    bool __RecvHandshakeRecord(SPacketHandshake* pkRecord);

    // Phase entry steps 1 to 3.
    void __EnterPhase(const char* c_szName, const char* c_szBanner, void (CPythonNetworkStream::*pProc)());
    void __LeavePhase() {}
    // The framed packet's receive state is gone (buffer cleared or connection closed).
    void __ForgetPacket() { m_iPacketRemaining = 0; }
    void __ClearRecvBuffer();
    // A packet that can never frame: the connection is dropped as lost at the end of this step.
    void __DropAsLost();
    bool __RecvHybridCryptBlock(TPacketHeader header);
    // The whole framed packet.
    bool __RecvPacketBytes(std::vector<BYTE>* pBytes);
    // Send, then the sequence byte; a refused send writes the line (when there is one).
    bool __SendPacket(std::span<const BYTE> packet, const char* c_szError);
    bool __CheckCredentialCipher(const char* c_szSender);
    // Sends what waits at once instead of at the next poll.
    void __FlushSendBuffer()
    {
        if (IsOnline())
            FlushSendBuffer();
    }
    // Closes the socket from inside a receiver.
    void __Disconnect();
    // The stand-in a test installed, else the stream's own network actor manager.
    INetworkActorManagerSeam& __GetNetActors()
    {
        return NetworkActorManagerSeam::IsInstalled() ? NetworkActorManagerSeam::Get() : *m_pkNetActorCalls;
    }

    std::unique_ptr<CNetworkActorManager> m_pkNetActorMgr;
    // Passes the stream's calls on to its manager.
    std::unique_ptr<INetworkActorManagerSeam> m_pkNetActorCalls;

    SPacketHandshake m_kHandshakeRecord;
    DWORD m_dwMainActorVID = 0;
    DWORD m_dwMainActorRace = 0;
    DWORD m_dwMainActorEmpire = 0;
    DWORD m_dwMainActorSkillGroup = 0;
    BOOL m_isStartGame = FALSE;
    DWORD m_dwGuildID = 0;
    DWORD m_dwEmpireID = 0;
    SServerTimeSync m_kServerTimeSync;
    DWORD m_dwLastGamePingTime = 0;
    std::string m_stID;
    std::string m_stPassword;
    std::string m_strLastCommand;
    std::string m_strPhase;
    DWORD m_dwLoginKey = 0;
    CFuncObject<CPythonNetworkStream> m_phaseProcessFunc;
    CFuncObject<CPythonNetworkStream> m_phaseLeaveFunc;
    // The handler is held strongly: it is the scripts' one global receiver. Windows are held weakly.
    CPythonObjectRef m_poHandler;
    std::array<CPythonWeakRef, PHASE_WINDOW_NUM> m_apoPhaseWnd;
    CPythonWeakRef m_poSerCommandParserWnd;
    std::array<SSimplePlayer, PLAYER_PER_ACCOUNT> m_akSimplePlayerInfo{};
    std::array<DWORD, PLAYER_PER_ACCOUNT> m_adwGuildID{};
    std::array<std::string, PLAYER_PER_ACCOUNT> m_astrGuildName;
    std::vector<std::string> m_EmoticonStringVector;
    CNetworkAddress m_kMarkServerAddress;
    SMarkAuth m_kMarkAuth;
    DWORD m_dwNextMarkDownloadTime = 0;
    DWORD m_dwSelectedSlot = 0;
    bool m_isEnableChatInsultFilter = false;
    bool m_bComboSkillFlag = false;
    bool m_isDirectEnterMode = false;
    CConnectionWords m_kWords{*this};
    int m_iBettingGuildWarMoney = 0;
    int m_iBettingGuildWarObserverCount = 0;

    // The packet being dispatched: its bytes not read yet.
    int m_iPacketRemaining = 0;
    // Framing met a packet that can never be read whole.
    bool m_isLost = false;

    static inline int ms_iPreviousHeader = 0;
    static inline int ms_iLastHeader = 0;

    // ---- Game-phase receivers: items, quick slots, ground items, safe box and mall ----
private:
    bool RecvItemSetPacket();
    bool RecvItemSetPacket2();
    bool RecvItemDelPacket();
    bool RecvItemUpdatePacket();
    bool RecvItemGroundAddPacket();
    bool RecvItemGroundDelPacket();
    bool RecvItemOwnershipPacket();
    bool RecvQuickSlotAddPacket();
    bool RecvQuickSlotDelPacket();
    bool RecvQuickSlotMovePacket();
    bool RecvSafeboxMoneyPacket();
    bool RecvSafeboxSetPacket();
    bool RecvSafeboxDelPacket();
    bool RecvSafeboxErrorPacket();
    bool RecvSafeboxOpenPacket();
    bool RecvOpenMallPacket();
    bool RecvMallItemSetPacket();
    bool RecvMallItemDelPacket();
    // ---- end of the item receivers ----

    // ---- Game phase: the loop, its dispatch and the batched window refreshes ----
public:
    // The game window methods the refresh step calls, in the order it visits them.
    enum ERefreshWindow
    {
        REFRESH_CHARACTER,
        REFRESH_EQUIPMENT,
        REFRESH_INVENTORY,
        REFRESH_EXCHANGE,
        REFRESH_SKILL,
        REFRESH_SAFEBOX,
        REFRESH_MALL,
        REFRESH_STATUS,
        REFRESH_MESSENGER,
        REFRESH_GUILD_INFO_PAGE,
        REFRESH_GUILD_BOARD_PAGE,
        REFRESH_GUILD_MEMBER_PAGE,
        REFRESH_GUILD_MEMBER_PAGE_GRADE_COMBO_BOX,
        REFRESH_GUILD_SKILL_PAGE,
        REFRESH_GUILD_GRADE_PAGE,
        REFRESH_WINDOW_NUM,
    };
    // A frame handles this many packets, and more only while at least c_iGamePhaseBacklog bytes wait.
    static constexpr int c_iGamePhasePacketsPerFrame = 3;
    static constexpr int c_iGamePhaseBacklog = 8192;
    // The shortest time between two refresh steps that called the window.
    static constexpr DWORD c_dwRefreshInterval = 300;

    // The main character exists and is neither dead, about to die, faint nor stunned.
    bool CanMainCharacterAct() const;
    void ToggleGameDebugInfo() const;
    DWORD GetGamePhaseStartTime() const { return m_dwGamePhaseStartTime; }

protected:
    // The window is redrawn by the next refresh step that is due.
    void __SetRefreshFlag(ERefreshWindow eWindow) { m_abRefreshFlags[eWindow] = true; }
    void __RefreshAlignment() const;
    void __RefreshTargetBoardByVID(DWORD dwVID) const;
    void __RefreshTargetBoardByName(const char* c_szName) const;
    void __RefreshTargetBoard() const;
    // The server's "combo" command; the main actor's append hands it to the player until the game phase is left.
    void __SetComboSkillFlag(bool isOn) { m_bComboSkillFlag = isOn; }

private:
    // A game-phase receiver; a header without one is reported and skipped whole.
    struct SGamePhaseEntry
    {
        TPacketHeader header;
        bool (CPythonNetworkStream::*pRecv)();
    };
    bool __DispatchGamePacket(TPacketHeader header);
    // The loading phase hands the headers it does not list to the game phase procedure.
    bool __RunGamePhaseFor(TPacketHeader header);
    void __ProcessRefreshFlags();
    void __LeaveGamePhase();
    void __InitializeGamePhase();

    std::array<bool, REFRESH_WINDOW_NUM> m_abRefreshFlags{};
    // Set by the first game-phase frame; compared by difference, since the clock wraps.
    DWORD m_dwNextRefreshTime = 0;
    bool m_isNextRefreshTimeSet = false;
    DWORD m_dwGamePhaseStartTime = 0;
    // ---- end of the game phase ----

    // ---- Actor packets ----
public:
    // Races whose additional information is ignored.
    static bool IsSkippedActorRace(DWORD dwRace);
    static void SetWeaponPowerFromItem(IAbstractPlayer& rkPlayer, DWORD dwWeaponVnum);
    void ShowMapName(LONG lX, LONG lY);

protected:
    void __RefreshAccountGuild(DWORD dwGuildID);

private:
    bool RecvCharacterAddPacket();
    bool RecvCharacterAdditionalInfoPacket();
    bool RecvCharacterAdd2Packet();
    bool RecvCharacterUpdatePacket();
    bool RecvCharacterMovePacket();
    bool RecvSyncPositionPacket();
    bool RecvCharacterDeletePacket();
    bool RecvOwnershipPacket();
    bool RecvWalkModePacket();
    bool RecvRepeatMotionPacket();
    // The whole packet, at least uSize bytes of it.
    bool __RecvActorPacket(std::vector<BYTE>& rkBytes, size_t uSize);
    void __RecvCharacterAppendPacket(const SNetworkActorData& c_rkNetActorData);
    void __RecvCharacterUpdatePacket(const SNetworkUpdateActorData& c_rkNetUpdateActorData);
    void __GlobalToLocalPosition(LONG& rlX, LONG& rlY) const;

    // A player's or NPC's add waits here for its additional information.
    SNetworkActorData m_kPendingActor;
    // ---- end of the actor packets ----

    // ---- status, skill, affect and effect packets ----
public:
    // The skill group changes locally, as header 112 changes it, and the character window is redrawn at once.
    void SetSkillGroupFake(DWORD dwSkillGroup);

protected:
    bool RecvPointChangePacket();
    bool RecvSkillLevel();
    bool RecvSkillLevelNew();
    bool RecvChangeSkillGroupPacket();
    bool RecvAddAffectPacket();
    bool RecvRemoveAffectPacket();
    bool RecvSpecialEffectPacket();
    bool RecvSpecificEffectPacket();

private:
    void __ChangeSkillGroup(DWORD dwSkillGroup);
    // ---- end of status, skill, affect and effect packets ----

    // ---- Server commands and the empire language mode ----
public:
    // One command line from the server: offered to the scripts first, then run from the built-in set.
    void ServerCommand(const char* c_szCommand);
    // Process-wide: whether chat from other empires is rewritten through the convert tables (on at start).
    static int GetEmpireLanguageMode() { return ms_iEmpireLanguageMode; }
    static void SetEmpireLanguageMode(int iMode) { ms_iEmpireLanguageMode = iMode; }

private:
    // Words are views into the command line.
    void __RunServerCommand(const char* c_szCommand, const std::vector<std::string_view>& c_rkWords);
    void __RunCubeCommand(const char* c_szCommand, const std::vector<std::string_view>& c_rkWords);
    void __RunAcceCommand(const char* c_szCommand, const std::vector<std::string_view>& c_rkWords);
    void __RunStoneDetect(const char* c_szCommand, const std::vector<std::string_view>& c_rkWords);

    static inline int ms_iEmpireLanguageMode = 1;
    // ---- end of server commands ----

    // ---- guild ----
public:
    // Guild requests (header 80); not guarded, each writes its trace line once sent.
    bool SendGuildAddMemberPacket(DWORD dwVID);
    bool SendGuildRemoveMemberPacket(DWORD dwPID);
    // The name is cut to 8 characters.
    bool SendGuildChangeGradeNamePacket(BYTE byGradeNumber, const char* c_szName);
    bool SendGuildChangeGradeAuthorityPacket(BYTE byGradeNumber, BYTE byAuthority);
    bool SendGuildOfferPacket(DWORD dwExperience);
    // A text over c_uGuildCommentMaxLength characters cannot be described by the length byte: refused, nothing sent.
    bool SendGuildPostCommentPacket(const char* c_szMessage);
    bool SendGuildDeleteCommentPacket(DWORD dwCommentID);
    // At most once per c_dwGuildCommentRefreshInterval; a throttled call sends nothing and reports success.
    bool SendGuildRefreshCommentPacket(DWORD dwPageIndex);
    bool SendGuildChangeMemberGradePacket(DWORD dwPID, BYTE byGrade);
    bool SendGuildChangeMemberGeneralFlagPacket(DWORD dwPID, BYTE byFlag);
    bool SendGuildInviteAnswerPacket(DWORD dwGuildID, BYTE byAnswer);
    bool SendGuildChargeGSPPacket(DWORD dwMoney);
    bool SendGuildDepositMoneyPacket(DWORD dwMoney);
    bool SendGuildWithdrawMoneyPacket(DWORD dwMoney);
    // The name of the guild the server asked for (header 81), cut to 12 characters.
    bool SendAnswerMakeGuildPacket(const char* c_szName);

    static constexpr size_t c_uGuildCommentMaxLength = 254;
    static constexpr DWORD c_dwGuildCommentRefreshInterval = 1000;

protected:
    bool RecvGuildPacket();
    bool RecvRequestMakeGuild();

private:
    void __RecvGuildMemberLogin(DWORD dwPID, bool isLogin);
    void __RecvGuildMemberList(std::span<const BYTE> body);
    void __RecvGuildMemberRemoved(DWORD dwPID);
    void __RecvGuildWar(std::span<const BYTE> body);

    // Compared by difference: the clock wraps.
    DWORD m_dwLastGuildCommentRefreshTime = 0;
    bool m_isGuildCommentRefreshSent = false;
    // ---- end of guild ----

    // ---- script connection controls ----
public:
    // The largest buffer the scripts may ask for; a larger size is refused with a log line.
    static constexpr int c_iMaxScriptBufferSize = 16 << 20;
    // The scripts' buffer sizes; a size below the current buffer keeps it.
    void SetTCPRecvBufferSize(int iSize);
    void SetTCPSendBufferSize(int iSize);
    // Connects to the game server at that host within CONNECT_LIMIT_SECONDS.
    bool ConnectTCP(const char* c_szAddr, int iPort);
    // Leaves for the offline phase, then closes the socket.
    void DisconnectFromScript();
    // ---- end of script connection controls ----

    // ---- world, fishing, refine and other game packets ----
public:
    bool SendRefinePacket(BYTE byCell, BYTE byType);
    bool SendSelectItemPacket(DWORD dwItemCell);
    // A warp the client makes alone: the background moves to the global position and the camera follows.
    void Warp(LONG lGlobalX, LONG lGlobalY);

protected:
    bool RecvServerMovePacket();
    bool RecvFishingPacket();
    bool RecvRefineDialogPacket();
    bool RecvRefineDialogPacketNew();
    bool RecvEquipmentViewPacket();
    bool RecvTimePacket();
    bool RecvCompassPacket();
    bool RecvNPCListPacket();
    bool RecvAtlasPacket();
    bool RecvTargetUpdatePacket();
    bool RecvTargetDeletePacket();
    bool RecvGuildAreaListPacket();
    bool RecvLoverInfoPacket();
    bool RecvUpdateLovePointPacket();
    bool RecvDragonSoulRefinePacket();
    // The server move's connection. A stream fed from fuzz input refuses it: the address would come from the input.
    virtual bool ConnectToMovedServer(DWORD dwAddr, WORD wPort)
    {
        return ConnectToIP(dwAddr, wPort, CONNECT_LIMIT_SECONDS);
    }

private:
    void __RecvFishInformation(DWORD dwVnum);
    // At most the five materials the record holds.
    void __AppendRefineMaterials(std::span<const BYTE> materials, BYTE byCount);
    // ---- end of world, fishing, refine and other game packets ----

    // ---- chat, whispers, messenger, emoticons, insult filter and convert tables ----
public:
    // The chat texts of leaving: the application, the game (back to the select screen) and the account.
    bool ExitApplication();
    bool ExitGame();
    bool LogOutGame();
    // The registered emoticon text of the index, as chat; nothing for an index not registered.
    bool SendEmoticon(int iEmoticon);
    // At most c_uEmoticonStringMax; the index of a text is its emoticon number.
    void RegisterEmoticonString(const char* c_szText);
    bool SendWhisperPacket(const char* c_szName, const char* c_szChat);
    bool SendMobileMessagePacket(const char* c_szName, const char* c_szChat);
    bool SendMessengerAddByVIDPacket(DWORD dwVID);
    bool SendMessengerAddByNamePacket(const char* c_szName);
    bool SendMessengerRemovePacket(const char* c_szKey, const char* c_szName);

    void EnableChatInsultFilter(bool isEnable) { m_isEnableChatInsultFilter = isEnable; }
    bool IsInsultIn(const char* c_szText) const;
    // While the filter masks received chat, the scripts' own texts pass.
    bool IsChatInsultIn(const char* c_szText) const;
    // A missing list keeps the words loaded before.
    bool LoadInsultList(const char* c_szFileName);
    // Empires 1 to 3; a missing or short file keeps the table.
    bool LoadLanguageConvertTable(DWORD dwEmpireID, const char* c_szFileName);

    static constexpr size_t c_uEmoticonStringMax = 128;
    static constexpr size_t c_uChatTextMax = 1024;
    static constexpr size_t c_uWhisperTextMax = 512;
    static constexpr size_t c_uMessengerNameMax = 24;

protected:
    bool RecvChatPacket();
    bool RecvWhisperPacket();
    bool RecvMessengerPacket();

    bool __FindEmoticon(std::string_view text, UINT* puIndex) const;
    void __FilterInsult(char* szText, size_t uLength) const;
    // A table that was never loaded leaves the text as it is.
    void __ConvertEmpireText(DWORD dwEmpireID, char* szText) const;

private:
    bool __SendWhisperRecord(BYTE byHeader, const char* c_szName, const char* c_szChat);
    bool __SendMessengerNamePacket(BYTE bySubHeader, const char* c_szName);
    void __RecvMessengerList(std::span<const BYTE> body);

    CInsultChecker m_kInsultChecker;
    std::array<CLanguageConvertTable, 3> m_akLanguageConvertTable;
    // ---- end of chat ----

    // ---- shop, exchange and party ----
public:
    // Shop and exchange requests are guarded; party requests are not.
    bool SendShopEndPacket();
    bool SendShopBuyPacket(BYTE byShopPos);
    bool SendShopSellPacket(BYTE byCell);
    bool SendShopSellPacketNew(BYTE byCell, BYTE byCount);
    bool SendExchangeStartPacket(DWORD dwVID);
    bool SendExchangeItemAddPacket(TItemPos ItemPos, BYTE byDisplayPos);
    bool SendExchangeElkAddPacket(DWORD dwElk);
    bool SendExchangeAcceptPacket();
    bool SendExchangeExitPacket();

    bool SendPartyInvitePacket(DWORD dwVID);
    bool SendPartyInviteAnswerPacket(DWORD dwLeaderVID, BYTE byAccept);
    bool SendPartyRemovePacket(DWORD dwPID);
    bool SendPartySetStatePacket(DWORD dwPID, BYTE byState, BYTE byFlag);
    bool SendPartyUseSkillPacket(BYTE bySkillIndex, DWORD dwVID);
    bool SendPartyParameterPacket(BYTE byDistributeMode);

private:
    bool RecvShopPacket();
    bool RecvPrivateShopSignPacket();
    bool RecvExchangePacket();
    bool RecvPartyInvite();
    bool RecvPartyAdd();
    bool RecvPartyUpdatePacket();
    bool RecvPartyRemove();
    bool RecvPartyLink();
    bool RecvPartyUnlink();
    bool RecvPartyParameter();

    // The party member and VID of a link or unlink (9 bytes).
    bool __RecvPartyMemberVID(DWORD* pdwPID, DWORD* pdwVID);
    // The shop sub-headers' bodies, each at least as long as its sub-header needs.
    void __RecvShopStart(std::span<const BYTE> body);
    void __RecvShopStartWithTabs(std::span<const BYTE> body);
    // The record of one exchange request (header 27), without the sequence step; a refused send writes the error.
    bool __SendExchangePacket(BYTE bySubHeader, DWORD dwArg1, BYTE byArg2, TItemPos ItemPos, const char* c_szError);
    // ---- end of shop, exchange and party ----

    // ---- quests and dialogue scripts ----
public:
    // The player's answer to a timed yes/no question, for the character that asked.
    bool SendQuestConfirmPacket(BYTE byAnswer, DWORD dwPID);
    // A text the quest asked for, cut to 64 characters.
    bool SendQuestInputStringPacket(const char* c_szString);

protected:
    bool RecvScriptPacket();
    bool RecvQuestInfoPacket();
    bool RecvQuestConfirmPacket();

private:
    // The last dialogue script, kept for the process and reused.
    std::vector<char> m_kScriptBuffer;
    // ---- end of quests and dialogue scripts ----
};
