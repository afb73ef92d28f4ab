/*
 * Records where a weapon's root and tip have been and draws the band between the two paths. Create
 * binds a trace to a model part and measures its length; each Update ages the stored samples and,
 * while sampling, puts a new root and tip pair at the front of the two lists. Render turns the
 * lists into a triangle strip through SampleTraceCurve and draws it with blending. The lists are
 * filled in pairs and aged by the same interval, so they stay equally long. Position and rotation
 * must be set before Update, which bakes them into each new sample.
 */
#include "actors/trace/WeaponTrace.h"

#include "foundation/base/Pool.h"
#include "foundation/timer/Timer.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"
#include "models/thing/GraphicThingInstance.h"

#include <algorithm>
#include <cmath>

namespace
{
CDynamicPool<CWeaponTrace> s_kWeaponTracePool;

// Without a timer the clock stands at 0, so the intervals are 0 and the samples do not age.
float FrameSecond()
{
    const CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetCurrentSecond() : 0.0f;
}

// Adds the interval to every sample; drops the first one past the maximum age and everything older.
void AgeSamples(CWeaponTrace::TTimePointList& rList, float fElapsed, float fMaxAge)
{
    for (auto it = rList.begin(); it != rList.end(); ++it)
    {
        it->fAge += fElapsed;
        // Ages do not decrease towards the back, so all that follows the first expired sample has
        // expired too. The erase invalidates the iterator, hence the return.
        if (it->fAge > fMaxAge)
        {
            rList.erase(it, rList.end());
            return;
        }
    }
}

// The tip edge: bright when new, gone from half the maximum age on.
DWORD TipAlpha(float fAge, float fMaxAge)
{
    // A new sample gives 1 / 2.5 - 0.1 = 0.3, an alpha of 77; a quarter of the maximum age gives
    // 0.5625 / 2.5 - 0.1 = 0.125, an alpha of 32.
    const float f = std::clamp(fAge / fMaxAge, 0.0f, 1.0f);
    const float g = std::clamp((1.0f - f) * (1.0f - f) / 2.5f - 0.1f, 0.0f, 1.0f);
    if (g >= 1.0f)
        return 255;
    if (g <= 0.0f)
        return 0;
    return DWORD(g * 255.0f + 0.5f);
}
} // namespace

CWeaponTrace* CWeaponTrace::New()
{
    CWeaponTrace* pTrace = s_kWeaponTracePool.Alloc();
    pTrace->Clear();
    return pTrace;
}

void CWeaponTrace::Delete(CWeaponTrace* pTrace)
{
    if (!pTrace)
        return;
    // Cleared before it goes back, so a trace waiting in the pool keeps no samples, picture or
    // pointer to an instance.
    pTrace->Clear();
    s_kWeaponTracePool.Free(pTrace);
}

void CWeaponTrace::DestroySystem()
{
    s_kWeaponTracePool.Destroy();
}

size_t CWeaponTrace::GetPoolCapacity()
{
    return s_kWeaponTracePool.GetCapacity();
}

CWeaponTrace::CWeaponTrace()
{
    Clear();
}

void CWeaponTrace::Clear()
{
    // Restarts the clock, so that the next Update does not age samples by the time spent idle or
    // in the pool.
    m_fLastUpdate = FrameSecond();
    m_BaseTimePointList.clear();
    m_TipTimePointList.clear();
    m_PDTVertexVector.clear();
    m_fMaxAge = c_fMaxAge;
    m_fSamplingTime = c_fSamplingStep;
    m_pInstance = nullptr;
    m_dwModelInstanceIndex = 0;
    m_ImageInstance.Destroy();
    m_v3Position = {0.0f, 0.0f, 0.0f};
    m_fRotation = 0.0f;
    m_fLength = 0.0f;
    m_isPlaying = FALSE;
    m_bUseTexture = FALSE;
    m_dwBoneIndex = 0;
}

bool CWeaponTrace::Create(CGraphicThingInstance* pInstance, DWORD dwModelInstanceIndex, const CItemData*)
{
    if (!pInstance)
        return false;
    // Bone matrices are current only after a pose.
    pInstance->Update();
    pInstance->DeformNoSkin();

    D3DXVECTOR3 v3Min, v3Max;
    // A failure up to here leaves an earlier binding as it was; the members are written only
    // below.
    if (!pInstance->GetModelInstanceBoundBox(int(dwModelInstanceIndex), &v3Min, &v3Max))
        return false;

    m_dwBoneIndex = 0;
    m_dwModelInstanceIndex = dwModelInstanceIndex;
    m_pInstance = pInstance;

    const D3DXMATRIX* pBone = nullptr;
    D3DXVECTOR3 v3Root(0.0f, 0.0f, 0.0f);
    // Without a matrix for bone 0 the root stays at the origin and the length is measured from
    // there.
    if (pInstance->GetBoneMatrix(int(dwModelInstanceIndex), 0, &pBone))
        v3Root = {pBone->_41, pBone->_42, pBone->_43};
    // The farthest box corner from the weapon's root.
    const D3DXVECTOR3 v3ToMin = v3Root - v3Min, v3ToMax = v3Root - v3Max;
    // A root at the origin with corners (-1, -1, -10) and (1, 1, 90) gives the square root of
    // 8102, about 90.
    m_fLength = std::sqrt(std::max(D3DXVec3LengthSq(&v3ToMin), D3DXVec3LengthSq(&v3ToMax)));
    return true;
}

void CWeaponTrace::Update(float fLengthScale)
{
    const float fNow = FrameSecond();
    const float fElapsed = fNow - m_fLastUpdate;
    // Moves on even when no instance is bound, so that the first Update after Create sees a normal
    // interval.
    m_fLastUpdate = fNow;
    if (!m_pInstance)
        return;

    // Ageing comes before the sampling test: after StopSampling the trail still runs out. It also
    // comes before the new samples are added, which thus start at age 0.
    AgeSamples(m_BaseTimePointList, fElapsed, m_fMaxAge);
    AgeSamples(m_TipTimePointList, fElapsed, m_fMaxAge);

    // The height is the one last given to SetPosition; Clear sets it to 0, so nothing is sampled
    // until a position above the limit is set.
    if (!m_isPlaying || m_v3Position.z < c_fMinHeight)
        return;

    const int iPart = int(m_dwModelInstanceIndex), iBone = int(m_dwBoneIndex);
    const D3DXMATRIX* pComposite = nullptr;
    const D3DXMATRIX* pWorld = nullptr;
    // Both matrices are fetched before either list is touched: a failure adds no sample, and the
    // lists stay paired.
    if (!m_pInstance->GetCompositeBoneMatrix(iPart, iBone, &pComposite) ||
        !m_pInstance->GetBoneMatrix(iPart, iBone, &pWorld))
        return;

    // The axes come from the composite matrix, the translation from the bone matrix.
    D3DXMATRIX matBone = *pComposite;
    matBone._41 = pWorld->_41;
    matBone._42 = pWorld->_42;
    matBone._43 = pWorld->_43;
    D3DXMATRIX matRotation, matPlaced;
    D3DXMatrixRotationZ(&matRotation, D3DXToRadian(m_fRotation));
    // Vectors are rows here, so the left matrix acts first: the bone is placed, then turned about
    // Z around the model's origin. The position is added afterwards and is therefore not turned.
    D3DXMatrixMultiply(&matPlaced, &matBone, &matRotation);

    STimePoint base;
    base.v3Position = D3DXVECTOR3(matPlaced._41, matPlaced._42, matPlaced._43) + m_v3Position;
    m_BaseTimePointList.push_front(base);

    D3DXMATRIX matTip;
    // The offset lies on the left of the product, so it runs along the bone's own Z axis and turns
    // with the weapon.
    D3DXMatrixTranslation(&matTip, 0.0f, 0.0f, m_fLength * fLengthScale);
    D3DXMatrixMultiply(&matTip, &matTip, &matPlaced);
    STimePoint tip;
    tip.v3Position = D3DXVECTOR3(matTip._41, matTip._42, matTip._43) + m_v3Position;
    m_TipTimePointList.push_front(tip);
}

bool CWeaponTrace::__BuildVertices()
{
    m_PDTVertexVector.clear();
    if (m_TipTimePointList.size() < 2)
        return false;

    const float fOldest = m_TipTimePointList.back().fAge;
    const float fSpan = fOldest <= m_fMaxAge ? fOldest : m_fMaxAge;
    // Curve times count from the newest sample, not from now. Adding that sample's age keeps the
    // tip fading once sampling has stopped and no sample of age 0 arrives.
    const float fNewestTipAge = m_TipTimePointList.front().fAge;

    const std::vector<STraceCurveSample> base = SampleTraceCurve(m_BaseTimePointList, m_fSamplingTime, fSpan);
    const std::vector<STraceCurveSample> tip = SampleTraceCurve(m_TipTimePointList, m_fSamplingTime, fSpan);
    // Both sides sample the same steps; a shorter base side (never made by Update) ends the strip early.
    const size_t uCount = std::min(base.size(), tip.size());
    m_PDTVertexVector.reserve(uCount * 2);
    for (size_t k = 0; k < uCount; ++k)
    {
        const float u = tip[k].fTime / m_fMaxAge;
        const DWORD dwAlpha = TipAlpha(fNewestTipAge + tip[k].fTime, m_fMaxAge);
        m_PDTVertexVector.push_back({tip[k].v3Position, (dwAlpha << 24) | c_dwColor, {u, 0.0f}});
        // The colour has no bits in its alpha byte, so the base edge is fully transparent and the
        // band fades from tip to base.
        m_PDTVertexVector.push_back({base[k].v3Position, c_dwColor, {base[k].fTime / m_fMaxAge, 1.0f}});
    }
    return true;
}

void CWeaponTrace::Render()
{
    // Vertices come in pairs, so a visible strip needs two curve steps, which make four vertices.
    if (!__BuildVertices() || m_PDTVertexVector.size() <= 3)
        return;

    CStateManager& rState = STATEMANAGER;
    // The samples already hold world positions; any other world matrix would move them a second
    // time.
    rState.SaveTransform(D3DTS_WORLD, &CGraphicBase::GetIdentityMatrix());
    rState.SaveVertexShader(c_dwPDTVertexFVF);
    // A swing can show either face of the band, so neither is culled. Depth is tested but not
    // written: nearer things hide the trail, and the trail hides nothing drawn later.
    rState.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    rState.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    rState.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rState.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    rState.SaveRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    rState.SaveRenderState(D3DRS_ALPHAREF, 17);
    rState.SaveRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    rState.SaveRenderState(D3DRS_ZENABLE, TRUE);
    rState.SaveRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rState.SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);

    const DWORD dwOp = m_bUseTexture ? D3DTOP_SELECTARG2 : D3DTOP_SELECTARG1;
    rState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    rState.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    rState.SetTextureStageState(0, D3DTSS_COLOROP, dwOp);
    rState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    rState.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    rState.SetTextureStageState(0, D3DTSS_ALPHAOP, dwOp);
    rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    rState.SetRenderState(D3DRS_LIGHTING, FALSE);
    rState.SetTexture(0, nullptr);
    rState.SetTexture(1, nullptr);

    // A strip of n vertices has n - 2 triangles: four vertices make two.
    rState.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, UINT(m_PDTVertexVector.size() - 2), m_PDTVertexVector.data(),
                           sizeof(TVertex));

    // Every state saved above needs its restore here. Lighting was set without a save and is
    // switched on again outright.
    rState.SetRenderState(D3DRS_LIGHTING, TRUE);
    for (D3DRENDERSTATETYPE eState :
         {D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE,
          D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_ZENABLE, D3DRS_ZFUNC, D3DRS_ZWRITEENABLE})
        rState.RestoreRenderState(eState);
    rState.RestoreVertexShader();
    rState.RestoreTransform(D3DTS_WORLD);
}

bool CWeaponTrace::SetTexture(const char*)
{
    CResourceManager* pManager = CResourceManager::InstancePtr();
    CResource* pResource = pManager ? pManager->GetResourcePointer(c_szTextureFileName) : nullptr;
    // The type is checked before the static_cast, which checks nothing itself; on failure the
    // earlier picture stays.
    if (!pResource || !pResource->IsType(CGraphicImage::Type()))
        return false;
    m_ImageInstance.SetImagePointer(static_cast<CGraphicImage*>(pResource));
    return true;
}
