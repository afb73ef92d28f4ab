#pragma once
// One animated character in the world (player, monster, NPC, mount, portal, building or placed object): a model
// instance that knows its race and motions, lives and dies, moves, fades, shakes and rides. The layer above owns it,
// drives it each frame and hears of what happens through its event handler.
#include "actors/flytarget/FlyTarget.h"
#include "actors/physics/PhysicsObject.h"
#include "actors/race/RaceData.h"
#include "models/thing/GraphicThingInstance.h"

#include <array>
#include <deque>
#include <map>
#include <vector>

class CActorInstance;
class CAttributeInstance;
class CSpeedTreeWrapper;
class CWeaponTrace;
class IFlyEventHandler;
namespace NMotionEvent
{
struct SMotionEventData;
struct SMotionEventDataAttack;
} // namespace NMotionEvent
struct SDynamicSphere;

// How the map and the projectiles see an actor.
class IActorInstance : public CGraphicThingInstance
{
public:
    // Whether the sphere meets one of the body spheres.
    virtual bool TestCollisionWithDynamicSphere(const SDynamicSphere& c_rSphere) = 0;
    virtual DWORD GetVirtualID() const = 0;
};

class CActorInstance : public IActorInstance, public IFlyTargetableObject
{
public:
    static constexpr DWORD c_dwType = 0x29A76C24;
    static constexpr DWORD c_dwNoTargetEffect = 0xFFFFFFFF;
    static constexpr float c_fMotionFrameRate = 60.0f;

    enum EType : DWORD
    {
        TYPE_ENEMY = 0,
        TYPE_NPC = 1,
        TYPE_2 = 2,
        TYPE_WARP = 3,
        TYPE_4 = 4,
        TYPE_BUILDING = 5,
        TYPE_PC = 6,
        TYPE_POLY = 7,
        TYPE_9 = 9,
        TYPE_OBJECT = 10,
    };

    enum ERenderMode : DWORD
    {
        RENDER_MODE_NORMAL,
        RENDER_MODE_BLEND,
        RENDER_MODE_ADD,
        RENDER_MODE_MODULATE,
    };

    enum EMotionLoopType : DWORD
    {
        MOTION_LOOP_NONE,
        MOTION_LOOP_ONCE,
        MOTION_LOOP_LOOP,
    };

    // The notifications the layer above receives. Every slot does nothing by default.
    class IEventHandler
    {
    public:
        struct SEventState
        {
            D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f}; // pixel position: world x, negated world y, z
            float fRot = 0.0f;                        // degrees
        };

        // A shared handler that does nothing.
        static IEventHandler* GetEmptyPtr();

        virtual ~IEventHandler() = default;
        virtual void OnInitPosition(const SEventState&) {}
        virtual void OnWaitingUpdate(const SEventState&) {}
        virtual void OnMovingUpdate(const SEventState&) {}
        virtual void OnMoveStart(const SEventState&) {}
        virtual void OnMoveStop(const SEventState&) {}
        virtual void OnWarp(const SEventState&) {}
        virtual void OnSetAffect(int) {}
        virtual void OnResetAffect(int) {}
        virtual void OnClearAffects() {}
        virtual void OnAttackStart(const SEventState&, UINT) {}
        virtual void OnSkillStart(const SEventState&, UINT, UINT) {}
        virtual void OnHitVictim(UINT, CActorInstance*, BOOL) {}
        virtual void OnStopAction() {}
    };

    struct SCurrentMotionNode
    {
        DWORD iMotionType = MOTION_LOOP_NONE;
        DWORD dwMotionKey = 0;
        DWORD dwcurFrame = 0;   // frames whose events were processed
        DWORD dwFrameCount = 0; // frames of the motion
        float fStartTime = 0.0f;
        float fEndTime = 0.0f;
        float fSpeedRatio = 0.0f;
        int iLoopCount = 0;
        UINT uSkill = 0;
    };

    // What the per-frame motion update reads of the current motion data, kept in the actor's own per-frame fields.
    // It belongs to the motion data it was taken from and is taken again whenever the current one differs.
    struct SMotionDataSummary
    {
        const CRaceMotionData* c_pData = nullptr;
        bool isAttacking = false;
        bool isLoopMotion = false;
        bool hasEvents = false;
        bool hasSounds = false;
    };

    struct SReservingMotionNode
    {
        DWORD iMotionType = MOTION_LOOP_ONCE;
        float fStartTime = 0.0f;
        float fBlendTime = 0.0f;
        float fDuration = 0.0f;
        float fSpeedRatio = 1.0f;
        DWORD dwMotionKey = 0;
    };

    // Collision spheres placed on bones.
    struct SCollisionPointInstance
    {
        const NRaceData::SCollisionData* c_pCollisionData = nullptr;
        BOOL isAttached = FALSE;
        DWORD dwModelIndex = 0;
        DWORD dwBoneIndex = 0;
        std::vector<SDynamicSphere*> SphereInstanceVector;
        // Owns what SphereInstanceVector points at; the spheres stay put when the record moves.
        std::unique_ptr<SDynamicSphere[]> pSphereStorage;
    };
    using TCollisionPointInstanceList = std::vector<SCollisionPointInstance>;

    struct SAttackInstance
    {
        BOOL isEnableSendPacket = TRUE;
        UINT uSkill = 0;
        DWORD dwMotionKey = 0;
        float fEndTime = 0.0f;
        const NMotionEvent::SMotionEventDataAttack* pcAttackEvent = nullptr;
        std::vector<SDynamicSphere> SphereVector;
        std::map<CActorInstance*, float> VictimNextHitTime;
    };

    // What the current swing did to one victim: index of the motion's hit data -> local time from which that hit
    // data may hit the victim again.
    struct SHitData
    {
        std::map<DWORD, float> NextHitTimes;
    };

    struct SAttachingEffect
    {
        DWORD dwEffectIndex = 0;
        int iBoneIndex = -1; // -1: the model's origin
        DWORD dwModelIndex = 0;
        D3DXMATRIX matTranslation;
        BOOL isAttaching = FALSE;
        int iLifeType = 0;
        DWORD dwEndTime = 0;
    };

    struct SAlphaBlend
    {
        // First: every frame reads it, the rest only while a fade runs.
        BYTE isBlending = 0;
        float fStartTime = 0.0f;
        float fStartAlpha = 0.0f;
        float fDuration = 0.0f;
        float fTargetAlpha = 0.0f;
        DWORD dwOldRenderMode = RENDER_MODE_NORMAL;
    };

    static DWORD Type() { return c_dwType; }

    CActorInstance();
    ~CActorInstance() override;

    // Virtual slots of the object and the model, then the two of the actor.
    DWORD GetType() const override { return c_dwType; }
    void OnRender() override;
    void OnUpdate() override;
    bool OnGetObjectHeight(float fx, float fy, float* pfHeight) override;
    bool TestCollisionWithDynamicSphere(const SDynamicSphere& c_rSphere) override;
    DWORD GetVirtualID() const override { return m_dwVirtualID; }

    // The projectiles' view of the actor.
    D3DXVECTOR3 GetFlyTargetPosition() override;
    void OnShootDamage() override;

    void ResetActor();
    void Destroy();
    void Transform();

    // Race and parts.
    bool SetRace(DWORD dwRaceIndex);
    DWORD GetPartIndex(DWORD dwPartIndex) const;
    void ClearAttachingEffect();

    // Shape, weapons and attached effects.
    enum EPartSlot : DWORD
    {
        PART_BODY = 0,
        PART_WEAPON = 1,
        PART_HEAD = 2,
        PART_WEAPON_LEFT = 3,
        PART_HAIR = 4,
        PART_ACCE = 5,
    };
    void SetShape(DWORD eShape, float fSpecular = 0.0f);
    void SetHair(DWORD eHair);
    void SetAcce(DWORD eAcce, float fSpecular = 0.0f);
    DWORD GetShape() const { return m_eShape; }
    DWORD GetHair() const { return m_eHair; }
    DWORD GetAcce() const { return m_eAcce; }
    // Puts the image in place of the texture of the shape's first skin.
    void ChangeMaterial(const char* c_szFileName);
    void SetSpecularInfo(BOOL bEnable, int iPart, float fPower);
    void SetPartSpecularInfo(BOOL bEnable, int iPart, float fPower);
    void AttachWeapon(DWORD dwItemIndex, DWORD dwParentPartIndex = PART_BODY, DWORD dwPartIndex = PART_WEAPON);
    bool GetAttachingBoneName(DWORD dwPartIndex, const char** c_ppszBoneName) const;
    // Rebuilds the body and hit spheres of the race and the worn items; their effects are made once.
    void RefreshActorInstance();
    // Effects that follow a bone of a part (or the model's origin without a bone); each returns the instance index.
    DWORD AttachEffectByID(DWORD dwParentPartIndex, const char* c_pszBoneName, DWORD dwEffectID,
                           const D3DXVECTOR3* c_pv3Position = nullptr);
    DWORD AttachEffectByName(DWORD dwParentPartIndex, const char* c_pszBoneName, const char* c_pszEffectName);
    DWORD AttachSmokeEffect(DWORD eSmoke);
    void DetachEffect(DWORD dwEffectInstance);
    void HideAllAttachingEffect();
    void ShowAllAttachingEffect();
    CSpeedTreeWrapper* GetTreeInstance() const { return __IsTreeAlive() ? m_pkTree : nullptr; }

    // State queries.
    DWORD GetActorType() const { return m_eActorType; }
    DWORD GetRace() const { return m_eRace; }
    DWORD GetOwnerVID() const { return m_dwOwnerVID; }
    WORD GetMotionMode() const { return m_wcurMotionMode; }
    float GetRotation() const { return m_fcurRotation; }
    float GetAdvancingRotation() const { return m_fAdvancingRotation; }
    float GetTargetRotation() const { return m_rotEnd; }
    float GetAlphaValue() const { return m_fAlphaValue; }
    IEventHandler* GetEventHandler() const { return m_pkEventHandler; }
    CRaceData* GetRaceDataPointer() const { return m_pkCurRaceData; }
    const CRaceMotionData* GetCurRaceMotionDataPointer() const { return m_pkCurRaceMotionData; }
    const SCurrentMotionNode& GetCurrentMotionNode() const { return m_kCurMotNode; }
    DWORD GetCurrentMotionNumber() const { return GetMotionKeyNumber(m_kCurMotNode.dwMotionKey); }
    size_t GetMotionQueueSize() const { return m_MotionQueue.size(); }
    // The race's height and collision data placed with the actor; null when the race has none.
    const CAttributeInstance* GetAttributeInstancePtr() const { return m_pAttributeInstance; }
    CActorInstance* GetLinkedInstance() const { return m_pkHorse; }
    DWORD GetRenderMode() const { return m_dwRenderMode; }
    const D3DXCOLOR& GetAddColor() const { return m_AddColor; }
    DWORD GetDiffuseColor() const { return m_dwMtrlColor; }
    DWORD GetTargetEffectInstance() const { return m_dwTargetEffectInstance; }
    DWORD GetBattleHitEffect() const { return m_dwBattleHitEffectID; }
    float GetMoveSpeed() const { return m_fMovSpd; }
    float GetAttackSpeed() const { return m_fAtkSpd; }
    float GetWeaponLengthScale() const { return m_fWeaponLengthScale; }
    WORD GetComboType() const { return m_wcurComboType; }
    const D3DXVECTOR3& GetMovementVector() const { return m_v3Movement; }
    const D3DXVECTOR3& GetFishingPosition() const { return m_v3FishingPosition; }
    const D3DXVECTOR3& GetDestinationPixelPosition() const { return m_v3DestinationPixelPosition; }
    const D3DXVECTOR3& GetSourcePixelPosition() const { return m_v3SourcePixelPosition; }
    float GetXRotation() const { return m_fXRotation; }
    float GetYRotation() const { return m_fYRotation; }
    DWORD GetShakeEndTime() const { return m_dwShakeEndTime; }
    bool IsAlphaBlending() const { return m_kBlendAlpha.isBlending != 0; }
    bool IsPushImmune() const { return m_isPushImmune != FALSE; }
    bool IsMainActor() const { return m_isMain != FALSE; }
    bool IsStun() const { return m_isStun != FALSE; }
    bool IsWalking() const { return m_isWalking != FALSE; }
    bool IsHidden() const { return m_isHiding != FALSE; }

    bool IsEnemy() const { return m_eActorType == TYPE_ENEMY; }
    bool IsNPC() const { return m_eActorType == TYPE_NPC; }
    bool IsWarp() const { return m_eActorType == TYPE_WARP; }
    bool IsActorType4() const { return m_eActorType == TYPE_4; }
    bool IsBuilding() const { return m_eActorType == TYPE_BUILDING; }
    bool IsPC() const { return m_eActorType == TYPE_PC; }
    bool IsActorType9() const { return m_eActorType == TYPE_9; }
    bool IsObject() const { return m_eActorType == TYPE_OBJECT; }
    bool IsActorType2() const { return m_eActorType == TYPE_2; }
    bool IsPoly() const;
    bool IsDead() const { return m_isDead != FALSE; }
    bool IsWillBeDead() const { return m_isWillBeDead != FALSE; }
    bool IsFaint() const { return m_isFaint != FALSE; }
    bool IsSkipCollision() const { return m_canSkipCollision != 0; }
    bool IsBowMode() const;
    bool IsHandMode() const;
    bool IsTwoHandMode() const { return m_wcurMotionMode == MOTION_MODE_TWOHAND_SWORD; }
    bool IsWaiting() const { return __GetMotionType() == MOTION_TYPE_WAIT; }
    bool IsWalkingMotion() const { return __GetMotionType() == MOTION_TYPE_MOVE; }
    bool IsKnockDown() const { return __GetMotionType() == MOTION_TYPE_DAMAGE_FLYING; }
    bool IsInHitReaction() const;
    bool IsUsingSkill() const;
    bool IsUsingSkill137() const { return (m_kCurMotNode.uSkill & 0xFFFF) == 137; }
    bool IsActing() const;
    bool IsFishing() const;
    bool IsKissEmotion() const;
    bool IsMovingByVector() const;
    bool CanCancelSkill() const;
    bool CanAct() const;
    bool CanAttack() const;
    bool CanMove() const;
    bool CanFish() const;
    bool CanUseSkill() const;

    // Setters that only store.
    void SetActorType(DWORD eType) { m_eActorType = eType; }
    void SetVirtualID(DWORD dwVID) { m_dwVirtualID = dwVID; }
    void SetAttackSpeed(float fAtkSpd) { m_fAtkSpd = fAtkSpd; }
    void SetComboType(WORD wComboType) { m_wcurComboType = wComboType; }
    void SetFaint(bool isFaint) { m_isFaint = isFaint; }
    void SetPushImmune(bool isPushImmune) { m_isPushImmune = isPushImmune; }
    void SetWeaponLengthScale(float fScale) { m_fWeaponLengthScale = fScale; }
    void SetBattleHitEffect(DWORD dwEffectIndex) { m_dwBattleHitEffectID = dwEffectIndex; }
    void SetEventHandler(IEventHandler* pkEventHandler) { m_pkEventHandler = pkEventHandler; }
    void SetFlyEventHandler(IFlyEventHandler* pkHandler) { m_pFlyEventHandler = pkHandler; }
    void SetMotionLoopCount(int iLoopCount) { m_kCurMotNode.iLoopCount = iLoopCount; }
    void SetSyncState(const IEventHandler::SEventState& c_rkState) { m_v3FishingPosition = c_rkState.v3Position; }
    void WillBeDead() { m_isWillBeDead = TRUE; }
    void SetDestinationPixelPosition(const D3DXVECTOR3& c_rv3) { m_v3DestinationPixelPosition = c_rv3; }
    void SetDestinationHeight(float fz) { m_v3DestinationPixelPosition.z = fz; }
    void SetSourcePixelPosition(const D3DXVECTOR3& c_rv3) { m_v3SourcePixelPosition = c_rv3; }
    void SetXYRotation(float fx, float fy);
    void EnableSkipCollision() { m_canSkipCollision = 1; }
    void DisableSkipCollision() { m_canSkipCollision = 0; }
    void SetMainActor() { m_isMain = TRUE; }
    void SetOwner(DWORD dwOwnerVID);
    void SetMotionMode(WORD wMotionMode);

    // Life and death.
    void Die();
    void DieEnd();
    void Revive();

    // Movement.
    void Stop(float fBlendingTime = 0.15f);
    void SetMoveSpeed(float fMovSpd);
    void SetRunMode();
    void SetWalkMode();
    void SetStun(bool isStun);
    void AddMovement(float fx, float fy, float fz);
    void SetMovement(const D3DXVECTOR3& c_rv3Movement) { m_v3Movement = c_rv3Movement; }

    // Positions: world coordinates, and pixel coordinates with y negated.
    void SetCurPixelPosition(const D3DXVECTOR3& c_rv3PixelPosition) { SetPixelPosition(c_rv3PixelPosition); }
    void SetPixelPosition(const D3DXVECTOR3& c_rv3PixelPosition);
    const D3DXVECTOR3& GetPixelPosition();
    void GetPixelPosition(D3DXVECTOR3* pv3PixelPosition);
    const D3DXVECTOR3& GetActorPosition() const { return m_v3Pos; }
    const D3DXVECTOR3& GetPushedPixelPositionRef();
    void SetRotation(float fRotation);
    void SetAdvancingRotation(float fRotation);

    // A mount and its rider share position and rotation. A chain that leads back to this actor is refused.
    bool SetLinkedInstance(CActorInstance* pkInstance);

    // Knock-back: the physics object's glide feeds the movement vector.
    void UpdatePhysics();
    bool IsPushing() const { return m_PhysicsObject.IsMoving(); }
    bool IsDeadOrPushing() const { return IsDead() || IsWillBeDead() || IsPushing(); }
    // Glides in x and y to the world position over the time.
    void BlendPositionTo(const D3DXVECTOR3& c_rv3Target, float fBlendTime);

    // Fade and shake.
    void BlendAlphaValue(float fDstAlpha, float fDuration);
    void SetAlphaValue(float fAlpha) { m_fAlphaValue = fAlpha; }
    void SetBlendRenderMode() { m_dwRenderMode = RENDER_MODE_BLEND; }
    void Stiffen(DWORD dwMilliseconds);
    void ShakeProcess(D3DXMATRIX* pmatWorld);

    // Drawing.
    void SetAddColor(const D3DXCOLOR& c_rColor);
    void SetAddRenderMode();
    void SetModulateRenderMode();
    void RestoreRenderMode();
    // Keeps the alpha byte of the diffuse colour.
    void SetColorRGB(DWORD dwRGB);
    // Poses the model and hands the weapon trails this frame's place.
    void Deform();
    // This actor and its linked chain, until one fades below half.
    void RenderToShadowMap();
    void RenderCollisionData();
    void RenderWeaponTraces();
    void WeaponTraceSetTexture(const char* c_szFileName);
    void WeaponTraceUseAlpha();
    void WeaponTraceUseTexture();
    static void ShowDirectionLine(bool isVisible);
    static bool IsShowDirectionLine();

    // Rotation and collision.
    void BlendRotation(float fRotation, float fBlendTime);
    void UpdateRotation();
    void RotateTo(float fRotation);
    void LookAtPosition(float fx, float fy);
    void LookAt(const CActorInstance* pInstance);
    // The motion's own displacement joins the movement vector.
    void UpdateModelRotation();
    // Body spheres span from where they are to where the pending move takes them.
    void UpdateAdvancingPointInstance();

    // Collision with other actors, movement and root motion
    // Whether the moving body spheres meet a collision instance of the object (never the actor itself).
    bool TestActorCollision(const CGraphicObjectInstance& c_rVictim);
    // As TestActorCollision; on a touch, the object pushes the pending movement out of itself.
    bool AvoidActorCollision(const CGraphicObjectInstance& c_rVictim);
    // Pushes the pending movement out of the other actor's body spheres; the static kinds block it instead.
    void __AdjustCollisionMovement(const CActorInstance* pkOther);
    void BlockMovement();
    // The movement of the end of the linked chain (the mount when riding).
    D3DXVECTOR3& GetMovementVectorRef();
    // The spheres a move is tested with: the hit spheres while attacking or waiting, else the body spheres.
    const TCollisionPointInstanceList& __GetMoveTestSpheres(bool isHitSpheres) const;
    bool __IsTestingHitSpheres() const;
    // Whether this frame's move runs into the other actor rather than away from it.
    bool TestActorCollisionOnMove(const CActorInstance& c_rOther) const;
    // The same along the pending knock-back; the spheres are back in place afterwards.
    bool TestPhysicsCollisionWithActor(const CActorInstance& c_rOther);
    // Whether the picking line meets a hit sphere.
    bool TestRayWithHitSpheres() const;
    bool IsWithinHitSphereRange(const CActorInstance& c_rOther, float fRange) const;
    // The server's correction of the position (pixel coordinates): a glide there unless the way is blocked, and a
    // fall when it jumps far.
    void SyncPixelPosition(long lx, long ly);

    // Fly targets.
    void SetFlyTarget(const CFlyTarget& c_rFlyTarget);
    void AddFlyTarget(const CFlyTarget& c_rFlyTarget);
    void ClearFlyTarget();
    bool IsFlyTargetObject() const { return m_kFlyTarget.IsObject(); }
    void LookAtFlyTarget();
    const CFlyTarget& GetFlyTarget() const { return m_kFlyTarget; }
    const CFlyTarget& GetBackupFlyTarget() const { return m_kBackupFlyTarget; }
    size_t GetPendingFlyTargetCount() const { return m_kQue_kFlyTarget.size(); }
    // False also without motion data.
    bool IsMotionWithoutTargetEvent() const;

    // Notifications the layer above triggers.
    void __OnWaitingUpdate();
    void __OnMovingUpdate();
    void __OnSetAffect(UINT uAffect);
    void __OnResetAffect(UINT uAffect);
    void __OnClearAffects();
    void __OnSkillStart(UINT uSkill, UINT uArg, bool isSendPacket);

    // Starting motions.
    bool SetLoopMotion(DWORD dwMotion, float fBlendTime = 0.1f, float fSpeedRatio = 1.0f);
    bool InterceptMotion(int iLoopType, WORD wMotion, float fBlendTime = 0.1f, UINT uSkill = 0,
                         float fSpeedRatio = 1.0f);
    bool InterceptOnceMotion(DWORD dwMotion, float fBlendTime = 0.1f, UINT uSkill = 0, float fSpeedRatio = 1.0f);
    bool InterceptLoopMotion(DWORD dwMotion, float fBlendTime = 0.1f);
    float GetMotionDuration(DWORD dwMotionKey);

    // Frames of a motion of the given length; a speed of 0 or below (or NaN) gives 0 frames instead of an
    // undefined conversion.
    static DWORD ComputeFrameCount(float fDuration, float fSpeedRatio);

    // Motion queue.
    bool PushOnceMotion(DWORD dwMotion, float fBlendTime = 0.1f, float fSpeedRatio = 1.0f);
    bool PushLoopMotion(DWORD dwMotion, float fBlendTime = 0.1f, float fSpeedRatio = 1.0f);
    // Per frame: motion frames (events and sounds), loop handling, then the queue. A non-zero sound flag plays the
    // motion sounds without the spacing of repeated sounds (the local player's own character).
    void UpdateMotion(int iSoundFlag = 0);
    // Motion frames only, for an actor whose motion another actor drives (a mount).
    void UpdateMotionEventsOnly(int iSoundFlag = 0);
    WORD __GetCurrentMotionIndex() const { return WORD(GetCurrentMotionNumber()); }
    const std::vector<SReservingMotionNode>& GetMotionQueue() const { return m_MotionQueue; }
    // Whether the current motion swings a weapon (attacking type 1 or 2) or opens an attack window.
    bool IsAttacking() const;
    BOOL IsInAttack() const { return IsAttacking() ? TRUE : FALSE; }

    // Attacks, combos and hits
    static constexpr DWORD c_dwHugeRace = 2493;
    // A normal attack from waiting or from the end of the last one; false when none started.
    bool InputNormalAttackCommand(float fDirRot);
    // The next combo step now, later (reserved within the pre-input window) or not at all; true when it was run now.
    bool InputComboAttackCommand(float fDirRot);
    bool NormalAttack(float fDirRot, float fBlendTime = 0.1f);
    bool ComboAttack(DWORD dwMotion, float fDirRot, float fBlendTime = 0.1f);
    // Per frame: a reserved combo step at its direct-input time, a reserved bow shot once the combo is over.
    void UpdateComboAttack();
    DWORD GetComboIndex() const { return m_dwcurComboIndex; }
    // Whether this actor hits the victim now, by the open attack event or by the weapon; a hit is applied to both.
    bool ProcessAttackOn(CActorInstance* pkVictim);
    // Hit stop, knock-back, no-hit time, hit effect and the victim's reaction, then the handler hears of the hit.
    void ProcessSucceedingAttacking(const NRaceData::SAttackingData& c_rAttackingData, CActorInstance* pkVictim,
                                    const D3DXVECTOR3& c_rv3HitPosition, UINT uAttackType, BOOL isSendPacket);
    // Never knocked back, reached from further away, hit at its hit spheres.
    bool IsHugeRace() const { return m_eRace == c_dwHugeRace; }
    // Frame-clock second until which no attack hits this actor.
    float GetNoHitEndTime() const { return m_fInvisibleTime; }

protected:
    // Seconds of motion played: the local time since the start, scaled by the speed.
    float __GetMotionElapsedTime() const;
    // 0 in bow and hand modes and when mounted, else the stored combo type.
    WORD __GetComboType() const;
    void __RunNextCombo();
    // Turns to the direction, plays the attack once and reports its start.
    bool __StartAttackMotion(DWORD dwMotion, float fDirRot, float fTurnTime, float fBlendTime);
    bool __ProcessAttackInstanceHit(CActorInstance* pkVictim);
    bool __ProcessWeaponHit(CActorInstance* pkVictim);
    bool __CanBePushedBy(const CActorInstance& c_rAttacker) const;
    // cos(attacker rotation - this rotation): 0 or more when the attacker stands behind.
    float __GetFacingValue(const CActorInstance& c_rAttacker) const;
    void __CreateHitEffect(const CActorInstance& c_rVictim, const D3DXVECTOR3& c_rv3Position) const;
    bool __PlayReactionMotion(WORD wMotion);
    void __ReactStiffen();
    void __ReactDamage(const CActorInstance& c_rAttacker);
    void __ReactKnockDown(const CActorInstance& c_rAttacker);

protected:
    void __InitializeActor();
    // Shape, weapons and attached effects.
    void __ApplySkins(const CRaceData::SPartData& c_rData, int iFixedPart, float fSpecular);
    void __WearPart(DWORD dwPartIndex, const CRaceData::SPartData* c_pData, float fSpecular);
    void __RegisterShapeLODs(const std::string& c_rstrModelFileName);
    void __CreateTree(const char* c_szFileName);
    void __DestroyTree();
    bool __IsTreeAlive() const;
    void __MoveTree(const D3DXVECTOR3& c_rv3Position);
    void __AttachRaceEffects();
    void __AppendCollisionPointInstance(const NRaceData::SAttachingData& c_rData, DWORD dwModelIndex);
    void __AttachItemEffect(const NRaceData::SAttachingData& c_rData, DWORD dwPartIndex, DWORD dwDataIndex);
    void __EmptyPart(DWORD dwPartIndex);
    void __ReleaseWeaponTraces();
    void __UpdateAttachingEffects();
    DWORD __GetMotionType() const;
    void __FillEventState(IEventHandler::SEventState* pkState);
    bool __LeadsBackTo(const CActorInstance* pkInstance) const;
    void __UpdateAlphaBlend();
    void __RenderModelPasses();
    void __RenderDirectionLines();
    void __UpdateHitSpheres();
    void __ApplyRootMotion(float fRotation);
    void __Move();
    void __ResetMotionState();
    DWORD __PickMotionVariant(DWORD dwMotionKey) const;
    DWORD __StartMotion(DWORD dwMotionKey, float fSpeedRatio, float fBlendTime, int iLoopCount, UINT uSkill);
    bool __AttachMotionData(DWORD dwMotionKey);
    int __GetLoopCount() const;
    void __SetWeaponTracesSampling(bool isSampling);
    IEventHandler* __GetEventHandler() const;
    // Motion queue helpers.
    void __QueueMotion(DWORD dwLoopType, DWORD dwMotionKey, float fBlendTime, float fSpeedRatio);
    float __GetQueuedMotionStartTime(float fBlendTime) const;
    void __ProcessMotionFrames(int iSoundFlag);
    // One frame's events and sounds, then the frame counter.
    void __ProcessMotionFrame(int iSoundFlag);
    // An attacking motion's frames up to its time.
    void __ProcessAttackFrames(int iSoundFlag);
    void __RestartLoopFrames();
    void __UpdateLoopMotion();
    // The loop section of the current motion, and what the motion turns into at its end.
    void __UpdateLoopSectionAndEnd();
    void __JumpToLoopStart();
    void __ProcessMotionQueue();
    // Starts the queue's first motion once its start time has come.
    void __StartQueuedMotion();
    void __ProcessMotionEvents(DWORD dwFrame);
    void __PlayFrameSounds(int iSoundFlag);
    // The summary of the current motion data, taken again when that data changed.
    const SMotionDataSummary& __GetMotionDataSummary()
    {
        if (m_kMotionDataSummary.c_pData != m_pkCurRaceMotionData)
            __SummarizeMotionData();
        return m_kMotionDataSummary;
    }
    void __SummarizeMotionData();
    // Motion events
    void __ProcessMotionEvent(DWORD dwFrame, const NMotionEvent::SMotionEventData& c_rData);
    void __ProcessEffectEvent(const NMotionEvent::SMotionEventData& c_rData);
    void __ProcessScreenWavingEvent(const NMotionEvent::SMotionEventData& c_rData);
    void __ProcessAttackEvent(const NMotionEvent::SMotionEventData& c_rData);
    void __ProcessSoundEvent(const NMotionEvent::SMotionEventData& c_rData);
    void __ProcessFlyEvent(const NMotionEvent::SMotionEventData& c_rData);
    void __ProcessWarpEvent(const NMotionEvent::SMotionEventData& c_rData);
    void __ProcessEffectToTargetEvent(const NMotionEvent::SMotionEventData& c_rData);
    void __ShowEvent();
    void __HideEvent();
    // The bone's matrix in the body part; null when the bone or its matrix is missing.
    const D3DXMATRIX* __GetBodyBoneMatrix(const std::string& c_rstrBoneName) const;
    bool __HasTargetEvent() const;
    bool __CanAttack() const;
    bool __CanNextComboAttack() const;

    // What every frame's motion update and transform read, together and starting a cache line: an actor's frame then
    // touches three lines of its own rather than one for each field across the whole object. The order leaves no
    // padding; of the fade only the first field is read each frame, so it comes last.
    alignas(64) SCurrentMotionNode m_kCurMotNode;
    BOOL m_isDead = FALSE;
    SMotionDataSummary m_kMotionDataSummary;
    CRaceMotionData* m_pkCurRaceMotionData = nullptr;
    CActorInstance* m_pkHorse = nullptr;
    CAttributeInstance* m_pAttributeInstance = nullptr;
    D3DXVECTOR3 m_v3Pos{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Movement{0.0f, 0.0f, 0.0f};
    BOOL m_bNeedUpdateCollision = FALSE;
    DWORD m_dwShakeEndTime = 0;
    // Rarely more than a few motions: a vector keeps its room from motion to motion, where a queue of blocks would
    // take and give back memory as motions come and go.
    std::vector<SReservingMotionNode> m_MotionQueue;
    std::vector<SAttachingEffect> m_AttachingEffectList;
    TCollisionPointInstanceList m_DefendingPointInstanceList;
    BOOL m_isFaint = FALSE;
    SAlphaBlend m_kBlendAlpha;

    std::deque<CFlyTarget> m_kQue_kFlyTarget;

    IFlyEventHandler* m_pFlyEventHandler = nullptr;
    CFlyTarget m_kFlyTarget;
    CFlyTarget m_kBackupFlyTarget;
    WORD m_wcurMotionMode = MOTION_MODE_GENERAL;
    TCollisionPointInstanceList m_BodyPointInstanceList;
    SAttackInstance m_kSplashArea;
    std::vector<CWeaponTrace*> m_WeaponTraceVector;
    CPhysicsObject m_PhysicsObject;
    DWORD m_dwcurComboIndex = 0;
    DWORD m_eActorType = TYPE_PC;
    DWORD m_eRace = 0;
    DWORD m_eShape = 0;
    DWORD m_eHair = 0;
    DWORD m_eAcce = 0;
    BOOL m_isPreInput = FALSE;
    BOOL m_isNextPreInput = FALSE;
    WORD m_wcurComboType = 0;
    float m_fAtkDirRot = 0.0f;
    CRaceData* m_pkCurRaceData = nullptr;
    float m_fInvisibleTime = 0.0f;
    BOOL m_isHiding = FALSE;
    BOOL m_isPushImmune = FALSE;
    BOOL m_isStun = FALSE;
    BOOL m_isWillBeDead = FALSE;
    BOOL m_isWalking = FALSE;
    BOOL m_isMain = FALSE;
    DWORD m_dwBattleHitEffectID = 0;
    D3DXVECTOR3 m_v3FishingPosition{0.0f, 0.0f, 0.0f};
    DWORD m_dwTargetEffectInstance = c_dwNoTargetEffect;
    float m_fWeaponLengthScale = 1.0f;
    float m_fMovSpd = 1.0f;
    float m_fAtkSpd = 1.0f;
    float m_fcurRotation = 0.0f;
    float m_rotBegin = 0.0f;
    float m_rotEnd = 0.0f;
    float m_rotEndTime = 0.0f;
    float m_rotBeginTime = 0.0f;
    float m_rotBlendTime = 0.0f;
    float m_fAdvancingRotation = 0.0f;
    float m_fXRotation = 0.0f;
    float m_fYRotation = 0.0f;
    float m_fOwnerBaseTime = 0.0f;
    DWORD m_dwRenderMode = RENDER_MODE_NORMAL;
    D3DXCOLOR m_AddColor{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fAlphaValue = 0.0f;
    std::array<DWORD, CRaceData::PART_MAX_NUM> m_adwPartItemID{};
    BYTE m_bEffectInitialized = 0;
    bool m_isRaceEffectMade = false;
    DWORD m_dwMtrlColor = 0xFFFFFFFF;
    D3DXVECTOR3 m_v3PixelPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3SourcePixelPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3DestinationPixelPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3AttackPixelPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3PushedPixelPosition{0.0f, 0.0f, 0.0f};
    std::map<CActorInstance*, SHitData> m_HitDataMap;
    CSpeedTreeWrapper* m_pkTree = nullptr;
    DWORD m_dwVirtualID = 0;
    DWORD m_dwOwnerVID = 0;
    BYTE m_canSkipCollision = 0;
    IEventHandler* m_pkEventHandler = nullptr;
    // The forest's clear count when the tree was made: a clear since then freed it.
    DWORD m_dwTreeClearCount = 0;
};
