#pragma once
// Stand-ins for what the character instances call upwards: the character manager's special slots and the monster
// table. No test framework, so the fuzz targets take them too.
#include "characters/AbstractCharacterManager.h"
#include "characters/MonsterTable.h"
#include "characters/instance/InstanceBase.h"

#include <map>
#include <string>
#include <vector>

namespace chartest
{
// The manager's special slots, and the instances handed back to the pool.
class CFakeCharacterManager : public IAbstractCharacterManager
{
public:
    void Destroy() override {}
    CInstanceBase* GetInstancePtr(DWORD dwVID) override
    {
        auto it = instances.find(dwVID);
        return it == instances.end() ? nullptr : it->second;
    }
    bool SetMainInstance(DWORD dwVID) override
    {
        pkMain = GetInstancePtr(dwVID);
        return pkMain != nullptr;
    }
    CInstanceBase* GetMainInstancePtr() override { return pkMain; }
    void ClearMainInstance() override { pkMain = nullptr; }
    void ForgetInstance(CInstanceBase* pInstance) override
    {
        forgotten.push_back(pInstance);
        if (pkMain == pInstance)
            pkMain = nullptr;
    }

    void VisitLiveInstances(TFunctionRef<bool(CInstanceBase&)> fnVisit) override
    {
        for (auto& [dwVID, pkInst] : instances)
            if (pkInst && !fnVisit(*pkInst))
                return;
    }

    // Gives every instance back to the pool and forgets them, the main one too.
    void DeleteInstances()
    {
        pkMain = nullptr;
        for (auto& [dwVID, pkInst] : instances)
            CInstanceBase::Delete(pkInst);
        instances.clear();
    }

    std::map<DWORD, CInstanceBase*> instances;
    CInstanceBase* pkMain = nullptr;
    std::vector<CInstanceBase*> forgotten;
};

class CFakeMonsterTable : public IMonsterTable
{
public:
    struct SMonster
    {
        std::string name;
        BYTE level = 0;
        DWORD color = 0;
        BYTE eventType = 0;
    };

    bool GetName(DWORD dwVnum, const char** c_pszName) const override
    {
        auto it = monsters.find(dwVnum);
        if (it == monsters.end())
            return false;
        *c_pszName = it->second.name.c_str();
        return true;
    }
    BYTE GetMonsterLevel(DWORD dwVnum) const override
    {
        auto it = monsters.find(dwVnum);
        return it == monsters.end() ? 0 : it->second.level;
    }
    DWORD GetMonsterColor(DWORD dwVnum) const override
    {
        auto it = monsters.find(dwVnum);
        return it == monsters.end() ? 0 : it->second.color;
    }
    BYTE GetEventType(DWORD dwVnum) const override
    {
        auto it = monsters.find(dwVnum);
        return it == monsters.end() ? 0 : it->second.eventType;
    }

    std::map<DWORD, SMonster> monsters;
};

} // namespace chartest
