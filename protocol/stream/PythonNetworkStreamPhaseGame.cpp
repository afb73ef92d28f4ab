// The game phase: the per-frame loop over the received packets, its dispatch table, and the batched redraws of the
// game window.
#include "actors/actor/ActorInstance.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "features/item/PythonItem.h"
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "protocol/packet/PacketHeaders.h"
#include "protocol/stream/PythonNetworkStream.h"

namespace
{
// The game window's methods, indexed by CPythonNetworkStream::ERefreshWindow.
constexpr const char* c_aszRefreshMethods[CPythonNetworkStream::REFRESH_WINDOW_NUM] = {
    "RefreshCharacter",
    "RefreshEquipment",
    "RefreshInventory",
    "RefreshExchange",
    "RefreshSkill",
    "RefreshSafebox",
    "RefreshMall",
    "RefreshStatus",
    "RefreshMessenger",
    "RefreshGuildInfoPage",
    "RefreshGuildBoardPage",
    "RefreshGuildMemberPage",
    "RefreshGuildMemberPageGradeComboBox",
    "RefreshGuildSkillPage",
    "RefreshGuildGradePage",
};

// Their receivers may move the stream to another phase or rebuild its cipher: the frame ends after them.
bool EndsFrame(BYTE header)
{
    // GamePhase returns right after these headers whatever the receiver answered, so neither
    // RecvUnhandledPacket nor the redraws run in that call; the refresh flags stay set for a later
    // pass. A new header whose receiver changes the phase or the cipher belongs in this list.
    switch (header)
    {
    case HEADER_GC_HYBRIDCRYPT_KEYS:
    case HEADER_GC_HYBRIDCRYPT_SDB:
    case HEADER_GC_KEY_AGREEMENT_COMPLETED:
    case HEADER_GC_KEY_AGREEMENT:
    case HEADER_GC_TIME_SYNC:
    case HEADER_GC_PHASE:
    case HEADER_GC_HANDSHAKE:
        return true;
    default:
        return false;
    }
}
} // namespace

// Drops the redraws still flagged and the emoticon strings, so that neither carries over.
void CPythonNetworkStream::__InitializeGamePhase()
{
    m_abRefreshFlags.fill(false);
    m_EmoticonStringVector.clear();
}

// Relies on m_dwMainActorVID, which RecvMainCharacterPacket fills from the main character packet.
// GamePhase becomes the phase procedure, and m_phaseLeaveFunc holds the matching cleanup.
void CPythonNetworkStream::SetGamePhase()
{
    __EnterPhase("Game", "## Network - Game Phase ##", &CPythonNetworkStream::GamePhase);
    m_dwGamePhaseStartTime = GetRunningMSec();
    m_phaseLeaveFunc.Set(this, &CPythonNetworkStream::__LeaveGamePhase);
    if (IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr())
        pPlayer->SetMainCharacterIndex(m_dwMainActorVID);
    // Flagged, not drawn here: the next due pass of __ProcessRefreshFlags calls the window's
    // RefreshStatus.
    __SetRefreshFlag(REFRESH_STATUS);
}

// The counterpart of SetGamePhase: PVP keys, network actors, the combo flag, characters and items
// do not outlive the phase. The character manager and the item singleton may be absent, so each is
// checked before its Destroy.
void CPythonNetworkStream::__LeaveGamePhase()
{
    CInstanceBase::ClearPVPKeySystem();
    __GetNetActors().Destroy();
    m_bComboSkillFlag = false;
    if (IAbstractCharacterManager* pCharacterManager = IAbstractCharacterManager::InstancePtr())
        pCharacterManager->Destroy();
    if (CPythonItem* pItem = CPythonItem::InstancePtr())
        pItem->Destroy();
}

// Handles whole packets until none is left, the frame's budget is used up, a header ends the frame
// or a receiver fails. CheckPacket frames a packet but leaves its bytes in the buffer,
// __DispatchGamePacket picks the receiver that reads them, and CPacketScope clears up. The redraws
// come last, so that many packets touching one window cost one script call.
void CPythonNetworkStream::GamePhase()
{
    TPacketHeader header = 0;
    bool isOk = true;
    int count = 0;
    for (;;)
    {
        // The budget binds only while all three conditions hold. With c_iGamePhaseBacklog bytes or
        // more waiting, the loop goes on past it so that the buffer can drain. While m_strPhase
        // names another phase, as can happen through __RunGamePhaseFor, the count does not stop
        // the loop at all.
        if (count >= c_iGamePhasePacketsPerFrame && GetRecvBufferSize() < c_iGamePhaseBacklog && m_strPhase == "Game")
            break;
        ++count;
        // False means an empty buffer, an incomplete packet or a connection dropped as lost. The
        // bytes of an incomplete packet stay buffered and are framed again in a later frame.
        if (!CheckPacket(&header))
            break;

        // Its destructor runs on every way out of the round, the return and the break included,
        // and skips what the receiver left unread. Without it the next CheckPacket would take
        // leftover bytes for a header: a receiver that reads 5 bytes of a 9-byte packet leaves 4
        // to skip.
        CPacketScope kScope(*this);
        isOk = __DispatchGamePacket(header);
        if (EndsFrame(header))
            return;
        if (!isOk)
        {
            // The receiver may have read part of the packet before it failed. The break ends the
            // loop but still leads to the redraws below.
            RecvUnhandledPacket(header);
            break;
        }
    }
    __ProcessRefreshFlags();
}

// Lets another phase hand a packet over to the game phase. The packet must still be unread, since
// GamePhase frames it again from its first byte. GamePhase may go on to further packets, and its
// outcome is not passed back: the answer is true regardless.
bool CPythonNetworkStream::__RunGamePhaseFor(TPacketHeader header)
{
    (void)header; // framed again by the game phase procedure
    GamePhase();
    return true;
}

// Calls the script method of each flagged window and then waits c_dwRefreshInterval before the
// next pass. Requests made in between for the same window merge into one call.
void CPythonNetworkStream::__ProcessRefreshFlags()
{
    const DWORD dwNow = GetRunningMSec();
    // The first call sets the deadline to the current time, so the difference below is 0 and the
    // redraws start without a wait.
    if (!m_isNextRefreshTimeSet)
    {
        m_dwNextRefreshTime = dwNow;
        m_isNextRefreshTimeSet = true;
    }
    // By difference: the millisecond clock wraps after 49 days.
    if (LONG(dwNow - m_dwNextRefreshTime) < 0)
        return;
    // Reached once the deadline is due, also across a wrap: a deadline of 0xFFFFFFFE and a clock
    // of 5 differ by 7 and pass, while a deadline of 10 and a clock of 0xFFFFFFFA give -16 and
    // wait.
    for (int i = 0; i < REFRESH_WINDOW_NUM; ++i)
    {
        if (!m_abRefreshFlags[size_t(i)])
            continue;
        // Cleared before the call, so that a request for this same window made during its redraw
        // is kept for the next pass and not wiped.
        m_abRefreshFlags[size_t(i)] = false;
        CallPhaseWindow(PHASE_WINDOW_GAME, c_aszRefreshMethods[i]);
        // The deadline moves only when a window was redrawn. After a quiet spell it has already
        // passed, so the next flag is served by the next call.
        m_dwNextRefreshTime = dwNow + c_dwRefreshInterval;
    }
}

// Without a character manager or a main character the answer is false, so callers need not check
// for either. Any one of the four actor states is enough to refuse.
bool CPythonNetworkStream::CanMainCharacterAct() const
{
    IAbstractCharacterManager* pCharacterManager = IAbstractCharacterManager::InstancePtr();
    const CInstanceBase* pMain = pCharacterManager ? pCharacterManager->GetMainInstancePtr() : nullptr;
    if (!pMain)
        return false;
    const CActorInstance& c_rkActor = pMain->GetActorInstance();
    return !c_rkActor.IsDead() && !c_rkActor.IsWillBeDead() && !c_rkActor.IsFaint() && !c_rkActor.IsStun();
}

// Reaches the script at once, past the refresh flags, as do the alignment and target board calls
// below: two requests make two calls.
void CPythonNetworkStream::ToggleGameDebugInfo() const
{
    CallPhaseWindow(PHASE_WINDOW_GAME, "ToggleDebugInfo");
}

void CPythonNetworkStream::__RefreshAlignment() const
{
    CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshAlignment");
}

void CPythonNetworkStream::__RefreshTargetBoardByVID(DWORD dwVID) const
{
    CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshTargetBoardByVID", "(i)", int(dwVID));
}

void CPythonNetworkStream::__RefreshTargetBoardByName(const char* c_szName) const
{
    // A null name is passed on as an empty text, since building a string_view from a null pointer
    // is undefined.
    CallGameWindowWithTexts("RefreshTargetBoardByName", std::string_view(c_szName ? c_szName : ""));
}

void CPythonNetworkStream::__RefreshTargetBoard() const
{
    CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshTargetBoard");
}

// The receiver finds the packet whole, header byte included, and has to read that byte itself, as
// RecvPingPacket does. Its result goes back to GamePhase, where false ends the loop. A new header
// needs an entry here and its size in the main packet header table; without the latter CheckPacket
// drops the connection before this method is reached.
bool CPythonNetworkStream::__DispatchGamePacket(TPacketHeader header)
{
    // Every header the game phase takes; any other is reported and skipped whole.
    static constexpr SGamePhaseEntry c_akTable[] = {
        {1, &CPythonNetworkStream::RecvCharacterAddPacket},
        {2, &CPythonNetworkStream::RecvCharacterDeletePacket},
        {3, &CPythonNetworkStream::RecvCharacterMovePacket},
        {4, &CPythonNetworkStream::RecvChatPacket},
        {5, &CPythonNetworkStream::RecvSyncPositionPacket},
        {13, &CPythonNetworkStream::RecvStunPacket},
        {14, &CPythonNetworkStream::RecvDeadPacket},
        {16, &CPythonNetworkStream::RecvPointsPacket},
        {17, &CPythonNetworkStream::RecvPointChangePacket},
        {18, &CPythonNetworkStream::RecvIgnoredPacket}, // read, then discarded
        {19, &CPythonNetworkStream::RecvCharacterUpdatePacket},
        {20, &CPythonNetworkStream::RecvItemSetPacket},
        {21, &CPythonNetworkStream::RecvItemSetPacket2},
        {22, &CPythonNetworkStream::RecvItemDelPacket},
        {25, &CPythonNetworkStream::RecvItemUpdatePacket},
        {26, &CPythonNetworkStream::RecvItemGroundAddPacket},
        {27, &CPythonNetworkStream::RecvItemGroundDelPacket},
        {28, &CPythonNetworkStream::RecvQuickSlotAddPacket},
        {29, &CPythonNetworkStream::RecvQuickSlotDelPacket},
        {30, &CPythonNetworkStream::RecvQuickSlotMovePacket},
        {31, &CPythonNetworkStream::RecvItemOwnershipPacket},
        {34, &CPythonNetworkStream::RecvWhisperPacket},
        {36, &CPythonNetworkStream::RecvIgnoredPacket}, // read, then discarded
        {38, &CPythonNetworkStream::RecvShopPacket},
        {39, &CPythonNetworkStream::RecvPrivateShopSignPacket},
        {40, &CPythonNetworkStream::RecvDuelStartPacket},
        {41, &CPythonNetworkStream::RecvPVPPacket},
        {42, &CPythonNetworkStream::RecvExchangePacket},
        {43, &CPythonNetworkStream::RecvIgnoredPacket}, // read, then discarded
        {44, &CPythonNetworkStream::RecvPingPacket},
        {45, &CPythonNetworkStream::RecvScriptPacket},
        {46, &CPythonNetworkStream::RecvQuestConfirmPacket},
        {61, &CPythonNetworkStream::RecvIgnoredPacket}, // read, then discarded
        {62, &CPythonNetworkStream::RecvOwnershipPacket},
        {63, &CPythonNetworkStream::RecvTargetPacket},
        {65, &CPythonNetworkStream::RecvServerMovePacket},
        {69, &CPythonNetworkStream::RecvFlyTargetingPacket},
        {70, &CPythonNetworkStream::RecvCreateFlyPacket},
        {71, &CPythonNetworkStream::RecvSetFlyTargetingPacket},
        {72, &CPythonNetworkStream::RecvSkillLevel},
        {74, &CPythonNetworkStream::RecvMessengerPacket},
        {75, &CPythonNetworkStream::RecvGuildPacket},
        {76, &CPythonNetworkStream::RecvSkillLevelNew},
        {77, &CPythonNetworkStream::RecvPartyInvite},
        {78, &CPythonNetworkStream::RecvPartyAdd},
        {79, &CPythonNetworkStream::RecvPartyUpdatePacket},
        {80, &CPythonNetworkStream::RecvPartyRemove},
        {81, &CPythonNetworkStream::RecvQuestInfoPacket},
        {82, &CPythonNetworkStream::RecvRequestMakeGuild},
        {83, &CPythonNetworkStream::RecvPartyParameter},
        {84, &CPythonNetworkStream::RecvSafeboxMoneyPacket},
        {85, &CPythonNetworkStream::RecvSafeboxSetPacket},
        {86, &CPythonNetworkStream::RecvSafeboxDelPacket},
        {87, &CPythonNetworkStream::RecvSafeboxErrorPacket},
        {88, &CPythonNetworkStream::RecvSafeboxOpenPacket},
        {89, &CPythonNetworkStream::RecvFishingPacket},
        {91, &CPythonNetworkStream::RecvPartyLink},
        {92, &CPythonNetworkStream::RecvPartyUnlink},
        {95, &CPythonNetworkStream::RecvRefineDialogPacket},
        {99, &CPythonNetworkStream::RecvEquipmentViewPacket},
        {106, &CPythonNetworkStream::RecvTimePacket},
        {110, &CPythonNetworkStream::RecvCompassPacket},
        {111, &CPythonNetworkStream::RecvWalkModePacket},
        {112, &CPythonNetworkStream::RecvChangeSkillGroupPacket},
        {114, &CPythonNetworkStream::RecvSpecialEffectPacket},
        {115, &CPythonNetworkStream::RecvNPCListPacket},
        {117, &CPythonNetworkStream::RecvCharacterUpdatePacket},
        {119, &CPythonNetworkStream::RecvRefineDialogPacketNew},
        {120, &CPythonNetworkStream::RecvCharacterAdd2Packet},
        {121, &CPythonNetworkStream::RecvIgnoredPacket}, // read, then discarded
        {122, &CPythonNetworkStream::RecvOpenMallPacket},
        {123, &CPythonNetworkStream::RecvTargetUpdatePacket},
        {124, &CPythonNetworkStream::RecvTargetDeletePacket},
        {125, &CPythonNetworkStream::RecvAtlasPacket},
        {126, &CPythonNetworkStream::RecvAddAffectPacket},
        {127, &CPythonNetworkStream::RecvRemoveAffectPacket},
        {128, &CPythonNetworkStream::RecvMallItemSetPacket},
        {129, &CPythonNetworkStream::RecvMallItemDelPacket},
        {130, &CPythonNetworkStream::RecvGuildAreaListPacket},
        {131, &CPythonNetworkStream::RecvLoverInfoPacket},
        {132, &CPythonNetworkStream::RecvUpdateLovePointPacket},
        {134, &CPythonNetworkStream::RecvRepeatMotionPacket},
        {135, &CPythonNetworkStream::RecvDamagePacket},
        {136, &CPythonNetworkStream::RecvCharacterAdditionalInfoPacket},
        {152, &CPythonNetworkStream::RecvHybridCryptKeyPacket},
        {153, &CPythonNetworkStream::RecvHybridCryptSDBPacket},
        {208, &CPythonNetworkStream::RecvSpecificEffectPacket},
        {209, &CPythonNetworkStream::RecvDragonSoulRefinePacket},
        {250, &CPythonNetworkStream::RecvKeyAgreementCompletedPacket},
        {251, &CPythonNetworkStream::RecvKeyAgreementPacket},
        {252, &CPythonNetworkStream::RecvHandshakeOKPacket},
        {253, &CPythonNetworkStream::RecvPhasePacket},
        {255, &CPythonNetworkStream::RecvHandshakePacket},
    };
    // Built at compile time, this turns the sparse list into a direct lookup by header byte, with
    // null for headers not listed. c_akTable has to be static for it, because the addresses of an
    // automatic array are no constants.
    static constexpr auto c_akByHeader = []
    {
        std::array<const SGamePhaseEntry*, 256> akByHeader{};
        // Two entries with the same header raise no build error: the later one takes the slot.
        for (const SGamePhaseEntry& c_rkEntry : c_akTable)
            akByHeader[c_rkEntry.header] = &c_rkEntry;
        return akByHeader;
    }();

    // Header 4 finds the entry of RecvChatPacket; header 6 has none, so its slot is null and
    // RecvUnprocessedPacket takes the packet. There is a slot for each byte value, so the index
    // needs no range check.
    const SGamePhaseEntry* pEntry = c_akByHeader[header];
    if (!pEntry)
        return RecvUnprocessedPacket(header);
    return (this->*pEntry->pRecv)();
}
