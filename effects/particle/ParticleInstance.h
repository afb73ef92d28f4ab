#pragma once
// One particle of a running particle system: where it is and how it moves, how it looks, how long it lives, and the
// chain of steps that age it.
#include "effects/base/TimeEvent.h"
#include "graphics/image/InstancePool.h"

#include <array>

class CParticleProperty;
class CEmitterProperty;
namespace NEffectUpdateDecorator
{
class CBaseDecorator;
}

// One corner of a particle quad: position and texture coordinates (D3DFVF_XYZ | D3DFVF_TEX1).
struct SParticleVertex
{
    D3DXVECTOR3 position;
    float u;
    float v;
};
static_assert(sizeof(SParticleVertex) == 20);

// The camera's unit axes as the quads face them.
struct SParticleCamera
{
    D3DXVECTOR3 v3View{0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 v3Cross{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 v3Up{0.0f, 0.0f, 1.0f};
};

// Pooled: Delete frees the chain, resets the particle and gives it back.
class CParticleInstance : public TInstancePool<CParticleInstance>
{
public:
    CParticleInstance() { Reset(); }
    ~CParticleInstance();
    CParticleInstance(const CParticleInstance&) = delete;
    CParticleInstance& operator=(const CParticleInstance&) = delete;

    // Ages and moves the particle; false once its life is over. The angle (degrees) turns it about its emission
    // centre: in x and y when attached, else about the axis.
    bool Update(float fElapsedTime, float fAngle, const D3DXVECTOR3& c_rv3Axis);
    // The quad's four corners in strip order, turned about the world z axis by the extra angle (radians). With a
    // matrix the quad follows it (attached particles).
    void BuildQuad(const D3DXMATRIX* c_pmatGlobal, const SParticleCamera& c_rCamera, float fExtraAngle = 0.0f);
    // The corners BuildQuad gives, leaving the mesh alone.
    std::array<D3DXVECTOR3, 4> GetQuadCorners(const D3DXMATRIX* c_pmatGlobal, const SParticleCamera& c_rCamera,
                                              float fExtraAngle = 0.0f) const;
    float GetCullingRadius() const { return m_fScaleX * m_fSizeX + m_fScaleY * m_fSizeY; }

    // Frees the chain from its header on.
    void DeleteDecorators();
    // The chain freed and the particle reset.
    void Destroy()
    {
        DeleteDecorators();
        Reset();
    }

    D3DXVECTOR3 m_v3StartPosition{0.0f, 0.0f, 0.0f}; // emission centre
    D3DXVECTOR3 m_v3Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3LastPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Velocity{0.0f, 0.0f, 0.0f}; // units a second
    float m_fSizeX = 0.0f;                      // half extents before scaling
    float m_fSizeY = 0.0f;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fRotation = 0.0f; // degrees
    DWORDCOLOR m_dcColor = 0xffffffff;
    BYTE m_byTextureAnimationType = 0;
    BYTE m_byFrameIndex = 0;
    float m_fLifeTime = 0.0f;
    float m_fLastLifeTime = 0.0f; // remaining
    const CParticleProperty* m_pParticleProperty = nullptr;
    const CEmitterProperty* m_pEmitterProperty = nullptr;
    float m_fAirResistance = 0.0f;
    float m_fRotationSpeed = 0.0f; // degrees a second
    float m_fGravity = 0.0f;
    NEffectUpdateDecorator::CBaseDecorator* m_pDecorator = nullptr; // the chain's header, owned
    std::array<SParticleVertex, 4> m_ParticleMesh{};

private:
    void Reset();
};
