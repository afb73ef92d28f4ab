/*
 * Reads a sound script into a list of times and file names through the cached text loader, and
 * turns those times into frame numbers for playback by frame.
 */
#include "sound/data/SoundScript.h"

#include "foundation/text/TextFileLoader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

bool LoadSoundScriptEntries(const char* c_szFileName, TSoundTimeVector& rTimeVector)
{
    CTextFileLoader* pLoader = CTextFileLoader::Cache(c_szFileName);
    if (!pLoader || pLoader->IsEmpty())
        return false;
    pLoader->SetTopNode();

    DWORD dwCount = 0;
    if (!pLoader->GetTokenDoubleWord("sounddatacount", &dwCount))
        return false;

    // The count sizes nothing: a hostile count fails at its first missing entry.
    rTimeVector.clear();
    for (DWORD i = 0; i < dwCount; ++i)
    {
        char szKey[32];
        std::snprintf(szKey, sizeof(szKey), "sounddata%02u", unsigned(i));
        const CTokenVector* pTokens = nullptr;
        if (!pLoader->GetTokenVector(szKey, &pTokens) || pTokens->size() != 2)
            return false;
        SSoundTimeEntry& rEntry = rTimeVector.emplace_back();
        rEntry.fTime = std::strtof((*pTokens)[0].c_str(), nullptr);
        rEntry.strSoundFileName = (*pTokens)[1];
    }
    return true;
}

DWORD ConvertSoundTimeToFrame(float fTime)
{
    const float fFrame = fTime / 0.016666668f;
    // Written as a negated test so that NaN, for which the comparison is false, also gives 0.
    if (!(fFrame > 0.0f))
        return 0;
    // This is 2 to the power of 32; from here on the conversion to DWORD would be undefined.
    if (fFrame >= 4294967296.0f)
        return 0xffffffffu;
    // The divisor lies slightly above 1/60, so 0.5 s comes out just under 30 and gives frame 29.
    return DWORD(fFrame);
}

void ConvertSoundDataToFrames(const TSoundTimeVector& c_rTimeVector, TSoundFrameVector& rFrameVector)
{
    rFrameVector.clear();
    rFrameVector.reserve(c_rTimeVector.size());
    for (const SSoundTimeEntry& c_rEntry : c_rTimeVector)
        rFrameVector.push_back({ConvertSoundTimeToFrame(c_rEntry.fTime), c_rEntry.strSoundFileName});
}
