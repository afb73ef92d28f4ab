/*
 * Finds the sound script that belongs to an effect and turns its entry times into frame numbers.
 * The bound reader is the one piece of shared state; naming and conversion work without it.
 */
#include "effects/data/EffectSoundScript.h"

#include <string_view>

namespace
{
constexpr std::string_view c_strResourceRoot = "d:/quor work/";
constexpr float c_fFrameSecond = 0.016666668f;

TEffectSoundScriptReader& Reader()
{
    static TEffectSoundScriptReader s_reader;
    return s_reader;
}

DWORD TimeToFrame(float fTime)
{
    const float fFrame = fTime / c_fFrameSecond;
    // Written as a negation so that NaN also becomes frame 0. The cast truncates: 0.5 s gives
    // about 29.999998, hence frame 29.
    if (!(fFrame > 0.0f))
        return 0;
    if (fFrame >= 4294967296.0f)
        return 0xFFFFFFFF;
    return DWORD(fFrame);
}
} // namespace

void SetEffectSoundScriptReader(TEffectSoundScriptReader reader)
{
    Reader() = std::move(reader);
}

const TEffectSoundScriptReader& GetEffectSoundScriptReader()
{
    return Reader();
}

std::string GetEffectSoundScriptName(const std::string& c_rstrEffectFileName)
{
    std::string_view name = c_rstrEffectFileName;
    const size_t uDot = name.rfind('.');
    if (uDot != std::string_view::npos)
        name = name.substr(0, uDot);
    // The root alone, with nothing after it, also gives an empty name.
    if (name.size() <= c_strResourceRoot.size() || !name.starts_with(c_strResourceRoot))
        return {};
    return "sound/" + std::string(name.substr(c_strResourceRoot.size())) + ".tss";
}

void ConvertEffectSoundTimesToFrames(const std::vector<SEffectSoundTimeEntry>& c_rTimes, TEffectSoundFrameList* pFrames)
{
    // Without entries, the list keeps its earlier contents.
    if (c_rTimes.empty())
        return;
    pFrames->clear();
    pFrames->reserve(c_rTimes.size());
    for (const SEffectSoundTimeEntry& c_rTime : c_rTimes)
        pFrames->push_back({TimeToFrame(c_rTime.fTime), c_rTime.strSoundFileName});
}
