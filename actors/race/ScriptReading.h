#pragma once
// Helpers that the readers of race, motion and flying scripts share.
#include "foundation/text/TextFileLoader.h"

#include <string_view>
#include <vector>

namespace NRaceData
{
// A count from a script may size a list only when every entry it promises can exist: a negative one, or one above
// the current group's number of child groups, would fail at a missing group anyway after sizing the list to it.
inline bool IsChildCountPossible(const CTextFileLoader& c_rTextFileLoader, int iCount)
{
    return iCount >= 0 && DWORD(iCount) <= c_rTextFileLoader.GetChildNodeCount();
}

// The child groups of the current group named prefix + "%02u" of a number below the count, by ascending number:
// the groups that trying every number up to the count would find, without walking a hostile count. A name written
// twice gives its first group.
std::vector<DWORD> GetNumberedChildIndexes(CTextFileLoader& rTextFileLoader, std::string_view c_strPrefix, int iCount);

// Registers an effect script with the effect manager when there is one; a name registered before is kept.
void RegisterEffectScript(const char* c_szFileName);
} // namespace NRaceData

namespace NRaceData
{
// A script token as a float, read in the C locale.
float TokenToFloat(const std::string& c_rstrToken);
} // namespace NRaceData
