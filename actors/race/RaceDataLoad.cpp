// Reading a shape script (".tsm") into a race.
#include "actors/race/RaceData.h"
#include "actors/race/ScriptReading.h"
#include "effects/manager/EffectManager.h"
#include "foundation/base/Utils.h"
#include "foundation/log/Debug.h"
#include "foundation/text/TextFileLoader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Describes how one kind of wearable part is named in the script and where it is stored, so that
// LoadPartGroup can read hair and accessories with the same code.
struct CRaceData::SPartGroup
{
    const char* c_szGroupName; // also the prefix of its numbered entries
    const char* c_szCountKey;
    const char* c_szIndexKey;
    // A pointer to member names the map without naming a race, which lets the descriptions be
    // shared statics; LoadPartGroup applies it to its own race.
    TPartDataMap CRaceData::*pMap;
};

namespace
{
// A decimal script number read as the old readers did (leading digits, 0 for none), kept inside an int.
int TokenToInt(const std::string& c_rstrToken)
{
    // Reading into 64 bits first lets the clamp see the true value: "99999999999" ends as
    // 2147483647 instead of wrapping to some smaller number that might pass a range check.
    const long long llValue = std::strtoll(c_rstrToken.c_str(), nullptr, 10);
    return int(std::clamp<long long>(llValue, INT_MIN, INT_MAX));
}

// The group's path and count; false when either is missing.
bool GetGroupHead(const CTextFileLoader& c_rLoader, const char* c_szCountKey, std::string* pstrPath, int* piCount)
{
    return c_rLoader.GetTokenString("pathname", pstrPath) && c_rLoader.GetTokenInteger(c_szCountKey, piCount);
}

// specialpath replaces the group's path for its entry and every later one.
void ApplySpecialPath(const CTextFileLoader& c_rLoader, std::string* pstrPath)
{
    std::string strSpecialPath;
    if (c_rLoader.GetTokenString("specialpath", &strSpecialPath))
        *pstrPath = strSpecialPath;
}
} // namespace

// Reads the plain names first, then smoke effects, shapes, hair, accessories and attachments. Only
// a file that does not load, bad smoke effects or bad attachments make it fail; missing shape,
// hair or accessory groups are accepted. The race is not reset beforehand, so reading a second
// script into it adds skins to those already there.
bool CRaceData::LoadRaceData(const char* c_szFileName)
{
    CTextFileLoader kLoader;
    if (!c_szFileName || !kLoader.Load(c_szFileName))
        return false;
    kLoader.SetTopNode();

    // The results are ignored because these keys are optional.
    kLoader.GetTokenString("basemodelfilename", &m_strBaseModelFileName);
    kLoader.GetTokenString("treefilename", &m_strTreeFileName);
    kLoader.GetTokenString("attributefilename", &m_strAttributeFileName);
    kLoader.GetTokenString("smokebonename", &m_strSmokeBoneName);
    kLoader.GetTokenString("motionlistfilename", &m_strMotionListFileName);
    if (!m_strTreeFileName.empty())
    {
        // Tree names are brought to one spelling, lower case with forward slashes: "A\B.spt"
        // becomes "a/b.spt". Skin source names go the other way, to backslashes.
        StringToLower(m_strTreeFileName);
        std::replace(m_strTreeFileName.begin(), m_strTreeFileName.end(), '\\', '/');
    }

    if (!LoadSmokeEffects(kLoader))
        return false;

    LoadShapeData(kLoader);
    static const SPartGroup c_kHairGroup{"hairdata", "hairdatacount", "hairindex", &CRaceData::m_HairDataMap};
    static const SPartGroup c_kAcceGroup{"accedata", "accedatacount", "acceindex", &CRaceData::m_AcceDataMap};
    LoadPartGroup(kLoader, c_kHairGroup);
    LoadPartGroup(kLoader, c_kAcceGroup);

    if (kLoader.SetChildNode("attachingdata"))
    {
        CTextFileLoaderGroupScope scope(kLoader);
        if (!NRaceData::LoadAttachingData(kLoader, &m_AttachingDataVector))
            return false;
    }
    return true;
}

// The tokens come in pairs of slot number and effect file: "0 a.mse 2 b.mse" fills slots 0 and 2.
// A script without the key is fine. On a bad pair the slots filled before it keep their effects.
bool CRaceData::LoadSmokeEffects(const CTextFileLoader& c_rLoader)
{
    const CTokenVector* pTokens = nullptr;
    if (!c_rLoader.GetTokenVector("smokefilename", &pTokens))
        return true;
    // An odd count would make the last pair read one token past the end.
    if (pTokens->size() % 2 != 0)
    {
        TraceError("SmokeFileName ArgCount[%d]%%2==0", int(pTokens->size()));
        return false;
    }
    for (size_t i = 0; i < pTokens->size(); i += 2)
    {
        const int iSmoke = TokenToInt((*pTokens)[i]);
        if (iSmoke < 0 || iSmoke >= SMOKE_NUM)
        {
            TraceError("SmokeFileName SmokeNum[%d] OUT OF RANGE", iSmoke);
            return false;
        }
        const std::string& c_rstrEffectFileName = (*pTokens)[i + 1];
        DWORD& rdwEffectID = m_adwSmokeEffectID[size_t(iSmoke)];
        CEffectManager* pEffectManager = CEffectManager::InstancePtr();
        if (!pEffectManager)
        {
            // Tools and tests read races without effects: the key is all they need.
            rdwEffectID = CEffectManager::GetEffectKey(c_rstrEffectFileName.c_str());
            continue;
        }
        if (!pEffectManager->RegisterEffectWithCRC(c_rstrEffectFileName.c_str(), &rdwEffectID))
        {
            TraceError("CRaceData::RegisterEffect2(%s) ERROR", c_rstrEffectFileName.c_str());
            // Whatever the failed call left in the slot, 0 is the value that GetSmokeEffectID
            // returns for no effect.
            rdwEffectID = 0;
            return false;
        }
    }
    return true;
}

// Returns nothing, as a missing group, path or count simply means no shapes. File names are made
// by plain joining, so the path has to end in its own separator.
void CRaceData::LoadShapeData(CTextFileLoader& rLoader)
{
    if (!rLoader.SetChildNode("shapedata"))
        return;
    CTextFileLoaderGroupScope groupScope(rLoader);

    std::string strPath;
    int iCount = 0;
    if (!GetGroupHead(rLoader, "shapedatacount", &strPath, &iCount))
        return;

    std::string strValue;
    std::string strTarget;
    for (const DWORD dwChild : NRaceData::GetNumberedChildIndexes(rLoader, "shapedata", iCount))
    {
        if (!rLoader.SetChildNodeByIndex(dwChild))
            continue;
        CTextFileLoaderGroupScope entryScope(rLoader);

        // Runs before the checks that may skip the entry, so even a skipped entry changes the path
        // for those after it. Moving it below them would change which files later entries load.
        ApplySpecialPath(rLoader, &strPath);
        DWORD dwShapeIndex = 0;
        if (!rLoader.GetTokenDoubleWord("shapeindex", &dwShapeIndex))
            continue;

        // "model" is joined to the path and wins over "local_model", which is used as written. An
        // entry with neither is dropped along with its skins.
        if (rLoader.GetTokenString("model", &strValue))
            SetShapeModel(dwShapeIndex, (strPath + strValue).c_str());
        else if (rLoader.GetTokenString("local_model", &strValue))
            SetShapeModel(dwShapeIndex, strValue.c_str());
        else
            continue;

        // One entry can add up to three skins, all for part 0, in this order. Each needs both its
        // source and its target name; the local pair is taken without the path.
        if (rLoader.GetTokenString("local_sourceskin", &strValue) &&
            rLoader.GetTokenString("local_targetskin", &strTarget))
            AppendShapeSkin(dwShapeIndex, 0, strValue.c_str(), strTarget.c_str());
        if (rLoader.GetTokenString("sourceskin", &strValue) && rLoader.GetTokenString("targetskin", &strTarget))
            AppendShapeSkin(dwShapeIndex, 0, (strPath + strValue).c_str(), (strPath + strTarget).c_str());
        if (rLoader.GetTokenString("sourceskin2", &strValue) && rLoader.GetTokenString("targetskin2", &strTarget))
            AppendShapeSkin(dwShapeIndex, 0, (strPath + strValue).c_str(), (strPath + strTarget).c_str());
    }
}

// Stricter than the shapes: an entry needs its index, model, source skin and target skin, or it is
// skipped whole. The special path still carries over from a skipped entry.
void CRaceData::LoadPartGroup(CTextFileLoader& rLoader, const SPartGroup& c_rGroup)
{
    if (!rLoader.SetChildNode(c_rGroup.c_szGroupName))
        return;
    CTextFileLoaderGroupScope groupScope(rLoader);

    std::string strPath;
    int iCount = 0;
    if (!GetGroupHead(rLoader, c_rGroup.c_szCountKey, &strPath, &iCount))
        return;

    std::string strModel;
    std::string strSource;
    std::string strTarget;
    for (const DWORD dwChild : NRaceData::GetNumberedChildIndexes(rLoader, c_rGroup.c_szGroupName, iCount))
    {
        if (!rLoader.SetChildNodeByIndex(dwChild))
            continue;
        CTextFileLoaderGroupScope entryScope(rLoader);

        ApplySpecialPath(rLoader, &strPath);
        DWORD dwIndex = 0;
        if (!rLoader.GetTokenDoubleWord(c_rGroup.c_szIndexKey, &dwIndex))
            continue;
        if (!rLoader.GetTokenString("model", &strModel) || !rLoader.GetTokenString("sourceskin", &strSource) ||
            !rLoader.GetTokenString("targetskin", &strTarget))
            continue;
        // The member access binds before the pointer-to-member operator, so this picks the group's
        // map in the current race. Two entries with the same index end up as one part with both
        // skins and the later model.
        RegisterPartData(this->*c_rGroup.pMap, dwIndex, 0, (strPath + strModel).c_str(), (strPath + strSource).c_str(),
                         (strPath + strTarget).c_str());
    }
}
