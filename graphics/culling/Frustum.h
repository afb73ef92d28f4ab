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
    VISIBILITY ViewVolumeTest(const D3DXVECTOR3& c_v3Center, float fRadius) const;

    bool m_bUsingSphere = false;
    D3DXVECTOR3 m_v3Center{0.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;
    // Near, far, left, right, bottom, top.
    D3DXPLANE m_plane[6]{};
};
