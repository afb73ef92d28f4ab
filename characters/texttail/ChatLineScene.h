#pragma once
// The chat lines the server sent, by speaker, for the picture checks beside a screenshot: a bubble should show the line
// its packet brought, whatever its text came to hold. Kept only while asked: otherwise a line leaves nothing behind.
#include "platform/Types.h"

#include <string>

void KeepSceneChatLines(bool bKeep);
// The line shown over the speaker, as the chat packet's handler hands it to the bubble.
void NoteSceneChatLine(DWORD dwVID, const char* c_szLine);
// The speaker's last line noted, or null.
const std::string* FindSceneChatLine(DWORD dwVID);
