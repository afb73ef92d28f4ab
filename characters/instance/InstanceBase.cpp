/*
 * Builds, tears down and recycles characters, and holds the plain state that the label, motion and
 * battle code work from. New takes an instance from the pool, Create fills it from one creation
 * record, and Delete undoes it and hands it back. Create depends on its order: race and virtual id
 * first, then place, mount and worn parts, then label, motion and effects. The pool, counters,
 * effect registry, colour tables and war keys are static, so all instances share them. The
 * character manager, monster table and application are looked up at each use and may be absent.
 */
#include "characters/instance/InstanceBase.h"

#include "characters/AbstractCharacterManager.h"
#include "characters/MonsterTable.h"
#include "foundation/base/AbstractApplication.h"
#include "foundation/base/Path.h"
#include "foundation/locale/GuildSymbol.h"
#include "world/background/PythonBackground.h"

#include <cstdio>

CDynamicPool<CInstanceBase> CInstanceBase::ms_kPool;
int CInstanceBase::ms_iUpdatedCount = 0;
int CInstanceBase::ms_iRenderedCount = 0;
int CInstanceBase::ms_iDeformedCount = 0;
std::array<CInstanceBase::SEffectContainer, CInstanceBase::EFFECT_NUM> CInstanceBase::ms_astEffect;
std::set<DWORD> CInstanceBase::ms_kSet_dwVictim;
std::set<DWORD> CInstanceBase::ms_kSet_dwPVPKey;
std::set<DWORD> CInstanceBase::ms_kSet_dwGVGKey;
std::set<DWORD> CInstanceBase::ms_kSet_dwDUELKey;
// The sizes 41 and 9 repeat NAMECOLOR_NUM and TITLE_NUM and must change together with them.
std::array<D3DXCOLOR, 41> CInstanceBase::ms_akNameColor;
std::array<D3DXCOLOR, 9> CInstanceBase::ms_akTitleColor;
std::map<int, std::string> CInstanceBase::ms_kMap_stTitle;

CInstanceBase::CInstanceBase()
{
    ResetMembers();
}

CInstanceBase::~CInstanceBase()
{
    Destroy();
}

CInstanceBase* CInstanceBase::New()
{
    return ms_kPool.Alloc();
}

// Destroy comes first, while the instance still has its virtual id and actor; the manager then
// drops its pointers, and only after that may the pool hand the object out again.
void CInstanceBase::Delete(CInstanceBase* pkInst)
{
    if (!pkInst)
        return;
    pkInst->Destroy();
    // A pooled instance is reused under another VID: no slot of the manager may keep naming it.
    if (IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr())
        pkManager->ForgetInstance(pkInst);
    ms_kPool.Free(pkInst);
}

void CInstanceBase::DestroyPool()
{
    ms_kPool.Destroy();
}

size_t CInstanceBase::GetPoolSize()
{
    return ms_kPool.GetCapacity();
}

// Returns false when the actor refuses the race, before the virtual id, place, name and label are
// set. The caller still owns the instance then.
bool CInstanceBase::Create(const SCreateData& c_rkCreateData)
{
    if (IAbstractApplication* pkApp = IAbstractApplication::InstancePtr())
        pkApp->DelayFarClipAdjust(300);

    m_GraphicThingInstance.SetActorType(c_rkCreateData.m_bType);
    if (!SetRace(c_rkCreateData.m_dwRace))
        return false;

    // Must precede SetMainInstance, which passes this id to the character manager.
    SetVirtualID(c_rkCreateData.m_dwVID);
    if (c_rkCreateData.m_isMain)
        SetMainInstance();

    __PlaceAtCreation(c_rkCreateData);

    // Mounting comes before the speeds are set below, because SetMoveSpeed and SetAttackSpeed pass
    // them on to a horse only while one is mounted.
    if (c_rkCreateData.m_dwMountVnum)
        MountHorse(c_rkCreateData.m_dwMountVnum);

    SetArmor(c_rkCreateData.m_dwArmor);
    if (IsPC())
    {
        SetHair(c_rkCreateData.m_dwHair);
        SetWeapon(c_rkCreateData.m_dwWeapon);
        SetAcce(c_rkCreateData.m_dwAcce);
    }

    // Name, level and guild are settled before AttachTextTail makes the label from them.
    m_stName = __MakeShownName(c_rkCreateData);
    m_dwLevel = __MakeShownLevel(c_rkCreateData);
    m_dwGuildID = c_rkCreateData.m_dwGuildID;
    m_dwEmpireID = c_rkCreateData.m_dwEmpireID;
    SetVirtualNumber(c_rkCreateData.m_dwRace);

    m_GraphicThingInstance.SetRotation(c_rkCreateData.m_fRot);
    SetAlignment(c_rkCreateData.m_sAlignment);
    SetPKMode(c_rkCreateData.m_byPKMode);
    SetMoveSpeed(c_rkCreateData.m_dwMovSpd);
    SetAttackSpeed(c_rkCreateData.m_dwAtkSpd);

    // The character fades in: alpha starts at 0 and blends to 1.
    if (!IsWearingDress())
    {
        m_GraphicThingInstance.SetAlphaValue(0.0f);
        m_GraphicThingInstance.BlendAlphaValue(1.0f, 0.5f);
    }

    // For an anchored object the two flag halves are the coordinates __PlaceAtCreation read, so
    // applying them would switch on affects at random.
    if (!IsAnchoredObject())
        ApplyAffectFlags(c_rkCreateData.m_kAffectFlags);

    AttachTextTail();
    RefreshTextTail();

    if (c_rkCreateData.m_dwStateFlags & STATE_SPAWN)
    {
        // Reads the instance's own flags, so it relies on ApplyAffectFlags having run above; an
        // anchored object's flags are still clear here.
        if (IsAffect(AFFECT_SPAWN))
            AttachEffect(EFFECT_SPAWN_APPEAR);
        if (IsPC())
            RefreshMotionForWeapon(MOTION_WAIT, true);
        else
            RefreshMotionForWeapon(MOTION_SPAWN, false);
    }
    else
    {
        RefreshMotionForWeapon(MOTION_WAIT, true);
    }

    AttachEmpireEffect(c_rkCreateData.m_dwEmpireID);
    RegisterBoundingSphere();

    // Follows the choice of starting motion, since a dead character also goes through one of the
    // branches above.
    if (c_rkCreateData.m_dwStateFlags & STATE_DEAD)
        m_GraphicThingInstance.DieEnd();

    SetStateFlags(c_rkCreateData.m_dwStateFlags);
    // The id is 0 when no hit effect has been registered.
    m_GraphicThingInstance.SetBattleHitEffect(GetEffectContainer(EFFECT_HIT).dwID);

    if (!IsPC())
        __ApplyMonsterColor();

    AttachRiderToSaddle();

    if (m_dwRace == RACE_GUILD_BUILDING)
        __ChangeGuildSymbolMaterial();

    return true;
}

// Tests the race of the record, and takes only the height from the affect halves: x and y stay the
// record's own. A low half of 5000 and a high half of 7000 give the ground height at (5000, 7000).
void CInstanceBase::__PlaceAtCreation(const SCreateData& c_rkCreateData)
{
    const float fx = float(c_rkCreateData.m_lPosX);
    const float fy = float(c_rkCreateData.m_lPosY);
    float fz;
    if (IsAnchoredObjectRace(c_rkCreateData.m_dwRace))
    {
        // An anchored object stands at the height of the point its affect halves name.
        const CAffectFlagContainer& c_rkFlags = c_rkCreateData.m_kAffectFlags;
        fz = GetBackgroundHeight(float(c_rkFlags.GetLowPart()), float(c_rkFlags.GetHighPart()));
    }
    else
    {
        fz = GetBackgroundHeight(fx, fy);
    }
    m_GraphicThingInstance.SetPixelPosition(TPixelPosition(fx, fy, fz));
}

std::string CInstanceBase::__MakeShownName(const SCreateData& c_rkCreateData) const
{
    if (IsType9())
        return {};
    if (IsWarp())
    {
        const char* c_szName = nullptr;
        const IMonsterTable* pkTable = IMonsterTable::InstancePtr();
        if (pkTable && pkTable->GetName(c_rkCreateData.m_dwRace, &c_szName) && c_szName)
        {
            std::string stName = c_szName;
            const size_t uBlank = stName.find(' ');
            // "Gate to Town" becomes "Gate"; a name that begins with a blank is kept whole, as
            // cutting there would leave nothing.
            if (uBlank != std::string::npos && uBlank != 0)
                stName.resize(uBlank);
            return stName;
        }
    }
    // Also reached by a portal whose race the table does not know, or when there is no table.
    return c_rkCreateData.m_stName;
}

DWORD CInstanceBase::__MakeShownLevel(const SCreateData& c_rkCreateData) const
{
    const bool isMonsterType =
        c_rkCreateData.m_bType == INSTANCE_TYPE_ENEMY || c_rkCreateData.m_bType == INSTANCE_TYPE_2;
    // Races 0 to 8 keep the level of the record even under a monster type. For the others the
    // record's level is ignored, and without a table the level is 0.
    if (c_rkCreateData.m_dwRace > 8 && isMonsterType)
    {
        const IMonsterTable* pkTable = IMonsterTable::InstancePtr();
        return pkTable ? pkTable->GetMonsterLevel(c_rkCreateData.m_dwRace) : 0;
    }
    return c_rkCreateData.m_dwLevel;
}

void CInstanceBase::__ApplyMonsterColor()
{
    const IMonsterTable* pkTable = IMonsterTable::InstancePtr();
    const DWORD dwColor = pkTable ? pkTable->GetMonsterColor(m_dwRace) : 0;
    // 0 stands for no tint, so the render mode is left alone as well.
    if (!dwColor)
        return;
    m_GraphicThingInstance.SetModulateRenderMode();
    // Unpacks ARGB bytes into red, green, blue, alpha: 0x80FF0000 gives 1.0, 0, 0 and 128 / 255,
    // about 0.5.
    m_GraphicThingInstance.SetAddColor(D3DXCOLOR(float((dwColor >> 16) & 0xFF) / 255.0f,
                                                 float((dwColor >> 8) & 0xFF) / 255.0f, float(dwColor & 0xFF) / 255.0f,
                                                 float((dwColor >> 24) & 0xFF) / 255.0f));
}

void CInstanceBase::__ChangeGuildSymbolMaterial()
{
    const char* c_szFileName = GetGuildSymbolFileName(m_dwGuildID);
    // Without a symbol file on disk the building keeps the material it has.
    if (c_szFileName && FileExists(c_szFileName))
        m_GraphicThingInstance.ChangeMaterial(c_szFileName);
}

// Labels, mount and effects are released while their handles and the actor still exist;
// ResetMembers then wipes the handles. The main-instance test also has to come before the actor is
// destroyed. It runs again from the destructor, so each step must cope with an instance that is
// already empty.
void CInstanceBase::Destroy()
{
    __DeleteTextTails();
    DismountHorse();
    m_kQue_kCmdNew.clear();
    ClearStateEffects();
    __DetachSmokeEffect();
    if (IsMainInstance())
        ClearMainInstance();
    m_GraphicThingInstance.Destroy();
    ResetMembers();
}

// Run by the constructor and by Destroy. Pooled objects are reused, so a new field that must not
// carry over to the next character needs its line here as well as its initialiser.
void CInstanceBase::ResetMembers()
{
    m_dwLevel = 0;
    m_dwEmpireID = 0;
    m_dwGuildID = 0;
    m_eShape = 0;
    m_dwRace = 0;
    m_dwVirtualNumber = 0;
    m_sAlignment = 0;
    m_byPKMode = 0;
    m_isPKFlag = false;
    m_isPartyMemberFlag = false;

    // Handles are forgotten, not detached: the actor's effects went with it.
    m_kAffectFlagContainer.Clear();
    m_adwCRCAffectEffect.fill(0);
    m_adwWeaponRefineEffect.fill(0);
    m_dwArmorRefineEffect = 0;
    m_isAcceEffect = false;
    m_dwSmokeEffect = 0;
    m_dwWeaponLengthEffect = 0;
    m_kMap_dwEffectByType.clear();

    m_fRotSpd = 1200.0f;
    m_fMaxRotSpd = 1200.0f;
    m_eRotDir = 0;
    m_nAverageNetworkDelay = 0;
    m_uMovSpd = 100;
    m_uAtkSpd = 100;

    m_GraphicThingInstance.SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
    m_GraphicThingInstance.Initialize();
    m_GraphicThingInstance.SetSourcePixelPosition(TPixelPosition(0.0f, 0.0f, 0.0f));
    m_GraphicThingInstance.SetDestinationPixelPosition(TPixelPosition(0.0f, 0.0f, 0.0f));
    m_kPPosDust = TPixelPosition(0.0f, 0.0f, 0.0f);
    m_isGoing = false;
    m_kQue_kCmdNew.clear();
    m_DamageQueue.clear();
    m_bEnableTCPState = true;

    m_eFunc = 0;
    m_uArg = 0;
    m_uTargetVID = 0;
    m_kPPosFunc = TPixelPosition(0.0f, 0.0f, 0.0f);
    m_fDstRot = 0.0f;
    m_dwDuelMode = 0;
    m_dwEmoticonTime = 0;
    m_bDamageEffectType = false;
    m_isTextTail = false;

    m_stName.clear();
    m_awPart.fill(0);
}

bool CInstanceBase::SetRace(DWORD dwRaceIndex)
{
    // The race is stored even when the actor refuses it and this returns false.
    m_dwRace = dwRaceIndex;
    return m_GraphicThingInstance.SetRace(dwRaceIndex);
}

void CInstanceBase::SetVirtualID(DWORD dwVirtualID)
{
    m_GraphicThingInstance.SetVirtualID(dwVirtualID);
}

void CInstanceBase::SetVirtualNumber(DWORD dwVirtualNumber)
{
    m_dwVirtualNumber = dwVirtualNumber;
}

void CInstanceBase::SetInstanceType(int iInstanceType)
{
    m_GraphicThingInstance.SetActorType(DWORD(iInstanceType));
}

// Copies exactly len bytes, so the text needs no terminator but must be at least that long. Null
// or a negative length empties the name.
void CInstanceBase::SetNameString(const char* c_szName, int len)
{
    if (!c_szName || len < 0)
    {
        m_stName.clear();
        return;
    }
    m_stName.assign(c_szName, size_t(len));
}

// Needs the virtual id to be set already. Without a manager only the actor is marked.
void CInstanceBase::SetMainInstance()
{
    if (IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr())
        pkManager->SetMainInstance(GetVirtualID());
    m_GraphicThingInstance.SetMainActor();
}

void CInstanceBase::ChangeGuild(DWORD dwGuildID)
{
    m_dwGuildID = dwGuildID;
    // The label carries the guild's mark and name: it is made again, unless it is away (invisibility).
    if (m_isTextTail)
    {
        DetachTextTail();
        AttachTextTail();
    }
    RefreshTextTail();
}

void CInstanceBase::SetAlignment(short sAlignment)
{
    m_sAlignment = sAlignment;
    RefreshTextTail();
}

void CInstanceBase::SetPKMode(BYTE byPKMode)
{
    // An unchanged mode skips the label refresh.
    if (m_byPKMode == byPKMode)
        return;
    m_byPKMode = byPKMode;
    RefreshTextTail();
}

// Reads only two bits: 0x18 sets both the PK and the party flag, 0x08 sets PK and clears party.
// Create handles the dead and spawn bits itself.
void CInstanceBase::SetStateFlags(DWORD dwStateFlags)
{
    SetPKFlag((dwStateFlags & STATE_PK) != 0);
    SetPartyMemberFlag((dwStateFlags & STATE_PARTY) != 0);
}

void CInstanceBase::SetPKFlag(bool isPK)
{
    if (m_isPKFlag == isPK)
        return;
    m_isPKFlag = isPK;
    RefreshTextTail();
}

void CInstanceBase::SetPartyMemberFlag(bool isParty)
{
    m_isPartyMemberFlag = isParty;
}

void CInstanceBase::SetOwner(DWORD dwOwnerVID)
{
    m_GraphicThingInstance.SetOwner(dwOwnerVID);
}

// Percent to a multiplier: 150 gives 1.5 and 1100 gives 11.0, while 1101 gives 0.
float CInstanceBase::__SpeedToFactor(UINT uSpeed)
{
    return uSpeed > SPEED_MAX ? 0.0f : float(uSpeed) / 100.0f;
}

void CInstanceBase::SetMoveSpeed(UINT uMovSpd)
{
    // Too high a speed becomes 0 and is not capped at the maximum. A negative number turned
    // unsigned ends here too: -1 arrives as 4294967295.
    if (uMovSpd > SPEED_MAX)
        uMovSpd = 0;
    m_uMovSpd = uMovSpd;
    m_GraphicThingInstance.SetMoveSpeed(__SpeedToFactor(uMovSpd));
    // The horse takes the percent, not the factor, and must follow every change while mounted.
    if (IsMountingHorse())
        m_kHorse.SetMoveSpeed(uMovSpd);
}

// Same rules as SetMoveSpeed: the stored percent, the actor's factor and the horse's speed change
// together.
void CInstanceBase::SetAttackSpeed(UINT uAtkSpd)
{
    if (uAtkSpd > SPEED_MAX)
        uAtkSpd = 0;
    m_uAtkSpd = uAtkSpd;
    m_GraphicThingInstance.SetAttackSpeed(__SpeedToFactor(uAtkSpd));
    if (IsMountingHorse())
        m_kHorse.SetAttackSpeed(uAtkSpd);
}

CInstanceBase* CInstanceBase::__GetMainInstancePtr()
{
    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    return pkManager ? pkManager->GetMainInstancePtr() : nullptr;
}

bool CInstanceBase::HasMainInstance()
{
    return __GetMainInstancePtr() != nullptr;
}

void CInstanceBase::ClearMainInstance()
{
    if (IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr())
        pkManager->ClearMainInstance();
}

const CInstanceBase::SEffectContainer& CInstanceBase::GetEffectContainer(UINT eEftType)
{
    // Static, so the returned reference stays valid; its id 0 reads as not registered. The first
    // type refused is 283.
    static const SEffectContainer s_kEmpty;
    return eEftType < EFFECT_NUM ? ms_astEffect[eEftType] : s_kEmpty;
}

void CInstanceBase::SetEffectContainer(UINT eEftType, const char* c_szBoneName, DWORD dwEffectID)
{
    // A type outside the registry is ignored without a log line.
    if (eEftType >= EFFECT_NUM)
        return;
    ms_astEffect[eEftType].strBoneName = c_szBoneName ? c_szBoneName : "";
    ms_astEffect[eEftType].dwID = dwEffectID;
}

void CInstanceBase::ResetPerformanceCounter()
{
    ms_iUpdatedCount = 0;
    ms_iRenderedCount = 0;
    ms_iDeformedCount = 0;
}

// Appends to the text already there. The pool figure is its capacity, not the number of instances
// in use.
void CInstanceBase::GetInfo(std::string* pstInfo)
{
    if (!pstInfo)
        return;
    char szInfo[256];
    std::snprintf(szInfo, sizeof(szInfo), "Inst - UC %d, RC %d Pool - %d ", ms_iUpdatedCount, ms_iRenderedCount,
                  int(GetPoolSize()));
    pstInfo->append(szInfo);
}
