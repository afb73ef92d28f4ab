#pragma once
// The skill table as the local player sees it; the skill table implements it (the application binds it). Every
// query names a skill by its index; an unknown skill answers false or 0.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"

// What the player's rules read of one skill record.
struct SPlayerSkillProperties
{
    BYTE byType = 0; // 1 active, 2 support, 3 guild, 4 horse
    bool isToggle = false;
    bool isStanding = false;
    bool isHorse = false;
    bool isAttack = false;
    bool canUse = false;
    bool needEmptyBottle = false;
    bool needPoisonBottle = false;
    bool needBow = false;
    bool isCharge = false;
    bool useHP = false;
    bool canUseIfNotEnough = false;
    bool needTarget = false;
    bool canChangeDirection = false;
    bool autoSearchTarget = false;
    bool needCorpse = false;
    bool onlyForAlliance = false;
    bool canUseForMe = false;
    bool fanRange = false;
    bool circleRange = false;
    bool isMoving = false;
    bool onlyForGuildWar = false;
    DWORD dwTargetRange = 0; // the table's range, 170 for melee and charge skills
    DWORD dwNoMotion = 0;    // not 0: the skill starts no motion
};

class IPlayerSkillTable : public TAbstractSingleton<IPlayerSkillTable>
{
public:
    ~IPlayerSkillTable() override = default;

    virtual bool GetSkillProperties(DWORD dwSkillIndex, SPlayerSkillProperties* pProperties) = 0;
    virtual bool CanUseWeaponType(DWORD dwSkillIndex, DWORD dwWeaponSubType) = 0;
    // The formulas at a power ratio.
    virtual int GetNeedSP(DWORD dwSkillIndex, float fRatio) = 0;
    virtual DWORD GetTargetCount(DWORD dwSkillIndex, float fRatio) = 0;
    virtual DWORD GetMotionLoopCount(DWORD dwSkillIndex, float fRatio) = 0;
    virtual DWORD GetSkillCoolTime(DWORD dwSkillIndex, float fRatio) = 0;
    virtual WORD GetSkillMotionIndex(DWORD dwSkillIndex, int iGrade) = 0;
};
