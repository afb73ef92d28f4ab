#include "features/skill/PythonSkill.h"

#include "features/skill/SkillNames.h"
#include "foundation/file/MappedFile.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/PackedFile.h"
#include "foundation/text/TextFileLoader.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/TypedResource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
constexpr const char* c_szUIRoot = "d:/quor work/ui/";

// The leading decimal number of a field, 0 when it does not start with one.
int Number(const std::string& c_rField)
{
    const long long value = std::strtoll(c_rField.c_str(), nullptr, 10);
    return int(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

CGraphicImage* Image(const std::string& c_rFileName)
{
    return GetTypedResource<CGraphicImage>(c_rFileName);
}

// Bits of the list's names in a table; the others are logged.
template <typename Find, typename Log>
DWORD Flags(const std::string& c_rList, Find find, Log log)
{
    std::vector<std::string> names;
    CPythonSkill::SplitFieldList(c_rList, &names);
    DWORD dwFlags = 0;
    for (const std::string& c_rName : names)
    {
        if (const auto bit = find(c_rName))
            dwFlags |= *bit;
        else
            log(c_rName);
    }
    return dwFlags;
}
} // namespace

void ReplaceAllInString(std::string* pText, std::string_view search, std::string_view replacement)
{
    if (search.empty())
        return;
    std::string result;
    size_t pos = 0;
    while (pos < pText->size())
    {
        if (pText->compare(pos, search.size(), search) == 0)
        {
            result += replacement;
            pos += search.size();
        }
        else
            result += (*pText)[pos++];
    }
    *pText = std::move(result);
}

void CPythonSkill::SplitFieldList(std::string_view text, std::vector<std::string>* pList)
{
    pList->clear();
    pList->reserve(10);
    size_t pos = 0;
    while (pos < text.size())
    {
        if (text[pos] == '|')
        {
            ++pos;
            continue;
        }
        if (text[pos] == '"')
        {
            const size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos)
                return;
            pList->emplace_back(text.substr(pos + 1, close - pos - 1));
            pos = close + 1;
            continue;
        }
        const size_t end = std::min(text.find('|', pos), text.size());
        pList->emplace_back(text.substr(pos, end - pos));
        pos = end;
    }
}

bool CPythonSkill::RegisterSkillDesc(const char* c_szFileName)
{
    return ReadPackedFile(c_szFileName, [this](std::span<const BYTE> data) { return ReadSkillDesc(data); });
}

void CPythonSkill::LoadGradeIcons(SSkillData* pData, const std::string& c_rFolder, const std::string& c_rBaseName)
{
    for (int n = 1; n <= SKILL_GRADE_STEP_COUNT; ++n)
    {
        char szSuffix[16];
        std::snprintf(szSuffix, sizeof(szSuffix), "_%02d", n);
        pData->grades[n - 1].iconImage = Image(c_rFolder + c_rBaseName + szSuffix + ".sub");
    }
}

void CPythonSkill::LoadSingleIcon(SSkillData* pData, const std::string& c_rFolder, const std::string& c_rBaseName)
{
    pData->iconImage = Image(c_rFolder + c_rBaseName + ".sub");
    for (int g = 0; g < SKILL_GRADE_STEP_COUNT; ++g)
        pData->grades[g].iconImage = pData->iconImage;
}

bool CPythonSkill::ReadSkillDesc(std::span<const BYTE> data)
{
    CMemoryTextFileLoader textFileLoader;
    textFileLoader.Bind(data.size(), data.data());
    CTokenVector tokens;
    for (DWORD i = 0; i < textFileLoader.GetLineCount(); ++i)
    {
        const int iLine = int(i) + 1;
        if (!textFileLoader.SplitLineByTab(i, &tokens))
            continue;
        if (tokens.empty())
        {
            TraceError("SkillDesc.line(%d).NO_VNUM_ERROR\n", iLine);
            continue;
        }
        const DWORD dwSkillIndex = DWORD(Number(tokens[0]));
        if (dwSkillIndex == 0)
        {
            TraceError("SkillDesc.line(%d).NO_INDEX_ERROR\n", iLine);
            continue;
        }
        if (tokens.size() < 2)
        {
            TraceError("SkillDesc.line(%d).NO_JOB_ERROR\n", iLine);
            continue;
        }

        auto [it, bNew] = m_SkillDataMap.try_emplace(dwSkillIndex);
        SSkillData& rData = it->second;
        if (bNew)
            rData.skillIndex = dwSkillIndex;

        const std::string strType = Lower(tokens[1]);
        const std::optional<BYTE> type = skillnames::FindType(strType);
        if (!type)
        {
            TraceError("CPythonSkill::RegisterSkillDesc(dwSkillIndex=%d, strType=%s).STRANGE_SKILL_TYPE",
                       int(dwSkillIndex), strType.c_str());
            continue;
        }
        rData.type = *type;

        const auto Field = [&tokens](size_t uColumn) -> std::string
        { return uColumn < tokens.size() ? tokens[uColumn] : std::string(); };
        rData.name = Field(2);
        rData.grades[0].name = Field(2);
        rData.grades[1].name = Field(3).empty() ? Field(2) : Field(3);
        rData.grades[2].name = Field(4).empty() ? Field(2) : Field(4);
        rData.description = Field(5);

        rData.conditions.clear();
        for (size_t uColumn : {6, 7, 8})
            if (!Field(uColumn).empty())
                rData.conditions.push_back(Field(uColumn));

        rData.attributeFlags |= Flags(Field(10), skillnames::FindAttribute,
                                      [dwSkillIndex](const std::string& c_rName)
                                      {
                                          TraceError("CPythonSkill::RegisterSkillDesc(dwSkillIndex=%d) - Strange "
                                                     "Skill Attribute(%s)",
                                                     int(dwSkillIndex), c_rName.c_str());
                                      });
        rData.needWeaponFlags |= Flags(Field(11), skillnames::FindNeedWeapon,
                                       [dwSkillIndex](const std::string& c_rName)
                                       {
                                           TraceError("CPythonSkill::RegisterSkillDesc(dwSkillIndex=%d) - Strange "
                                                      "Skill Need Weapon(%s)",
                                                      int(dwSkillIndex), c_rName.c_str());
                                       });

        const std::string strIcon = Field(12);
        if (dwSkillIndex == 130)
            LoadGradeIcons(&rData, std::string(c_szUIRoot) + "skill/common/support/", strIcon);
        else if (const auto folder = skillnames::FindIconFolder(tokens[1]))
        {
            const std::string strFolder = std::string(c_szUIRoot) + "skill/" + std::string(*folder) + "/";
            if (rData.type == SKILL_TYPE_ACTIVE)
                LoadGradeIcons(&rData, strFolder, strIcon);
            else if (rData.type != SKILL_TYPE_NONE)
                LoadSingleIcon(&rData, strFolder, strIcon);
        }

        WORD wMotionIndex = 0;
        if (tokens.size() >= 14)
        {
            rData.noMotion = tokens[13].empty() ? TRUE : FALSE;
            wMotionIndex = tokens[13].empty() ? 0 : WORD(Number(tokens[13]));
        }
        rData.motionIndex = wMotionIndex;

        if (tokens.size() > 15)
            rData.targetCountFormula = tokens[15];
        if (tokens.size() > 16)
            rData.motionLoopCountFormula = tokens[16];

        rData.newAffects.clear();
        for (size_t k = 0; k < 3; ++k)
        {
            const size_t uColumn = 17 + 3 * k;
            if (Field(uColumn).empty())
                continue;
            rData.affects.push_back({Field(uColumn), Field(uColumn + 1), Field(uColumn + 2)});
        }

        if (tokens.size() > 14)
        {
            const int iGradeCount = Number(tokens[14]);
            if (iGradeCount > SKILL_GRADE_COUNT)
            {
                // "grade limit exceeded" in code page 949.
                TraceError("%s[%s] \xB0\xA1 \xB5\xEE\xB1\xDE \xC1\xA6\xC7\xD1[%d]\xC0\xBB "
                           "\xB3\xD1\xBE\xEE\xB0\xAC\xBD\xC0\xB4\xCF\xB4\xD9.",
                           rData.name.c_str(), tokens[14].c_str(), int(SKILL_GRADE_COUNT));
                return false;
            }
            const int iCount = std::max(iGradeCount, 0);
            for (int g = 0; g < SKILL_GRADE_COUNT; ++g)
                rData.grades[g].motionIndex = WORD(g < iCount ? rData.motionIndex + 25 * g : rData.motionIndex);
        }

        if (tokens.size() > 26)
            rData.levelLimit = BYTE(Number(tokens[26]));
        if (tokens.size() > 27)
        {
            if (tokens[27].empty())
                rData.maxLevel = rData.levelLimit > 1 ? rData.levelLimit : 20;
            else
                rData.maxLevel = BYTE(Number(tokens[27]));
        }
    }
    return true;
}

bool CPythonSkill::RegisterSkillTable(const char* c_szFileName)
{
    return ReadPackedFile(c_szFileName,
                          [this, c_szFileName](std::span<const BYTE> data)
                          {
                              ReadSkillTable(c_szFileName, data);
                              return true;
                          });
}

void CPythonSkill::ReadSkillTable(const char* c_szFileName, std::span<const BYTE> data)
{
    CMemoryTextFileLoader textFileLoader;
    textFileLoader.Bind(data.size(), data.data());
    CTokenVector tokens;
    for (DWORD i = 0; i < textFileLoader.GetLineCount(); ++i)
    {
        if (!textFileLoader.SplitLineByTab(i, &tokens))
            continue;
        if (tokens.size() != 27)
        {
            Tracef("CPythonSkill::RegisterSkillTable(%s) - Strange Token Count [Line:%d / TokenCount:%d]\n",
                   c_szFileName, int(i), int(tokens.size()));
            continue;
        }
        const DWORD dwSkillIndex = DWORD(Number(tokens[0]));
        auto it = m_SkillDataMap.find(dwSkillIndex);
        if (it == m_SkillDataMap.end())
        {
            Tracef("CPythonSkill::RegisterSkillTable(%s) - NOT EXIST SkillDesc [Vnum:%d Line:%d]\n", c_szFileName,
                   int(dwSkillIndex), int(i));
            continue;
        }
        SSkillData& rData = it->second;
        if (!tokens[8].empty())
            rData.needSPFormula = tokens[8];
        if (!tokens[11].empty())
            rData.coolTimeFormula = tokens[11];
        if (!tokens[10].empty())
            rData.continuationSPFormula = tokens[10];
        if (!tokens[25].empty())
            rData.range = Number(tokens[25]);
        rData.durationFormula = tokens[9];
        if (!tokens[4].empty() && Number(tokens[4]) > 1)
            rData.maxLevel = BYTE(Number(tokens[4]));
        if (!tokens[5].empty() && rData.levelLimit > 1)
            rData.levelLimit = BYTE(Number(tokens[5]));

        const bool bKeepPoint = dwSkillIndex == 34 || (dwSkillIndex >= 151 && dwSkillIndex <= 157);
        if (rData.affects.empty() || LocaleService_IsQUILLAR() || bKeepPoint)
            continue;
        const std::string& c_rPoint = tokens[7];
        SAffectEntry& rAffect = rData.affects.front();
        if (c_rPoint.find("atk") == std::string::npos && c_rPoint.find("mwep") == std::string::npos &&
            c_rPoint.find("number") == std::string::npos)
        {
            rAffect.minFormula = c_rPoint;
            rAffect.maxFormula.clear();
            continue;
        }
        std::string strMin = c_rPoint;
        ReplaceAllInString(&strMin, "number", "min");
        ReplaceAllInString(&strMin, "atk", "minatk");
        ReplaceAllInString(&strMin, "mwep", "minmwep");
        std::string strMax = c_rPoint;
        ReplaceAllInString(&strMax, "number", "max");
        ReplaceAllInString(&strMax, "atk", "maxatk");
        ReplaceAllInString(&strMax, "mwep", "maxmwep");
        if (dwSkillIndex == 1)
        {
            strMin += "* 3";
            strMax += "* 3";
        }
        rAffect.minFormula = std::move(strMin);
        rAffect.maxFormula = std::move(strMax);
    }
}

bool CPythonSkill::RegisterSkill(DWORD dwSkillIndex, const char* c_szFileName)
{
    CTextFileLoader textFileLoader;
    if (!c_szFileName || !textFileLoader.Load(c_szFileName))
    {
        TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Failed to find file",
                   int(dwSkillIndex), c_szFileName ? c_szFileName : "");
        return false;
    }
    const std::string strCodePage = std::to_string(LocaleService_GetCodePage());
    const auto CodePageList = [&](const std::string& c_rKey, const CTokenVector** ppTokens)
    {
        return textFileLoader.GetTokenVector(strCodePage + c_rKey, ppTokens) ||
               textFileLoader.GetTokenVector(c_rKey, ppTokens);
    };
    const auto CodePageString = [&](const std::string& c_rKey, std::string* pValue)
    {
        return textFileLoader.GetTokenString(strCodePage + c_rKey, pValue) ||
               textFileLoader.GetTokenString(c_rKey, pValue);
    };

    SSkillData data;
    data.skillIndex = dwSkillIndex;

    std::string strType;
    if (!textFileLoader.GetTokenString("type", &strType))
    {
        TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Failed to find key [type]",
                   int(dwSkillIndex), c_szFileName);
        return false;
    }
    const std::optional<BYTE> type = skillnames::FindType(Lower(strType));
    if (!type)
    {
        TraceError("Strange Skill Type - CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s)",
                   int(dwSkillIndex), c_szFileName);
        return false;
    }
    data.type = *type;

    const CTokenVector* pTokens = nullptr;
    if (textFileLoader.GetTokenVector("attribute", &pTokens))
        for (const std::string& c_rName : *pTokens)
        {
            if (const auto bit = skillnames::FindAttribute(c_rName))
                data.attributeFlags |= *bit;
            else
                TraceError("Strange Skill Attribute - CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s)",
                           int(dwSkillIndex), c_szFileName);
        }
    if (textFileLoader.GetTokenVector("needweapon", &pTokens))
        for (const std::string& c_rName : *pTokens)
        {
            if (const auto bit = skillnames::FindNeedWeapon(c_rName))
                data.needWeaponFlags |= *bit;
            else
                TraceError("Strange Skill Need Weapon - CPythonSkill::RegisterSkill(dwSkillIndex=%d, "
                           "c_szFileName=%s)",
                           int(dwSkillIndex), c_szFileName);
        }

    if (!CodePageString("name", &data.name))
    {
        TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Failed to find [%s]",
                   int(dwSkillIndex), c_szFileName, (strCodePage + "name").c_str());
        return false;
    }
    CodePageString("description", &data.description);

    std::string strIcon;
    if (!textFileLoader.GetTokenString("iconfilename", &strIcon))
    {
        TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Failed to find [iconfilename]",
                   int(dwSkillIndex), c_szFileName);
        return false;
    }
    data.iconFileName = c_szUIRoot + strIcon;
    data.iconImage = Image(data.iconFileName);

    if (CodePageList("conditiondata", &pTokens))
        data.conditions = *pTokens;
    if (CodePageList("affectdata", &pTokens))
        for (size_t i = 0; i + 3 <= pTokens->size(); i += 3)
            data.affects.push_back({(*pTokens)[i], (*pTokens)[i + 1], (*pTokens)[i + 2]});
    if (textFileLoader.GetTokenVector(strCodePage + "gradedata", &pTokens))
    {
        if (pTokens->size() != 6)
            TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Strange Grade Data Count",
                       int(dwSkillIndex), c_szFileName);
        for (size_t i = 0; i < std::min<size_t>(pTokens->size() / 2, SKILL_GRADE_STEP_COUNT); ++i)
        {
            data.grades[i].name = (*pTokens)[i * 2];
            data.grades[i].iconImage = Image(c_szUIRoot + (*pTokens)[i * 2 + 1]);
        }
    }

    textFileLoader.GetTokenString("cooltimeformula", &data.coolTimeFormula);
    textFileLoader.GetTokenString("targetcountformula", &data.targetCountFormula);
    textFileLoader.GetTokenString("motionloopcountformula", &data.motionLoopCountFormula);
    textFileLoader.GetTokenString("needspformula", &data.needSPFormula);
    textFileLoader.GetTokenString("continuationspformula", &data.continuationSPFormula);
    textFileLoader.GetTokenInteger("range", &data.range);
    textFileLoader.GetTokenByte("maxlevel", &data.maxLevel);
    textFileLoader.GetTokenByte("leveluppoint", &data.levelUpPoint);
    textFileLoader.GetTokenWord("motionindex", &data.motionIndex);
    textFileLoader.GetTokenWord("motionindexforme", &data.motionIndexForMe);

    m_SkillDataMap.try_emplace(dwSkillIndex, std::move(data));
    return true;
}

void CPythonSkill::Destroy()
{
    m_SkillDataMap.clear();
}

bool CPythonSkill::GetSkillData(DWORD dwSkillIndex, SSkillData** ppSkillData)
{
    auto it = m_SkillDataMap.find(dwSkillIndex);
    if (it == m_SkillDataMap.end())
        return false;
    *ppSkillData = &it->second;
    return true;
}

bool CPythonSkill::GetSkillDataByName(std::string_view name, SSkillData** ppSkillData)
{
    for (auto& [dwIndex, rData] : m_SkillDataMap)
        if (rData.name == name)
        {
            *ppSkillData = &rData;
            return true;
        }
    return false;
}

std::string CPythonSkill::TestLine(const SSkillData& c_rData)
{
    std::string line = c_rData.name;
    // Appended piece by piece: a tab, then the field.
    const auto AddField = [&line](std::string_view field)
    {
        line += '\t';
        line += field;
    };
    AddField("");
    AddField("");
    AddField(c_rData.description);
    for (size_t i = 0; i < 4; ++i)
        AddField(i < c_rData.conditions.size() ? std::string_view(c_rData.conditions[i]) : std::string_view());
    const auto BitNames = [](std::span<const skillnames::SBitName> table, DWORD dwFlags)
    {
        std::string names;
        for (const skillnames::SBitName& c_rEntry : table)
            if (dwFlags & (DWORD(1) << c_rEntry.dwBit))
            {
                if (!names.empty())
                    names += '|';
                names += c_rEntry.name;
            }
        return names;
    };
    AddField(BitNames(skillnames::Attributes(), c_rData.attributeFlags));
    AddField(BitNames(skillnames::NeedWeapons(), c_rData.needWeaponFlags));

    // The base name: after the last '/', less the four characters of the extension.
    std::string_view base = c_rData.iconFileName;
    const size_t slash = base.rfind('/');
    if (slash != std::string_view::npos && slash > 0)
    {
        base.remove_prefix(slash + 1);
        base = base.size() < 4 ? std::string_view() : base.substr(0, base.size() - 4);
    }
    AddField(base);
    AddField(std::to_string(c_rData.motionIndex));
    AddField(c_rData.motionIndexForMe > 1 ? std::to_string(c_rData.motionIndexForMe) : std::string());
    for (size_t i = 0; i < 3; ++i)
    {
        const SAffectEntry c_entry = i < c_rData.affects.size() ? c_rData.affects[i] : SAffectEntry();
        AddField(c_entry.description);
        AddField(c_entry.minFormula);
        AddField(c_entry.maxFormula);
    }
    return line;
}

void(CPythonSkill::TEST)() const
{
    std::ofstream out("test.txt", std::ios::binary);
    for (const auto& [dwIndex, c_rData] : m_SkillDataMap)
        out << TestLine(c_rData) << "\r\n";
}
