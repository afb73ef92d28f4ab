/*
 * Stateless steps that read a record from the caller's stream, work out the answer and queue it.
 * The key agreement takes two of them: the first prepares the local half, feeds in the peer's half
 * and queues the answer, and the second, run when the peer reports completion, turns security mode
 * on. A false result means that a read, the agreement or the queueing failed. The pack key path
 * returns nothing: a block of the wrong length is logged and dropped.
 */
#include "protocol/stream/ConnectionAnswers.h"

#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"

#include <array>

void LogHandshakeReceived(const SPacketHandshake& c_rkRecord)
{
    Tracenf("HANDSHAKE RECV %u %d", c_rkRecord.dwTime, c_rkRecord.lDelta);
}

void MakeHandshakeAnswer(SPacketHandshake* pkRecord)
{
    // The delta is signed and the sum is taken modulo 2^32: time 1000 with delta 25 gives 1050,
    // and with delta -5 it gives 990. It must be used here, before the next line sets it to 0.
    pkRecord->dwTime += 2u * DWORD(pkRecord->lDelta);
    pkRecord->lDelta = 0;
    Tracenf("HANDSHAKE SEND %u", pkRecord->dwTime);
}

bool AnswerKeyAgreement(CNetworkStream& rkStream, const SPacketKeyAgreement& c_rkPeer, SPacketKeyAgreement* pkAnswer)
{
    Tracenf("KEY_AGREEMENT RECV %u", c_rkPeer.wDataLength);
    // The length comes from the peer and is later passed on beside a fixed array, so a larger
    // value would have the cipher read past the field.
    if (c_rkPeer.wDataLength > SPacketKeyAgreement::c_dataSize)
    {
        TraceError("KEY_AGREEMENT - public data length %u exceeds %u", c_rkPeer.wDataLength,
                   unsigned(SPacketKeyAgreement::c_dataSize));
        return false;
    }

    pkAnswer->bHeader = HEADER_CG_KEY_AGREEMENT;
    // Goes in as the room in the field; the value left after PrepareCipher is what the answer
    // reports as its data length.
    size_t dataLength = pkAnswer->data.size();
    const size_t agreedLength = rkStream.PrepareCipher(pkAnswer->data.data(), &dataLength);
    if (agreedLength == 0)
        return false;
    if (!rkStream.ActivateCipher(c_rkPeer.wAgreedLength, c_rkPeer.data.data(), c_rkPeer.wDataLength))
    {
        TraceError("KEY_AGREEMENT - the public data (agreed length %u, data length %u) does not validate",
                   c_rkPeer.wAgreedLength, c_rkPeer.wDataLength);
        return false;
    }
    // The lengths are written only once the agreement has held. After a false result the answer is
    // incomplete and must not be sent.
    pkAnswer->wAgreedLength = WORD(agreedLength);
    pkAnswer->wDataLength = WORD(dataLength);
    return true;
}

bool QueueKeyAgreementAnswer(CNetworkStream& rkStream, const SPacketKeyAgreement& c_rkAnswer)
{
    const auto abAnswer = c_rkAnswer.Write();
    const bool isQueued = rkStream.Send(int(abAnswer.size()), abAnswer.data());
    Tracenf("KEY_AGREEMENT SEND %u", c_rkAnswer.wDataLength);
    return isQueued;
}

void CompleteKeyAgreement(CNetworkStream& rkStream)
{
    Tracen("KEY_AGREEMENT_COMPLETED RECV");
    rkStream.ActivateSecurityMode();
}

bool SendPong(CNetworkStream& rkStream)
{
    const BYTE bPong = HEADER_CG_PONG;
    if (!rkStream.Send(1, &bPong))
        return false;
    // Sequence bytes belong to the ciphered stream only.
    return !rkStream.IsSecurityMode() || rkStream.SendSequence();
}

bool RecvAndAnswerKeyAgreement(CNetworkStream& rkStream, const char* c_szCaller)
{
    std::array<BYTE, SPacketKeyAgreement::c_size> abRecord;
    if (!rkStream.Recv(int(abRecord.size()), abRecord.data()))
        return false;
    SPacketKeyAgreement kPeer;
    kPeer.Read(abRecord);
    SPacketKeyAgreement kAnswer;
    if (!AnswerKeyAgreement(rkStream, kPeer, &kAnswer))
        return false;
    if (!QueueKeyAgreementAnswer(rkStream, kAnswer))
    {
        TraceError("%s - SendKeyAgreement Error", c_szCaller);
        return false;
    }
    return true;
}

bool RecvKeyAgreementCompleted(CNetworkStream& rkStream)
{
    std::array<BYTE, c_keyAgreementCompletedSize> abRecord;
    if (!rkStream.Recv(int(abRecord.size()), abRecord.data()))
        return false;
    CompleteKeyAgreement(rkStream);
    return true;
}

bool RecvPingAndAnswer(CNetworkStream& rkStream)
{
    // The ping is its header alone, so this one byte takes the whole packet off the stream.
    BYTE bHeader;
    return rkStream.Recv(1, &bHeader) && SendPong(rkStream);
}

void HandOverPackKeyBlock(BYTE header, DWORD dwDataLength, std::span<const BYTE> data)
{
    if (dwDataLength != data.size())
    {
        TraceError("RecvHybridCryptPacket(header %d) - data length %u, packet holds %u; ignored", header, dwDataLength,
                   unsigned(data.size()));
        return;
    }
    // Without a pack manager the block is dropped with no log line.
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    if (!pPackManager)
        return;
    // Any header other than the keys one is treated as SDB data, so callers must pass only those
    // two kinds.
    if (header == HEADER_GC_HYBRIDCRYPT_KEYS)
        pPackManager->RetrieveHybridCryptPackKeys(data);
    else
        pPackManager->RetrieveHybridCryptPackSDB(data);
}
