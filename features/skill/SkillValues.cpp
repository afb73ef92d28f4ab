// What a skill record answers about itself: its attribute properties and the values of its formulas.
#include "characters/AbstractPlayer.h"
#include "features/skill/AffectFormat.h"
#include "features/skill/PythonSkill.h"
#include "features/skill/SkillNames.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/locale/FeatureSwitches.h"
#include "foundation/log/Debug.h"
#include "foundation/poly/Poly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace
{
// The name is looked up on each call. A name missing from the attribute table counts as an
// attribute the skill does not have.
bool HasAttribute(const CPythonSkill::SSkillData& c_rData, std::string_view name)
{
    const std::optional<DWORD> bit = skillnames::FindAttribute(name);
    return bit && (c_rData.attributeFlags & *bit) != 0;
}

// An empty formula gives 0 here without a log line, because skillGetAffect would report it as
// strange.
float Evaluate(const CPythonSkill::SSkillData& c_rData, const std::string& c_rFormula, float fLevel)
{
    if (c_rFormula.empty())
        return 0.0f;
    CPoly poly;
    return skillGetAffect(c_rData, poly, c_rFormula, SKILL_VARIABLE_GENERAL, fLevel);
}

// Unsigned with the fraction cut off; out-of-range values saturate instead of overflowing.
DWORD Unsigned(float fValue)
{
    // The negated test also catches NaN, for which every ordered comparison is false.
    if (!(fValue > 0.0f))
        return 0;
    // As a float the limit is 4294967296, so the largest value that reaches the cast is
    // 4294967040, which fits a DWORD.
    return fValue >= 4294967295.0f ? 0xFFFFFFFFu : DWORD(fValue);
}

int Signed(float fValue)
{
    // NaN must go first, since clamp would hand it on to the cast.
    if (std::isnan(fValue))
        return 0;
    // 2147483520 is the largest float below 2^31; 2147483647 would round up to 2^31 and no longer
    // fit an int. The cast cuts toward zero, so -3.7 gives -3.
    return int(std::clamp(fValue, -2147483648.0f, 2147483520.0f));
}

// An unknown name takes 0; it is logged the first time it is seen.
void LogUnknownVariable(const char* c_szName)
{
    static std::mutex s_mutex;
    static std::set<std::string> s_logged;
    // The set is shared by all callers, so the lock covers both the insert and the log line.
    std::lock_guard lock(s_mutex);
    if (s_logged.insert(c_szName).second)
        TraceError("skillGetAffect - Unknown variable [%s]", c_szName);
}

// With code page 1256 the values replace the first two "%.0f" in place; the rest of the text stays as it is.
std::string ReplaceRoundedValues(std::string text, double dMin, double dMax)
{
    size_t pos = 0;
    for (double dValue : {dMin, dMax})
    {
        // Searching on from the end of the last value gives the second number the next
        // placeholder: "%.0f-%.0f" with 12.7 and 30.2 becomes "12-30". With a single placeholder
        // only the minimum is shown.
        pos = text.find("%.0f", pos);
        if (pos == std::string::npos)
            break;
        char szValue[256];
        // "%.0f" rounds by itself, so without the floor 12.7 would print as 13.
        std::snprintf(szValue, sizeof(szValue), "%.0f", std::floor(dValue));
        text.replace(pos, 4, szValue);
        pos += std::strlen(szValue);
    }
    return text;
}
} // namespace

// Parses the formula into the caller's rPoly, gives each variable found a value, then evaluates. A
// formula that is empty or fails to parse is logged under the skill's name and gives 0.
float skillGetAffect(const CPythonSkill::SSkillData& c_rData, CPoly& rPoly, std::string_view formula, int iTableKind,
                     float fLevel)
{
    rPoly.SetStr(formula);
    if (formula.empty() || !rPoly.Analyze())
    {
        TraceError("skillGetAffect - Strange Formula [%s]", c_rData.name.c_str());
        return 0.0f;
    }
    // The kind is checked after parsing, so a strange formula is logged even when the kind is out
    // of range. A bad kind itself gives 0 without a log line.
    if (iTableKind < SKILL_VARIABLE_GENERAL || iTableKind > SKILL_VARIABLE_MAXIMUM)
        return 0.0f;
    IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr();
    for (int i = 0; i < rPoly.GetVarCount(); ++i)
    {
        const std::string_view name = rPoly.GetVarName(i);
        double dValue = 0.0;
        // These two names take the level passed in and hide any table entry. Other names go to the
        // table of the kind; what is left takes 0 and is logged, except names beginning with
        // "JeungJi", which take 0 silently.
        if (name == "SkillPoint" || name == "k")
            dValue = fLevel;
        else if (const std::optional<DWORD> pointType = skillnames::FindVariable(iTableKind, name))
        {
            // Without a player instance the point counts as 0, so formulas can still be evaluated.
            dValue = pPlayer ? float(pPlayer->GetStatus(*pointType)) : 0.0f;
            // Only the spelling "ar" is scaled: a status of 85 becomes 0.85. "HR" reads the same
            // point type, 204, but stays 85.
            if (name == "ar")
                dValue /= 100.0;
        }
        else if (name.substr(0, 7) != "JeungJi")
            LogUnknownVariable(std::string(name).c_str());
        rPoly.SetVar(name, dValue);
    }
    return float(rPoly.Eval());
}

bool CPythonSkill::SSkillData::IsNeedTarget() const
{
    return HasAttribute(*this, "NEED_TARGET");
}
bool CPythonSkill::SSkillData::IsToggleSkill() const
{
    return HasAttribute(*this, "TOGGLE");
}
bool CPythonSkill::SSkillData::IsUseHPSkill() const
{
    return HasAttribute(*this, "USE_HP");
}
bool CPythonSkill::SSkillData::CanChangeDirection() const
{
    return HasAttribute(*this, "CAN_CHANGE_DIRECTION");
}
bool CPythonSkill::SSkillData::IsStandingSkill() const
{
    return HasAttribute(*this, "STANDING_SKILL");
}
bool CPythonSkill::SSkillData::IsOnlyForAlliance() const
{
    return HasAttribute(*this, "ONLY_FOR_ALLIANCE");
}
bool CPythonSkill::SSkillData::CanUseForMe() const
{
    return HasAttribute(*this, "CAN_USE_FOR_ME");
}
bool CPythonSkill::SSkillData::IsNeedCorpse() const
{
    return HasAttribute(*this, "NEED_CORPSE");
}
bool CPythonSkill::SSkillData::IsFanRange() const
{
    return HasAttribute(*this, "FAN_RANGE");
}
bool CPythonSkill::SSkillData::CanUseIfNotEnough() const
{
    return HasAttribute(*this, "CAN_USE_IF_NOT_ENOUGH");
}
bool CPythonSkill::SSkillData::IsNeedEmptyBottle() const
{
    return HasAttribute(*this, "NEED_EMPTY_BOTTLE");
}
bool CPythonSkill::SSkillData::IsNeedPoisonBottle() const
{
    return HasAttribute(*this, "NEED_POISON_BOTTLE");
}
bool CPythonSkill::SSkillData::IsAttackSkill() const
{
    return HasAttribute(*this, "ATTACK_SKILL");
}
bool CPythonSkill::SSkillData::IsTimeIncreaseSkill() const
{
    return HasAttribute(*this, "TIME_INCREASE_SKILL");
}
bool CPythonSkill::SSkillData::IsChargeSkill() const
{
    return HasAttribute(*this, "CHARGE_ATTACK");
}
bool CPythonSkill::SSkillData::IsOnlyForGuildWar() const
{
    return HasAttribute(*this, "ONLY_FOR_GUILD_WAR");
}
bool CPythonSkill::SSkillData::IsMovingSkill() const
{
    return HasAttribute(*this, "MOVING_SKILL");
}
bool CPythonSkill::SSkillData::IsHorseSkill() const
{
    return HasAttribute(*this, "HORSE_SKILL");
}
bool CPythonSkill::SSkillData::IsCircleRange() const
{
    return HasAttribute(*this, "CIRCLE_RANGE");
}
bool CPythonSkill::SSkillData::IsAutoSearchTarget() const
{
    return HasAttribute(*this, "SEARCH_TARGET");
}
bool CPythonSkill::SSkillData::CanUseSkill() const
{
    return !HasAttribute(*this, "PASSIVE");
}

// A skill without WEAPON_LIMITATION accepts every weapon, whatever needWeaponFlags holds.
// Otherwise the sub type is the bit number: 2 needs the BOW bit, mask 4. The test against 32 comes
// first because a shift by 32 or more is undefined.
bool CPythonSkill::SSkillData::CanUseWeaponType(DWORD dwWeaponSubType) const
{
    if (!HasAttribute(*this, "WEAPON_LIMITATION"))
        return true;
    return dwWeaponSubType < 32 && (needWeaponFlags & (DWORD(1) << dwWeaponSubType)) != 0;
}

// True whenever the bow is among the allowed weapons, even if others are too. The look-up is
// dereferenced unchecked, so "BOW" must stay in the needed-weapon table.
bool CPythonSkill::SSkillData::IsNeedBow() const
{
    return HasAttribute(*this, "WEAPON_LIMITATION") && (needWeaponFlags & *skillnames::FindNeedWeapon("BOW")) != 0;
}

// Melee and charge skills use a fixed reach of 170, and the record's own range is ignored for
// them.
DWORD CPythonSkill::SSkillData::GetTargetRange() const
{
    if (HasAttribute(*this, "MELEE_ATTACK") || HasAttribute(*this, "CHARGE_ATTACK"))
        return 170;
    return DWORD(range);
}

// The grade's own motion applies only with the feature switch on and a grade inside the array; any
// other grade, negative ones included, falls back to the record's motion.
WORD CPythonSkill::SSkillData::GetSkillMotionIndex(int iGrade) const
{
    if (iGrade >= 0 && iGrade < SKILL_GRADE_COUNT && GameFeatureSwitches().isSkillEffectUpgradeEnable)
        return grades[iGrade].motionIndex;
    return motionIndex;
}

DWORD CPythonSkill::SSkillData::GetSkillCoolTime(float fLevel) const
{
    return Unsigned(Evaluate(*this, coolTimeFormula, fLevel));
}

DWORD CPythonSkill::SSkillData::GetTargetCount(float fLevel) const
{
    return Unsigned(Evaluate(*this, targetCountFormula, fLevel));
}

DWORD CPythonSkill::SSkillData::GetMotionLoopCount(float fLevel) const
{
    return Unsigned(Evaluate(*this, motionLoopCountFormula, fLevel));
}

// Signed, unlike the other formula values: a result of -5.5 gives -5 here, where Unsigned would
// give 0.
int CPythonSkill::SSkillData::GetNeedSP(float fLevel) const
{
    return Signed(Evaluate(*this, needSPFormula, fLevel));
}

DWORD CPythonSkill::SSkillData::GetSkillContinuationSP(float fLevel) const
{
    return Unsigned(Evaluate(*this, continuationSPFormula, fLevel));
}

DWORD CPythonSkill::SSkillData::GetDuration(float fLevel) const
{
    return Unsigned(Evaluate(*this, durationFormula, fLevel));
}

// Fills the description of one affect with its minimum and maximum at the given level. An index
// past the list gives an empty optional rather than an empty text.
std::optional<std::string> CPythonSkill::SSkillData::GetAffectDescription(float fLevel, size_t uAffectIndex) const
{
    if (uAffectIndex >= affects.size())
        return std::nullopt;
    const SAffectEntry& c_rEntry = affects[uAffectIndex];
    // Both are evaluated, even when empty: an empty maximum logs as a strange formula and shows 0.
    CPoly minPoly;
    CPoly maxPoly;
    // The sign is dropped, so a formula result of -15 is shown as 15. Both formulas use the
    // general variable table, not the minimum and maximum ones.
    double dMin = std::fabs(skillGetAffect(*this, minPoly, c_rEntry.minFormula, SKILL_VARIABLE_GENERAL, fLevel));
    double dMax = std::fabs(skillGetAffect(*this, maxPoly, c_rEntry.maxFormula, SKILL_VARIABLE_GENERAL, fLevel));

    // This path returns early because ReplaceRoundedValues does its own flooring.
    if (GetDefaultCodePage() == 1256)
        return ReplaceRoundedValues(c_rEntry.description, dMin, dMax);
    // One "%.0f" anywhere in the text cuts both values down, so 12.7 is passed on as 12. Without
    // one they keep their fractions for FormatAffectText.
    if (c_rEntry.description.find("%.0f") != std::string::npos)
    {
        dMin = std::floor(dMin);
        dMax = std::floor(dMax);
    }
    return FormatAffectText(c_rEntry.description, dMin, dMax);
}
