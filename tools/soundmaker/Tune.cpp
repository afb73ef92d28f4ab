/*
 * Turns written notes into one mono buffer of samples. MakeTune hands each string to ParseNote,
 * which splits off the beats and passes each chord member to ParsePitch for its frequency. The
 * tones are summed into a float mix, where neighbouring notes may overlap, and the finished mix is
 * converted to 16 bits with one scale factor for the whole tune. A bad note ends the work before
 * the caller's samples are touched.
 */
#include "tools/soundmaker/Tune.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace soundmaker
{
namespace
{
constexpr double c_dTwoPi = 6.283185307179586;

// Semitones above C of each letter.
int LetterSemitone(char c)
{
    switch (c)
    {
    case 'C':
        return 0;
    case 'D':
        return 2;
    case 'E':
        return 4;
    case 'F':
        return 5;
    case 'G':
        return 7;
    case 'A':
        return 9;
    case 'B':
        return 11;
    }
    return -1;
}

bool ParsePitch(std::string_view text, float* pHz)
{
    if (text.size() < 2 || LetterSemitone(text[0]) < 0)
        return false;
    int semitone = LetterSemitone(text[0]);
    size_t at = 1;
    // The flat sign is a lower-case 'b', so it can't be confused with the note B. "Cb4" gives
    // semitone -1, which is the pitch of B3.
    if (text[at] == '#' || text[at] == 'b')
        semitone += text[at++] == '#' ? 1 : -1;
    // The length is compared first, so "C#" without an octave fails before text[at] is read past
    // the end.
    if (at + 1 != text.size() || text[at] < '0' || text[at] > '8')
        return false;
    // A4 gives (4 + 1) * 12 + 9 = 69 and so exactly 440 Hz; C4 gives 60, about 261.6 Hz.
    const int midi = (text[at] - '0' + 1) * 12 + semitone;
    *pHz = float(440.0 * std::pow(2.0, (midi - 69) / 12.0));
    return true;
}
} // namespace

bool ParseNote(std::string_view text, std::vector<float>* pHz, float* pBeats, std::string* pError)
{
    pHz->clear();
    *pBeats = 1.0f;
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos)
    {
        const std::string beats(text.substr(colon + 1));
        char* pEnd = nullptr;
        *pBeats = std::strtof(beats.c_str(), &pEnd);
        // The range is written as a negated test so that a NaN fails too. *pEnd catches trailing
        // text such as "2x".
        if (beats.empty() || *pEnd || !(*pBeats > 0.0f && *pBeats <= 64.0f))
        {
            *pError = "bad beats in " + std::string(text);
            return false;
        }
        text = text.substr(0, colon);
    }
    // A rest succeeds with no pitches; its beats still move the tune on.
    if (text == "R")
        return true;
    while (!text.empty())
    {
        const size_t plus = text.find('+');
        float hz = 0.0f;
        if (!ParsePitch(text.substr(0, plus), &hz))
        {
            *pError = "bad note " + std::string(text.substr(0, plus));
            return false;
        }
        pHz->push_back(hz);
        if (plus == std::string_view::npos)
            break;
        text = text.substr(plus + 1);
        if (text.empty())
        {
            *pError = "a chord ends in '+'";
            return false;
        }
    }
    // Reached with nothing in pHz when the text before the colon is empty, as in ":2".
    if (pHz->empty())
    {
        *pError = "an empty note";
        return false;
    }
    return true;
}

bool MakeTune(uint32_t rate, float bpm, const std::vector<std::string>& c_rNotes, std::vector<int16_t>* pSamples,
              std::string* pError)
{
    if (rate < 1000 || !(bpm >= 20.0f && bpm <= 600.0f))
    {
        *pError = "rate 1000 or more, 20 to 600 beats a minute";
        return false;
    }
    std::vector<float> mix;
    size_t at = 0;
    for (const std::string& c_rNote : c_rNotes)
    {
        std::vector<float> hz;
        float beats = 1.0f;
        if (!ParseNote(c_rNote, &hz, &beats, pError))
            return false;
        // One beat at 120 a minute and a rate of 22050 is 11025 frames; the ring below adds 2756.
        const size_t frames = size_t(double(beats) * 60.0 / bpm * rate);
        // A note rings on a little past its beats, under the next.
        const size_t ring = frames + rate / 8;
        mix.resize(std::max(mix.size(), at + ring), 0.0f);
        for (const float f : hz)
            for (size_t i = 0; i < ring; ++i)
            {
                const double t = double(i) / rate;
                // The attack reaches full level after 5 ms. The decay stretches with the note's
                // length, and the added 0.05 keeps the divisor above zero for very short notes.
                const double envelope = std::min(1.0, t * 200.0) * std::exp(-3.0 * t / (double(frames) / rate + 0.05));
                const double phase = c_dTwoPi * f * t;
                const double tone = std::sin(phase) + 0.35 * std::sin(2.0 * phase) + 0.12 * std::sin(3.0 * phase);
                // Dividing by the square root keeps chords from growing too loud: each of four
                // notes enters at half level.
                mix[at + i] += float(envelope * tone / std::sqrt(double(hz.size())));
            }
        at += frames;
    }
    mix.resize(std::max(mix.size(), at));
    const float peak = std::max(
        1e-6f, *std::max_element(mix.begin(), mix.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    const float scale = 0.6f * 32767.0f / std::fabs(peak);
    pSamples->clear();
    pSamples->reserve(mix.size());
    for (const float v : mix)
        pSamples->push_back(int16_t(std::lround(std::clamp(v * scale, -32767.0f, 32767.0f))));
    return true;
}
} // namespace soundmaker
