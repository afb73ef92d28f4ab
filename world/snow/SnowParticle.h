#pragma once
// One snow flake: falls, sways sideways on screen, and dies well below the player or far from the spawn centre.
// Flakes are recycled through a process-wide free list.
#include "platform/d3d/D3DX8Math.h"

#include <cmath>

struct SParticleVertex
{
    D3DXVECTOR3 v3Pos;
    float u, v;
};
static_assert(sizeof(SParticleVertex) == 20);

class CSnowParticle
{
public:
    // Half of the largest distance a flake may drift from the spawn centre in x or y.
    static constexpr float c_fDeathDistance = 70000.0f;
    static constexpr float c_fDeathDepth = 500.0f;

    // The last idle flake, or a new one.
    static CSnowParticle* New();
    static void Delete(CSnowParticle* pParticle);
    // Deletes every idle flake.
    static void DestroyPool();
    static size_t GetPoolSize();

    // Random numbers are drawn in a fixed order, so a seeded source gives the same flakes.
    void Init(const D3DXVECTOR3& c_rv3Center);
    void Update(float fElapsedTime, const D3DXVECTOR3& c_rv3Center);
    // Fills the flake's four corners, facing the camera.
    void GetVerticies(SParticleVertex& rv0, SParticleVertex& rv1, SParticleVertex& rv2, SParticleVertex& rv3);
    void SetCameraVertex(const D3DXVECTOR3& c_rv3Up, const D3DXVECTOR3& c_rv3Cross);
    bool IsActivate() const { return m_bActivate; }

    bool m_bActivate = false;
    float m_fHalfWidth = 0.0f;
    float m_fHalfHeight = 0.0f;
    D3DXVECTOR3 m_v3Velocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Up{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Cross{0.0f, 0.0f, 0.0f};
    float m_fPeriod = 0.0f;
    float m_fcurRadian = 0.0f;
};

// Inline and written out per component: these run for every flake every frame.
inline void CSnowParticle::Update(float fElapsedTime, const D3DXVECTOR3& c_rv3Center)
{
    const float fSway = std::sin(m_fcurRadian) / 10.0f;
    m_v3Position.x += m_v3Velocity.x * fElapsedTime + m_v3Cross.x * fSway;
    m_v3Position.y += m_v3Velocity.y * fElapsedTime + m_v3Cross.y * fSway;
    m_v3Position.z += m_v3Velocity.z * fElapsedTime;
    m_fcurRadian += m_fPeriod * fElapsedTime;

    if (m_v3Position.z < c_rv3Center.z - c_fDeathDepth ||
        std::fabs(m_v3Position.x - c_rv3Center.x) > c_fDeathDistance ||
        std::fabs(m_v3Position.y - c_rv3Center.y) > c_fDeathDistance)
        m_bActivate = false;
}

inline void CSnowParticle::SetCameraVertex(const D3DXVECTOR3& c_rv3Up, const D3DXVECTOR3& c_rv3Cross)
{
    m_v3Up = {c_rv3Up.x * m_fHalfWidth, c_rv3Up.y * m_fHalfWidth, c_rv3Up.z * m_fHalfWidth};
    m_v3Cross = {c_rv3Cross.x * m_fHalfHeight, c_rv3Cross.y * m_fHalfHeight, c_rv3Cross.z * m_fHalfHeight};
}

inline void CSnowParticle::GetVerticies(SParticleVertex& rv0, SParticleVertex& rv1, SParticleVertex& rv2,
                                        SParticleVertex& rv3)
{
    // Copies: the vertex writes could alias the flake, and reloading its corners after each write stalls on the
    // stores SetCameraVertex has just made.
    const D3DXVECTOR3 p = m_v3Position;
    const D3DXVECTOR3 c = m_v3Cross;
    const D3DXVECTOR3 u = m_v3Up;
    rv0 = {{p.x - c.x - u.x, p.y - c.y - u.y, p.z - c.z - u.z}, 0.0f, 0.0f};
    rv1 = {{p.x + c.x - u.x, p.y + c.y - u.y, p.z + c.z - u.z}, 1.0f, 0.0f};
    rv2 = {{p.x - c.x + u.x, p.y - c.y + u.y, p.z - c.z + u.z}, 0.0f, 1.0f};
    rv3 = {{p.x + c.x + u.x, p.y + c.y + u.y, p.z + c.z + u.z}, 1.0f, 1.0f};
}
