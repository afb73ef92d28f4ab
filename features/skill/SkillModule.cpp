// Module skill. Wrong arguments raise the bad-argument error; a skill index no record holds raises the function's
// missing-skill error. Without the skill object every index is missing.
#include "features/skill/SkillModule.h"

#include "characters/AbstractPlayer.h"
#include "features/skill/IconHandles.h"
#include "features/skill/PythonSkill.h"
#include "foundation/log/Debug.h"
#include "foundation/poly/Poly.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

#include <algorithm>
#include <array>
#include <string>

namespace
{
using SSkillData = CPythonSkill::SSkillData;

// The record of the index in argument 0; false with the error raised.
bool ReadSkill(PyObject* poArgs, const char* c_szMissing, SSkillData** ppData)
{
    // The argument is read as a signed int and cast to DWORD only for the lookup, so a negative
    // index such as -1 is looked up as 4294967295. The error message below still prints the signed
    // number the script passed.
    int iSkillIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSkillIndex))
    {
        // The error object's return value is dropped because this helper answers with a bool. What
        // counts is that the Python error is now set, which lets the caller return nullptr.
        Py_BadArgument();
        return false;
    }
    CPythonSkill* pSkill = CPythonSkill::InstancePtr();
    // The null test comes first, so the lookup is never called on an absent object. Both cases end
    // in the same missing-skill error.
    if (!pSkill || !pSkill->GetSkillData(DWORD(iSkillIndex), ppData))
    {
        // The index is the single value handed to the format, so a message passed down to here may
        // hold one %d and no other conversion.
        Py_BuildException(c_szMissing, iSkillIndex);
        return false;
    }
    return true;
}

// fn(record) for the functions of one skill index.
template <typename F>
PyObject* WithSkill(PyObject* poArgs, const char* c_szMissing, F fn)
{
    // fn runs only after the record was found, so it may use the record without a null test. It
    // must return a new reference, or nullptr with an error set, because its result goes straight
    // back to the interpreter.
    SSkillData* pData = nullptr;
    // ReadSkill has already raised the error. Returning anything but nullptr here would hand
    // Python a value while an exception is pending.
    if (!ReadSkill(poArgs, c_szMissing, &pData))
        return nullptr;
    return fn(*pData);
}

// fn(record, level) for the functions of a skill index and a level value.
template <typename F>
PyObject* WithSkillLevel(PyObject* poArgs, const char* c_szMissing, F fn)
{
    float fLevel = 0.0f;
    // The level is checked before the skill index, so a call with both a bad level and an unknown
    // skill reports the bad argument, not the missing skill.
    if (!PyTuple_GetFloat(poArgs, 1, &fLevel))
        return Py_BadArgument();
    // Capturing by reference is sound because WithSkill calls the lambda before it returns;
    // neither fn nor fLevel is used after this frame ends.
    return WithSkill(poArgs, c_szMissing, [&](SSkillData& r) { return fn(r, fLevel); });
}

// For counts, flags and signed values. DWORD results go through PyLong_FromUnsignedLong instead,
// since a long of 32 bits, as on Windows, would turn values from 2147483648 upward negative.
PyObject* Long(long lValue)
{
    return PyLong_FromLong(lValue);
}

// The one route by which this module turns record text into a Python string, so names,
// descriptions and file names are all converted alike.
PyObject* Text(const std::string& c_rText)
{
    return Py_BuildCodePageString(c_rText);
}

// Passes unless the named required skill is held with grade 0 or less and a level below the required one.
bool CheckRequirement(const SSkillData& c_rData)
{
    // Most of the tests here are early passes: no requirement, no skill object, no record of the
    // required name, no player or no slot for the skill. Only a required skill found in a slot can
    // make the check fail, in the last line.
    if (!c_rData.hasRequirement)
        return true;
    CPythonSkill* pSkill = CPythonSkill::InstancePtr();
    SSkillData* pRequired = nullptr;
    if (!pSkill || !pSkill->GetSkillDataByName(c_rData.requiredSkillName, &pRequired))
        return true;
    IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr();
    DWORD dwSlot = 0;
    // Grade and level are kept per slot, not per skill index, so the slot has to be found before
    // either can be asked for.
    if (!pPlayer || !pPlayer->FindSkillSlotIndexBySkillIndex(pRequired->skillIndex, &dwSlot))
        return true;
    // The level counts only while the grade is 0 or less. With a required level of 20, grade 0 at
    // level 17 fails and grade 0 at level 20 passes, while grade 1 passes at level 1, because a
    // higher grade outranks any level below it.
    return !(pPlayer->GetSkillGrade(dwSlot) <= 0 && pPlayer->GetSkillLevel(dwSlot) < c_rData.requiredSkillLevel);
}

// Stores the prefix that skillRegisterSkill puts in front of file names, so a script has to set it
// before registering the skills it applies to. Without the skill object the call changes nothing
// and still returns None.
PyObject* skillSetPathName(PyObject*, PyObject* poArgs)
{
    std::string strPath;
    if (!PyTuple_GetString(poArgs, 0, &strPath))
        return Py_BadArgument();
    if (CPythonSkill* pSkill = CPythonSkill::InstancePtr())
        pSkill->SetPathName(strPath);
    return Py_BuildNone();
}

PyObject* skillRegisterSkill(PyObject*, PyObject* poArgs)
{
    int iSkillIndex = 0;
    std::string strFileName;
    // The second argument is read only if the first one was an integer; either failure gives the
    // same bad-argument error.
    if (!PyTuple_GetInteger(poArgs, 0, &iSkillIndex) || !PyTuple_GetString(poArgs, 1, &strFileName))
        return Py_BadArgument();
    CPythonSkill* pSkill = CPythonSkill::InstancePtr();
    // Prefix and file name are joined without a separator, so the path name must bring its own.
    // The null test is needed here because the joined name is built before the object is checked,
    // and the error text uses it.
    const std::string strFullName = (pSkill ? pSkill->GetPathName() : std::string()) + strFileName;
    // A failed registration raises with the full joined name, which shows the script's author the
    // path that was really tried.
    if (!pSkill || !pSkill->RegisterSkill(DWORD(iSkillIndex), strFullName.c_str()))
        return Py_BuildException("skill.RegisterSkill - Failed to find skill data file : %d, %s", iSkillIndex,
                                 strFullName.c_str());
    return Py_BuildNone();
}

// Stands behind both LoadSkillData and ClearSkillData in the method table. Scripts may call them
// with any arguments and get None; no record is loaded or dropped.
PyObject* skillNothing(PyObject*, PyObject*)
{
    return Py_BuildNone();
}

PyObject* skillTEST(PyObject*, PyObject*)
{
    // Without the skill object no dump is written and the script still gets None.
    if (CPythonSkill* pSkill = CPythonSkill::InstancePtr())
        (pSkill->TEST)();
    return Py_BuildNone();
}

PyObject* skillGetSkillName(PyObject*, PyObject* poArgs)
{
    int iGrade = -1;
    // The grade is optional: with one argument it stays -1, which selects the record's own name. A
    // second argument that is present but not an integer is an error, not a fallback.
    if (PyTuple_Size(poArgs) > 1 && !PyTuple_GetInteger(poArgs, 1, &iGrade))
        return Py_BadArgument();
    // Grades 0 to 2 give the name of that grade. Any other number, such as -1 or 3, gives the
    // record's general name instead of an error, so the fourth element of the grades array is
    // never read here.
    return WithSkill(poArgs, "skill.GetSkillName - Failed to find skill by %d",
                     [iGrade](SSkillData& r)
                     { return Text(iGrade >= 0 && iGrade <= 2 ? r.grades[iGrade].name : r.name); });
}

PyObject* skillGetSkillDescription(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetSkillDescription - Failed to find skill by %d",
                     [](SSkillData& r) { return Text(r.description); });
}

PyObject* skillGetSkillType(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetSkillType - Failed to find skill by %d",
                     [](SSkillData& r) { return Long(r.type); });
}

PyObject* skillGetSkillConditionDescriptionCount(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetSkillConditionDescriptionCount - Failed to find skill by %d",
                     [](SSkillData& r) { return Long(long(r.conditions.size())); });
}

// An index outside the list gives None, not an error, so scripts can tell a missing line from an
// empty text. Only an unknown skill or a wrong argument raises.
PyObject* skillGetSkillConditionDescription(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 1, &iIndex))
        return Py_BadArgument();
    return WithSkill(poArgs, "skill.GetSkillConditionDescription() - Failed to find skill by %d",
                     [iIndex](SSkillData& r)
                     {
                         // The sign is tested before the cast to size_t, where a negative index
                         // would become a huge positive one.
                         if (iIndex < 0 || size_t(iIndex) >= r.conditions.size())
                             return Py_BuildNone();
                         return Text(r.conditions[size_t(iIndex)]);
                     });
}

// Counts the affects list, whose entries carry separate minimum and maximum formulas. The
// newAffects list has its own count and getter, and an index into one means nothing in the other.
PyObject* skillGetSkillAffectDescriptionCount(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetSkillAffectDescriptionCount - Failed to find skill by %d",
                     [](SSkillData& r) { return Long(long(r.affects.size())); });
}

PyObject* skillGetSkillAffectDescription(PyObject*, PyObject* poArgs)
{
    int iAffect = 0;
    float fLevel = 0.0f;
    if (!PyTuple_GetInteger(poArgs, 1, &iAffect) || !PyTuple_GetFloat(poArgs, 2, &fLevel))
        return Py_BadArgument();
    return WithSkill(poArgs, "skill.GetSkillAffectDescription - Failed to find skill by %d",
                     [&](SSkillData& r)
                     {
                         // A negative index is caught here, before the cast to size_t; one past
                         // the end is left to GetAffectDescription, which answers with nothing.
                         // Both reach the script as None.
                         const auto text = iAffect < 0 ? std::nullopt : r.GetAffectDescription(fLevel, size_t(iAffect));
                         return text ? Text(*text) : Py_BuildNone();
                     });
}

PyObject* skillGetSkillCoolTime(PyObject*, PyObject* poArgs)
{
    // The level is the script's second argument and goes into the formula unchanged; no bound by
    // the skill's maximum level is applied here. The same holds for the other level getters below.
    return WithSkillLevel(poArgs, "skill.GetSkillCoolTime - Failed to find skill by %d",
                          [](SSkillData& r, float f) { return PyLong_FromUnsignedLong(r.GetSkillCoolTime(f)); });
}

PyObject* skillGetSkillNeedSP(PyObject*, PyObject* poArgs)
{
    // The only level getter here with a signed result, which is why it uses Long and not the
    // unsigned conversion.
    return WithSkillLevel(poArgs, "skill.GetSkillNeedSP Failed to find skill by %d",
                          [](SSkillData& r, float f) { return Long(r.GetNeedSP(f)); });
}

PyObject* skillGetSkillContinuationSP(PyObject*, PyObject* poArgs)
{
    return WithSkillLevel(poArgs, "skill.GetSkillContinuationSP - Failed to find skill by %d",
                          [](SSkillData& r, float f) { return PyLong_FromUnsignedLong(r.GetSkillContinuationSP(f)); });
}

PyObject* skillGetDuration(PyObject*, PyObject* poArgs)
{
    return WithSkillLevel(poArgs, "skill.GetDuration - Failed to find skill by %d",
                          [](SSkillData& r, float f) { return PyLong_FromUnsignedLong(r.GetDuration(f)); });
}

PyObject* skillGetSkillMaxLevel(PyObject*, PyObject* poArgs)
{
    // The struct starts this value at 20, so a record whose loader sets no maximum reports 20.
    return WithSkill(poArgs, "skill.GetSkillMaxLevel - Failed to find skill by %d",
                     [](SSkillData& r) { return Long(r.maxLevel); });
}

PyObject* skillGetSkillLevelUpPoint(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetSkillLevelUpPoint - Failed to find skill by %d",
                     [](SSkillData& r) { return Long(r.levelUpPoint); });
}

PyObject* skillGetSkillLevelLimit(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetSkillLevelLimit - Failed to find skill by %d",
                     [](SSkillData& r) { return Long(r.levelLimit); });
}

PyObject* skillIsSkillRequirement(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.IsSkillRequirement - Failed to find skill by %d",
                     [](SSkillData& r)
                     {
                         // The lookup by name is made only for records that have a requirement, so
                         // the others answer 0 without logging an error.
                         if (!r.hasRequirement)
                             return Long(0);
                         SSkillData* pRequired = nullptr;
                         // Instance() can be used without a null test because WithSkill runs this
                         // lambda only after it found the record through an existing skill object.
                         if (!CPythonSkill::Instance().GetSkillDataByName(r.requiredSkillName, &pRequired))
                         {
                             // A requirement that names no known record is logged with both names
                             // so the data can be corrected. The script just gets 0, and the log
                             // line comes again with each call.
                             TraceError("skill.IsSkillRequirement - Failed to find skill : [%d/%s] can't find [%s]\n",
                                        int(r.skillIndex), r.name.c_str(), r.requiredSkillName.c_str());
                             return Long(0);
                         }
                         IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr();
                         DWORD dwSlot = 0;
                         const bool bHeld =
                             pPlayer && pPlayer->FindSkillSlotIndexBySkillIndex(pRequired->skillIndex, &dwSlot);
                         // The answer is the stored hasRequirement value and not a plain 1, so
                         // scripts should test it for nonzero. It is given only when the player
                         // has a slot for the required skill.
                         return bHeld ? PyLong_FromUnsignedLong(r.hasRequirement) : Long(0);
                     });
}

PyObject* skillGetSkillRequirementData(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetSkillRequirementData - Failed to find skill by %d",
                     [](SSkillData& r)
                     {
                         SSkillData* pRequired = nullptr;
                         // The pair keeps its shape when the required skill is unknown, so a
                         // script can always unpack two values. The N in the format takes over the
                         // new string's reference; O would add another one and leak the string.
                         if (!CPythonSkill::Instance().GetSkillDataByName(r.requiredSkillName, &pRequired))
                             return Py_BuildValue("(Ni)", Text(""), 0);
                         // The required skill's own step size is used, not that of the skill asked
                         // about. A step of 0 is replaced by 1 to keep the division below from
                         // dividing by zero.
                         const int iStep = pRequired->levelUpPoint ? pRequired->levelUpPoint : 1;
                         // Turns the required level into a number of level-up steps, rounded up. A
                         // required level of 17 with 5 points per step gives (17 + 4) / 5 = 4; a
                         // level of 15 gives 19 / 5 = 3.
                         return Py_BuildValue("(Ni)", Text(r.requiredSkillName),
                                              (r.requiredSkillLevel + iStep - 1) / iStep);
                     });
}

PyObject* skillGetSkillRequireStatCount(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetSkillRequireStatCount - Failed to find skill by %d",
                     [](SSkillData& r) { return Long(long(r.requireStats.size())); });
}

PyObject* skillGetSkillRequireStatData(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 1, &iIndex))
        return Py_BadArgument();
    return WithSkill(poArgs, "skill.GetSkillRequireStatData - Failed to find skill by %d",
                     [iIndex](SSkillData& r)
                     {
                         // An index out of range gives (0, 0), so callers should take the valid
                         // range from GetSkillRequireStatCount.
                         if (iIndex < 0 || size_t(iIndex) >= r.requireStats.size())
                             return Py_BuildValue("(ii)", 0, 0);
                         const CPythonSkill::SRequireStat& c_rStat = r.requireStats[size_t(iIndex)];
                         return Py_BuildValue("(ii)", int(c_rStat.pointType), int(c_rStat.minValue));
                     });
}

PyObject* skillGetNeedCharacterLevel(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetNeedCharacterLevel - Failed to find skill by %d",
                     [](SSkillData& r)
                     {
                         // The first stat entry of point type 1 decides; later ones of the same
                         // type are ignored. A record with no such entry answers 0, which reads as
                         // no level needed.
                         for (const CPythonSkill::SRequireStat& c_rStat : r.requireStats)
                             if (c_rStat.pointType == 1)
                                 return Long(c_rStat.minValue);
                         return Long(0);
                     });
}

PyObject* skillCanLevelUpSkill(PyObject*, PyObject* poArgs)
{
    int iLevel = 0;
    if (!PyTuple_GetInteger(poArgs, 1, &iLevel))
        return Py_BadArgument();
    return WithSkill(poArgs, "skill.CanLevelUpSkill - Failed to find skill by %d",
                     [iLevel](SSkillData& r)
                     {
                         // The cheap tests come first and each ends the check with 0. A maximum of
                         // 20 allows levels up to 19 to rise and refuses level 20 itself.
                         if (iLevel >= r.maxLevel || !CheckRequirement(r))
                             return Long(0);
                         IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr();
                         // All stat entries must be met. Without a player each stat counts as 0,
                         // so any entry with a minimum above 0 refuses, while an entry with
                         // minimum 0 still passes.
                         for (const CPythonSkill::SRequireStat& c_rStat : r.requireStats)
                             if ((pPlayer ? pPlayer->GetStatus(c_rStat.pointType) : 0) < c_rStat.minValue)
                                 return Long(0);
                         // The flag overrides everything before it: a skill whose attribute bit 18
                         // (0x40000) is set answers 0 even when level, requirement and stats would
                         // allow the rise.
                         const bool bCannot = (r.attributeFlags & (DWORD(1) << 18)) != 0; // CANNOT_LEVEL_UP
                         return Long(bCannot ? 0 : 1);
                     });
}

// Gives scripts the required-skill part of skillCanLevelUpSkill on its own, without its tests of
// maximum level, stats and attribute flag.
PyObject* skillCheckRequirementSueccess(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.CheckRequirementSueccess - Failed to find skill by %d",
                     [](SSkillData& r) { return Long(CheckRequirement(r) ? 1 : 0); });
}

// Answers 1 for every skill that has a record; the record's content plays no part. An unknown
// index still raises.
PyObject* skillIsLevelUpSkill(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.IsLevelUpSkill - Failed to find skill by %d", [](SSkillData&) { return Long(1); });
}

// The property is a template argument, so the lambda captures nothing and each wrapper below fixes
// its member at compile time. Only const members that take no argument and return bool fit;
// CanUseWeaponType, which takes a weapon type, would not.
template <bool (SSkillData::*Property)() const>
PyObject* PropertyCall(PyObject* poArgs, const char* c_szMissing)
{
    return WithSkill(poArgs, c_szMissing, [](SSkillData& r) { return Long((r.*Property)() ? 1 : 0); });
}

PyObject* skillIsToggleSkill(PyObject*, PyObject* poArgs)
{
    return PropertyCall<&SSkillData::IsToggleSkill>(poArgs, "skill.IsToggleSkill - Failed to find skill by %d");
}

PyObject* skillIsUseHPSkill(PyObject*, PyObject* poArgs)
{
    return PropertyCall<&SSkillData::IsUseHPSkill>(poArgs, "skill.IsUseHPSkill - Failed to find skill by %d");
}

PyObject* skillIsStandingSkill(PyObject*, PyObject* poArgs)
{
    return PropertyCall<&SSkillData::IsStandingSkill>(poArgs, "skill.IsStandingSkill - Failed to find skill by %d");
}

PyObject* skillCanUseSkill(PyObject*, PyObject* poArgs)
{
    return PropertyCall<&SSkillData::CanUseSkill>(poArgs, "skill.CanUseSkill - Failed to find skill by %d");
}

// The record of argument 0 without an error when it is missing (the icon getters answer empty instead).
bool FindSkill(PyObject* poArgs, SSkillData** ppData, bool* pbBadArgument)
{
    // A false result has two meanings, so callers must look at the bad-argument flag before they
    // use it. The flag is written first and on every path; no error is raised here.
    int iSkillIndex = 0;
    *pbBadArgument = !PyTuple_GetInteger(poArgs, 0, &iSkillIndex);
    CPythonSkill* pSkill = CPythonSkill::InstancePtr();
    return !*pbBadArgument && pSkill && pSkill->GetSkillData(DWORD(iSkillIndex), ppData);
}

int ClampGrade(int iGrade)
{
    // Maps any integer to a grade from 0 to 2: -1 becomes 0 and 3 becomes 2. This keeps the array
    // index in range and leaves the fourth grade entry unused by the icon getters.
    return std::clamp(iGrade, 0, 2);
}

PyObject* skillGetIconName(PyObject*, PyObject* poArgs)
{
    SSkillData* pData = nullptr;
    bool bBad = false;
    const bool bFound = FindSkill(poArgs, &pData, &bBad);
    if (bBad)
        return Py_BadArgument();
    // pData is read only when the record was found; otherwise it may still be null.
    return Text(bFound ? pData->iconFileName : std::string());
}

PyObject* skillGetIconImage(PyObject*, PyObject* poArgs)
{
    SSkillData* pData = nullptr;
    bool bBad = false;
    const bool bFound = FindSkill(poArgs, &pData, &bBad);
    if (bBad)
        return Py_BadArgument();
    // A missing skill gives handle 0 in place of an error.
    return PyLong_FromUnsignedLong(bFound ? GetIconImageHandle(pData->iconImage) : 0);
}

PyObject* skillGetIconImageNew(PyObject*, PyObject* poArgs)
{
    int iGrade = 0;
    SSkillData* pData = nullptr;
    bool bBad = false;
    const bool bFound = FindSkill(poArgs, &pData, &bBad);
    // The grade is checked before the found flag is used, so a wrong grade raises even for a skill
    // without a record.
    if (bBad || !PyTuple_GetInteger(poArgs, 1, &iGrade))
        return Py_BadArgument();
    return PyLong_FromUnsignedLong(bFound ? GetIconImageHandle(pData->grades[ClampGrade(iGrade)].iconImage) : 0);
}

// Unlike the image getters above, the two instance getters raise for an unknown skill, because
// they go through WithSkill and not FindSkill.
PyObject* skillGetIconInstance(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetIconInstance - Failed to find skill by %d",
                     [](SSkillData& r) { return PyLong_FromUnsignedLong(NewIconInstanceHandle(r.iconImage)); });
}

PyObject* skillGetIconInstanceNew(PyObject*, PyObject* poArgs)
{
    int iGrade = 0;
    if (!PyTuple_GetInteger(poArgs, 1, &iGrade))
        return Py_BadArgument();
    return WithSkill(poArgs, "skill.GetIconInstanceNew - Failed to find skill by %d",
                     [iGrade](SSkillData& r) {
                         // The grade is clamped as in skillGetIconImageNew, so both pick the same
                         // picture for the same grade argument.
                         return PyLong_FromUnsignedLong(NewIconInstanceHandle(r.grades[ClampGrade(iGrade)].iconImage));
                     });
}

PyObject* skillGetGradeData(PyObject*, PyObject* poArgs)
{
    int iGrade = 0;
    if (!PyTuple_GetInteger(poArgs, 1, &iGrade))
        return Py_BadArgument();
    return WithSkill(poArgs, "skill.GetGradeData - Failed to find skill by %d",
                     [iGrade](SSkillData& r)
                     {
                         // Here a grade outside 0 to 2 raises instead of being clamped, unlike in
                         // the icon getters. The value returned for a valid grade is its motion
                         // index.
                         if (iGrade < 0 || iGrade > 2)
                             return Py_BuildException("Strange grade index [%d]", iGrade);
                         return Long(r.grades[size_t(iGrade)].motionIndex);
                     });
}

PyObject* skillGetNewAffectDataCount(PyObject*, PyObject* poArgs)
{
    return WithSkill(poArgs, "skill.GetNewAffectDataCount - Failed to find skill by %d",
                     [](SSkillData& r) { return Long(long(r.newAffects.size())); });
}

PyObject* skillGetNewAffectData(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    float fLevel = 0.0f;
    if (!PyTuple_GetInteger(poArgs, 1, &iIndex) || !PyTuple_GetFloat(poArgs, 2, &fLevel))
        return Py_BadArgument();
    return WithSkill(poArgs, "skill.GetNewAffectData - Failed to find skill by %d",
                     [&](SSkillData& r)
                     {
                         // An index out of range raises here, whereas
                         // skillGetSkillAffectDescription answers None for one, so scripts must
                         // stay below GetNewAffectDataCount.
                         if (iIndex < 0 || size_t(iIndex) >= r.newAffects.size())
                             return Py_BuildException(" skill.GetNewAffectData - Strange AffectIndex %d", iIndex);
                         const CPythonSkill::SNewAffectEntry& c_rEntry = r.newAffects[size_t(iIndex)];
                         // An entry has one formula for both ends of its range, so it is evaluated
                         // twice. Each pass has its own evaluator because the random setting
                         // differs: 1 goes with the minimum variable table and 2 with the maximum
                         // one. The setting must be made before skillGetAffect, which evaluates at
                         // once.
                         CPoly minPoly;
                         minPoly.SetRandom(1);
                         CPoly maxPoly;
                         maxPoly.SetRandom(2);
                         const float fMin =
                             skillGetAffect(r, minPoly, c_rEntry.formula, SKILL_VARIABLE_MINIMUM, fLevel);
                         const float fMax =
                             skillGetAffect(r, maxPoly, c_rEntry.formula, SKILL_VARIABLE_MAXIMUM, fLevel);
                         // The script gets the raw description and both numbers and does the
                         // formatting itself, in contrast to GetAffectDescription, which returns
                         // finished text.
                         return Py_BuildValue("(Nff)", Text(c_rEntry.description), fMin, fMax);
                     });
}

// Python keeps pointers into this table, so it must live as long as the module; static storage
// sees to that. METH_VARARGS delivers the arguments as one tuple, which the argument readers above
// rely on, and the entry of nulls marks the end.
PyMethodDef s_skillModuleMethods[] = {
    {"SetPathName", skillSetPathName, METH_VARARGS, nullptr},
    {"RegisterSkill", skillRegisterSkill, METH_VARARGS, nullptr},
    {"LoadSkillData", skillNothing, METH_VARARGS, nullptr},
    {"ClearSkillData", skillNothing, METH_VARARGS, nullptr},
    {"TEST", skillTEST, METH_VARARGS, nullptr},
    {"GetSkillName", skillGetSkillName, METH_VARARGS, nullptr},
    {"GetSkillDescription", skillGetSkillDescription, METH_VARARGS, nullptr},
    {"GetSkillType", skillGetSkillType, METH_VARARGS, nullptr},
    {"GetSkillConditionDescriptionCount", skillGetSkillConditionDescriptionCount, METH_VARARGS, nullptr},
    {"GetSkillConditionDescription", skillGetSkillConditionDescription, METH_VARARGS, nullptr},
    {"GetSkillAffectDescriptionCount", skillGetSkillAffectDescriptionCount, METH_VARARGS, nullptr},
    {"GetSkillAffectDescription", skillGetSkillAffectDescription, METH_VARARGS, nullptr},
    {"GetSkillCoolTime", skillGetSkillCoolTime, METH_VARARGS, nullptr},
    {"GetSkillNeedSP", skillGetSkillNeedSP, METH_VARARGS, nullptr},
    {"GetSkillContinuationSP", skillGetSkillContinuationSP, METH_VARARGS, nullptr},
    {"GetDuration", skillGetDuration, METH_VARARGS, nullptr},
    {"GetSkillMaxLevel", skillGetSkillMaxLevel, METH_VARARGS, nullptr},
    {"GetSkillLevelUpPoint", skillGetSkillLevelUpPoint, METH_VARARGS, nullptr},
    {"GetSkillLevelLimit", skillGetSkillLevelLimit, METH_VARARGS, nullptr},
    {"IsSkillRequirement", skillIsSkillRequirement, METH_VARARGS, nullptr},
    {"GetSkillRequirementData", skillGetSkillRequirementData, METH_VARARGS, nullptr},
    {"GetSkillRequireStatCount", skillGetSkillRequireStatCount, METH_VARARGS, nullptr},
    {"GetSkillRequireStatData", skillGetSkillRequireStatData, METH_VARARGS, nullptr},
    {"GetNeedCharacterLevel", skillGetNeedCharacterLevel, METH_VARARGS, nullptr},
    {"CanLevelUpSkill", skillCanLevelUpSkill, METH_VARARGS, nullptr},
    {"CheckRequirementSueccess", skillCheckRequirementSueccess, METH_VARARGS, nullptr},
    {"IsLevelUpSkill", skillIsLevelUpSkill, METH_VARARGS, nullptr},
    {"IsToggleSkill", skillIsToggleSkill, METH_VARARGS, nullptr},
    {"IsUseHPSkill", skillIsUseHPSkill, METH_VARARGS, nullptr},
    {"IsStandingSkill", skillIsStandingSkill, METH_VARARGS, nullptr},
    {"CanUseSkill", skillCanUseSkill, METH_VARARGS, nullptr},
    {"GetIconName", skillGetIconName, METH_VARARGS, nullptr},
    {"GetIconImage", skillGetIconImage, METH_VARARGS, nullptr},
    {"GetIconImageNew", skillGetIconImageNew, METH_VARARGS, nullptr},
    {"GetIconInstance", skillGetIconInstance, METH_VARARGS, nullptr},
    {"GetIconInstanceNew", skillGetIconInstanceNew, METH_VARARGS, nullptr},
    {"DeleteIconInstance", DeleteIconInstance, METH_VARARGS, nullptr},
    {"GetGradeData", skillGetGradeData, METH_VARARGS, nullptr},
    {"GetNewAffectDataCount", skillGetNewAffectDataCount, METH_VARARGS, nullptr},
    {"GetNewAffectData", skillGetNewAffectData, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The last four values are written out because they belong to the scripts. SKILL_GRADE_COUNT is 3
// here, matching the grades 0 to 2 accepted above, while the C++ enum of that name is 4;
// SKILL_GRADE_STEP_COUNT is 20 against 3. Putting the enum names in their place would change what
// scripts see. The array size must grow with each new entry.
constexpr std::array<SPythonIntConstant, 10> c_aSkillModuleConstants = {{
    {"SKILL_TYPE_NONE", CPythonSkill::SKILL_TYPE_NONE},
    {"SKILL_TYPE_ACTIVE", CPythonSkill::SKILL_TYPE_ACTIVE},
    {"SKILL_TYPE_SUPPORT", CPythonSkill::SKILL_TYPE_SUPPORT},
    {"SKILL_TYPE_GUILD", CPythonSkill::SKILL_TYPE_GUILD},
    {"SKILL_TYPE_HORSE", CPythonSkill::SKILL_TYPE_HORSE},
    {"SKILL_TYPE_MAX_NUM", CPythonSkill::SKILL_TYPE_MAX_NUM},
    {"SKILL_GRADE_COUNT", 3},
    {"SKILL_GRADE_STEP_COUNT", 20},
    {"SKILL_GRADEGAP", 25},
    {"SKILL_EFFECT_COUNT", 4},
}};
} // namespace

// Needs no skill object to exist yet, since the functions look it up on each call. The result is
// that of the registration.
bool initskill()
{
    return python::RegisterModule({"skill", s_skillModuleMethods, c_aSkillModuleConstants});
}
