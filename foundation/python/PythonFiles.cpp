/*
 * Passes script file requests to the pack manager, looked up afresh on each call; without one,
 * both functions log an error and answer false.
 */
#include "foundation/python/PythonFiles.h"

#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"

namespace
{
CVeskPackManager* PackManager()
{
    CVeskPackManager* pkManager = CVeskPackManager::InstancePtr();
    if (!pkManager)
        TraceError("script files: there is no pack manager");
    return pkManager;
}
} // namespace

// Without a manager, rkFile and *ppData stay untouched, so read them after true only.
bool GetScriptFile(CMappedFile& rkFile, const char* c_szFileName, const void** ppData)
{
    CVeskPackManager* pkManager = PackManager();
    return pkManager && pkManager->Get(rkFile, c_szFileName, ppData);
}

bool IsScriptFileExist(const char* c_szFileName)
{
    CVeskPackManager* pkManager = PackManager();
    return pkManager && pkManager->IsExist(c_szFileName);
}
