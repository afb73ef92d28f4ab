/*
 * Keeps a snowfall going around a centre point. Update moves the flakes, returns dead ones to the
 * CSnowParticle free list and adds new ones while snow is enabled; Render turns the living into
 * vertices and draws them. The vector owns its raw flake pointers until they go back to the free
 * list or Destroy deletes them. Enable has to come before SetCenterPosition, because an inactive
 * environment ignores the position.
 */
#include "world/snow/SnowEnvironment.h"

#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"

#include <algorithm>

namespace
{
constexpr const char* c_szSnowTexture = "d:/quor work/special/snow.dds";

const CCamera* CurrentCamera()
{
    return CCameraManager::InstancePtr() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
}
} // namespace

CSnowEnvironment::CSnowEnvironment()
{
    m_kVct_pkParticleSnow.reserve(m_dwParticleMaxNum);
}

CSnowEnvironment::~CSnowEnvironment()
{
    Destroy();
}

bool CSnowEnvironment::CreateGeometry()
{
    IDirect3DDevice8* pDevice = GetD3DDevice();
    if (!pDevice)
        return false;
    if (FAILED(pDevice->CreateVertexBuffer(m_dwParticleMaxNum * 4 * sizeof(SParticleVertex),
                                           D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, c_dwParticleFVF, D3DPOOL_SYSTEMMEM,
                                           m_pVB.GetAddressOf())))
        return false;
    if (FAILED(pDevice->CreateIndexBuffer(m_dwParticleMaxNum * 6 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                          D3DPOOL_MANAGED, m_pIB.GetAddressOf())))
        return false;

    BYTE* pbIndices = nullptr;
    if (FAILED(m_pIB->Lock(0, 0, &pbIndices, 0)))
        return false;
    WORD* pwIndices = reinterpret_cast<WORD*>(pbIndices);
    for (DWORD i = 0; i < m_dwParticleMaxNum; ++i)
    {
        // The last flake's highest index is 2999 * 4 + 3 = 11,999. WORD indices hold up to 16,384
        // flakes, so a larger maximum would need 32-bit indices.
        const WORD w = WORD(i * 4);
        // Both triangles share the edge between corners 1 and 2: flake 1 gets 4, 6, 5 and 6, 7, 5.
        const WORD awQuad[6] = {w, WORD(w + 2), WORD(w + 1), WORD(w + 2), WORD(w + 3), WORD(w + 1)};
        std::copy(std::begin(awQuad), std::end(awQuad), pwIndices + i * 6);
    }
    m_pIB->Unlock();
    return true;
}

bool CSnowEnvironment::Create()
{
    Destroy();
    if (!CreateGeometry())
    {
        m_pVB = nullptr;
        m_pIB = nullptr;
        return false;
    }

    m_pImageInstance = std::make_unique<CGraphicImageInstance>();
    if (CResourceManager::InstancePtr())
    {
        // A missing texture does not fail Create; the image instance just stays without an image.
        // The type check is what makes the static_cast below valid.
        CResource* pResource = CResourceManager::Instance().GetResourcePointer(c_szSnowTexture);
        if (pResource && pResource->IsType(CGraphicImage::Type()))
            m_pImageInstance->SetImagePointer(static_cast<CGraphicImage*>(pResource));
    }
    return true;
}

void CSnowEnvironment::Destroy()
{
    m_pVB = nullptr;
    m_pIB = nullptr;
    // Living flakes are deleted outright, not pooled. The pool emptied below is shared by the
    // whole process, not owned by this object.
    for (CSnowParticle* pParticle : m_kVct_pkParticleSnow)
        delete pParticle;
    m_kVct_pkParticleSnow.clear();
    CSnowParticle::DestroyPool();
    m_pImageInstance.reset();
    m_bSnowEnable = FALSE;
    m_kVct_pkParticleSnow.reserve(m_dwParticleMaxNum);
}

void CSnowEnvironment::Enable()
{
    // Create runs Destroy, which clears both the flag and the flakes. So the flag is set
    // afterwards, and enabling again while old flakes still fall starts from an empty sky.
    if (!m_bSnowEnable)
        Create();
    m_bSnowEnable = TRUE;
}

void CSnowEnvironment::SetCenterPosition(const D3DXVECTOR3& c_rv3Center)
{
    if (!IsActive())
        return;
    m_v3Center = c_rv3Center;
}

void CSnowEnvironment::Update()
{
    if (!IsActive())
        return;

    const DWORD dwNow = CTimer::InstancePtr() ? CTimer::Instance().GetCurrentMillisecond() : 0;
    // The first call only sets the clock, so its elapsed time is 0 and not the whole time since
    // the timer began.
    if (!ms_bClockStarted)
    {
        ms_bClockStarted = true;
        ms_dwLastTime = dwNow;
    }
    const float fElapsedTime = float(dwNow - ms_dwLastTime) / 1000.0f;
    // Advanced before the camera check, so time spent without a camera does not pile up into one
    // big jump.
    ms_dwLastTime = dwNow;

    const CCamera* c_pCamera = CurrentCamera();
    if (!c_pCamera)
        return;
    D3DXVECTOR3 v3View = c_pCamera->GetView();
    D3DXVec3Normalize(&v3View, &v3View);
    // The lead uses only the horizontal part of the unit view vector, so it shrinks as the camera
    // tilts: a view of (0.6, 0, -0.8) moves the centre 2,100 in x, not 3,500.
    const D3DXVECTOR3 v3Spawn(m_v3Center.x + v3View.x * c_fSpawnAhead, m_v3Center.y + v3View.y * c_fSpawnAhead,
                              m_v3Center.z);

    // The dead go back to the free list; the living keep their order.
    std::erase_if(m_kVct_pkParticleSnow,
                  [&](CSnowParticle* pParticle)
                  {
                      // The predicate does the moving; erase_if calls it exactly once per element,
                      // so a flake advances one step per Update. The spawn centre is also the
                      // point its death is measured from.
                      pParticle->Update(fElapsedTime, v3Spawn);
                      if (pParticle->IsActivate())
                          return false;
                      CSnowParticle::Delete(pParticle);
                      return true;
                  });

    if (!m_bSnowEnable)
        return;
    // The limit is worked out again on each pass while the vector grows, so births taper near the
    // maximum: from 2,995 flakes the room reads 5, 4, 3, 2 and three are born. The subtraction is
    // unsigned and relies on the size never exceeding the maximum.
    for (DWORD dwAdded = 0;
         dwAdded < std::min<DWORD>(c_dwBornPerUpdate, m_dwParticleMaxNum - DWORD(m_kVct_pkParticleSnow.size()));
         ++dwAdded)
    {
        CSnowParticle* pParticle = CSnowParticle::New();
        pParticle->Init(v3Spawn);
        m_kVct_pkParticleSnow.push_back(pParticle);
    }
}

void CSnowEnvironment::Render()
{
    if (!IsActive())
        return;
    const CCamera* c_pCamera = CurrentCamera();
    // Without buffers (a failed Create) there is nothing to draw from.
    if (!c_pCamera || !m_pVB || !m_pIB)
        return;

    const DWORD dwCount = std::min<DWORD>(DWORD(m_kVct_pkParticleSnow.size()), m_dwParticleMaxNum);
    BYTE* pbVertices = nullptr;
    if (dwCount > 0 && SUCCEEDED(m_pVB->Lock(0, dwCount * 4 * sizeof(SParticleVertex), &pbVertices, D3DLOCK_DISCARD)))
    {
        SParticleVertex* pVertices = reinterpret_cast<SParticleVertex*>(pbVertices);
        // Copies: the vertex writes could otherwise alias the camera and make every flake reload it.
        const D3DXVECTOR3 c_v3Up = c_pCamera->GetUp();
        const D3DXVECTOR3 c_v3Cross = c_pCamera->GetCross();
        for (DWORD i = 0; i < dwCount; ++i)
        {
            CSnowParticle* pParticle = m_kVct_pkParticleSnow[i];
            // The cross vector stored here also steers the sideways sway in the next Update; a
            // newly allocated flake falls straight down until it has been rendered once.
            pParticle->SetCameraVertex(c_v3Up, c_v3Cross);
            pParticle->GetVerticies(pVertices[i * 4], pVertices[i * 4 + 1], pVertices[i * 4 + 2], pVertices[i * 4 + 3]);
        }
        m_pVB->Unlock();
    }

    // Depth writes are off so that a flake's transparent edges do not block flakes drawn after it.
    // Just the three states saved here are restored at the end; the blend factors, texture stages
    // and bound buffers stay as set.
    STATEMANAGER.SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    STATEMANAGER.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    CGraphicTexture* pTexture = m_pImageInstance ? m_pImageInstance->GetTexturePointer() : nullptr;
    STATEMANAGER.SetTexture(0, pTexture ? pTexture->GetD3DTexture() : nullptr);
    STATEMANAGER.SetIndices(m_pIB.Get(), 0);
    STATEMANAGER.SetStreamSource(0, m_pVB.Get(), sizeof(SParticleVertex));
    STATEMANAGER.SetVertexShader(c_dwParticleFVF);
    if (dwCount > 0)
        STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, dwCount * 4, 0, dwCount * 2);

    STATEMANAGER.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ZWRITEENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_CULLMODE);
}
