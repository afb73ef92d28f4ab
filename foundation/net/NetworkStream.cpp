/*
 * Drives one non-blocking TCP connection from Process, which finishes the connect, flushes the
 * send buffer, receives, and then lets OnProcess read packets. Each buffer has an output position
 * where reading goes on and an input position where new bytes are appended; leftovers are moved to
 * the front. Once ciphering is on, incoming bytes are deciphered as they arrive and outgoing ones
 * enciphered just before sending, so each passes through its key stream once and in order. Clear
 * closes the socket and rewinds both buffers.
 */
#include "foundation/net/NetworkStream.h"

#include "foundation/log/Debug.h"
#include "foundation/settings/NetValues.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// A buffer of newSize bytes that keeps the first keep bytes of the old one.
void Regrow(std::unique_ptr<uint8_t[]>& buf, int& bufSize, int newSize, int keep)
{
    // Past this check newSize is at least the old size, so the keep bytes fit in the new block.
    if (newSize < 0 || (buf && newSize < bufSize))
        return;
    // Bytes are only ever read after they were written: the buffer need not be zeroed first.
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(size_t(newSize));
    if (buf && keep > 0)
        std::memcpy(grown.get(), buf.get(), size_t(keep));
    buf = std::move(grown);
    bufSize = newSize;
}
} // namespace

CNetworkStream::CNetworkStream()
{
    const auto table = chosen::GetPacketSequenceTable();
    m_sequenceTable.assign(table.begin(), table.end());
}

CNetworkStream::~CNetworkStream()
{
    Clear();
}

void CNetworkStream::SetRecvBufferSize(int recvBufSize)
{
    Regrow(m_recvBuf, m_recvBufSize, recvBufSize, m_recvBufInputPos);
}

void CNetworkStream::SetSendBufferSize(int sendBufSize)
{
    Regrow(m_sendBuf, m_sendBufSize, sendBufSize, m_sendBufInputPos);
}

void CNetworkStream::Clear()
{
    // What was sent while no connection was open (a handler told of the close stops the walk) belongs to the one that
    // ended: the next connection starts with empty buffers and its own sequence.
    m_recvBufInputPos = m_recvBufOutputPos = 0;
    m_sendBufInputPos = m_sendBufOutputPos = m_sendBufCipheredPos = 0;
    m_sequenceIndex = 0;
    if (m_sock == INVALID_SOCKET)
        return;
    m_cipher.CleanUp();
    closesocket(m_sock);
    m_sock = INVALID_SOCKET;
    m_isOnline = false;
    m_connectLimitTime = 0;
}

void CNetworkStream::Disconnect()
{
    Clear();
}

bool CNetworkStream::Connect(const CNetworkAddress& c_rkNetAddr, int limitSec)
{
    Clear();
    ++m_connectCount;
    m_addr = c_rkNetAddr;

    m_sock = platform::OpenTcpSocket();
    if (m_sock == INVALID_SOCKET || !platform::SetNonBlocking(m_sock))
    {
        TraceError("CNetworkStream::Connect - cannot open a socket (%d)", WSAGetLastError());
        Clear();
        OnConnectFailure();
        return false;
    }

    // A non-blocking connect normally reports would-block; that is no failure, and Process sees
    // the outcome later.
    if (platform::ConnectSocket(m_sock, m_addr.GetSockAddr()) != 0 && WSAGetLastError() != WSAEWOULDBLOCK)
    {
        TraceError("error != WSAEWOULDBLOCK");
        Clear();
        OnConnectFailure();
        return false;
    }

    // Begun at second 100 with a limit of 3, the attempt is given up once the clock is past 103.
    m_connectLimitTime = GetSystemTimeSeconds() + limitSec;
    return true;
}

bool CNetworkStream::ConnectToHost(const char* c_szAddr, int port, int limitSec)
{
    CNetworkAddress addr;
    if (!addr.Set(c_szAddr, port))
    {
        TraceError("CNetworkStream::ConnectToHost - cannot resolve %s", c_szAddr ? c_szAddr : "(null)");
        Clear();
        // Connect is not reached on this path, so the attempt is counted here, before the handler
        // runs.
        ++m_connectCount;
        OnConnectFailure();
        return false;
    }
    return Connect(addr, limitSec);
}

bool CNetworkStream::ConnectToIP(uint32_t dwAddr, int port, int limitSec)
{
    char szAddr[16];
    std::snprintf(szAddr, sizeof(szAddr), "%d.%d.%d.%d", int(dwAddr & 0xFF), int((dwAddr >> 8) & 0xFF),
                  int((dwAddr >> 16) & 0xFF), int((dwAddr >> 24) & 0xFF));
    return ConnectToHost(szAddr, port, limitSec);
}

void CNetworkStream::__DropConnection()
{
    // The handler runs before Clear and can still get at unread bytes; whatever it queues or opens
    // is discarded by the Clear that follows.
    OnRemoteDisconnect();
    Clear();
}

void CNetworkStream::Process()
{
    if (m_sock == INVALID_SOCKET)
        return;

    bool isReadable = false, isWritable = false;
    if (!platform::PollSocket(m_sock, &isReadable, &isWritable))
        return;

    if (!m_isOnline)
    {
        if (isWritable)
        {
            // A refused connect shows writable too; only SO_ERROR tells them apart.
            if (const int err = platform::GetSocketError(m_sock); err != 0)
            {
                // Clear comes before the handler, so the handler may begin a new connect without
                // having it torn down.
                Clear();
                OnConnectFailure();
                return;
            }
            m_isOnline = true;
            OnConnectSuccess();
        }
        else if (GetSystemTimeSeconds() > m_connectLimitTime)
        {
            Clear();
            OnConnectFailure();
        }
        return;
    }

    if (isWritable && __GetSendBufferSize() > 0)
    {
        if (!__SendInternalBuffer() && WSAGetLastError() != WSAEWOULDBLOCK)
        {
            __DropConnection();
            return;
        }
    }

    if (isReadable && !__RecvInternalBuffer())
    {
        __DropConnection();
        return;
    }

    // Runs with or without new bytes; packets it queues leave with the next Process, as the flush
    // is already over, unless FlushSendBuffer is called.
    if (!OnProcess())
        __DropConnection();
}

void CNetworkStream::__CompactRecvBuffer()
{
    if (m_recvBufOutputPos <= 0)
        return;
    const int unread = m_recvBufInputPos - m_recvBufOutputPos;
    if (unread > 0)
        std::memmove(m_recvBuf.get(), m_recvBuf.get() + m_recvBufOutputPos, size_t(unread));
    m_recvBufInputPos = unread;
    m_recvBufOutputPos = 0;
}

bool CNetworkStream::__RecvInternalBuffer()
{
    __CompactRecvBuffer();

    const int freeSize = m_recvBufSize - m_recvBufInputPos;
    // With a full buffer nothing is received and the connection stays up; the bytes wait in the
    // socket until reading has made room.
    if (freeSize <= 0)
        return true;

    const int n = platform::RecvSocket(m_sock, m_recvBuf.get() + m_recvBufInputPos, freeSize);
    // Zero means the peer closed its side; would-block, below, only means that no data is there
    // yet.
    if (n == 0)
        return false;
    if (n < 0)
        return WSAGetLastError() == WSAEWOULDBLOCK;

    if (m_cipher.IsActivated())
        m_cipher.Decrypt(m_recvBuf.get() + m_recvBufInputPos, size_t(n));
    m_recvBufInputPos += n;
    return true;
}

bool CNetworkStream::__SendInternalBuffer()
{
    const int pending = __GetSendBufferSize();
    if (pending <= 0)
        return true;

    if (m_cipher.IsActivated())
    {
        // Bytes enciphered for a send that went out only in part must not be enciphered again:
        // with 100 enciphered and 60 sent, 40 stay marked, and after 10 new ones this pass covers
        // just bytes 40 to 49.
        const int from = std::max(m_sendBufCipheredPos, m_sendBufOutputPos);
        m_cipher.Encrypt(m_sendBuf.get() + from, size_t(m_sendBufInputPos - from));
        m_sendBufCipheredPos = m_sendBufInputPos;
    }

    const int n = platform::SendSocket(m_sock, m_sendBuf.get() + m_sendBufOutputPos, pending);
    if (n < 0)
        return false;
    m_sendBufOutputPos += n;
    __PopSendBuffer();
    return true;
}

void CNetworkStream::__PopSendBuffer()
{
    const int rest = m_sendBufInputPos - m_sendBufOutputPos;
    if (rest > 0 && m_sendBufOutputPos > 0)
        std::memmove(m_sendBuf.get(), m_sendBuf.get() + m_sendBufOutputPos, size_t(rest));
    // The mark moves along with the bytes; while ciphering is off it is 0, and max keeps it from
    // going negative.
    m_sendBufCipheredPos = std::max(0, m_sendBufCipheredPos - m_sendBufOutputPos);
    m_sendBufInputPos = rest;
    m_sendBufOutputPos = 0;
}

bool CNetworkStream::Send(int size, const void* c_pvSrc)
{
    if (size < 0 || (size > 0 && !c_pvSrc))
        return false;
    // One byte is held back: with a buffer of 100 and 90 pending, 9 more fit and 10 are refused.
    // The 64-bit sum cannot overflow.
    if (int64_t(m_sendBufInputPos) + size + 1 > m_sendBufSize)
        return false;
    if (size > 0)
        std::memcpy(m_sendBuf.get() + m_sendBufInputPos, c_pvSrc, size_t(size));
    m_sendBufInputPos += size;
    return true;
}

bool CNetworkStream::SendSequence()
{
    if (!m_useSequence)
        return true;
    const uint8_t bSeq = m_sequenceTable[m_sequenceIndex];
    m_sequenceIndex = (m_sequenceIndex + 1) % m_sequenceTable.size();
    return Send(1, &bSeq);
}

bool CNetworkStream::Peek(int size, void* pvDst) const
{
    if (!HasEnoughRecvData(size))
        return false;
    if (size > 0)
        std::memcpy(pvDst, m_recvBuf.get() + m_recvBufOutputPos, size_t(size));
    return true;
}

bool CNetworkStream::Recv(int size, void* pvDst)
{
    if (!Peek(size, pvDst))
        return false;
    m_recvBufOutputPos += size;
    return true;
}

bool CNetworkStream::PushRecvData(const void* c_pvData, int size)
{
    if (size < 0 || (size > 0 && !c_pvData))
        return false;
    // Compacting first frees the space of bytes already read, so only unread ones count against
    // the capacity.
    __CompactRecvBuffer();
    if (int64_t(m_recvBufInputPos) + size > m_recvBufSize)
        return false;
    if (size > 0)
        std::memcpy(m_recvBuf.get() + m_recvBufInputPos, c_pvData, size_t(size));
    m_recvBufInputPos += size;
    return true;
}

std::span<const uint8_t> CNetworkStream::GetPendingSendData() const
{
    if (!m_sendBuf)
        return {};
    // The view points into the send buffer, so a flush or a regrow makes it stale.
    return {m_sendBuf.get() + m_sendBufOutputPos, size_t(__GetSendBufferSize())};
}

bool CNetworkStream::SkipRecvData(int size)
{
    if (!HasEnoughRecvData(size))
        return false;
    m_recvBufOutputPos += size;
    return true;
}

size_t CNetworkStream::PrepareCipher(void* buffer, size_t* length)
{
    return m_cipher.Prepare(buffer, length);
}

bool CNetworkStream::ActivateCipher(size_t agreedLength, const void* c_pvPeerData, size_t peerDataLength)
{
    // true marks this end as the client, which enciphers with the second cipher; the other end has
    // to take the server's part.
    return m_cipher.Activate(true, agreedLength, c_pvPeerData, peerDataLength);
}

void CNetworkStream::ActivateSecurityMode()
{
    if (m_cipher.IsActivated())
        return;
    // A server that switches ciphering on before any agreement would leave us without keys.
    if (!m_cipher.IsKeyPrepared())
    {
        TraceError("CNetworkStream::ActivateSecurityMode - no agreed keys; ciphering stays off");
        return;
    }
    m_cipher.SetActivated(true);
    // The first unread byte meets the first byte of the key stream, so whatever was sent before
    // the switch must have been read already. Later bytes are deciphered on arrival.
    m_cipher.Decrypt(m_recvBuf.get() + m_recvBufOutputPos, size_t(GetRecvBufferSize()));
}

void CNetworkStream::OnConnectSuccess()
{
    Tracen("Succeed connecting.");
}

void CNetworkStream::OnConnectFailure()
{
    Tracen("Failed to connect.");
}

void CNetworkStream::OnRemoteDisconnect()
{
}

void CNetworkStream::OnDisconnect()
{
}

bool CNetworkStream::OnProcess()
{
    return true;
}
