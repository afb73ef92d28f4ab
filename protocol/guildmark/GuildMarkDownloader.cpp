/*
 * Fetches guild marks or guild symbols from the mark server over a short connection of its own,
 * one job per connection. Process polls the socket, then handles at most one buffered packet; the
 * receivers answer it and move the job on. Once the server announces the request phase, a mark job
 * asks for the index list and then walks the mark images one by one, sending block checksums and
 * storing the blocks that come back. A symbol job sends one checksum request per guild and writes
 * each symbol it receives to a file. A step that returns false, through failure or because the job
 * is complete, makes Process disconnect.
 */
#include "protocol/guildmark/GuildMarkDownloader.h"

#include "foundation/base/FileCrc32.h"
#include "foundation/base/Path.h"
#include "foundation/guildmark/GuildMarkManager.h"
#include "foundation/locale/GuildSymbol.h"
#include "foundation/log/Debug.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "platform/Socket.h"
#include "protocol/guildmark/MarkPackets.h"
#include "protocol/packet/ConnectionPackets.h"
#include "protocol/seams/ProtocolSeams.h"
#include "protocol/stream/ConnectionAnswers.h"

#include <array>
#include <cstdio>
#include <memory>

namespace
{
// The size the dispatcher waits for before a server packet's receiver runs: the whole packet, or the head of the
// three packets that carry their own length. 0: no such packet.
int GetPacketSize(BYTE header)
{
    switch (header)
    {
    case HEADER_GC_HANDSHAKE:
        return int(SPacketHandshake::c_size);
    case HEADER_GC_PING:
        return 1;
    case HEADER_GC_PHASE:
        return int(c_phasePacketSize);
    case HEADER_GC_KEY_AGREEMENT:
        return int(SPacketKeyAgreement::c_size);
    case HEADER_GC_KEY_AGREEMENT_COMPLETED:
        return int(c_keyAgreementCompletedSize);
    case HEADER_GC_MARK_IDXLIST:
        return int(c_markIndexListHeadSize);
    case HEADER_GC_MARK_BLOCK:
        return int(c_markBlockHeadSize);
    case HEADER_GC_SYMBOL_DATA:
        return int(c_symbolHeadSize);
    case HEADER_GC_MARK_DIFF_DATA:
        return 1;
    default:
        // Zero is free to mean "unknown", since each listed packet has at least its header byte.
        return 0;
    }
}
} // namespace

CGuildMarkDownloader::CGuildMarkDownloader()
{
    SetRecvBufferSize(RECV_BUFFER_SIZE);
    SetSendBufferSize(SEND_BUFFER_SIZE);
}

CGuildMarkDownloader::~CGuildMarkDownloader()
{
    __Reset();
}

bool CGuildMarkDownloader::Connect(const CNetworkAddress& c_rkNetAddr, DWORD dwHandle, DWORD dwRandomKey)
{
    // The reset has to come first: it clears the handle, the key and the job that are set next.
    __Reset();
    m_dwHandle = dwHandle;
    m_dwRandomKey = dwRandomKey;
    m_eJob = JOB_MARK;
    return CNetworkStream::Connect(c_rkNetAddr, CONNECT_LIMIT_SECONDS);
}

// Works like Connect but with a list of guilds. The ids are copied, so the caller's span need only
// last for the call.
bool CGuildMarkDownloader::ConnectForSymbols(const CNetworkAddress& c_rkNetAddr, DWORD dwHandle, DWORD dwRandomKey,
                                             std::span<const DWORD> c_adwGuildID)
{
    __Reset();
    m_dwHandle = dwHandle;
    m_dwRandomKey = dwRandomKey;
    m_eJob = JOB_SYMBOL;
    m_kVec_dwGuildID.assign(c_adwGuildID.begin(), c_adwGuildID.end());
    return CNetworkStream::Connect(c_rkNetAddr, CONNECT_LIMIT_SECONDS);
}

void CGuildMarkDownloader::Disconnect()
{
    CNetworkStream::Disconnect();
    __Reset();
}

void CGuildMarkDownloader::Process()
{
    CNetworkStream::Process();
    // False stands for a finished job as well as for an error; both end the connection here.
    if (!__DispatchByState())
    {
        __Reset();
        Disconnect();
    }
}

void CGuildMarkDownloader::OnConnectSuccess()
{
    m_eState = STATE_LOGIN;
}

void CGuildMarkDownloader::OnConnectFailure()
{
    __Reset();
}

void CGuildMarkDownloader::OnRemoteDisconnect()
{
    __Reset();
}

void CGuildMarkDownloader::OnDisconnect()
{
    __Reset();
}

// Clears the job's state only and does not touch the socket. With STATE_OFFLINE set,
// __DispatchByState does nothing until OnConnectSuccess moves to STATE_LOGIN.
void CGuildMarkDownloader::__Reset()
{
    m_eState = STATE_OFFLINE;
    m_currentRequestingImageIndex = 0;
    m_dwHandle = 0;
    m_dwRandomKey = 0;
    m_eJob = JOB_NONE;
    m_kVec_dwGuildID.clear();
    m_nextSymbolIndex = 0;
    m_bSendingSymbolList = false;
}

bool CGuildMarkDownloader::__DispatchByState()
{
    switch (m_eState)
    {
    // A symbol list that did not fit the send buffer earlier is continued before any packet is
    // read. The flag keeps the list from starting before the server's request phase, which is what
    // sets it off.
    case STATE_LOGIN:
        if (m_bSendingSymbolList && m_nextSymbolIndex < m_kVec_dwGuildID.size() && !__SendSymbolCRCList())
            return false;
        return __ProcessPackets();
    case STATE_COMPLETE:
        return false;
    default:
        return true;
    }
}

// Only marks the job complete and has the guild marks refreshed. The connection is closed by the
// next Process, when __DispatchByState returns false for STATE_COMPLETE.
void CGuildMarkDownloader::__EndDownload()
{
    m_eState = STATE_COMPLETE;
    CharacterManagerSeam::Get().RefreshAllGuildMark();
}

bool CGuildMarkDownloader::__ProcessPackets()
{
    BYTE header;
    // The header is only peeked at, because each receiver reads its packet from the header byte
    // on.
    if (!Peek(1, &header))
        return true;
    // Under the session cipher a zero byte is dropped on its own, one per call; without the cipher
    // it goes through the header lookup like any other value.
    if (IsSecurityMode() && header == 0)
        return Recv(1, &header);

    const int iSize = GetPacketSize(header);
    // The length of an unknown packet is not known either, so the next packet's start cannot be
    // found and the connection has to end.
    if (iSize == 0)
    {
        TraceError("CGuildMarkDownloader - unknown header %u", unsigned(header));
        return false;
    }
    if (!HasEnoughRecvData(iSize))
        return true;

    switch (header)
    {
    case HEADER_GC_HANDSHAKE:
        return RecvMarkHandshake(*this, m_dwHandle, m_dwRandomKey);
    case HEADER_GC_PING:
        return RecvPingAndAnswer(*this);
    case HEADER_GC_PHASE:
        return __RecvPhase();
    case HEADER_GC_KEY_AGREEMENT:
        return RecvAndAnswerKeyAgreement(*this, "CGuildMarkDownloader");
    case HEADER_GC_KEY_AGREEMENT_COMPLETED:
        return RecvKeyAgreementCompleted(*this);
    case HEADER_GC_MARK_IDXLIST:
        return __RecvMarkIndexList();
    case HEADER_GC_MARK_BLOCK:
        return __RecvMarkBlock();
    case HEADER_GC_SYMBOL_DATA:
        return __RecvSymbolData();
    // Only HEADER_GC_MARK_DIFF_DATA gets here: unknown headers were turned away above and the
    // other known ones have their own case.
    default:
        return __RecvDiffData();
    }
}

bool CGuildMarkDownloader::__RecvPhase()
{
    std::array<BYTE, c_phasePacketSize> abRecord;
    if (!Recv(int(abRecord.size()), abRecord.data()))
        return false;
    // Other phases are read and ignored; the job's first request goes out only for this one.
    if (abRecord[1] != c_markServerRequestPhase)
        return true;
    if (m_eJob == JOB_MARK)
    {
        const BYTE bRequest = HEADER_CG_MARK_IDXLIST;
        return Send(1, &bRequest);
    }
    if (m_eJob == JOB_SYMBOL)
        return __SendSymbolCRCList();
    return true;
}

bool CGuildMarkDownloader::__RecvDiffData()
{
    BYTE bHeader;
    return Recv(1, &bHeader);
}

// Has three outcomes: false for a bad length, true with an empty packet while bytes are still
// missing, and true with the whole packet, head included. Callers must test for empty before they
// parse. While bytes are missing nothing is consumed, so the next poll starts again from the same
// head.
bool CGuildMarkDownloader::__RecvSizedPacket(const char* c_szName, size_t headSize, DWORD dwTotal,
                                             std::vector<BYTE>* pPacket)
{
    // A length shorter than the head, or one the buffer can never hold, would stop the connection for good.
    if (dwTotal < headSize || dwTotal > RECV_BUFFER_SIZE)
    {
        TraceError("CGuildMarkDownloader::%s - bad length %u", c_szName, dwTotal);
        return false;
    }
    pPacket->clear();
    if (!HasEnoughRecvData(int(dwTotal)))
        return true;
    pPacket->resize(dwTotal);
    return Recv(int(dwTotal), pPacket->data());
}

bool CGuildMarkDownloader::__RecvMarkIndexList()
{
    std::array<BYTE, c_markIndexListHeadSize> abHead;
    if (!Peek(int(abHead.size()), abHead.data()))
        return true;
    const DWORD dwTotal = LoadLE32(&abHead[1]);
    const size_t count = LoadLE16(&abHead[5]);
    std::vector<BYTE> packet;
    if (!__RecvSizedPacket("__RecvMarkIndexList", abHead.size(), dwTotal, &packet))
        return false;
    if (packet.empty())
        return true;
    // Each pair takes 4 bytes, so a count of 3 needs at least 12 bytes after the head. The
    // subtraction cannot wrap, as __RecvSizedPacket has refused totals shorter than the head.
    if (count * 4 > dwTotal - abHead.size())
    {
        TraceError("CGuildMarkDownloader::__RecvMarkIndexList - %u pairs do not fit length %u", unsigned(count),
                   dwTotal);
        return false;
    }

    CGuildMarkManager* pManager = CGuildMarkManager::InstancePtr();
    if (pManager)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const BYTE* p = &packet[abHead.size() + 4 * i];
            pManager->AddMarkIDByGuildID(LoadLE16(p), LoadLE16(p + 2));
        }
        pManager->LoadMarkImages();
    }
    // Starts the walk at the first image. Without a manager the pairs are dropped and this call
    // ends the download.
    m_currentRequestingImageIndex = 0;
    return __SendBlockCRCRequest();
}

bool CGuildMarkDownloader::__RecvMarkBlock()
{
    std::array<BYTE, c_markBlockHeadSize> abHead;
    if (!Peek(int(abHead.size()), abHead.data()))
        return true;
    std::vector<BYTE> packet;
    if (!__RecvSizedPacket("__RecvMarkBlock", abHead.size(), LoadLE32(&abHead[1]), &packet))
        return false;
    if (packet.empty())
        return true;
    const DWORD dwPage = abHead[5];
    const DWORD dwCount = LoadLE32(&abHead[6]);
    CGuildMarkManager* pManager = CGuildMarkManager::InstancePtr();

    // Every block's number, size and bytes lie inside the packet, or the packet is refused.
    size_t pos = abHead.size();
    // A block is a position byte, a 4-byte size and then the data, so one with 300 bytes of data
    // moves pos on by 305. pos never passes the packet's end, which keeps the unsigned
    // subtractions from wrapping. Each round uses at least 5 bytes, so a huge count soon runs out
    // of packet and is refused.
    for (DWORD i = 0; i < dwCount; ++i)
    {
        if (packet.size() - pos < 5)
        {
            TraceError("CGuildMarkDownloader::__RecvMarkBlock - block %u of %u passes the packet's end", i, dwCount);
            return false;
        }
        const BYTE bPosBlock = packet[pos];
        const DWORD dwSize = LoadLE32(&packet[pos + 1]);
        pos += 5;
        if (dwSize > packet.size() - pos)
        {
            TraceError("CGuildMarkDownloader::__RecvMarkBlock - block %u of %u passes the packet's end", i, dwCount);
            return false;
        }
        // A block too large for the buffer is logged and left out, but its bytes are still stepped
        // over so that the blocks after it are read from the right place.
        if (dwSize >= SGuildMarkBlock::BUFFER_SIZE)
            TraceError("RecvMarkBlock: data corrupted");
        else if (pManager)
            pManager->SaveBlockFromCompressedData(dwPage, bPosBlock, &packet[pos], dwSize);
        pos += dwSize;
    }

    // An answer without blocks leaves the page as it is. Otherwise the page is saved before its
    // image is reloaded, so that the reload does not run against the old file.
    if (dwCount != 0 && pManager)
    {
        pManager->SavePage(dwPage);
        __ReloadPageImage(dwPage);
    }

    // The index was already raised when the last request was sent, so it names the next image.
    // With two images, the answer for image 0 finds index 1 and requests image 1; the answer for
    // that finds index 2 and ends the download.
    if (pManager && m_currentRequestingImageIndex < pManager->GetImageCount())
        return __SendBlockCRCRequest();
    __EndDownload();
    return true;
}

void CGuildMarkDownloader::__ReloadPageImage(DWORD dwPage)
{
    CResourceManager* pResourceManager = CResourceManager::InstancePtr();
    CGuildMarkManager* pManager = CGuildMarkManager::InstancePtr();
    std::string strPath;
    if (!pResourceManager || !pManager || !pManager->GetPageFileName(dwPage, strPath))
        return;
    // Only a page somebody holds: looking it up must not make a resource of it.
    CResource* pResource = pResourceManager->FindResourcePointer(pResourceManager->GetResourceNameCRC(strPath.c_str()));
    if (pResource && pResource->IsType(CGraphicImage::Type()))
        pResource->Reload();
}

bool CGuildMarkDownloader::__RecvSymbolData()
{
    std::array<BYTE, c_symbolHeadSize> abHead;
    if (!Peek(int(abHead.size()), abHead.data()))
        return true;
    std::vector<BYTE> packet;
    if (!__RecvSizedPacket("__RecvSymbolData", abHead.size(), LoadLE16(&abHead[1]), &packet))
        return false;
    if (packet.empty())
        return true;
    const DWORD dwGuildID = LoadLE32(&abHead[3]);
    const char* c_szFileName = GetGuildSymbolFileName(dwGuildID);
    CreateDirectoriesForPath(c_szFileName);
    // Opening with "wb" empties an existing file, so a packet that is only a head leaves an empty
    // symbol file. The pointer closes the file on each way out.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pFile(std::fopen(c_szFileName, "wb"), &std::fclose);
    if (!pFile)
    {
        TraceError("CGuildMarkDownloader::__RecvSymbolData - cannot write %s", c_szFileName);
        return false;
    }
    const size_t size = packet.size() - abHead.size();
    return size == 0 || std::fwrite(&packet[abHead.size()], 1, size, pFile.get()) == size;
}

bool CGuildMarkDownloader::__SendBlockCRCRequest()
{
    std::array<DWORD, CGuildMarkImage::BLOCK_TOTAL_COUNT> adwCRC{};
    CGuildMarkManager* pManager = CGuildMarkManager::InstancePtr();
    // Having no checksums for this image ends the job normally, hence true and not a failure.
    if (!pManager || !pManager->GetBlockCRCList(m_currentRequestingImageIndex, adwCRC.data()))
    {
        __EndDownload();
        return true;
    }
    // The request holds the header, the image index and one little-endian checksum per block:
    // block 3 lies at bytes 14 to 17.
    std::array<BYTE, 2 + 4 * CGuildMarkImage::BLOCK_TOTAL_COUNT> abRequest{HEADER_CG_MARK_CRCLIST,
                                                                           m_currentRequestingImageIndex};
    for (size_t i = 0; i < adwCRC.size(); ++i)
        StoreLE32(&abRequest[2 + 4 * i], adwCRC[i]);
    if (!Send(int(abRequest.size()), abRequest.data()))
        return false;
    ++m_currentRequestingImageIndex;
    return true;
}

bool CGuildMarkDownloader::__SendSymbolCRCList()
{
    // A list of many guilds holds more requests than the 1,024-byte send buffer: a request that does not fit waits
    // for the buffer to drain (now, or at the next poll's flush) instead of failing the connection before anything
    // went out.
    m_bSendingSymbolList = true;
    while (m_nextSymbolIndex < m_kVec_dwGuildID.size())
    {
        const DWORD dwGuildID = m_kVec_dwGuildID[m_nextSymbolIndex];
        const char* c_szFileName = GetGuildSymbolFileName(dwGuildID);
        std::array<BYTE, 13> abPacket{HEADER_CG_SYMBOL_CRC};
        StoreLE32(&abPacket[1], dwGuildID);
        StoreLE32(&abPacket[5], GetFileCRC32(c_szFileName));
        StoreLE32(&abPacket[9], GetFileSizeByName(c_szFileName));
        // At 13 bytes a request, 1,024 bytes hold at most 78 of them. If Send fails with nothing
        // pending, lack of room is not the cause and the step fails. Otherwise the buffer is
        // flushed, where a socket that would block is no error, and the same request is tried once
        // more.
        if (!Send(int(abPacket.size()), abPacket.data()))
        {
            if (GetPendingSendData().empty())
                return false;
            if (!FlushSendBuffer() && WSAGetLastError() != WSAEWOULDBLOCK)
                return false;
            if (!Send(int(abPacket.size()), abPacket.data()))
                return true;
        }
        ++m_nextSymbolIndex;
    }
    return true;
}
