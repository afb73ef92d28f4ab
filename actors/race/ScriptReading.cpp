/*
 * Helpers for reading race scripts: one passes effect files to the effect manager, one parses
 * numbers the same way under any user locale, and one finds numbered child groups in numeric order
 * whatever their order in the file.
 */
#include "actors/race/ScriptReading.h"

#include "effects/manager/EffectManager.h"

// Does nothing when no effect manager exists, so scripts can be read without one.
void NRaceData::RegisterEffectScript(const char* c_szFileName)
{
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        pManager->RegisterEffect(c_szFileName);
}

#include <clocale>
#include <cstdlib>
#include <locale.h>

float NRaceData::TokenToFloat(const std::string& c_rstrToken)
{
    // Created once and kept. With the "C" locale "0.5" reads as 0.5 even where the user's decimal
    // sign is a comma; a token with no leading number gives 0.
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return float(strtod_l(c_rstrToken.c_str(), nullptr, s_cLocale));
}

#include "foundation/base/Utils.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

// The prefix must be lower case, since names are lowered before comparing. With prefix "hit" and
// count 3, children "Hit02", "Hit00", "Hit03" give indexes 1, 0: 03 is out of range and the
// missing 01 leaves no gap.
std::vector<DWORD> NRaceData::GetNumberedChildIndexes(CTextFileLoader& rTextFileLoader, std::string_view c_strPrefix,
                                                      int iCount)
{
    std::vector<std::pair<UINT, DWORD>> numbered;
    if (iCount <= 0)
        return {};
    const DWORD dwChildCount = rTextFileLoader.GetChildNodeCount();
    std::string strName;
    for (DWORD i = 0; i < dwChildCount; ++i)
    {
        if (!rTextFileLoader.SetChildNodeByIndex(i))
            continue;
        const bool bNamed = rTextFileLoader.GetCurrentNodeName(&strName);
        // Must come before any skip below, or the next index would be looked up inside this child.
        rTextFileLoader.SetParentNode();
        if (!bNamed)
            continue;
        StringToLower(strName);
        if (strName.size() <= c_strPrefix.size() ||
            std::string_view(strName).substr(0, c_strPrefix.size()) != c_strPrefix)
            continue;
        const std::string_view digits = std::string_view(strName).substr(c_strPrefix.size());
        UINT uNumber = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), uNumber);
        if (ec != std::errc() || end != digits.data() + digits.size() || uNumber >= UINT(iCount))
            continue;
        // Only the spelling "%02u" gives: "5" and "007" name no number.
        char szDigits[16];
        std::snprintf(szDigits, sizeof(szDigits), "%02u", uNumber);
        if (digits != szDigits)
            continue;
        numbered.emplace_back(uNumber, i);
    }
    // Stable: of two groups with one name, the first written stays first and wins.
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    numbered.erase(
        std::unique(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        numbered.end());
    std::vector<DWORD> indexes;
    indexes.reserve(numbered.size());
    for (const auto& [uNumber, dwIndex] : numbered)
        indexes.push_back(dwIndex);
    return indexes;
}
