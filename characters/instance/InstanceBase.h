#pragma once
// One character as the game sees it: a player, monster, NPC, portal, building, mount or placed object that the
// server announced under a virtual id. It owns the animated actor that draws, moves and fights, and adds the game's
// notions on top: race and type, empire, guild, level, alignment, worn items, a mount, affects, name and labels, the
// server's movement states and the combat rules between characters. Instances come from a pool and go back to it.
#include "actors/actor/ActorInstance.h"
#include "characters/instance/AffectFlagContainer.h"
#include "foundation/base/Pool.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <array>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CGraphicObjectInstance;
class CItemData;

// A character position in pixels, y negated for the scene.
using TPixelPosition = D3DXVECTOR3;

class CInstanceBase
{
public:
    // The character creation record: what the server (or a script) announces about a character.
    struct SCreateData
    {
        BYTE m_bType = 0;         // actor type (EInstanceType)
        DWORD m_dwStateFlags = 0; // STATE_DEAD, STATE_SPAWN, STATE_PK, STATE_PARTY
        DWORD m_dwEmpireID = 0;   // 0 none, 1 to 3
        DWORD m_dwGuildID = 0;    // 0 none
        DWORD m_dwLevel = 0;      // shown level (a monster's comes from the monster table)
        DWORD m_dwVID = 0;        // the server's virtual id
        DWORD m_dwRace = 0;       // race, also the virtual number
        DWORD m_dwMovSpd = 0;     // percent, 100 normal
        DWORD m_dwAtkSpd = 0;     // percent, 100 normal
        LONG m_lPosX = 0;         // pixel (server) coordinates
        LONG m_lPosY = 0;
        float m_fRot = 0.0f;     // degrees
        DWORD m_dwArmor = 0;     // armour item number
        DWORD m_dwWeapon = 0;    // weapon item number
        DWORD m_dwHair = 0;      // hair number
        DWORD m_dwAcce = 0;      // accessory number; above 100 with the extra effect
        DWORD m_dwMountVnum = 0; // race of the mount, 0 not mounted
        short m_sAlignment = 0;
        BYTE m_byPKMode = 0;
        CAffectFlagContainer m_kAffectFlags;
        std::string m_stName;
        bool m_isMain = false; // the local player's character
    };

    // The actor's type word.
    enum EInstanceType : BYTE
    {
        INSTANCE_TYPE_ENEMY = 0,
        INSTANCE_TYPE_NPC = 1,
        INSTANCE_TYPE_2 = 2,
        INSTANCE_TYPE_WARP = 3,
        INSTANCE_TYPE_4 = 4,
        INSTANCE_TYPE_BUILDING = 5,
        INSTANCE_TYPE_PLAYER = 6,
        INSTANCE_TYPE_POLY = 7,
        INSTANCE_TYPE_9 = 9,
        INSTANCE_TYPE_OBJECT = 10,
    };

    // Bits of the creation record's state flags.
    enum EStateFlag : DWORD
    {
        STATE_DEAD = 1u << 0,
        STATE_SPAWN = 1u << 1,
        STATE_PK = 1u << 3,
        STATE_PARTY = 1u << 4,
    };

    // Part item slots.
    enum EPart : DWORD
    {
        PART_MAIN = 0,
        PART_WEAPON = 1,
        PART_HEAD = 2,
        PART_WEAPON_LEFT = 3,
        PART_HAIR = 4,
        PART_ACCE = 5,
        PART_MAX_NUM = 6,
    };

    // Affect flags this layer reads by number.
    enum EAffect : UINT
    {
        AFFECT_GAME_MASTER = 0,
        AFFECT_INVISIBILITY = 1,
        AFFECT_SPAWN = 2,
        AFFECT_POISON = 3,
        AFFECT_SLOW = 4,
        AFFECT_STUN = 5,
        AFFECT_DUNGEON_READY = 6,
        AFFECT_SHOW_ALWAYS = 7,
        AFFECT_GEOMGYEONG = 15,
        AFFECT_EUNHYEONG = 18,
        AFFECT_REVIVE_INVISIBILITY = 27,
        AFFECT_NUM = 64,
    };

    // Effect types of the class-wide registry.
    enum EEffect : UINT
    {
        EFFECT_DUST = 0,
        EFFECT_STUN = 1,
        EFFECT_HIT = 2,
        EFFECT_SPAWN_APPEAR = 9,
        EFFECT_SPAWN_DISAPPEAR = 10,
        EFFECT_LEVELUP = 11,
        EFFECT_SKILLUP = 12,
        EFFECT_AFFECT = 27,
        EFFECT_EMOTICON = 92,
        EFFECT_MONSTER = 221,
        EFFECT_SHINSOO = 222,
        EFFECT_CHUNJO = 223,
        EFFECT_JINNOS = 224,
        EFFECT_TARGET_SHINSOO = 225,
        EFFECT_TARGET_JINNOS = 226,
        EFFECT_TARGET_CHUNJO = 227,
        EFFECT_TARGET_MONSTER = 228,
        EFFECT_EMPIRE = 231,
        EFFECT_HORSE_DUST = 236,
        EFFECT_ACCE = 258,
        EFFECT_NUM = 283,
    };

    // Shapes and races this layer treats specially.
    enum ESpecial : DWORD
    {
        SHAPE_WEDDING_DRESS = 201,
        RACE_GUILD_BUILDING = 14200,
        RACE_ANCHORED_FIRST = 14201,
        RACE_ANCHORED_LAST = 14204,
        WEAPON_WEDDING_FIRST = 50201,
        SPEED_MAX = 1100, // a move or attack speed above this counts as 0
        BOW_RANGE_BASE = 2400,
        SHADOW_DISTANCE = 2500,
        POINT_BOW_DISTANCE = 34,
    };

    // A registered effect type: the bone it hangs on and the effect's id (0: not registered).
    struct SEffectContainer
    {
        std::string strBoneName;
        DWORD dwID = 0;
    };

    // A server state waiting for its time (movement and state queue).
    struct SCommand
    {
        DWORD m_dwChkTime = 0; // apply time
        DWORD m_dwCmdTime = 0; // the server's time stamp
        float m_fDstRot = 0.0f;
        UINT m_eFunc = 0;
        UINT m_uArg = 0;
        UINT m_uTargetVID = 0;
        TPixelPosition m_kPPosDst{0.0f, 0.0f, 0.0f};
    };

    // A damage number waiting to be shown.
    struct SEffectDamage
    {
        DWORD damage = 0;
        DWORD flag = 0;
        bool bSelf = false;
        bool bTarget = false;
    };

    // ---- Worn parts and mount -----------------------------------------------------------------------------------
    // The horse a rider sits on: owned by the rider's instance.
    struct SMountState
    {
        SMountState() = default;
        ~SMountState() = default;
        SMountState(const SMountState&) = delete;
        SMountState& operator=(const SMountState&) = delete;

        // Makes the horse actor; a race without race data leaves it unmounted.
        void Create(const TPixelPosition& c_rkPPosCur, UINT eRace, UINT eHitEffect);
        void Destroy();
        // 1 to 3 by the horse's race, 0 when not mounted or for a race in no level row.
        UINT GetLevel() const;
        bool IsRestrictedRace() const;
        bool CanUseSkill() const;
        bool CanAttack() const;
        void SetMoveSpeed(UINT uMovSpd);
        void SetAttackSpeed(UINT uAtkSpd);
        void Deform();
        void Render();
        bool IsMounting() const { return m_isMounting; }
        CActorInstance* GetActorPtr() const { return m_pkActor.get(); }

        static UINT GetLevelOfRace(DWORD dwRace);
        static bool IsRestrictedRaceNumber(DWORD dwRace);

        bool m_isMounting = false;
        std::unique_ptr<CActorInstance> m_pkActor;
    };

    void SetArmor(DWORD dwArmor);
    bool SetWeapon(DWORD dwWeapon);
    bool SetHair(DWORD dwHair);
    bool SetAcce(DWORD dwAcce);
    void SetShape(DWORD eShape, float fSpecular = 0.0f);
    bool ChangeArmor(DWORD dwArmor);
    void ChangeWeapon(DWORD dwWeapon);
    void ChangeHair(DWORD dwHair);
    void ChangeAcce(DWORD dwAcce);
    void RefreshMotionForWeapon(DWORD dwMotion, bool isLoop);
    void MountHorse(UINT eRace);
    void DismountHorse();
    void AttachRiderToSaddle();
    void AttachRiderToHorse();
    DWORD GetWeaponType() const;
    // The armour's shape: the item's value 3 with the specular switch on and the item known, else the number.
    static DWORD GetArmorShape(DWORD dwArmor, float* pfSpecular);
    // The motion mode that the weapon item (0: none) and the mount choose.
    WORD ChooseMotionMode() const;
    // Refine glows of the worn weapon and armour, and the accessory's effect.
    void AttachRefineEffects(CItemData* pItemData);
    void DetachWeaponRefineEffects();
    void DetachArmorRefineEffect();
    void DetachAcceEffect();
    // ---- end of worn parts and mount ----------------------------------------------------------------------------

public:
    CInstanceBase();
    virtual ~CInstanceBase();
    CInstanceBase(const CInstanceBase&) = delete;
    CInstanceBase& operator=(const CInstanceBase&) = delete;

    // The pool.
    static CInstanceBase* New();
    static void Delete(CInstanceBase* pkInst);
    static void DestroyPool();
    static size_t GetPoolSize();

    bool Create(const SCreateData& c_rkCreateData);
    void Destroy();
    void ResetMembers();

    // Setters.
    bool SetRace(DWORD dwRaceIndex);
    void SetVirtualID(DWORD dwVirtualID);
    void SetVirtualNumber(DWORD dwVirtualNumber);
    void SetInstanceType(int iInstanceType);
    void SetNameString(const char* c_szName, int len);
    void SetMainInstance();
    void ChangeGuild(DWORD dwGuildID);
    void SetAlignment(short sAlignment);
    void SetPKMode(BYTE byPKMode);
    void SetStateFlags(DWORD dwStateFlags);
    void SetOwner(DWORD dwOwnerVID);
    void SetPKFlag(bool isPK);
    void SetPartyMemberFlag(bool isParty);
    void SetLevel(DWORD dwLevel) { m_dwLevel = dwLevel; }
    void SetEmpireID(DWORD dwEmpireID) { m_dwEmpireID = dwEmpireID; }
    void SetDuelMode(DWORD dwDuelMode) { m_dwDuelMode = dwDuelMode; }

    // Per frame.
    void Update();
    void Transform();
    void Deform();
    void Render();
    void RenderTrace();
    void RenderToShadowMap();
    void RenderCollision();
    bool IsRenderedBefore(const CInstanceBase& c_rkOther) const;
    // The level-of-detail byte of the body part's model, 0 without a controller.
    BYTE GetLODLevel() const;

    // Fading out.
    void DeleteBlendOut();
    bool UpdateDeleting();
    void SetBlendRenderModeAlpha(float fAlpha);

    // Life and death.
    void Die();
    void Stun();
    void Revive();

    // Queries.
    DWORD GetVirtualID() const;
    DWORD GetRace() const { return m_dwRace; }
    DWORD GetVirtualNumber() const { return m_dwVirtualNumber; }
    DWORD GetShape() const { return m_eShape; }
    const char* GetNameString() const { return m_stName.c_str(); }
    DWORD GetLevel() const { return m_dwLevel; }
    DWORD GetEmpireID() const { return m_dwEmpireID; }
    DWORD GetGuildID() const { return m_dwGuildID; }
    short GetAlignment() const { return m_sAlignment; }
    BYTE GetPKMode() const { return m_byPKMode; }
    bool IsPKMarked() const { return m_isPKFlag; }
    bool IsPartyMemberFlag() const { return m_isPartyMemberFlag; }
    DWORD GetPartItemID(DWORD dwPartIndex) const;
    const CAffectFlagContainer& GetAffectFlags() const { return m_kAffectFlagContainer; }
    DWORD GetDuelMode() const { return m_dwDuelMode; }

    int GetInstanceType() const;
    bool IsPC() const;
    bool IsNPC() const;
    bool IsEnemy() const;
    bool IsType2() const;
    bool IsWarp() const;
    bool IsType4() const;
    bool IsBuilding() const;
    bool IsType9() const;
    bool IsObject() const;
    bool IsPoly() const;
    bool IsAttackableType4() const;
    bool IsMarkerlessType4() const;
    bool IsAnchoredObject() const { return IsAnchoredObjectRace(m_dwRace); }
    static bool IsAnchoredObjectRace(DWORD dwRace)
    {
        return dwRace >= RACE_ANCHORED_FIRST && dwRace <= RACE_ANCHORED_LAST;
    }
    bool IsEmpireLessRace() const;
    bool IsCloseRangeTargetNumber() const;
    bool IsHorseRiderRace() const;
    bool IsWearingDress() const;
    bool IsWeaponlessShape() const;
    bool IsStaticInstance() const;
    bool IsMountingHorse() const;
    bool IsMountingRestrictedHorse() const;
    bool IsMainInstance() const;
    bool IsShow() const;
    bool IsVisible() const;
    bool IsDead() const;
    bool IsWillBeDead() const;
    bool IsDeadOrPushing() const;
    bool CanAct() const;
    bool CanMove() const;
    bool CanFishing() const;
    bool IsFishing() const;
    bool IsFishingMode() const;
    bool IsBowMode() const;
    bool IsHandMode() const;
    bool IsAttacking() const;
    bool CanAttack() const;
    bool CanUseSkill() const;
    bool CanPickInstance() const;
    static bool CanPickInstanceStatic(const CInstanceBase& c_rkInstance) { return c_rkInstance.CanPickInstance(); }
    bool IsInSafeArea();
    bool IsGameMaster() const;
    bool IsStun() const;
    bool IsActing() const;
    bool IsWaiting() const;
    bool IsWalking() const;
    bool IsPushing() const;
    bool IsInHitReaction() const;
    bool IsKissEmotion() const;
    bool IsMotionWithoutTargetEvent() const;
    bool HasAffectFlag1() const;
    bool ShowsHPOnTargetBoard() const;

    void GetPixelPosition(TPixelPosition* pPixelPosition);
    float GetRotation() const;
    float GetDistanceTo(CInstanceBase* pkTargetInst);
    float GetDistanceToPosition(const TPixelPosition& c_rPixelPosition);
    float GetDistanceSquared(const TPixelPosition& c_rPixelPosition);
    void GetBoundBox(D3DXVECTOR3* vtMin, D3DXVECTOR3* vtMax);
    bool IntersectBoundBox();
    bool IntersectDefendingSphere();
    float GetBowRange();
    CActorInstance* GetActorInstancePtr() { return &m_GraphicThingInstance; }
    const CActorInstance& GetActorInstance() const { return m_GraphicThingInstance; }
    CActorInstance* GetHorseActorPtr() const { return m_kHorse.GetActorPtr(); }

    // Drawing.
    void Show();
    void Hide();
    void SetAlpha(float fAlpha);
    float GetAlpha() const;
    void SetBlendRenderMode();
    void SetAddRenderMode();
    void SetModulateRenderMode();
    void SetAddColor(const D3DXCOLOR& c_rColor);
    void RestoreRenderMode();
    void Refresh();
    // The motion again, through the weapon's motion mode.
    void Refresh(DWORD dwMotIndex, bool isLoop);
    void RegisterBoundingSphere();

    void SetComboType(UINT uComboType);
    CActorInstance::IEventHandler* GetEventHandler() const;
    void SetEventHandler(CActorInstance::IEventHandler* pkEventHandler);
    bool TestActorCollision(const CGraphicObjectInstance& c_rkObject);
    bool AvoidActorCollision(const CGraphicObjectInstance& c_rkObject);

    // Movement source, destination and position.
    void SetSourcePixelPosition(const TPixelPosition& c_rPixelPosition);
    void SetDestinationPixelPosition(const TPixelPosition& c_rPixelPosition);
    void SetDestinationHeight(float fz);
    const TPixelPosition& GetMovementSourceRef() const;
    const TPixelPosition& GetDestinationPixelPositionRef() const;
    const TPixelPosition& GetPixelPositionRef();

    // The terrain.
    static bool IsWaterAtPosition(const TPixelPosition& c_rkPPos);
    static float GetBackgroundHeight(float fx, float fy);

    // The character manager's main instance.
    static CInstanceBase* __GetMainInstancePtr();
    static bool HasMainInstance();
    static void ClearMainInstance();

    static D3DXCOLOR ConvertColorBytes(BYTE byRed, BYTE byGreen, BYTE byBlue);

    // Frame counters.
    static void ResetPerformanceCounter();
    static void GetInfo(std::string* pstInfo);
    static int GetUpdatedCount() { return ms_iUpdatedCount; }
    static int GetRenderedCount() { return ms_iRenderedCount; }
    static int GetDeformedCount() { return ms_iDeformedCount; }

    // The registered effect types (the effect part fills and attaches them).
    static const SEffectContainer& GetEffectContainer(UINT eEftType);
    static void SetEffectContainer(UINT eEftType, const char* c_szBoneName, DWORD dwEffectID);

    // ---- Movement and the server state queue --------------------------------------------------------------------
    // The server's function numbers of a queued state.
    enum EFunc : UINT
    {
        FUNC_WAIT = 0,
        FUNC_MOVE = 1,
        FUNC_ATTACK = 2,
        FUNC_COMBO = 3,
        FUNC_MOB_SKILL = 4,
        FUNC_EMOTION = 5,
        FUNC_SKILL = 0x80,
    };

    // Direction indices of the scripts.
    enum EDirection : UINT
    {
        DIR_NORTH,
        DIR_NORTHEAST,
        DIR_EAST,
        DIR_SOUTHEAST,
        DIR_SOUTH,
        DIR_SOUTHWEST,
        DIR_WEST,
        DIR_NORTHWEST,
        DIR_MAX_NUM,
    };

    // A queue holds at most this many states; one more drops the oldest.
    static constexpr size_t STATE_QUEUE_MAX = 128;

    void PushTCPState(DWORD dwCmdTime, const TPixelPosition& c_rkPPosDst, float fDstRot, UINT eFunc, UINT uArg);
    // A two-person emotion state made here: applied 100 ms after the time, the delay untouched.
    void PushLocalState(DWORD dwCmdTime, const TPixelPosition& c_rkPPosDst, float fDstRot, UINT uArg, UINT uTargetVID);
    void ProcessStateQueue();
    void ProcessMovement();
    void SetPixelPosition(const TPixelPosition& c_rPixelPosition);
    void SetPixelPositionOnGround(float fx, float fy);
    // The server's correction: the actor glides there.
    void SyncPixelPosition(long lx, long ly);
    void SetRotation(float fRotation);
    void BlendRotation(float fRotation, float fBlendTime = 0.1f);
    // Turns at the base speed for more than 45 degrees, else at 5/12 of it.
    void SetAdvancingRotation(float fRotation);
    void SetAdvancingRotationFromPosition(const TPixelPosition& c_rkPPosSrc, const TPixelPosition& c_rkPPosDst);
    float GetAdvancingRotation() const;
    void SetDirection(UINT eDir);
    void LookAt(CInstanceBase* pkInstance);
    void LookAtPosition(const TPixelPosition& c_rkPPos);
    void LookAtFlyTarget();
    // Percent, 100 normal; above 1100 counts as 0.
    void SetMoveSpeed(UINT uMovSpd);
    void SetAttackSpeed(UINT uAtkSpd);
    UINT GetMoveSpeed() const { return m_uMovSpd; }
    UINT GetAttackSpeed() const { return m_uAtkSpd; }
    void SetRunMode();
    void SetWalkMode();
    bool MoveToDestPixelPosition(const TPixelPosition& c_rkPPosDst);
    void MoveToInstance(CInstanceBase* pkInstance);
    bool MoveInDirection(float fRotation);
    void StartWalking();
    void EndWalking(float fBlendingTime = 0.15f);
    void EndWalkingWithoutBlend();
    void StopWalkingAndNotify();
    void EndWalkingIfNotWaiting();
    // Zeroes the actor's pending move of this frame.
    void ResetMovement();
    void ClearStateQueue()
    {
        m_kQue_kCmdNew.clear();
        m_isStateQueueOverflowLogged = false;
    }
    size_t GetStateQueueSize() const { return m_kQue_kCmdNew.size(); }
    const std::list<SCommand>& GetStateQueue() const { return m_kQue_kCmdNew; }
    LONG GetAverageNetworkDelay() const { return m_nAverageNetworkDelay; }
    bool IsGoing() const { return m_isGoing; }
    bool IsStateQueueOpen() const { return m_bEnableTCPState; }
    UINT GetPendingFunction() const { return m_eFunc; }
    UINT GetRotatingDirection() const { return m_eRotDir; }
    float GetRotatingSpeed() const { return m_fRotSpd; }
    float GetBaseRotatingSpeed() const { return m_fMaxRotSpd; }
    void SetBaseRotatingSpeed(float fMaxRotSpd) { m_fMaxRotSpd = fMaxRotSpd; }
    // Dust is shown only near the local player's character.
    bool IsNearMainInstance();

    // Motions.
    bool PushOnceMotion(DWORD dwMotion, float fBlendTime = 0.1f, float fSpeed = 1.0f);
    bool PushLoopMotion(DWORD dwMotion, float fBlendTime = 0.1f, float fSpeed = 1.0f);
    void SetLoopMotion(DWORD dwMotion, float fBlendTime = 0.1f, float fSpeed = 1.0f);
    void SetMotionMode(WORD wMotionMode);
    void ActEmotion(DWORD dwMotion);
    void ActDualEmotion(CInstanceBase& rkDstInst, WORD wDstMotion, WORD wMotion);
    void PlayDualEmotion(UINT uArg, UINT uTargetVID, const TPixelPosition& c_rkPPos);
    void StartFishing(float frot);
    void StopFishing();
    void ReactFishing();
    void CatchFishSuccess();
    void CatchFishFail();
    // The first direction from the rotation, 10 degrees at a time to either side, whose point 600 away is water.
    bool FindWaterDirection(float* pfRotation);
    bool NEW_UseSkill(UINT uSkill, UINT uMot, UINT uMotLoopCount, bool isMovingSkill);

    // 0 towards pixel +y, 90 towards +x; coincident points give 0.
    static float GetDegreeFromPosition(const TPixelPosition& c_rkPPosSrc, const TPixelPosition& c_rkPPosDst);
    static TPixelPosition GetPointInDirection(float fx, float fy, float fDistance, float fRotation);
    // The rotation of a direction index; 0 for any other index.
    static float GetDegreeFromDirection(UINT eDir);
    static void SetDustGap(float fDustGap) { ms_fDustGap = fDustGap; }
    static void SetHorseDustGap(float fDustGap) { ms_fHorseDustGap = fDustGap; }
    static float GetDustGap() { return ms_fDustGap; }
    static float GetHorseDustGap() { return ms_fHorseDustGap; }

protected:
    // The blend into standing still when a mount or a part change stops the actor.
    static constexpr float c_fStopBlendTime = 0.15f;

    void __PushState(const SCommand& c_rkCmd);
    // Due when the apply time is not after the frame's server time, across the 32-bit wrap.
    static bool __IsDue(DWORD dwChkTime, DWORD dwServerTime);
    // Not while dead, knocked down or in a skill that may not be cancelled.
    bool __CanProcessNetworkStatePacket() const;
    bool __IsStateQueueClosedFor(UINT eFunc) const;
    void __ApplyState(const SCommand& c_rkCmd);
    void __WalkToState(const SCommand& c_rkCmd);
    // An action is taken where the command stands: from afar the instance walks there first (false), near it
    // stops and is placed on the spot (true).
    bool __StandForAction(const SCommand& c_rkCmd, float fDistance);
    void __ArriveAtDestination();
    void __StopAtDestination();
    void __ProcessTurning();
    void __ProcessDust();
    void __KeepOnTheGround();
    void __EnableSkipCollision();
    void __DisableSkipCollision();
    void __StartMobSkillMotion(UINT uArg);
    // The trails that StartWalking attaches for affects 17 and 24.
    void __DetachWalkEffects();

    bool m_isStateQueueOverflowLogged = false;
    static float ms_fDustGap;
    static float ms_fHorseDustGap;

public:
    // ---- Battle --------------------------------------------------------------------------------------------------
    // The player-kill mode as the attack rules read it.
    enum EPKMode : BYTE
    {
        PK_MODE_PEACE = 0,
        PK_MODE_REVENGE = 1, // attacks players of the opposite alignment
        PK_MODE_FREE = 2,    // attacks anyone outside the party
        PK_MODE_PROTECT = 3, // attacks nobody by mode and is spared by the other modes
        PK_MODE_GUILD = 4,   // attacks anyone outside the party and the guild
    };
    enum EAlignmentType : int
    {
        ALIGNMENT_TYPE_GOOD = 0,
        ALIGNMENT_TYPE_NORMAL = 1,
        ALIGNMENT_TYPE_DARK = 2,
    };
    enum EDuelMode : DWORD
    {
        DUEL_NONE = 0,
        DUEL_CANNOTATTACK = 1, // attacks no player
        DUEL_START = 2,        // attacks only its duel partners
    };
    enum EBattle : DWORD
    {
        CLOSE_RANGE_TARGET_RANGE = 100,
        NPC_TARGET_RANGE = 500,
        DEFAULT_ATTACK_RANGE = 150,
        PICKUP_REACH = 150,
        RANDOM_POINT_DISTANCE = 8000,
        ADVANCING_STEP = 10, // the terrain is tested every this many units of a move
    };

    // Whether the local player only watches: its main instance attacks nobody then. Null answers no.
    using TObserverModeQuery = bool (*)();
    static void SetObserverModeQuery(TObserverModeQuery pfnIsObserverMode) { ms_pfnIsObserverMode = pfnIsObserverMode; }

    bool CanAttackInstance(CInstanceBase& rkInstVictim);
    bool IsOppositeAlignment(const CInstanceBase& c_rkInstVictim) const;
    bool IsSameEmpire(const CInstanceBase& c_rkInstOther) const;
    // Grades 0 (above 11999) to 8 (below -11999); the alignment type groups them good, neutral and evil.
    static UINT GetAlignmentGradeOf(short sAlignment);
    UINT GetAlignmentGrade() const { return GetAlignmentGradeOf(m_sAlignment); }
    int GetAlignmentType() const;
    // The duel mode, a PVP pair or a guild war with the other.
    bool IsPVPOrWarTarget(const CInstanceBase& c_rkInstOther) const;

    bool IsInAttackRange(CInstanceBase& rkInstVictim);
    bool IsWithinReach(const TPixelPosition& c_rkPPos);

    // The local player's attack key and click attack.
    bool InputAttack();
    bool InputAttackInDirection(float fDirRot);
    bool InputAttackToPosition(const TPixelPosition& c_rkPPosDst);
    bool InputAttackToInstance(CInstanceBase& rkInstDst);
    // The server's attack states.
    void NormalAttack(float fDirRot);
    void ComboAttack(float fDirRot, DWORD dwMotion);

    // Per frame: the hits of an attacking actor on everyone it may attack.
    void ProcessAttackHits();
    // Per frame, before the transform: keeps a moving instance out of other instances and off blocked ground.
    // True when its move was blocked.
    bool CheckAdvancing();

    // Skill targeting.
    bool FindNearestVictimInFront(float fRange, CInstanceBase** ppkInstVictim);
    bool FindVictimsInFront(float fRange, std::vector<CInstanceBase*>* pkVct_pkInstVictim);
    bool FindVictimsInRange(float fRange, std::vector<CInstanceBase*>* pkVct_pkInstVictim);
    void GetRandomPointBeyond(CInstanceBase& rkInstOther, TPixelPosition* pkPPosDst);

    // Fly targets; positions in pixels.
    void SetFlyTargetInstance(CInstanceBase& rkInstDst);
    void AddFlyTargetInstance(CInstanceBase& rkInstDst);
    void AddFlyTargetPosition(const TPixelPosition& c_rkPPosDst);
    void ClearFlyTarget();
    bool IsFlyTargetObject() const;

    // 2D distances in pixels; signed angles in (-180, 180], 0 towards pixel +y, positive towards +x.
    float GetDistanceToInstance(CInstanceBase& rkInstOther) { return GetDistanceTo(&rkInstOther); }
    float GetDistanceToPixelPosition(const TPixelPosition& c_rkPPos) { return GetDistanceToPosition(c_rkPPos); }
    float GetSignedRotation() const { return NormalizeDegree180(GetRotation()); }
    float GetSignedDegreeToPosition(const TPixelPosition& c_rkPPosDst);
    float GetSignedDegreeToInstance(CInstanceBase& rkInstDst);
    // A zero vector answers 0.
    static float GetSignedDegreeFromDirection(float fx, float fy);
    static float NormalizeDegree180(float fDegree);

    // The pairs at war, keyed by the two ids in either order.
    static DWORD __GetPVPKey(DWORD dwSrc, DWORD dwDst);
    static void InsertPVPKey(DWORD dwVIDSrc, DWORD dwVIDDst);
    static void RemovePVPKey(DWORD dwVIDSrc, DWORD dwVIDDst);
    static bool FindPVPKey(DWORD dwVIDSrc, DWORD dwVIDDst);
    static void InsertGVGKey(DWORD dwSrcGuildID, DWORD dwDstGuildID);
    static void RemoveGVGKey(DWORD dwSrcGuildID, DWORD dwDstGuildID);
    static bool FindGVGKey(DWORD dwSrcGuildID, DWORD dwDstGuildID);
    static void InsertDUELKey(DWORD dwVIDSrc, DWORD dwVIDDst);
    static bool FindDUELKey(DWORD dwVIDSrc, DWORD dwVIDDst);
    static void ClearPVPKeySystem();

    bool IsUsingSkill() const;
    bool IsInSkill137Motion() const;
    bool IsKnockDown() const;
    bool CanAttackOnHorse() const;
    DWORD GetComboIndex() const;

private:
    bool __IsSamePartyMember(const CInstanceBase& c_rkInstOther) const;
    bool __IsObserverMode() const;
    // The player-against-player rules: duel, guild, PK flag and modes, empire, war, alignment.
    bool __CanAttackPlayer(const CInstanceBase& c_rkInstVictim) const;
    bool __CheckAdvancingAgainstInstances();
    bool __CheckAdvancingOnTerrain();
    // The attackable live instances other than this one, nearest first (equal distances as found), that pass the
    // test.
    template <typename FAccept>
    void __CollectVictims(FAccept fnAccept, std::vector<CInstanceBase*>* pkVct_pkInstVictim);

    static inline TObserverModeQuery ms_pfnIsObserverMode = nullptr;

public:
    // ---- Effects and affects -------------------------------------------------------------------------------------
    // Effect types and limits this part reads by number.
    enum EEffectNumber : UINT
    {
        EFFECT_WEAPON_LENGTH_ONEHAND = 24,
        EFFECT_WEAPON_LENGTH_TWOHAND = 25,
        EFFECT_AFFECT_GYEONGGONG_WALK = 44, // the walking trail of affect 17
        EFFECT_AFFECT_KWAESOK_WALK = 51,    // the walking trail of affect 24
        EFFECT_SPECIAL_ARMOR_FIRST = 256,
        EFFECT_SPECIAL_ARMOR_SECOND = 257,
        EFFECT_DAMAGE_TARGET = 260,
        EFFECT_DAMAGE_SELFDAMAGE = 262,
        EFFECT_DAMAGE_SELFDAMAGE2 = 263,
        EFFECT_DAMAGE_MISS = 265,
        EFFECT_DAMAGE_TARGETMISS = 266,
        EMOTICON_NUM = 128,
        EMOTICON_FISH = 11,
        EMOTICON_INTERVAL_MS = 1000, // the least time between two emoticons of one instance
        DAMAGE_QUEUE_MAX = 128,      // pending damage numbers; one more drops the oldest
        DAMAGE_DIGIT_WIDTH = 30,     // the sideways step between the digits of one number
        DAMAGE_DIGIT_MAX = 8,
    };
    // Affect numbers with a rule of their own.
    enum EAffectNumber : UINT
    {
        AFFECT_CHEONGEUN = 16,
        AFFECT_GYEONGGONG = 17,
        AFFECT_KWAESOK = 24,
    };
    // Bits of a damage record's flags.
    enum EDamageFlag : DWORD
    {
        DAMAGE_BLOCK = 1u << 2,
        DAMAGE_DODGE = 1u << 3,
    };

    // The registry: false for a type above 282 (silently) or a file the effect manager refuses (logged, id 0).
    static bool RegisterEffect(UINT eEftType, const char* c_szEftAttachBone, const char* c_szEftName, bool isCache);

    // Effects by type: nothing while invisible (affect 1) or for an unknown type; 0 is "no handle".
    DWORD AttachTypedEffect(UINT eEftType);
    void DetachTypedEffect(DWORD dwEID);
    DWORD AttachEffect(UINT eEftType) { return AttachTypedEffect(eEftType); }
    void DetachEffect(DWORD dwEID) { DetachTypedEffect(dwEID); }
    // Effects switched on and off by type; one per type.
    DWORD AttachStateEffect(UINT eEftType);
    void DetachStateEffect(UINT eEftType);
    void ClearStateEffects();
    // Empties the map without detaching: for when the actor's effects are gone already.
    void ForgetStateEffects();
    bool HasStateEffect(UINT eEftType) const { return m_kMap_dwEffectByType.count(eEftType) != 0; }
    DWORD GetStateEffect(UINT eEftType) const;
    void AttachSpecialEffect(UINT eEftType);
    // A free effect at the instance's transform, not attached.
    void CreateSpecialEffect(UINT eEftType);
    void AttachLevelUpEffect();
    void AttachSkillUpEffect();

    // Markers.
    void AttachEmpireEffect(DWORD dwEmpireID);
    void OnSelected();
    void OnUnselected();
    void OnTargeted();
    void OnUntargeted();

    // Affects. SetAffect switches only the effect side; the flags change through ApplyAffectFlags.
    void ApplyAffectFlags(const CAffectFlagContainer& c_rkAffectFlags);
    void SetAffect(UINT eAffect, bool isVisible);
    void ClearAllAffects();
    bool IsAffect(UINT uAffect) const { return m_kAffectFlagContainer.IsSet(uAffect); }
    DWORD GetAffectEffect(UINT eAffect) const { return eAffect < AFFECT_NUM ? m_adwCRCAffectEffect[eAffect] : 0; }
    void SetSeeThrough(bool isVisible);
    void SetWeaponLengthEffect(bool isVisible);
    DWORD GetWeaponLengthEffect() const { return m_dwWeaponLengthEffect; }
    void DetachSmokeEffect();
    DWORD GetSmokeEffect() const { return m_dwSmokeEffect; }

    // Damage numbers: queued by the damage packet, one shown per frame.
    void AddDamageEffect(DWORD dwDamage, DWORD dwFlag, bool bSelf, bool bTarget);
    void ProcessDamage();
    size_t GetDamageQueueSize() const { return m_DamageQueue.size(); }

    // Emoticons over the head.
    void SetEmoticon(UINT eEmoticon);
    void SetFishEmoticon();
    bool IsPossibleEmoticon() const;

private:
    void __AttachSelectEffect(bool isTarget);
    void __DetachSelectEffect(bool isTarget);
    void __SetCommonAffect(UINT eAffect, bool isVisible);
    void __SetInvisibility(bool isVisible);
    void __ApplySmokeFlags(const CAffectFlagContainer& c_rkAffectFlags);
    void __ShowDamageDigits(const SEffectDamage& c_rkDamage);

    // Set while a full damage queue has dropped records: one log line until the queue empties.
    bool m_isDamageQueueOverflowLogged = false;

public:
    // ---- Names, colours and titles -------------------------------------------------------------------------------
    // Name colour slots. The choice reads 0 to 5 (monster, NPC, players of empire 0 to 3), which the empire name
    // mode fills from the registered ones.
    enum ENameColor : UINT
    {
        NAMECOLOR_NORMAL_MOB = 0,
        NAMECOLOR_NORMAL_NPC = 1,
        NAMECOLOR_NORMAL_PC = 2, // + empire 0 to 3
        NAMECOLOR_MOB = 7,
        NAMECOLOR_NPC = 8,
        NAMECOLOR_PC = 9,
        NAMECOLOR_EMPIRE_MOB = 14,
        NAMECOLOR_EMPIRE_NPC = 15,
        NAMECOLOR_EMPIRE_PC = 16, // + empire 1 to 3
        NAMECOLOR_FUNC = 21,
        NAMECOLOR_PK = 22,
        NAMECOLOR_PVP = 23,
        NAMECOLOR_PARTY = 24,
        NAMECOLOR_WARP = 25,
        NAMECOLOR_WAYPOINT = 26,
        NAMECOLOR_EXTRA = 31,
        NAMECOLOR_NUM = 41,
        NAMECOLOR_WHITE = 0xFFFFFFFF, // any index outside the table draws white
    };
    enum ETitle : UINT
    {
        TITLE_NUM = 9,        // one per alignment grade
        TITLE_NONE_GRADE = 4, // the neutral grade shows no title
    };
    enum ETextTail : UINT
    {
        TEXT_TAIL_HEIGHT = 10, // above the model's height
        TEXT_TAIL_MOUNT_HEIGHT = 110,
        LEVEL_TEXT_SIZE = 256,
    };

    // The tables the scripts fill at start-up. Indexes are unsigned: a negative one from a script is refused like
    // one past the end.
    static bool RegisterNameColor(UINT uIndex, BYTE byRed, BYTE byGreen, BYTE byBlue);
    static bool RegisterTitleColor(UINT uIndex, BYTE byRed, BYTE byGreen, BYTE byBlue);
    static void RegisterTitleName(int iIndex, const char* c_szTitleName);
    static void SetEmpireNameMode(bool isEnable);
    static const D3DXCOLOR& GetIndexedNameColor(UINT uIndex);
    static const D3DXCOLOR& GetIndexedTitleColor(UINT uIndex);
    // Null when no text is registered for the grade.
    static const char* GetTitleName(int iIndex);
    // The printf format of the level's text ("[Lv %d]" in its colour); null for level 0.
    static const char* GetLevelTextFormat(DWORD dwLevel);

    // What this character is to the local player, as a name colour slot.
    UINT GetNameColorIndex() const;
    const D3DXCOLOR& GetNameColor() const;
    const D3DXCOLOR& GetTitleColor() const;

    // The name label: registered at creation, by the end of invisibility and a guild change; removed by
    // destruction, invisibility, the fade-out and a guild change.
    void AttachTextTail();
    void DetachTextTail();
    void RefreshTextTail();
    void SetLevelText(DWORD dwLevel);
    bool IsTextTailAttached() const { return m_isTextTail; }

protected:
    // The label's height above the model's.
    float __GetTextTailHeight() const;
    // Removes the character and chat tails of the VID they were registered under, whether or not the label is
    // registered now: a chat tail left behind would follow this actor back into the pool.
    void __DeleteTextTails();

    // The VID the tails were registered under (the label, and a chat tail of the same VID), while there may be
    // some.
    DWORD m_dwTextTailVID = 0;
    bool m_hasTextTailVID = false;

public:
protected:
    // The shown name of the record: empty for type 9, a portal's monster-table name up to its first blank.
    std::string __MakeShownName(const SCreateData& c_rkCreateData) const;
    DWORD __MakeShownLevel(const SCreateData& c_rkCreateData) const;
    void __PlaceAtCreation(const SCreateData& c_rkCreateData);
    void __ApplyMonsterColor();
    void __ChangeGuildSymbolMaterial();
    void __DetachSmokeEffect();
    void __ClearMainInstance();
    static float __SpeedToFactor(UINT uSpeed);

    // Worn parts and the mount.
    SMountState m_kHorse;

    bool m_isTextTail = false;
    std::string m_stName;
    std::array<DWORD, PART_MAX_NUM> m_awPart{};

    DWORD m_dwLevel = 0;
    DWORD m_dwEmpireID = 0;
    DWORD m_dwGuildID = 0;

    // Effects and affects.
    CAffectFlagContainer m_kAffectFlagContainer;
    std::array<DWORD, AFFECT_NUM> m_adwCRCAffectEffect{};
    std::map<UINT, DWORD> m_kMap_dwEffectByType; // state effects by effect type
    DWORD m_dwSmokeEffect = 0;

    DWORD m_eShape = 0;
    DWORD m_dwRace = 0;
    DWORD m_dwVirtualNumber = 0;
    short m_sAlignment = 0;
    BYTE m_byPKMode = 0;
    bool m_isPKFlag = false;
    bool m_isPartyMemberFlag = false;

    // Movement.
    UINT m_eRotDir = 0;
    LONG m_nAverageNetworkDelay = 0;
    bool m_isGoing = false;
    TPixelPosition m_kPPosDust{0.0f, 0.0f, 0.0f};
    UINT m_eFunc = 0;
    UINT m_uArg = 0;
    UINT m_uTargetVID = 0;
    TPixelPosition m_kPPosFunc{0.0f, 0.0f, 0.0f};
    float m_fDstRot = 0.0f;
    float m_fRotSpd = 1200.0f;
    float m_fMaxRotSpd = 1200.0f;
    bool m_bEnableTCPState = true;
    UINT m_uMovSpd = 100;
    UINT m_uAtkSpd = 100;

    // Refine effects.
    std::array<DWORD, 2> m_adwWeaponRefineEffect{};
    DWORD m_dwArmorRefineEffect = 0;
    bool m_isAcceEffect = false;

    // The actor, embedded.
    CActorInstance m_GraphicThingInstance;

    std::list<SCommand> m_kQue_kCmdNew;
    std::list<SEffectDamage> m_DamageQueue;

    DWORD m_dwWeaponLengthEffect = 0;
    DWORD m_dwDuelMode = 0;
    DWORD m_dwEmoticonTime = 0;
    bool m_bDamageEffectType = false;

    // Class-wide.
    static CDynamicPool<CInstanceBase> ms_kPool;
    static int ms_iUpdatedCount;
    static int ms_iRenderedCount;
    static int ms_iDeformedCount;
    static std::array<SEffectContainer, EFFECT_NUM> ms_astEffect;
    static std::set<DWORD> ms_kSet_dwVictim;
    static std::set<DWORD> ms_kSet_dwPVPKey;
    static std::set<DWORD> ms_kSet_dwGVGKey;
    static std::set<DWORD> ms_kSet_dwDUELKey;
    // Names, colours and titles.
    static std::array<D3DXCOLOR, 41> ms_akNameColor;
    static std::array<D3DXCOLOR, 9> ms_akTitleColor;
    static std::map<int, std::string> ms_kMap_stTitle;
};
