// The outdoor map's spawn list, "regen.txt".
#include "foundation/base/Utils.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "world/base/Numbers.h"
#include "world/map/MapOutdoor.h"

// Replaces the map's spawn list with the entries of the file. The old list is cleared before the
// file is opened, so a missing file returns false and leaves the list empty. Bad lines are skipped
// and do not change the result.
bool CMapOutdoorAccessor::LoadMonsterAreaInfo()
{
    m_rMapOutdoor.ClearMonsterAreaInfo();

    const std::string strFileName = m_rMapOutdoor.GetMapDataDirectory() + "\\regen.txt";
    CMappedFile file;
    const void* c_pvData = nullptr;
    if (!CVeskPackManager::InstancePtr() || !CVeskPackManager::Instance().Get(file, strFileName.c_str(), &c_pvData))
        return false;

    CMemoryTextFileLoader textFileLoader;
    textFileLoader.Bind(file.Size(), c_pvData);

    CTokenVector stTokenVector;
    for (DWORD i = 0; i < textFileLoader.GetLineCount(); ++i)
    {
        if (!textFileLoader.SplitLine(i, &stTokenVector, " \t"))
            continue;
        StringToLower(stTokenVector[0]);
        const bool isMonster = stTokenVector[0] == "m";
        if (!isMonster && stTokenVector[0] != "g")
            continue;

        // The test for 11 tokens covers every index read below, up to 10. A short line gets -1 and
        // so fails the range check like a bad count, before any entry has been added.
        const int64_t iCount = stTokenVector.size() >= 11 ? ParseInt64(stTokenVector[9]) : -1;
        if (iCount < 0 || iCount > int64_t(c_dwMaxMonsterCount))
        {
            TraceError("CMapOutdoorAccessor::LoadMonsterAreaInfo Get MonsterInfo File Format ERROR! continue....");
            continue;
        }

        CMonsterAreaInfo* pMonsterAreaInfo = AddMonsterAreaInfo(ParseInt(stTokenVector[1]), ParseInt(stTokenVector[2]),
                                                                ParseInt(stTokenVector[3]), ParseInt(stTokenVector[4]));
        // In "m 100 200 10 10 0 3 0 100 2 101" the count is 2, the direction 3 (east) and the
        // number 101. For an "m" line the number is a monster's VID, for a "g" line a group ID.
        const DWORD dwNumber = ParseLow32(stTokenVector[10]);
        if (isMonster)
        {
            pMonsterAreaInfo->SetMonsterAreaInfoType(CMonsterAreaInfo::MONSTERAREAINFOTYPE_MONSTER);
            pMonsterAreaInfo->SetMonsterVID(dwNumber);
        }
        else
        {
            pMonsterAreaInfo->SetMonsterAreaInfoType(CMonsterAreaInfo::MONSTERAREAINFOTYPE_GROUP);
            pMonsterAreaInfo->SetMonsterGroupID(dwNumber);
        }
        // Comes after the entry has been created with its four rectangle values, because the spawn
        // points are drawn right here.
        pMonsterAreaInfo->SetMonsterCount(DWORD(iCount));
        pMonsterAreaInfo->SetMonsterDirection(ParseLow32(stTokenVector[6]));
    }
    return true;
}
