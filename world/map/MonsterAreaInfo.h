/*
 * Holds one spawn entry as plain data plus values derived from it. Changing the origin or size
 * refreshes the edges, setting the count fills the point list, and setting the direction computes
 * a unit vector, so readers get stored results without further work. Points already drawn don't
 * follow a later change of the rectangle.
 */
#pragma once
// One spawn rectangle of "regen.txt": where a monster or a monster group appears, how many and facing where.
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <string>
#include <vector>

class CMonsterAreaInfo
{
public:
    // Tells which id applies: the monster's VID or the group's ID. The setters of those ids don't
    // change the type, so callers set both.
    enum EMonsterAreaInfoType
    {
        MONSTERAREAINFOTYPE_INVALID,
        MONSTERAREAINFOTYPE_MONSTER,
        MONSTERAREAINFOTYPE_GROUP,
    };

    // The order matters: SetMonsterDirection computes the angle as (value - 1) * 45, so the
    // compass points must stay consecutive and clockwise from DIR_NORTH = 1.
    enum EMonsterDir
    {
        DIR_RANDOM,
        DIR_NORTH,
        DIR_NORTHEAST,
        DIR_EAST,
        DIR_SOUTHEAST,
        DIR_SOUTH,
        DIR_SOUTHWEST,
        DIR_WEST,
        DIR_NORTHWEST,
    };

    struct SPoint
    {
        int x;
        int y;
    };

    // "no name" in code page 949.
    static constexpr const char* c_szNoName = "\xC0\xCC\xB8\xA7\xBE\xF8\xC0\xBD";

    // Clear also gives the three name strings their placeholder, which the member initialisers
    // don't do.
    CMonsterAreaInfo() { Clear(); }
    virtual ~CMonsterAreaInfo() = default;

    void Clear();

    void SetMonsterAreaInfoType(EMonsterAreaInfoType eType) { m_eMonsterAreaInfoType = eType; }
    EMonsterAreaInfoType GetMonsterAreaInfoType() const { return m_eMonsterAreaInfoType; }

    // Each recomputes the rectangle's edges.
    void SetOrigin(int iOriginX, int iOriginY);
    // Half extents, not full width and height: the rectangle is twice this size around the origin.
    void SetSize(int iSizeX, int iSizeY);
    void GetOrigin(int* piOriginX, int* piOriginY) const;
    void GetSize(int* piSizeX, int* piSizeY) const;
    int GetLeft() const { return m_iLeft; }
    int GetRight() const { return m_iRight; }
    int GetTop() const { return m_iTop; }
    int GetBottom() const { return m_iBottom; }

    void SetMonsterGroupID(DWORD dwGroupID) { m_dwGroupID = dwGroupID; }
    DWORD GetMonsterGroupID() const { return m_dwGroupID; }
    void SetMonsterVID(DWORD dwVID) { m_dwVID = dwVID; }
    DWORD GetMonsterVID() const { return m_dwVID; }
    const std::string& GetMonsterName() const { return m_strMonsterName; }
    const std::string& GetMonsterGroupName() const { return m_strGroupName; }
    const std::string& GetMonsterGroupLeaderName() const { return m_strLeaderName; }

    // A count other than the points held draws that many new points inside the rectangle.
    void SetMonsterCount(DWORD dwCount);
    DWORD GetMonsterCount() const { return m_dwCount; }
    // The reference follows the live vector; a later Clear or a changed count invalidates
    // iterators into it.
    const std::vector<SPoint>& GetTempMonsterPos() const { return m_TempMonsterPosVector; }

    void SetMonsterDirection(DWORD dwDirection);
    // The raw value as set, possibly DIR_RANDOM; GetMonsterDirVector has the direction actually
    // drawn.
    DWORD GetMonsterDir() const { return m_dwDirection; }
    const D3DXVECTOR2& GetMonsterDirVector() const { return m_v2Monsterdirection; }

private:
    void SetLRTB();

    EMonsterAreaInfoType m_eMonsterAreaInfoType = MONSTERAREAINFOTYPE_INVALID;
    DWORD m_dwGroupID = 0;
    std::string m_strGroupName;
    std::string m_strLeaderName;
    int m_iFollowerCount = 0;
    DWORD m_dwVID = 0;
    std::string m_strMonsterName;
    DWORD m_dwCount = 0;
    DWORD m_dwDirection = DIR_NORTH;
    D3DXVECTOR2 m_v2Monsterdirection{0.0f, 1.0f};
    int m_iOriginX = -1;
    int m_iOriginY = -1;
    int m_iSizeX = -1;
    int m_iSizeY = -1;
    // Derived from origin and size and written only by SetLRTB. Left may be greater than right,
    // and top greater than bottom, when a size is negative.
    int m_iLeft = 0;
    int m_iRight = 0;
    int m_iTop = 0;
    int m_iBottom = 0;
    std::vector<SPoint> m_TempMonsterPosVector;
};
