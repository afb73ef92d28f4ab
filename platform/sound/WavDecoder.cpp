// RIFF/WAVE: the chunk walk, PCM, IMA ADPCM and Microsoft ADPCM.
#include "platform/sound/Decoder.h"

#include "platform/sound/AdpcmTables.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace soundrt
{
namespace
{
constexpr int c_iTagPcm = 1;
constexpr int c_iTagMsAdpcm = 2;
constexpr int c_iTagImaAdpcm = 0x11;

// Built from single bytes, so neither alignment nor the host's byte order matters.
uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t U32le(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct SWavFormat
{
    int tag = 0;
    int channels = 0;
    uint32_t rate = 0;
    int blockAlign = 0;
    int bits = 0;
    uint32_t samplesPerBlock = 0;                 // ADPCM: frames one full block gives
    std::vector<std::array<int, 2>> coefficients; // Microsoft ADPCM
};

using soundrt::c_aiImaIndex;
using soundrt::c_aiImaStep;
using soundrt::c_aiMsAdapt;

// The running state of one channel within a block; the block header sets it anew each time.
struct SImaState
{
    int predictor = 0;
    int index = 0;
    int16_t Next(int nibble)
    {
        const int step = c_aiImaStep[size_t(index)];
        // The low three bits add fractions of the step to a fixed eighth, and bit 8 is the sign.
        // With a step of 16, nibble 5 gives 2 + 4 + 16 = 22, and nibble 13 gives -22.
        int diff = step >> 3;
        if (nibble & 1)
            diff += step >> 2;
        if (nibble & 2)
            diff += step >> 1;
        if (nibble & 4)
            diff += step;
        predictor = std::clamp(predictor + ((nibble & 8) ? -diff : diff), -32768, 32767);
        // The clamp keeps the next lookup inside the step table.
        index = std::clamp(index + c_aiImaIndex[size_t(nibble & 7)], 0, 88);
        return int16_t(predictor);
    }
};

// IMA ADPCM block: per channel a 4-byte header (first sample, step index), then per channel groups of 4 bytes
// (8 samples, low nibble first). pOut gets the frames; the count decoded.
size_t DecodeImaBlock(const uint8_t* p, size_t n, int channels, int16_t* pOut, size_t maxFrames)
{
    const size_t header = size_t(4 * channels);
    // A block cut off inside its header gives no frames, which ends the reading in NextBlock.
    if (n < header || maxFrames == 0)
        return 0;
    std::array<SImaState, 2> states;
    for (int c = 0; c < channels; ++c)
    {
        states[size_t(c)].predictor = int16_t(U16(p + 4 * c));
        // The index comes straight from the file and is limited before it is used as a table
        // index.
        states[size_t(c)].index = std::min<int>(p[4 * c + 2], 88);
        pOut[c] = int16_t(states[size_t(c)].predictor);
    }
    const size_t groups = (n - header) / (4 * size_t(channels));
    // The header's sample is the first frame and every group adds 8. A mono block of 36 bytes has
    // 8 groups and gives 65 frames; bytes that fill no group are dropped.
    const size_t frames = std::min(maxFrames, 1 + groups * 8);
    const uint8_t* pData = p + header;
    for (size_t g = 0; g < groups; ++g)
        for (int c = 0; c < channels; ++c)
        {
            const uint8_t* pGroup = pData + (g * size_t(channels) + size_t(c)) * 4;
            for (size_t k = 0; k < 8; ++k)
            {
                const int nibble = (k & 1) ? (pGroup[k / 2] >> 4) : (pGroup[k / 2] & 0x0f);
                const int16_t sample = states[size_t(c)].Next(nibble);
                // Frame 0 is the header's sample, so group data begins at frame 1.
                const size_t frame = 1 + g * 8 + k;
                if (frame < frames)
                    pOut[frame * size_t(channels) + size_t(c)] = sample;
            }
        }
    return frames;
}

// Microsoft ADPCM block: predictor indices, deltas, second and first samples per channel, then nibbles high first,
// channels alternating.
size_t DecodeMsBlock(const uint8_t* p, size_t n, const SWavFormat& f, int16_t* pOut, size_t maxFrames)
{
    const int ch = f.channels;
    const size_t header = size_t(7 * ch);
    // The two header frames are written without a further check, so pOut must have room for both.
    if (n < header || maxFrames < 2)
        return 0;
    std::array<int, 2> c1{}, c2{}, delta{}, s1{}, s2{};
    for (int c = 0; c < ch; ++c)
    {
        const size_t predictor = p[c];
        // The index is a byte from the file and may point past the table; such a block decodes to
        // nothing.
        if (predictor >= f.coefficients.size())
            return 0;
        c1[size_t(c)] = f.coefficients[predictor][0];
        c2[size_t(c)] = f.coefficients[predictor][1];
        // The fields of a kind lie together for all channels. In stereo the indices are at 0, the
        // deltas at 2, the newer samples at 6, the older ones at 10, and the nibbles start at 14.
        delta[size_t(c)] = int16_t(U16(p + ch + 2 * c));
        s1[size_t(c)] = int16_t(U16(p + 3 * ch + 2 * c));
        s2[size_t(c)] = int16_t(U16(p + 5 * ch + 2 * c));
        // s2 is the older sample, so it is put out first although it is stored last.
        pOut[c] = int16_t(s2[size_t(c)]);
        pOut[ch + c] = int16_t(s1[size_t(c)]);
    }
    const size_t nibbles = (n - header) * 2;
    const size_t frames = std::min(maxFrames, 2 + nibbles / size_t(ch));
    for (size_t i = 0; i < nibbles; ++i)
    {
        const size_t c = i % size_t(ch);
        const size_t frame = 2 + i / size_t(ch);
        if (frame >= frames)
            break;
        const uint8_t byte = p[header + i / 2];
        // The high nibble comes first here, the other way round from the IMA block.
        const int nibble = (i & 1) ? (byte & 0x0f) : (byte >> 4);
        // Four-bit two's complement: 13 means -3.
        const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        // 64-bit: hostile coefficients and deltas must not overflow.
        const int64_t predicted = (int64_t(s1[c]) * c1[c] + int64_t(s2[c]) * c2[c]) / 256;
        // With samples 100 and 50 and coefficients 512 and -256 the prediction is (51200 - 12800)
        // / 256 = 150. A nibble of -3 at delta 16 then makes it 102.
        const int16_t sample =
            int16_t(std::clamp<int64_t>(predicted + int64_t(signedNibble) * delta[c], -32768, 32767));
        // The history moves on after the prediction has used both values, and s2 must take the old
        // s1 before s1 is overwritten.
        s2[c] = s1[c];
        s1[c] = sample;
        // The floor of 16 keeps the delta from shrinking to nothing, after which nibbles would
        // have no effect. The ceiling keeps it within an int.
        delta[c] = int(std::clamp<int64_t>(int64_t(c_aiMsAdapt[size_t(nibble)]) * delta[c] / 256, 16, 1 << 24));
        pOut[frame * size_t(ch) + c] = sample;
    }
    return frames;
}

// Reads on from wherever the source stands, so the source must not be moved by others between
// reads. Both opening functions call Rewind before handing a decoder out.
class CWavDecoder : public IPcmDecoder
{
public:
    CWavDecoder(IByteSource& rSource, SWavFormat format, uint64_t dataStart, uint64_t dataSize)
        : m_rSource(rSource), m_format(std::move(format)), m_dataStart(dataStart), m_dataSize(dataSize)
    {
    }

    uint32_t Rate() const override { return m_format.rate; }
    int Channels() const override { return m_format.channels; }

    // Besides the source, the block already decoded has to be dropped, or its remaining frames
    // would be heard before the start.
    bool Rewind() override
    {
        m_consumed = 0;
        m_blockFrames = m_blockPos = 0;
        return m_rSource.Seek(m_dataStart);
    }

    size_t Read(int16_t* pOut, size_t frames) override
    {
        if (m_format.tag == c_iTagPcm)
            return ReadPcm(pOut, frames);
        size_t done = 0;
        const size_t ch = size_t(m_format.channels);
        while (done < frames)
        {
            // A new block is decoded only when the last one is used up, so a Read may stop inside
            // a block and the next one continues there.
            if (m_blockPos == m_blockFrames && !NextBlock())
                break;
            const size_t n = std::min(frames - done, m_blockFrames - m_blockPos);
            std::memcpy(pOut + done * ch, m_block.data() + m_blockPos * ch, n * ch * sizeof(int16_t));
            m_blockPos += n;
            done += n;
        }
        return done;
    }

private:
    size_t ReadPcm(int16_t* pOut, size_t frames)
    {
        const size_t frameBytes = size_t(m_format.channels) * size_t(m_format.bits / 8);
        // A frame cut off at the end of the data is left out: 10 bytes of 16-bit stereo hold 2
        // frames.
        const uint64_t left = (m_dataSize - m_consumed) / frameBytes;
        frames = size_t(std::min<uint64_t>(frames, left));
        m_raw.resize(frames * frameBytes);
        const size_t got = m_rSource.Read(m_raw.data(), m_raw.size()) / frameBytes;
        m_consumed += got * frameBytes;
        const size_t samples = got * size_t(m_format.channels);
        // 8-bit WAV samples are unsigned with the middle at 128: 0 becomes -32768, 128 becomes 0
        // and 255 becomes 32512.
        if (m_format.bits == 8)
            for (size_t i = 0; i < samples; ++i)
                pOut[i] = int16_t((int(m_raw[i]) - 128) << 8);
        else
            for (size_t i = 0; i < samples; ++i)
                pOut[i] = int16_t(U16(&m_raw[i * 2]));
        return got;
    }

    // Fetches and decodes one block into m_block. False means the data is used up or the block
    // gave no frames, and Read stops on either.
    bool NextBlock()
    {
        const uint64_t left = m_dataSize - m_consumed;
        if (left == 0)
            return false;
        // The last block may be shorter than blockAlign; the block decoders work out its frames
        // from the bytes present.
        const size_t n = size_t(std::min<uint64_t>(left, uint64_t(m_format.blockAlign)));
        m_raw.resize(n);
        const size_t got = m_rSource.Read(m_raw.data(), n);
        m_consumed += n;
        // After a short read the source has no more to give. What arrived is still decoded, and
        // the next call sees the end.
        if (got != n)
            m_consumed = m_dataSize;
        // Sized for a full block, which is also the maxFrames given below, so the decoders cannot
        // write past it.
        m_block.resize(size_t(m_format.samplesPerBlock) * size_t(m_format.channels));
        m_blockFrames =
            m_format.tag == c_iTagImaAdpcm
                ? DecodeImaBlock(m_raw.data(), got, m_format.channels, m_block.data(), m_format.samplesPerBlock)
                : DecodeMsBlock(m_raw.data(), got, m_format, m_block.data(), m_format.samplesPerBlock);
        m_blockPos = 0;
        return m_blockFrames > 0;
    }

    // Held by reference, so the source must outlive the decoder. SStream declares pSource before
    // pDecoder for this, since members are destroyed in reverse order.
    IByteSource& m_rSource;
    SWavFormat m_format;
    uint64_t m_dataStart;
    uint64_t m_dataSize;
    uint64_t m_consumed = 0;
    std::vector<uint8_t> m_raw;
    std::vector<int16_t> m_block;
    size_t m_blockFrames = 0;
    size_t m_blockPos = 0;
};

// Checks everything the decoders later take for granted: one or two channels, which their fixed
// arrays of two need, a sample size that gives whole bytes for PCM, and a block at least as long
// as its header.
bool ParseFormat(const std::vector<uint8_t>& c_rBody, SWavFormat& rFormat, std::string& rstrError)
{
    if (c_rBody.size() < 16)
        return rstrError = "format chunk too short", false;
    const uint8_t* p = c_rBody.data();
    rFormat.tag = U16(p);
    rFormat.channels = U16(p + 2);
    rFormat.rate = U32le(p + 4);
    rFormat.blockAlign = U16(p + 12);
    rFormat.bits = U16(p + 14);
    if (rFormat.channels < 1 || rFormat.channels > 2)
        return rstrError = "unsupported channel count", false;
    if (rFormat.rate < 1000 || rFormat.rate > 384000)
        return rstrError = "unsupported sample rate", false;
    const int ch = rFormat.channels;
    if (rFormat.tag == c_iTagPcm)
    {
        if (rFormat.bits != 8 && rFormat.bits != 16)
            return rstrError = "unsupported PCM sample size", false;
        return true;
    }
    if (rFormat.tag != c_iTagImaAdpcm && rFormat.tag != c_iTagMsAdpcm)
        return rstrError = "unsupported WAV format", false;
    if (rFormat.bits != 4)
        return rstrError = "unsupported ADPCM sample size", false;
    // The extra size the chunk states is cut down to the bytes really there after the 18-byte
    // fixed part.
    const size_t extra = c_rBody.size() >= 18 ? std::min<size_t>(U16(p + 16), c_rBody.size() - 18) : 0;
    if (rFormat.tag == c_iTagImaAdpcm)
    {
        // Data comes in groups of 4 bytes per channel, and the header has the same size, so the
        // block must be a multiple of that.
        if (rFormat.blockAlign < 4 * ch || rFormat.blockAlign % (4 * ch) != 0)
            return rstrError = "bad IMA ADPCM block size", false;
        // Worked out from the block size and not read from the chunk: a mono block of 512 bytes
        // has 127 groups and gives 1 + 127 * 8 = 1017 frames.
        rFormat.samplesPerBlock = uint32_t(1 + (rFormat.blockAlign - 4 * ch) / (4 * ch) * 8);
        return true;
    }
    if (rFormat.blockAlign < 7 * ch)
        return rstrError = "bad ADPCM block size", false;
    // The coefficient count ends at byte 22, so it takes 4 extra bytes before it can be read.
    if (extra < 4)
        return rstrError = "ADPCM coefficients missing", false;
    const size_t count = U16(p + 20);
    // Each pair takes 4 bytes, so 7 pairs need 32 extra bytes and a body of 50. Past this test the
    // loop stays inside the body.
    if (count < 1 || count > 256 || extra < 4 + 4 * count)
        return rstrError = "bad ADPCM coefficient table", false;
    for (size_t i = 0; i < count; ++i)
        rFormat.coefficients.push_back({int16_t(U16(p + 22 + 4 * i)), int16_t(U16(p + 24 + 4 * i))});
    // Two frames come from the header and one from each nibble per channel: 256 bytes in mono give
    // 2 + 249 * 2 = 500.
    rFormat.samplesPerBlock = uint32_t(2 + (rFormat.blockAlign - 7 * ch) * 2 / ch);
    return true;
}
} // namespace

size_t CMemorySource::Read(void* pDest, size_t n)
{
    // m_position stays at or below the size, so the subtraction cannot wrap. At the end n becomes
    // 0 and the copy is skipped, as an empty span may have a null pointer.
    n = std::min(n, m_data.size() - m_position);
    if (n)
        std::memcpy(pDest, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

bool CMemorySource::Seek(uint64_t position)
{
    // The position right behind the last byte is allowed; reads from there give 0.
    if (position > m_data.size())
        return false;
    m_position = size_t(position);
    return true;
}

// Walks the chunks up to the first data chunk and returns a decoder placed at its start. pLayout,
// if given, is complete only when a decoder comes back, as the format's place is noted earlier in
// the walk.
std::unique_ptr<IPcmDecoder> OpenWavDecoder(IByteSource& rSource, std::string& rstrError, SWavLayout* pLayout)
{
    const uint64_t size = rSource.Size();
    uint8_t header[12];
    if (!rSource.Seek(0) || rSource.Read(header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
    {
        rstrError = "not a RIFF/WAVE file";
        return nullptr;
    }
    SWavFormat format;
    bool hasFormat = false;
    uint64_t position = 12;
    while (position + 8 <= size)
    {
        uint8_t chunk[8];
        if (rSource.Read(chunk, 8) != 8)
            break;
        const uint64_t chunkSize = U32le(chunk + 4);
        position += 8;
        // The loop condition ensures that position is not beyond size, so the subtraction cannot
        // wrap. Adding chunkSize is then within bounds as well.
        if (chunkSize > size - position)
        {
            rstrError = "chunk runs past the end of the file";
            return nullptr;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // Limits the memory that a size field in the file can ask for.
            if (chunkSize > 4096)
            {
                rstrError = "format chunk too long";
                return nullptr;
            }
            std::vector<uint8_t> body(static_cast<size_t>(chunkSize));
            if (rSource.Read(body.data(), body.size()) != body.size() || !ParseFormat(body, format, rstrError))
            {
                // ParseFormat explains its own refusals; a failed read leaves no text, so one is
                // set here.
                if (rstrError.empty())
                    rstrError = "format chunk unreadable";
                return nullptr;
            }
            hasFormat = true;
            if (pLayout)
            {
                pLayout->formatOffset = position;
                pLayout->formatSize = chunkSize;
            }
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // The decoder is built as soon as the data is met, so its format must be known by
            // then.
            if (!hasFormat)
            {
                rstrError = "data before format";
                return nullptr;
            }
            if (pLayout)
            {
                pLayout->tag = format.tag;
                pLayout->channels = format.channels;
                pLayout->bits = format.bits;
                pLayout->rate = format.rate;
                pLayout->blockAlign = uint32_t(format.blockAlign);
                pLayout->framesPerBlock = format.samplesPerBlock;
                pLayout->dataOffset = position;
                pLayout->dataSize = chunkSize;
            }
            auto pDecoder = std::make_unique<CWavDecoder>(rSource, std::move(format), position, chunkSize);
            if (!pDecoder->Rewind())
            {
                rstrError = "data unreadable";
                return nullptr;
            }
            return pDecoder;
        }
        // Chunks start at even offsets: a body of 5 bytes at 20 ends at 25, and the next chunk
        // begins at 26.
        position += chunkSize + (chunkSize & 1);
        // The pad byte may be absent after the last chunk. Capping the target at the file's size
        // keeps that from being a refused seek.
        if (!rSource.Seek(std::min(position, size)))
            break;
    }
    rstrError = "no data chunk";
    return nullptr;
}

// Writes exactly 44 bytes at p, the room DecodeToWavImage sets aside.
void WriteWavHeader(uint8_t* p, uint32_t rate, int channels, int bits, uint32_t dataBytes)
{
    auto put16 = [](uint8_t* q, uint32_t v)
    {
        q[0] = uint8_t(v);
        q[1] = uint8_t(v >> 8);
    };
    auto put32 = [](uint8_t* q, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            q[i] = uint8_t(v >> (8 * i));
    };
    const uint32_t blockAlign = uint32_t(channels * bits / 8);
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its first 8 bytes, so 36 of the header's 44 are added:
    // 1000 data bytes give 1036.
    put32(p + 4, 36 + dataBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(p + 16, 16);
    put16(p + 20, 1);
    put16(p + 22, uint32_t(channels));
    put32(p + 24, rate);
    put32(p + 28, rate * blockAlign);
    put16(p + 32, blockAlign);
    put16(p + 34, uint32_t(bits));
    std::memcpy(p + 36, "data", 4);
    put32(p + 40, dataBytes);
}

// Decodes from the decoder's current position to its end. A decoder that gives no frames still
// succeeds, with an image that is a header alone.
bool DecodeToWavImage(IPcmDecoder& rDecoder, std::vector<uint8_t>& rImage, std::string& rstrError)
{
    const size_t ch = size_t(rDecoder.Channels());
    // The header's place is kept free first, because the length it states is known only after the
    // last piece.
    rImage.assign(44, 0);
    std::vector<int16_t> piece(4096 * ch);
    uint64_t bytes = 0;
    for (;;)
    {
        const size_t frames = rDecoder.Read(piece.data(), 4096);
        if (frames == 0)
            break;
        bytes += uint64_t(frames) * ch * 2;
        // Tested before the image grows. The limit also keeps the total within the header's 32-bit
        // size fields.
        if (bytes > (256ull << 20))
        {
            rImage.clear();
            rstrError = "decoded sound larger than 256 MiB";
            return false;
        }
        const size_t at = rImage.size();
        rImage.resize(at + frames * ch * 2);
        for (size_t i = 0; i < frames * ch; ++i)
        {
            // Samples are stored low byte first, as WAV wants them, whatever the host's order.
            rImage[at + 2 * i] = uint8_t(uint16_t(piece[i]));
            rImage[at + 2 * i + 1] = uint8_t(uint16_t(piece[i]) >> 8);
        }
    }
    WriteWavHeader(rImage.data(), rDecoder.Rate(), int(ch), 16, uint32_t(bytes));
    return true;
}

bool ReadWavLayout(std::span<const uint8_t> image, SWavLayout& rLayout, std::string& rstrError)
{
    CMemorySource source(image);
    // Opens a decoder just for the walk and its checks and drops it at once; the offsets it leaves
    // in rLayout count from the image's start.
    return OpenWavDecoder(source, rstrError, &rLayout) != nullptr;
}

// For a format body and blocks held apart, without a RIFF file around them, so the data starts at
// 0 and runs to the source's end. Null may come with rstrError still empty, and
// AIL_decompress_ADPCM then uses a text of its own.
std::unique_ptr<IPcmDecoder> OpenAdpcmDecoder(std::span<const uint8_t> formatBody, IByteSource& rData,
                                              std::string& rstrError)
{
    SWavFormat format;
    if (formatBody.size() > 4096 ||
        !ParseFormat(std::vector<uint8_t>(formatBody.begin(), formatBody.end()), format, rstrError))
        return nullptr;
    if (format.tag == c_iTagPcm)
    {
        rstrError = "not ADPCM";
        return nullptr;
    }
    auto pDecoder = std::make_unique<CWavDecoder>(rData, std::move(format), 0, rData.Size());
    if (!pDecoder->Rewind())
        return nullptr;
    return pDecoder;
}

// RIFF is tested first and is final: a WAV that fails the walk is not tried as MPEG. AIL_file_type
// passes the number on unchanged.
int DetectFileType(std::span<const uint8_t> d)
{
    if (d.size() >= 4 && std::memcmp(d.data(), "RIFF", 4) == 0)
    {
        // The format tag decides; a file whose chunks do not hold together is of no kind.
        SWavLayout layout;
        std::string error;
        if (!ReadWavLayout(d, layout, error))
            return 0;
        return layout.tag == c_iTagPcm ? 1 : 2;
    }
    // An ID3 tag is taken as a sign of MPEG audio without looking at what follows it.
    if (d.size() >= 3 && std::memcmp(d.data(), "ID3", 3) == 0)
        return 13;
    // An MPEG audio frame header of layer 3.
    if (d.size() >= 4 && d[0] == 0xff && (d[1] & 0xe0) == 0xe0 && ((d[1] >> 1) & 3) == 1 && (d[2] >> 4) != 15)
        return 13;
    // Reached also by data too short for the marks above, since each test checks the length before
    // it reads.
    return 0;
}
} // namespace soundrt
