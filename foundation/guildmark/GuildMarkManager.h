#pragma once
// The guild marks of the server: up to five page files "mark/<prefix>_<page>.tga", loaded or made when first needed
// and kept, and which mark each guild has. The mark ids come from the mark server.
#include "foundation/base/Singleton.h"
#include "foundation/guildmark/GuildMarkImage.h"
#include "platform/Types.h"

#include <map>
#include <memory>
#include <string>

class CLZO;

class CGuildMarkManager : public CSingleton<CGuildMarkManager>
{
public:
    static constexpr UINT MAX_IMAGE_COUNT = 5;
    static constexpr UINT MARK_TOTAL_COUNT = MAX_IMAGE_COUNT * CGuildMarkImage::MARK_TOTAL_COUNT;
    // The longest page file name.
    static constexpr int MAX_FILE_NAME_LENGTH = 63;
    static constexpr DWORD INVALID_MARK_ID = 0xFFFFFFFFu;

    CGuildMarkManager();
    ~CGuildMarkManager() override;

    // Folders inside "mark" are taken ("server7/marks"); a prefix that could lead out of it (a "..", a drive) is
    // refused with an error line.
    bool SetMarkPathPrefix(const char* c_szPathPrefix);
    const std::string& GetMarkPathPrefix() const { return m_pathPrefix; }
    // False for a page above 4 or a name longer than MAX_FILE_NAME_LENGTH.
    bool GetPageFileName(DWORD dwPage, std::string& rstrPath) const;

    // False for a mark id above 6,399; a guild's first mark stays.
    bool AddMarkIDByGuildID(DWORD dwGuildID, DWORD dwMarkID);
    DWORD GetMarkIDByGuildID(DWORD dwGuildID) const;

    // Loads or makes every page that holds a known mark.
    void LoadMarkImages();
    void SavePage(DWORD dwPage);
    bool SaveBlockFromCompressedData(DWORD dwPage, DWORD dwPosBlock, const BYTE* c_pbBlock, DWORD dwSize);
    bool GetBlockCRCList(DWORD dwPage, DWORD* pdwCRCList) const;
    DWORD GetImageCount() const { return DWORD(m_mapIdx_Image.size()); }

private:
    CGuildMarkImage* __GetImage(DWORD dwPage);

    std::map<DWORD, std::unique_ptr<CGuildMarkImage>> m_mapIdx_Image;
    std::map<DWORD, DWORD> m_mapGID_MarkID;
    std::string m_pathPrefix;
    // The block compressor's work memory, when nobody else made the codec.
    std::unique_ptr<CLZO> m_pOwnCodec;
};
