/*
 * Ages, moves and shapes one particle. Update runs the chain of steps before the move, so a
 * velocity changed by a step already counts in the same update, and then turns the new position
 * about the emission centre. GetQuadCorners derives two axes from the particle's state and the
 * camera, and BuildQuad copies the resulting corners into the mesh, whose texture coordinates were
 * set by Reset.
 */
#include "effects/particle/ParticleInstance.h"

#include "effects/base/Direction.h"
#include "effects/particle/Decorators.h"
#include "effects/particle/ParticleProperty.h"

#include <cmath>

namespace
{
constexpr float c_fDegreeToRadian = 0.017453292f;

// The quad's texture corners, in strip order.
constexpr float c_afU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
// Matches the corner order of GetQuadCorners: P - A - B gets (0, 1), P - A + B gets (0, 0), P + A
// - B gets (1, 1) and P + A + B gets (1, 0). Changing one order without the other garbles the
// image.
constexpr float c_afV[4] = {1.0f, 0.0f, 1.0f, 0.0f};

// v turned by the unit quaternion: q v q*.
D3DXVECTOR3 Turn(const D3DXQUATERNION& q, const D3DXVECTOR3& v)
{
    const D3DXQUATERNION conj(-q.x, -q.y, -q.z, q.w);
    // D3DXQuaternionMultiply takes its factors the other way round, so it can't replace
    // HamiltonProduct here without swapping them.
    const D3DXQUATERNION r = HamiltonProduct(HamiltonProduct(q, D3DXQUATERNION(v.x, v.y, v.z, 0.0f)), conj);
    return D3DXVECTOR3(r.x, r.y, r.z);
}
} // namespace

CParticleInstance::~CParticleInstance()
{
    DeleteDecorators();
}

// Drops the chain pointer without freeing it, so DeleteDecorators must run first, as in Destroy.
// Size, rotation, life times, start position and the property pointers keep their old values and
// have to be set when the particle is used again.
void CParticleInstance::Reset()
{
    m_v3Position = m_v3LastPosition = m_v3Velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_pDecorator = nullptr;
    m_dcColor = 0xffffffff;
    m_byFrameIndex = 0;
    m_fScaleX = m_fScaleY = 1.0f;
    for (int i = 0; i < 4; ++i)
    {
        m_ParticleMesh[i].u = c_afU[i];
        m_ParticleMesh[i].v = c_afV[i];
    }
}

void CParticleInstance::DeleteDecorators()
{
    NEffectUpdateDecorator::DeleteChain(m_pDecorator);
    // Without this the destructor would free the same chain a second time.
    m_pDecorator = nullptr;
}

bool CParticleInstance::Update(float fElapsedTime, float fAngle, const D3DXVECTOR3& c_rv3Axis)
{
    m_fLastLifeTime -= fElapsedTime;
    // An expired particle neither runs its steps nor moves. With exactly 0 left it still gets an
    // update, at life fraction 1.
    if (m_fLastLifeTime < 0.0f)
        return false;

    // With a life of 2 s and 0.5 s remaining the fraction is (2 - 0.5) / 2 = 0.75.
    const NEffectUpdateDecorator::SDecoratorArgument c_kArgument{(m_fLifeTime - m_fLastLifeTime) / m_fLifeTime,
                                                                 fElapsedTime, this};
    NEffectUpdateDecorator::RunChain(m_pDecorator, c_kArgument);

    // Taken before both the move and the turn, so a stretched quad follows the whole path of this
    // update.
    m_v3LastPosition = m_v3Position;
    m_v3Position += m_v3Velocity * fElapsedTime;

    if (fAngle != 0.0f)
    {
        const float a = fAngle * c_fDegreeToRadian;
        const D3DXVECTOR3 d = m_v3Position - m_v3StartPosition;
        if (m_pParticleProperty && m_pParticleProperty->m_bAttachFlag)
        {
            // Turns by -a about z, the same sense as the other branch: at 90 degrees an offset of
            // (1, 0) becomes (0, -1). The z from the move stays.
            const float c = std::cos(a), s = std::sin(a);
            m_v3Position.x = m_v3StartPosition.x + d.x * c + d.y * s;
            m_v3Position.y = m_v3StartPosition.y - d.x * s + d.y * c;
        }
        else
        {
            // q* d q turns d by -a about the axis.
            D3DXQUATERNION q;
            D3DXQuaternionRotationAxis(&q, &c_rv3Axis, a);
            const D3DXQUATERNION conj(-q.x, -q.y, -q.z, q.w);
            m_v3Position = m_v3StartPosition + Turn(conj, d);
        }
    }
    return true;
}

void CParticleInstance::BuildQuad(const D3DXMATRIX* c_pmatGlobal, const SParticleCamera& c_rCamera, float fExtraAngle)
{
    const std::array<D3DXVECTOR3, 4> av3Corners = GetQuadCorners(c_pmatGlobal, c_rCamera, fExtraAngle);
    for (size_t i = 0; i < av3Corners.size(); ++i)
        m_ParticleMesh[i].position = av3Corners[i];
}

std::array<D3DXVECTOR3, 4> CParticleInstance::GetQuadCorners(const D3DXMATRIX* c_pmatGlobal,
                                                             const SParticleCamera& c_rCamera, float fExtraAngle) const
{
    // A particle without a property is drawn facing the camera, neither stretched nor attached.
    const BYTE byBillboardType = m_pParticleProperty ? m_pParticleProperty->m_byBillboardType : 0;
    const bool bStretch = m_pParticleProperty && m_pParticleProperty->m_bStretchFlag;
    const bool bAttach = m_pParticleProperty && m_pParticleProperty->m_bAttachFlag;
    const float rr = m_fRotation * c_fDegreeToRadian;

    D3DXVECTOR3 A, B;
    if (bStretch)
    {
        D3DXVECTOR3 d = m_v3Position - m_v3LastPosition;
        if (c_pmatGlobal)
            D3DXVec3TransformNormal(&d, &d, c_pmatGlobal);
        const float fLength = D3DXVec3Length(&d);
        // The stretch is ln(length + 1) + 1, about 1.69 for a step of 1 and 3.40 for a step of 10,
        // so fast particles don't grow without measure. A particle that did not move has no
        // direction to divide out and stands along z with length 1.
        if (fLength == 0.0f)
            A = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        else
            A = d * ((std::log(fLength + 1.0f) + 1.0f) / fLength);
        // Normalised because A carries the stretch, which must not widen the quad too.
        D3DXVec3Cross(&B, &A, &c_rCamera.v3View);
        D3DXVec3Normalize(&B, &B);
    }
    else if (byBillboardType == 2 || byBillboardType == 4 || byBillboardType == 5)
    {
        // Upright on the world z axis, turning only sideways towards the camera; normalising makes
        // up for the part of the view that points up or down.
        A = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        B = D3DXVECTOR3(-c_rCamera.v3View.y, c_rCamera.v3View.x, 0.0f);
        D3DXVec3Normalize(&B, &B);
        // Any rotation but 0 takes the quarter-turned pair (tuned data relies on it).
        if (m_fRotation != 0.0f)
        {
            const float s = std::sin(rr), c = std::cos(rr);
            const D3DXVECTOR3 A0 = A, B0 = B;
            A = -s * A0 - c * B0;
            B = c * A0 - s * B0;
        }
    }
    else if (byBillboardType == 3)
    {
        // Lies flat in the xy plane whatever the camera does.
        A = D3DXVECTOR3(std::cos(rr), -std::sin(rr), 0.0f);
        B = D3DXVECTOR3(std::sin(rr), std::cos(rr), 0.0f);
    }
    else
    {
        A = -c_rCamera.v3Cross;
        B = c_rCamera.v3Up;
        if (m_fRotation != 0.0f)
        {
            D3DXQUATERNION q;
            D3DXQuaternionRotationAxis(&q, &c_rCamera.v3View, rr);
            A = Turn(q, A);
            B = Turn(q, B);
        }
    }

    // Radians, unlike m_fRotation. Only the axes turn, so the quad spins in place.
    if (fExtraAngle != 0.0f)
    {
        const float c = std::cos(fExtraAngle), s = std::sin(fExtraAngle);
        A = D3DXVECTOR3(A.x * c - A.y * s, A.x * s + A.y * c, A.z);
        B = D3DXVECTOR3(B.x * c - B.y * s, B.x * s + B.y * c, B.z);
    }

    const D3DXVECTOR3 v3A = A * (m_fScaleY * m_fSizeY);
    const D3DXVECTOR3 v3B = B * (m_fScaleX * m_fSizeX);
    D3DXVECTOR3 P = m_v3Position;
    // Without the attach flag the position is used as it stands, even when a matrix is given.
    if (c_pmatGlobal && bAttach)
        D3DXVec3TransformCoord(&P, &P, c_pmatGlobal);
    return {P - v3A - v3B, P - v3A + v3B, P + v3A - v3B, P + v3A + v3B};
}
