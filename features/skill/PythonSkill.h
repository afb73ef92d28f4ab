#pragma once
// The skill records, by skill index: read from "SkillDesc.txt" and "SkillTable.txt" of the locale folder, and from
// per-skill files the scripts register one by one.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CGraphicImage;

class CPythonSkill : public CSingleton<CPythonSkill>
{
public:
    enum
    {
        SKILL_TYPE_NONE,
        SKILL_TYPE_ACTIVE,
        SKILL_TYPE_SUPPORT,
        SKILL_TYPE_GUILD,
        SKILL_TYPE_HORSE,
        SKILL_TYPE_MAX_NUM,
    };
    enum
    {
        SKILL_GRADE_COUNT = 4,
        SKILL_GRADE_STEP_COUNT = 3,
    };

    struct SAffectEntry
    {
        std::string description; // a print format of two floating values, minimum then maximum
        std::string minFormula;
        std::string maxFormula;
    };
    struct SNewAffectEntry
    {
        std::string description;
        std::string formula;
    };
    struct SRequireStat
    {
        BYTE pointType = 0;
        BYTE minValue = 0;
    };
    struct SGradeEntry
    {
        std::string name;
        CGraphicImage* iconImage = nullptr;
        WORD motionIndex = 0;
    };

    struct SSkillData
    {
        BYTE type = SKILL_TYPE_ACTIVE;
        DWORD skillIndex = 0;
        BYTE maxLevel = 20;
        BYTE levelUpPoint = 1;
        BYTE levelLimit = 0;
        BOOL noMotion = FALSE;
        std::string name;
        std::string iconFileName;
        std::string description;
        std::vector<std::string> conditions;
        std::vector<SAffectEntry> affects;
        std::vector<SNewAffectEntry> newAffects;
        std::vector<SRequireStat> requireStats;
        std::string coolTimeFormula;
        std::string targetCountFormula;
        std::string motionLoopCountFormula;
        std::string needSPFormula;
        std::string continuationSPFormula;
        std::string durationFormula;
        DWORD attributeFlags = 0;
        DWORD needWeaponFlags = 0;
        int range = 0;
        WORD motionIndex = 0;
        WORD motionIndexForMe = 0;
        DWORD hasRequirement = 0;
        std::string requiredSkillName;
        BYTE requiredSkillLevel = 0;
        std::array<SGradeEntry, SKILL_GRADE_COUNT> grades{};
        CGraphicImage* iconImage = nullptr;

        bool IsNeedTarget() const;
        bool IsToggleSkill() const;
        bool IsUseHPSkill() const;
        bool CanChangeDirection() const;
        bool IsStandingSkill() const;
        bool IsOnlyForAlliance() const;
        bool CanUseForMe() const;
        bool IsNeedCorpse() const;
        bool IsFanRange() const;
        bool CanUseIfNotEnough() const;
        bool IsNeedEmptyBottle() const;
        bool IsNeedPoisonBottle() const;
        bool IsAttackSkill() const;
        bool IsTimeIncreaseSkill() const;
        bool IsChargeSkill() const;
        bool IsOnlyForGuildWar() const;
        bool IsMovingSkill() const;
        bool IsHorseSkill() const;
        bool IsCircleRange() const;
        bool IsAutoSearchTarget() const;
        bool CanUseSkill() const;
        bool CanUseWeaponType(DWORD dwWeaponSubType) const;
        bool IsNeedBow() const;
        DWORD GetTargetRange() const;
        // The grade's motion with the skill-effect upgrade switch on, else motionIndex.
        WORD GetSkillMotionIndex(int iGrade = -1) const;

        // The formulas at a level value (the skill level or power the caller works with); empty gives 0.
        DWORD GetSkillCoolTime(float fLevel) const;
        DWORD GetTargetCount(float fLevel) const;
        DWORD GetMotionLoopCount(float fLevel) const;
        int GetNeedSP(float fLevel) const;
        DWORD GetSkillContinuationSP(float fLevel) const;
        DWORD GetDuration(float fLevel) const;

        // The affect line's text with its minimum and maximum; nothing for an index out of range.
        std::optional<std::string> GetAffectDescription(float fLevel, size_t uAffectIndex) const;
    };

    CPythonSkill() = default;
    ~CPythonSkill() override = default;

    bool RegisterSkillDesc(const char* c_szFileName);
    bool RegisterSkillTable(const char* c_szFileName);
    bool RegisterSkill(DWORD dwSkillIndex, const char* c_szFileName);
    // The two tables on their bytes (tests and fuzzing).
    bool ReadSkillDesc(std::span<const BYTE> data);
    void ReadSkillTable(const char* c_szFileName, std::span<const BYTE> data);
    void Destroy();

    bool GetSkillData(DWORD dwSkillIndex, SSkillData** ppSkillData);
    bool GetSkillDataByName(std::string_view name, SSkillData** ppSkillData);
    const std::map<DWORD, SSkillData>& GetSkillDataMap() const { return m_SkillDataMap; }

    void SetPathName(std::string_view pathName) { m_strPathName = pathName; }
    const std::string& GetPathName() const { return m_strPathName; }

    // Writes "test.txt": one line per record. The name is in parentheses so a test framework's TEST macro leaves it be.
    void(TEST)() const;
    // The line of a record in the test dump, without its line end.
    static std::string TestLine(const SSkillData& c_rData);

    // Items separated by runs of "|"; a quoted item runs to the next quote.
    static void SplitFieldList(std::string_view text, std::vector<std::string>* pList);

private:
    void LoadGradeIcons(SSkillData* pData, const std::string& c_rFolder, const std::string& c_rBaseName);
    void LoadSingleIcon(SSkillData* pData, const std::string& c_rFolder, const std::string& c_rBaseName);

    std::map<DWORD, SSkillData> m_SkillDataMap;
    std::string m_strPathName;
};

class CPoly;

enum ESkillVariableTable
{
    SKILL_VARIABLE_GENERAL,
    SKILL_VARIABLE_MINIMUM,
    SKILL_VARIABLE_MAXIMUM,
};

// Sets the formula on the evaluator, binds its variables (the level value, then the local player's points through
// the table of the kind) and evaluates; a formula that does not parse (an empty one included) logs and gives 0.
float skillGetAffect(const CPythonSkill::SSkillData& c_rData, CPoly& rPoly, std::string_view formula, int iTableKind,
                     float fLevel);

// Every occurrence of search in the text replaced, scanning on behind each match.
void ReplaceAllInString(std::string* pText, std::string_view search, std::string_view replacement);
