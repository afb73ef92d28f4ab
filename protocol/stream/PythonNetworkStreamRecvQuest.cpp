// Quest and dialogue receivers: the dialogue script played in a quest window, the quest list's entries and the timed
// yes/no question.
#include "features/event/PythonEventManager.h"
#include "features/quest/PythonQuest.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace
{
// Receives dialogue scripts, quest list changes and the yes/no question, and passes them to the
// event manager, the quest store and the game window. Script and quest information packets vary in
// length: the script is read in two steps, head then text, while quest information is fetched
// whole and then cut up by its flag byte. One table of fields drives both the size check and the
// reading of that body, so the check must come first. The confirm packet has a fixed size and goes
// straight to the window.
constexpr size_t c_scriptHeadSize = 6;
constexpr int c_iScriptVisibleLines = 30;

constexpr size_t c_questInfoHeadSize = 6;
// Quest information fields in their wire order: the flag that selects each and its size.
enum EQuestInfoFlag : BYTE
{
    QUEST_FLAG_BEGIN = 0x01,
    QUEST_FLAG_TITLE = 0x02,
    QUEST_FLAG_CLOCK_NAME = 0x04,
    QUEST_FLAG_CLOCK_VALUE = 0x08,
    QUEST_FLAG_COUNTER_NAME = 0x10,
    QUEST_FLAG_COUNTER_VALUE = 0x20,
    QUEST_FLAG_ICON_FILE = 0x40,
};
struct SQuestField
{
    BYTE flag;
    size_t size;
};
// The order of the entries is the wire order, and a field that is not selected takes no space.
// Flags 0x0A select the title and the clock value: the title lies at 0 to 30, the clock value at
// 31 to 34, and the body needs 35 bytes. With all seven flags it needs 99. Moving an entry or
// changing a size shifts the fields after it.
constexpr std::array<SQuestField, 7> c_akQuestFields = {{
    {QUEST_FLAG_BEGIN, 1},
    {QUEST_FLAG_TITLE, 31},
    {QUEST_FLAG_CLOCK_NAME, 17},
    {QUEST_FLAG_CLOCK_VALUE, 4},
    {QUEST_FLAG_COUNTER_NAME, 17},
    {QUEST_FLAG_COUNTER_VALUE, 4},
    {QUEST_FLAG_ICON_FILE, 25},
}};

// Header 1, message 65 and two 4-byte values: 1 + 65 + 4 + 4 = 74.
constexpr size_t c_questConfirmSize = 74;
constexpr size_t c_questConfirmMessageSize = 65;

// The text ends at the field's last byte at the latest.
std::string ReadQuestText(std::span<const BYTE> field)
{
    // A 31-byte title therefore gives at most 30 characters. The field must not be empty, because
    // size() - 1 would wrap around.
    return ReadTextField(field.first(field.size() - 1));
}

// The selected fields of a quest information body; unselected texts stay empty and values 0.
struct SQuestInfoFields
{
    std::string title;
    std::string clockName;
    std::string counterName;
    std::string iconFileName;
    int iClockValue = 0;
    int iCounterValue = 0;
};

// The body must hold at least QuestInfoBodySize(byFlags) bytes, since subspan does not check its
// bounds here. RecvQuestInfoPacket makes sure of that before calling.
SQuestInfoFields ReadQuestInfoFields(BYTE byFlags, std::span<const BYTE> body)
{
    SQuestInfoFields kFields;
    size_t offset = 0;
    for (const SQuestField& c_rkField : c_akQuestFields)
    {
        if (!(byFlags & c_rkField.flag))
            continue;
        const std::span<const BYTE> field = body.subspan(offset, c_rkField.size);
        // The offset moves on for each selected field, including those the switch does not store,
        // or the later fields would be read from the wrong place.
        offset += c_rkField.size;
        switch (c_rkField.flag)
        {
        case QUEST_FLAG_TITLE:
            kFields.title = ReadQuestText(field);
            break;
        case QUEST_FLAG_CLOCK_NAME:
            kFields.clockName = ReadQuestText(field);
            break;
        case QUEST_FLAG_CLOCK_VALUE:
            kFields.iClockValue = int(LoadLE32(field.data()));
            break;
        case QUEST_FLAG_COUNTER_NAME:
            kFields.counterName = ReadQuestText(field);
            break;
        case QUEST_FLAG_COUNTER_VALUE:
            kFields.iCounterValue = int(LoadLE32(field.data()));
            break;
        case QUEST_FLAG_ICON_FILE:
            kFields.iconFileName = ReadQuestText(field);
            break;
        // The begin byte ends up here: its one byte is stepped over, and the caller reads its
        // value from body[0].
        default:
            break;
        }
    }
    return kFields;
}

size_t QuestInfoBodySize(BYTE byFlags)
{
    size_t size = 0;
    for (const SQuestField& c_rkField : c_akQuestFields)
    {
        if (byFlags & c_rkField.flag)
            size += c_rkField.size;
    }
    return size;
}

void UpdateQuest(CPythonQuest& rkQuest, DWORD dwIndex, BYTE byFlags, const SQuestInfoFields& c_rkFields)
{
    // An update can arrive for a quest that is not in the store yet, so an entry is made before
    // the setters use its index.
    if (!rkQuest.IsQuest(dwIndex))
        rkQuest.MakeQuest(dwIndex);
    // An empty text means "keep the old one", whether the field was not selected or was sent
    // empty.
    if (!c_rkFields.title.empty())
        rkQuest.SetQuestTitle(dwIndex, c_rkFields.title);
    if (!c_rkFields.clockName.empty())
        rkQuest.SetQuestClockName(dwIndex, c_rkFields.clockName);
    if (!c_rkFields.counterName.empty())
        rkQuest.SetQuestCounterName(dwIndex, c_rkFields.counterName);
    if (!c_rkFields.iconFileName.empty())
        rkQuest.SetQuestIconFileName(dwIndex, c_rkFields.iconFileName);
    // Numbers cannot use the same test as the texts, because 0 is a valid value; the flag tells a
    // sent 0 from a field that was not selected.
    if (byFlags & QUEST_FLAG_CLOCK_VALUE)
        rkQuest.SetQuestClockValue(dwIndex, c_rkFields.iClockValue);
    if (byFlags & QUEST_FLAG_COUNTER_VALUE)
        rkQuest.SetQuestCounterValue(dwIndex, c_rkFields.iCounterValue);
}
} // namespace

bool CPythonNetworkStream::RecvScriptPacket()
{
    std::array<BYTE, c_scriptHeadSize> abHead{};
    if (!Recv(int(abHead.size()), abHead.data()))
    {
        TraceError("RecvScriptPacket_RecvError");
        return false;
    }
    const size_t uSize = LoadLE16(&abHead[1]);
    const int iSkin = abHead[3];
    // The size counts the 6-byte head as well. A smaller value would make the subtraction below
    // wrap around to a huge text size.
    if (uSize < c_scriptHeadSize)
    {
        TraceError("RecvScriptPacket_SizeError");
        return false;
    }

    const size_t uTextSize = uSize - c_scriptHeadSize;
    // The buffer is kept between scripts and never shrinks here. A size of 106 means 100 bytes of
    // text and needs 101 with the terminator, which also cuts off what a longer earlier script
    // left behind.
    m_kScriptBuffer.resize(std::max(m_kScriptBuffer.size(), uTextSize + 1));
    if (!Recv(int(uTextSize), m_kScriptBuffer.data()))
        return false;
    m_kScriptBuffer[uTextSize] = '\0';

    CPythonEventManager* pEventManager = CPythonEventManager::InstancePtr();
    if (!pEventManager)
        return true;
    // The script is a text: it ends at its first zero.
    const int iIndex = pEventManager->RegisterEventSetFromString(m_kScriptBuffer.data());
    // A script the event manager does not register opens no window; the packet is consumed, so the
    // result is still true.
    if (iIndex == -1)
        return true;
    // The line count is set before the window opens on this event set.
    pEventManager->SetVisibleLineCount(iIndex, c_iScriptVisibleLines);
    OpenQuestWindow(iSkin, iIndex);
    return true;
}

bool CPythonNetworkStream::RecvQuestInfoPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() < c_questInfoHeadSize)
    {
        Tracen("Recv Quest Info Packet Error #1");
        return false;
    }
    const DWORD dwIndex = LoadLE16(&packet[3]);
    const BYTE byFlags = packet[5];
    const std::span<const BYTE> body = std::span<const BYTE>(packet).subspan(c_questInfoHeadSize);

    // An ended quest needs nothing past its begin byte.
    const bool isEnded = (byFlags & QUEST_FLAG_BEGIN) && !body.empty() && body[0] == 0;
    if (!isEnded && body.size() < QuestInfoBodySize(byFlags))
    {
        TraceError("RecvQuestInfoPacket - quest %u selects fields (flags 0x%02x) past the packet's %zu bytes", dwIndex,
                   byFlags, packet.size());
        // The whole packet is already off the stream, so it can be dropped without reporting a
        // failed read. The quest store stays as it was.
        return true;
    }

    CPythonQuest* pQuest = CPythonQuest::InstancePtr();
    if (pQuest)
    {
        if (isEnded)
            pQuest->DeleteQuestInstance(dwIndex);
        else
        {
            const SQuestInfoFields kFields = ReadQuestInfoFields(byFlags, body);
            // Without the begin flag just the sent parts change: flags 0x20 alone set the counter
            // value and leave the texts and the clock as they are.
            if (!(byFlags & QUEST_FLAG_BEGIN))
                UpdateQuest(*pQuest, dwIndex, byFlags, kFields);
            else
            {
                // A begin byte other than 0 registers a full entry, in which unselected texts are
                // empty and unselected values are 0.
                CPythonQuest::SQuestInstance kInstance;
                kInstance.index = dwIndex;
                kInstance.title = kFields.title;
                kInstance.clockName = kFields.clockName;
                kInstance.clockValue = kFields.iClockValue;
                kInstance.counterName = kFields.counterName;
                kInstance.counterValue = kFields.iCounterValue;
                kInstance.iconFileName = kFields.iconFileName;
                pQuest->RegisterQuestInstance(kInstance);
            }
        }
    }
    CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshQuest");
    return true;
}

bool CPythonNetworkStream::RecvQuestConfirmPacket()
{
    std::array<BYTE, c_questConfirmSize> abPacket{};
    if (!Recv(int(abPacket.size()), abPacket.data()))
    {
        Tracen("RecvQuestConfirmPacket Error");
        return false;
    }
    // The message fills bytes 1 to 65, and the two values at 66 and 70 are passed on after it in
    // wire order.
    CallGameWindowWithTexts("BINARY_OnQuestConfirm",
                            ReadTextField(std::span(abPacket).subspan(1, c_questConfirmMessageSize)),
                            int(LoadLE32(&abPacket[66])), int(LoadLE32(&abPacket[70])));
    return true;
}
