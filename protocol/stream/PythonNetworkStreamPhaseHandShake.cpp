// The handshake phase and the packets every connection shares: the clock echo and time sync, the key agreement,
// ping, the phase packet and the pack key blocks.
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "protocol/stream/ConnectionAnswers.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <vector>

// Drives the opening of a connection and holds receivers that the game phase's table uses as well.
// HandShakePhase gives __ProcessPhase its table, and each receiver reads its own record before
// acting on it. There are two clock exchanges: the echo sets the server time at once, while
// RecvHandshakePacket notes a pair of server and client times that RecvHandshakeOKPacket later
// turns into the server time. The key agreement also takes two packets, one to answer and one to
// complete it. RecvPhasePacket moves the stream to the phase the server names.
void CPythonNetworkStream::HandShakePhase()
{
    static constexpr SPhaseEntry c_akTable[] = {
        {HEADER_GC_PING, &CPythonNetworkStream::RecvPingPacket, true},
        {HEADER_GC_HYBRIDCRYPT_KEYS, &CPythonNetworkStream::RecvHybridCryptKeyPacket, true},
        {HEADER_GC_HYBRIDCRYPT_SDB, &CPythonNetworkStream::RecvHybridCryptSDBPacket, true},
        {HEADER_GC_KEY_AGREEMENT_COMPLETED, &CPythonNetworkStream::RecvKeyAgreementCompletedPacket, true},
        {HEADER_GC_KEY_AGREEMENT, &CPythonNetworkStream::RecvKeyAgreementPacket, true},
        {HEADER_GC_PHASE, &CPythonNetworkStream::RecvPhasePacket},
        {HEADER_GC_HANDSHAKE_BLOCK, &CPythonNetworkStream::RecvHandshakeBlockPacket, true},
        {HEADER_GC_HANDSHAKE, &CPythonNetworkStream::RecvHandshakeEchoPacket, true},
    };
    __ProcessPhase(c_akTable, &CPythonNetworkStream::RecvUnhandledPacket);
}

bool CPythonNetworkStream::__RecvHandshakeRecord(SPacketHandshake* pkRecord)
{
    std::array<BYTE, SPacketHandshake::c_size> abRecord;
    if (!Recv(int(abRecord.size()), abRecord.data()))
        return false;
    pkRecord->Read(abRecord);
    LogHandshakeReceived(*pkRecord);
    return true;
}

bool CPythonNetworkStream::RecvHandshakeEchoPacket()
{
    if (!__RecvHandshakeRecord(&m_kHandshakeRecord))
        return false;
    // The answer is made in a copy, so m_kHandshakeRecord keeps the record as received.
    SPacketHandshake kEcho = m_kHandshakeRecord;
    // Taken before MakeHandshakeAnswer gets the copy to work on. The unsigned sum also handles a
    // negative delta: time 1000 with delta -50 gives 950.
    SetServerTime(kEcho.dwTime + DWORD(kEcho.lDelta));
    MakeHandshakeAnswer(&kEcho);

    const auto abEcho = kEcho.Write();
    if (!Send(int(abEcho.size()), abEcho.data()))
        return false;
    // The time spent waiting for the server is no frame time.
    if (CTimer* pTimer = CTimer::InstancePtr())
        pTimer->ResetCurrentTime();
    return true;
}

bool CPythonNetworkStream::RecvHandshakePacket()
{
    SPacketHandshake kSync;
    if (!__RecvHandshakeRecord(&kSync))
        return false;
    // Both clocks are noted together as one moment; RecvHandshakeOKPacket counts on from this
    // pair.
    m_kServerTimeSync.m_dwChangeServerTime = kSync.dwTime + DWORD(kSync.lDelta);
    m_kServerTimeSync.m_dwChangeClientTime = GetRunningMSec();
    MakeHandshakeAnswer(&kSync);

    // The answer leaves under the client's time sync header and is followed by a sequence, which
    // the echo above does not send.
    kSync.bHeader = HEADER_CG_TIME_SYNC;
    const auto abSync = kSync.Write();
    if (!Send(int(abSync.size()), abSync.data()))
        return false;
    return SendSequence();
}

bool CPythonNetworkStream::RecvHandshakeOKPacket()
{
    BYTE bHeader;
    if (!Recv(1, &bHeader))
        return false;
    // The time since the pair was noted is added to its server time: 5000 noted at client time
    // 200, with the OK at 260, gives 5060. The unsigned difference stays right when the clock
    // wraps in between.
    const DWORD dwElapsed = GetRunningMSec() - m_kServerTimeSync.m_dwChangeClientTime;
    SetServerTime(m_kServerTimeSync.m_dwChangeServerTime + dwElapsed);
    Tracenf("HANDSHAKE OK RECV %u %u", m_kServerTimeSync.m_dwChangeServerTime, dwElapsed);
    return true;
}

bool CPythonNetworkStream::RecvKeyAgreementPacket()
{
    std::array<BYTE, SPacketKeyAgreement::c_size> abRecord;
    if (!Recv(int(abRecord.size()), abRecord.data()))
        return false;
    SPacketKeyAgreement kPeer;
    kPeer.Read(abRecord);

    SPacketKeyAgreement kAnswer;
    // Dropped as lost, as every other refusal: closing the socket alone would leave the scripts waiting.
    if (!AnswerKeyAgreement(*this, kPeer, &kAnswer))
    {
        __DropAsLost();
        return false;
    }
    return QueueKeyAgreementAnswer(*this, kAnswer);
}

// The content of the record is not looked at: its arrival is the signal to complete the agreement.
bool CPythonNetworkStream::RecvKeyAgreementCompletedPacket()
{
    std::array<BYTE, c_keyAgreementCompletedSize> abRecord;
    if (!Recv(int(abRecord.size()), abRecord.data()))
        return false;
    CompleteKeyAgreement(*this);
    return true;
}

bool CPythonNetworkStream::RecvPingPacket()
{
    Tracef("recv ping packet. (securitymode %u)\n", IsSecurityMode() ? 1u : 0u);
    BYTE bHeader;
    if (!Recv(1, &bHeader))
        return false;
    m_dwLastGamePingTime = GetRunningMSec();
    return SendPong(*this);
}

bool CPythonNetworkStream::RecvPhasePacket()
{
    std::array<BYTE, c_phasePacketSize> abRecord;
    if (!Recv(int(abRecord.size()), abRecord.data()))
        return false;

    // Byte 0 is the header and byte 1 the phase. A phase not listed changes nothing, and the
    // packet still counts as handled.
    switch (abRecord[1])
    {
    case PHASE_CLOSE:
        // The socket stays open: told at once.
        TellConnectionLost();
        break;
    case PHASE_HANDSHAKE:
        SetHandShakePhase();
        break;
    case PHASE_LOGIN:
        SetLoginPhase();
        break;
    case PHASE_SELECT:
        SetSelectPhase();
        __DownloadMark();
        break;
    case PHASE_LOADING:
        SetLoadingPhase();
        break;
    case PHASE_GAME:
        SetGamePhase();
        break;
    default:
        break;
    }
    return true;
}

bool CPythonNetworkStream::RecvHandshakeBlockPacket()
{
    return RecvIgnoredPacket();
}

// Goes by the count that CheckPacket set for this packet, so it has to be the first read of it to
// take it whole.
bool CPythonNetworkStream::RecvIgnoredPacket()
{
    // The whole framed packet, whatever its size.
    std::vector<BYTE> record(static_cast<size_t>(GetPacketRemaining()));
    return Recv(int(record.size()), record.data());
}

bool CPythonNetworkStream::RecvHybridCryptKeyPacket()
{
    return __RecvHybridCryptBlock(HEADER_GC_HYBRIDCRYPT_KEYS);
}

bool CPythonNetworkStream::RecvHybridCryptSDBPacket()
{
    return __RecvHybridCryptBlock(HEADER_GC_HYBRIDCRYPT_SDB);
}

bool CPythonNetworkStream::__RecvHybridCryptBlock(TPacketHeader header)
{
    std::array<BYTE, c_hybridCryptHeadSize> abHead;
    if (!Recv(int(abHead.size()), abHead.data()))
        return false;
    // The head holds the header at byte 0, the total length at bytes 1 and 2 and the data length
    // from byte 3, both little-endian.
    const WORD wTotalLength = LoadLE16(&abHead[1]);
    const DWORD dwDataLength = LoadLE32(&abHead[3]);
    // Framing guarantees the head; the data is exactly what the packet holds behind it.
    if (wTotalLength < c_hybridCryptHeadSize)
        return false;
    // Sized from the total length, which includes the 7-byte head: 107 gives 100 bytes, and 7
    // gives an empty block. Without the check above, a shorter length would wrap to a huge size.
    // dwDataLength is merely handed on and does not size the read.
    std::vector<BYTE> data(wTotalLength - c_hybridCryptHeadSize);
    if (!Recv(int(data.size()), data.data()))
        return false;

    HandOverPackKeyBlock(header, dwDataLength, data);
    return true;
}

// The framed packet is forgotten as well, so that a CPacketScope still open in a caller finds no
// bytes of the closed connection to skip.
void CPythonNetworkStream::__Disconnect()
{
    Disconnect();
    __ForgetPacket();
}
