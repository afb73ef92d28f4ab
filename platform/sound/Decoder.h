#pragma once
// Decoders of the sound runtime: a byte source (memory, or a file read through the file callbacks) turned into
// 16-bit interleaved PCM, piece by piece, so that one reader serves whole-file decoding and streams alike.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace soundrt
{
class IByteSource
{
public:
    virtual ~IByteSource() = default;
    // Up to n bytes from the position; the count read (0 at the end or on failure).
    virtual size_t Read(void* pDest, size_t n) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Size() const = 0;
};

class CMemorySource : public IByteSource
{
public:
    explicit CMemorySource(std::span<const uint8_t> data) : m_data(data) {}
    size_t Read(void* pDest, size_t n) override;
    bool Seek(uint64_t position) override;
    uint64_t Size() const override { return m_data.size(); }

private:
    std::span<const uint8_t> m_data;
    size_t m_position = 0;
};

class IPcmDecoder
{
public:
    virtual ~IPcmDecoder() = default;
    virtual uint32_t Rate() const = 0;
    virtual int Channels() const = 0;
    // Up to frames frames of 16-bit interleaved PCM; 0 at the end of the data.
    virtual size_t Read(int16_t* pOut, size_t frames) = 0;
    // Back to the first frame; false when the source cannot go back.
    virtual bool Rewind() = 0;
};

// Where a WAV file keeps its format and its data, and the format's main fields.
struct SWavLayout
{
    int tag = 0;
    int channels = 0;
    int bits = 0;
    uint32_t rate = 0;
    uint32_t blockAlign = 0;
    uint32_t framesPerBlock = 0;
    uint64_t formatOffset = 0;
    uint64_t formatSize = 0;
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
};

// A WAV reader checking every chunk size: PCM 8/16-bit, IMA ADPCM (tag 0x11), Microsoft ADPCM (tag 2), mono or stereo.
// Null with the reason in rstrError.
std::unique_ptr<IPcmDecoder> OpenWavDecoder(IByteSource& rSource, std::string& rstrError,
                                            SWavLayout* pLayout = nullptr);
bool ReadWavLayout(std::span<const uint8_t> image, SWavLayout& rLayout, std::string& rstrError);
// ADPCM data alone (the source holds only the data chunk's bytes), shaped by a "fmt " chunk body.
std::unique_ptr<IPcmDecoder> OpenAdpcmDecoder(std::span<const uint8_t> formatBody, IByteSource& rData,
                                              std::string& rstrError);
// MPEG layer 3 through libmpg123.
std::unique_ptr<IPcmDecoder> OpenMp3Decoder(IByteSource& rSource, std::string& rstrError);

// The runtime's file kinds (AILFILETYPE_*) of a file's first bytes.
int DetectFileType(std::span<const uint8_t> data);

// Decodes everything into a 16-bit PCM WAV image; false (with the reason) above the decoded-size bound.
bool DecodeToWavImage(IPcmDecoder& rDecoder, std::vector<uint8_t>& rImage, std::string& rstrError);
// A 44-byte header for PCM data of the given shape.
void WriteWavHeader(uint8_t* pHeader, uint32_t rate, int channels, int bits, uint32_t dataBytes);
} // namespace soundrt
