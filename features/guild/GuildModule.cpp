// Module guild. A missing or wrong argument answers None with no error pending; without the guild the readers answer
// as for an empty one.
#include "features/guild/GuildModule.h"

#include "characters/AbstractPlayer.h"
#include "features/guild/PythonGuild.h"
#include "foundation/guildmark/GuildMarkImage.h"
#include "foundation/guildmark/GuildMarkManager.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

#include <array>
#include <cstring>
#include <map>
#include <string>

namespace
{
using SGuildMemberData = CPythonGuild::SGuildMemberData;
using SGuildGradeData = CPythonGuild::SGuildGradeData;

// Stands in for a guild name with no entry, for a master who is not in the member list and for
// both texts of a board comment out of range. An enemy slot without a name answers an empty string
// instead.
constexpr const char* c_szNoname = "Noname";
// From this level on guildGetGuildExperience answers (0, 0) and no longer asks for the next
// requirement.
constexpr int c_iMaxGuildLevel = 20;

// Skill number -> slot in the guild skill levels, filled by the scripts; emptied by guild.Destroy.
std::map<int, int>& SkillIndexMap()
{
    // Built on the first call and kept until the program ends, so it needs no set-up before the
    // scripts use it.
    static std::map<int, int> s_map;
    return s_map;
}

// Null while no guild object exists, so callers test it first. The pointer is const: the readers
// cannot change the guild, and guildDestroy fetches its own writable one.
const CPythonGuild* Guild()
{
    return CPythonGuild::InstancePtr();
}

// Without the guild the readers see empty records.
const CPythonGuild::SGuildInfo& Info()
{
    // Static because the function returns a reference, which has to outlive the call.
    static const CPythonGuild::SGuildInfo s_kEmpty{};
    return Guild() ? Guild()->GetGuildInfo() : s_kEmpty;
}

const CPythonGuild::SGuildSkillData& SkillData()
{
    // Despite its name, GetGuildSkillDataPtr yields the record itself and not a pointer, so both
    // branches give the same type.
    static const CPythonGuild::SGuildSkillData s_kEmpty{};
    return Guild() ? Guild()->GetGuildSkillDataPtr() : s_kEmpty;
}

// Turns the guild's bool and out pointer into one pointer, null for a missing guild or a position
// past the end. It points into the guild's member vector, so use it before the list changes and do
// not store it.
const SGuildMemberData* MemberAt(DWORD dwPosition)
{
    const SGuildMemberData* pData = nullptr;
    if (!Guild() || !Guild()->GetMemberDataByIndex(dwPosition, &pData))
        return nullptr;
    return pData;
}

// On failure the string is left as it was, so each caller sets its own fallback.
bool GuildName(DWORD dwGuildID, std::string* pstrName)
{
    return Guild() && Guild()->GetGuildName(dwGuildID, pstrName);
}

// A script position: a negative one is out of range like one past the end.
bool GetPosition(PyObject* poArgs, DWORD* pdwPosition)
{
    // Read as signed first, so a negative can be told apart. For example -1 leaves as 4294967295,
    // which the size checks of the callers turn down, while 0 and up pass unchanged.
    int iPosition = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPosition))
        return false;
    *pdwPosition = iPosition < 0 ? DWORD(-1) : DWORD(iPosition);
    return true;
}

// Null for a missing guild, a negative number, a number above 255 or a grade that was not set. The
// callers need just this one test.
const SGuildGradeData* FindGrade(int iGrade)
{
    const SGuildGradeData* pGrade = nullptr;
    if (!Guild() || iGrade < 0 || !Guild()->GetGradeDataPtr(DWORD(iGrade), &pGrade))
        return nullptr;
    return pGrade;
}

PyObject* guildIsGuildEnable(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromLong(Guild() && Guild()->IsGuildEnable() ? 1 : 0);
}

PyObject* guildGuildIDToMarkID(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwGuildID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwGuildID))
        return Py_BuildNone();
    const CGuildMarkManager* pManager = CGuildMarkManager::InstancePtr();
    // A missing manager gives the same invalid id as a guild without a mark, so one test below
    // covers both.
    const DWORD dwMarkID = pManager ? pManager->GetMarkIDByGuildID(dwGuildID) : CGuildMarkManager::INVALID_MARK_ID;
    // The invalid id goes out as -1, so scripts can test for it without knowing the constant.
    if (dwMarkID == CGuildMarkManager::INVALID_MARK_ID)
        return PyLong_FromLong(-1);
    return PyLong_FromUnsignedLong(dwMarkID);
}

// A mark id counts through the pages: the quotient by MARK_TOTAL_COUNT is the page, and the
// remainder, from guildGetMarkIndexByMarkID, is the place in it. An id equal to MARK_TOTAL_COUNT
// is therefore page 1, index 0.
PyObject* guildGetMarkImageFilenameByMarkID(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwMarkID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwMarkID))
        return Py_BuildNone();
    std::string strFileName;
    const CGuildMarkManager* pManager = CGuildMarkManager::InstancePtr();
    // The name is cleared on failure, so nothing a failed call left in it reaches the script.
    if (!pManager || !pManager->GetPageFileName(dwMarkID / CGuildMarkImage::MARK_TOTAL_COUNT, strFileName))
        strFileName.clear();
    return Py_BuildCodePageString(strFileName);
}

// Plain arithmetic that needs neither the guild nor the mark manager. It does not check that the
// mark exists.
PyObject* guildGetMarkIndexByMarkID(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwMarkID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwMarkID))
        return Py_BuildNone();
    return PyLong_FromUnsignedLong(dwMarkID % CGuildMarkImage::MARK_TOTAL_COUNT);
}

PyObject* guildGetGuildID(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromUnsignedLong(Info().dwGuildID);
}

PyObject* guildHasGuildLand(PyObject* poSelf, PyObject* poArgs)
{
    // The stored number goes out unchanged, not folded to 0 or 1.
    return PyLong_FromUnsignedLong(Info().dwHasLand);
}

// Two uses in one call: with a guild id it looks the name up among the registered ones, and
// without a usable argument it answers the player's own guild. That is why a failed read does not
// answer None here.
PyObject* guildGetGuildName(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwGuildID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwGuildID))
    {
        // The own guild's name; the receiver may fill every byte of the field.
        const CPythonGuild::SGuildInfo& c_rkInfo = Info();
        // The length is bounded by the field's size, so a name without a terminator is not read
        // past the array.
        return Py_BuildCodePageString(
            std::string_view(c_rkInfo.szGuildName, strnlen(c_rkInfo.szGuildName, sizeof(c_rkInfo.szGuildName))));
    }
    std::string strName;
    if (!GuildName(dwGuildID, &strName))
        strName = c_szNoname;
    return Py_BuildCodePageString(strName);
}

// Goes from the master's player id in the guild record to the member list. Until that member is
// registered the answer is the fallback name.
PyObject* guildGetGuildMasterName(PyObject* poSelf, PyObject* poArgs)
{
    const SGuildMemberData* pData = nullptr;
    if (!Guild() || !Guild()->GetMemberDataByPID(Info().dwMasterPID, &pData))
        return Py_BuildCodePageString(c_szNoname);
    return Py_BuildCodePageString(pData->strName);
}

// Goes from slot to guild id to name. A free slot holds id 0, and an enemy whose name was not
// registered also fails the lookup, so an empty answer does not prove that the slot is free.
PyObject* guildGetEnemyGuildName(PyObject* poSelf, PyObject* poArgs)
{
    int iSlot = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSlot))
        return Py_BuildNone();
    std::string strName;
    // The slot is tested while still signed, before the cast to DWORD.
    if (iSlot < 0 || iSlot >= CPythonGuild::ENEMY_GUILD_SLOT_MAX_COUNT || !Guild() ||
        !GuildName(Guild()->GetEnemyGuildID(DWORD(iSlot)), &strName))
        strName.clear();
    return Py_BuildCodePageString(strName);
}

PyObject* guildGetGuildMoney(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromUnsignedLong(Info().dwGuildMoney);
}

PyObject* guildGetGuildBoardCommentCount(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromSize_t(Guild() ? Guild()->GetGuildBoardCommentVector().size() : 0);
}

PyObject* guildGetGuildBoardCommentData(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwPosition = 0;
    if (!GetPosition(poArgs, &dwPosition))
        return Py_BuildNone();
    // N hands the new string's reference over to the tuple. With O the tuple would take a
    // reference of its own and each call would leak one string.
    if (!Guild() || dwPosition >= Guild()->GetGuildBoardCommentVector().size())
        return Py_BuildValue("(iNN)", 0, Py_BuildCodePageString(c_szNoname), Py_BuildCodePageString(c_szNoname));
    const CPythonGuild::SGuildBoardCommentData& c_rkData = Guild()->GetGuildBoardCommentVector()[dwPosition];
    // The format k reads an unsigned long from the argument list, hence the cast; a DWORD may have
    // another width on some platforms.
    return Py_BuildValue("(kNN)", static_cast<unsigned long>(c_rkData.dwCommentID),
                         Py_BuildCodePageString(c_rkData.strName), Py_BuildCodePageString(c_rkData.strComment));
}

PyObject* guildGetGuildLevel(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromUnsignedLong(Info().dwGuildLevel);
}

// Answers the current experience and what is still needed for the next level. With a requirement
// of 10000 and 4000 gathered that is (4000, 6000).
PyObject* guildGetGuildExperience(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonGuild::SGuildInfo& c_rkInfo = Info();
    if (c_rkInfo.dwGuildLevel >= DWORD(c_iMaxGuildLevel))
        return Py_BuildValue("(ii)", 0, 0);
    // The requirement is held in signed 64 bits, so experience above it gives a negative rest and
    // does not wrap: 1000 needed and 1200 gathered gives (1200, -200).
    const long long llNeed = LocaleService_GetGuildExperience(int(c_rkInfo.dwGuildLevel));
    return Py_BuildValue("(kL)", static_cast<unsigned long>(c_rkInfo.dwCurrentExperience),
                         llNeed - static_cast<long long>(c_rkInfo.dwCurrentExperience));
}

// Both numbers come from the guild record, whereas guildGetMemberCount asks the guild object for
// its count. The two have different sources and need not agree at each moment.
PyObject* guildGetGuildMemberCount(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonGuild::SGuildInfo& c_rkInfo = Info();
    return Py_BuildValue("(kk)", static_cast<unsigned long>(c_rkInfo.dwCurrentMemberCount),
                         static_cast<unsigned long>(c_rkInfo.dwMaxMemberCount));
}

PyObject* guildGetGuildMemberLevelSummary(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromLong(Guild() ? Guild()->GetGuildMemberLevelSummary() : 0);
}

PyObject* guildGetGuildMemberLevelAverage(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromLong(Guild() ? Guild()->GetGuildMemberLevelAverage() : 0);
}

PyObject* guildGetGuildExperienceSummary(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromLong(Guild() ? Guild()->GetGuildExperienceSummary() : 0);
}

PyObject* guildGetGuildSkillPoint(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromLong(SkillData().bySkillPoint);
}

PyObject* guildGetDragonPowerPoint(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildValue("(ii)", int(SkillData().wGuildPoint), int(SkillData().wMaxGuildPoint));
}

// The level in a slot of the skill block; 0 outside it.
int SkillLevelAt(int iSlot)
{
    // Slots from scripts and from the skill map both end here, so this is the one range check for
    // them. It has to come before the cast, which would turn -1 into a huge index.
    if (iSlot < 0 || iSlot >= CPythonGuild::GUILD_SKILL_MAX_NUM)
        return 0;
    return SkillData().bySkillLevel[size_t(iSlot)];
}

// Takes the slot itself; guildGetSkillLevel takes a skill number and finds the slot through the
// map.
PyObject* guildGetGuildSkillLevel(PyObject* poSelf, PyObject* poArgs)
{
    int iSlot = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSlot))
        return Py_BuildNone();
    return PyLong_FromLong(SkillLevelAt(iSlot));
}

// After SetSkillIndex(7, 2), asking for skill 7 reads slot 2 of the skill block. A skill that was
// not mapped answers 0, the same as one at level 0. The method table offers this function under a
// second name too, so a change here affects both.
PyObject* guildGetSkillLevel(PyObject* poSelf, PyObject* poArgs)
{
    int iSkillIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSkillIndex))
        return Py_BuildNone();
    auto it = SkillIndexMap().find(iSkillIndex);
    return PyLong_FromLong(it == SkillIndexMap().end() ? 0 : SkillLevelAt(it->second));
}

PyObject* guildSetSkillIndex(PyObject* poSelf, PyObject* poArgs)
{
    int iSkillIndex = 0;
    int iSlot = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSkillIndex) || !PyTuple_GetInteger(poArgs, 1, &iSlot))
        return Py_BuildNone();
    // The first slot set for a skill stays, and a later call with another slot changes nothing
    // until guild.Destroy empties the map. The slot is not checked here but when a level is read
    // through it.
    SkillIndexMap().try_emplace(iSkillIndex, iSlot);
    return Py_BuildNone();
}

// The answer 0 can mean slot 0 or a skill that was not mapped.
PyObject* guildGetSkillIndex(PyObject* poSelf, PyObject* poArgs)
{
    int iSkillIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSkillIndex))
        return Py_BuildNone();
    auto it = SkillIndexMap().find(iSkillIndex);
    return PyLong_FromLong(it == SkillIndexMap().end() ? 0 : it->second);
}

// Answers the grade's name and its authority bits, the same bits that guildMainPlayerHasAuthority
// tests. An unknown grade gives "?" with no bits set.
PyObject* guildGetGradeData(PyObject* poSelf, PyObject* poArgs)
{
    int iGrade = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iGrade))
        return Py_BuildNone();
    const SGuildGradeData* pGrade = FindGrade(iGrade);
    if (!pGrade)
        return Py_BuildValue("(Ni)", Py_BuildCodePageString("?"), 0);
    return Py_BuildValue("(Ni)", Py_BuildCodePageString(pGrade->strName), int(pGrade->byAuthorityFlag));
}

PyObject* guildGetGradeName(PyObject* poSelf, PyObject* poArgs)
{
    int iGrade = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iGrade))
        return Py_BuildNone();
    const SGuildGradeData* pGrade = FindGrade(iGrade);
    return Py_BuildCodePageString(pGrade ? pGrade->strName : std::string("?"));
}

PyObject* guildGetMemberCount(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromUnsignedLong(Guild() ? Guild()->GetMemberCount() : 0);
}

// The answer has seven fields whether or not the member exists, so scripts can unpack it without a
// test. An id of -1 marks a position out of range.
PyObject* guildGetMemberData(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwPosition = 0;
    if (!GetPosition(poArgs, &dwPosition))
        return Py_BuildNone();
    const SGuildMemberData* pData = MemberAt(dwPosition);
    if (!pData)
        return Py_BuildValue("(iNiiiii)", -1, Py_BuildCodePageString(""), 0, 0, 0, 0, 0);
    // The id and the offer are DWORDs and go out as k; as i, values above 2147483647 would turn
    // negative.
    return Py_BuildValue("(kNiiiki)", static_cast<unsigned long>(pData->dwPID), Py_BuildCodePageString(pData->strName),
                         int(pData->byGrade), int(pData->byJob), int(pData->byLevel),
                         static_cast<unsigned long>(pData->dwOffer), int(pData->byGeneralFlag));
}

// Positions shift when members are added, removed or sorted by grade. The player id is what a
// script can keep across such changes.
PyObject* guildMemberIndexToPID(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwPosition = 0;
    if (!GetPosition(poArgs, &dwPosition))
        return Py_BuildNone();
    const SGuildMemberData* pData = MemberAt(dwPosition);
    return pData ? PyLong_FromUnsignedLong(pData->dwPID) : PyLong_FromLong(-1);
}

PyObject* guildIsMember(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwPosition = 0;
    if (!GetPosition(poArgs, &dwPosition))
        return Py_BuildNone();
    return PyLong_FromLong(MemberAt(dwPosition) ? 1 : 0);
}

PyObject* guildIsMemberByName(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildNone();
    // Needed only as the out parameter; the answer is whether a member with exactly this name
    // exists.
    const SGuildMemberData* pData = nullptr;
    return PyLong_FromLong(Guild() && Guild()->GetMemberDataByName(strName, &pData) ? 1 : 0);
}

// Follows a chain: the main player's name, the member of that name, that member's grade, the
// grade's authority bits. If a link is missing the answer is 0.
PyObject* guildMainPlayerHasAuthority(PyObject* poSelf, PyObject* poArgs)
{
    int iAuthority = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iAuthority))
        return Py_BuildNone();
    IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr();
    const char* c_szMainName = pPlayer ? pPlayer->GetName() : nullptr;
    const SGuildMemberData* pData = nullptr;
    if (!c_szMainName || !Guild() || !Guild()->GetMemberDataByName(c_szMainName, &pData))
        return PyLong_FromLong(0);
    const SGuildGradeData* pGrade = FindGrade(pData->byGrade);
    if (!pGrade)
        return PyLong_FromLong(0);
    const int iHeld = pGrade->byAuthorityFlag;
    // All the requested bits must be held, not just one of them. With 5 held, asking 4 gives 1,
    // while asking 6 gives 0 because only bit 4 of it matches. Asking 0 gives 1 for a member whose
    // grade is known.
    return PyLong_FromLong((iHeld & iAuthority) == iAuthority ? 1 : 0);
}

// Resets the guild object but does not delete it. The skill map goes even when there is no guild
// object, so scripts have to call SetSkillIndex again before they read levels by skill number.
PyObject* guildDestroy(PyObject* poSelf, PyObject* poArgs)
{
    if (CPythonGuild* pGuild = CPythonGuild::InstancePtr())
        pGuild->Destroy();
    SkillIndexMap().clear();
    return Py_BuildNone();
}

// Python keeps pointers into this table, so it has to live as long as the module, and the entry of
// nulls marks its end. Each function gets its arguments as a tuple because of METH_VARARGS.
PyMethodDef s_guildModuleMethods[] = {
    {"IsGuildEnable", guildIsGuildEnable, METH_VARARGS, nullptr},
    {"GuildIDToMarkID", guildGuildIDToMarkID, METH_VARARGS, nullptr},
    {"GetMarkImageFilenameByMarkID", guildGetMarkImageFilenameByMarkID, METH_VARARGS, nullptr},
    {"GetMarkIndexByMarkID", guildGetMarkIndexByMarkID, METH_VARARGS, nullptr},
    {"GetGuildID", guildGetGuildID, METH_VARARGS, nullptr},
    {"HasGuildLand", guildHasGuildLand, METH_VARARGS, nullptr},
    {"GetGuildName", guildGetGuildName, METH_VARARGS, nullptr},
    {"GetGuildMasterName", guildGetGuildMasterName, METH_VARARGS, nullptr},
    {"GetEnemyGuildName", guildGetEnemyGuildName, METH_VARARGS, nullptr},
    {"GetGuildMoney", guildGetGuildMoney, METH_VARARGS, nullptr},
    {"GetGuildBoardCommentCount", guildGetGuildBoardCommentCount, METH_VARARGS, nullptr},
    {"GetGuildBoardCommentData", guildGetGuildBoardCommentData, METH_VARARGS, nullptr},
    {"GetGuildLevel", guildGetGuildLevel, METH_VARARGS, nullptr},
    {"GetGuildExperience", guildGetGuildExperience, METH_VARARGS, nullptr},
    {"GetGuildMemberCount", guildGetGuildMemberCount, METH_VARARGS, nullptr},
    {"GetGuildMemberLevelSummary", guildGetGuildMemberLevelSummary, METH_VARARGS, nullptr},
    {"GetGuildMemberLevelAverage", guildGetGuildMemberLevelAverage, METH_VARARGS, nullptr},
    {"GetGuildExperienceSummary", guildGetGuildExperienceSummary, METH_VARARGS, nullptr},
    {"GetGuildSkillPoint", guildGetGuildSkillPoint, METH_VARARGS, nullptr},
    {"GetDragonPowerPoint", guildGetDragonPowerPoint, METH_VARARGS, nullptr},
    {"GetGuildSkillLevel", guildGetGuildSkillLevel, METH_VARARGS, nullptr},
    {"GetSkillLevel", guildGetSkillLevel, METH_VARARGS, nullptr},
    {"GetSkillMaxLevelNew", guildGetSkillLevel, METH_VARARGS, nullptr},
    {"SetSkillIndex", guildSetSkillIndex, METH_VARARGS, nullptr},
    {"GetSkillIndex", guildGetSkillIndex, METH_VARARGS, nullptr},
    {"GetGradeData", guildGetGradeData, METH_VARARGS, nullptr},
    {"GetGradeName", guildGetGradeName, METH_VARARGS, nullptr},
    {"GetMemberCount", guildGetMemberCount, METH_VARARGS, nullptr},
    {"GetMemberData", guildGetMemberData, METH_VARARGS, nullptr},
    {"MemberIndexToPID", guildMemberIndexToPID, METH_VARARGS, nullptr},
    {"IsMember", guildIsMember, METH_VARARGS, nullptr},
    {"IsMemberByName", guildIsMemberByName, METH_VARARGS, nullptr},
    {"MainPlayerHasAuthority", guildMainPlayerHasAuthority, METH_VARARGS, nullptr},
    {"Destroy", guildDestroy, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Taken from the guild class, so scripts and C++ share the values. Keep the array size equal to
// the number of entries: one too many does not compile, and one too few leaves an empty entry at
// the end.
constexpr std::array<SPythonIntConstant, 5> c_aGuildModuleConstants = {{
    {"AUTH_ADD_MEMBER", CPythonGuild::AUTH_ADD_MEMBER},
    {"AUTH_REMOVE_MEMBER", CPythonGuild::AUTH_REMOVE_MEMBER},
    {"AUTH_NOTICE", CPythonGuild::AUTH_NOTICE},
    {"AUTH_SKILL", CPythonGuild::AUTH_SKILL},
    {"ENEMY_GUILD_SLOT_MAX_COUNT", CPythonGuild::ENEMY_GUILD_SLOT_MAX_COUNT},
}};
} // namespace

// Can run before a guild object exists, since the functions look the guild up when they are
// called.
bool initguild()
{
    return python::RegisterModule({"guild", s_guildModuleMethods, c_aGuildModuleConstants});
}
