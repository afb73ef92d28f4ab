// The loading phase: the main character's four forms, all points, the client report and entering the game.
#include "characters/AbstractPlayer.h"
#include "foundation/base/Path.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/seams/ProtocolSeams.h"
#include "protocol/stream/FieldMusic.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <bit>
#include <cstring>

namespace
{
// Takes in the main character and its points, and sends the client's report and its request to
// enter the game. RecvMainCharacterPacket picks a layout by the header byte, stores the actor's
// data in members, of which SetGamePhase later reads the VID, passes the position to the load
// window and then sends the report. Packets are copied whole and then read at fixed offsets, so
// each offset in a layout must lie inside the size the packet header table gives that header.
constexpr size_t c_nameSize = 25;
constexpr size_t c_reportFieldSize = 33;
constexpr int c_allPointCount = 255;

// Where each form keeps its fields; -1 where it has none.
struct SMainCharacterLayout
{
    // Offsets count from the header at byte 0. VID, race and name are not listed, as they lie at
    // 1, 5 and 7 in each form.
    BYTE header;
    int iMusic, iVolume, iX, iY, iEmpire, iSkillGroup;
};

// The 25-byte name ends at byte 31, so the next field starts at 32. A music name there moves the
// position by 25 bytes to 57, and a 4-byte volume moves it by 4 more to 61.
constexpr SMainCharacterLayout c_akLayouts[] = {
    {HEADER_GC_MAIN_CHARACTER, -1, -1, 32, 36, -1, 44},
    {HEADER_GC_MAIN_CHARACTER2_EMPIRE, -1, -1, 32, 36, 44, 45},
    {HEADER_GC_MAIN_CHARACTER3_BGM, 32, -1, 57, 61, 69, 70},
    {HEADER_GC_MAIN_CHARACTER4_BGM_VOL, 32, 57, 61, 65, 73, 74},
};
} // namespace

bool CPythonNetworkStream::RecvMainCharacterPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet))
        return false;
    const SMainCharacterLayout* pLayout = nullptr;
    for (const SMainCharacterLayout& c_rkLayout : c_akLayouts)
        if (c_rkLayout.header == packet[0])
            pLayout = &c_rkLayout;
    if (!pLayout)
        return false;

    const BYTE* p = packet.data();
    m_dwMainActorVID = LoadLE32(&p[1]);
    m_dwMainActorRace = LoadLE16(&p[5]);
    m_dwMainActorEmpire = pLayout->iEmpire < 0 ? 0 : p[pLayout->iEmpire];
    m_dwMainActorSkillGroup = p[pLayout->iSkillGroup];
    const std::string name = ReadTextField({&p[7], c_nameSize});
    const LONG lx = LONG(LoadLE32(&p[pLayout->iX]));
    const LONG ly = LONG(LoadLE32(&p[pLayout->iY]));

    __GetNetActors().SetMainActor(m_dwMainActorVID);
    PythonPlayerSeam::Get().SetName(name.c_str());
    if (IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr())
        pPlayer->SetMainCharacterIndex(m_dwMainActorVID);

    if (pLayout->iMusic >= 0)
    {
        const std::string music = ReadTextField({&p[pLayout->iMusic], c_nameSize});
        // The volume travels as the raw bits of a float: 0x3F800000 is 1.0.
        if (pLayout->iVolume >= 0)
            SetFieldMusicFileInfo(music.c_str(), std::bit_cast<float>(LoadLE32(&p[pLayout->iVolume])));
        else
            SetFieldMusicFileName(music.c_str());
    }

    CallPhaseWindow(PHASE_WINDOW_LOAD, "LoadData", "(ii)", int(lx), int(ly));
    SendClientReportPacket();
    return true;
}

bool CPythonNetworkStream::RecvPointsPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet))
        return false;
    // Checked before the first SetStatus, so a packet of another size changes no point. One header
    // byte and 255 values of 4 bytes make 1021.
    if (packet.size() != 1 + 4 * size_t(c_allPointCount))
        return false;
    // Point 2 starts at byte 9, and the last one, 254, at byte 1017.
    for (int i = 0; i < c_allPointCount; ++i)
        PythonPlayerSeam::Get().SetStatus(DWORD(i), LONG(LoadLE32(&packet[1 + 4 * size_t(i)])));
    CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshStatus");
    return true;
}

bool CPythonNetworkStream::SendClientReportPacket()
{
    std::string strFileName;
    GetExecutableFileName(strFileName);
    strFileName = GetFileNameFromPath(strFileName);
    ConvertSlashToBackslash(strFileName);

    const bool isEurope = LocaleService_IsEUROPE() && !LocaleService_IsQuor();
    // 67 bytes: the header, then two fields from bytes 1 and 34. The array starts zeroed, so no
    // stray memory is sent behind a short text.
    std::array<BYTE, 1 + 2 * c_reportFieldSize> abPacket{};
    abPacket[0] = isEurope ? HEADER_CG_CLIENT_REPORT_EUROPE : HEADER_CG_CLIENT_REPORT;
    WriteTextField({&abPacket[1], c_reportFieldSize}, strFileName);
    WriteTextField({&abPacket[1 + c_reportFieldSize], c_reportFieldSize},
                   isEurope ? "1215955205" : "Sat Sep 28 03:56:50 2013");
    if (!Send(int(abPacket.size()), abPacket.data()))
        Tracef("SendClientReportPacket Error");
    return SendSequence();
}

bool CPythonNetworkStream::SendEnterGamePacket()
{
    const BYTE bHeader = HEADER_CG_ENTERGAME;
    if (!Send(1, &bHeader))
    {
        Tracen("Send EnterFrontGamePacket");
        return false;
    }
    if (!SendSequence())
        return false;
    // Flushed after the sequence is queued, so that both go out now and do not wait for a later
    // flush.
    __FlushSendBuffer();
    return true;
}
