// The guild receivers: everything about the player's guild and the guild wars arrives in header 75 with a
// sub-header; header 82 asks the player to name a new guild.
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "features/guild/PythonGuild.h"
#include "features/messenger/PythonMessenger.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Header, total length and sub-header.
constexpr size_t c_guildHeadSize = 4;

// The values are wire numbers taken from the fourth byte of the packet. The gap at 4 is deliberate
// in the numbering: that value has no name here and falls to the default branch of the switch, so
// names must keep their explicit numbers.
enum EGuildSubHeaderGC : BYTE
{
    GUILD_SUBHEADER_GC_LOGIN = 0,
    GUILD_SUBHEADER_GC_LOGOUT = 1,
    GUILD_SUBHEADER_GC_LIST = 2,
    GUILD_SUBHEADER_GC_GRADE = 3,
    GUILD_SUBHEADER_GC_REMOVE = 5,
    GUILD_SUBHEADER_GC_GRADE_NAME = 6,
    GUILD_SUBHEADER_GC_GRADE_AUTH = 7,
    GUILD_SUBHEADER_GC_INFO = 8,
    GUILD_SUBHEADER_GC_COMMENTS = 9,
    GUILD_SUBHEADER_GC_CHANGE_EXP = 10,
    GUILD_SUBHEADER_GC_CHANGE_MEMBER_GRADE = 11,
    GUILD_SUBHEADER_GC_SKILL_INFO = 12,
    GUILD_SUBHEADER_GC_CHANGE_MEMBER_GENERAL = 13,
    GUILD_SUBHEADER_GC_GUILD_INVITE = 14,
    GUILD_SUBHEADER_GC_WAR = 15,
    GUILD_SUBHEADER_GC_GUILD_NAME = 16,
    GUILD_SUBHEADER_GC_GUILD_WAR_LIST = 17,
    GUILD_SUBHEADER_GC_GUILD_WAR_END_LIST = 18,
    GUILD_SUBHEADER_GC_WAR_POINT = 19,
    GUILD_SUBHEADER_GC_MONEY_CHANGE = 20,
};

// Compared with the last byte of the war body in __RecvGuildWar. Numbers without a name here, such
// as 2 or 4, are ignored there.
enum EGuildWarState : BYTE
{
    GUILD_WAR_SEND_DECLARE = 1,
    GUILD_WAR_RECV_DECLARE = 3,
    GUILD_WAR_ON_WAR = 6,
    GUILD_WAR_END = 7,
};

// Widths of text fields as they lie in the packet, followed by the record sizes built from them: a
// grade takes 11 bytes, a comment 80 and a guild name 16. A member record's 13 bytes are the PID,
// four single bytes, the offer and a flag; its name is left out of the count because it follows
// only when the flag is set.
constexpr size_t c_memberNameSize = 25;
constexpr size_t c_gradeNameSize = 9;
constexpr size_t c_guildNameSize = 12;
constexpr size_t c_infoNameSize = 13;
constexpr size_t c_commentTextSize = 51;
constexpr size_t c_memberRecordSize = 13;
constexpr size_t c_gradeRecordSize = 1 + c_gradeNameSize + 1;
constexpr size_t c_commentRecordSize = 4 + c_memberNameSize + c_commentTextSize;
constexpr size_t c_guildNameRecordSize = 4 + c_guildNameSize;
constexpr size_t c_warPairRecordSize = 8;

// The body a sub-header needs at least; 0 for those that need nothing or are not handled.
size_t GetGuildBodySize(BYTE bySubHeader)
{
    // RecvGuildPacket tests this once and then reads fixed offsets unchecked, so a number here
    // must grow with any field added to its case. INFO, for example, reads 17 bytes, a name of 13,
    // the money of 4 and one land byte, 35 in all. The uncounted lists return 0 because they may
    // be empty and check their own bounds; GRADE and COMMENTS ask just for their count byte.
    switch (bySubHeader)
    {
    case GUILD_SUBHEADER_GC_LOGIN:
    case GUILD_SUBHEADER_GC_LOGOUT:
    case GUILD_SUBHEADER_GC_REMOVE:
    case GUILD_SUBHEADER_GC_MONEY_CHANGE:
        return 4;
    case GUILD_SUBHEADER_GC_GRADE:
    case GUILD_SUBHEADER_GC_COMMENTS:
        return 1;
    case GUILD_SUBHEADER_GC_GRADE_NAME:
        return 1 + c_gradeNameSize;
    case GUILD_SUBHEADER_GC_GRADE_AUTH:
        return 2;
    case GUILD_SUBHEADER_GC_INFO:
        return 35;
    case GUILD_SUBHEADER_GC_CHANGE_EXP:
    case GUILD_SUBHEADER_GC_CHANGE_MEMBER_GRADE:
    case GUILD_SUBHEADER_GC_CHANGE_MEMBER_GENERAL:
        return 5;
    case GUILD_SUBHEADER_GC_SKILL_INFO:
        return 1 + CPythonGuild::GUILD_SKILL_MAX_NUM + 2 + 2;
    case GUILD_SUBHEADER_GC_GUILD_INVITE:
        return 4 + c_guildNameSize;
    case GUILD_SUBHEADER_GC_WAR:
        return 10;
    case GUILD_SUBHEADER_GC_WAR_POINT:
        return 12;
    default:
        return 0;
    }
}

CPythonGuild* Guild()
{
    return CPythonGuild::InstancePtr();
}

CPythonMessenger* Messenger()
{
    return CPythonMessenger::InstancePtr();
}

// With no player object or no name yet, nobody counts as the main player.
bool IsMainPlayerName(const std::string& c_rstrName)
{
    IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr();
    const char* c_szMainName = pPlayer ? pPlayer->GetName() : nullptr;
    return c_szMainName && c_rstrName == c_szMainName;
}

// Turns a PID into a name through the guild's member data. An empty string means no guild or no
// such member, and __RecvGuildMemberRemoved tests for it. The name is returned as a copy, so it
// outlives the removal of the member.
std::string GetMemberName(DWORD dwPID)
{
    const CPythonGuild::SGuildMemberData* pData = nullptr;
    if (!Guild() || !Guild()->GetMemberDataByPID(dwPID, &pData))
        return {};
    return pData->strName;
}

// How many whole records of c_uRecordSize a counted list may read: the count, or fewer where the body ends.
size_t CountedRecords(std::span<const BYTE> records, size_t uCount, size_t c_uRecordSize, BYTE bySubHeader)
{
    // The count comes from the packet and is not taken at its word: with a count of 5 and 30 bytes
    // of 11-byte records, 30 / 11 = 2 whole records are read and the mismatch is logged.
    const size_t c_uWhole = records.size() / c_uRecordSize;
    if (uCount > c_uWhole)
    {
        TraceError("CPythonNetworkStream::RecvGuildPacket - sub-header %d counts %zu records, the packet holds %zu",
                   bySubHeader, uCount, c_uWhole);
        return c_uWhole;
    }
    return uCount;
}

// Used by the lists that carry no count and run to the end of the body. Leftover bytes are logged
// and otherwise ignored, as the packet has been read whole.
void LogListRest(BYTE bySubHeader, size_t uRest)
{
    if (uRest != 0)
        TraceError("CPythonNetworkStream::RecvGuildPacket - sub-header %d ends in %zu bytes of no whole record",
                   bySubHeader, uRest);
}
} // namespace

// The request is a single header byte with no length or body, so it is read with Recv directly
// rather than through __RecvPacketBytes.
bool CPythonNetworkStream::RecvRequestMakeGuild()
{
    BYTE header = 0;
    if (!Recv(sizeof(header), &header))
    {
        Tracen("RecvRequestMakeGuild Packet Error");
        return false;
    }
    CallPhaseWindow(PHASE_WINDOW_GAME, "AskGuildName");
    return true;
}

bool CPythonNetworkStream::RecvGuildPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() < c_guildHeadSize)
    {
        Tracen("CPythonNetworkStream::RecvGuildPacket - RecvError");
        return false;
    }
    const BYTE bySubHeader = packet[3];
    // A view into packet, not a copy: it and the spans cut from it are valid only until this
    // method returns, so anything kept must be copied out.
    const std::span<const BYTE> body(packet.begin() + c_guildHeadSize, packet.end());
    // The packet is framed by its length: a short body is ignored whole and the stream stays in step.
    if (body.size() < GetGuildBodySize(bySubHeader))
    {
        TraceError("CPythonNetworkStream::RecvGuildPacket - sub-header %d needs %zu bytes, has %zu", bySubHeader,
                   GetGuildBodySize(bySubHeader), body.size());
        return true;
    }
    // For an empty body this may be null. The cases with a minimum size of 0 therefore have to
    // compare with body.size() before they read through it.
    const BYTE* p = body.data();
    CPythonGuild* pGuild = Guild();

    // The cases that store guild data do so first and set the refresh flags afterwards, so a page
    // is redrawn from the new values. The flags are set even when there is no guild object to
    // store into.
    switch (bySubHeader)
    {
    case GUILD_SUBHEADER_GC_LOGIN:
    case GUILD_SUBHEADER_GC_LOGOUT:
        __RecvGuildMemberLogin(LoadLE32(p), bySubHeader == GUILD_SUBHEADER_GC_LOGIN);
        break;
    case GUILD_SUBHEADER_GC_LIST:
        __RecvGuildMemberList(body);
        break;
    case GUILD_SUBHEADER_GC_GRADE:
    {
        const std::span<const BYTE> records = body.subspan(1);
        // The first body byte is the count and the records start right behind it.
        const size_t c_uCount = CountedRecords(records, p[0], c_gradeRecordSize, bySubHeader);
        for (size_t i = 0; i < c_uCount && pGuild; ++i)
        {
            // A record is the grade's number, nine bytes of name and the authority flag at offset
            // 10.
            const BYTE* r = &records[i * c_gradeRecordSize];
            CPythonGuild::SGuildGradeData kGrade;
            kGrade.strName = ReadTextField({r + 1, c_gradeNameSize});
            kGrade.byAuthorityFlag = r[1 + c_gradeNameSize];
            pGuild->SetGradeData(r[0], kGrade);
        }
        __SetRefreshFlag(REFRESH_GUILD_GRADE_PAGE);
        __SetRefreshFlag(REFRESH_GUILD_MEMBER_PAGE_GRADE_COMBO_BOX);
        break;
    }
    case GUILD_SUBHEADER_GC_REMOVE:
        __RecvGuildMemberRemoved(LoadLE32(p));
        break;
    case GUILD_SUBHEADER_GC_GRADE_NAME:
    {
        const std::string strName = ReadTextField({p + 1, c_gradeNameSize});
        if (pGuild)
            pGuild->ChangeGradeName(p[0], strName);
        // The window is told at once, after the new name is stored, and the page flags are set in
        // addition.
        CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshGuildGrade");
        Tracef(" <Change Grade Name> %d, %s\n", p[0], strName.c_str());
        __SetRefreshFlag(REFRESH_GUILD_GRADE_PAGE);
        __SetRefreshFlag(REFRESH_GUILD_MEMBER_PAGE_GRADE_COMBO_BOX);
        break;
    }
    case GUILD_SUBHEADER_GC_GRADE_AUTH:
        if (pGuild)
            pGuild->ChangeGradeAuthority(p[0], p[1]);
        CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshGuildGrade");
        Tracef(" <Change Grade Authority> %d, %d\n", p[0], p[1]);
        __SetRefreshFlag(REFRESH_GUILD_GRADE_PAGE);
        break;
    case GUILD_SUBHEADER_GC_INFO:
        if (pGuild)
        {
            // The guild is enabled before its data is filled in, and the fields are written
            // straight into the guild's own record through the reference. The name starts at 17
            // and takes 13 bytes, which puts the money at 30 and the land byte at 34.
            pGuild->EnableGuild();
            CPythonGuild::SGuildInfo& rkInfo = pGuild->GetGuildInfo();
            rkInfo.dwCurrentMemberCount = LoadLE16(p);
            rkInfo.dwMaxMemberCount = LoadLE16(p + 2);
            rkInfo.dwGuildID = LoadLE32(p + 4);
            rkInfo.dwMasterPID = LoadLE32(p + 8);
            rkInfo.dwCurrentExperience = LoadLE32(p + 12);
            rkInfo.dwGuildLevel = p[16];
            // At most 12 characters, terminated whether or not the field is.
            WriteTextField({reinterpret_cast<BYTE*>(rkInfo.szGuildName), sizeof(rkInfo.szGuildName)},
                           ReadTextField({p + 17, c_infoNameSize}));
            rkInfo.dwGuildMoney = LoadLE32(p + 17 + c_infoNameSize);
            rkInfo.dwHasLand = p[21 + c_infoNameSize];
        }
        __SetRefreshFlag(REFRESH_GUILD_INFO_PAGE);
        break;
    case GUILD_SUBHEADER_GC_COMMENTS:
    {
        const std::span<const BYTE> records = body.subspan(1);
        const size_t c_uCount = CountedRecords(records, p[0], c_commentRecordSize, bySubHeader);
        if (pGuild)
        {
            // The packet holds the whole board, so the old comments go first. A count of 0 leaves
            // the board empty.
            pGuild->ClearComment();
            for (size_t i = 0; i < c_uCount; ++i)
            {
                // The number comes first, the writer's name field at 4 and the text at 29.
                const BYTE* r = &records[i * c_commentRecordSize];
                pGuild->RegisterComment(LoadLE32(r), ReadTextField({r + 4, c_memberNameSize}),
                                        ReadTextField({r + 4 + c_memberNameSize, c_commentTextSize}));
            }
        }
        __SetRefreshFlag(REFRESH_GUILD_BOARD_PAGE);
        break;
    }
    case GUILD_SUBHEADER_GC_CHANGE_EXP:
        if (pGuild)
            pGuild->SetGuildEXP(p[0], LoadLE32(p + 1));
        Tracef(" <ChangeEXP> %d, %d\n", p[0], int(LoadLE32(p + 1)));
        __SetRefreshFlag(REFRESH_GUILD_INFO_PAGE);
        break;
    case GUILD_SUBHEADER_GC_CHANGE_MEMBER_GRADE:
        if (pGuild)
            pGuild->ChangeMemberGrade(LoadLE32(p), p[4]);
        Tracef(" <ChangeMemberGrade> %d, %d\n", int(LoadLE32(p)), p[4]);
        __SetRefreshFlag(REFRESH_GUILD_MEMBER_PAGE);
        break;
    case GUILD_SUBHEADER_GC_SKILL_INFO:
    {
        CPythonGuild::SGuildSkillData kSkill;
        kSkill.bySkillPoint = p[0];
        // The copy takes as many bytes as bySkillLevel has entries, while the offsets below are
        // built from GUILD_SKILL_MAX_NUM. The two have to agree, or the points would be read from
        // the wrong place.
        std::copy_n(p + 1, kSkill.bySkillLevel.size(), kSkill.bySkillLevel.begin());
        kSkill.wGuildPoint = LoadLE16(p + 1 + CPythonGuild::GUILD_SKILL_MAX_NUM);
        kSkill.wMaxGuildPoint = LoadLE16(p + 3 + CPythonGuild::GUILD_SKILL_MAX_NUM);
        // The record is built in full and then replaces the guild's copy in one assignment.
        if (pGuild)
            pGuild->GetGuildSkillDataPtr() = kSkill;
        Tracef(" <SkillInfo> %d / %d, %d\n", kSkill.bySkillPoint, kSkill.wGuildPoint, kSkill.wMaxGuildPoint);
        __SetRefreshFlag(REFRESH_GUILD_SKILL_PAGE);
        break;
    }
    case GUILD_SUBHEADER_GC_CHANGE_MEMBER_GENERAL:
        if (pGuild)
            pGuild->ChangeMemberGeneralFlag(LoadLE32(p), p[4]);
        Tracef(" <ChangeMemberGeneralFlag> %d, %d\n", int(LoadLE32(p)), p[4]);
        __SetRefreshFlag(REFRESH_GUILD_MEMBER_PAGE);
        break;
    case GUILD_SUBHEADER_GC_GUILD_INVITE:
    {
        // The invitation needs no guild object: the question goes to the game window with the
        // guild's number and name, and nothing is stored here.
        const DWORD dwGuildID = LoadLE32(p);
        const std::string strName = ReadTextField({p + 4, c_guildNameSize});
        CallGameWindowWithTexts("RecvGuildInviteQuestion", int(dwGuildID), strName);
        Tracef(" <Guild Invite> %d, %s\n", int(dwGuildID), strName.c_str());
        break;
    }
    case GUILD_SUBHEADER_GC_WAR:
        __RecvGuildWar(body);
        break;
    case GUILD_SUBHEADER_GC_GUILD_NAME:
        // There is no count, so whole records are taken while they fit. A body of 40 bytes gives
        // two names of 16 bytes each, and the remaining 8 are logged.
        for (size_t i = 0; i + c_guildNameRecordSize <= body.size(); i += c_guildNameRecordSize)
            if (pGuild)
                pGuild->RegisterGuildName(LoadLE32(p + i), ReadTextField({p + i + 4, c_guildNameSize}));
        LogListRest(bySubHeader, body.size() % c_guildNameRecordSize);
        break;
    case GUILD_SUBHEADER_GC_GUILD_WAR_LIST:
    case GUILD_SUBHEADER_GC_GUILD_WAR_END_LIST:
    {
        // Both lists consist of pairs of guild numbers and differ in whether the pair is inserted
        // or removed.
        const bool isBegin = bySubHeader == GUILD_SUBHEADER_GC_GUILD_WAR_LIST;
        CPythonCharacterManager* pCharacterManager = CPythonCharacterManager::InstancePtr();
        for (size_t i = 0; i + c_warPairRecordSize <= body.size(); i += c_warPairRecordSize)
        {
            const DWORD dwA = LoadLE32(p + i);
            const DWORD dwB = LoadLE32(p + i + 4);
            if (isBegin)
            {
                Tracef(" >> GulidWarList [%d vs %d]\n", int(dwA), int(dwB));
                CInstanceBase::InsertGVGKey(dwA, dwB);
            }
            else
            {
                Tracef(" >> GulidWarEndList [%d vs %d]\n", int(dwA), int(dwB));
                CInstanceBase::RemoveGVGKey(dwA, dwB);
            }
            // Must follow the key change above, so that the characters are updated against the new
            // war state of the two guilds.
            if (pCharacterManager)
                pCharacterManager->ChangeGVG(dwA, dwB);
        }
        LogListRest(bySubHeader, body.size() % c_warPairRecordSize);
        break;
    }
    case GUILD_SUBHEADER_GC_WAR_POINT:
        // The three numbers go straight to the game window; the guild object does not keep them.
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_GuildWar_OnRecvPoint", "(iii)", int(LoadLE32(p)),
                        int(LoadLE32(p + 4)), int(LoadLE32(p + 8)));
        break;
    case GUILD_SUBHEADER_GC_MONEY_CHANGE:
        if (pGuild)
            pGuild->SetGuildMoney(LoadLE32(p));
        Tracef(" >> Guild Money Change : %d\n", int(LoadLE32(p)));
        __SetRefreshFlag(REFRESH_GUILD_INFO_PAGE);
        break;
    default:
        // Sub-headers the client has no use for are skipped by their length.
        break;
    }
    return true;
}

void CPythonNetworkStream::__RecvGuildMemberLogin(DWORD dwPID, bool isLogin)
{
    const CPythonGuild::SGuildMemberData* pData = nullptr;
    // The messenger knows members by name while the packet has just a PID, so the member must
    // already be registered from a list. Unknown members and the player's own login are passed
    // over.
    if (!Guild() || !Guild()->GetMemberDataByPID(dwPID, &pData) || IsMainPlayerName(pData->strName))
        return;
    if (CPythonMessenger* pMessenger = Messenger())
    {
        if (isLogin)
            pMessenger->LoginGuildMember(pData->strName);
        else
            pMessenger->LogoutGuildMember(pData->strName);
    }
}

void CPythonNetworkStream::__RecvGuildMemberList(std::span<const BYTE> body)
{
    size_t uOffset = 0;
    // Records vary in length: 13 bytes, or 13 + 25 = 38 with a name. The loop test makes sure that
    // the flag at offset 12 can be read, and the second test that the name it announces is there
    // too. A body of 51 bytes may thus hold one member with a name and one without.
    while (uOffset + c_memberRecordSize <= body.size())
    {
        const BYTE* r = &body[uOffset];
        const bool hasName = r[12] != 0;
        const size_t c_uRecordSize = c_memberRecordSize + (hasName ? c_memberNameSize : 0);
        // Leaves before the offset moves on, so that LogListRest counts the cut record among the
        // leftover bytes.
        if (uOffset + c_uRecordSize > body.size())
            break;
        uOffset += c_uRecordSize;

        CPythonGuild::SGuildMemberData kMember;
        kMember.dwPID = LoadLE32(r);
        kMember.byGrade = r[4];
        kMember.byGeneralFlag = r[5];
        kMember.byJob = r[6];
        kMember.byLevel = r[7];
        kMember.dwOffer = LoadLE32(r + 8);
        // A record without a name keeps the one already known for that PID. It has to be looked up
        // before RegisterMember is called with the new record. A PID not known yet gives an empty
        // name.
        kMember.strName =
            hasName ? ReadTextField({r + c_memberRecordSize, c_memberNameSize}) : GetMemberName(kMember.dwPID);
        if (CPythonGuild* pGuild = Guild())
            pGuild->RegisterMember(kMember);
        // A member the list names by nothing has no entry to show among the friends.
        if (!kMember.strName.empty() && !IsMainPlayerName(kMember.strName))
            if (CPythonMessenger* pMessenger = Messenger())
                pMessenger->AppendGuildMember(kMember.strName);
        // Done after the member is registered, so a board showing that name picks up the new data.
        __RefreshTargetBoardByName(kMember.strName.c_str());
    }
    LogListRest(GUILD_SUBHEADER_GC_LIST, body.size() - uOffset);
    // Set once after the loop, however many members came, and also for an empty list.
    __SetRefreshFlag(REFRESH_GUILD_INFO_PAGE);
    __SetRefreshFlag(REFRESH_GUILD_MEMBER_PAGE);
    __SetRefreshFlag(REFRESH_MESSENGER);
    __SetRefreshFlag(REFRESH_CHARACTER);
}

// Splits on who was removed. If it is the player, the whole guild is dropped along with its
// friends entries; for anyone else just that member goes and the guild stays.
void CPythonNetworkStream::__RecvGuildMemberRemoved(DWORD dwPID)
{
    CPythonGuild* pGuild = Guild();
    if (pGuild && pGuild->IsMainPlayer(dwPID))
    {
        // The guild is destroyed before the window, the account and the target board are
        // refreshed, so they no longer find its data. The 0 passed to __RefreshAccountGuild stands
        // for no guild.
        pGuild->Destroy();
        CallPhaseWindow(PHASE_WINDOW_GAME, "DeleteGuild");
        if (CPythonMessenger* pMessenger = Messenger())
            pMessenger->RemoveAllGuildMember();
        __RefreshAccountGuild(0);
        __RefreshTargetBoard();
        __SetRefreshFlag(REFRESH_MESSENGER);
        __SetRefreshFlag(REFRESH_CHARACTER);
    }
    else
    {
        // The name has to be fetched before RemoveMember, since afterwards the PID would lead to
        // no member. It is still needed for the messenger and for the target board.
        const std::string strName = GetMemberName(dwPID);
        if (!strName.empty())
            if (CPythonMessenger* pMessenger = Messenger())
                pMessenger->RemoveGuildMember(strName);
        if (pGuild)
            pGuild->RemoveMember(dwPID);
        __RefreshTargetBoardByName(strName.c_str());
        __SetRefreshFlag(REFRESH_GUILD_MEMBER_PAGE);
    }
    Tracef(" <Remove> %d\n", int(dwPID));
}

void CPythonNetworkStream::__RecvGuildWar(std::span<const BYTE> body)
{
    // The ten bytes read here were checked by RecvGuildPacket through GetGuildBodySize: the two
    // guild numbers at 0 and 4, the type at 8 and the state at 9. Another caller would have to
    // make sure of the length itself.
    const DWORD dwGuildSelf = LoadLE32(&body[0]);
    const DWORD dwGuildOpp = LoadLE32(&body[4]);
    const BYTE byType = body[8];
    switch (body[9])
    {
    // The two declarations only inform the window. The list of enemy guilds is left alone until
    // the war starts.
    case GUILD_WAR_SEND_DECLARE:
        Tracef(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_SEND_DECLARE\n");
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_GuildWar_OnSendDeclare", "(i)", int(dwGuildOpp));
        break;
    case GUILD_WAR_RECV_DECLARE:
        Tracef(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_RECV_DECLARE\n");
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_GuildWar_OnRecvDeclare", "(ii)", int(dwGuildOpp), int(byType));
        break;
    case GUILD_WAR_ON_WAR:
        Tracef(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_ON_WAR : %d, %d\n", int(dwGuildSelf), int(dwGuildOpp));
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_GuildWar_OnStart", "(ii)", int(dwGuildSelf), int(dwGuildOpp));
        // The opponent is entered as an enemy here and taken out again by GUILD_WAR_END. In both
        // states the window is told first, and the window call is made even without a guild
        // object.
        if (CPythonGuild* pGuild = Guild())
            pGuild->RegisterEnemyGuild(dwGuildOpp);
        break;
    case GUILD_WAR_END:
        Tracef(" >> GUILD_SUBHEADER_GC_WAR : GUILD_WAR_END\n");
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_GuildWar_OnEnd", "(ii)", int(dwGuildSelf), int(dwGuildOpp));
        if (CPythonGuild* pGuild = Guild())
            pGuild->UnregisterEnemyGuild(dwGuildOpp);
        break;
    default:
        break;
    }
}
