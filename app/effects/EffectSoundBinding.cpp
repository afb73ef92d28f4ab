/*
 * Installs and removes the callback through which effects load their sound scripts, turning the
 * sound loader's timed entries into the effects' own entry type.
 */
#include "app/effects/EffectSoundBinding.h"

#include "effects/data/EffectSoundScript.h"
#include "sound/data/SoundScript.h"

void BindEffectSoundScripts()
{
    SetEffectSoundScriptReader(
        [](const char* c_szFileName, std::vector<SEffectSoundTimeEntry>* pEntries)
        {
            TSoundTimeVector times;
            if (!LoadSoundScriptEntries(c_szFileName, times))
                return false;
            // Cleared only after a successful load, so a failed read leaves the caller's list as
            // it was.
            pEntries->clear();
            pEntries->reserve(times.size());
            for (SSoundTimeEntry& rTime : times)
                pEntries->push_back({rTime.fTime, std::move(rTime.strSoundFileName)});
            return true;
        });
}

void UnbindEffectSoundScripts()
{
    SetEffectSoundScriptReader({});
}
