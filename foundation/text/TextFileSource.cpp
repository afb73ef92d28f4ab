#include "foundation/text/TextFileSource.h"

#include "foundation/pack/VeskPackManager.h"

bool GetTextFileSource(CMappedFile& rFile, const char* c_szFileName, const void** ppvData)
{
    // Tools and tests may run without a pack manager: they read from disk.
    if (CVeskPackManager* packs = CVeskPackManager::InstancePtr())
        return packs->Get(rFile, c_szFileName, ppvData);
    return rFile.Create(c_szFileName, ppvData, 0, 0);
}
