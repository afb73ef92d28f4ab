#pragma once
// The kinds of properties and the typed records the area code makes from them.
#include "world/property/Property.h"

#include <string>
#include <vector>

struct SBuildingData
{
    std::string strName;
    std::string strFileName;
    std::string strAttributeDataFileName;
    int32_t isShadowFlag = 0;
};

struct SEffectData
{
    std::string strName;
    std::string strFileName;
};

struct SAmbienceData
{
    std::string strName;
    std::string strPlayType;
    float fPlayInterval = 0.0f;
    float fPlayIntervalVariation = 0.0f;
    float fMaxVolumeAreaPercentage = 0.0f;
    std::vector<std::string> AmbienceSoundVector;
};

struct SDungeonBlockData
{
    std::string strName;
    std::string strFileName;
    std::string strAttributeDataFileName;
};

// The kind number of a "PropertyType" value, compared exactly; 0 for any other text.
int GetPropertyType(const char* c_szPropertyType);

// Each fills the record from a property of its kind; false when the kind differs or a required key is missing (the
// record may then be partly filled).
bool PropertyBuildingStringToData(const CProperty* pProperty, SBuildingData* pData);
bool PropertyEffectStringToData(const CProperty* pProperty, SEffectData* pData);
bool PropertyAmbienceStringToData(const CProperty* pProperty, SAmbienceData* pData);
bool PropertyDungeonBlockStringToData(const CProperty* pProperty, SDungeonBlockData* pData);
