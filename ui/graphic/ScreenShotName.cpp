/*
 * Builds a screenshot's time-stamped file name and finds its folder under the user's documents,
 * creating it when needed. The folder ends in a slash, so it can serve directly as the prefix of
 * the name.
 */
#include "ui/graphic/ScreenShotName.h"

#include "foundation/log/Debug.h"
#include "platform/shell/ShellFolder.h"

#include <cstdio>

std::string FormatScreenShotName(const std::string& c_rstrPrefix, const SYSTEMTIME& c_rkTime)
{
    char szStamp[32];
    // 7 March, 14:05:09 gives "0307_140509.jpg". The year is left out, and two shots with one
    // prefix in the same second share a name.
    std::snprintf(szStamp, sizeof(szStamp), "%02d%02d_%02d%02d%02d.jpg", c_rkTime.wMonth, c_rkTime.wDay, c_rkTime.wHour,
                  c_rkTime.wMinute, c_rkTime.wSecond);
    return c_rstrPrefix + szStamp;
}

bool GetScreenShotFolder(std::string* pstrFolder)
{
    std::string strDocuments;
    if (!platform::GetDocumentsFolder(true, &strDocuments))
        strDocuments.clear();
    const std::string strFolder = strDocuments + "/TESRA2/";
    // An empty documents path is ruled out first, so "/TESRA2" is never made at the root.
    // CreateFolder gets the path without its trailing slash.
    if (strDocuments.empty() || !platform::CreateFolder(strFolder.substr(0, strFolder.size() - 1)))
    {
        TraceError("Failed to create directory [%s]\n", strFolder.c_str());
        return false;
    }
    *pstrFolder = strFolder;
    return true;
}
