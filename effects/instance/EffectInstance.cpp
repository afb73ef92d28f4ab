/*
 * Runs an effect from pooled parts. Binding effect data creates one particle, mesh or light
 * instance per element and points them at the effect's matrix; updates then pass the same elapsed
 * time to the three groups and derive the alive flag from their answers. Rendering wraps particles
 * and meshes in saved render states, while lights work through the light manager. Sound runs on a
 * separate counter that moves once per UpdateSound call, not with the clock. The Project methods
 * clip the geometry in view and box it on the screen. Clear must come before an instance is bound
 * again.
 */
#include "effects/instance/EffectInstance.h"

#include "effects/data/EffectData.h"
#include "effects/light/LightData.h"
#include "effects/light/LightInstance.h"
#include "effects/mesh/EffectMeshInstance.h"
#include "effects/particle/ParticleSystemData.h"
#include "effects/particle/ParticleSystemInstance.h"
#include "foundation/base/Pool.h"
#include "foundation/timer/Timer.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"
#include "sound/manager/SoundManager.h"

#include <algorithm>

namespace
{
// Built on first use, so it does not depend on the order in which static objects of other files
// are set up.
CDynamicPool<CEffectInstance>& Pool()
{
    static CDynamicPool<CEffectInstance> s_pool;
    return s_pool;
}

float CurrentSecond()
{
    const CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetCurrentSecond() : 0.0f;
}

// Binds one element instance per element of a kind, in script order, to this effect's matrix.
template <typename TInstance, typename TElement>
void BindElements(std::vector<TInstance*>& rInstances, DWORD dwCount, TElement* (CEffectData::*pGet)(DWORD) const,
                  const CEffectData& c_rData, const D3DXMATRIX* c_pmatGlobal)
{
    for (DWORD i = 0; i < dwCount; ++i)
    {
        TInstance* pInstance = TInstance::New();
        pInstance->SetDataPointer((c_rData.*pGet)(i));
        // The elements get the address of the matrix, not its values, so a later SetGlobalMatrix
        // on the effect reaches them without binding again. The effect must stay where it is in
        // memory while they live.
        pInstance->SetGlobalMatrix(c_pmatGlobal);
        rInstances.push_back(pInstance);
    }
}

template <typename TInstance>
void DeleteInstances(std::vector<TInstance*>& rInstances)
{
    for (TInstance* pInstance : rInstances)
        TInstance::Delete(pInstance);
    rInstances.clear();
}

// Every element is updated, none skipped; true when any lives.
template <typename TInstance>
bool UpdateElements(const std::vector<TInstance*>& c_rInstances, float fElapsedTime)
{
    bool bAlive = false;
    for (TInstance* pInstance : c_rInstances)
        if (pInstance->Update(fElapsedTime))
            bAlive = true;
    return bAlive;
}
} // namespace

CEffectInstance* CEffectInstance::New()
{
    return Pool().Alloc();
}

void CEffectInstance::Delete(CEffectInstance* pInstance)
{
    if (!pInstance)
        return;
    // Clearing first gives the elements back to their own pools, so an effect waiting in the pool
    // holds none of them.
    pInstance->Clear();
    Pool().Free(pInstance);
}

void CEffectInstance::DestroySystem()
{
    // The effects go first: the effect destructor runs Clear, which hands elements back to the
    // pools destroyed below.
    Pool().Destroy();
    CParticleSystemInstance::DestroySystem();
    CParticleInstance::DestroySystem();
    CEffectMeshInstance::DestroySystem();
    CLightInstance::DestroySystem();
}

size_t CEffectInstance::GetPoolCapacity()
{
    return Pool().GetCapacity();
}

CEffectInstance::CEffectInstance()
{
    D3DXMatrixIdentity(&m_matGlobal);
}

CEffectInstance::~CEffectInstance()
{
    Clear();
}

void CEffectInstance::Reset()
{
    m_isAlive = 0;
    m_dwFrame = 0;
    m_pSoundInstanceVector = nullptr;
    m_fBoundingSphereRadius = 0.0f;
    m_v3BoundingSpherePosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_pkEftData = nullptr;
    D3DXMatrixIdentity(&m_matGlobal);
}

void CEffectInstance::Clear()
{
    // The elements go before Reset because they were bound to this effect's data and matrix. The
    // base Clear is called by its qualified name since this method hides it.
    DeleteInstances(m_ParticleInstanceVector);
    DeleteInstances(m_MeshInstanceVector);
    DeleteInstances(m_LightInstanceVector);
    Reset();
    CGraphicObjectInstance::Clear();
}

void CEffectInstance::SetEffectDataPointer(const CEffectData* pData)
{
    // The flag holds until the first OnUpdate works it out from the elements. An effect bound to
    // null data therefore counts as alive until then, and has no elements to keep it so
    // afterwards.
    m_isAlive = 1;
    m_pkEftData = pData;
    m_fLastTime = CurrentSecond();
    if (!pData)
        return;
    m_fBoundingSphereRadius = pData->GetBoundingSphereRadius();
    m_v3BoundingSpherePosition = pData->GetBoundingSpherePosition();
    if (m_fBoundingSphereRadius > 0.0f)
        RegisterBoundingSphere();

    // The elements are added to whatever the vectors already hold; binding twice without Clear
    // would keep both sets running.
    BindElements(m_ParticleInstanceVector, pData->GetParticleCount(), &CEffectData::GetParticlePointer, *pData,
                 &m_matGlobal);
    BindElements(m_MeshInstanceVector, pData->GetMeshScriptCount(), &CEffectData::GetMeshScriptPointer, *pData,
                 &m_matGlobal);
    BindElements(m_LightInstanceVector, pData->GetLightCount(), &CEffectData::GetLightPointer, *pData, &m_matGlobal);
    // The sound list is borrowed by pointer, so the effect data has to outlive this instance or
    // its next Clear.
    m_pSoundInstanceVector = pData->GetSoundList();
}

bool CEffectInstance::GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius)
{
    // Only the matrix's translation moves the centre; rotation and scale do not affect it. An
    // offset of (0, 0, 50) with the effect at (100, 200, 0) gives (100, 200, 50).
    v3Center = m_v3BoundingSpherePosition + D3DXVECTOR3(m_matGlobal._41, m_matGlobal._42, m_matGlobal._43);
    fRadius = m_fBoundingSphereRadius;
    return true;
}

void CEffectInstance::DeactivateElements()
{
    // Nothing is deleted here. The alive flag changes in a later OnUpdate, once no element reports
    // itself alive.
    for (CParticleSystemInstance* pInstance : m_ParticleInstanceVector)
        pInstance->Deactivate();
    for (CEffectMeshInstance* pInstance : m_MeshInstanceVector)
        pInstance->Deactivate();
    for (CLightInstance* pInstance : m_LightInstanceVector)
        pInstance->Deactivate();
}

void CEffectInstance::UpdateSound()
{
    if (m_pSoundInstanceVector)
        if (CSoundManager* pManager = CSoundManager::InstancePtr())
            pManager->PlayFrameSounds(m_matGlobal._41, m_matGlobal._42, m_matGlobal._43, m_dwFrame,
                                      *m_pSoundInstanceVector, false);
    // The counter moves even when there is no sound list or manager. The first call after Clear
    // plays frame 0, the next frame 1, so the caller's rate sets the speed of the sounds.
    ++m_dwFrame;
}

void CEffectInstance::OnUpdate()
{
    Transform();
    const float fElapsedTime = CurrentSecond() - m_fLastTime;
    // The three results are stored before they are combined. Calling the updates inside the ||
    // expression would skip meshes and lights whenever a particle system is alive.
    const bool bParticles = UpdateElements(m_ParticleInstanceVector, fElapsedTime);
    const bool bMeshes = UpdateElements(m_MeshInstanceVector, fElapsedTime);
    const bool bLights = UpdateElements(m_LightInstanceVector, fElapsedTime);
    m_isAlive = (bParticles || bMeshes || bLights) ? 1 : 0;
    m_fLastTime = CurrentSecond();
}

void CEffectInstance::OnRender()
{
    CStateManager* pStateManager = CStateManager::InstancePtr();
    if (!pStateManager)
        return;
    CStateManager& r = *pStateManager;
    // Each state saved here has a matching restore after the drawing. A state added to one list
    // needs its partner in the other, or the effect's setting leaks into later drawing.
    r.SaveTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_NONE);
    r.SaveTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_NONE);
    r.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    r.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    r.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    r.SaveRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    r.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Depth writes are off so that blended surfaces do not hide others drawn after them.
    r.SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);

    // Colour and alpha are the texture times the texture factor: a factor of 0.5 on a texel of 0.8
    // gives 0.4.
    r.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    r.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    r.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    r.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    r.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    r.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // The vertices carry a position and one set of texture coordinates but no colour, which is why
    // tinting has to come from the texture factor.
    r.SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);

    for (CParticleSystemInstance* pInstance : m_ParticleInstanceVector)
        pInstance->Render();
    for (CEffectMeshInstance* pInstance : m_MeshInstanceVector)
        pInstance->Render();

    r.RestoreTextureStageState(0, D3DTSS_MINFILTER);
    r.RestoreTextureStageState(0, D3DTSS_MAGFILTER);
    r.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    r.RestoreRenderState(D3DRS_SRCBLEND);
    r.RestoreRenderState(D3DRS_DESTBLEND);
    r.RestoreRenderState(D3DRS_ALPHATESTENABLE);
    r.RestoreRenderState(D3DRS_CULLMODE);
    r.RestoreRenderState(D3DRS_ZWRITEENABLE);
}

bool CEffectInstance::ProjectParticles(SSceneThing* pThing, std::vector<SSceneThing>* pQuads) const
{
    std::vector<D3DXVECTOR3> kCorners;
    // Corners of all the systems gather in one list, four in a row per quad; the loop below relies
    // on that grouping.
    for (const CParticleSystemInstance* pSystem : m_ParticleInstanceVector)
        if (pSystem)
            pSystem->GetQuadCorners(&kCorners);
    // Fast sparks scatter behind the eye and past the far plane while others still show: each quad is cut to the
    // part between the near and the far plane, and boxed by what is left of it (none when nothing is).
    std::vector<D3DXVECTOR3> kShown, kQuad;
    for (size_t i = 0; i + 4 <= kCorners.size(); i += 4)
    {
        // Emptied for each quad because ClipScenePolygon adds to its output, and the box below
        // must cover this quad alone.
        kQuad.clear();
        ClipScenePolygon(std::span(kCorners).subspan(i, 4), &kQuad);
        SSceneThing kQuadBox;
        if (pQuads && BoxScreenPoints(kQuad, &kQuadBox))
            pQuads->push_back(kQuadBox);
        kShown.insert(kShown.end(), kQuad.begin(), kQuad.end());
    }
    return BoxScreenPoints(kShown, pThing);
}

namespace
{
// The screen box round the part of the world polygons (corner counts each) between the near and the far plane.
bool BoxClippedPolygons(std::span<const D3DXVECTOR3> c_kCorners, size_t uCorners, SSceneThing* pBox)
{
    std::vector<D3DXVECTOR3> kShown;
    // The corner count must be above 0, or the loop would never advance. An incomplete polygon at
    // the end is ignored: 10 corners taken 4 at a time give two quads.
    for (size_t i = 0; i + uCorners <= c_kCorners.size(); i += uCorners)
        ClipScenePolygon(c_kCorners.subspan(i, uCorners), &kShown);
    return BoxScreenPoints(kShown, pBox);
}
} // namespace

void CEffectInstance::ProjectMeshes(std::vector<SSceneThing>* pBoxes) const
{
    std::vector<D3DXVECTOR3> kCorners;
    for (const CEffectMeshInstance* pMesh : m_MeshInstanceVector)
    {
        // Emptied per mesh so that each box covers one mesh, not those before it too.
        kCorners.clear();
        pMesh->GetDrawnTriangles(&kCorners);
        SSceneThing kBox;
        if (BoxClippedPolygons(kCorners, 3, &kBox))
            pBoxes->push_back(kBox);
    }
}

void CEffectInstance::ProjectLights(std::vector<SSceneThing>* pBoxes, std::vector<D3DXVECTOR4>* pReaches) const
{
    // The ball a light reaches, boxed by the six faces of the cube round it.
    static constexpr int c_aiFaces[6][4][3] = {
        {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
        {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}};
    std::vector<D3DXVECTOR3> kCorners;
    for (const CLightInstance* pLight : m_LightInstanceVector)
    {
        D3DXVECTOR3 v3Center;
        float fRange = 0.0f;
        // The negated comparison drops a NaN range as well as zero and negative ones.
        if (!pLight->GetLitSphere(&v3Center, &fRange) || !(fRange > 0.0f))
            continue;
        kCorners.clear();
        // Scales the unit cube by the range: a light at (10, 0, 0) with range 5 has its first
        // corner at (5, -5, -5). Six faces of four corners make 24 points, matching the corner
        // count passed below.
        for (const auto& c_rFace : c_aiFaces)
            for (const auto& c_rCorner : c_rFace)
                kCorners.push_back(v3Center +
                                   fRange * D3DXVECTOR3(float(c_rCorner[0]), float(c_rCorner[1]), float(c_rCorner[2])));
        SSceneThing kBox;
        if (!BoxClippedPolygons(kCorners, 4, &kBox))
            continue;
        pBoxes->push_back(kBox);
        // Added only after the box was accepted, so lists that start out empty stay in step: reach
        // i belongs to box i.
        if (pReaches)
            pReaches->emplace_back(v3Center.x, v3Center.y, v3Center.z, fRange);
    }
}
