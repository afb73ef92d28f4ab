#pragma once
// Keyed curves over time that the element scripts use for their animated values: a float, a colour or a position
// per key, read from a key's token list and looked up at any time.
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <string_view>
#include <vector>

class CTextFileLoader;

template <typename T>
struct CTimeEvent
{
    float m_fTime = 0.0f;
    T m_Value{};
};

// A colour as A in bits 24-31, R 16-23, G 8-15, B 0-7.
using DWORDCOLOR = DWORD;

using TTimeEventTypeFloat = CTimeEvent<float>;
using TTimeEventTableFloat = std::vector<TTimeEventTypeFloat>;
using TTimeEventTypeColor = CTimeEvent<DWORDCOLOR>;
using TTimeEventTableColor = std::vector<TTimeEventTypeColor>;

enum EMovingType
{
    MOVING_TYPE_DIRECT = 0,
    MOVING_TYPE_BEZIER_CURVE = 1,
};

struct TEffectPosition
{
    float m_fTime = 0.0f;
    D3DXVECTOR3 m_vecPosition{0.0f, 0.0f, 0.0f};
    int m_iMovingType = MOVING_TYPE_DIRECT;
    // An offset from m_vecPosition; zero for a straight segment.
    D3DXVECTOR3 m_vecControlPoint{0.0f, 0.0f, 0.0f};
};
using TTimeEventTablePosition = std::vector<TEffectPosition>;

// A script number: the longest leading decimal number of the token in the C locale, 0 when it has none.
float ReadScriptFloat(const std::string& c_rstrToken);

// Fills the table from the key's tokens taken in (time, value) pairs; an odd last token is dropped. False, the table
// untouched, when the current group has no such key.
bool GetTokenTimeEventFloat(const CTextFileLoader& c_rLoader, std::string_view c_strKey,
                            TTimeEventTableFloat* pTimeEventFloat);

// The value at a time: the first or last key's value outside the keys, a key's own value at its time, else the
// straight line between the neighbouring keys; 0 for an empty table. Unsorted tables give one of their values or a
// point between two of them, never anything from outside the table.
void GetTimeEventValue(const TTimeEventTableFloat& c_rTable, float fTime, float* pValue);

// The position at a time; the origin for an empty table. The earlier key of a segment decides whether it is a
// straight line or a quadratic curve through its control point.
void GetTimeEventPosition(const TTimeEventTablePosition& c_rTable, float fTime, D3DXVECTOR3* pPosition);
