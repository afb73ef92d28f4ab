#include "foundation/guildmark/GuildMarkManager.h"

#include "foundation/log/Debug.h"
#include "foundation/lzo/LZObject.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

CGuildMarkManager::CGuildMarkManager()
{
    // The client made the codec at start-up; a program without one (a tool, a test) gets one for the manager's life.
    if (!CLZO::InstancePtr())
        m_pOwnCodec = std::make_unique<CLZO>();
    std::error_code ec;
    std::filesystem::create_directory("mark", ec);
}

CGuildMarkManager::~CGuildMarkManager()
{
    m_mapIdx_Image.clear();
    m_mapGID_MarkID.clear();
}

bool CGuildMarkManager::SetMarkPathPrefix(const char* c_szPathPrefix)
{
    const std::string_view prefix = c_szPathPrefix ? c_szPathPrefix : "";
    // The client's scripts may name folders inside "mark"; nothing may lead out of it.
    if (prefix.find(':') != std::string_view::npos || prefix.find("..") != std::string_view::npos)
    {
        TraceError("CGuildMarkManager::SetMarkPathPrefix - refused prefix %.*s",
                   int(std::min<size_t>(prefix.size(), 64)), prefix.data());
        return false;
    }
    m_pathPrefix = prefix;
    return true;
}

bool CGuildMarkManager::GetPageFileName(DWORD dwPage, std::string& rstrPath) const
{
    if (dwPage >= MAX_IMAGE_COUNT)
        return false;
    char szPath[MAX_FILE_NAME_LENGTH + 1];
    const int iLength = std::snprintf(szPath, sizeof(szPath), "mark/%s_%u.tga", m_pathPrefix.c_str(), dwPage);
    if (iLength < 0 || iLength > MAX_FILE_NAME_LENGTH)
    {
        TraceError("CGuildMarkManager::GetPageFileName - the name of page %u is longer than %d characters", dwPage,
                   int(MAX_FILE_NAME_LENGTH));
        return false;
    }
    rstrPath = szPath;
    return true;
}

bool CGuildMarkManager::AddMarkIDByGuildID(DWORD dwGuildID, DWORD dwMarkID)
{
    if (dwMarkID >= MARK_TOTAL_COUNT)
        return false;
    m_mapGID_MarkID.emplace(dwGuildID, dwMarkID);
    return true;
}

DWORD CGuildMarkManager::GetMarkIDByGuildID(DWORD dwGuildID) const
{
    const auto it = m_mapGID_MarkID.find(dwGuildID);
    return it == m_mapGID_MarkID.end() ? INVALID_MARK_ID : it->second;
}

void CGuildMarkManager::LoadMarkImages()
{
    bool abHasMark[MAX_IMAGE_COUNT] = {};
    for (const auto& [dwGuildID, dwMarkID] : m_mapGID_MarkID)
        if (dwMarkID < MARK_TOTAL_COUNT)
            abHasMark[dwMarkID / CGuildMarkImage::MARK_TOTAL_COUNT] = true;
    for (DWORD dwPage = 0; dwPage < MAX_IMAGE_COUNT; ++dwPage)
        if (abHasMark[dwPage])
            __GetImage(dwPage);
}

CGuildMarkImage* CGuildMarkManager::__GetImage(DWORD dwPage)
{
    if (const auto it = m_mapIdx_Image.find(dwPage); it != m_mapIdx_Image.end())
        return it->second.get();
    std::string strPath;
    if (!GetPageFileName(dwPage, strPath))
        return nullptr;
    // The page is kept whatever its load reports.
    auto pImage = std::make_unique<CGuildMarkImage>();
    pImage->Load(strPath.c_str());
    return m_mapIdx_Image.emplace(dwPage, std::move(pImage)).first->second.get();
}

void CGuildMarkManager::SavePage(DWORD dwPage)
{
    std::string strPath;
    const auto it = m_mapIdx_Image.find(dwPage);
    if (it == m_mapIdx_Image.end() || !GetPageFileName(dwPage, strPath))
        return;
    if (!it->second->Save(strPath.c_str()))
        TraceError("%s Save failed\n", strPath.c_str());
}

// Tells whether the block was taken, where a plain false in every case would hide a corrupt or misplaced block from
// any caller that asks. The downloader does not ask: it saves the page after the batch either way.
bool CGuildMarkManager::SaveBlockFromCompressedData(DWORD dwPage, DWORD dwPosBlock, const BYTE* c_pbBlock, DWORD dwSize)
{
    CGuildMarkImage* pImage = __GetImage(dwPage);
    return pImage && pImage->CopyBlockFromCompressedData(dwPosBlock, c_pbBlock, dwSize);
}

bool CGuildMarkManager::GetBlockCRCList(DWORD dwPage, DWORD* pdwCRCList) const
{
    const auto it = m_mapIdx_Image.find(dwPage);
    if (it == m_mapIdx_Image.end())
    {
        TraceError("invalid idx %u", dwPage);
        return false;
    }
    it->second->GetBlockCRCList(pdwCRCList);
    return true;
}
