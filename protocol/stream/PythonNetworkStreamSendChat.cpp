// The player's chat, whispers and friend-list requests, the chat commands of leaving, and the emoticon texts.
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
// Builds the chat, whisper and friend-list packets as byte arrays and hands each one to
// __SendPacket. The leave commands and the emoticons are plain text passed to SendChatPacket, so
// they follow its length limit and its memory of the last slash command. Whispers and mobile
// messages share one record builder, and friend-list requests by name share another. A true result
// does not prove that a packet went out: text or an index that is refused quietly also gives true.
constexpr BYTE HEADER_CG_CHAT = 3;
constexpr BYTE HEADER_CG_WHISPER = 19;
constexpr BYTE HEADER_CG_MESSENGER = 67;
constexpr BYTE HEADER_CG_MOBILE_MESSAGE = 107;

constexpr BYTE MESSENGER_SUBHEADER_CG_ADD_BY_VID = 0;
constexpr BYTE MESSENGER_SUBHEADER_CG_ADD_BY_NAME = 1;
constexpr BYTE MESSENGER_SUBHEADER_CG_REMOVE = 2;

constexpr BYTE CHAT_TYPE_TALKING = 0;
// The server's chat buffer; longer lines are not sent.
constexpr size_t c_uChatSendMax = 512;
constexpr size_t c_uChatHeadSize = 4;
constexpr size_t c_uWhisperNameSize = 25;
// Header byte, two length bytes and the name field: 3 + 25 = 28, the offset where the text starts.
constexpr size_t c_uWhisperHeadSize = 3 + c_uWhisperNameSize;
constexpr size_t c_uWhisperSendMax = 254;
constexpr size_t c_uMessengerNameSize = 24;
constexpr size_t c_uLengthFieldMax = 0xFFFF;

// Null becomes an empty view. The view only borrows the caller's memory, so it must be copied
// before that memory changes.
std::string_view TextOf(const char* c_szText)
{
    return c_szText ? std::string_view(c_szText) : std::string_view();
}
} // namespace

// Null, empty and overlong lines are dropped with true; 511 characters is the longest line sent.
bool CPythonNetworkStream::SendChatPacket(const char* c_szChat, BYTE byType)
{
    std::string_view chat = TextOf(c_szChat);
    if (chat.empty() || chat.size() >= c_uChatSendMax)
        return true;
    // A lone slash repeats the last command.
    if (chat.front() == '/')
    {
        // A lone slash with nothing remembered takes the other branch and is stored and sent as it
        // is. A repeated command needs no second length check, because it passed the check above
        // before it was stored.
        if (chat.size() == 1 && !m_strLastCommand.empty())
            chat = m_strLastCommand;
        else
            m_strLastCommand = chat;
    }

    // The extra byte stays zero and ends the text. "hi" gives 4 + 2 + 1 = 7 bytes, and the length
    // field counts all of them.
    std::vector<BYTE> abPacket(c_uChatHeadSize + chat.size() + 1, 0);
    abPacket[0] = HEADER_CG_CHAT;
    StoreLE16(&abPacket[1], WORD(abPacket.size()));
    abPacket[3] = byType;
    std::memcpy(&abPacket[c_uChatHeadSize], chat.data(), chat.size());
    return __SendPacket(abPacket, nullptr);
}

bool CPythonNetworkStream::__SendWhisperRecord(BYTE byHeader, const char* c_szName, const char* c_szChat)
{
    const std::string_view chat = TextOf(c_szChat);
    const size_t uTotal = c_uWhisperHeadSize + chat.size() + 1;
    // Tested before the cast to WORD, which would otherwise wrap. With 28 head bytes and the
    // terminator, 65506 characters still fit.
    if (uTotal > c_uLengthFieldMax)
    {
        TraceError("CPythonNetworkStream - message of %zu bytes does not fit its length field", chat.size());
        return false;
    }
    std::vector<BYTE> abPacket(uTotal, 0);
    abPacket[0] = byHeader;
    StoreLE16(&abPacket[1], WORD(uTotal));
    WriteTextField(std::span<BYTE>(&abPacket[3], c_uWhisperNameSize), TextOf(c_szName));
    std::memcpy(&abPacket[c_uWhisperHeadSize], chat.data(), chat.size());
    return __SendPacket(abPacket, nullptr);
}

// 254 characters are sent; 255 are dropped with true, before a record is built.
bool CPythonNetworkStream::SendWhisperPacket(const char* c_szName, const char* c_szChat)
{
    if (TextOf(c_szChat).size() > c_uWhisperSendMax)
        return true;
    return __SendWhisperRecord(HEADER_CG_WHISPER, c_szName, c_szChat);
}

// The whisper limit does not apply here; only the length field bounds the text.
bool CPythonNetworkStream::SendMobileMessagePacket(const char* c_szName, const char* c_szChat)
{
    return __SendWhisperRecord(HEADER_CG_MOBILE_MESSAGE, c_szName, c_szChat);
}

bool CPythonNetworkStream::SendMessengerAddByVIDPacket(DWORD dwVID)
{
    std::array<BYTE, 6> abPacket{HEADER_CG_MESSENGER, MESSENGER_SUBHEADER_CG_ADD_BY_VID};
    StoreLE32(&abPacket[2], dwVID);
    return __SendPacket(abPacket, nullptr);
}

// The name field has a fixed width, so the packet is 26 bytes whatever the name's length.
bool CPythonNetworkStream::__SendMessengerNamePacket(BYTE bySubHeader, const char* c_szName)
{
    std::array<BYTE, 2 + c_uMessengerNameSize> abPacket{HEADER_CG_MESSENGER, bySubHeader};
    WriteTextField(std::span<BYTE>(&abPacket[2], c_uMessengerNameSize), TextOf(c_szName));
    return __SendPacket(abPacket, nullptr);
}

bool CPythonNetworkStream::SendMessengerAddByNamePacket(const char* c_szName)
{
    const bool isOK = __SendMessengerNamePacket(MESSENGER_SUBHEADER_CG_ADD_BY_NAME, c_szName);
    Tracef(" SendMessengerAddByNamePacket : %s\n", c_szName ? c_szName : "");
    return isOK;
}

bool CPythonNetworkStream::SendMessengerRemovePacket(const char* c_szKey, const char* c_szName)
{
    const bool isOK = __SendMessengerNamePacket(MESSENGER_SUBHEADER_CG_REMOVE, c_szKey);
    // The request carries the key, while the target board is looked up by name. The refresh runs
    // even when the send failed.
    __RefreshTargetBoardByName(c_szName ? c_szName : "");
    return isOK;
}

bool CPythonNetworkStream::ExitApplication()
{
    return SendChatPacket("/quit", CHAT_TYPE_TALKING);
}

bool CPythonNetworkStream::ExitGame()
{
    return SendChatPacket("/phase_select", CHAT_TYPE_TALKING);
}

bool CPythonNetworkStream::LogOutGame()
{
    return SendChatPacket("/logout", CHAT_TYPE_TALKING);
}

// An index outside the registered texts is ignored with true. The negative test must come first,
// since the cast would turn -1 into a huge index.
bool CPythonNetworkStream::SendEmoticon(int iEmoticon)
{
    if (iEmoticon < 0 || size_t(iEmoticon) >= m_EmoticonStringVector.size())
        return true;
    return SendChatPacket(m_EmoticonStringVector[size_t(iEmoticon)].c_str(), CHAT_TYPE_TALKING);
}

void CPythonNetworkStream::RegisterEmoticonString(const char* c_szText)
{
    if (m_EmoticonStringVector.size() >= c_uEmoticonStringMax)
    {
        TraceError("Can't register emoticon string... vector is full (size:%d)", int(m_EmoticonStringVector.size()));
        return;
    }
    // A text's index is its place in the order of registration. Null still takes a slot, as an
    // empty text, so later indices do not shift.
    m_EmoticonStringVector.emplace_back(TextOf(c_szText));
}

// Only an exact match counts, and the first of several equal texts wins. On false *puIndex is left
// untouched.
bool CPythonNetworkStream::__FindEmoticon(std::string_view text, UINT* puIndex) const
{
    for (size_t i = 0; i < m_EmoticonStringVector.size(); ++i)
    {
        if (m_EmoticonStringVector[i] == text)
        {
            *puIndex = UINT(i);
            return true;
        }
    }
    return false;
}
