/*
 * Turns a race's motion list into motion registrations on its race data. LoadRaceMotionList splits
 * each line into words, looks up the second as a motion name, joins the third to the folder prefix
 * and uses the fourth as the weight; the first word is ignored. Lines that are too short or name
 * no known motion are skipped without an error. The name table is built once and shared by later
 * calls.
 */
#include "actors/race/RaceMotionList.h"

#include "actors/motion/MotionTypes.h"
#include "actors/race/RaceData.h"
#include "foundation/file/MappedFile.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/text/TextFileSource.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
using TMotionNameMap = std::unordered_map<std::string, WORD>;

// Built on first use and constant afterwards. The keys are upper case and lookups are exact, so a
// lower-case name in a list finds nothing.
const TMotionNameMap& MotionNameMap()
{
    static const TMotionNameMap s_map = []
    {
        TMotionNameMap map;
        const auto add = [&map](std::initializer_list<const char*> names, DWORD dwMotion)
        {
            for (const char* c_szName : names)
                map.emplace(c_szName, WORD(dwMotion));
        };
        add({"SPAWN"}, MOTION_SPAWN);
        add({"WAIT", "WAIT1", "WAIT2"}, MOTION_WAIT);
        add({"WALK", "WALK1", "WALK2"}, MOTION_WALK);
        add({"RUN", "RUN1", "RUN2"}, MOTION_RUN);
        add({"STOP"}, MOTION_STOP);
        add({"DEAD", "FRONT_DEAD", "FRONT_DEAD1", "FRONT_DEAD2"}, MOTION_DEAD);
        // The combo names run one behind the motion numbers: the bare name is the first attack,
        // and "COMBO_ATTACK1" is the second.
        add({"COMBO_ATTACK"}, MOTION_COMBO_ATTACK_1);
        add({"COMBO_ATTACK1"}, MOTION_COMBO_ATTACK_2);
        add({"COMBO_ATTACK2"}, MOTION_COMBO_ATTACK_3);
        add({"NORMAL_ATTACK", "NORMAL_ATTACK1", "NORMAL_ATTACK2"}, MOTION_NORMAL_ATTACK);
        add({"FRONT_DAMAGE", "FRONT_DAMAGE1", "FRONT_DAMAGE2", "FRONT_DAMAGE3"}, MOTION_DAMAGE);
        add({"FRONT_KNOCKDOWN", "FRONT_KNOCKDOWN1"}, MOTION_DAMAGE_FLYING);
        add({"FRONT_STANDUP", "FRONT_STANDUP1"}, MOTION_STAND_UP);
        add({"BACK_DAMAGE", "BACK_DAMAGE1"}, MOTION_DAMAGE_BACK);
        add({"BACK_DEAD", "BACK_DEAD1", "BACK_DEAD2"}, MOTION_DEAD_BACK);
        add({"BACK_KNOCKDOWN", "BACK_KNOCKDOWN1"}, MOTION_DAMAGE_FLYING_BACK);
        add({"BACK_STANDUP", "BACK_STANDUP1"}, MOTION_STAND_UP_BACK);
        const char* const c_aszSpecial[] = {"SPECIAL", "SPECIAL1", "SPECIAL2", "SPECIAL3", "SPECIAL4", "SPECIAL5"};
        for (DWORD i = 0; i < std::size(c_aszSpecial); ++i)
            add({c_aszSpecial[i]}, MOTION_SPECIAL_1 + i);
        const char* const c_aszSkill[] = {"SKILL1", "SKILL2", "SKILL3", "SKILL4", "SKILL5"};
        // "SKILL1" to "SKILL5" become 171 to 175. There is no bare "SKILL" entry, so "SKILL6"
        // matches nothing even after shortening.
        for (DWORD i = 0; i < std::size(c_aszSkill); ++i)
            add({c_aszSkill[i]}, 171 + i);
        return map;
    }();
    return s_map;
}

// Whole whitespace-separated words, as a scanf "%s" sees them.
std::vector<std::string_view> SplitWords(std::string_view line)
{
    // The views point into the caller's text and are valid only as long as it is.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size())
    {
        // The cast matters: isspace is undefined for negative values, which a plain char above 127
        // can have.
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const size_t uStart = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > uStart)
            words.push_back(line.substr(uStart, i - uStart));
    }
    return words;
}

// A "%d" field: the leading decimal number, kept inside an int; false when the field starts with none.
bool ReadWeight(std::string_view field, int* piWeight)
{
    // strtoll needs a terminated string, which a view does not promise. "30abc" gives 30; "abc"
    // gives false and leaves *piWeight as it was.
    const std::string strField(field);
    char* pEnd = nullptr;
    const long long llValue = std::strtoll(strField.c_str(), &pEnd, 10);
    if (pEnd == strField.c_str())
        return false;
    *piWeight = int(std::clamp<long long>(llValue, INT_MIN, INT_MAX));
    return true;
}
} // namespace

bool FindRaceMotionListName(const std::string& c_rstrName, WORD* pwMotionIndex)
{
    const TMotionNameMap& c_rMap = MotionNameMap();
    auto it = c_rMap.find(c_rstrName);
    if (it == c_rMap.end() && c_rstrName.size() >= 2)
    {
        // Tries the longer name first: "FRONT_DAMAGE12" matches as "FRONT_DAMAGE1", while "WAIT35"
        // fails as "WAIT3" and matches as "WAIT". The size check above keeps the second
        // subtraction from wrapping below zero.
        it = c_rMap.find(c_rstrName.substr(0, c_rstrName.size() - 1));
        if (it == c_rMap.end())
            it = c_rMap.find(c_rstrName.substr(0, c_rstrName.size() - 2));
    }
    if (it == c_rMap.end())
        return false;
    *pwMotionIndex = it->second;
    return true;
}

bool LoadRaceMotionList(CRaceData* pRaceData, const std::string& c_rstrPrefix, const std::string& c_rstrFileName)
{
    MotionNameMap();

    CMappedFile file;
    const void* pvData = nullptr;
    if (!GetTextFileSource(file, c_rstrFileName.c_str(), &pvData))
        return false;
    CMemoryTextFileLoader kLines;
    kLines.Bind(file.Size(), pvData);

    // Every line's registration needs the mode.
    pRaceData->RegisterMotionMode(MOTION_MODE_GENERAL);

    // Remembers the script of the last line that maps to MOTION_DAMAGE, for use as the spawn
    // motion; back damage does not count.
    std::string strDamagePath;
    bool bHasSpawn = false;
    // A line without a weight keeps the one before it.
    int iWeight = 0;
    for (DWORD i = 0; i < kLines.GetLineCount(); ++i)
    {
        const std::vector<std::string_view> words = SplitWords(kLines.GetLineString(i));
        if (words.size() < 3)
            continue;
        // Read before the name is looked up, so even a line with an unknown motion passes its
        // weight on. After a line with weight 70, a three-word line also registers with 70.
        if (words.size() >= 4)
            ReadWeight(words[3], &iWeight);

        WORD wMotionIndex = 0;
        if (!FindRaceMotionListName(std::string(words[1]), &wMotionIndex))
            continue;

        const std::string strPath = c_rstrPrefix + std::string(words[2]);
        pRaceData->RegisterMotionData(MOTION_MODE_GENERAL, wMotionIndex, strPath.c_str(), BYTE(iWeight));
        if (wMotionIndex == MOTION_DAMAGE)
            strDamagePath = strPath;
        else if (wMotionIndex == MOTION_SPAWN)
            bHasSpawn = true;
    }

    // A race without a spawn motion appears with its damage motion.
    if (!bHasSpawn && !strDamagePath.empty())
        pRaceData->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_SPAWN, strDamagePath.c_str(), BYTE(iWeight));

    // Runs whether or not the list named a normal attack.
    pRaceData->RegisterNormalAttack(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK);
    return true;
}
