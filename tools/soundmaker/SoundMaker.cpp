/*
 * Makes sine tones and wraps 16-bit samples into complete WAV files as PCM or ADPCM. MakeWav
 * chooses the encoding, builds the format fields and the data side by side, and then joins them as
 * RIFF chunks. The two ADPCM encoders work in whole blocks, filling the last one with silence, and
 * DataBytes gives the length to which MakeWav then cuts the data. Their per-channel states repeat
 * the decoder's arithmetic, so that prediction runs on what a player will hear and not on the
 * source. Those states are held for two channels, so ADPCM takes mono or stereo only.
 */
#include "tools/soundmaker/SoundMaker.h"

#include "platform/sound/AdpcmTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace soundmaker
{
namespace
{
using soundrt::c_aiImaIndex;
using soundrt::c_aiImaStep;
using soundrt::c_aiMsAdapt;
using soundrt::c_aiMsCoef;
constexpr size_t c_uBlockBytesPerChannel = 256;

// Appends the low 16 bits, low byte first, as WAV fields need; higher bits are dropped.
void Put16(std::vector<uint8_t>& r, uint32_t v)
{
    r.push_back(uint8_t(v));
    r.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& r, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r.push_back(uint8_t(v >> (8 * i)));
}

// Frames past the end read as silence, which lets the encoders finish a last block without checks
// of their own.
int Sample(std::span<const int16_t> s, size_t frame, int channels, int c)
{
    const size_t i = frame * size_t(channels) + size_t(c);
    return i < s.size() ? s[i] : 0;
}

struct SIma
{
    int predictor = 0;
    int index = 0;
    // Codes the difference from the predictor as a sign bit (8) and three size bits worth step,
    // step/2 and step/4. With step 16 and a sample 21 above the predictor, 16 is taken, 8 does not
    // fit in the remaining 5 and 4 does, giving nibble 5; the predictor then rises by 2 + 4 + 16 =
    // 22.
    int Encode(int sample)
    {
        const int step = c_aiImaStep[size_t(index)];
        int diff = sample - predictor;
        int nibble = 0;
        if (diff < 0)
        {
            nibble = 8;
            diff = -diff;
        }
        if (diff >= step)
            nibble |= 4, diff -= step;
        if (diff >= step / 2)
            nibble |= 2, diff -= step / 2;
        if (diff >= step / 4)
            nibble |= 1;
        // Follow the decoder exactly so both stay in step.
        int delta = step >> 3;
        if (nibble & 1)
            delta += step >> 2;
        if (nibble & 2)
            delta += step >> 1;
        if (nibble & 4)
            delta += step;
        predictor = std::clamp(predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
        // Moves to a smaller or larger step for the next sample; 0 to 88 are the valid places in
        // the step table.
        index = std::clamp(index + c_aiImaIndex[size_t(nibble & 7)], 0, 88);
        return nibble;
    }
};

std::vector<uint8_t> EncodeIma(std::span<const int16_t> s, int channels, size_t& rFramesPerBlock)
{
    const size_t blockAlign = c_uBlockBytesPerChannel * size_t(channels);
    // The header's own frame plus 63 groups of 8, so 505 frames for mono and stereo alike. It is
    // set even when there are no samples, because MakeWav divides by it.
    rFramesPerBlock = 1 + (blockAlign - 4 * size_t(channels)) / (4 * size_t(channels)) * 8;
    const size_t frames = s.size() / size_t(channels);
    std::vector<uint8_t> out;
    std::array<SIma, 2> states;
    for (size_t start = 0; start < frames; start += rFramesPerBlock)
    {
        for (int c = 0; c < channels; ++c)
        {
            // The block starts from the exact sample, which ends any drift from earlier blocks.
            // The step index is carried over and stored, so a block can be decoded by itself.
            states[size_t(c)].predictor = Sample(s, start, channels, c);
            Put16(out, uint16_t(int16_t(states[size_t(c)].predictor)));
            out.push_back(uint8_t(states[size_t(c)].index));
            out.push_back(0);
        }
        const size_t groups = (rFramesPerBlock - 1) / 8;
        // Channels alternate in runs of 8 frames, four bytes each, with the earlier frame in the
        // low nibble.
        for (size_t g = 0; g < groups; ++g)
            for (int c = 0; c < channels; ++c)
                for (size_t k = 0; k < 8; k += 2)
                {
                    const size_t frame = start + 1 + g * 8 + k;
                    const int lo = states[size_t(c)].Encode(Sample(s, frame, channels, c));
                    const int hi = states[size_t(c)].Encode(Sample(s, frame + 1, channels, c));
                    out.push_back(uint8_t(lo | (hi << 4)));
                }
    }
    return out;
}

struct SMs
{
    // c1 and c2 are weights in 256ths, delta is the step size, and s1 and s2 are the last and the
    // second-last decoded samples. The order of the fields matters to the brace initialisers in
    // EncodeMs.
    int c1 = 256, c2 = 0, delta = 16, s1 = 0, s2 = 0;
    // Predicts from the two last decoded samples and codes the error in units of delta. With a
    // prediction of 100, delta 16 and sample 150, the ratio 3.125 rounds to 3 and the decoded
    // sample is 148.
    int Encode(int sample)
    {
        const int predicted = (s1 * c1 + s2 * c2) / 256;
        const double ratio = double(sample - predicted) / delta;
        const int nibble = std::clamp(int(std::lround(ratio)), -8, 7);
        const int decoded = std::clamp(predicted + nibble * delta, -32768, 32767);
        s2 = s1;
        s1 = decoded;
        // Comes after decoding, which needs the old delta. The mask turns a negative nibble into
        // its table index, -3 into 13, and the floor of 16 keeps the step from shrinking to zero.
        delta = std::max(16, (c_aiMsAdapt[size_t(nibble & 15)] * delta) / 256);
        return nibble & 15;
    }
};

std::vector<uint8_t> EncodeMs(std::span<const int16_t> s, int channels, size_t& rFramesPerBlock)
{
    const size_t ch = size_t(channels);
    const size_t blockAlign = c_uBlockBytesPerChannel * ch;
    // Two frames sit in the header and the other 249 bytes a channel hold two nibbles each: 2 +
    // 498 = 500 frames.
    rFramesPerBlock = 2 + (blockAlign - 7 * ch) * 2 / ch;
    const size_t frames = s.size() / ch;
    std::vector<uint8_t> out;
    for (size_t start = 0; start < frames; start += rFramesPerBlock)
    {
        // Per channel the predictor that leaves the smallest error over the block.
        std::array<SMs, 2> states;
        std::array<int, 2> chosen{};
        for (int c = 0; c < channels; ++c)
        {
            double best = std::numeric_limits<double>::max();
            // Encodes the whole block once with each coefficient pair and sums the distance
            // between decoded and wanted samples; on a tie the earlier pair stays.
            for (size_t p = 0; p < c_aiMsCoef.size(); ++p)
            {
                SMs trial{c_aiMsCoef[p][0], c_aiMsCoef[p][1], 16, Sample(s, start + 1, channels, c),
                          Sample(s, start, channels, c)};
                double error = 0.0;
                for (size_t f = 2; f < rFramesPerBlock; ++f)
                {
                    const int want = Sample(s, start + f, channels, c);
                    trial.Encode(want);
                    error += std::abs(double(trial.s1 - want));
                }
                if (error < best)
                {
                    best = error;
                    chosen[size_t(c)] = int(p);
                }
            }
            // A fresh state, as the trials have moved theirs on. The second frame goes into s1 and
            // the first into s2, since s1 is the newer one.
            states[size_t(c)] = {c_aiMsCoef[size_t(chosen[size_t(c)])][0], c_aiMsCoef[size_t(chosen[size_t(c)])][1], 16,
                                 Sample(s, start + 1, channels, c), Sample(s, start, channels, c)};
        }
        // The header is grouped by field, not by channel, and must be written before encoding
        // starts, because Encode changes delta, s1 and s2.
        for (int c = 0; c < channels; ++c)
            out.push_back(uint8_t(chosen[size_t(c)]));
        for (int c = 0; c < channels; ++c)
            Put16(out, uint16_t(states[size_t(c)].delta));
        for (int c = 0; c < channels; ++c)
            Put16(out, uint16_t(int16_t(states[size_t(c)].s1)));
        for (int c = 0; c < channels; ++c)
            Put16(out, uint16_t(int16_t(states[size_t(c)].s2)));
        const size_t nibbles = (rFramesPerBlock - 2) * ch;
        for (size_t i = 0; i < nibbles; i += 2)
        {
            int pair[2];
            for (size_t k = 0; k < 2; ++k)
            {
                // Nibbles alternate between channels, the high one first: in mono a byte holds two
                // frames in a row, in stereo one frame's left and right.
                const size_t n = i + k;
                const size_t c = n % ch;
                pair[k] = states[c].Encode(Sample(s, start + 2 + n / ch, channels, int(c)));
            }
            out.push_back(uint8_t((pair[0] << 4) | pair[1]));
        }
    }
    return out;
}
// The last block holds only what its frames need: full blocks, then the header and the nibbles of the rest (in groups
// of group frames a channel, the header's own frames first).
size_t DataBytes(size_t frames, size_t framesPerBlock, uint32_t ch, size_t headerBytes, size_t group)
{
    // For 600 mono IMA frames: one full block of 256 bytes leaves 95 frames, one of them in the
    // header. The other 94 need 12 groups of 8, or 48 bytes, so the total is 256 + 4 + 48 = 308.
    const size_t blockBytes = c_uBlockBytesPerChannel * ch;
    const size_t rest = frames % framesPerBlock;
    size_t bytes = frames / framesPerBlock * blockBytes;
    if (rest == 0)
        return bytes;
    const size_t headerFrames = headerBytes == 4 ? 1 : 2;
    // A rest that fits in the header needs no nibbles, and the check keeps the unsigned
    // subtraction from wrapping.
    const size_t nibbleFrames = rest > headerFrames ? rest - headerFrames : 0;
    const size_t groups = (nibbleFrames + group - 1) / group;
    return bytes + headerBytes * ch + (groups * group * ch + 1) / 2;
}
} // namespace

// Names are case-sensitive, and *pFormat is left as it was when the name is unknown.
bool ParseFormat(std::string_view name, EFormat* pFormat)
{
    if (name == "pcm8")
        *pFormat = EFormat::Pcm8;
    else if (name == "pcm16")
        *pFormat = EFormat::Pcm16;
    else if (name == "ima")
        *pFormat = EFormat::ImaAdpcm;
    else if (name == "ms")
        *pFormat = EFormat::MsAdpcm;
    else
        return false;
    return true;
}

std::vector<int16_t> MakeSine(uint32_t rate, int channels, float seconds, float hz, float amplitude)
{
    // A negative length counts as zero and gives no samples.
    const size_t frames = size_t(std::max(0.0f, seconds) * float(rate));
    std::vector<int16_t> samples(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f)
    {
        // An amplitude of 1 reaches full scale; the clamp below flattens the peaks of anything
        // louder instead of letting them wrap.
        const double value = std::sin(2.0 * M_PI * hz * double(f) / rate) * amplitude * 32767.0;
        for (int c = 0; c < channels; ++c)
            samples[f * size_t(channels) + size_t(c)] = int16_t(std::lround(std::clamp(value, -32768.0, 32767.0)));
    }
    return samples;
}

std::vector<uint8_t> MakeWav(EFormat format, uint32_t rate, int channels, std::span<const int16_t> samples)
{
    std::vector<uint8_t> data;
    std::vector<uint8_t> fmt;
    const uint32_t ch = uint32_t(channels);
    size_t framesPerBlock = 0;
    switch (format)
    {
    case EFormat::Pcm8:
        // 8-bit WAV samples are unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767
        // becomes 255.
        for (int16_t v : samples)
            data.push_back(uint8_t((v >> 8) + 128));
        Put16(fmt, 1), Put16(fmt, ch), Put32(fmt, rate), Put32(fmt, rate * ch), Put16(fmt, ch), Put16(fmt, 8);
        break;
    case EFormat::Pcm16:
        for (int16_t v : samples)
            Put16(data, uint16_t(v));
        Put16(fmt, 1), Put16(fmt, ch), Put32(fmt, rate), Put32(fmt, rate * ch * 2), Put16(fmt, ch * 2), Put16(fmt, 16);
        break;
    case EFormat::ImaAdpcm:
        data = EncodeIma(samples, channels, framesPerBlock);
        data.resize(DataBytes(samples.size() / ch, framesPerBlock, ch, 4, 8));
        // After the bits per sample come the size of the extra fields, 2 bytes, and the frames per
        // block that a decoder needs.
        Put16(fmt, 0x11), Put16(fmt, ch), Put32(fmt, rate),
            Put32(fmt, uint32_t(rate * c_uBlockBytesPerChannel * ch / framesPerBlock)),
            Put16(fmt, uint32_t(c_uBlockBytesPerChannel * ch)), Put16(fmt, 4), Put16(fmt, 2),
            Put16(fmt, uint32_t(framesPerBlock));
        break;
    case EFormat::MsAdpcm:
        data = EncodeMs(samples, channels, framesPerBlock);
        data.resize(DataBytes(samples.size() / ch, framesPerBlock, ch, 7, 2));
        // The extra fields take 32 bytes: frames per block, the number of coefficient pairs, and
        // seven pairs of 4 bytes. The written 7 has to agree with the table's length.
        Put16(fmt, 2), Put16(fmt, ch), Put32(fmt, rate),
            Put32(fmt, uint32_t(rate * c_uBlockBytesPerChannel * ch / framesPerBlock)),
            Put16(fmt, uint32_t(c_uBlockBytesPerChannel * ch)), Put16(fmt, 4), Put16(fmt, 4 + 4 * 7),
            Put16(fmt, uint32_t(framesPerBlock)), Put16(fmt, 7);
        for (const auto& c_rCoef : c_aiMsCoef)
            Put16(fmt, uint16_t(int16_t(c_rCoef[0]))), Put16(fmt, uint16_t(int16_t(c_rCoef[1])));
        break;
    }
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    // Counts everything after this field, the pad byte included. One 16-bit mono sample gives 4 +
    // 8 + 16 + 8 + 2 = 38 in a file of 46 bytes.
    Put32(wav, uint32_t(4 + 8 + fmt.size() + 8 + data.size() + (data.size() & 1)));
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(wav, uint32_t(fmt.size()));
    wav.insert(wav.end(), fmt.begin(), fmt.end());
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    Put32(wav, uint32_t(data.size()));
    wav.insert(wav.end(), data.begin(), data.end());
    // RIFF chunks start at even offsets, so odd data gets a pad byte that the data chunk's own
    // size leaves out.
    if (data.size() & 1)
        wav.push_back(0);
    return wav;
}
} // namespace soundmaker
