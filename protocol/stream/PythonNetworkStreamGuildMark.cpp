// The game stream's side of the guild marks: it starts the mark server connections with the login pair it holds.
#include "foundation/guildmark/GuildMarkManager.h"
#include "foundation/timer/Timer.h"
#include "protocol/guildmark/GuildMarkDownloader.h"
#include "protocol/guildmark/GuildMarkUploader.h"
#include "protocol/stream/PythonNetworkStream.h"

namespace
{
// Starts mark and symbol transfers through the downloader and uploader singletons, passing on the
// mark server address with the handle and random key of m_kMarkAuth. A missing singleton makes a
// download do nothing and an upload return ERROR_CONNECT_MARK_SERVER. Uploads answer with a UINT:
// the uploader's codes are translated to the stream's own, and a code without a counterpart
// becomes 1. UploadMark also starts a mark download, which shares its time limit with the one
// started on entering the select phase.
UINT ToScriptError(UINT uUploaderError)
{
    switch (uUploaderError)
    {
    case CGuildMarkUploader::ERROR_CONNECT:
        return CPythonNetworkStream::ERROR_CONNECT_MARK_SERVER;
    case CGuildMarkUploader::ERROR_LOAD:
        return CPythonNetworkStream::ERROR_LOAD_MARK;
    case CGuildMarkUploader::ERROR_WIDTH:
        return CPythonNetworkStream::ERROR_MARK_WIDTH;
    case CGuildMarkUploader::ERROR_HEIGHT:
        return CPythonNetworkStream::ERROR_MARK_HEIGHT;
    default:
        return 1;
    }
}
} // namespace

void CPythonNetworkStream::__DownloadMark()
{
    const DWORD dwNow = GetRunningMSec();
    // A call that comes too early is dropped, not queued.
    if (dwNow < m_dwNextMarkDownloadTime)
        return;
    // Set before the downloader is looked up, so an attempt without a downloader uses up the
    // interval as well.
    m_dwNextMarkDownloadTime = dwNow + c_dwMarkDownloadInterval;
    if (CGuildMarkDownloader* pDownloader = CGuildMarkDownloader::InstancePtr())
        pDownloader->Connect(m_kMarkServerAddress, m_kMarkAuth.m_dwHandle, m_kMarkAuth.m_dwRandomKey);
}

void CPythonNetworkStream::__DownloadSymbol(const std::vector<DWORD>& c_rkVec_dwGuildID)
{
    if (CGuildMarkDownloader* pDownloader = CGuildMarkDownloader::InstancePtr())
        pDownloader->ConnectForSymbols(m_kMarkServerAddress, m_kMarkAuth.m_dwHandle, m_kMarkAuth.m_dwRandomKey,
                                       c_rkVec_dwGuildID);
}

UINT CPythonNetworkStream::UploadMark(const char* c_szImageFileName)
{
    if (m_dwGuildID == 0)
        return ERROR_MARK_UPLOAD_NEED_RECONNECT;

    // Zero lifts the time limit, since no unsigned time is below 0: the __DownloadMark call below
    // goes through even right after an earlier download. When the upload fails the zero stays, and
    // the next download is let through too.
    m_dwNextMarkDownloadTime = 0;
    CGuildMarkUploader* pUploader = CGuildMarkUploader::InstancePtr();
    if (!pUploader)
        return ERROR_CONNECT_MARK_SERVER;
    UINT uError = CGuildMarkUploader::ERROR_NONE;
    if (!pUploader->Connect(m_kMarkServerAddress, m_kMarkAuth.m_dwHandle, m_kMarkAuth.m_dwRandomKey, m_dwGuildID,
                            c_szImageFileName, &uError))
        return ToScriptError(uError);

    __DownloadMark();
    const CGuildMarkManager* pManager = CGuildMarkManager::InstancePtr();
    // At this point the upload itself has succeeded, so a guild still without a mark ID gets a
    // code distinct from the upload errors.
    if (!pManager || pManager->GetMarkIDByGuildID(m_dwGuildID) == CGuildMarkManager::INVALID_MARK_ID)
        return ERROR_MARK_CHECK_NEED_RECONNECT;
    return ERROR_NONE;
}

// Unlike UploadMark, this neither starts a download nor asks the mark manager: success rests on
// the uploader's answer alone.
UINT CPythonNetworkStream::UploadSymbol(const char* c_szImageFileName)
{
    CGuildMarkUploader* pUploader = CGuildMarkUploader::InstancePtr();
    if (!pUploader)
        return ERROR_CONNECT_MARK_SERVER;
    UINT uError = CGuildMarkUploader::ERROR_NONE;
    if (!pUploader->ConnectForSymbol(m_kMarkServerAddress, m_kMarkAuth.m_dwHandle, m_kMarkAuth.m_dwRandomKey,
                                     m_dwGuildID, c_szImageFileName, &uError))
        return ToScriptError(uError);
    return ERROR_NONE;
}
