#pragma once
// Sound scripts (".tss"): which sound a motion or an effect plays at which time, and those times as frames.
#include "platform/Types.h"

#include <string>
#include <vector>

struct SSoundTimeEntry
{
    float fTime = 0.0f;
    std::string strSoundFileName;
};

struct SSoundFrameEntry
{
    DWORD dwFrame = 0; // 60 frames to the second
    std::string strSoundFileName;
};

using TSoundTimeVector = std::vector<SSoundTimeEntry>;
using TSoundFrameVector = std::vector<SSoundFrameEntry>;

// Reads "sounddatacount" and the entries "sounddata%02d" (a time and a file name each). False for a missing file,
// count or entry, or an entry that is not exactly two tokens; the list may then hold a part of the entries.
bool LoadSoundScriptEntries(const char* c_szFileName, TSoundTimeVector& rTimeVector);
// Frame = time / (1/60 s as a float), truncated; 0 for a negative or NaN time, the 32-bit maximum beyond it.
void ConvertSoundDataToFrames(const TSoundTimeVector& c_rTimeVector, TSoundFrameVector& rFrameVector);
DWORD ConvertSoundTimeToFrame(float fTime);
