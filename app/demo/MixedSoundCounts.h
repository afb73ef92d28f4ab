#pragma once
// For the demo's check: what the sound output mixed, written at the end of a run when VESK_MIXED_SOUNDS names a file.
// It stays out of the script modules, which hold only their own rows.

namespace demo
{
// One "<name> <frames>" line for every file played as a sound or as music; false when the file cannot be written.
bool WriteMixedSoundCounts(const char* c_szPath);
// WriteMixedSoundCounts to the file VESK_MIXED_SOUNDS names, when it names one, once the sounds playing have ended.
void WriteMixedSoundCountsIfAsked();
} // namespace demo
