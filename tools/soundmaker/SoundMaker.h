#pragma once
// Test tones as WAV files: 8- or 16-bit PCM, IMA ADPCM or Microsoft ADPCM, mono or stereo. Used by the tests, the
// fuzz seeds and the demo data.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace soundmaker
{
enum class EFormat
{
    Pcm8,
    Pcm16,
    ImaAdpcm,
    MsAdpcm,
};

// False for an unknown name ("pcm8", "pcm16", "ima", "ms").
bool ParseFormat(std::string_view name, EFormat* pFormat);

// Interleaved 16-bit samples of a sine, the same on every channel.
std::vector<int16_t> MakeSine(uint32_t rate, int channels, float seconds, float hz, float amplitude);

// A whole WAV file of the samples in the format; ADPCM blocks are 256 bytes a channel (the last one padded).
std::vector<uint8_t> MakeWav(EFormat format, uint32_t rate, int channels, std::span<const int16_t> samples);
} // namespace soundmaker
