#pragma once
// The monster table as the character layer sees it (shown names, levels and colours of races); the non-player table
// implements it. Without one, no race is known.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"

class IMonsterTable : public TAbstractSingleton<IMonsterTable>
{
public:
    ~IMonsterTable() override = default;

    // False, leaving the pointer alone, when the race is not in the table; the text lives until the table is cleared.
    virtual bool GetName(DWORD dwVnum, const char** c_pszName) const = 0;
    // 0 for a race that is not in the table.
    virtual BYTE GetMonsterLevel(DWORD dwVnum) const = 0;
    // ARGB; 0 for a race that is not in the table.
    virtual DWORD GetMonsterColor(DWORD dwVnum) const = 0;
    virtual BYTE GetEventType(DWORD dwVnum) const = 0;
};
