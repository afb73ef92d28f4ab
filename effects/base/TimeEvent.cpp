#include "effects/base/TimeEvent.h"

#include "foundation/text/TextFileLoader.h"

#include <algorithm>
#include <cstdlib>
#include <locale.h>

namespace
{
locale_t CLocale()
{
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return s_cLocale;
}

// Where a time falls in a table of two or more keys: on one key (false, *puKey), or inside the segment from
// *puKey - 1 to *puKey (true), *pfShare being how far it is from the segment's end back towards its start. The
// keys are found by bisection, as sorted tables need; for keys out of order or at one time the share stays in
// 0..1 and nothing divides by zero, so the result is one of the keys or a point between two of them.
template <typename TTable>
bool FindSegment(const TTable& c_rTable, float fTime, size_t* puKey, float* pfShare)
{
    if (fTime < c_rTable.front().m_fTime)
    {
        *puKey = 0;
        return false;
    }
    if (fTime > c_rTable.back().m_fTime)
    {
        *puKey = c_rTable.size() - 1;
        return false;
    }
    const auto next = std::lower_bound(c_rTable.begin(), c_rTable.end(), fTime,
                                       [](const auto& c_rKey, float t) { return c_rKey.m_fTime < t; });
    *puKey = next == c_rTable.end() ? c_rTable.size() - 1 : size_t(next - c_rTable.begin());
    if (next == c_rTable.end() || next == c_rTable.begin() || next->m_fTime == fTime)
        return false;
    const float fLength = next->m_fTime - (next - 1)->m_fTime;
    const float fShare = fLength > 0.0f ? (next->m_fTime - fTime) / fLength : 1.0f;
    *pfShare = fShare >= 0.0f ? std::min(fShare, 1.0f) : fShare < 0.0f ? 0.0f : 1.0f; // NaN: the earlier key
    return true;
}
} // namespace

float ReadScriptFloat(const std::string& c_rstrToken)
{
    return float(strtod_l(c_rstrToken.c_str(), nullptr, CLocale()));
}

bool GetTokenTimeEventFloat(const CTextFileLoader& c_rLoader, std::string_view c_strKey,
                            TTimeEventTableFloat* pTimeEventFloat)
{
    const CTokenVector* pTokenVector = nullptr;
    if (!c_rLoader.GetTokenVector(c_strKey, &pTokenVector))
        return false;
    pTimeEventFloat->resize(pTokenVector->size() / 2);
    for (size_t i = 0; i < pTimeEventFloat->size(); ++i)
    {
        (*pTimeEventFloat)[i].m_fTime = ReadScriptFloat((*pTokenVector)[2 * i]);
        (*pTimeEventFloat)[i].m_Value = ReadScriptFloat((*pTokenVector)[2 * i + 1]);
    }
    return true;
}

void GetTimeEventValue(const TTimeEventTableFloat& c_rTable, float fTime, float* pValue)
{
    if (c_rTable.empty())
    {
        *pValue = 0.0f;
        return;
    }
    size_t uKey = 0;
    float fShare = 0.0f;
    if (c_rTable.size() == 1 || !FindSegment(c_rTable, fTime, &uKey, &fShare))
    {
        *pValue = c_rTable[uKey].m_Value;
        return;
    }
    const TTimeEventTypeFloat& prev = c_rTable[uKey - 1];
    const TTimeEventTypeFloat& next = c_rTable[uKey];
    *pValue = fShare * (prev.m_Value - next.m_Value) + next.m_Value;
}

void GetTimeEventPosition(const TTimeEventTablePosition& c_rTable, float fTime, D3DXVECTOR3* pPosition)
{
    if (c_rTable.empty())
    {
        *pPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return;
    }
    size_t uKey = 0;
    float fShare = 0.0f;
    if (c_rTable.size() == 1 || !FindSegment(c_rTable, fTime, &uKey, &fShare))
    {
        *pPosition = c_rTable[uKey].m_vecPosition;
        return;
    }
    const TEffectPosition& prev = c_rTable[uKey - 1];
    const TEffectPosition& next = c_rTable[uKey];
    if (prev.m_iMovingType == MOVING_TYPE_BEZIER_CURVE)
    {
        const float g = 1.0f - fShare;
        const float m = fShare;
        *pPosition = prev.m_vecPosition * (m * m) + (prev.m_vecPosition + prev.m_vecControlPoint) * (2.0f * m * g) +
                     next.m_vecPosition * (g * g);
        return;
    }
    *pPosition = prev.m_vecPosition * fShare + next.m_vecPosition * (1.0f - fShare);
}
