/*
 * Keeps the state common to maps and fills part of it from the map's property file. SetName must
 * come before LoadProperty, because the file's path is built from the name. Drawing goes through a
 * ready check, and an environment record is stored before the derived map's hook runs, so the hook
 * can read it from the base.
 */
#include "world/map/MapBase.h"

#include "foundation/log/Debug.h"
#include "foundation/text/MultipleTextData.h"

CMapBase::CMapBase()
{
    // Named with its class because a virtual call in a constructor would not reach a derived
    // override anyway.
    CMapBase::Clear();
}

CMapBase::~CMapBase() = default;

void CMapBase::Clear()
{
    m_strName.clear();
    m_strParentMapName.clear();
    m_eType = MAPTYPE_INVALID;
    mc_pEnvironmentData = nullptr;
    SetReady(false);
}

void CMapBase::Render()
{
    if (IsReady())
        OnRender();
}

void CMapBase::SetEnvironmentData(const SEnvironmentData* c_pEnvironmentData)
{
    mc_pEnvironmentData = c_pEnvironmentData;
    SetEnvironmentDataPtr();
}

void CMapBase::ResetEnvironmentData(const SEnvironmentData* c_pEnvironmentData)
{
    mc_pEnvironmentData = c_pEnvironmentData;
    ResetEnvironmentDataPtr();
}

bool CMapBase::LoadProperty()
{
    const std::string strFileName = GetName() + "\\MapProperty.txt";
    const char* c_szFileName = strFileName.c_str();

    CTokenVectorMap stTokenVectorMap;
    if (!LoadMultipleTextData(c_szFileName, stTokenVectorMap))
    {
        TraceError("CMapBase::LoadProperty(FileName=%s) - LoadMultipleTextData ERROR "
                   "\xC6\xC4\xC0\xCF\xC0\xCC \xBE\xF8\xC0\xBB \xB0\xA1\xB4\xC9\xBC\xBA\xC0\xCC "
                   "\xB8\xB9\xBD\xC0\xB4\xCF\xB4\xD9.",
                   c_szFileName);
        return false;
    }

    const auto itScriptType = stTokenVectorMap.find("scripttype");
    // An empty value list counts as missing, which makes the second[0] reads below valid.
    if (itScriptType == stTokenVectorMap.end() || itScriptType->second.empty())
    {
        TraceError("CMapBase::LoadProperty(FileName=%s) - FIND 'scripttype' - FAILED", c_szFileName);
        return false;
    }
    const auto itMapType = stTokenVectorMap.find("maptype");
    if (itMapType == stTokenVectorMap.end() || itMapType->second.empty())
    {
        TraceError("CMapBase::LoadProperty(FileName=%s) - FIND 'maptype' - FAILED", c_szFileName);
        return false;
    }

    // Taken before the type check, so it is set even when that fails.
    const auto itParent = stTokenVectorMap.find("parentmapname");
    if (itParent != stTokenVectorMap.end() && !itParent->second.empty())
        SetParentMapName(itParent->second[0]);

    if (itScriptType->second[0] != "MapProperty")
    {
        TraceError("CMapBase::LoadProperty(FileName=%s) - Resourse Type ERROR", c_szFileName);
        return false;
    }

    const std::string& c_rstrMapType = itMapType->second[0];
    // The match is case-sensitive: "outdoor" equals none of the three words and leaves the earlier
    // type in place.
    if (c_rstrMapType == "Indoor")
        SetType(MAPTYPE_INDOOR);
    else if (c_rstrMapType == "Outdoor")
        SetType(MAPTYPE_OUTDOOR);
    else if (c_rstrMapType == "Invalid")
        SetType(MAPTYPE_INVALID);
    return true;
}
