#pragma once
// What an effect needs of the sound scripts: the (time, sound) entries of a ".tss" file, read by whoever the
// application binds, and the effect's sounds by frame. Without a reader effects have no sounds.
#include "platform/Types.h"

#include <functional>
#include <string>
#include <vector>

// A sound at a time in seconds from the start of the effect.
struct SEffectSoundTimeEntry
{
    float fTime = 0.0f;
    std::string strSoundFileName;
};

// A sound at a frame of the effect's sound clock, 60 frames a second.
struct SEffectSoundFrameEntry
{
    DWORD dwFrame = 0;
    std::string strSoundFileName;
};
using TEffectSoundFrameList = std::vector<SEffectSoundFrameEntry>;

// Reads the entries of the sound script of that name in their order; false when it is missing or broken.
using TEffectSoundScriptReader =
    std::function<bool(const char* c_szFileName, std::vector<SEffectSoundTimeEntry>* pEntries)>;

void SetEffectSoundScriptReader(TEffectSoundScriptReader reader);
const TEffectSoundScriptReader& GetEffectSoundScriptReader();

// The sound script of an effect script named in lower case with '/': "sound/" and the name after the resource root
// "d:/quor work/" with ".tss" for its extension; empty for a name that does not begin with the root.
std::string GetEffectSoundScriptName(const std::string& c_rstrEffectFileName);

// Frame = time / (1/60 s in single precision), truncated; times before 0 are frame 0.
void ConvertEffectSoundTimesToFrames(const std::vector<SEffectSoundTimeEntry>& c_rTimes,
                                     TEffectSoundFrameList* pFrames);
