#pragma once
// A movie file read through FFmpeg's libraries: the first video stream decoded frame by frame and converted to
// 32-bit BGRA, the first audio stream decoded on the way and resampled to interleaved 16-bit stereo.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace platform
{
// What a file must be: a container and the codecs its streams may use (empty: any).
struct SMovieDemand
{
    const char* szContainer = nullptr;
    std::span<const int> videoCodecs;
    std::span<const int> audioCodecs;
};

// MPEG-1 system streams (MPEG video, MPEG audio), and AVI with MPEG-4 version 3 video and MPEG layer-3 audio.
extern const SMovieDemand c_kMpegDemand;
extern const SMovieDemand c_kMp43Demand;

class CMovieDecoder
{
public:
    enum class ENext
    {
        Frame,
        End,
        Error,
    };
    // The decoded audio, pcm frames of two channels at the rate asked for.
    using AudioSink = std::function<void(const int16_t* pPcm, size_t frames)>;

    // Null with the reason in *pError: missing file, no container, no video stream, no decoder.
    static std::unique_ptr<CMovieDecoder> OpenFile(const std::string& c_rstPath, const SMovieDemand* pDemand,
                                                   std::string* pError);
    // The bytes must outlive the decoder.
    static std::unique_ptr<CMovieDecoder> OpenMemory(std::span<const uint8_t> bytes, const SMovieDemand* pDemand,
                                                     std::string* pError);
    ~CMovieDecoder();

    int Width() const;
    int Height() const;
    bool HasAudio() const;
    // Audio from here on goes to the sink at that rate; without a sink it is not decoded.
    void SetAudioSink(uint32_t rate, AudioSink sink);

    // Decodes up to the next picture; its time and how long it stands, in seconds from the start.
    ENext NextFrame(double* pTime, double* pDuration);
    // The last picture as BGRA rows of the video's size.
    void ConvertFrame(uint8_t* pDest, int pitch);
    // What went wrong when NextFrame answered Error.
    const std::string& Error() const;
    // Where the sound ends, in seconds from the start (0 without sound).
    double AudioEnd() const;

private:
    struct SState;
    explicit CMovieDecoder(std::unique_ptr<SState> pState);
    static std::unique_ptr<CMovieDecoder> Open(std::unique_ptr<SState> pState, const SMovieDemand* pDemand,
                                               std::string* pError);
    std::unique_ptr<SState> m_pState;
};
} // namespace platform
