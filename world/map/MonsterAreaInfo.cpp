/*
 * Turns the settings of a spawn entry into map edges, random spawn points and a facing vector.
 * Origin and size feed the edges, and the edges bound the points drawn when a count is set, so the
 * rectangle has to be in place before the count. Extreme input is clamped, not allowed to
 * overflow.
 */
#include "world/map/MonsterAreaInfo.h"

#include "foundation/base/Random.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Edges of outside values: computed in 64 bits, kept within int.
int ClampedSum(int64_t a, int64_t b)
{
    return int(std::clamp<int64_t>(a + b, INT_MIN, INT_MAX));
}

// A draw between two edges, both included, in either order.
int RandomBetween(int iFrom, int iTo)
{
    const int iLow = std::min(iFrom, iTo);
    const int iHigh = std::max(iFrom, iTo);
    // Unsigned arithmetic wraps the draw back into [low, high].
    return int(GetRandomInt(DWORD(iLow), DWORD(iHigh)));
}
} // namespace

void CMonsterAreaInfo::Clear()
{
    m_eMonsterAreaInfoType = MONSTERAREAINFOTYPE_INVALID;
    m_dwGroupID = 0;
    m_strGroupName = c_szNoName;
    m_strLeaderName = c_szNoName;
    m_iFollowerCount = 0;
    m_dwVID = 0;
    m_strMonsterName = c_szNoName;
    m_dwCount = 0;
    m_dwDirection = DIR_NORTH;
    m_v2Monsterdirection = {0.0f, 1.0f};
    m_iOriginX = m_iOriginY = -1;
    m_iSizeX = m_iSizeY = -1;
    m_TempMonsterPosVector.clear();
    // With origin and size at -1 this gives left 0 and right -2, so the edges can be in reverse
    // order; RandomBetween copes with that.
    SetLRTB();
}

void CMonsterAreaInfo::SetOrigin(int iOriginX, int iOriginY)
{
    m_iOriginX = iOriginX;
    m_iOriginY = iOriginY;
    SetLRTB();
}

void CMonsterAreaInfo::SetSize(int iSizeX, int iSizeY)
{
    m_iSizeX = iSizeX;
    m_iSizeY = iSizeY;
    SetLRTB();
}

void CMonsterAreaInfo::GetOrigin(int* piOriginX, int* piOriginY) const
{
    *piOriginX = m_iOriginX;
    *piOriginY = m_iOriginY;
}

void CMonsterAreaInfo::GetSize(int* piSizeX, int* piSizeY) const
{
    *piSizeX = m_iSizeX;
    *piSizeY = m_iSizeY;
}

// The size reaches out to both sides of the origin: origin 100 and size 20 give 80 to 120.
// Negating in 64 bits keeps even INT_MIN from overflowing.
void CMonsterAreaInfo::SetLRTB()
{
    m_iLeft = ClampedSum(m_iOriginX, -int64_t(m_iSizeX));
    m_iRight = ClampedSum(m_iOriginX, m_iSizeX);
    m_iTop = ClampedSum(m_iOriginY, -int64_t(m_iSizeY));
    m_iBottom = ClampedSum(m_iOriginY, m_iSizeY);
}

void CMonsterAreaInfo::SetMonsterCount(DWORD dwCount)
{
    m_dwCount = dwCount;
    // With an unchanged count the old points stay, even if the rectangle has moved since.
    if (dwCount == m_TempMonsterPosVector.size())
        return;
    m_TempMonsterPosVector.clear();
    m_TempMonsterPosVector.reserve(dwCount);
    for (DWORD i = 0; i < dwCount; ++i)
    {
        const int x = RandomBetween(m_iLeft, m_iRight);
        const int y = RandomBetween(m_iTop, m_iBottom);
        m_TempMonsterPosVector.push_back({x, y});
    }
}

// Directions go clockwise in steps of 45 degrees: DIR_EAST is 3, so 90 degrees and the vector (1,
// 0). DIR_RANDOM draws one of the eight, but m_dwDirection keeps the value passed in. A number
// above DIR_NORTHWEST faces north.
void CMonsterAreaInfo::SetMonsterDirection(DWORD dwDirection)
{
    m_dwDirection = dwDirection;
    float fAngle = 0.0f;
    if (dwDirection == DIR_RANDOM)
        fAngle = float(GetRandomInt(0, 7) * 45);
    else if (dwDirection <= DIR_NORTHWEST)
        fAngle = float((dwDirection - 1) * 45);
    // (0, 1) turned about z by minus the angle.
    const float fRadian = D3DXToRadian(fAngle);
    D3DXVECTOR2 v2Direction(std::sin(fRadian), std::cos(fRadian));
    D3DXVec2Normalize(&m_v2Monsterdirection, &v2Direction);
}
