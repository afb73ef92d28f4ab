#pragma once
// Where screenshots go and what they are called.
#include "platform/Types.h"

#include <string>

// "MMDD_hhmmss.jpg" of the time, after the prefix.
std::string FormatScreenShotName(const std::string& c_rstrPrefix, const SYSTEMTIME& c_rkTime);
// The documents folder followed by "/TESRA2/", both made when missing. False, with a log line, when the folder
// cannot be made.
bool GetScreenShotFolder(std::string* pstrFolder);
