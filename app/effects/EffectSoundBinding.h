#pragma once
// Effects read their ".tss" sound scripts through the sound room's reader; the application binds the two.
void BindEffectSoundScripts();
void UnbindEffectSoundScripts();
