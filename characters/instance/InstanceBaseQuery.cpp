// The instance's queries and the forwards to its actor.
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "world/background/PythonBackground.h"

#include <cmath>

namespace
{
// Attribute values that IsWaterAtPosition and IsInSafeArea hand to the background's lookup for a
// map position.
enum ETerrainAttribute : BYTE
{
    TERRAIN_ATTRIBUTE_WATER = 2,
    TERRAIN_ATTRIBUTE_BANPK = 4,
};
} // namespace

DWORD CInstanceBase::GetVirtualID() const
{
    return m_GraphicThingInstance.GetVirtualID();
}

// An index at or above PART_MAX_NUM gives 0 instead of reading past m_awPart. The index is
// unsigned, so a negative number passed in becomes a huge one and gets 0 as well.
DWORD CInstanceBase::GetPartItemID(DWORD dwPartIndex) const
{
    return dwPartIndex < PART_MAX_NUM ? m_awPart[dwPartIndex] : 0;
}

int CInstanceBase::GetInstanceType() const
{
    return int(m_GraphicThingInstance.GetActorType());
}

bool CInstanceBase::IsPC() const
{
    return m_GraphicThingInstance.IsPC();
}

bool CInstanceBase::IsNPC() const
{
    return m_GraphicThingInstance.IsNPC();
}

bool CInstanceBase::IsEnemy() const
{
    return m_GraphicThingInstance.IsEnemy();
}

bool CInstanceBase::IsType2() const
{
    return m_GraphicThingInstance.IsActorType2();
}

bool CInstanceBase::IsWarp() const
{
    return m_GraphicThingInstance.IsWarp();
}

bool CInstanceBase::IsType4() const
{
    return m_GraphicThingInstance.IsActorType4();
}

bool CInstanceBase::IsBuilding() const
{
    return m_GraphicThingInstance.IsBuilding();
}

bool CInstanceBase::IsType9() const
{
    return m_GraphicThingInstance.IsActorType9();
}

bool CInstanceBase::IsObject() const
{
    return m_GraphicThingInstance.IsObject();
}

bool CInstanceBase::IsPoly() const
{
    return m_GraphicThingInstance.IsPoly();
}

// Both the actor type and the number must match, and the range includes both ends: 13000, 30111
// and 30119 qualify, 30120 does not. ShowsHPOnTargetBoard relies on this to give such a character
// a health bar.
bool CInstanceBase::IsAttackableType4() const
{
    return IsType4() && (m_dwVirtualNumber == 13000 || (m_dwVirtualNumber >= 30111 && m_dwVirtualNumber <= 30119));
}

bool CInstanceBase::IsMarkerlessType4() const
{
    return IsType4() && m_dwVirtualNumber == 13001;
}

// Goes by m_dwRace, not by m_dwVirtualNumber as the two checks above do. Both ends of the range
// count.
bool CInstanceBase::IsEmpireLessRace() const
{
    return m_dwRace >= 20035 && m_dwRace <= 20037;
}

// Either of two ranges will do, ends included: 20047 and 20059 match, 20060 does not. The actor
// type plays no part here.
bool CInstanceBase::IsCloseRangeTargetNumber() const
{
    return (m_dwVirtualNumber >= 20047 && m_dwVirtualNumber <= 20059) ||
           (m_dwVirtualNumber >= 30301 && m_dwVirtualNumber <= 30305);
}

// Races 29101 to 29110, ends included. CanAttack and CanUseSkill both refuse a character of such a
// race, whatever its actor would allow.
bool CInstanceBase::IsHorseRiderRace() const
{
    return m_dwRace >= 29101 && m_dwRace <= 29110;
}

bool CInstanceBase::IsWearingDress() const
{
    return m_eShape == SHAPE_WEDDING_DRESS;
}

// Compares the shape as a plain number, 100 to 103 inclusive, so renumbering the shapes changes
// the result.
bool CInstanceBase::IsWeaponlessShape() const
{
    return m_eShape >= 100 && m_eShape <= 103;
}

// One reason is enough: the affect makes a character of whatever kind static, while objects,
// buildings and type 4 actors are static by their kind alone.
bool CInstanceBase::IsStaticInstance() const
{
    return IsAffect(AFFECT_SHOW_ALWAYS) || IsObject() || IsBuilding() || IsType4();
}

bool CInstanceBase::IsMountingHorse() const
{
    return m_kHorse.IsMounting();
}

// The race counts only while the character is mounting; a restricted horse that is not being
// ridden gives false.
bool CInstanceBase::IsMountingRestrictedHorse() const
{
    return m_kHorse.IsMounting() && m_kHorse.IsRestrictedRace();
}

// Compares addresses, so it is false for everyone while there is no main instance. The movement
// code branches on this: the main instance takes no server states and ends its walks by a rule of
// its own.
bool CInstanceBase::IsMainInstance() const
{
    const CInstanceBase* pkMain = __GetMainInstancePtr();
    return pkMain && pkMain == this;
}

bool CInstanceBase::IsShow() const
{
    return m_GraphicThingInstance.IsShow();
}

// Needs both the actor to be shown and the character to be free of AFFECT_INVISIBILITY. IsShow
// alone still says true for a shown actor under that affect.
bool CInstanceBase::IsVisible() const
{
    return IsShow() && !HasAffectFlag1();
}

bool CInstanceBase::IsDead() const
{
    return m_GraphicThingInstance.IsDead();
}

bool CInstanceBase::IsWillBeDead() const
{
    return m_GraphicThingInstance.IsWillBeDead();
}

bool CInstanceBase::IsDeadOrPushing() const
{
    return m_GraphicThingInstance.IsDeadOrPushing();
}

bool CInstanceBase::CanAct() const
{
    return m_GraphicThingInstance.CanAct();
}

bool CInstanceBase::CanMove() const
{
    return m_GraphicThingInstance.CanMove();
}

bool CInstanceBase::CanFishing() const
{
    return m_GraphicThingInstance.CanFish();
}

bool CInstanceBase::IsFishing() const
{
    return m_GraphicThingInstance.IsFishing();
}

// Derived from the actor's motion mode, whereas IsFishing above asks the actor for its fishing
// state.
bool CInstanceBase::IsFishingMode() const
{
    return m_GraphicThingInstance.GetMotionMode() == MOTION_MODE_FISHING;
}

bool CInstanceBase::IsBowMode() const
{
    return m_GraphicThingInstance.IsBowMode();
}

bool CInstanceBase::IsHandMode() const
{
    return m_GraphicThingInstance.IsHandMode();
}

bool CInstanceBase::IsAttacking() const
{
    return m_GraphicThingInstance.IsAttacking();
}

// Each of the four conditions can refuse on its own, and the horse is asked even when nobody
// rides. Unlike CanUseSkill, this does not look at IsPoly, so that state alone does not stop an
// attack here.
bool CInstanceBase::CanAttack() const
{
    return m_kHorse.CanAttack() && !IsWearingDress() && !IsHorseRiderRace() && m_GraphicThingInstance.CanAttack();
}

// Stricter than CanAttack, because IsPoly refuses as well. The actor is asked last, after the
// instance's own conditions have passed.
bool CInstanceBase::CanUseSkill() const
{
    return !IsPoly() && !IsWearingDress() && !IsHorseRiderRace() && m_kHorse.CanUseSkill() &&
           m_GraphicThingInstance.CanUseSkill();
}

// Picking needs a visible, living character; the checks in between rule out states that visibility
// alone does not cover.
bool CInstanceBase::CanPickInstance() const
{
    if (!IsVisible())
        return false;
    if (IsType4() && IsDead())
        return false;
    // IsVisible knows nothing of AFFECT_EUNHYEONG and AFFECT_REVIVE_INVISIBILITY, so a player
    // character under either one is turned away here. Other kinds of character are not held back
    // by these two.
    if (IsPC() && (IsAffect(AFFECT_EUNHYEONG) || IsAffect(AFFECT_REVIVE_INVISIBILITY) || IsAffect(AFFECT_INVISIBILITY)))
        return false;
    return !IsDead();
}

// Looks up the map attribute under the character's own position. Without a background the answer
// is false, the same as for a place that lacks the attribute.
bool CInstanceBase::IsInSafeArea()
{
    const TPixelPosition& c_rkPPos = GetPixelPositionRef();
    CPythonBackground* pkBG = CPythonBackground::InstancePtr();
    return pkBG && pkBG->isAttrOnAtPosition(c_rkPPos.x, c_rkPPos.y, TERRAIN_ATTRIBUTE_BANPK);
}

// Tests the position passed in, not where this character stands. It is false while there is no
// background.
bool CInstanceBase::IsWaterAtPosition(const TPixelPosition& c_rkPPos)
{
    CPythonBackground* pkBG = CPythonBackground::InstancePtr();
    return pkBG && pkBG->isAttrOnAtPosition(c_rkPPos.x, c_rkPPos.y, TERRAIN_ATTRIBUTE_WATER);
}

// Gives 0 when there is no background or its map has not been created, which a caller cannot tell
// from ground that really lies at height 0.
float CInstanceBase::GetBackgroundHeight(float fx, float fy)
{
    CPythonBackground* pkBG = CPythonBackground::InstancePtr();
    if (!pkBG || !pkBG->IsMapCreated())
        return 0.0f;
    return pkBG->GetHeight(fx, fy);
}

bool CInstanceBase::IsGameMaster() const
{
    return IsAffect(AFFECT_GAME_MASTER);
}

bool CInstanceBase::HasAffectFlag1() const
{
    return IsAffect(AFFECT_INVISIBILITY);
}

// One of three kinds is enough. A type 4 character gets in only through the number list of
// IsAttackableType4.
bool CInstanceBase::ShowsHPOnTargetBoard() const
{
    return IsType2() || IsEnemy() || IsAttackableType4();
}

bool CInstanceBase::IsStun() const
{
    return m_GraphicThingInstance.IsStun();
}

bool CInstanceBase::IsActing() const
{
    return m_GraphicThingInstance.IsActing();
}

bool CInstanceBase::IsWaiting() const
{
    return m_GraphicThingInstance.IsWaiting();
}

bool CInstanceBase::IsWalking() const
{
    return m_GraphicThingInstance.IsWalkingMotion();
}

bool CInstanceBase::IsPushing() const
{
    return m_GraphicThingInstance.IsPushing();
}

bool CInstanceBase::IsInHitReaction() const
{
    return m_GraphicThingInstance.IsInHitReaction();
}

bool CInstanceBase::IsKissEmotion() const
{
    return m_GraphicThingInstance.IsKissEmotion();
}

bool CInstanceBase::IsMotionWithoutTargetEvent() const
{
    return m_GraphicThingInstance.IsMotionWithoutTargetEvent();
}

// A null pointer is ignored.
void CInstanceBase::GetPixelPosition(TPixelPosition* pPixelPosition)
{
    if (pPixelPosition)
        m_GraphicThingInstance.GetPixelPosition(pPixelPosition);
}

// Hands on a reference, so code that needs the position from before a move has to take a copy, as
// ProcessMovement does.
const TPixelPosition& CInstanceBase::GetPixelPositionRef()
{
    return m_GraphicThingInstance.GetPixelPosition();
}

float CInstanceBase::GetRotation() const
{
    return m_GraphicThingInstance.GetRotation();
}

// A missing target gives 0, the same as a target on the very same spot. Check the pointer first
// wherever a small distance means "near enough".
float CInstanceBase::GetDistanceTo(CInstanceBase* pkTargetInst)
{
    if (!pkTargetInst)
        return 0.0f;
    return GetDistanceToPosition(pkTargetInst->GetPixelPositionRef());
}

// Measures on the ground plane only: a target 3 away in x and 4 in y is at distance 5, however
// much higher or lower it stands.
float CInstanceBase::GetDistanceToPosition(const TPixelPosition& c_rPixelPosition)
{
    const TPixelPosition& c_rkMine = GetPixelPositionRef();
    return std::hypot(c_rkMine.x - c_rPixelPosition.x, c_rkMine.y - c_rPixelPosition.y);
}

// Includes the height and leaves out the square root, so compare it with a squared range.
// Differences of 3, 4 and 12 give 169, where GetDistanceToPosition gives 5.
float CInstanceBase::GetDistanceSquared(const TPixelPosition& c_rPixelPosition)
{
    const TPixelPosition v3Diff = GetPixelPositionRef() - c_rPixelPosition;
    return v3Diff.x * v3Diff.x + v3Diff.y * v3Diff.y + v3Diff.z * v3Diff.z;
}

float CInstanceBase::GetBowRange()
{
    float fRange = float(BOW_RANGE_BASE);
    // The bonus is read from the local player's status, so it may be added for the main instance
    // only. Other characters, or a main instance without a player object, keep the base range.
    if (IsMainInstance())
        if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
            fRange += float(pkPlayer->GetStatus(POINT_BOW_DISTANCE));
    return fRange;
}

// The cast keeps the low 16 bits only: 65537 would arrive at the actor as 1.
void CInstanceBase::SetComboType(UINT uComboType)
{
    m_GraphicThingInstance.SetComboType(WORD(uComboType));
}

CActorInstance::IEventHandler* CInstanceBase::GetEventHandler() const
{
    return m_GraphicThingInstance.GetEventHandler();
}

void CInstanceBase::SetEventHandler(CActorInstance::IEventHandler* pkEventHandler)
{
    m_GraphicThingInstance.SetEventHandler(pkEventHandler);
}

// The point from which ProcessMovement measures both the way covered and the whole way. A new walk
// therefore sets the source along with the destination.
void CInstanceBase::SetSourcePixelPosition(const TPixelPosition& c_rPixelPosition)
{
    m_GraphicThingInstance.SetSourcePixelPosition(c_rPixelPosition);
}

void CInstanceBase::SetDestinationPixelPosition(const TPixelPosition& c_rPixelPosition)
{
    m_GraphicThingInstance.SetDestinationPixelPosition(c_rPixelPosition);
}

void CInstanceBase::SetDestinationHeight(float fz)
{
    m_GraphicThingInstance.SetDestinationHeight(fz);
}

const TPixelPosition& CInstanceBase::GetMovementSourceRef() const
{
    return m_GraphicThingInstance.GetSourcePixelPosition();
}

const TPixelPosition& CInstanceBase::GetDestinationPixelPositionRef() const
{
    return m_GraphicThingInstance.GetDestinationPixelPosition();
}

// Maps each byte from 0..255 to 0..1 and makes the colour opaque: a red byte of 51 becomes 0.2.
D3DXCOLOR CInstanceBase::ConvertColorBytes(BYTE byRed, BYTE byGreen, BYTE byBlue)
{
    return D3DXCOLOR(float(byRed) / 255.0f, float(byGreen) / 255.0f, float(byBlue) / 255.0f, 1.0f);
}
