#pragma once
// A line segment given by its start, its end, its unit direction and its length.
#include "platform/d3d/D3DX8Math.h"

class CRay
{
public:
    CRay() = default;
    CRay(const D3DXVECTOR3& v3Start, const D3DXVECTOR3& v3Direction, float fLength)
    {
        SetFromDirection(v3Start, v3Direction, fLength);
    }

    // The direction is normalised here; the end follows from it and the length.
    void SetFromDirection(const D3DXVECTOR3& v3Start, const D3DXVECTOR3& v3Direction, float fLength)
    {
        m_v3Start = v3Start;
        D3DXVec3Normalize(&m_v3Direction, &v3Direction);
        m_fLength = fLength;
        m_v3End = m_v3Start + m_v3Direction * m_fLength;
    }
    void SetFromPoints(const D3DXVECTOR3& v3Start, const D3DXVECTOR3& v3End)
    {
        m_v3Start = v3Start;
        m_v3End = v3End;
        const D3DXVECTOR3 v3Delta = v3End - v3Start;
        m_fLength = D3DXVec3Length(&v3Delta);
        D3DXVec3Normalize(&m_v3Direction, &v3Delta);
    }

    const D3DXVECTOR3& GetStartPoint() const { return m_v3Start; }
    const D3DXVECTOR3& GetEndPoint() const { return m_v3End; }
    const D3DXVECTOR3& GetDirection() const { return m_v3Direction; }
    float GetLength() const { return m_fLength; }

private:
    D3DXVECTOR3 m_v3Start{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3End{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Direction{0.0f, 0.0f, 0.0f};
    float m_fLength = 0.0f;
};
