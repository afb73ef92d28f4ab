// Chat lines from actors and from the server, whispers, and the friend list. Chat from another empire may be
// scrambled, player chat masked by the insult filter, and a line that is a registered emoticon text shows the
// emoticon instead; the server's command lines travel as chat too.
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractChat.h"
#include "characters/instance/InstanceBase.h"
#include "characters/texttail/ChatLineScene.h"
#include "characters/texttail/PythonTextTail.h"
#include "features/chat/PythonChat.h"
#include "features/messenger/PythonMessenger.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
// A whisper type outside this list is not dropped: RecvWhisperPacket hands it to the window as an
// error code.
enum EWhisperType : BYTE
{
    WHISPER_TYPE_CHAT = 0,
    WHISPER_TYPE_SYSTEM = 4,
    WHISPER_TYPE_GM = 5,
    WHISPER_TYPE_SYSTEM_NOTICE = 255,
};

// The value 3 is not listed, and RecvMessengerPacket skips it like any other unknown sub-header.
enum EMessengerSubHeader : BYTE
{
    MESSENGER_SUBHEADER_GC_LIST = 0,
    MESSENGER_SUBHEADER_GC_LOGIN = 1,
    MESSENGER_SUBHEADER_GC_LOGOUT = 2,
    MESSENGER_SUBHEADER_GC_MOBILE = 4,
};

// The type is at 3 and the speaker's vid at 4 to 7; the text starts at 9.
constexpr size_t c_uChatHeadSize = 9;
constexpr size_t c_uWhisperNameSize = 25;
constexpr size_t c_uWhisperHeadSize = 4 + c_uWhisperNameSize;
// The limit for the finished line in bytes, with the name and the separator counted in.
constexpr size_t c_uWhisperLineMax = 255;
constexpr size_t c_uMessengerHeadSize = 4;
// Bits of a list record's state byte. They are independent, so 3 means both online and mobile.
constexpr BYTE c_byMessengerOnline = 1 << 0;
constexpr BYTE c_byMessengerMobile = 1 << 1;
// The code page whose input method turns the space after a name into a direction mark.
constexpr UINT c_uArabicCodePage = 1256;

// Where the speaker's words start: past the first ':' and the character after it, never past the end; the whole line
// when there is no ':'.
size_t MessageOffset(std::string_view line)
{
    // In "Bob : hi" the colon is at 4, so the words start at 6. In "Bob:" the sum 5 is cut to the
    // length 4, which gives an empty text.
    const size_t uColon = line.find(':');
    return uColon == std::string_view::npos ? 0 : std::min(uColon + 2, line.size());
}

// A line that arrives while there is no chat object is dropped.
void AppendChat(int iType, const char* c_szText)
{
    if (IAbstractChat* pChat = IAbstractChat::InstancePtr())
        pChat->AppendChat(iType, c_szText);
}

// A parsed list record, kept until the whole list has been checked.
struct SMessengerName
{
    BYTE byState = 0;
    std::string name;
};

// A name record of a messenger body: its length byte, then the name. False when the body ends inside the record or
// the name is longer than the client keeps.
bool ReadMessengerName(std::span<const BYTE> body, size_t* puPos, std::string* pName, bool* pisTooLong)
{
    // The position moves only on success, so a caller still knows where the failed record began.
    if (*puPos >= body.size())
        return false;
    const size_t uLength = body[*puPos];
    // Tested before the space left, so a name that is both too long and cut off is reported as too
    // long. The flag is only ever set here; callers must start it as false.
    if (uLength > CPythonNetworkStream::c_uMessengerNameMax)
    {
        *pisTooLong = true;
        return false;
    }
    // The subtraction can't wrap, because the position is inside the body. With 5 bytes and the
    // length byte at 1, three bytes remain: a length of 3 passes and moves the position to 5, a
    // length of 4 fails.
    if (body.size() - *puPos - 1 < uLength)
        return false;
    *pName = ReadTextField(body.subspan(*puPos + 1, uLength));
    *puPos += 1 + uLength;
    return true;
}
} // namespace

// Sorts a line by type and speaker: commands are carried out, lines with vid 0 come from the
// server, and the rest need a speaker that is present on the map.
bool CPythonNetworkStream::RecvChatPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() < c_uChatHeadSize)
        return false;
    const size_t uTextSize = packet.size() - c_uChatHeadSize;
    if (uTextSize > c_uChatTextMax)
    {
        TraceError("RecvChatPacket - text of %zu bytes is longer than %zu: ignored", uTextSize, c_uChatTextMax);
        return true;
    }
    const BYTE byType = packet[3];
    const DWORD dwVID = LoadLE32(&packet[4]);
    std::string strLine = ReadTextField(std::span<const BYTE>(packet).subspan(c_uChatHeadSize));

    if (LocaleService_IsEUROPE() && GetDefaultCodePage() == c_uArabicCodePage)
    {
        const size_t uColon = strLine.find(':');
        // One character replaces another, so the line keeps its length and the words still start
        // two past the colon.
        if (uColon != std::string::npos && uColon + 1 < strLine.size() && strLine[uColon + 1] == ' ')
            strLine[uColon + 1] = '\x08';
    }

    if (byType >= CPythonChat::CHAT_TYPE_MAX_NUM)
        return true;
    // Command lines leave here, ahead of the filter and the chat window, so their text is neither
    // changed nor shown.
    if (byType == CPythonChat::CHAT_TYPE_COMMAND)
    {
        ServerCommand(strLine.c_str());
        return true;
    }

    // This points into strLine and is no copy: changes made through it also appear in the full
    // line appended to the chat window below. strLine must not be resized from here on, or the
    // pointer would dangle.
    char* szMessage = strLine.data() + MessageOffset(strLine);
    if (dwVID == 0)
    {
        if (byType == CPythonChat::CHAT_TYPE_NOTICE)
            CallGameWindowWithTexts("BINARY_SetTipMessage", strLine);
        else if (byType == CPythonChat::CHAT_TYPE_BIG_NOTICE)
            CallGameWindowWithTexts("BINARY_SetBigMessage", strLine);
        else if (byType == CPythonChat::CHAT_TYPE_SHOUT && m_isEnableChatInsultFilter)
        {
            // A system shout is filtered from just after its ':', not from where a speaker's words would start.
            const size_t uColon = strLine.find(':');
            char* szShout = strLine.data() + (uColon == std::string::npos ? 0 : uColon + 1);
            __FilterInsult(szShout, std::strlen(szShout));
        }
        AppendChat(byType, strLine.c_str());
        return true;
    }

    IAbstractCharacterManager* pCharacterManager = IAbstractCharacterManager::InstancePtr();
    CInstanceBase* pSpeaker = pCharacterManager ? pCharacterManager->GetInstancePtr(dwVID) : nullptr;
    // Without the speaker's instance the line is dropped whole, from the chat window too.
    if (!pSpeaker)
        return true;

    // Types not handled below show the full line above the speaker; those listed show only the
    // words after the name.
    const char* c_szShown = strLine.c_str();
    switch (byType)
    {
    case CPythonChat::CHAT_TYPE_TALKING:
    case CPythonChat::CHAT_TYPE_PARTY:
    case CPythonChat::CHAT_TYPE_GUILD:
    case CPythonChat::CHAT_TYPE_SHOUT:
    case CPythonChat::CHAT_TYPE_WHISPER:
    {
        UINT uEmoticon = 0;
        // Looked up on the words as received, before the empire conversion or the filter could
        // alter them and spoil the match. A match replaces the line, which then appears nowhere as
        // text.
        if (__FindEmoticon(szMessage, &uEmoticon))
        {
            pSpeaker->SetEmoticon(uEmoticon);
            return true;
        }
        const CInstanceBase* pMain = pCharacterManager->GetMainInstancePtr();
        // The conversion needs the main character to compare empires with; without one the text
        // stays readable. It runs before the filter, so the filter works on the text that will be
        // shown.
        if (GetEmpireLanguageMode() && pMain && !pMain->IsSameEmpire(*pSpeaker))
            __ConvertEmpireText(pSpeaker->GetEmpireID(), szMessage);
        if (m_isEnableChatInsultFilter && !pSpeaker->IsNPC() && !pSpeaker->IsEnemy())
            __FilterInsult(szMessage, std::strlen(szMessage));
        c_szShown = szMessage;
        break;
    }
    default:
        break;
    }

    // A shout gets no text above the speaker and goes to the chat window alone.
    if (byType != CPythonChat::CHAT_TYPE_SHOUT)
    {
        NoteSceneChatLine(dwVID, c_szShown);
        if (CPythonTextTail* pTextTail = CPythonTextTail::InstancePtr())
            pTextTail->RegisterChatTail(dwVID, c_szShown);
    }
    // Lines of speakers that are not players appear above them but are kept out of the chat
    // window.
    if (pSpeaker->IsPC())
        AppendChat(byType, strLine.c_str());
    return true;
}

bool CPythonNetworkStream::RecvWhisperPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() < c_uWhisperHeadSize)
        return false;
    const size_t uTextSize = packet.size() - c_uWhisperHeadSize;
    if (uTextSize > c_uWhisperTextMax)
    {
        TraceError("RecvWhisperPacket - text of %zu bytes is longer than %zu: ignored", uTextSize, c_uWhisperTextMax);
        return true;
    }
    const std::span<const BYTE> c_kPacket(packet);
    const BYTE byType = packet[3];
    const std::string strName = ReadTextField(c_kPacket.subspan(4, c_uWhisperNameSize));
    const std::string strText = ReadTextField(c_kPacket.subspan(c_uWhisperHeadSize));

    switch (byType)
    {
    case WHISPER_TYPE_CHAT:
    case WHISPER_TYPE_GM:
    {
        std::string strLine = strName + " : " + strText;
        // The cut falls at the end of the joined line, so a long name leaves less room for the
        // text.
        if (strLine.size() > c_uWhisperLineMax)
            strLine.resize(c_uWhisperLineMax);
        CallGameWindowWithTexts("OnRecvWhisper", int(byType), strName, strLine);
        break;
    }
    case WHISPER_TYPE_SYSTEM:
    case WHISPER_TYPE_SYSTEM_NOTICE:
        CallGameWindowWithTexts("OnRecvWhisperSystemMessage", int(byType), strName, strText);
        break;
    // Other types are passed on with their number, and the window has to tell the errors apart.
    default:
        CallGameWindowWithTexts("OnRecvWhisperError", int(byType), strName, strText);
        break;
    }
    return true;
}

// A list holds many records and goes to __RecvMessengerList; the other known sub-headers carry a
// single name. The name is read before the messenger is looked at, so a malformed packet is traced
// even when there is none.
bool CPythonNetworkStream::RecvMessengerPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() < c_uMessengerHeadSize)
        return false;
    const std::span<const BYTE> c_kBody = std::span<const BYTE>(packet).subspan(c_uMessengerHeadSize);
    const BYTE bySubHeader = packet[3];
    if (bySubHeader == MESSENGER_SUBHEADER_GC_LIST)
    {
        __RecvMessengerList(c_kBody);
        return true;
    }

    CPythonMessenger* pMessenger = CPythonMessenger::InstancePtr();
    size_t uPos = 0;
    BYTE byMobile = 0;
    std::string strName;
    bool isTooLong = false;
    switch (bySubHeader)
    {
    case MESSENGER_SUBHEADER_GC_LOGIN:
    case MESSENGER_SUBHEADER_GC_LOGOUT:
        break;
    case MESSENGER_SUBHEADER_GC_MOBILE:
        if (c_kBody.empty())
        {
            TraceError("RecvMessengerPacket - mobile state missing: ignored");
            return true;
        }
        // The mobile state comes ahead of the name's length byte, so the name record starts at 1
        // and not at 0.
        byMobile = c_kBody[0];
        uPos = 1;
        break;
    default:
        // Sub-headers the client does not know are skipped by the packet's length.
        return true;
    }
    if (!ReadMessengerName(c_kBody, &uPos, &strName, &isTooLong))
    {
        TraceError("RecvMessengerPacket - sub-header %d: name %s: ignored", int(bySubHeader),
                   isTooLong ? "longer than 24 bytes" : "cut off by the packet's end");
        return true;
    }
    if (!pMessenger)
        return true;
    switch (bySubHeader)
    {
    case MESSENGER_SUBHEADER_GC_LOGIN:
        pMessenger->OnFriendLogin(strName);
        // Done for a login only; a logout does not refresh the target board here.
        __RefreshTargetBoardByName(strName.c_str());
        break;
    case MESSENGER_SUBHEADER_GC_LOGOUT:
        pMessenger->OnFriendLogout(strName);
        break;
    // This can only be the mobile case: the first switch has already returned for unknown
    // sub-headers.
    default:
        pMessenger->SetMobile(strName, byMobile);
        break;
    }
    return true;
}

void CPythonNetworkStream::__RecvMessengerList(std::span<const BYTE> body)
{
    // Checked whole first: a name too long for the client drops the list rather than a part of it.
    std::vector<SMessengerName> records;
    size_t uPos = 0;
    while (uPos < body.size())
    {
        SMessengerName kRecord;
        kRecord.byState = body[uPos];
        // A separate position for the name keeps uPos at the record's state byte until the record
        // is whole. In a body of 10 bytes with a name of 3, the second record starts at 5; if its
        // name is cut off, the trace reports 10 - 5 = 5 bytes.
        size_t uNamePos = uPos + 1;
        bool isTooLong = false;
        if (!ReadMessengerName(body, &uNamePos, &kRecord.name, &isTooLong))
        {
            if (isTooLong)
            {
                TraceError("RecvMessengerPacket - list: a name is longer than 24 bytes: ignored");
                return;
            }
            TraceError("RecvMessengerPacket - list: %zu bytes after the last whole record: ignored",
                       body.size() - uPos);
            // A record cut off by the end costs only itself: those read before it are still
            // applied.
            break;
        }
        uPos = uNamePos;
        records.push_back(std::move(kRecord));
    }

    CPythonMessenger* pMessenger = CPythonMessenger::InstancePtr();
    if (!pMessenger)
        return;
    for (const SMessengerName& c_rkRecord : records)
    {
        // A state of 3 logs the friend in and then marks them mobile; 2 logs them out and still
        // marks them mobile. When the mobile bit is clear SetMobile is not called, so a list does
        // not reset that mark here.
        if (c_rkRecord.byState & c_byMessengerOnline)
            pMessenger->OnFriendLogin(c_rkRecord.name);
        else
            pMessenger->OnFriendLogout(c_rkRecord.name);
        if (c_rkRecord.byState & c_byMessengerMobile)
            pMessenger->SetMobile(c_rkRecord.name, 1);
    }
}
