#pragma once
// The music of the field the main character enters, as the loading phase last learned it.
#include <string>

void SetFieldMusicFileName(const char* c_szFileName);
void SetFieldMusicFileInfo(const char* c_szFileName, float fVolume);
const char* GetFieldMusicFileName();
float GetFieldMusicVolume();

namespace field_music
{
// Back to no name and volume 0.02. For tests.
void Reset();
} // namespace field_music
