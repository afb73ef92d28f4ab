#pragma once
// A TCP connection polled once per frame: a non-blocking socket, a receive buffer the protocol reads packets out of,
// a send buffer it appends packets to, the session cipher and the packet sequence byte. It knows no packet format.
#include "foundation/net/NetworkAddress.h"
#include "foundation/net/NetworkCipher.h"
#include "platform/Socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CNetworkStream
{
public:
    CNetworkStream();
    virtual ~CNetworkStream();
    CNetworkStream(const CNetworkStream&) = delete;
    CNetworkStream& operator=(const CNetworkStream&) = delete;

    // A smaller size than the current buffer keeps it; a larger one keeps the pending bytes.
    void SetRecvBufferSize(int recvBufSize);
    void SetSendBufferSize(int sendBufSize);

    bool Connect(const CNetworkAddress& c_rkNetAddr, int limitSec = 3);
    bool ConnectToHost(const char* c_szAddr, int port, int limitSec = 3);
    // dwAddr holds the first byte of the dotted form in its lowest bits.
    bool ConnectToIP(uint32_t dwAddr, int port, int limitSec = 3);
    // Counts the connects begun, those that failed inside the call too: what a connection queued to tell of a connect
    // is stale once a newer one began.
    unsigned GetConnectCount() const { return m_connectCount; }
    void Disconnect();
    void Clear();

    // Once per frame: finish connecting, flush, receive, then OnProcess.
    void Process();
    bool IsOnline() const { return m_isOnline; }

    // Appends when size + 1 bytes are free after the pending ones.
    bool Send(int size, const void* c_pvSrc);
    bool SendSequence();
    void SetPacketSequenceMode(bool isOn) { m_useSequence = isOn; }

    // Unread received bytes.
    int GetRecvBufferSize() const { return m_recvBufInputPos - m_recvBufOutputPos; }
    bool HasEnoughRecvData(int size) const { return size >= 0 && GetRecvBufferSize() >= size; }
    bool Peek(int size, void* pvDst) const;
    bool Recv(int size, void* pvDst);
    bool SkipRecvData(int size);
    void ClearRecvBuffer() { m_recvBufInputPos = m_recvBufOutputPos = 0; }

    size_t PrepareCipher(void* buffer, size_t* length);
    bool ActivateCipher(size_t agreedLength, const void* c_pvPeerData, size_t peerDataLength);
    // Switches ciphering on; received bytes not read yet came after the switch and are deciphered now.
    void ActivateSecurityMode();
    bool IsSecurityMode() const { return m_cipher.IsActivated(); }

protected:
    virtual void OnConnectSuccess();
    virtual void OnConnectFailure();
    virtual void OnRemoteDisconnect();
    virtual void OnDisconnect();
    virtual bool OnProcess();

    // For streams that key their cipher without an agreement (tools, tests).
    CNetworkCipher& GetCipher() { return m_cipher; }

    int GetRecvBufferCapacity() const { return m_recvBufSize; }
    // Bytes as if they had arrived and been deciphered; false, taking nothing, when they do not fit. For tests and
    // fuzzing, which drive a stream without a socket.
    bool PushRecvData(const void* c_pvData, int size);
    // Sends what waits now instead of at the next poll; false on a socket error other than would-block.
    bool FlushSendBuffer() { return __SendInternalBuffer(); }
    // The queued bytes not sent yet (plain until the flush enciphers them).
    std::span<const uint8_t> GetPendingSendData() const;

private:
    void __CompactRecvBuffer();
    bool __RecvInternalBuffer();
    bool __SendInternalBuffer();
    void __PopSendBuffer();
    int __GetSendBufferSize() const { return m_sendBufInputPos - m_sendBufOutputPos; }
    void __DropConnection();

    int64_t m_connectLimitTime = 0;
    unsigned m_connectCount = 0;

    std::unique_ptr<uint8_t[]> m_recvBuf;
    int m_recvBufSize = 0;
    int m_recvBufInputPos = 0;
    int m_recvBufOutputPos = 0;

    std::unique_ptr<uint8_t[]> m_sendBuf;
    int m_sendBufSize = 0;
    int m_sendBufInputPos = 0;
    int m_sendBufOutputPos = 0;
    int m_sendBufCipheredPos = 0; // bytes before it are enciphered already

    bool m_isOnline = false;
    CNetworkCipher m_cipher;
    CNetworkAddress m_addr;
    SOCKET m_sock = INVALID_SOCKET;

    std::vector<uint8_t> m_sequenceTable;
    size_t m_sequenceIndex = 0;
    bool m_useSequence = false;
};
