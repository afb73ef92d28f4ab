// Who may attack whom, attack input, the per-frame hits of attacking characters and the advancing check that keeps
// moving characters out of each other and off blocked ground.
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "world/map/PhysicsWorld.h"

#include <cmath>

namespace
{
// Squared: no attack of an actor reaches a victim this far (its attack events test 1000 units).
constexpr float c_fHitReachSquared = 1000.0f * 1000.0f;

// Without a physics world nothing counts as blocked ground, and the terrain check then lets every
// move pass.
bool IsBlockedGround(const D3DXVECTOR3& c_rv3Position)
{
    IPhysicsWorld* pkWorld = IPhysicsWorld::GetPhysicsWorld();
    return pkWorld && pkWorld->isPhysicalCollision(c_rv3Position);
}
} // namespace

bool CInstanceBase::__IsObserverMode() const
{
    return ms_pfnIsObserverMode && ms_pfnIsObserverMode();
}

// Asks the player object with both virtual IDs. Without a player object nobody is a party member,
// so the rules in __CanAttackPlayer treat the pair as strangers.
bool CInstanceBase::__IsSamePartyMember(const CInstanceBase& c_rkInstOther) const
{
    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    return pkPlayer && pkPlayer->IsSamePartyMember(GetVirtualID(), c_rkInstOther.GetVirtualID());
}

// The general bans come first, then the attacker's type picks one branch and the later branches
// are not reached. Only a player facing another player goes on to __CanAttackPlayer; for the other
// pairs the types alone decide.
bool CInstanceBase::CanAttackInstance(CInstanceBase& rkInstVictim)
{
    // Asked for every pair of the hit pass each frame: the type tests go to the actor's inline ones.
    const CActorInstance& c_rkActor = m_GraphicThingInstance;
    const CActorInstance& c_rkVictim = rkInstVictim.m_GraphicThingInstance;
    // Only the main instance is held back in observer mode. Other instances are still judged, so
    // their attacks go on being worked out while the user watches.
    if (__IsObserverMode() && IsMainInstance())
        return false;
    // Compared by virtual ID, not by address, so two instances with the same ID cannot hit each
    // other either.
    if (c_rkActor.GetVirtualID() == c_rkVictim.GetVirtualID())
        return false;

    if (c_rkActor.IsActorType2())
        return c_rkVictim.IsPC();

    if (c_rkActor.IsPC())
    {
        // Has to stand before the test for non-players, which would refuse a type 2 victim that is
        // neither an enemy nor an attackable type 4.
        if (c_rkVictim.IsActorType2())
            return true;
        if (!c_rkVictim.IsPC())
            return c_rkVictim.IsEnemy() || rkInstVictim.IsAttackableType4();
        return __CanAttackPlayer(rkInstVictim);
    }

    if (c_rkActor.IsEnemy())
        return c_rkVictim.IsPC() || c_rkVictim.IsBuilding();
    // Reached only by an attacker that is neither a player nor an enemy. It may hit players
    // without the duel, PK mode and empire rules.
    if (c_rkActor.IsPoly())
        return c_rkVictim.IsPC() || c_rkVictim.IsEnemy();
    return false;
}

// The first rule that fits gives the answer, so the order is the priority: duel state, own guild,
// PK mark, PK modes, empire, PVP or war, and revenge last. A victim that fits no rule cannot be
// attacked.
bool CInstanceBase::__CanAttackPlayer(const CInstanceBase& c_rkInstVictim) const
{
    if (m_dwDuelMode == DUEL_CANNOTATTACK)
        return false;
    // A started duel leaves only the pair filed under a duel key. Guild, party, empire and PK mode
    // are not asked.
    if (m_dwDuelMode == DUEL_START)
        return FindDUELKey(GetVirtualID(), c_rkInstVictim.GetVirtualID());

    // Stands before the mark test, so in guild mode a guild mate is spared even when marked.
    if (m_byPKMode == PK_MODE_GUILD && GetGuildID() == c_rkInstVictim.GetGuildID())
        return false;
    // A mark opens the victim to anyone outside its party, even to an attacker in protect mode or
    // of the same empire, because those tests come later.
    if (c_rkInstVictim.IsPKMarked() && !__IsSamePartyMember(c_rkInstVictim))
        return true;
    // Protect mode on either side switches off only the free and guild attacks. The empire, PVP
    // and war tests below still apply.
    if (m_byPKMode != PK_MODE_PROTECT && c_rkInstVictim.GetPKMode() != PK_MODE_PROTECT)
    {
        if (m_byPKMode == PK_MODE_FREE && !__IsSamePartyMember(c_rkInstVictim))
            return true;
        if (m_byPKMode == PK_MODE_GUILD && !__IsSamePartyMember(c_rkInstVictim) &&
            GetGuildID() != c_rkInstVictim.GetGuildID())
            return true;
    }
    if (!IsSameEmpire(c_rkInstVictim))
        return true;
    if (IsPVPOrWarTarget(c_rkInstVictim))
        return true;
    if (m_byPKMode == PK_MODE_REVENGE)
        return !__IsSamePartyMember(c_rkInstVictim) && IsOppositeAlignment(c_rkInstVictim);
    return false;
}

// Dark stands against everything that is not dark; good and normal are on one side. A dark
// attacker facing a normal victim gets true, a good attacker facing the same victim gets false.
bool CInstanceBase::IsOppositeAlignment(const CInstanceBase& c_rkInstVictim) const
{
    if (c_rkInstVictim.GetPKMode() == PK_MODE_PROTECT)
        return false;
    const bool isVictimDark = c_rkInstVictim.GetAlignmentType() == ALIGNMENT_TYPE_DARK;
    if (GetAlignmentType() == ALIGNMENT_TYPE_DARK)
        return !isVictimDark;
    return isVictimDark;
}

bool CInstanceBase::IsSameEmpire(const CInstanceBase& c_rkInstOther) const
{
    // Empire 0 on the other side matches any empire, so such a victim is not attackable for its
    // empire alone.
    if (c_rkInstOther.GetEmpireID() == 0)
        return true;
    // A game master on either side makes the pair count as one empire, which takes away the empire
    // reason for an attack.
    if (IsGameMaster() || c_rkInstOther.IsGameMaster())
        return true;
    return GetEmpireID() == c_rkInstOther.GetEmpireID();
}

// Grade 0 is the highest and 8 the lowest. The bounds belong to the better grade from zero up and
// to the worse grade below zero: 1000 gives 3, 999 gives 4, -1 gives 5, -4000 gives 6 and -12000
// gives 8.
UINT CInstanceBase::GetAlignmentGradeOf(short sAlignment)
{
    if (sAlignment >= 12000)
        return 0;
    if (sAlignment >= 8000)
        return 1;
    if (sAlignment >= 4000)
        return 2;
    if (sAlignment >= 1000)
        return 3;
    if (sAlignment >= 0)
        return 4;
    if (sAlignment > -4000)
        return 5;
    if (sAlignment > -8000)
        return 6;
    if (sAlignment > -12000)
        return 7;
    return 8;
}

// Folds the grades into three types: 0 to 3 good, 4 normal, 5 and above dark. On the scale of
// GetAlignmentGradeOf, 1000 is good, 999 is normal and -1 is already dark.
int CInstanceBase::GetAlignmentType() const
{
    const UINT uGrade = GetAlignmentGrade();
    if (uGrade < 4)
        return ALIGNMENT_TYPE_GOOD;
    if (uGrade == 4)
        return ALIGNMENT_TYPE_NORMAL;
    return ALIGNMENT_TYPE_DARK;
}

// When called from __CanAttackPlayer, the states DUEL_CANNOTATTACK and DUEL_START have already
// returned there. Otherwise a PVP is looked up by the two virtual IDs and a war by the two guild
// IDs.
bool CInstanceBase::IsPVPOrWarTarget(const CInstanceBase& c_rkInstOther) const
{
    if (m_dwDuelMode != DUEL_NONE)
        return true;
    if (FindPVPKey(GetVirtualID(), c_rkInstOther.GetVirtualID()))
        return true;
    return FindGVGKey(GetGuildID(), c_rkInstOther.GetGuildID());
}

// The victim's kind goes before the weapon: the bow range counts only against a victim that is
// neither a close range target nor an NPC.
bool CInstanceBase::IsInAttackRange(CInstanceBase& rkInstVictim)
{
    float fRange = float(DEFAULT_ATTACK_RANGE);
    if (rkInstVictim.IsCloseRangeTargetNumber())
        fRange = float(CLOSE_RANGE_TARGET_RANGE);
    else if (rkInstVictim.IsNPC())
        fRange = float(NPC_TARGET_RANGE);
    else if (IsBowMode())
        fRange = GetBowRange();
    return m_GraphicThingInstance.IsWithinHitSphereRange(*rkInstVictim.GetActorInstancePtr(), fRange);
}

bool CInstanceBase::IsWithinReach(const TPixelPosition& c_rkPPos)
{
    return GetDistanceToPixelPosition(c_rkPPos) <= float(PICKUP_REACH);
}

bool CInstanceBase::InputAttack()
{
    return InputAttackInDirection(GetRotation());
}

// The common gate of the attack inputs: a character that is dead, about to die, knocked down or
// using a skill sends no command. Past the gate, the result is the answer of the actor's own
// command.
bool CInstanceBase::InputAttackInDirection(float fDirRot)
{
    if (IsDead() || IsWillBeDead() || IsKnockDown() || IsUsingSkill())
        return false;
    if (IsWalking())
        EndWalking(0.15f);
    m_isGoing = false;
    if (IsPoly())
        return m_GraphicThingInstance.InputNormalAttackCommand(fDirRot);
    return m_GraphicThingInstance.InputComboAttackCommand(fDirRot);
}

bool CInstanceBase::InputAttackToPosition(const TPixelPosition& c_rkPPosDst)
{
    return InputAttackInDirection(GetSignedDegreeToPosition(c_rkPPosDst));
}

bool CInstanceBase::InputAttackToInstance(CInstanceBase& rkInstDst)
{
    InputAttackToPosition(rkInstDst.GetPixelPositionRef());
    return true;
}

// Has no gate of its own, unlike InputAttackInDirection: death, knock-down and a running skill are
// not tested here, so that decision lies with the caller.
void CInstanceBase::NormalAttack(float fDirRot)
{
    EndWalkingIfNotWaiting();
    m_isGoing = false;
    m_GraphicThingInstance.NormalAttack(fDirRot, 0.1f);
}

void CInstanceBase::ComboAttack(float fDirRot, DWORD dwMotion)
{
    EndWalkingIfNotWaiting();
    m_isGoing = false;
    m_GraphicThingInstance.ComboAttack(dwMotion, fDirRot, 0.1f);
}

// Offers each live instance near enough to the actor, which makes the hit test itself in
// ProcessAttackOn. This method only sorts out who may be hit at all.
void CInstanceBase::ProcessAttackHits()
{
    if (!m_GraphicThingInstance.IsInAttack())
        return;
    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    // No hits while the attacker stands in a safe area: asked once, not for every victim.
    if (!pkManager || IsInSafeArea())
        return;
    const D3DXVECTOR3 v3Position = m_GraphicThingInstance.GetActorPosition();
    // The visitor returns true for every instance, so the visit does not end at the first victim
    // and one attack can hit several.
    pkManager->VisitLiveInstances(
        [this, &v3Position](CInstanceBase& rkInstVictim)
        {
            // The actor hits nobody this far away (an attack event reaches less than 1000 units, a weapon 500):
            // the rules and the victim's ground are not asked.
            const D3DXVECTOR3 v3Distance = rkInstVictim.m_GraphicThingInstance.GetActorPosition() - v3Position;
            // Squared lengths are compared, which spares the square root. An offset of 600, 800, 0
            // gives 360000 + 640000 = 1000000 and is already too far.
            if (v3Distance.x * v3Distance.x + v3Distance.y * v3Distance.y + v3Distance.z * v3Distance.z >=
                c_fHitReachSquared)
                return true;
            if (&rkInstVictim != this && CanAttackInstance(rkInstVictim) && !rkInstVictim.IsInSafeArea())
                m_GraphicThingInstance.ProcessAttackOn(rkInstVictim.GetActorInstancePtr());
            return true;
        });
}

// The main instance and any attacker are tested against the other instances and then the ground.
// Other players are tested only while walking and only against type 4 actors; the rest are not
// tested.
bool CInstanceBase::CheckAdvancing()
{
    if (IsMainInstance() || IsAttacking())
    {
        if (m_GraphicThingInstance.IsSkipCollision())
            return false;
        // Goes before the ground check because sliding along an instance can change the movement
        // that the ground check reads.
        if (__CheckAdvancingAgainstInstances())
            return true;
        return __CheckAdvancingOnTerrain();
    }

    if (!IsPC() || !IsWalking())
        return false;
    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    if (!pkManager)
        return false;
    bool isBlocked = false;
    // The first type 4 actor in the way blocks the move, and returning false ends the visit.
    // Nothing is slid around here.
    pkManager->VisitLiveInstances(
        [this, &isBlocked](CInstanceBase& rkInstOther)
        {
            if (&rkInstOther == this || !rkInstOther.m_GraphicThingInstance.IsActorType4() ||
                !m_GraphicThingInstance.TestActorCollisionOnMove(*rkInstOther.GetActorInstancePtr()))
                return true;
            m_GraphicThingInstance.BlockMovement();
            isBlocked = true;
            return false;
        });
    return isBlocked;
}

// Slides around a single obstacle and blocks the move when that fails or when a second obstacle
// turns up in the same pass.
bool CInstanceBase::__CheckAdvancingAgainstInstances()
{
    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    if (!pkManager)
        return false;
    const bool isInSkill = IsUsingSkill();
    int iCollided = 0;
    bool isBlocked = false;
    pkManager->VisitLiveInstances(
        [&](CInstanceBase& rkInstOther)
        {
            // During a skill only type 4 actors stand in the way, so the skill can carry the
            // character through the others.
            if (&rkInstOther == this || (isInSkill && !rkInstOther.m_GraphicThingInstance.IsActorType4()))
                return true;
            const CActorInstance& c_rkOther = *rkInstOther.GetActorInstancePtr();
            if (!m_GraphicThingInstance.TestActorCollisionOnMove(c_rkOther))
                return true;
            // Getting clear of a second obstacle could lead back into the first, which is not
            // tested again, so the second one blocks.
            if (++iCollided >= 2)
            {
                m_GraphicThingInstance.BlockMovement();
                isBlocked = true;
                return false;
            }
            m_GraphicThingInstance.__AdjustCollisionMovement(&c_rkOther);
            // The same obstacle is tested with the adjusted movement; if it is still in the way,
            // sliding did not help.
            if (m_GraphicThingInstance.TestActorCollisionOnMove(c_rkOther))
            {
                m_GraphicThingInstance.BlockMovement();
                isBlocked = true;
                return false;
            }
            // The copy: the walk rewrites the destination it starts from.
            const TPixelPosition kPPosDst = GetDestinationPixelPositionRef();
            MoveToDestPixelPosition(kPPosDst);
            return true;
        });
    return isBlocked;
}

bool CInstanceBase::__CheckAdvancingOnTerrain()
{
    // A copy, because ResetMovement acts on the actor's own vector while the end point below is
    // still worked out from the original move.
    const D3DXVECTOR3 v3Movement = m_GraphicThingInstance.GetMovementVectorRef();
    const D3DXVECTOR3 v3Position = m_GraphicThingInstance.GetActorPosition();
    const float fLength =
        std::sqrt(v3Movement.x * v3Movement.x + v3Movement.y * v3Movement.y + v3Movement.z * v3Movement.z);
    // A move shorter than one step has only its end point to test (no step of v / 0).
    const int iStepCount = std::isfinite(fLength) ? int(std::min(fLength, 1e6f)) / int(ADVANCING_STEP) : 0;
    if (iStepCount > 0)
    {
        // The move is split evenly, so a step is not shorter than ADVANCING_STEP below the length
        // cap: a move of two and a half such lengths gives two steps of 1.25 each.
        const D3DXVECTOR3 v3Step = v3Movement / float(iStepCount);
        D3DXVECTOR3 v3Check = v3Position;
        for (int i = 0; i < iStepCount; ++i)
        {
            v3Check += v3Step;
            if (IsBlockedGround(v3Check))
                ResetMovement();
        }
    }
    if (IsBlockedGround(v3Position + v3Movement))
    {
        ResetMovement();
        return true;
    }
    return false;
}

bool CInstanceBase::IsUsingSkill() const
{
    return m_GraphicThingInstance.IsUsingSkill();
}

bool CInstanceBase::IsInSkill137Motion() const
{
    return m_GraphicThingInstance.IsUsingSkill137();
}

bool CInstanceBase::IsKnockDown() const
{
    return m_GraphicThingInstance.IsKnockDown();
}

// The horse alone answers; the rider's own state is not looked at here.
bool CInstanceBase::CanAttackOnHorse() const
{
    return m_kHorse.CanAttack();
}

DWORD CInstanceBase::GetComboIndex() const
{
    return m_GraphicThingInstance.GetComboIndex();
}
