// Drawing an actor: the states around the model's passes for each render mode, the diffuse tint, the shadow-map
// chain, the debug drawing of directions and collision shapes, and the control of the weapon trails.
#include "actors/actor/ActorInstance.h"
#include "actors/actor/ActorSphereAccess.h"
#include "actors/trace/WeaponTrace.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"
#include "world/map/ActorBuildingTest.h"

#include <cmath>

namespace
{
// Draws an actor by choosing device states for its render mode, running the opaque and blended
// model passes, and putting the saved render states back. OnRender works from the mode, alpha,
// tint and add colour that the setters leave in the actor, while the shadow pass follows the chain
// of linked actors. Debug shapes are drawn under an identity world transform because their
// coordinates are already in world space. Weapon trails take their position and rotation in Deform
// and are drawn by a separate call, so Deform has to run first for a trail to follow its actor.
bool s_isShowDirectionLine = false;

constexpr float c_fDirectionLineLength = 200.0f;
constexpr int c_iCollisionCircleSteps = 50;
constexpr float c_fShadowAlphaLimit = 0.5f;

// 0 for 0 or below (and NaN), 255 for 1 or above, else rounded.
DWORD ColorByte(float f)
{
    // Negated on purpose: NaN compares false with everything, so a plain f <= 0 test would let it
    // through to the cast below.
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 255;
    // Adding 0.5 before the truncating cast rounds to the nearest step: 0.5 gives 127.5 + 0.5 =
    // 128.
    return DWORD(f * 255.0f + 0.5f);
}

// Byte order is alpha, red, green, blue from the top: an opaque colour of red 1, green 0.5, blue 0
// packs to 0xFFFF8000.
DWORD PackColor(const D3DXCOLOR& c_rColor)
{
    return (ColorByte(c_rColor.a) << 24) | (ColorByte(c_rColor.r) << 16) | (ColorByte(c_rColor.g) << 8) |
           ColorByte(c_rColor.b);
}

// Inverse of PackColor for byte values. The result lists red, green, blue, alpha, so the top byte
// comes last here.
D3DCOLORVALUE UnpackColor(DWORD dwColor)
{
    return {float((dwColor >> 16) & 0xFF) / 255.0f, float((dwColor >> 8) & 0xFF) / 255.0f,
            float(dwColor & 0xFF) / 255.0f, float(dwColor >> 24) / 255.0f};
}

void SetMaterialDiffuse(const D3DCOLORVALUE& c_rDiffuse)
{
    D3DMATERIAL8 material;
    // The current material is read first so that its ambient, specular and emissive parts survive
    // the change of diffuse.
    STATEMANAGER.GetMaterial(&material);
    material.Diffuse = c_rDiffuse;
    STATEMANAGER.SetMaterial(&material);
}

// Stage 0 takes texture times diffuse, in colour and in alpha.
void SetModulateStage0()
{
    CStateManager& rState = STATEMANAGER;
    rState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    rState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    rState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

// Debug shapes are given in world coordinates, whatever world transform the model left behind.
class CWorldIdentity
{
public:
    CWorldIdentity()
    {
        D3DXMATRIX matIdentity;
        D3DXMatrixIdentity(&matIdentity);
        STATEMANAGER.SaveTransform(D3DTS_WORLD, &matIdentity);
    }
    ~CWorldIdentity() { STATEMANAGER.RestoreTransform(D3DTS_WORLD); }
    // A copy would restore the transform a second time for a single save, so copying is ruled out.
    CWorldIdentity(const CWorldIdentity&) = delete;
    CWorldIdentity& operator=(const CWorldIdentity&) = delete;
};

void RenderSphereCircles(const CActorInstance::TCollisionPointInstanceList& c_rList)
{
    actorspheres::AnySphere(c_rList,
                            [](const SDynamicSphere& c_rSphere)
                            {
                                CScreen::RenderCircle3d(c_rSphere.v3Position.x, c_rSphere.v3Position.y,
                                                        c_rSphere.v3Position.z, c_rSphere.fRadius,
                                                        c_iCollisionCircleSteps);
                                // False keeps AnySphere walking, so it visits the whole list
                                // instead of stopping at the first sphere.
                                return false;
                            });
}

// Buildings among the actors may hide the main character; the map asks through this.
class CActorBuildingTest final : public IActorBuildingTest
{
public:
    bool IsBuilding(CGraphicObjectInstance* pActor) const override
    {
        // The type is compared before the cast, since the map may pass other kinds of graphic
        // object. Null answers false.
        return pActor && pActor->GetType() == CActorInstance::Type() &&
               static_cast<CActorInstance*>(pActor)->IsBuilding();
    }
};

const CActorBuildingTest s_kActorBuildingTest;

struct SActorBuildingTestRegistration
{
    // Runs during static initialisation. The test object is defined above in the same source, so
    // it is constructed before its address is handed out.
    SActorBuildingTestRegistration() { IActorBuildingTest::Register(&s_kActorBuildingTest); }
} s_kActorBuildingTestRegistration;
} // namespace

void CActorInstance::SetAddColor(const D3DXCOLOR& c_rColor)
{
    m_AddColor = c_rColor;
    // Alpha is forced to 1 whatever the caller passed, so the texture factor packed from this
    // colour in OnRender is opaque.
    m_AddColor.a = 1.0f;
}

// While a fade runs it returns to the mode it saved, so a mode set meanwhile goes there.
void CActorInstance::SetAddRenderMode()
{
    m_dwRenderMode = RENDER_MODE_ADD;
    if (m_kBlendAlpha.isBlending)
        m_kBlendAlpha.dwOldRenderMode = RENDER_MODE_ADD;
}

void CActorInstance::SetModulateRenderMode()
{
    m_dwRenderMode = RENDER_MODE_MODULATE;
    if (m_kBlendAlpha.isBlending)
        m_kBlendAlpha.dwOldRenderMode = RENDER_MODE_MODULATE;
}

// Goes to the normal mode, not to the one set before. During a fade the saved mode is overwritten
// too, otherwise the end of the fade would bring the add or modulate mode back.
void CActorInstance::RestoreRenderMode()
{
    m_dwRenderMode = RENDER_MODE_NORMAL;
    if (m_kBlendAlpha.isBlending)
        m_kBlendAlpha.dwOldRenderMode = RENDER_MODE_NORMAL;
}

void CActorInstance::SetColorRGB(DWORD dwRGB)
{
    if (m_pkHorse)
        m_pkHorse->SetColorRGB(dwRGB);
    // Only the low three bytes change and the alpha byte stays: 0x80112233 given 0xFFAABBCC
    // becomes 0x80AABBCC.
    m_dwMtrlColor = (m_dwMtrlColor & 0xFF000000) | (dwRGB & 0x00FFFFFF);
}

void CActorInstance::ShowDirectionLine(bool isVisible)
{
    // One flag serves every actor, so this switches the lines for the whole scene.
    s_isShowDirectionLine = isVisible;
}

bool CActorInstance::IsShowDirectionLine()
{
    return s_isShowDirectionLine;
}

// Until the first deform the parts hold no pose for this place, so nothing is drawn.
void CActorInstance::__RenderModelPasses()
{
    if (!IsDeformed())
        return;
    RenderModelInstances();
    BlendRenderModelInstances();
}

// The tint goes into the material's diffuse, and the render mode then picks one of three state
// setups. A mode outside the four tested here draws no model. Stage 0 settings are set without
// being saved, so they stay in force after the call.
void CActorInstance::OnRender()
{
    CStateManager& rState = STATEMANAGER;
    SetMaterialDiffuse(UnpackColor(m_dwMtrlColor));
    rState.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // A fade that stands at exactly 1.0 is drawn like the normal mode, with texture alpha
    // respected. At 0.99 it takes the blend branch instead, where the actor's own alpha replaces
    // the texture's.
    const bool isOpaque =
        m_dwRenderMode == RENDER_MODE_NORMAL || (m_dwRenderMode == RENDER_MODE_BLEND && m_fAlphaValue == 1.0f);
    if (isOpaque)
    {
        SetModulateStage0();
        rState.SaveRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        if (IsDeformed())
            RenderModelInstances();
        rState.RestoreRenderState(D3DRS_ALPHABLENDENABLE);

        // The second pass runs with the caller's blending setting, restored just above. Reference
        // 0 with GREATER drops pixels whose texture alpha times diffuse alpha comes to 0, so they
        // write neither colour nor depth.
        rState.SaveRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        rState.SaveRenderState(D3DRS_ALPHAREF, 0);
        rState.SaveRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        rState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        rState.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        rState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        if (IsDeformed())
            BlendRenderModelInstances();
        rState.RestoreRenderState(D3DRS_ALPHATESTENABLE);
        rState.RestoreRenderState(D3DRS_ALPHAREF);
        rState.RestoreRenderState(D3DRS_ALPHAFUNC);
    }
    else if (m_dwRenderMode == RENDER_MODE_BLEND)
    {
        // Alpha 0 or below draws nothing at all.
        if (m_fAlphaValue > 0.0f)
        {
            rState.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            rState.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            rState.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            rState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            rState.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            rState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            // The actor's alpha travels in the top byte of the texture factor: 0.5 gives
            // 0x80FFFFFF. SELECTARG2 below then uses it alone as the pixel's alpha, and the white
            // colour bits are not read by stage 0.
            rState.SetRenderState(D3DRS_TEXTUREFACTOR, (ColorByte(m_fAlphaValue) << 24) | 0x00FFFFFF);
            rState.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
            rState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            __RenderModelPasses();
            rState.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
            rState.RestoreRenderState(D3DRS_SRCBLEND);
            rState.RestoreRenderState(D3DRS_DESTBLEND);
        }
    }
    else if (m_dwRenderMode == RENDER_MODE_ADD || m_dwRenderMode == RENDER_MODE_MODULATE)
    {
        rState.SetRenderState(D3DRS_TEXTUREFACTOR, PackColor(m_AddColor));
        SetModulateStage0();
        rState.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        rState.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        // Stage 1 combines the tinted texel with the add colour. For a channel at 0.5 and an add
        // colour of 0.25, ADD gives 0.75 and MODULATE gives 0.125; sums above 1 are clamped.
        rState.SetTextureStageState(1, D3DTSS_COLOROP,
                                    m_dwRenderMode == RENDER_MODE_ADD ? D3DTOP_ADD : D3DTOP_MODULATE);
        rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        rState.SaveRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        __RenderModelPasses();
        // Stage 1 is switched off again, or whatever is drawn next would still be mixed with this
        // actor's add colour.
        rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        rState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        rState.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    }

    rState.RestoreRenderState(D3DRS_CULLMODE);
    // Back to white so that the tint does not carry over to the next thing drawn with this
    // material.
    SetMaterialDiffuse({1.0f, 1.0f, 1.0f, 1.0f});

    if (s_isShowDirectionLine)
        __RenderDirectionLines();
}

void CActorInstance::__RenderDirectionLines()
{
    CStateManager& rState = STATEMANAGER;
    rState.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    rState.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    rState.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Without the depth test the lines stay visible through the model and the ground.
    rState.SaveRenderState(D3DRS_ZENABLE, FALSE);
    rState.SaveVertexShader(rState.GetVertexShader());
    rState.SetRenderState(D3DRS_LIGHTING, FALSE);
    {
        const CWorldIdentity kWorld;
        // An actor turned by 0 faces -y: the direction is (0, -1, 0) turned about z.
        const auto drawLine = [this](float fDegree)
        {
            const float fRadian = D3DXToRadian(fDegree);
            // At 0 degrees the end lies 200 units towards -y, and at 90 degrees 200 units towards
            // +x.
            const D3DXVECTOR3 v3End =
                m_v3Pos + D3DXVECTOR3(std::sin(fRadian), -std::cos(fRadian), 0.0f) * c_fDirectionLineLength;
            CScreen::RenderLine3d(m_v3Pos.x, m_v3Pos.y, m_v3Pos.z, v3End.x, v3End.y, v3End.z);
        };
        CScreen::SetDiffuseColor(1.0f, 1.0f, 0.0f, 1.0f);
        drawLine(m_fAdvancingRotation);
        // The current rotation is drawn second, so when both directions agree the cyan line covers
        // the yellow one.
        CScreen::SetDiffuseColor(0.0f, 1.0f, 1.0f, 1.0f);
        drawLine(m_fcurRotation);
    }
    rState.SetRenderState(D3DRS_LIGHTING, TRUE);
    rState.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    rState.RestoreTextureStageState(0, D3DTSS_COLOROP);
    rState.RestoreTextureStageState(0, D3DTSS_ALPHAOP);
    rState.RestoreRenderState(D3DRS_ZENABLE);
    rState.RestoreVertexShader();
}

void CActorInstance::RenderToShadowMap()
{
    // Ends because SetLinkedInstance refuses links that would close a cycle.
    for (CActorInstance* pActor = this; pActor; pActor = pActor->m_pkHorse)
    {
        // A faded actor ends the walk, so the actors linked behind it cast no shadow either.
        // Exactly 0.5 still casts one.
        if (pActor->m_dwRenderMode == RENDER_MODE_BLEND && pActor->m_fAlphaValue < c_fShadowAlphaLimit)
            return;
        pActor->RenderShadow();
    }
}

void CActorInstance::RenderCollisionData()
{
    CStateManager& rState = STATEMANAGER;
    rState.SaveRenderState(D3DRS_LIGHTING, FALSE);
    rState.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    {
        const CWorldIdentity kWorld;
        if (m_pAttributeInstance)
            for (DWORD i = 0; i < GetCollisionInstanceCount(); ++i)
                if (const CBaseCollisionInstance* c_pInstance = GetCollisionInstanceData(i))
                    c_pInstance->Render(D3DFILL_SOLID);

        // The collision shapes above are depth tested; the circles from here on show through
        // everything.
        rState.SetRenderState(D3DRS_ZENABLE, FALSE);
        D3DXVECTOR3 v3Center;
        float fRadius = 0.0f;
        GetBoundingSphere(v3Center, fRadius);
        // Yellow for an actor that is shown, red for a hidden one.
        CScreen::SetDiffuseColor(1.0f, IsShow() ? 1.0f : 0.0f, 0.0f, 1.0f);
        CScreen::RenderCircle3d(v3Center.x, v3Center.y, v3Center.z, fRadius, c_iCollisionCircleSteps);

        // Blue marks the defending spheres, green the body spheres and red the splash area.
        CScreen::SetDiffuseColor(0.0f, 0.0f, 1.0f, 1.0f);
        RenderSphereCircles(m_DefendingPointInstanceList);
        CScreen::SetDiffuseColor(0.0f, 1.0f, 0.0f, 1.0f);
        RenderSphereCircles(m_BodyPointInstanceList);
        CScreen::SetDiffuseColor(1.0f, 0.0f, 0.0f, 1.0f);
        for (const SDynamicSphere& c_rSphere : m_kSplashArea.SphereVector)
            CScreen::RenderCircle3d(c_rSphere.v3Position.x, c_rSphere.v3Position.y, c_rSphere.v3Position.z,
                                    c_rSphere.fRadius, c_iCollisionCircleSteps);
        rState.SetRenderState(D3DRS_ZENABLE, TRUE);
    }
    rState.RestoreRenderState(D3DRS_CULLMODE);
    rState.RestoreRenderState(D3DRS_LIGHTING);
}

void CActorInstance::Deform()
{
    // The model is deformed before the trails update, so they work from this frame's pose.
    CGraphicObjectInstance::Deform();
    for (CWeaponTrace* pTrace : m_WeaponTraceVector)
    {
        pTrace->SetPosition(m_v3Pos.x, m_v3Pos.y, m_v3Pos.z);
        pTrace->SetRotation(m_fcurRotation);
        pTrace->Update(m_fWeaponLengthScale);
    }
}

void CActorInstance::RenderWeaponTraces()
{
    for (CWeaponTrace* pTrace : m_WeaponTraceVector)
        pTrace->Render();
}

// Reaches only the trails that exist now. AttachWeapon deletes them and creates new ones, so the
// setting has to be made again after a weapon change.
void CActorInstance::WeaponTraceSetTexture(const char* c_szFileName)
{
    for (CWeaponTrace* pTrace : m_WeaponTraceVector)
        pTrace->SetTexture(c_szFileName);
}

void CActorInstance::WeaponTraceUseAlpha()
{
    for (CWeaponTrace* pTrace : m_WeaponTraceVector)
        pTrace->UseAlpha();
}

void CActorInstance::WeaponTraceUseTexture()
{
    for (CWeaponTrace* pTrace : m_WeaponTraceVector)
        pTrace->UseTexture();
}
