#include "foundation/text/TextFileSource.h"

bool GetTextFileSource(CMappedFile& rFile, const char* c_szFileName, const void** ppvData)
{
    return rFile.Create(c_szFileName, ppvData, 0, 0);
}
