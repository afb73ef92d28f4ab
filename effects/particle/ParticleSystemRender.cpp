/*
 * Draws the live particles of one element as camera-facing or crossed quads, and reports their
 * corners for checks. OnRender sets the blend states once, then goes through the lists frame by
 * frame, so one texture setting serves all particles of a list. Each particle is tested against
 * the view frustum and then built and drawn once per turn angle of its billboard type.
 * GetQuadCorners walks the same lists with the same camera axes, but neither culls nor turns.
 */
#include "effects/particle/ParticleProperty.h"
#include "effects/particle/ParticleSystemInstance.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/image/GraphicImageInstance.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"

#include <array>
#include <span>

namespace
{
constexpr float c_fCrossedPairAngle = 0.5235988f;   // 30 degrees
constexpr float c_fCrossedTripleAngle = 1.0471976f; // 60 degrees
constexpr std::array<float, 1> c_afSingle = {0.0f};
constexpr std::array<float, 2> c_afPair = {-c_fCrossedPairAngle, c_fCrossedPairAngle};
constexpr std::array<float, 3> c_afTriple = {0.0f, -c_fCrossedTripleAngle, c_fCrossedTripleAngle};

// The extra turns of the quads a billboard type draws per particle; none for the types that draw nothing.
std::span<const float> QuadAngles(BYTE byBillboardType)
{
    // Types 0 to 3 draw one quad, type 4 two quads 60 degrees apart, type 5 three quads at 60
    // degree steps. The arrays are static, so the returned span stays valid.
    if (byBillboardType < 4)
        return c_afSingle;
    if (byBillboardType == 4)
        return c_afPair;
    if (byBillboardType == 5)
        return c_afTriple;
    return {};
}

SParticleCamera CurrentCameraAxes()
{
    // Without a manager or a current camera, the default axes of SParticleCamera are returned.
    SParticleCamera kCamera;
    if (const CCameraManager* pManager = CCameraManager::InstancePtr())
        if (const CCamera* pCamera = pManager->GetCurrentCamera())
        {
            kCamera.v3View = pCamera->GetView();
            kCamera.v3Cross = pCamera->GetCross();
            kCamera.v3Up = pCamera->GetUp();
        }
    return kCamera;
}
} // namespace

void CParticleSystemInstance::OnRender()
{
    CStateManager* pStateManager = CStateManager::InstancePtr();
    if (!pStateManager || !m_pParticleProperty)
        return;
    const CParticleProperty& c_rProperty = *m_pParticleProperty;
    CScreen::Identity();
    pStateManager->SetRenderState(D3DRS_SRCBLEND, c_rProperty.m_bySrcBlendType);
    pStateManager->SetRenderState(D3DRS_DESTBLEND, c_rProperty.m_byDestBlendType);
    pStateManager->SetTextureStageState(0, D3DTSS_COLOROP, c_rProperty.m_byColorOperationType);

    const std::span<const float> c_afAngles = QuadAngles(c_rProperty.m_byBillboardType);
    if (c_afAngles.empty())
        return;
    const D3DXMATRIX* pmatAttach = c_rProperty.m_bAttachFlag ? m_pmatGlobal : nullptr;
    const SParticleCamera c_kCamera = CurrentCameraAxes();
    const Frustum& c_rFrustum = CScreen::GetFrustum();

    for (DWORD i = 0; i < m_ImageInstanceVector.size(); ++i)
    {
        // An image without a texture clears the stage, or its particles would show the texture of
        // the list before.
        if (const CGraphicTexture* pTexture = m_ImageInstanceVector[i]->GetTexturePointer())
            pTexture->SetTextureStage(0);
        else
            pStateManager->SetTexture(0, nullptr);
        for (CParticleInstance* pParticle : m_ParticleInstanceListVector[i])
        {
            // An attached particle's position is local, so the effect's translation is added
            // before the frustum test.
            D3DXVECTOR3 v3Center = pParticle->m_v3Position;
            if (pmatAttach)
                v3Center += D3DXVECTOR3(pmatAttach->_41, pmatAttach->_42, pmatAttach->_43);
            if (c_rFrustum.ViewVolumeTest(v3Center, pParticle->GetCullingRadius()) == VS_OUTSIDE)
                continue;
            for (float fAngle : c_afAngles)
            {
                // BuildQuad writes into the particle's own mesh, so each turn must be drawn before
                // the next is built. Four corners as a strip make the 2 triangles.
                pParticle->BuildQuad(pmatAttach, c_kCamera, fAngle);
                pStateManager->SetRenderState(D3DRS_TEXTUREFACTOR, pParticle->m_dcColor);
                pStateManager->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, pParticle->m_ParticleMesh.data(),
                                               sizeof(SParticleVertex));
            }
        }
    }
}

void CParticleSystemInstance::GetQuadCorners(std::vector<D3DXVECTOR3>* pCorners) const
{
    // Corners are appended and pCorners is not cleared, so the caller decides whether results add
    // up; 3 particles add 12 points.
    if (!m_pParticleProperty)
        return;
    const D3DXMATRIX* pmatAttach = m_pParticleProperty->m_bAttachFlag ? m_pmatGlobal : nullptr;
    const SParticleCamera c_kCamera = CurrentCameraAxes();
    for (DWORD i = 0; i < m_ImageInstanceVector.size(); ++i)
        for (const CParticleInstance* pParticle : m_ParticleInstanceListVector[i])
        {
            // The particle's own quad, unturned: where it shows, whatever turns the render adds.
            const std::array<D3DXVECTOR3, 4> av3Corners = pParticle->GetQuadCorners(pmatAttach, c_kCamera);
            pCorners->insert(pCorners->end(), av3Corners.begin(), av3Corners.end());
        }
}
