#include "foundation/python/PythonFiles.h"

#include "platform/File.h"

bool GetScriptFile(CMappedFile& rkFile, const char* c_szFileName, const void** ppData)
{
    return rkFile.Create(c_szFileName, ppData, 0, 0);
}

bool IsScriptFileExist(const char* c_szFileName)
{
    const int fd = platform::FileOpen(c_szFileName, platform::EFileOpen::ReadExisting);
    if (fd < 0)
        return false;
    platform::FileClose(fd);
    return true;
}
