/*
 * Connects to the mark server for one upload and, in the phase where the server takes requests,
 * sends either a mark's pixels or a symbol's file bytes. Each public connect call starts the
 * connection and then loads the picture into members. Process polls the stream and, only in the
 * login state, hands buffered packets to their handlers; the phase handler picks the upload by
 * send type. Handle, key, guild id and picture are shared state that __Reset returns to its idle
 * values, so loading has to come after the reset inside __Connect.
 */
#include "protocol/guildmark/GuildMarkUploader.h"

#include "foundation/base/FileCrc32.h"
#include "foundation/guildmark/ImageLibrary.h"
#include "foundation/log/Debug.h"
#include "protocol/guildmark/MarkPackets.h"
#include "protocol/packet/ConnectionPackets.h"
#include "protocol/packet/FixedPacket.h"
#include "protocol/stream/ConnectionAnswers.h"

#include <IL/il.h>
#include <cstdio>
#include <memory>

CGuildMarkUploader::CGuildMarkUploader()
{
    SetRecvBufferSize(BUFFER_SIZE);
    SetSendBufferSize(BUFFER_SIZE);
}

CGuildMarkUploader::~CGuildMarkUploader()
{
    __Reset();
}

// Clears the previous upload before anything else, as the one object serves upload after upload.
// The send buffer is sized anew each time because a symbol needs far more room than a mark.
bool CGuildMarkUploader::__Connect(const CNetworkAddress& c_rkNetAddr, DWORD dwHandle, DWORD dwRandomKey,
                                   DWORD dwGuildID, ESendType eSendType, UINT* peError)
{
    __Reset();
    SetRecvBufferSize(BUFFER_SIZE);
    SetSendBufferSize(eSendType == SEND_TYPE_SYMBOL ? SYMBOL_SEND_BUFFER_SIZE : BUFFER_SIZE);
    if (!CNetworkStream::Connect(c_rkNetAddr, CONNECT_LIMIT_SECONDS))
    {
        *peError = ERROR_CONNECT;
        return false;
    }
    // Stored only once the connection has started, so a failed start keeps the cleared values.
    m_dwHandle = dwHandle;
    m_dwRandomKey = dwRandomKey;
    m_dwGuildID = dwGuildID;
    m_eSendType = eSendType;
    return true;
}

bool CGuildMarkUploader::Connect(const CNetworkAddress& c_rkNetAddr, DWORD dwHandle, DWORD dwRandomKey, DWORD dwGuildID,
                                 const char* c_szFileName, UINT* peError)
{
    *peError = ERROR_NONE;
    // The order matters: __Connect resets the object, so a picture loaded before it would be lost.
    // The && also skips loading when the connection cannot start, which leaves ERROR_CONNECT in
    // place.
    return __Connect(c_rkNetAddr, dwHandle, dwRandomKey, dwGuildID, SEND_TYPE_MARK, peError) &&
           __LoadMarkImage(c_szFileName, peError);
}

bool CGuildMarkUploader::ConnectForSymbol(const CNetworkAddress& c_rkNetAddr, DWORD dwHandle, DWORD dwRandomKey,
                                          DWORD dwGuildID, const char* c_szFileName, UINT* peError)
{
    *peError = ERROR_NONE;
    return __Connect(c_rkNetAddr, dwHandle, dwRandomKey, dwGuildID, SEND_TYPE_SYMBOL, peError) &&
           __LoadSymbolFile(c_szFileName, peError);
}

void CGuildMarkUploader::Disconnect()
{
    CNetworkStream::Disconnect();
    __Reset();
}

void CGuildMarkUploader::Process()
{
    // The poll runs first, so bytes that arrive in it can be handled in the same call.
    CNetworkStream::Process();
    if (!__DispatchByState())
        __Reset();
}

void CGuildMarkUploader::OnConnectSuccess()
{
    // Opens the gate in __DispatchByState; until then Process only polls.
    m_eState = STATE_LOGIN;
}

void CGuildMarkUploader::OnConnectFailure()
{
    __Reset();
}

void CGuildMarkUploader::OnRemoteDisconnect()
{
    __Reset();
}

void CGuildMarkUploader::OnDisconnect()
{
    __Reset();
}

// Returns the object to idle without closing the connection. The pixels in m_abMark stay, but
// clearing m_isMarkLoaded keeps __SendMarkUploadPacket from sending them.
void CGuildMarkUploader::__Reset()
{
    m_eState = STATE_OFFLINE;
    m_dwHandle = 0;
    m_dwRandomKey = 0;
    m_eSendType = SEND_TYPE_MARK;
    m_dwGuildID = 0;
    m_kVec_bSymbol.clear();
    m_kVec_bSymbol.shrink_to_fit();
    m_dwSymbolCRC32 = 0;
    m_isMarkLoaded = false;
}

bool CGuildMarkUploader::__DispatchByState()
{
    // Outside the login state nothing is read and the result is true, so an idle uploader is not
    // treated as failed.
    return m_eState != STATE_LOGIN || __ProcessPackets();
}

void CGuildMarkUploader::__EndUpload()
{
    m_eState = STATE_COMPLETE;
    __Reset();
}

namespace
{
// A picture of the image library for the length of one load, deleted on every path.
class CLoadedPicture
{
public:
    // The image library works on the bound image, so the later load, size and copy calls need no
    // id. The origin setting makes loaded rows run from the top down.
    CLoadedPicture()
    {
        guildmark::InitImageLibrary();
        ilGenImages(1, &m_uImg);
        ilBindImage(m_uImg);
        ilEnable(IL_ORIGIN_SET);
        ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
    }
    ~CLoadedPicture()
    {
        ilDeleteImages(1, &m_uImg);
        guildmark::DrainImageLibraryErrors();
    }
    // A copy would delete the same image id a second time.
    CLoadedPicture(const CLoadedPicture&) = delete;
    CLoadedPicture& operator=(const CLoadedPicture&) = delete;

    // Loads the file and checks its size: the uploader's error code.
    UINT Load(const char* c_szFileName, int iWidth, int iHeight)
    {
        // The null test comes first, so ilLoad is not called without a name. The unknown type
        // leaves the format to the library to detect.
        if (!c_szFileName || !ilLoad(IL_TYPE_UNKNOWN, c_szFileName))
            return CGuildMarkUploader::ERROR_LOAD;
        // Width is tested before height: for a mark, 20 x 20 gives ERROR_WIDTH and 16 x 16 gives
        // ERROR_HEIGHT.
        if (ilGetInteger(IL_IMAGE_WIDTH) != iWidth)
            return CGuildMarkUploader::ERROR_WIDTH;
        if (ilGetInteger(IL_IMAGE_HEIGHT) != iHeight)
            return CGuildMarkUploader::ERROR_HEIGHT;
        return CGuildMarkUploader::ERROR_NONE;
    }

private:
    ILuint m_uImg = 0;
};
} // namespace

bool CGuildMarkUploader::__LoadMarkImage(const char* c_szFileName, UINT* peError)
{
    CLoadedPicture kPicture;
    *peError = kPicture.Load(c_szFileName, MARK_WIDTH, MARK_HEIGHT);
    if (*peError != ERROR_NONE)
        return false;
    // The copy writes 16 * 12 * 4 = 768 bytes, exactly the size of m_abMark. A result of 0 means
    // that nothing was copied.
    if (!ilConvertImage(IL_BGRA, IL_UNSIGNED_BYTE) ||
        ilCopyPixels(0, 0, 0, MARK_WIDTH, MARK_HEIGHT, 1, IL_BGRA, IL_UNSIGNED_BYTE, m_abMark.data()) == 0)
    {
        *peError = ERROR_LOAD;
        return false;
    }
    // Set last, so a failed load or conversion leaves the mark unsendable.
    m_isMarkLoaded = true;
    return true;
}

bool CGuildMarkUploader::__LoadSymbolFile(const char* c_szFileName, UINT* peError)
{
    {
        // The picture is decoded only to check its format and size, and is released at the end of
        // this block. What gets uploaded is the file itself, read below.
        CLoadedPicture kPicture;
        *peError = kPicture.Load(c_szFileName, SYMBOL_WIDTH, SYMBOL_HEIGHT);
        if (*peError != ERROR_NONE)
            return false;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pFile(std::fopen(c_szFileName, "rb"), &std::fclose);
    if (!pFile)
    {
        *peError = ERROR_LOAD;
        return false;
    }
    // One byte past the limit is enough to know the file cannot be sent.
    std::vector<BYTE> bytes(size_t(MAX_SYMBOL_FILE_SIZE) + 1);
    // Shrinks the buffer to what was read. A file of 65528 bytes passes; a longer one fills all
    // 65529 and is refused.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), pFile.get()));
    if (bytes.size() > MAX_SYMBOL_FILE_SIZE || std::ferror(pFile.get()))
    {
        TraceError("CGuildMarkUploader - the symbol file %s is larger than %u bytes", c_szFileName,
                   unsigned(MAX_SYMBOL_FILE_SIZE));
        *peError = ERROR_LOAD;
        return false;
    }
    // Kept only after every check, so a refused file leaves the vector empty and
    // __SendSymbolUploadPacket fails on it.
    m_kVec_bSymbol = std::move(bytes);
    m_dwSymbolCRC32 = GetFileCRC32(c_szFileName);
    return true;
}

bool CGuildMarkUploader::__ProcessPackets()
{
    // Takes at most one packet of each kind per call, in this order. A kind that is not ready
    // counts as success, while a handler that fails stops the chain and makes Process reset.
    return (!IsFixedPacketReady(*this, HEADER_GC_PHASE, int(c_phasePacketSize)) || __RecvPhase()) &&
           (!IsFixedPacketReady(*this, HEADER_GC_HANDSHAKE, int(SPacketHandshake::c_size)) ||
            RecvMarkHandshake(*this, m_dwHandle, m_dwRandomKey)) &&
           (!IsFixedPacketReady(*this, HEADER_GC_PING, 1) || RecvPingAndAnswer(*this)) &&
           (!IsFixedPacketReady(*this, HEADER_GC_KEY_AGREEMENT, int(SPacketKeyAgreement::c_size)) ||
            RecvAndAnswerKeyAgreement(*this, "CGuildMarkUploader")) &&
           (!IsFixedPacketReady(*this, HEADER_GC_KEY_AGREEMENT_COMPLETED, int(c_keyAgreementCompletedSize)) ||
            RecvKeyAgreementCompleted(*this));
}

bool CGuildMarkUploader::__RecvPhase()
{
    std::array<BYTE, c_phasePacketSize> abRecord;
    if (!Recv(int(abRecord.size()), abRecord.data()))
        return false;
    // The record is already consumed, so other phases are simply passed over. Byte 1 holds the
    // phase, after the header byte.
    if (abRecord[1] != c_markServerRequestPhase)
        return true;
    return m_eSendType == SEND_TYPE_MARK ? __SendMarkUploadPacket() : __SendSymbolUploadPacket();
}

bool CGuildMarkUploader::__SendMarkUploadPacket()
{
    if (!m_isMarkLoaded)
        return false;
    // Header byte, guild id in bytes 1 to 4, pixels from byte 5: 5 + 768 = 773 bytes, within the
    // 1024-byte send buffer.
    std::array<BYTE, 5 + MARK_WIDTH * MARK_HEIGHT * 4> abPacket{HEADER_CG_MARK_UPLOAD};
    StoreLE32(&abPacket[1], m_dwGuildID);
    std::copy(m_abMark.begin(), m_abMark.end(), abPacket.begin() + 5);
    return Send(int(abPacket.size()), abPacket.data());
}

bool CGuildMarkUploader::__SendSymbolUploadPacket()
{
    if (m_kVec_bSymbol.empty())
        return false;
    std::array<BYTE, c_symbolHeadSize> abHead{HEADER_CG_GUILD_SYMBOL_UPLOAD};
    // The length counts the head: a 1000-byte file is announced as 1007. The largest file gives
    // 65528 + 7 = 65535, which still fits 16 bits and the 65536-byte send buffer.
    StoreLE16(&abHead[1], WORD(m_kVec_bSymbol.size() + c_symbolHeadSize));
    StoreLE32(&abHead[3], m_dwGuildID);
    if (!Send(int(abHead.size()), abHead.data()) || !Send(int(m_kVec_bSymbol.size()), m_kVec_bSymbol.data()))
        return false;
    // Flushed before __EndUpload, which empties the symbol vector and takes the object out of the
    // login state.
    FlushSendBuffer();
    __EndUpload();
    return true;
}
