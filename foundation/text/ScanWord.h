#pragma once
// Words of a settings line as "%s" scans them: runs of characters between C white space.
#include <string_view>

bool IsScanSpace(char ch);
// The next word of the text, which is consumed up to its end; empty when only white space is left.
std::string_view ScanWord(std::string_view& rest);
