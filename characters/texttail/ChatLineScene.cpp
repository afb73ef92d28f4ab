/*
 * Holds the latest line per speaker in one file-wide map; each KeepSceneChatLines call empties it,
 * and lines are stored only while keeping is on.
 */
#include "characters/texttail/ChatLineScene.h"

#include <map>

namespace
{
bool s_bKeep = false;
std::map<DWORD, std::string> s_kLines;
} // namespace

void KeepSceneChatLines(bool bKeep)
{
    s_bKeep = bKeep;
    s_kLines.clear();
}

void NoteSceneChatLine(DWORD dwVID, const char* c_szLine)
{
    if (s_bKeep)
        s_kLines[dwVID] = c_szLine ? c_szLine : "";
}

const std::string* FindSceneChatLine(DWORD dwVID)
{
    const auto it = s_kLines.find(dwVID);
    return it == s_kLines.end() ? nullptr : &it->second;
}
