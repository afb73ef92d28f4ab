/*
 * Hands out flakes from a last-in, first-out free list and scatters them at birth. A recycled
 * flake still carries its previous life, so Init must follow New; it resets everything except the
 * camera vectors, which SetCameraVertex fills.
 */
#include "world/snow/SnowParticle.h"

#include "foundation/base/Random.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
std::vector<std::unique_ptr<CSnowParticle>>& FreeList()
{
    static std::vector<std::unique_ptr<CSnowParticle>> s_freeList;
    return s_freeList;
}
} // namespace

CSnowParticle* CSnowParticle::New()
{
    auto& rFreeList = FreeList();
    if (rFreeList.empty())
        return new CSnowParticle;
    // Ownership is released before pop_back, which would otherwise delete the flake being
    // returned.
    CSnowParticle* pParticle = rFreeList.back().release();
    rFreeList.pop_back();
    return pParticle;
}

void CSnowParticle::Delete(CSnowParticle* pParticle)
{
    if (pParticle)
        FreeList().emplace_back(pParticle);
}

void CSnowParticle::DestroyPool()
{
    FreeList().clear();
}

size_t CSnowParticle::GetPoolSize()
{
    return FreeList().size();
}

void CSnowParticle::Init(const D3DXVECTOR3& c_rv3Center)
{
    const float fRot = D3DXToRadian(GetRandomFloat(0.0f, 36000.0f) / 100.0f);
    const float fDistance = GetRandomFloat(0.0f, 70000.0f) / 10.0f;
    // The angle covers a full turn and the distance reaches 7,000: at 90 degrees and 7,000 the
    // flake starts 7,000 from the centre along x, with y unchanged.
    m_v3Position.x = c_rv3Center.x + std::sin(fRot) * fDistance;
    m_v3Position.y = c_rv3Center.y + std::cos(fRot) * fDistance;
    m_v3Position.z = c_rv3Center.z + GetRandomFloat(1500.0f, 2000.0f);
    m_v3Velocity = {0.0f, 0.0f, GetRandomFloat(-50.0f, -200.0f)};
    m_fHalfWidth = GetRandomFloat(2.0f, 7.0f);
    m_fHalfHeight = m_fHalfWidth;
    m_bActivate = true;
    m_fPeriod = GetRandomFloat(1.5f, 5.0f);
    m_fcurRadian = GetRandomFloat(-1.6f, 1.6f);
    GetRandomFloat(1.0f, 3.0f); // drawn and not used, as the flake's sequence always was
}
