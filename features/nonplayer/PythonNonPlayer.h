#pragma once
// The monster table: one record for every non-player race, by vnum, read from "mob_proto" in the locale folder.
#include "characters/MonsterTable.h"
#include "features/nonplayer/MobTable.h"
#include "foundation/base/Singleton.h"

#include <map>
#include <memory>
#include <span>
#include <string>

// Also the character layer's monster table.
class CPythonNonPlayer : public CSingleton<CPythonNonPlayer>, public IMonsterTable
{
public:
    enum EClickEvent
    {
        ON_CLICK_EVENT_NONE = 0,
        ON_CLICK_EVENT_BATTLE = 1,
        ON_CLICK_EVENT_SHOP = 2,
        ON_CLICK_EVENT_TALK = 3,
        ON_CLICK_EVENT_VEHICLE = 4,
    };
    enum EMobRank
    {
        MOB_RANK_PAWN = 0,
        MOB_RANK_S_PAWN = 1,
        MOB_RANK_KNIGHT = 2,
        MOB_RANK_S_KNIGHT = 3,
        MOB_RANK_BOSS = 4,
        MOB_RANK_KING = 5,
    };

    CPythonNonPlayer() = default;
    ~CPythonNonPlayer() override;

    // The table itself, not the interface it also registers as.
    static CPythonNonPlayer* InstancePtr() { return CSingleton<CPythonNonPlayer>::InstancePtr(); }
    static CPythonNonPlayer& Instance() { return CSingleton<CPythonNonPlayer>::Instance(); }

    // Adds the file's records to the tables; on any failure the tables keep what they held.
    bool LoadNonPlayerData(const char* c_szFileName);
    // The same on the file's bytes (tests and fuzzing).
    bool ReadNonPlayerData(const char* c_szFileName, std::span<const BYTE> data);
    void Destroy();

    // Valid until Destroy.
    const TMobTable* GetTable(DWORD dwVnum) const;
    // Valid until Destroy.
    bool GetName(DWORD dwVnum, const char** c_pszName) const override;
    bool GetInstanceType(DWORD dwVnum, BYTE* pbType) const;
    BYTE GetEventType(DWORD dwVnum) const override;
    BYTE GetEventTypeByVID(DWORD dwVID) const;
    std::string GetMonsterName(DWORD dwVnum) const;
    DWORD GetMonsterColor(DWORD dwVnum) const override;
    BYTE GetMonsterLevel(DWORD dwVnum) const override;

    // The record of the race of the live character with that VID, or null (the race taken as 16 bits).
    const TMobTable* GetTableByVID(DWORD dwVID) const;

private:
    struct SRecord
    {
        TMobTable table;
        std::string strName;
    };

    std::map<DWORD, std::unique_ptr<SRecord>> m_NonPlayerDataMap;
    std::map<DWORD, BYTE> m_LevelMap;
};
