#include "world/property/PropertyLoader.h"

#include "foundation/base/Path.h"
#include "world/property/PropertyManager.h"

#include <string>

bool CPropertyLoader::OnFolder(const char* c_szFilter, const char* c_szPath, const char* c_szName)
{
    CPropertyLoader loader;
    loader.SetPropertyManager(m_pPropertyManager);
    loader.Create(c_szFilter, (std::string(c_szPath) + c_szName).c_str());
    return true;
}

bool CPropertyLoader::OnFile(const char* c_szPath, const char* c_szName)
{
    if (!m_pPropertyManager)
        return true;
    std::string strFileName = std::string(c_szPath) + c_szName;
    NormalizePathInPlace(strFileName);
    if (strFileName == "property/reserve")
        m_pPropertyManager->LoadReservedCRC(strFileName.c_str());
    else
        m_pPropertyManager->Register(strFileName.c_str());
    return true;
}
