#pragma once
// Small test movies written with libavcodec's own encoders: an MPEG-1 system stream (MPEG-1 video, MPEG audio layer
// II) or an AVI of MPEG-4 version 3 video with MPEG layer-3 audio, of a given size, length and picture pattern, with
// a sine tone. Used by the tests, the fuzz seeds, the benchmark and the demo data.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace moviemaker
{
enum class EKind
{
    Mpeg1, // ".mpg"
    Mp43,  // AVI, named ".mp43"
};

enum class EPattern
{
    Colours, // frame i is one colour, FrameColour(i)
    Logo,    // a dark field with a light band sweeping across and a coloured square at the middle
};

struct SMovieSpec
{
    EKind kind = EKind::Mpeg1;
    int width = 320;
    int height = 240;
    int frames = 50;
    // Frames a second; MPEG-1 takes 24, 25, 30, 50 or 60.
    int fps = 25;
    EPattern pattern = EPattern::Colours;
    // The tone's pitch; 0 writes no sound.
    float hz = 440.0f;
};

bool ParseKind(std::string_view name, EKind* pKind);
bool ParsePattern(std::string_view name, EPattern* pPattern);

// 0x00RRGGBB of frame i of the colour pattern.
uint32_t FrameColour(int frame);
// The sound's sample rate.
constexpr int c_iAudioRate = 44100;

// False with the reason in *pError.
bool MakeMovie(const SMovieSpec& c_rSpec, const std::string& c_rstPath, std::string* pError);
} // namespace moviemaker
