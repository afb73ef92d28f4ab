#pragma once
// The character the user plays: its status points, the item cells of its windows, quick slots, skill slots, party,
// duel lists, mode flags, target and compass. The protocol's receivers fill it, the scripts read and change it
// through module player, and the lower floors reach it as the IAbstractPlayer instance. It also carries the state
// of mouse and key input and of skill use (the block marked below).
#include "characters/AbstractPlayer.h"
#include "characters/ItemData.h"
#include "foundation/base/Singleton.h"
#include "foundation/python/PythonObjectRef.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <array>
#include <map>
#include <set>
#include <string>

class CInstanceBase;
class CItemData;
struct SPlayerSkillProperties;

class CPythonPlayer : public CSingleton<CPythonPlayer>, public IAbstractPlayer
{
public:
    enum
    {
        INVENTORY_PAGE_SIZE = 45,
        INVENTORY_PAGE_COUNT = 4,
        INVENTORY_SLOT_COUNT = 258, // cells of INVENTORY (EQUIPMENT shares them)
        EQUIPMENT_SLOT_COUNT = 224,
        DRAGON_SOUL_INVENTORY_SLOT_COUNT = 960,

        EQUIPMENT_SLOT_START = 180,
        EQUIPMENT_SLOT_END = 212, // the internal equipment test: 180-211
        COSTUME_SLOT_START = 199,
        COSTUME_SLOT_END = 204,
        DRAGON_SOUL_EQUIPMENT_SLOT_START = 212,
        DRAGON_SOUL_EQUIPMENT_SLOT_END = 225,
        BELT_INVENTORY_SLOT_START = 242,
        BELT_INVENTORY_SLOT_END = 258,
        BELT_EQUIPMENT_CELL = 203,
        ARROW_EQUIPMENT_CELL = 189,

        QUICKSLOT_MAX_LINE = 4,
        QUICKSLOT_MAX_COUNT_PER_LINE = 8,
        QUICKSLOT_MAX_COUNT = 36,

        SKILL_MAX_NUM = 255,
        POINT_MAX_NUM = 255,
        PARTY_AFFECT_SLOT_MAX_NUM = 7,

        SKILL_INDEX_COMBO = 122,
        SKILL_INDEX_FISHING = 123,
        SKILL_INDEX_SUMMON = 131,
        SKILL_SLOT_RIDING = 109,
        ITEM_VNUM_EMPTY_BOTTLE = 27995,
        ITEM_VNUM_POISON_BOTTLE = 27996,

        AUTO_POTION_TYPE_HP = 0,
        AUTO_POTION_TYPE_SP = 1,
        AUTO_POTION_TYPE_NUM = 2,

        EFFECT_PICK = 0,
        EFFECT_NUM = 1,

        COMPASS_HIDE_DISTANCE = 10000,
        COMPASS_SHOW_INTERVAL = 20000, // ms
    };

    // Point types (the names module player gives them).
    enum EPointType
    {
        POINT_NONE = 0,
        POINT_LEVEL = 1,
        POINT_HP = 5,
        POINT_SP = 7,
        POINT_STAMINA = 9,
        POINT_ST = 12,
        POINT_DX = 14,
        POINT_IQ = 15,
        POINT_ATT_SPEED = 17,
        POINT_EVADE_RATE = 18,
        POINT_CASTING_SPEED = 21,
        POINT_ATT_MIN = 29,
        POINT_ATT_MAX = 30,
        POINT_BOW_DISTANCE = 34,
        POINT_WEAPON_MIN = 200,
        POINT_WEAPON_MAX = 201,
        POINT_MIN_MAGIC_WEP = 202,
        POINT_MAX_MAGIC_WEP = 203,
        POINT_HIT_RATE = 204,
    };

    enum ESlotType
    {
        SLOT_TYPE_NONE = 0,
        SLOT_TYPE_INVENTORY = 1,
        SLOT_TYPE_SKILL = 2,
        SLOT_TYPE_EMOTION = 3,
    };

    enum EPartyState
    {
        PARTY_ROLE_NORMAL = 0,
        PARTY_ROLE_LEADER = 1,
    };

    enum EMouseButtonType
    {
        MBT_LEFT = 0,
        MBT_RIGHT = 1,
        MBT_MIDDLE = 2,
        MBT_NUM = 3,
    };

    enum EMouseButtonFunction
    {
        MBF_SMART = 0,
        MBF_MOVE = 1,
        MBF_CAMERA = 2,
        MBF_ATTACK = 3,
        MBF_SKILL = 4,
        MBF_AUTO = 5,
    };

    enum EMouseButtonState
    {
        MBS_CLICK = 0,
        MBS_PRESS = 1,
    };

    enum EPendingActionType
    {
        MODE_NONE = 0,
        MODE_CLICK_POSITION = 1,
        MODE_CLICK_ITEM = 2,
        MODE_CLICK_ACTOR = 3,
        MODE_USE_SKILL = 4,
    };

    // A ground item this near is picked up without a walk.
    static constexpr float c_fItemPressReach = 150.0f;

    struct SSkillInstance
    {
        DWORD dwIndex = 0;
        int iGrade = 0; // 0-3, -1 after SetSkillLevelOnly
        int iLevel = 0; // within the grade
        float fcurEfficientPercentage = 0.0f;
        float fnextEfficientPercentage = 0.0f;
        float fCoolTime = 0.0f;     // seconds
        float fLastUsedTime = 0.0f; // seconds of the frame clock
        DWORD bActive = 0;
    };

    struct SQuickSlot
    {
        BYTE Type = SLOT_TYPE_NONE;
        BYTE Position = 0;
    };

    struct SPartyMemberInfo
    {
        DWORD dwVID = 0; // 0 while not linked to a visible instance
        DWORD dwPID = 0;
        std::string strName;
        BYTE byState = 0;
        BYTE byHPPercentage = 0;
        std::array<short, PARTY_AFFECT_SLOT_MAX_NUM> sAffects = {};
    };

    struct SAutoPotionInfo
    {
        BYTE bActivated = 0;
        long currentAmount = 0;
        long totalAmount = 0;
        long inventorySlotIndex = 0;
    };

    struct SPendingAction
    {
        DWORD eType = MODE_NONE;
        float fDelay = 0.0f; // the ground retry's wait, seconds
    };

    // The player itself, not its interface's slot (both bases have one).
    using CSingleton<CPythonPlayer>::Instance;
    using CSingleton<CPythonPlayer>::InstancePtr;

    CPythonPlayer();
    ~CPythonPlayer() override;
    CPythonPlayer(const CPythonPlayer&) = delete;
    CPythonPlayer& operator=(const CPythonPlayer&) = delete;

    // Life.
    void Clear();
    // The game window receives every script callback; a reference is held until it is replaced or cleared.
    void SetGameWindow(PyObject* poHandler);
    PyObject* GetGameWindow() const { return m_ppyGameWindow.Get(); }
    void Update();

    // IAbstractPlayer.
    DWORD GetMainCharacterIndex() override;
    void SetMainCharacterIndex(DWORD dwIndex) override;
    bool IsMainCharacterIndex(DWORD dwIndex) override;
    int GetStatus(DWORD dwType) override;
    const char* GetName() override;
    void SetRace(DWORD dwRace) override;
    void StartStaminaConsume(DWORD dwConsumePerSec, DWORD dwCurrentStamina) override;
    void StopStaminaConsume(DWORD dwCurrentStamina) override;
    bool IsPartyMemberByVID(DWORD dwVID) override;
    bool PartyMemberVIDToPID(DWORD dwVID, DWORD* pdwPID) override;
    bool IsSamePartyMember(DWORD dwVID1, DWORD dwVID2) override;
    void SetItemData(TItemPos itemPos, const TItemData& c_rkItemInst) override;
    void SetItemCount(TItemPos itemPos, BYTE byCount) override;
    void SetItemTesraSocket(TItemPos itemPos, DWORD dwSocketIndex, DWORD dwValue) override;
    void SetItemAttribute(TItemPos itemPos, DWORD dwAttrIndex, BYTE byType, short sValue) override;
    DWORD GetItemIndex(TItemPos itemPos) override;
    DWORD GetItemFlags(TItemPos itemPos) override;
    DWORD GetItemCount(TItemPos itemPos) override;
    bool IsEquipItem(TItemPos itemPos) override;
    void SetQuickSlot(DWORD dwIndex, DWORD dwType, DWORD dwPosition) override;
    void DelQuickSlot(DWORD dwIndex) override;
    void MoveQuickSlot(DWORD dwSrcIndex, DWORD dwDstIndex) override;
    void SetWeaponPower(DWORD dwMinPower, DWORD dwMaxPower, DWORD dwMinMagicPower, DWORD dwMaxMagicPower,
                        DWORD dwAddPower) override;
    void SetTarget(DWORD dwVID, BOOL bForceChange = TRUE) override;
    void NotifyCharacterUpdate(DWORD dwVID) override;
    void NotifyDeletingCharacterInstance(DWORD dwVID) override;
    void NotifyCharacterDead(DWORD dwVID) override;
    void NotifyChangePKMode() override;
    void SetObserverMode(bool isEnable) override;
    void SetMobileFlag(BOOL bFlag) override;
    void SetComboSkillFlag(BOOL bFlag) override;
    void StartEmotionProcess() override;
    void EndEmotionProcess() override;
    CInstanceBase* GetMainCharacterPtr() override;
    bool FindSkillSlotIndexBySkillIndex(DWORD dwSkillIndex, DWORD* pdwSlotIndex) override;
    int GetSkillGrade(DWORD dwSlotIndex) override;
    int GetSkillLevel(DWORD dwSlotIndex) override;

    // Status.
    void SetStatus(DWORD dwType, long lValue);
    void SetName(const char* c_szName);
    DWORD GetRace() const { return m_dwRace; }
    void GetMainCharacterPosition(D3DXVECTOR3* pv3Position);

    // Items.
    const TItemData* GetItemDataPtr(TItemPos itemPos) const;
    long GetItemTesraSocket(TItemPos itemPos, DWORD dwSocketIndex);
    void GetItemAttribute(TItemPos itemPos, DWORD dwAttrSlotIndex, BYTE* pbyType, short* psValue);
    bool IsItem(TItemPos itemPos);
    DWORD GetItemCountByVnum(DWORD dwVnum);
    void MoveItemData(TItemPos SrcCell, TItemPos DstCell);
    bool IsEquipmentSlot(TItemPos itemPos);
    bool IsBeltInventorySlot(TItemPos itemPos);
    static bool IsValidItemPosition(TItemPos itemPos);

    // Quick slots.
    int GetQuickPage() const { return m_iQuickPageIndex; }
    void SetQuickPage(int nQuickPageIndex);
    DWORD LocalQuickSlotIndexToGlobalQuickSlotIndex(DWORD dwLocalSlotIndex);
    void GetLocalQuickSlot(DWORD dwIndex, DWORD* pdwWndType, DWORD* pdwWndItemPos);
    void GetGlobalQuickSlot(DWORD dwIndex, DWORD* pdwWndType, DWORD* pdwWndItemPos);
    void RequestAddLocalQuickSlot(DWORD dwLocalSlotIndex, DWORD dwWndType, DWORD dwWndItemPos);
    void RequestAddToEmptyLocalQuickSlot(DWORD dwWndType, DWORD dwWndItemPos);
    void RequestDeleteGlobalQuickSlot(DWORD dwGlobalSlotIndex);
    void RequestMoveGlobalQuickSlotToLocalQuickSlot(DWORD dwGlobalSrcSlotIndex, DWORD dwLocalDstSlotIndex);
    void RemoveQuickSlotByValue(int iType, int iPosition);
    void RequestUseLocalQuickSlot(DWORD dwLocalSlotIndex);

    // Skill slots.
    void SetSkill(DWORD dwSlotIndex, DWORD dwSkillIndex);
    DWORD GetSkillIndex(DWORD dwSlotIndex);
    float GetSkillCurrentEfficientPercentage(DWORD dwSlotIndex);
    float GetSkillNextEfficientPercentage(DWORD dwSlotIndex);
    float GetSkillCoolTime(DWORD dwSlotIndex);
    float GetSkillElapsedCoolTime(DWORD dwSlotIndex);
    bool IsSkillActive(DWORD dwSlotIndex);
    bool GetSkillSlotIndex(DWORD dwSkillIndex, DWORD* pdwSlotIndex);
    void SetSkillLevel(DWORD dwSkillIndex, DWORD dwSkillGrade, DWORD dwSkillLevel);
    void SetSkillLevelOnly(DWORD dwSlotIndex, DWORD dwSkillLevel);
    void ActivavteSkill(DWORD dwSlotIndex);
    void DeactivavteSkill(DWORD dwSlotIndex);
    void ClearSkills(bool bAll);
    void ClearSkillDict();
    bool AffectIndexToSkillIndex(DWORD dwAffectIndex, DWORD* pdwSkillIndex);
    const SSkillInstance* GetSkillInstancePtr(DWORD dwSlotIndex) const;

    // Party.
    void AppendPartyMember(DWORD dwPID, const char* c_szName);
    void LinkPartyMember(DWORD dwPID, DWORD dwVID);
    void UnlinkPartyMember(DWORD dwPID);
    void UpdatePartyMemberInfo(DWORD dwPID, BYTE byState, BYTE byHPPercentage);
    void UpdatePartyMemberAffect(DWORD dwPID, BYTE byAffectSlotIndex, short sAffectNumber);
    void RemovePartyMember(DWORD dwPID);
    void ExitParty();
    bool GetPartyMemberPtr(DWORD dwPID, SPartyMemberInfo** ppPartyMemberInfo);
    bool PartyMemberPIDToVID(DWORD dwPID, DWORD* pdwVID);
    bool IsPartyMemberByName(const char* c_szName);
    size_t GetPartyMemberCount() const { return m_PartyMemberMap.size(); }

    // Duel lists.
    void RememberChallengeInstance(DWORD dwVID);
    void RememberRevengeInstance(DWORD dwVID);
    void RememberCantFightInstance(DWORD dwVID);
    void ForgetInstance(DWORD dwVID);
    bool IsChallengeInstance(DWORD dwVID);
    bool IsRevengeInstance(DWORD dwVID);
    bool IsCantFightInstance(DWORD dwVID);

    // Flags.
    void OpenPrivateShop();
    void ClosePrivateShop();
    bool IsOpenPrivateShop() const;
    bool IsObserverMode() const;
    BOOL ToggleCoolTime();
    BOOL ToggleLevelLimit();
    void SetPlayTime(DWORD dwPlayTime);
    DWORD GetPlayTime() const;
    bool HasMobilePhoneNumber() const;
    BYTE GetPKMode();
    void SetAutoPotionInfo(int type, const SAutoPotionInfo& c_rkInfo);
    SAutoPotionInfo& GetAutoPotionInfo(int type);
    void SetAcceInfo(BYTE bActivated, int iValue);
    void GetAcceInfo(BYTE* pbActivated, int* piValue) const;
    bool IsEmotionRunning() const { return m_isEmotionRunning != 0; }
    float GetStamina() const { return m_fCurrentStamina; }
    bool IsStaminaConsuming() const { return m_isConsumingStamina != 0; }
    int GetGuildAreaID() const { return m_inGuildAreaID; }
    bool IsCompassOn() const { return m_isCompassOn != 0; }
    DWORD GetCompassShownTime() const { return m_dwCompassShownTime; }

    // Effects.
    bool RegisterEffect(DWORD dwEID, const char* c_szFileName, bool isCache);
    void StartCompassEffect(int iTargetX, int iTargetY);

    // Death.
    void NotifyDeadMainCharacter();

    // The actor stopped an action: the four direction keys count as released, and keyboard walking ends.
    void ClearDirectionKeys();

    // ---------------------------------------------------------------------------------------------------------------
    // Input and skill use (PlayerInput*.cpp, PlayerSkill*.cpp)
    // ---------------------------------------------------------------------------------------------------------------

    // Entry points of the scripts' raw input.
    bool SetMouseState(int eMBType, int eMBState);
    bool SetMouseFunc(int eMBType, int eMBFunc);
    int GetMouseFunc(int eMBType);
    void SetMouseMiddleButtonState(int eMBState);
    void SetQuickCameraMode(bool isEnable);
    void ResetCameraRotation();
    void SetAutoCameraRotationSpeed(float fRotSpd);
    void SetAttackKeyState(bool isPress);
    void SetSingleDIKKeyState(int eDIKKey, bool isPress);
    void NEW_SetMultiKeyState(bool isLeft, bool isRight, bool isUp, bool isDown);
    void NEW_Attack();
    void NEW_Fishing();
    void PickCloseItem();
    void SendClickItemPacket(DWORD dwIID);
    void OpenCharacterMenu(DWORD dwVID);
    void ActEmotion(DWORD dwEmotionID);
    // The scripts end a key walk at once.
    void EndKeyWalkingImmediately() { __EndWalking(); }
    // Defined with the state (Clear uses them).
    void ClearPendingAction();
    void ClearAutoAttackTarget();
    DWORD GetTargetVID() const { return m_dwTargetVID; }
    float GetMinGroundClickDistance() const { return m_fMinGroundClickDistance; }
    void SetMinGroundClickDistance(float fDistance) { m_fMinGroundClickDistance = fDistance; }

    // Skill use.
    bool ClickSkillSlot(DWORD dwSlotIndex);
    void ChangeCurrentSkillNumberOnly(DWORD dwSlotIndex);
    bool UseGuildSkill(DWORD dwSkillSlotIndex);
    void SetAffect(UINT uAffect);
    void ResetAffect(UINT uAffect);
    void ClearAffects();
    bool IsSkillCoolTime(DWORD dwSlotIndex);
    int GetCurrentSkillSlot() const { return m_dwcurSkillSlotIndex; }

    // The per-frame steps Update runs.
    void __ProcessInput();
    void __Update_AutoAttack();
    bool __UseSkill(DWORD dwSlotIndex);

    // The pick-up, click and reel throttles are shared by the process; a new run (and a test) opens them again.
    static void ResetInputThrottles();

    enum
    {
        AFFECT_CHARGE = 31, // a charge runs: the next skill and attack wait for it
        SKILL_TYPE_GUILD = 3,
    };

protected:
    // Input.
    bool __CanAttack();
    bool __CanMove();
    bool __HasEnoughArrow();
    bool __CanShot(CInstanceBase& rkInstMain, CInstanceBase& rkInstTarget);
    void NEW_SetMouseSmartState(int eMBS, bool isAuto);
    void NEW_SetMouseMoveState(int eMBS);
    void NEW_SetMouseCameraState(int eMBS);
    void NEW_MoveToMouseScreenDirection();
    void NEW_GetMultiKeyDirRotation(bool isLeft, bool isRight, bool isUp, bool isDown, float* pfDirRot);
    void NEW_GetMouseDirRotation(float fScrX, float fScrY, float* pfDirRot);
    bool __MoveInDirection(float fDirRot);
    void __EndWalking();
    // The ground item pressed (0: none).
    DWORD __OnPressSmart(CInstanceBase& rkInstMain, bool isAuto);
    void __OnClickSmart(CInstanceBase& rkInstMain);
    void __OnHoldSmart(CInstanceBase& rkInstMain);
    // Lets go of the held smart button; true when it was pressed on an item still on the ground.
    bool __ReleaseSmartButton();
    bool __IsPressedItemOnGround(DWORD dwIID);
    void __OnPressItem(CInstanceBase& rkInstMain, DWORD dwPickedItemID);
    bool __KeepsPendingSkill(CInstanceBase& rkInstMain, DWORD dwPickedActorID);
    void __OnPressActor(CInstanceBase& rkInstMain, DWORD dwPickedActorID, bool isAuto);
    void __OnPressGround(CInstanceBase& rkInstMain, const D3DXVECTOR3& c_rkPPosPickedGround);
    void __OnPressScreen(CInstanceBase& rkInstMain);
    void __OnClickActor(CInstanceBase& rkInstMain, DWORD dwPickedActorID);
    void __OnClickGround(CInstanceBase& rkInstMain, const D3DXVECTOR3& c_rkPPosPickedGround);
    void __SendClickActorPacket(CInstanceBase& rkInstVictim);
    bool __TryReelFishing();
    void __ReserveClickItem(DWORD dwIID);
    void __ReserveClickActor(DWORD dwActorID);
    void __ReserveClickGround(const D3DXVECTOR3& c_rkPPosPickedGround);
    void __ReserveUseSkill(DWORD dwActorID, DWORD dwSkillSlotIndex, DWORD dwRange);
    void __ReserveProcess_ClickActor();
    void __ReserveProcess_ClickItem(CInstanceBase& rkInstMain);
    void __PickUpReservedItem(CInstanceBase& rkInstMain);
    bool __IsUsingChargeSkill();
    void __ChangeTargetToPickedInstance();
    CInstanceBase* __GetTargetActorPtr();
    CInstanceBase* __GetAliveTargetInstancePtr();
    CInstanceBase* __GetDeadTargetInstancePtr();
    CInstanceBase* __GetSkillTargetInstancePtr(const SPlayerSkillProperties& c_rkSkillData);
    bool __IsRightButtonSkillMode();
    bool __IsCloseEnough(CInstanceBase& rkInstMain, CInstanceBase& rkInstTarget);
    bool __IsFarFromGround(CInstanceBase& rkInstMain, const D3DXVECTOR3& c_rkPPosGround);

    // Skill use.
    bool __CheckSkillUsable(DWORD dwSlotIndex);
    bool __CheckShortLife(const SSkillInstance& c_rkSkillInst, const SPlayerSkillProperties& c_rkSkillData);
    bool __CheckShortMana(const SSkillInstance& c_rkSkillInst, const SPlayerSkillProperties& c_rkSkillData);
    bool __CheckRestSkillCoolTime(DWORD dwSkillSlotIndex);
    bool __CheckDashAffect(CInstanceBase& rkInstMain);
    bool __CanUseSkill();
    bool __UseSpecialSkill(DWORD dwSkillSlotIndex);
    bool __UseChargeSkill(DWORD dwSkillSlotIndex);
    bool __ProcessSkillRange(CInstanceBase& rkInstMain, CInstanceBase& rkInstTarget, DWORD dwSkillIndex,
                             DWORD dwSkillSlotIndex);
    void __SendUseSkillPacket(DWORD dwSkillSlotIndex, DWORD dwTargetVID);
    void __SendUseSkill(DWORD dwSkillSlotIndex);
    DWORD __GetSkillRange(DWORD dwSkillIndex, const SPlayerSkillProperties& c_rkSkillData);
    bool __HasItem(DWORD dwItemVnum);
    void __RunCoolTime(DWORD dwSkillSlotIndex);
    void __RefreshSkillSlotByAffect(UINT uAffect, bool isActive);
    // Targeting: false when the use ends here (refused, or reserved until the target is in range).
    bool __ChooseSkillTarget(CInstanceBase& rkInstMain, DWORD dwSlotIndex, const SPlayerSkillProperties& c_rkSkill,
                             CInstanceBase** ppkInstTarget);
    void __TurnToSkillDirection(CInstanceBase& rkInstMain, CInstanceBase* pkInstTarget, DWORD dwSkillIndex);
    void __SendAreaSkillTargets(CInstanceBase& rkInstMain, CInstanceBase* pkInstTarget,
                                const SSkillInstance& c_rkSkillInst, const SPlayerSkillProperties& c_rkSkill);

    // What lies under the cursor and which keys are held: the item layer's pick, the character manager's pick, the
    // background's picking point (pixel coordinates) and the application's keyboard. Tests answer them.
    virtual bool __GetPickedItemID(DWORD* pdwItemID);
    virtual bool __GetPickedActorID(DWORD* pdwVID);
    virtual bool __GetPickedGroundPosition(D3DXVECTOR3* pv3Position);
    virtual bool __IsKeyPressed(int iKey);

    // Shared by the Parts of this class.
    void __ShowPickedEffect(const D3DXVECTOR3& c_rkPPosPickedGround);
    void __ClearReservedAction();
    // A script callback on the game window; nothing without one. Takes over the call tuple.
    void __CallGameWindow(const char* c_szMethod, PyObject* poArgs);
    // The main VID with a text, for the refusal callbacks ("OnCannotUseSkill" (main VID, reason) and the like).
    void __NotifyMainRefusal(const char* c_szMethod, const char* c_szReason);

    // ---------------------------------------------------------------------------------------------------------------
    // State
    // ---------------------------------------------------------------------------------------------------------------
    TItemData* __GetItemDataPtr(TItemPos itemPos);
    void __ClearAll();
    void __UpdateBattleStatus();
    void __Update_Compass();
    void __Update_Stamina();
    void __Update_GuildArea();
    void __ShowCompass();
    SSkillInstance* __GetSkillInstancePtr(DWORD dwSlotIndex);
    bool __GetSkillProperties(DWORD dwSkillIndex, SPlayerSkillProperties* pProperties);
    bool __IsQUILLAR();
    int __GetSkillPower(unsigned int uLevel);

protected:
    CPythonObjectRef m_ppyGameWindow;

    std::map<DWORD, DWORD> m_skillSlotDict; // skill index -> slot
    std::string m_stName;
    DWORD m_dwMainCharacterIndex = 0;
    DWORD m_dwRace = 0;
    long m_dwWeaponMinPower = 0;
    long m_dwWeaponMaxPower = 0;
    long m_dwWeaponMinMagicPower = 0;
    long m_dwWeaponMaxMagicPower = 0;
    long m_dwWeaponAddPower = 0;

    // Input.
    DWORD m_dwAutoAttackTargetVID = 0;
    SPendingAction m_kPendingAction;
    BYTE m_isUp = 0;
    BYTE m_isDown = 0;
    BYTE m_isLeft = 0;
    BYTE m_isRight = 0;
    BYTE m_isAtkKey = 0;
    BYTE m_isDirKey = 0;
    BYTE m_isCmrRot = 1;
    BYTE m_isSmtMov = 0;
    BYTE m_isDirMov = 0;
    float m_fCmrRotSpd = 20.0f;

    std::array<TItemData, INVENTORY_SLOT_COUNT> m_aInventoryItem = {};
    std::array<TItemData, DRAGON_SOUL_INVENTORY_SLOT_COUNT> m_aDSInventoryItem = {};
    std::array<SQuickSlot, QUICKSLOT_MAX_COUNT> m_aQuickSlot = {};
    std::array<SSkillInstance, SKILL_MAX_NUM> m_aSkill = {};
    std::array<long, POINT_MAX_NUM> m_alPoint = {};
    int m_iQuickPageIndex = 0;

    // The pending action's object.
    DWORD m_dwVIDReserved = 0;
    DWORD m_dwIIDReserved = 0;
    int m_dwcurSkillSlotIndex = -1;
    DWORD m_dwSkillSlotIndexReserved = 0;
    DWORD m_dwSkillRangeReserved = 0;
    D3DXVECTOR3 m_kPPosReserved{0.0f, 0.0f, 0.0f};
    // The walk to the reserved item: where it last set out from (none yet), and where the main character stood the
    // frame before.
    bool m_isItemWalkStarted = false;
    D3DXVECTOR3 m_kPPosItemWalkStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_kPPosItemWalkLast{0.0f, 0.0f, 0.0f};
    // The ground item the held smart button was pressed on (0: none); the press and its release are that item's.
    DWORD m_dwIIDPressed = 0;

    DWORD m_isEmotionRunning = 0;

    // Compass.
    DWORD m_isCompassOn = 0;
    int m_iCompassTargetX = 0;
    int m_iCompassTargetY = 0;
    DWORD m_dwCompassShownTime = 0;

    std::map<DWORD, SPartyMemberInfo> m_PartyMemberMap; // PID -> record
    std::set<DWORD> m_ChallengeInstanceSet;
    std::set<DWORD> m_RevengeInstanceSet;
    std::set<DWORD> m_CantFightInstanceSet;

    BYTE m_isOpenPrivateShop = 0;
    BYTE m_isObserverMode = 0;

    DWORD m_isConsumingStamina = 0;
    float m_fCurrentStamina = 0.0f;
    float m_fConsumeStaminaPerSec = 0.0f;

    int m_inGuildAreaID = -1;
    DWORD m_dwMobileFlag = 0;

    // Switches of the skill checks.
    DWORD m_sysIsCoolTime = 1;
    DWORD m_sysIsLevelLimit = 1;

    std::array<DWORD, EFFECT_NUM> m_adwEffect = {};
    std::array<int, MBT_NUM> m_aeMBFButton = {MBF_SMART, MBF_CAMERA, MBF_CAMERA};
    // Each skill button whose press with left Control began a camera drag.
    std::array<bool, MBT_NUM> m_aisSkillButtonDrag = {};

    DWORD m_dwTargetVID = 0;
    DWORD m_dwTargetEndTime = 0; // ms of the frame clock
    DWORD m_dwPlayTime = 0;

    std::array<SAutoPotionInfo, AUTO_POTION_TYPE_NUM> m_kAutoPotionInfo = {};
    BYTE m_bAcceActivated = 0;
    int m_iAcceValue = 0;

    float m_fMinGroundClickDistance = 40.0f;

    // Process-wide request throttles of the input: running clock ms, the fishing reel frame clock ms.
    static inline DWORD ms_dwNextPickUpTime = 0;
    static inline DWORD ms_dwNextClickActorTime = 0;
    static inline DWORD ms_dwLastFishingReelTime = 0;

    std::map<DWORD, DWORD> m_kMap_dwAffectIndexToSkillIndex;
};
