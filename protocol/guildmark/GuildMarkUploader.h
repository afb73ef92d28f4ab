#pragma once
// The short connection that sends the player's guild a new mark (a 16 x 12 picture) or symbol (a 64 x 128 picture,
// sent as its whole file) to the mark server.
#include "foundation/base/Singleton.h"
#include "foundation/net/NetworkAddress.h"
#include "foundation/net/NetworkStream.h"
#include "platform/Types.h"

#include <array>
#include <vector>

class CGuildMarkUploader : public CNetworkStream, public CSingleton<CGuildMarkUploader>
{
public:
    enum EError
    {
        ERROR_NONE,
        ERROR_CONNECT,
        ERROR_LOAD,
        ERROR_WIDTH,
        ERROR_HEIGHT,
    };

    enum ESendType
    {
        SEND_TYPE_MARK,
        SEND_TYPE_SYMBOL,
    };

    enum EState
    {
        STATE_OFFLINE,
        STATE_LOGIN,
        STATE_COMPLETE,
    };

    enum
    {
        MARK_WIDTH = 16,
        MARK_HEIGHT = 12,
        SYMBOL_WIDTH = 64,
        SYMBOL_HEIGHT = 128,
        BUFFER_SIZE = 1024,
        SYMBOL_SEND_BUFFER_SIZE = 65536,
        // The 16-bit length of the upload counts its 7-byte head.
        MAX_SYMBOL_FILE_SIZE = 0xFFFF - 7,
        CONNECT_LIMIT_SECONDS = 3,
    };

    CGuildMarkUploader();
    ~CGuildMarkUploader() override;

    // Starts the connection, then loads the picture; false with the error code when either fails (a picture that
    // does not load leaves the connection started, and nothing is uploaded on it).
    bool Connect(const CNetworkAddress& c_rkNetAddr, DWORD dwHandle, DWORD dwRandomKey, DWORD dwGuildID,
                 const char* c_szFileName, UINT* peError);
    bool ConnectForSymbol(const CNetworkAddress& c_rkNetAddr, DWORD dwHandle, DWORD dwRandomKey, DWORD dwGuildID,
                          const char* c_szFileName, UINT* peError);
    void Disconnect();
    // The poll and its packets; a failure resets the uploader and leaves the connection to the server.
    void Process();

    EState GetState() const { return m_eState; }
    bool IsMarkLoaded() const { return m_isMarkLoaded; }
    DWORD GetSymbolSize() const { return DWORD(m_kVec_bSymbol.size()); }

protected:
    void OnConnectSuccess() override;
    void OnConnectFailure() override;
    void OnRemoteDisconnect() override;
    void OnDisconnect() override;

private:
    bool __Connect(const CNetworkAddress& c_rkNetAddr, DWORD dwHandle, DWORD dwRandomKey, DWORD dwGuildID,
                   ESendType eSendType, UINT* peError);
    void __Reset();
    bool __DispatchByState();
    bool __ProcessPackets();
    void __EndUpload();

    bool __LoadMarkImage(const char* c_szFileName, UINT* peError);
    bool __LoadSymbolFile(const char* c_szFileName, UINT* peError);

    bool __RecvPhase();

    bool __SendMarkUploadPacket();
    bool __SendSymbolUploadPacket();

    EState m_eState = STATE_OFFLINE;
    ESendType m_eSendType = SEND_TYPE_MARK;
    DWORD m_dwHandle = 0;
    DWORD m_dwRandomKey = 0;
    DWORD m_dwGuildID = 0;
    std::array<BYTE, MARK_WIDTH * MARK_HEIGHT * 4> m_abMark{};
    bool m_isMarkLoaded = false;
    std::vector<BYTE> m_kVec_bSymbol;
    DWORD m_dwSymbolCRC32 = 0;
};
