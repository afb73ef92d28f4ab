#pragma once
// The race data of every race number the game has met, loaded from the race's folder on first use: the folder's
// shape script and its motion list. Scripts name the races at start-up and may create, select and fill races.
#include "actors/race/RaceData.h"
#include "foundation/base/Singleton.h"

#include <array>
#include <map>
#include <memory>
#include <string>

class CRaceManager : public CSingleton<CRaceManager>
{
public:
    static constexpr size_t c_uRaceFolderCount = 5;
    using TRaceFolders = std::array<const char*, c_uRaceFolderCount>;

    CRaceManager();
    ~CRaceManager() override;

    void CreateRace(DWORD dwRaceIndex);
    // An unknown race keeps the selection.
    void SelectRace(DWORD dwRaceIndex);
    CRaceData* GetSelectedRaceData() const { return m_pSelectedRaceData; }

    void RegisterRaceName(DWORD dwRaceIndex, const char* c_szName);
    void RegisterRaceSrcName(const char* c_szName, const char* c_szSrcName);
    void SetPathName(const char* c_szPathName);
    // The path name followed by the name, or the name alone when it begins with '.'. Valid until the next call.
    const char* GetFullPathFileName(const char* c_szFileName);

    // The filed race, or the race loaded now from its folder and filed.
    bool GetRaceDataPointer(DWORD dwRaceIndex, CRaceData** ppRaceData);
    // Loads a race from its folder without filing it; null when no folder holds a shape script that loads.
    CRaceData* RegisterRacePath(DWORD dwRaceIndex);

    // Gives every race back to the pool and clears the selection; the names stay.
    void Destroy();

    // The folders a race number's data is searched in, in order.
    static const TRaceFolders& GetRaceFolders(DWORD dwRaceIndex);

private:
    struct SRaceDataDeleter
    {
        void operator()(CRaceData* pRaceData) const { CRaceData::Delete(pRaceData); }
    };
    using TRaceDataPtr = std::unique_ptr<CRaceData, SRaceDataDeleter>;

    CRaceData* RegisterRaceFolder(DWORD dwRaceIndex, const std::string& c_rstrFolder);
    CRaceData* RegisterRaceFromFolders(DWORD dwRaceIndex, const std::string& c_rstrName);

    std::map<DWORD, TRaceDataPtr> m_RaceDataMap;
    std::map<std::string, std::string> m_kMap_stRaceName_stSrcName;
    std::map<DWORD, std::string> m_kMap_dwRaceKey_stRaceName;
    std::string m_strPathName;
    std::string m_strFullPathFileName;
    CRaceData* m_pSelectedRaceData = nullptr;
};
