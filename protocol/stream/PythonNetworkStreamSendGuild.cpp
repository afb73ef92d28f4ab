// The guild requests: one header with a sub-header per request, plus the answer naming a new guild.
#include "foundation/log/Debug.h"
#include "platform/Clock.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>
#include <cstring>
#include <vector>

namespace
{
// Builds the guild requests, which share one header byte and are told apart by the sub-header in
// the second byte. Small builders lay out the common shapes, and SendGuildRequest sends the bytes,
// writes the trace line and then sends the sequence byte. The comment refresh runs those steps
// itself, because it must record the time of a successful send to limit how often it repeats. The
// answer that names a new guild has its own header without a sub-header and goes through
// __SendPacket.
constexpr BYTE HEADER_CG_GUILD = 80;
constexpr BYTE HEADER_CG_ANSWER_MAKE_GUILD = 81;

// These values travel as the second byte of the packet, so renumbering one changes which request
// the receiver sees.
enum EGuildSubHeaderCG : BYTE
{
    GUILD_SUBHEADER_CG_ADD_MEMBER = 0,
    GUILD_SUBHEADER_CG_REMOVE_MEMBER = 1,
    GUILD_SUBHEADER_CG_CHANGE_GRADE_NAME = 2,
    GUILD_SUBHEADER_CG_CHANGE_GRADE_AUTHORITY = 3,
    GUILD_SUBHEADER_CG_OFFER = 4,
    GUILD_SUBHEADER_CG_POST_COMMENT = 5,
    GUILD_SUBHEADER_CG_DELETE_COMMENT = 6,
    GUILD_SUBHEADER_CG_REFRESH_COMMENT = 7,
    GUILD_SUBHEADER_CG_CHANGE_MEMBER_GRADE = 8,
    GUILD_SUBHEADER_CG_USE_SKILL = 9,
    GUILD_SUBHEADER_CG_CHANGE_MEMBER_GENERAL = 10,
    GUILD_SUBHEADER_CG_GUILD_INVITE_ANSWER = 11,
    GUILD_SUBHEADER_CG_CHARGE_GSP = 12,
    GUILD_SUBHEADER_CG_DEPOSIT_MONEY = 13,
    GUILD_SUBHEADER_CG_WITHDRAW_MONEY = 14,
};

constexpr size_t c_gradeNameSize = 9;
constexpr size_t c_guildNameSize = 13;

// Two header bytes, then the value in little-endian order at offset 2: a value of 1 is stored as
// 01 00 00 00.
std::array<BYTE, 6> GuildRequest32(BYTE bySubHeader, DWORD dwValue)
{
    std::array<BYTE, 6> abPacket{HEADER_CG_GUILD, bySubHeader};
    StoreLE32(&abPacket[2], dwValue);
    return abPacket;
}

// Same start as GuildRequest32, with one more byte at offset 6 after the 32-bit value.
std::array<BYTE, 7> GuildRequest32And8(BYTE bySubHeader, DWORD dwValue, BYTE byValue)
{
    std::array<BYTE, 7> abPacket{HEADER_CG_GUILD, bySubHeader};
    StoreLE32(&abPacket[2], dwValue);
    abPacket[6] = byValue;
    return abPacket;
}

// Send, then the trace line, then the sequence byte.
template <typename FTrace>
bool SendGuildRequest(CPythonNetworkStream& rkStream, std::span<const BYTE> packet, FTrace fnTrace)
{
    // A failed send skips both the trace and the sequence byte, so the sequence advances only for
    // a request whose body was accepted. The trace callbacks capture by reference, which holds
    // because they run before this call returns.
    if (!rkStream.Send(int(packet.size()), packet.data()))
        return false;
    fnTrace();
    return rkStream.SendSequence();
}
} // namespace

bool CPythonNetworkStream::SendGuildAddMemberPacket(DWORD dwVID)
{
    const auto abPacket = GuildRequest32(GUILD_SUBHEADER_CG_ADD_MEMBER, dwVID);
    return SendGuildRequest(*this, abPacket, [&] { Tracef(" SendGuildAddMemberPacket\n"); });
}

// Members are named here by dwPID, whereas adding one takes a dwVID; the two kinds of number must
// not be mixed up.
bool CPythonNetworkStream::SendGuildRemoveMemberPacket(DWORD dwPID)
{
    const auto abPacket = GuildRequest32(GUILD_SUBHEADER_CG_REMOVE_MEMBER, dwPID);
    return SendGuildRequest(*this, abPacket, [&] { Tracef(" SendGuildRemoveMemberPacket %d\n", int(dwPID)); });
}

// Fixed size: header, sub-header and grade number, then nine bytes of name, 12 in all. A null name
// is packed as an empty one.
bool CPythonNetworkStream::SendGuildChangeGradeNamePacket(BYTE byGradeNumber, const char* c_szName)
{
    std::array<BYTE, 3 + c_gradeNameSize> abPacket{HEADER_CG_GUILD, GUILD_SUBHEADER_CG_CHANGE_GRADE_NAME,
                                                   byGradeNumber};
    WriteTextField({&abPacket[3], c_gradeNameSize}, c_szName ? c_szName : "");
    return SendGuildRequest(*this, abPacket,
                            [&] {
                                // Prints the packed field rather than the argument, so the trace
                                // shows the name as it was written into the packet.
                                Tracef(" SendGuildChangeGradeNamePacket %d, %s\n", byGradeNumber,
                                       reinterpret_cast<const char*>(&abPacket[3]));
                            });
}

bool CPythonNetworkStream::SendGuildChangeGradeAuthorityPacket(BYTE byGradeNumber, BYTE byAuthority)
{
    const std::array<BYTE, 4> abPacket{HEADER_CG_GUILD, GUILD_SUBHEADER_CG_CHANGE_GRADE_AUTHORITY, byGradeNumber,
                                       byAuthority};
    return SendGuildRequest(
        *this, abPacket, [&] { Tracef(" SendGuildChangeGradeAuthorityPacket %d, %d\n", byGradeNumber, byAuthority); });
}

bool CPythonNetworkStream::SendGuildOfferPacket(DWORD dwExperience)
{
    const auto abPacket = GuildRequest32(GUILD_SUBHEADER_CG_OFFER, dwExperience);
    // The cast is for the trace format only and the packet keeps the unsigned value; amounts from
    // 2^31 up show as negative in the trace.
    return SendGuildRequest(*this, abPacket, [&] { Tracef(" SendGuildOfferPacket %d\n", int(dwExperience)); });
}

// Null is sent as an empty comment: length byte 1, then the terminator alone. A comment that is
// too long is refused with false, not cut.
bool CPythonNetworkStream::SendGuildPostCommentPacket(const char* c_szMessage)
{
    const char* c_szText = c_szMessage ? c_szMessage : "";
    const size_t c_uLength = std::strlen(c_szText);
    // The length byte counts the terminator too.
    if (c_uLength > c_uGuildCommentMaxLength)
    {
        TraceError("CPythonNetworkStream::SendGuildPostCommentPacket - comment too long: %zu characters", c_uLength);
        return false;
    }
    std::vector<BYTE> abPacket{HEADER_CG_GUILD, GUILD_SUBHEADER_CG_POST_COMMENT, BYTE(c_uLength + 1)};
    // Copies the terminator along with the text. "abc" gives a length byte of 4 and a packet of 3
    // + 4 = 7 bytes.
    abPacket.insert(abPacket.end(), c_szText, c_szText + c_uLength + 1);
    return SendGuildRequest(*this, abPacket,
                            [&] { Tracef(" SendGuildPostCommentPacket %d, %s\n", int(c_uLength + 1), c_szText); });
}

bool CPythonNetworkStream::SendGuildDeleteCommentPacket(DWORD dwCommentID)
{
    const auto abPacket = GuildRequest32(GUILD_SUBHEADER_CG_DELETE_COMMENT, dwCommentID);
    return SendGuildRequest(*this, abPacket, [&] { Tracef(" SendGuildDeleteCommentPacket %d\n", int(dwCommentID)); });
}

// Requests that come too soon after the last one are dropped with true. The page index appears
// only in the trace; the packet is just the two header bytes.
bool CPythonNetworkStream::SendGuildRefreshCommentPacket(DWORD dwPageIndex)
{
    const DWORD dwNow = timeGetTime();
    // The flag lets the first request through, when there is no earlier time to compare with. The
    // unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (m_isGuildCommentRefreshSent && dwNow - m_dwLastGuildCommentRefreshTime < c_dwGuildCommentRefreshInterval)
        return true;
    const std::array<BYTE, 2> abPacket{HEADER_CG_GUILD, GUILD_SUBHEADER_CG_REFRESH_COMMENT};
    if (!Send(int(abPacket.size()), abPacket.data()))
        return false;
    // Recorded only after the body was accepted, so a failed send can be retried at once. A
    // failure of the sequence byte below still starts the interval.
    m_isGuildCommentRefreshSent = true;
    m_dwLastGuildCommentRefreshTime = dwNow;
    Tracef(" SendGuildRefreshCommentPacket %d\n", int(dwPageIndex));
    return SendSequence();
}

bool CPythonNetworkStream::SendGuildChangeMemberGradePacket(DWORD dwPID, BYTE byGrade)
{
    const auto abPacket = GuildRequest32And8(GUILD_SUBHEADER_CG_CHANGE_MEMBER_GRADE, dwPID, byGrade);
    return SendGuildRequest(*this, abPacket,
                            [&] { Tracef(" SendGuildChangeMemberGradePacket %d, %d\n", int(dwPID), byGrade); });
}

// Two 32-bit values follow the header bytes, the skill at offset 2 and the target at offset 6,
// which makes 10 bytes.
bool CPythonNetworkStream::SendGuildUseSkillPacket(DWORD dwSkillID, DWORD dwTargetVID)
{
    std::array<BYTE, 10> abPacket{HEADER_CG_GUILD, GUILD_SUBHEADER_CG_USE_SKILL};
    StoreLE32(&abPacket[2], dwSkillID);
    StoreLE32(&abPacket[6], dwTargetVID);
    return SendGuildRequest(*this, abPacket,
                            [&] { Tracef(" SendGuildUseSkillPacket %d, %d\n", int(dwSkillID), int(dwTargetVID)); });
}

bool CPythonNetworkStream::SendGuildChangeMemberGeneralFlagPacket(DWORD dwPID, BYTE byFlag)
{
    const auto abPacket = GuildRequest32And8(GUILD_SUBHEADER_CG_CHANGE_MEMBER_GENERAL, dwPID, byFlag);
    return SendGuildRequest(*this, abPacket,
                            [&] { Tracef(" SendGuildChangeMemberGeneralFlagPacket %d, %d\n", int(dwPID), byFlag); });
}

// The answer byte is passed on unchanged, behind the guild's number.
bool CPythonNetworkStream::SendGuildInviteAnswerPacket(DWORD dwGuildID, BYTE byAnswer)
{
    const auto abPacket = GuildRequest32And8(GUILD_SUBHEADER_CG_GUILD_INVITE_ANSWER, dwGuildID, byAnswer);
    return SendGuildRequest(*this, abPacket,
                            [&] { Tracef(" SendGuildInviteAnswerPacket %d, %d\n", int(dwGuildID), byAnswer); });
}

// Same layout as the deposit and withdrawal requests, so the sub-header alone tells them apart.
// The amount is not checked here.
bool CPythonNetworkStream::SendGuildChargeGSPPacket(DWORD dwMoney)
{
    const auto abPacket = GuildRequest32(GUILD_SUBHEADER_CG_CHARGE_GSP, dwMoney);
    return SendGuildRequest(*this, abPacket, [&] { Tracef(" SendGuildChargeGSPPacket %d\n", int(dwMoney)); });
}

bool CPythonNetworkStream::SendGuildDepositMoneyPacket(DWORD dwMoney)
{
    const auto abPacket = GuildRequest32(GUILD_SUBHEADER_CG_DEPOSIT_MONEY, dwMoney);
    return SendGuildRequest(*this, abPacket, [&] { Tracef(" SendGuildDepositMoneyPacket %d\n", int(dwMoney)); });
}

bool CPythonNetworkStream::SendGuildWithdrawMoneyPacket(DWORD dwMoney)
{
    const auto abPacket = GuildRequest32(GUILD_SUBHEADER_CG_WITHDRAW_MONEY, dwMoney);
    return SendGuildRequest(*this, abPacket, [&] { Tracef(" SendGuildWithdrawMoneyPacket %d\n", int(dwMoney)); });
}

// One header byte and a 13-byte name field make 14 bytes. Null is packed as an empty name and
// still sent.
bool CPythonNetworkStream::SendAnswerMakeGuildPacket(const char* c_szName)
{
    std::array<BYTE, 1 + c_guildNameSize> abPacket{HEADER_CG_ANSWER_MAKE_GUILD};
    WriteTextField({&abPacket[1], c_guildNameSize}, c_szName ? c_szName : "");
    return __SendPacket(abPacket, "SendAnswerMakeGuild Packet Error");
}
