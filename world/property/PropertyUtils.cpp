#include "world/property/PropertyUtils.h"

#include "world/base/Numbers.h"

#include <cstring>

namespace
{
const char* const c_aszPropertyTypeName[PROPERTY_TYPE_MAX_NUM] = {
    "None", "Tree", "Building", "Effect", "Ambience", "DungeonBlock",
};

// "PropertyType" must be the kind's name; then "PropertyName" is read.
bool ReadKindAndName(const CProperty* pProperty, int iType, std::string* pstrName)
{
    const char* c_szValue = nullptr;
    if (!pProperty || !pProperty->GetString("PropertyType", &c_szValue) || GetPropertyType(c_szValue) != iType)
        return false;
    if (!pProperty->GetString("PropertyName", &c_szValue))
        return false;
    *pstrName = c_szValue;
    return true;
}

bool ReadString(const CProperty* pProperty, const char* c_szKey, std::string* pstrValue)
{
    const char* c_szValue = nullptr;
    if (!pProperty->GetString(c_szKey, &c_szValue))
        return false;
    *pstrValue = c_szValue;
    return true;
}

bool ReadFloat(const CProperty* pProperty, const char* c_szKey, float* pfValue)
{
    const char* c_szValue = nullptr;
    if (!pProperty->GetString(c_szKey, &c_szValue))
        return false;
    *pfValue = ParseFloat(c_szValue);
    return true;
}

// The model file with its last extension (cut at the last '.' anywhere) replaced by ".tdatr".
std::string AttributeFileOf(const std::string& c_rstrModelFile)
{
    const size_t uDot = c_rstrModelFile.rfind('.');
    return (uDot == std::string::npos ? c_rstrModelFile : c_rstrModelFile.substr(0, uDot)) + ".tdatr";
}
} // namespace

int GetPropertyType(const char* c_szPropertyType)
{
    if (!c_szPropertyType)
        return PROPERTY_TYPE_NONE;
    for (int i = 0; i < PROPERTY_TYPE_MAX_NUM; ++i)
        if (std::strcmp(c_szPropertyType, c_aszPropertyTypeName[i]) == 0)
            return i;
    return PROPERTY_TYPE_NONE;
}

bool PropertyBuildingStringToData(const CProperty* pProperty, SBuildingData* pData)
{
    if (!ReadKindAndName(pProperty, PROPERTY_TYPE_BUILDING, &pData->strName))
        return false;
    if (!ReadString(pProperty, "BuildingFile", &pData->strFileName))
        return false;
    pData->strAttributeDataFileName = AttributeFileOf(pData->strFileName);
    std::string strShadowFlag;
    pData->isShadowFlag = ReadString(pProperty, "ShadowFlag", &strShadowFlag) ? ParseInt(strShadowFlag) : 0;
    return true;
}

bool PropertyEffectStringToData(const CProperty* pProperty, SEffectData* pData)
{
    if (!ReadKindAndName(pProperty, PROPERTY_TYPE_EFFECT, &pData->strName))
        return false;
    return ReadString(pProperty, "EffectFile", &pData->strFileName);
}

bool PropertyAmbienceStringToData(const CProperty* pProperty, SAmbienceData* pData)
{
    if (!ReadKindAndName(pProperty, PROPERTY_TYPE_AMBIENCE, &pData->strName))
        return false;
    if (!ReadString(pProperty, "PlayType", &pData->strPlayType))
        return false;
    if (!ReadFloat(pProperty, "PlayInterval", &pData->fPlayInterval))
        return false;
    if (!ReadFloat(pProperty, "PlayIntervalVariation", &pData->fPlayIntervalVariation))
        return false;
    if (!ReadFloat(pProperty, "MaxVolumeAreaPercentage", &pData->fMaxVolumeAreaPercentage))
        pData->fMaxVolumeAreaPercentage = 0.0f;
    return pProperty->GetVector("AmbienceSoundVector", pData->AmbienceSoundVector);
}

bool PropertyDungeonBlockStringToData(const CProperty* pProperty, SDungeonBlockData* pData)
{
    if (!ReadKindAndName(pProperty, PROPERTY_TYPE_DUNGEON_BLOCK, &pData->strName))
        return false;
    if (!ReadString(pProperty, "dungeonblockfile", &pData->strFileName))
        return false;
    pData->strAttributeDataFileName = AttributeFileOf(pData->strFileName);
    return true;
}
