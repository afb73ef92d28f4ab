#pragma once
// Short tunes from note names, for the demo's music and its sounds: each note a soft plucked tone (a few
// harmonics under a quick attack and a decay), chords by '+', rests by 'R'.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace soundmaker
{
// "C4", "F#3", "Bb5" or "R", then ":beats" (a number, 1 when left out); notes of a chord joined by '+', such as
// "C4+E4+G4:2". False with the reason for anything else.
bool ParseNote(std::string_view text, std::vector<float>* pHz, float* pBeats, std::string* pError);

// Mono 16-bit samples of the notes in turn at the given beats a minute; false with the reason of a bad note.
bool MakeTune(uint32_t rate, float bpm, const std::vector<std::string>& c_rNotes, std::vector<int16_t>* pSamples,
              std::string* pError);
} // namespace soundmaker
