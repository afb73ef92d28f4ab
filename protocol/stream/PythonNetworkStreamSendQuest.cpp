// The quest requests of module net: the answer to a timed question and a text the quest asked for.
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>
#include <span>

namespace
{
constexpr BYTE HEADER_CG_QUEST_INPUT_STRING = 30;
constexpr BYTE HEADER_CG_QUEST_CONFIRM = 31;
// The text field has this fixed width on the wire, so the packet is 1 + 65 = 66 bytes long however
// short the text is.
constexpr size_t c_questInputStringSize = 65;
} // namespace

bool CPythonNetworkStream::SendQuestInputStringPacket(const char* c_szString)
{
    std::array<BYTE, 1 + c_questInputStringSize> abPacket{HEADER_CG_QUEST_INPUT_STRING};
    // A null text is sent as an empty one. The subspan leaves out the header byte, so the field
    // writer gets just the 65 bytes of the text.
    WriteTextField(std::span(abPacket).subspan(1), c_szString ? c_szString : "");
    return __SendPacket(abPacket, "SendQuestInputStringPacket Error");
}

// Six bytes: the header, the answer at offset 1 and the PID in little-endian order at offsets 2 to
// 5. The trace line is written only after a successful send.
bool CPythonNetworkStream::SendQuestConfirmPacket(BYTE byAnswer, DWORD dwPID)
{
    std::array<BYTE, 6> abPacket{HEADER_CG_QUEST_CONFIRM, byAnswer};
    StoreLE32(&abPacket[2], dwPID);
    if (!__SendPacket(abPacket, "SendQuestConfirmPacket Error"))
        return false;
    Tracenf(" SendQuestConfirmPacket : %d, %d", int(byAnswer), int(dwPID));
    return true;
}
