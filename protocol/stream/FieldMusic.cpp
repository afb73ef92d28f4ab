/*
 * Keeps one process-wide music name and volume, which the setters write and the getters read.
 */
#include "protocol/stream/FieldMusic.h"

namespace
{
constexpr float c_fDefaultVolume = 0.02f;

struct SFieldMusic
{
    std::string strFileName;
    float fVolume = c_fDefaultVolume;
};

SFieldMusic& Music()
{
    static SFieldMusic s_music;
    return s_music;
}
} // namespace

// Null is stored as an empty name, and the volume keeps its last value.
void SetFieldMusicFileName(const char* c_szFileName)
{
    Music().strFileName = c_szFileName ? c_szFileName : "";
}

void SetFieldMusicFileInfo(const char* c_szFileName, float fVolume)
{
    SetFieldMusicFileName(c_szFileName);
    Music().fVolume = fVolume;
}

// The pointer leads into the stored string, so it must not be kept across a later set or reset.
const char* GetFieldMusicFileName()
{
    return Music().strFileName.c_str();
}

float GetFieldMusicVolume()
{
    return Music().fVolume;
}

namespace field_music
{
void Reset()
{
    Music() = SFieldMusic{};
}
} // namespace field_music
