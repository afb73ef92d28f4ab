#pragma once
// The view volume: six normalised planes and a bounding sphere for a quick rejection.
#include "platform/d3d/D3DX8Math.h"

enum VISIBILITY
{
    VS_INSIDE = 0,
    VS_PARTIAL = 1,
    VS_OUTSIDE = 2,
};

class Frustum
{
public:
    // mat: view x projection. fFov in degrees; v3Look is the unit view direction.
    void BuildViewFrustum(const D3DXMATRIX& mat, float fNear, float fFar, float fFov, float fAspect,
                          const D3DXVECTOR3& c_v3Eye, const D3DXVECTOR3& c_v3Look);
    // Inline: the sphere tree's walk runs it for every node it reaches.
    VISIBILITY ViewVolumeTest(const D3DXVECTOR3& c_v3Center, float fRadius) const
    {
        if (m_bUsingSphere)
        {
            const float dx = c_v3Center.x - m_v3Center.x, dy = c_v3Center.y - m_v3Center.y,
                        dz = c_v3Center.z - m_v3Center.z;
            const float fReach = m_fRadius + fRadius;
            if (dx * dx + dy * dy + dz * dz > fReach * fReach)
                return VS_OUTSIDE;
        }
        bool bPartial = false;
        for (const D3DXPLANE& plane : m_plane)
        {
            const float fDistance = plane.a * c_v3Center.x + plane.b * c_v3Center.y + plane.c * c_v3Center.z + plane.d;
            if (fDistance <= -fRadius)
                return VS_OUTSIDE;
            if (fDistance <= fRadius)
                bPartial = true;
        }
        return bPartial ? VS_PARTIAL : VS_INSIDE;
    }

    bool m_bUsingSphere = false;
    D3DXVECTOR3 m_v3Center{0.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;
    // Near, far, left, right, bottom, top.
    D3DXPLANE m_plane[6]{};
};
