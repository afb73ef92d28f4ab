// MPEG layer 3 through libmpg123 in feed mode: the bytes come from the source piece by piece, so a stream decodes
// while it plays.
#include "platform/sound/Decoder.h"

#include <mpg123.h>

#include <mutex>

namespace soundrt
{
namespace
{
constexpr size_t c_uFeedBytes = 16 * 1024;

struct SHandleDeleter
{
    void operator()(mpg123_handle* p) const { mpg123_delete(p); }
};

class CMp3Decoder : public IPcmDecoder
{
public:
    explicit CMp3Decoder(IByteSource& rSource) : m_rSource(rSource), m_feed(c_uFeedBytes) {}

    bool Open(std::string& rstrError)
    {
        static std::once_flag s_init;
        std::call_once(s_init, [] { mpg123_init(); });
        int error = MPG123_OK;
        m_pHandle.reset(mpg123_new(nullptr, &error));
        if (!m_pHandle)
            return rstrError = "MP3 decoder unavailable", false;
        mpg123_param(m_pHandle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // One output format for every file: 16-bit at the file's own rate and channels.
        mpg123_format_none(m_pHandle.get());
        for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
            mpg123_format(m_pHandle.get(), rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (!Restart())
            return rstrError = "MP3 decoder unavailable", false;
        // Decode up to the first frame to learn the format.
        size_t done = 0;
        int result = MPG123_NEED_MORE;
        while (result == MPG123_NEED_MORE)
        {
            result = mpg123_read(m_pHandle.get(), nullptr, 0, &done);
            if (result == MPG123_NEED_MORE && !Feed())
                break;
        }
        long rate = 0;
        int channels = 0, encoding = 0;
        if (result != MPG123_NEW_FORMAT ||
            mpg123_getformat(m_pHandle.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
            channels > 2)
            return rstrError = "no MPEG audio frame", false;
        m_rate = uint32_t(rate);
        m_channels = channels;
        return true;
    }

    uint32_t Rate() const override { return m_rate; }
    int Channels() const override { return m_channels; }

    size_t Read(int16_t* pOut, size_t frames) override
    {
        const size_t frameBytes = size_t(m_channels) * 2;
        size_t filled = 0;
        while (filled < frames && !m_isEnd)
        {
            size_t done = 0;
            const int result =
                mpg123_read(m_pHandle.get(), reinterpret_cast<unsigned char*>(pOut) + filled * frameBytes,
                            (frames - filled) * frameBytes, &done);
            filled += done / frameBytes;
            if (result == MPG123_NEED_MORE)
            {
                if (!Feed())
                    m_isEnd = true;
            }
            else if (result == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(m_pHandle.get(), &rate, &channels, &encoding);
                // A change of shape midway cannot be played on: the file ends there.
                if (uint32_t(rate) != m_rate || channels != m_channels)
                    m_isEnd = true;
            }
            else if (result != MPG123_OK)
                m_isEnd = true;
        }
        return filled;
    }

    bool Rewind() override { return Restart(); }

private:
    bool Restart()
    {
        m_isEnd = false;
        return m_rSource.Seek(0) && mpg123_open_feed(m_pHandle.get()) == MPG123_OK;
    }

    bool Feed()
    {
        const size_t n = m_rSource.Read(m_feed.data(), m_feed.size());
        return n > 0 && mpg123_feed(m_pHandle.get(), m_feed.data(), n) == MPG123_OK;
    }

    IByteSource& m_rSource;
    std::vector<unsigned char> m_feed;
    std::unique_ptr<mpg123_handle, SHandleDeleter> m_pHandle;
    uint32_t m_rate = 0;
    int m_channels = 0;
    bool m_isEnd = false;
};
} // namespace

std::unique_ptr<IPcmDecoder> OpenMp3Decoder(IByteSource& rSource, std::string& rstrError)
{
    auto pDecoder = std::make_unique<CMp3Decoder>(rSource);
    if (!pDecoder->Open(rstrError))
        return nullptr;
    // The first frame was decoded to learn the format; start over so that no audio is lost.
    if (!pDecoder->Rewind())
    {
        rstrError = "MP3 source cannot go back";
        return nullptr;
    }
    return pDecoder;
}
} // namespace soundrt
