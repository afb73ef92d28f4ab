#pragma once
// Walks a folder tree and hands every property file in it (and the reserve list) to a property manager.
#include "foundation/file/Dir.h"

class CPropertyManager;

class CPropertyLoader : public CDir
{
public:
    void SetPropertyManager(CPropertyManager* pPropertyManager) { m_pPropertyManager = pPropertyManager; }

    bool OnFolder(const char* c_szFilter, const char* c_szPath, const char* c_szName) override;
    // Failures are ignored: the walk goes on.
    bool OnFile(const char* c_szPath, const char* c_szName) override;

private:
    CPropertyManager* m_pPropertyManager = nullptr;
};
