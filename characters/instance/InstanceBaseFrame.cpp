// The per-frame hooks, the render order, fading out and the actor's drawing states.
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/base/AbstractApplication.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"
#include "world/background/PythonBackground.h"

namespace
{
// Takes a character through a frame: Update works out states, physics, hits and motion, Transform
// corrects the height and places the actor, and Deform and Render draw it while it is visible. The
// actor instance holds the position, movement, alpha and render mode that these steps share. A
// character to be removed goes through DeleteBlendOut first and then through UpdateDeleting each
// frame, until that returns false.
constexpr float c_fFadeOutPerSecond = 1.5f;
}

// The hit pass comes after the rotation and combo updates, so it works with this frame's attack
// and facing. ProcessDamage takes one number from the queue per call, which spreads a burst of
// hits over several frames.
void CInstanceBase::Update()
{
    ++ms_iUpdatedCount;

    ProcessStateQueue();

    m_GraphicThingInstance.UpdatePhysics();
    m_GraphicThingInstance.UpdateRotation();
    m_GraphicThingInstance.UpdateComboAttack();
    m_GraphicThingInstance.UpdateModelRotation();

    if (m_GraphicThingInstance.IsPushing())
    {
        // A pushed actor follows the ground and takes its shade.
        const TPixelPosition kPPos = GetPixelPositionRef();
        // Keeps x and y from the push and replaces only the height.
        m_GraphicThingInstance.SetPixelPosition(
            TPixelPosition(kPPos.x, kPPos.y, GetBackgroundHeight(kPPos.x, kPPos.y)));
        if (CPythonBackground* pkBG = CPythonBackground::InstancePtr())
            m_GraphicThingInstance.SetColorRGB(pkBG->GetShadowMapColor(kPPos.x, kPPos.y));
    }

    m_GraphicThingInstance.UpdateAdvancingPointInstance();
    ProcessAttackHits();
    ProcessMovement();
    m_GraphicThingInstance.UpdateMotion(IsPC() ? 1 : 0);
    if (CActorInstance* pkHorse = m_kHorse.GetActorPtr())
        pkHorse->UpdateMotionEventsOnly(0);
    ProcessDamage();
}

void CInstanceBase::Transform()
{
    // A dead or pushed actor reports neither moving nor waiting here. Skill 137 counts as movement
    // even when the character is not walking.
    if (!IsDeadOrPushing() && (IsWalking() || m_GraphicThingInstance.IsUsingSkill137()))
    {
        // The actor fills the state: a moving report carries the destination (at most 1,000 units ahead) and the
        // advancing rotation.
        // Mounted, the step is the horse's (the end of the chain): the rider's own movement stays zero.
        const D3DXVECTOR3& c_rv3Movement = m_GraphicThingInstance.GetMovementVectorRef();
        // The squared length is compared and z is left out: a step of 1, 0 gives 1 and still
        // counts as waiting, a step of 1, 1 gives 2 and counts as moving.
        if (c_rv3Movement.x * c_rv3Movement.x + c_rv3Movement.y * c_rv3Movement.y > 1.0f)
            m_GraphicThingInstance.__OnMovingUpdate();
        else
            m_GraphicThingInstance.__OnWaitingUpdate();
    }
    // Goes first, so that the height correction is already part of the movement when the actor's
    // Transform runs.
    __KeepOnTheGround();
    m_GraphicThingInstance.Transform();
}

void CInstanceBase::__KeepOnTheGround()
{
    // A walk's root motion moves the character in x and y only: without this it kept the height it had where it set
    // out, floating above the ground downhill (its shadow far from its feet) and sinking into it uphill.
    CPythonBackground* pkBG = CPythonBackground::InstancePtr();
    // A pushed actor gets its ground height in Update instead, and without a created map there is
    // no height to ask for.
    if (!IsWalking() || IsDeadOrPushing() || !pkBG || !pkBG->IsMapCreated())
        return;
    // Mounted, the horse takes the step (its root motion) and the rider takes the horse's place: the horse is the
    // one put on the ground.
    CActorInstance* pkMover = &m_GraphicThingInstance;
    // Ends at the last actor of the chain, so the links must never form a ring.
    while (CActorInstance* pkLinked = pkMover->GetLinkedInstance())
        pkMover = pkLinked;
    const D3DXVECTOR3& c_rv3Movement = pkMover->GetMovementVector();
    // Without a step in x or y the height is left as it is.
    if (c_rv3Movement.x == 0.0f && c_rv3Movement.y == 0.0f)
        return;
    const TPixelPosition& c_rkPPos = pkMover->GetPixelPosition();
    // Pixel y runs against the movement's y, hence the minus: pixel y 500 with a movement of 20
    // lands at 480.
    const float fx = c_rkPPos.x + c_rv3Movement.x, fy = c_rkPPos.y - c_rv3Movement.y;
    // Adds just what brings z to the ground at the landing point. With z at 100, a planned rise of
    // 5 and ground at 90 it adds -15, and 100 + 5 - 15 is 90.
    pkMover->AddMovement(0.0f, 0.0f, pkBG->GetHeight(fx, fy) - c_rkPPos.z - c_rv3Movement.z);
}

void CInstanceBase::Deform()
{
    if (!IsVisible())
        return;
    ++ms_iDeformedCount;
    m_GraphicThingInstance.Deform();
    m_kHorse.Deform();
}

void CInstanceBase::Render()
{
    if (!IsVisible())
        return;
    ++ms_iRenderedCount;
    m_kHorse.Render();
    m_GraphicThingInstance.Render();

    const TPixelPosition& c_rkDst = GetDestinationPixelPositionRef();
    // A destination of exactly 0, 0, 0 is taken as none, so no line is drawn to the map's origin.
    if (!CActorInstance::IsShowDirectionLine() || (c_rkDst.x == 0.0f && c_rkDst.y == 0.0f && c_rkDst.z == 0.0f))
        return;

    // Each saved state needs its restore below, done in reverse order; a missing one would leave
    // the line's settings on whatever is drawn next.
    CStateManager& rState = STATEMANAGER;
    rState.SaveRenderState(D3DRS_ZENABLE, FALSE);
    rState.SaveRenderState(D3DRS_FOGENABLE, FALSE);
    rState.SaveRenderState(D3DRS_LIGHTING, FALSE);
    rState.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    rState.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    CScreen::SetDiffuseColor(0.0f, 0.0f, 1.0f, 1.0f);
    const D3DXVECTOR3& c_rv3Pos = m_GraphicThingInstance.GetActorPosition();
    // The destination is a pixel position, so its y is negated for the world. Both ends use the
    // actor's height, which keeps the line level.
    CScreen::RenderLine3d(c_rv3Pos.x, c_rv3Pos.y, c_rv3Pos.z, c_rkDst.x, -c_rkDst.y, c_rv3Pos.z);
    rState.RestoreTextureStageState(0, D3DTSS_COLOROP);
    rState.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    rState.RestoreRenderState(D3DRS_LIGHTING);
    rState.RestoreRenderState(D3DRS_FOGENABLE);
    rState.RestoreRenderState(D3DRS_ZENABLE);
}

void CInstanceBase::RenderTrace()
{
    if (IsVisible())
        m_GraphicThingInstance.RenderWeaponTraces();
}

void CInstanceBase::RenderToShadowMap()
{
    if (IsType4() || IsBuilding() || !IsVisible())
        return;
    CInstanceBase* pkMain = __GetMainInstancePtr();
    // The distance is measured from the main instance, so without one no shadow is drawn.
    if (!pkMain || GetDistanceTo(pkMain) >= float(SHADOW_DISTANCE))
        return;
    m_GraphicThingInstance.RenderToShadowMap();
}

void CInstanceBase::RenderCollision()
{
    m_GraphicThingInstance.RenderCollisionData();
}

BYTE CInstanceBase::GetLODLevel() const
{
    const CGrannyLODController* c_pkLOD = m_GraphicThingInstance.GetLODControllerPointer(CActorInstance::PART_BODY);
    return c_pkLOD ? c_pkLOD->GetLODLevel() : 0;
}

// Serves as a sort order: opaque before translucent, then race, shape, detail level and weapon,
// which puts like characters side by side. An opaque one of race 9 goes before a translucent one
// of race 1. Two with equal keys give false both ways, as a sort comparison must.
bool CInstanceBase::IsRenderedBefore(const CInstanceBase& c_rkOther) const
{
    const bool isOpaque = GetAlpha() >= 1.0f;
    const bool isOtherOpaque = c_rkOther.GetAlpha() >= 1.0f;
    if (isOpaque != isOtherOpaque)
        return isOpaque;
    if (m_dwRace != c_rkOther.m_dwRace)
        return m_dwRace < c_rkOther.m_dwRace;
    if (m_eShape != c_rkOther.m_eShape)
        return m_eShape < c_rkOther.m_eShape;
    const BYTE byLOD = GetLODLevel();
    const BYTE byOtherLOD = c_rkOther.GetLODLevel();
    if (byLOD != byOtherLOD)
        return byLOD < byOtherLOD;
    return m_awPart[PART_WEAPON] < c_rkOther.m_awPart[PART_WEAPON];
}

// Starts the fade from full alpha in blend mode. The text tails go and the player object is told
// at once, not when the fade ends.
void CInstanceBase::DeleteBlendOut()
{
    m_GraphicThingInstance.SetBlendRenderMode();
    m_GraphicThingInstance.SetAlphaValue(1.0f);
    // A fade-in still running would set its own alpha over the fade-out each frame: it ends at once, opaque.
    m_GraphicThingInstance.BlendAlphaValue(1.0f, 0.0f);
    __DeleteTextTails();
    if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
        pkPlayer->NotifyCharacterDead(GetVirtualID());
}

// Update and Transform go on during the fade, so the character keeps moving while it vanishes. An
// alpha of exactly 0 still returns true; only a value below it ends the fade.
bool CInstanceBase::UpdateDeleting()
{
    Update();
    Transform();

    IAbstractApplication* pkApp = IAbstractApplication::InstancePtr();
    const float fElapsed = pkApp ? pkApp->GetGlobalElapsedTime() : 0.0f;
    // At 0.1 seconds a frame 0.15 is taken each time, so a fade from 1 drops below zero in the
    // seventh frame. Without an application object no time passes and the alpha stands still.
    const float fAlpha = GetAlpha() - fElapsed * c_fFadeOutPerSecond;
    m_GraphicThingInstance.SetAlphaValue(fAlpha);
    return fAlpha >= 0.0f;
}

void CInstanceBase::SetBlendRenderModeAlpha(float fAlpha)
{
    m_GraphicThingInstance.SetBlendRenderMode();
    m_GraphicThingInstance.SetAlphaValue(fAlpha);
}

// The blend gets the same target as the value, so a blend still running towards another alpha does
// not undo the change; Hide does the same with 0.
void CInstanceBase::Show()
{
    m_GraphicThingInstance.SetAlphaValue(1.0f);
    m_GraphicThingInstance.BlendAlphaValue(1.0f, 0.1f);
}

void CInstanceBase::Hide()
{
    m_GraphicThingInstance.SetAlphaValue(0.0f);
    m_GraphicThingInstance.BlendAlphaValue(0.0f, 0.1f);
}

void CInstanceBase::SetAlpha(float fAlpha)
{
    m_GraphicThingInstance.SetAlphaValue(fAlpha);
}

float CInstanceBase::GetAlpha() const
{
    return m_GraphicThingInstance.GetAlphaValue();
}

void CInstanceBase::SetBlendRenderMode()
{
    m_GraphicThingInstance.SetBlendRenderMode();
}

void CInstanceBase::SetAddRenderMode()
{
    m_GraphicThingInstance.SetAddRenderMode();
}

void CInstanceBase::SetModulateRenderMode()
{
    m_GraphicThingInstance.SetModulateRenderMode();
}

void CInstanceBase::SetAddColor(const D3DXCOLOR& c_rColor)
{
    m_GraphicThingInstance.SetAddColor(c_rColor);
}

void CInstanceBase::RestoreRenderMode()
{
    m_GraphicThingInstance.RestoreRenderMode();
}

void CInstanceBase::Refresh()
{
    m_GraphicThingInstance.RefreshActorInstance();
}

// Unlike the overload without arguments, this one deals with the motion for the weapon and does
// not call RefreshActorInstance.
void CInstanceBase::Refresh(DWORD dwMotIndex, bool isLoop)
{
    RefreshMotionForWeapon(dwMotIndex, isLoop);
}

void CInstanceBase::RegisterBoundingSphere()
{
    // The skeleton's pose gives the sphere its place; type 2 instances skip it.
    if (!IsType2())
        m_GraphicThingInstance.DeformNoSkin();
    m_GraphicThingInstance.RegisterBoundingSphere();
}

// The corners are fetched into locals first, so a caller may pass null for the one it does not
// need.
void CInstanceBase::GetBoundBox(D3DXVECTOR3* vtMin, D3DXVECTOR3* vtMax)
{
    D3DXVECTOR3 v3Min, v3Max;
    m_GraphicThingInstance.GetBoundBox(&v3Min, &v3Max);
    if (vtMin)
        *vtMin = v3Min;
    if (vtMax)
        *vtMax = v3Max;
}

// The actor's test fills in the hit coordinates, but only its yes or no is passed on.
bool CInstanceBase::IntersectBoundBox()
{
    float fu = 0.0f, fv = 0.0f, ft = 0.0f;
    return m_GraphicThingInstance.Intersect(&fu, &fv, &ft);
}

// Tests the hit spheres, where IntersectBoundBox goes through the actor's Intersect.
bool CInstanceBase::IntersectDefendingSphere()
{
    return m_GraphicThingInstance.TestRayWithHitSpheres();
}

bool CInstanceBase::TestActorCollision(const CGraphicObjectInstance& c_rkObject)
{
    return m_GraphicThingInstance.TestActorCollision(c_rkObject);
}

bool CInstanceBase::AvoidActorCollision(const CGraphicObjectInstance& c_rkObject)
{
    return m_GraphicThingInstance.AvoidActorCollision(c_rkObject);
}
