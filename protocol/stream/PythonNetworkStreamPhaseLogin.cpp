// The login and select phases: the account's character slots, the login challenges, character creation, deletion
// and renaming, and the senders of these phases.
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/ClientKey.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <cstdio>

namespace
{
// The text widths on the wire, in bytes. The packet sizes and most offsets below are sums of them,
// so a change to one moves the fields that follow it in its packets.
constexpr size_t c_guildNameSize = 13;
constexpr size_t c_statusTextSize = 9;
constexpr size_t c_loginNameSize = 31;
constexpr size_t c_passwordSize = 17;
constexpr size_t c_characterNameSize = 25;
constexpr size_t c_privateCodeSize = 8;
// Passed to the select window's OnCreateFailure when a rename names a character that is in none of
// the slots.
constexpr DWORD c_dwChangeNameNotFound = 100;
} // namespace

// Sizes the buffer to what is left of the current packet and reads it in one call. The header byte
// is part of it, so index 0 is the header and the payload starts at index 1.
bool CPythonNetworkStream::__RecvPacketBytes(std::vector<BYTE>* pBytes)
{
    pBytes->resize(size_t(GetPacketRemaining()));
    return Recv(int(pBytes->size()), pBytes->data());
}

// The packet's bytes go first and the sequence after them. When the first send fails the sequence
// is not sent, and a null error text only silences the trace.
bool CPythonNetworkStream::__SendPacket(std::span<const BYTE> packet, const char* c_szError)
{
    if (!Send(int(packet.size()), packet.data()))
    {
        if (c_szError)
            Tracen(c_szError);
        return false;
    }
    return SendSequence();
}

// Login success, 3 slots (6) or 4 slots (32): records, guild ids, guild names, then the mark login pair.
bool CPythonNetworkStream::RecvLoginSuccessPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet))
        return false;
    // The header decides the slot count, and the length must then match exactly. With 3 slots it
    // is 1 + 3 * (record + 4 + 13) + 8, that is 60 bytes plus three records. The loops below
    // advance without bounds checks and rely on this test.
    const size_t count = packet[0] == HEADER_GC_LOGIN_SUCCESS3 ? 3 : PLAYER_PER_ACCOUNT;
    if (packet.size() != 1 + count * (SSimplePlayer::c_size + 4 + c_guildNameSize) + 8)
        return false;

    // The data is laid out by kind and not by slot, so p runs on through all three loops. After
    // the last one it stands at the final 8 bytes, the mark login pair.
    const BYTE* p = packet.data() + 1;
    for (size_t i = 0; i < count; ++i, p += SSimplePlayer::c_size)
        m_akSimplePlayerInfo[i].Read(std::span<const BYTE, SSimplePlayer::c_size>(p, SSimplePlayer::c_size));
    for (size_t i = 0; i < count; ++i, p += 4)
        m_adwGuildID[i] = LoadLE32(p);
    for (size_t i = 0; i < count; ++i, p += c_guildNameSize)
        m_astrGuildName[i] = ReadTextField({p, c_guildNameSize});
    m_kMarkAuth.m_dwHandle = LoadLE32(p);
    m_kMarkAuth.m_dwRandomKey = LoadLE32(p + 4);

    // In direct enter mode the slots are still filled, but the select window is not told to
    // refresh.
    if (!m_isDirectEnterMode)
        CallPhaseWindow(PHASE_WINDOW_SELECT, "Refresh");
    return true;
}

// Passes the server's status text to the login window. The failure is a normal answer, so the
// handler returns true; false is kept for a failed read.
bool CPythonNetworkStream::RecvLoginFailurePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet))
        return false;
    const std::string status = ReadTextField({packet.data() + 1, c_statusTextSize});
    CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnLoginFailure", "(s)", status.c_str());
    return true;
}

// Sets the same m_dwEmpireID that SendSelectEmpirePacket sets on the client's own choice, so the
// later of the two stands.
bool CPythonNetworkStream::RecvEmpirePacket()
{
    BYTE abPacket[2];
    if (!Recv(sizeof(abPacket), abPacket))
        return false;
    m_dwEmpireID = abPacket[1];
    return true;
}

// Keeps the key for SendLoginByKeyPacket, which sends it back with the login name. This packet
// must therefore have come before that sender is used.
bool CPythonNetworkStream::RecvLoginKeyPacket()
{
    BYTE abPacket[5];
    if (!Recv(sizeof(abPacket), abPacket))
        return false;
    m_dwLoginKey = LoadLE32(&abPacket[1]);
    return true;
}

bool CPythonNetworkStream::RecvMatrixCardPacket()
{
    BYTE abPacket[9];
    if (!Recv(sizeof(abPacket), abPacket))
        return false;
    const std::array<int, 8> aiCard = GetMatrixCardArguments(abPacket);
    CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnMatrixCard", "(iiiiiiii)", aiCard[0], aiCard[1], aiCard[2], aiCard[3],
                    aiCard[4], aiCard[5], aiCard[6], aiCard[7]);
    return true;
}

// Payload bytes 1 2 3 4 5 6 7 8 come out as 4 3 2 1 8 7 6 5. The indices start at 1 because the
// pointer is at the header byte.
std::array<int, 8> CPythonNetworkStream::GetMatrixCardArguments(const BYTE* c_pbPacket)
{
    // Each 32-bit half is read as a little-endian word and split from its highest byte down.
    return {c_pbPacket[4], c_pbPacket[3], c_pbPacket[2], c_pbPacket[1],
            c_pbPacket[8], c_pbPacket[7], c_pbPacket[6], c_pbPacket[5]};
}

bool CPythonNetworkStream::RecvMatrixQuizPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet))
        return false;
    const std::string quiz = ReadTextField({packet.data() + 1, c_statusTextSize});
    CallPhaseWindow(PHASE_WINDOW_LOGIN, "BINARY_OnBraskMatrixQuiz", "(s)", quiz.c_str());
    return true;
}

// Nothing in the packet is looked at here: its arrival alone raises the window event, once it has
// been taken off the stream.
bool CPythonNetworkStream::RecvPasspodRequestPacket()
{
    if (!RecvIgnoredPacket())
        return false;
    CallPhaseWindow(PHASE_WINDOW_LOGIN, "BINARY_OnNEWQeltPasspodRequest");
    return true;
}

bool CPythonNetworkStream::RecvPasspodFailurePacket()
{
    if (!RecvIgnoredPacket())
        return false;
    CallPhaseWindow(PHASE_WINDOW_LOGIN, "BINARY_OnNEWQeltPasspodFailure");
    return true;
}

bool CPythonNetworkStream::RecvPlayerCreateSuccessPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet))
        return false;
    const BYTE bySlot = packet[1];
    // The slot comes from the server and indexes a fixed array. A bad one is traced and the
    // handler still returns true, because the whole packet has been read and the stream stands at
    // the next one.
    if (bySlot >= PLAYER_PER_ACCOUNT)
    {
        TraceError("CPythonNetworkStream::RecvPlayerCreateSuccessPacket - OUT OF RANGE SLOT(%d) > "
                   "PLATER_PER_ACCOUNT(%d)",
                   bySlot, int(PLAYER_PER_ACCOUNT));
        return true;
    }
    // Only the character record is replaced; the slot's guild id and guild name are left as they
    // are.
    m_akSimplePlayerInfo[bySlot].Read(std::span<const BYTE, SSimplePlayer::c_size>(&packet[2], SSimplePlayer::c_size));
    CallPhaseWindow(PHASE_WINDOW_CREATE, "OnCreateSuccess");
    return true;
}

bool CPythonNetworkStream::RecvPlayerCreateFailurePacket()
{
    BYTE abPacket[2];
    if (!Recv(sizeof(abPacket), abPacket))
        return false;
    // Both windows get the same reason code, each through its own OnCreateFailure.
    CallPhaseWindow(PHASE_WINDOW_CREATE, "OnCreateFailure", "(i)", int(abPacket[1]));
    CallPhaseWindow(PHASE_WINDOW_SELECT, "OnCreateFailure", "(i)", int(abPacket[1]));
    return true;
}

bool CPythonNetworkStream::RecvPlayerDestroySuccessPacket()
{
    BYTE abPacket[2];
    if (!Recv(sizeof(abPacket), abPacket))
        return false;
    const BYTE bySlot = abPacket[1];
    if (bySlot >= PLAYER_PER_ACCOUNT)
    {
        TraceError("CPythonNetworkStream::RecvPlayerDestroySuccessPacket - OUT OF RANGE SLOT(%d)", bySlot);
        return true;
    }
    // Record, guild id and guild name are separate arrays that share the slot index, so all three
    // are reset together. This happens before the window is called, so a handler that reads the
    // slot finds it already empty.
    m_akSimplePlayerInfo[bySlot] = SSimplePlayer{};
    m_adwGuildID[bySlot] = 0;
    m_astrGuildName[bySlot].clear();
    CallPhaseWindow(PHASE_WINDOW_SELECT, "OnDeleteSuccess", "(i)", int(bySlot));
    return true;
}

bool CPythonNetworkStream::RecvPlayerDestroyFailurePacket()
{
    if (!RecvIgnoredPacket())
        return false;
    CallPhaseWindow(PHASE_WINDOW_SELECT, "OnDeleteFailure");
    return true;
}

// The packet names the character by id and not by slot, so the slots are searched for it and the
// first match is renamed. The window is told the slot index it was found in.
bool CPythonNetworkStream::RecvChangeNamePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet))
        return false;
    const DWORD dwID = LoadLE32(&packet[1]);
    // The name field here is 24 bytes, one less than the 25 that the client sends in its own name
    // packets.
    const std::string name = ReadTextField({&packet[5], c_characterNameSize - 1});
    for (DWORD i = 0; i < PLAYER_PER_ACCOUNT; ++i)
    {
        SSimplePlayer& rkSlot = m_akSimplePlayerInfo[i];
        if (rkSlot.dwID != dwID)
            continue;
        // This is the flag that the slot getter returns for
        // ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG. The rename has been done, so the slot stops
        // asking for one.
        rkSlot.bChangeName = 0;
        WriteTextField(std::span(reinterpret_cast<BYTE*>(rkSlot.szName.data()), rkSlot.szName.size()), name);
        CallPhaseWindow(PHASE_WINDOW_SELECT, "OnChangeName", "(is)", int(i), name.c_str());
        return true;
    }
    // No slot holds this id. The select window learns of it through its creation failure handler,
    // with the code 100.
    CallPhaseWindow(PHASE_WINDOW_SELECT, "OnCreateFailure", "(i)", int(c_dwChangeNameNotFound));
    return true;
}

// Credentials leave only under the session cipher: a server that asks for them in plain text gets nothing.
bool CPythonNetworkStream::__CheckCredentialCipher(const char* c_szSender)
{
    // Both login senders call this before they build a packet and stop when it returns false. A
    // refusal also clears the stored password and, on an open connection, drops it as lost.
    if (IsSecurityMode())
        return true;
    TraceError("CPythonNetworkStream::%s - the session cipher is not on; the login is not sent", c_szSender);
    m_stPassword.clear();
    // Only an open connection is dropped: a mark left without one would end the next connection at its first frame.
    if (IsOnline())
        __DropAsLost();
    return false;
}

bool CPythonNetworkStream::SendLoginPacket(const char* c_szName, const char* c_szPassword)
{
    if (!__CheckCredentialCipher("SendLoginPacket"))
        return false;
    // 49 bytes: the header at 0, the name at 1 to 31 and the password at 32 to 48. The braces zero
    // the buffer, so bytes that are not written go out as zero and not as leftover stack contents.
    std::array<BYTE, 1 + c_loginNameSize + c_passwordSize> abPacket{};
    abPacket[0] = HEADER_CG_LOGIN;
    WriteTextField({&abPacket[1], c_loginNameSize}, c_szName ? c_szName : "");
    WriteTextField({&abPacket[1 + c_loginNameSize], c_passwordSize}, c_szPassword ? c_szPassword : "");
    return __SendPacket(abPacket, "SendLogin Error");
}

// Logs in with the key from RecvLoginKeyPacket instead of a password. The 52 bytes are the header,
// the name at 1, the login key at 32 and the client key's words from 36, 4 bytes apart.
bool CPythonNetworkStream::SendLoginByKeyPacket(const char* c_szName)
{
    if (!__CheckCredentialCipher("SendLoginByKeyPacket"))
        return false;
    std::array<BYTE, 1 + c_loginNameSize + 4 + 16> abPacket{};
    abPacket[0] = HEADER_CG_LOGIN_BY_KEY;
    WriteTextField({&abPacket[1], c_loginNameSize}, c_szName ? c_szName : "");
    StoreLE32(&abPacket[1 + c_loginNameSize], m_dwLoginKey);
    const TClientKey& c_rkKey = GetClientKey();
    for (size_t i = 0; i < c_rkKey.size(); ++i)
        StoreLE32(&abPacket[1 + c_loginNameSize + 4 + 4 * i], c_rkKey[i]);
    if (!__SendPacket(abPacket, "SendLogin Error"))
        return false;
    // The login does not wait in the send buffer for a later flush.
    __FlushSendBuffer();
    return true;
}

bool CPythonNetworkStream::SendSelectEmpirePacket(DWORD dwEmpireID)
{
    // Only the low byte of the id travels.
    const std::array<BYTE, 2> abPacket{HEADER_CG_EMPIRE, BYTE(dwEmpireID)};
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        Tracen("SendSelectEmpirePacket - Error");
        return false;
    }
    // Set between the two sends, which is why __SendPacket is not used here: the empire is stored
    // once the packet itself is accepted, even if the sequence after it fails.
    m_dwEmpireID = dwEmpireID;
    return SendSequence();
}

bool CPythonNetworkStream::SendSelectCharacterPacket(BYTE byAccountCharacterIndex)
{
    const std::array<BYTE, 2> abPacket{HEADER_CG_PLAYER_SELECT, byAccountCharacterIndex};
    return __SendPacket(abPacket, "SendSelectCharacterPacket - Error");
}

bool CPythonNetworkStream::SendCreateCharacterPacket(BYTE byIndex, const char* c_szName, BYTE byJob, BYTE byShape,
                                                     BYTE byStat1, BYTE byStat2, BYTE byStat3, BYTE byStat4)
{
    std::array<BYTE, 1 + 1 + c_characterNameSize + 2 + 1 + 4> abPacket{};
    abPacket[0] = HEADER_CG_PLAYER_CREATE;
    abPacket[1] = byIndex;
    WriteTextField({&abPacket[2], c_characterNameSize}, c_szName ? c_szName : "");
    // The job is a single byte in the call but two bytes on the wire, at 27 and 28. That puts the
    // shape at 29 and the four stats at 30 to 33, the end of the 34 bytes. These last offsets are
    // written as plain numbers and must be changed by hand if the name width changes.
    StoreLE16(&abPacket[2 + c_characterNameSize], byJob);
    abPacket[29] = byShape;
    abPacket[30] = byStat1;
    abPacket[31] = byStat2;
    abPacket[32] = byStat3;
    abPacket[33] = byStat4;
    return __SendPacket(abPacket, "Failed to SendCreateCharacterPacket");
}

// The private code travels with the slot in a field of 8 bytes. The local slot is not touched
// here; RecvPlayerDestroySuccessPacket empties it when the server confirms.
bool CPythonNetworkStream::SendDestroyCharacterPacket(BYTE byIndex, const char* c_szPrivateCode)
{
    std::array<BYTE, 1 + 1 + c_privateCodeSize> abPacket{};
    abPacket[0] = HEADER_CG_PLAYER_DESTROY;
    abPacket[1] = byIndex;
    WriteTextField({&abPacket[2], c_privateCodeSize}, c_szPrivateCode ? c_szPrivateCode : "");
    return __SendPacket(abPacket, "SendDestroyCharacterPacket");
}

// The slot's name stays as it is until RecvChangeNamePacket brings the accepted one.
bool CPythonNetworkStream::SendChangeNamePacket(BYTE byIndex, const char* c_szName)
{
    std::array<BYTE, 1 + 1 + c_characterNameSize> abPacket{};
    abPacket[0] = HEADER_CG_CHANGE_NAME;
    abPacket[1] = byIndex;
    WriteTextField({&abPacket[2], c_characterNameSize}, c_szName ? c_szName : "");
    return __SendPacket(abPacket, "Failed to SendChangeNamePacket");
}

// A slot out of range and an unknown type both give 0, which a caller can't tell from a field that
// holds 0. The guild id comes from its own array and the rest from the slot's record.
DWORD CPythonNetworkStream::GetAccountCharacterSlotDataInteger(UINT iSlot, UINT eType) const
{
    if (iSlot >= PLAYER_PER_ACCOUNT)
        return 0;
    const SSimplePlayer& c_rkSlot = m_akSimplePlayerInfo[iSlot];
    switch (eType)
    {
    case ACCOUNT_CHARACTER_SLOT_ID:
        return c_rkSlot.dwID;
    case ACCOUNT_CHARACTER_SLOT_RACE:
        return c_rkSlot.byJob;
    case ACCOUNT_CHARACTER_SLOT_LEVEL:
        return c_rkSlot.byLevel;
    case ACCOUNT_CHARACTER_SLOT_STR:
        return c_rkSlot.byST;
    case ACCOUNT_CHARACTER_SLOT_DEX:
        return c_rkSlot.byDX;
    case ACCOUNT_CHARACTER_SLOT_HTH:
        return c_rkSlot.byHT;
    case ACCOUNT_CHARACTER_SLOT_INT:
        return c_rkSlot.byIQ;
    case ACCOUNT_CHARACTER_SLOT_PLAYTIME:
        return c_rkSlot.dwPlayMinutes;
    case ACCOUNT_CHARACTER_SLOT_FORM:
        return c_rkSlot.wMainPart;
    case ACCOUNT_CHARACTER_SLOT_PORT:
        return c_rkSlot.wPort;
    case ACCOUNT_CHARACTER_SLOT_GUILD_ID:
        return m_adwGuildID[iSlot];
    case ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG:
        return c_rkSlot.bChangeName;
    case ACCOUNT_CHARACTER_SLOT_HAIR:
        return c_rkSlot.wHairPart;
    case ACCOUNT_CHARACTER_SLOT_ACCE:
        return c_rkSlot.wAccePart;
    default:
        return 0;
    }
}

const char* CPythonNetworkStream::GetAccountCharacterSlotDataString(UINT iSlot, UINT eType) const
{
    // The returned pointer leads into this one string, so it holds only until the next call,
    // whatever slot or type that asks for. Callers must copy the text to keep it. It is cleared
    // first, so a bad slot or an unknown type gives an empty text and not the previous answer.
    static std::string s_strText;
    s_strText.clear();
    if (iSlot >= PLAYER_PER_ACCOUNT)
        return s_strText.c_str();
    const SSimplePlayer& c_rkSlot = m_akSimplePlayerInfo[iSlot];
    switch (eType)
    {
    case ACCOUNT_CHARACTER_SLOT_NAME:
        s_strText = ReadTextField({reinterpret_cast<const BYTE*>(c_rkSlot.szName.data()), c_rkSlot.szName.size()});
        break;
    case ACCOUNT_CHARACTER_SLOT_GUILD_NAME:
        s_strText = m_astrGuildName[iSlot];
        break;
    case ACCOUNT_CHARACTER_SLOT_ADDR:
    {
        // Room for four numbers of up to three digits, three dots and the terminator: 12 + 3 + 1 =
        // 16.
        char szAddr[16];
        // The lowest byte is printed first: 0x04030201 gives 1, 2, 3, 4.
        const DWORD a = c_rkSlot.lAddr;
        std::snprintf(szAddr, sizeof(szAddr), "%d.%d.%d.%d", int(a & 0xFF), int((a >> 8) & 0xFF), int((a >> 16) & 0xFF),
                      int((a >> 24) & 0xFF));
        s_strText = szAddr;
        break;
    }
    default:
        break;
    }
    return s_strText.c_str();
}
