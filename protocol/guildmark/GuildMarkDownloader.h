#pragma once
// The short connection that fetches guild marks from the mark server: the mark job takes the guild-to-mark table and
// every 64 x 48 block of the pages that differs from ours; the symbol job takes the symbol pictures of a list of
// guilds. It ends itself when the job is done.
#include "foundation/base/Singleton.h"
#include "foundation/net/NetworkAddress.h"
#include "foundation/net/NetworkStream.h"
#include "platform/Types.h"

#include <span>
#include <vector>

class CGuildMarkDownloader : public CNetworkStream, public CSingleton<CGuildMarkDownloader>
{
public:
    enum EState
    {
        STATE_OFFLINE,
        STATE_LOGIN,
        STATE_COMPLETE,
    };

    enum EJob
    {
        JOB_NONE,
        JOB_MARK,
        JOB_SYMBOL,
    };

    enum
    {
        RECV_BUFFER_SIZE = 0xA0000,
        SEND_BUFFER_SIZE = 1024,
        CONNECT_LIMIT_SECONDS = 3,
    };

    CGuildMarkDownloader();
    ~CGuildMarkDownloader() override;

    bool Connect(const CNetworkAddress& c_rkNetAddr, DWORD dwHandle, DWORD dwRandomKey);
    bool ConnectForSymbols(const CNetworkAddress& c_rkNetAddr, DWORD dwHandle, DWORD dwRandomKey,
                           std::span<const DWORD> c_adwGuildID);
    void Disconnect();
    // The poll and one packet; a failure (or the end of the job) resets and disconnects.
    void Process();

    EState GetState() const { return m_eState; }
    EJob GetJob() const { return m_eJob; }

protected:
    void OnConnectSuccess() override;
    void OnConnectFailure() override;
    void OnRemoteDisconnect() override;
    void OnDisconnect() override;

private:
    void __Reset();
    bool __DispatchByState();
    bool __ProcessPackets();
    void __EndDownload();

    // A packet that carries its total length: false (logged) for a length below its head or above the receive
    // buffer; empty while not all of it is buffered.
    bool __RecvSizedPacket(const char* c_szName, size_t headSize, DWORD dwTotal, std::vector<BYTE>* pPacket);
    bool __RecvPhase();
    bool __RecvDiffData();
    bool __RecvMarkIndexList();
    bool __RecvMarkBlock();
    bool __RecvSymbolData();

    bool __SendBlockCRCRequest();
    bool __SendSymbolCRCList();
    // The page file's image, when the resource manager holds it, is read again.
    static void __ReloadPageImage(DWORD dwPage);

    DWORD m_dwHandle = 0;
    DWORD m_dwRandomKey = 0;
    EJob m_eJob = JOB_NONE;
    std::vector<DWORD> m_kVec_dwGuildID;
    size_t m_nextSymbolIndex = 0;      // the symbol requests before it are queued
    bool m_bSendingSymbolList = false; // the mark server asked for the list
    EState m_eState = STATE_OFFLINE;
    BYTE m_currentRequestingImageIndex = 0;
};
