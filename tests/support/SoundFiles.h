#pragma once
// Small WAV helpers for the sound tests: a file around hand-made data, a PCM image's samples, and the
// signal-to-noise ratio of a decoded copy.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace testsupport
{
inline void PutLe(std::vector<uint8_t>& r, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        r.push_back(uint8_t(v >> (8 * i)));
}

// RIFF/WAVE with the given "fmt " body and data bytes.
inline std::vector<uint8_t> WrapWav(std::span<const uint8_t> fmt, std::span<const uint8_t> data)
{
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    PutLe(wav, uint32_t(4 + 8 + fmt.size() + 8 + data.size()), 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(wav, uint32_t(fmt.size()), 4);
    wav.insert(wav.end(), fmt.begin(), fmt.end());
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    PutLe(wav, uint32_t(data.size()), 4);
    wav.insert(wav.end(), data.begin(), data.end());
    return wav;
}

// A "fmt " body: tag, channels, rate, block size, bits, then the extra bytes (with their length word) when given.
inline std::vector<uint8_t> FormatBody(int tag, int channels, uint32_t rate, int blockAlign, int bits,
                                       std::span<const uint8_t> extra = {}, bool withExtraLength = false)
{
    std::vector<uint8_t> fmt;
    PutLe(fmt, uint32_t(tag), 2);
    PutLe(fmt, uint32_t(channels), 2);
    PutLe(fmt, rate, 4);
    PutLe(fmt, rate * uint32_t(blockAlign), 4);
    PutLe(fmt, uint32_t(blockAlign), 2);
    PutLe(fmt, uint32_t(bits), 2);
    if (withExtraLength)
        PutLe(fmt, uint32_t(extra.size()), 2);
    fmt.insert(fmt.end(), extra.begin(), extra.end());
    return fmt;
}

// The 16-bit samples of a 16-bit PCM WAV image with the canonical 44-byte header.
inline std::vector<int16_t> SamplesOfImage(const void* c_pImage, uint32_t size)
{
    std::vector<int16_t> samples(size > 44 ? (size - 44) / 2 : 0);
    if (!samples.empty())
        std::memcpy(samples.data(), static_cast<const uint8_t*>(c_pImage) + 44, samples.size() * 2);
    return samples;
}

inline double SignalToNoiseDb(std::span<const int16_t> original, std::span<const int16_t> decoded)
{
    double signal = 0.0, noise = 0.0;
    const size_t n = std::min(original.size(), decoded.size());
    for (size_t i = 0; i < n; ++i)
    {
        signal += double(original[i]) * original[i];
        const double d = double(original[i]) - decoded[i];
        noise += d * d;
    }
    return noise == 0.0 ? 200.0 : 10.0 * std::log10(signal / noise);
}
} // namespace testsupport
