/*
 * Turns a movie, from a file or a block of memory, into timed BGRA pictures and 16-bit stereo
 * sound. Both open functions fill one SState and hand it to Open, which connects FFmpeg's input to
 * Read and Seek, picks the streams and opens their decoders. NextFrame then pulls packets:
 * pictures go back to the caller, while sound met on the way passes through DecodeAudio and
 * Resample to the sink. ConvertFrame reads the picture NextFrame left in pFrame, so call it before
 * the next NextFrame.
 */
#include "platform/movie/MovieDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform
{
namespace
{
// Plain int, not AVCodecID, because the spans in SMovieDemand are of int; that keeps FFmpeg's
// headers out of ours. The demands below only point at these arrays, so they need static storage.
constexpr int c_aiMpegVideo[] = {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO};
constexpr int c_aiMpegAudio[] = {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3};
constexpr int c_aiMp43Video[] = {AV_CODEC_ID_MSMPEG4V3};
constexpr int c_aiMp3Audio[] = {AV_CODEC_ID_MP3};
} // namespace

const SMovieDemand c_kMpegDemand = {"mpeg", c_aiMpegVideo, c_aiMpegAudio};
const SMovieDemand c_kMp43Demand = {"avi", c_aiMp43Video, c_aiMp3Audio};

namespace
{
constexpr int c_iIoBufferSize = 32 * 1024;
// Inclusive: 4096 passes, 4097 is refused. A BGRA picture therefore takes at most 4096 * 4096 * 4
// bytes, 64 MiB, when its rows are packed.
constexpr int c_iMaxSide = 4096;
// A hostile time stamp never holds the caller for long: one picture stands at most this long.
constexpr double c_dMaxGap = 1.0;

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

bool Accepts(std::span<const int> codecs, AVCodecID id)
{
    return codecs.empty() || std::find(codecs.begin(), codecs.end(), int(id)) != codecs.end();
}

// The library's own messages would go to standard error; failures reach the caller's log instead.
void QuietLibrary()
{
    static std::once_flag s_once;
    // The log level belongs to the whole process, so this also silences any other user of
    // libavutil in it.
    std::call_once(s_once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Playlists and file lists name other files or addresses: a movie is one file and nothing it names is opened.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// Owns one decoder context. A context left half set up by a failing OpenCodec is freed here as
// well, so callers need no cleanup of their own.
struct SCodec
{
    AVCodecContext* pContext = nullptr;
    ~SCodec() { avcodec_free_context(&pContext); }
};

// Opens a decoder for the stream; false with the reason.
bool OpenCodec(const AVStream& c_rStream, SCodec& rCodec, std::string* pError)
{
    const AVCodec* pCodec = avcodec_find_decoder(c_rStream.codecpar->codec_id);
    if (!pCodec)
    {
        *pError = std::string("no decoder for ") + avcodec_get_name(c_rStream.codecpar->codec_id);
        return false;
    }
    rCodec.pContext = avcodec_alloc_context3(pCodec);
    if (!rCodec.pContext || avcodec_parameters_to_context(rCodec.pContext, c_rStream.codecpar) < 0)
    {
        *pError = "cannot set up the decoder";
        return false;
    }
    // One thread keeps decoding on the caller's thread and avoids the extra pictures of delay that
    // frame threading brings.
    rCodec.pContext->thread_count = 1;
    // The decoder needs the unit of the packets' time stamps to interpret them; it must be set
    // before the decoder opens.
    rCodec.pContext->pkt_timebase = c_rStream.time_base;
    if (const int code = avcodec_open2(rCodec.pContext, pCodec, nullptr); code < 0)
    {
        *pError = std::string("cannot open the ") + pCodec->name + " decoder: " + ErrorText(code);
        return false;
    }
    return true;
}
} // namespace

// Everything one open movie holds. FFmpeg keeps this object's address as the opaque pointer for
// Read and Seek, so it must stay at one place on the heap; moving the unique_ptr does not move it.
struct CMovieDecoder::SState
{
    // Also runs after a failed Open, when some pointers are still null. The format context goes
    // before pIo because its demuxer may still refer to it, and the file goes last because Read
    // and Seek use it. FFmpeg may have replaced the I/O buffer since Open, so the one pIo holds
    // now is freed, not the one first allocated.
    ~SState()
    {
        sws_freeContext(pSws);
        swr_free(&pSwr);
        av_frame_free(&pFrame);
        av_frame_free(&pAudioFrame);
        av_packet_free(&pPacket);
        avformat_close_input(&pFormat);
        if (pIo)
            av_freep(&pIo->buffer);
        avio_context_free(&pIo);
        if (pFile)
            std::fclose(pFile);
    }

    // FFmpeg's read callback. A short read is fine, but zero bytes must be told as AVERROR_EOF.
    static int Read(void* pOpaque, uint8_t* pBuffer, int size)
    {
        auto& r = *static_cast<SState*>(pOpaque);
        size_t got = 0;
        if (r.pFile)
            got = std::fread(pBuffer, 1, size_t(size), r.pFile);
        else
        {
            // With 100 bytes in memory and position 90, a request for 32768 gives 10; the next
            // gives 0 and so the end. The inner min keeps the unsigned subtraction from wrapping.
            got = std::min<size_t>(size_t(size), r.memory.size() - std::min(r.memory.size(), r.position));
            if (got)
                std::memcpy(pBuffer, r.memory.data() + r.position, got);
            r.position += got;
        }
        return got ? int(got) : AVERROR_EOF;
    }

    // FFmpeg's seek callback: answers the new position, or the total size for AVSEEK_SIZE without
    // moving.
    static int64_t Seek(void* pOpaque, int64_t offset, int whence)
    {
        auto& r = *static_cast<SState*>(pOpaque);
        int64_t size = int64_t(r.memory.size());
        if (r.pFile)
        {
            // The size of a file is found by going to its end; the old position must be put back,
            // or a mere size query would move the next read.
            const long current = std::ftell(r.pFile);
            std::fseek(r.pFile, 0, SEEK_END);
            size = std::ftell(r.pFile);
            std::fseek(r.pFile, current, SEEK_SET);
        }
        // AVSEEK_FORCE is a flag mixed into whence; left in, it would defeat the comparisons
        // below.
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return size;
        const int64_t current = r.pFile ? int64_t(std::ftell(r.pFile)) : int64_t(r.position);
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? current : whence == SEEK_END ? size : -1;
        // A base of -1 marks an unknown whence. The offset is compared before it is added, so a
        // huge one cannot overflow: with size 1000 and position 900, +200 exceeds the 100 left and
        // is refused, while +100 lands exactly on the end.
        if (base < 0 || offset < -base || offset > size - base)
            return AVERROR(EINVAL);
        const int64_t target = base + offset;
        if (r.pFile)
            return std::fseek(r.pFile, long(target), SEEK_SET) == 0 ? target : AVERROR(EIO);
        r.position = size_t(target);
        return target;
    }

    std::FILE* pFile = nullptr;
    std::span<const uint8_t> memory;
    size_t position = 0;
    AVIOContext* pIo = nullptr;
    AVFormatContext* pFormat = nullptr;
    AVPacket* pPacket = nullptr;
    // Start of the container's clock in seconds. It is taken off both picture and sound times, so
    // the two share one zero.
    double origin = 0.0;
    // Set once the decoders have been told that no more packets come; after that NextFrame only
    // drains pictures.
    bool bInputEnded = false;
    std::string error;

    int videoIndex = -1;
    SCodec video;
    AVFrame* pFrame = nullptr;
    SwsContext* pSws = nullptr;
    int width = 0;
    int height = 0;
    // Stands when the stream gives no usable rate: 0.04 s is 25 pictures a second.
    double frameDuration = 0.04;
    // Time of the last picture given out; negative until there is one.
    double lastTime = -1.0;

    int audioIndex = -1;
    SCodec audio;
    AVFrame* pAudioFrame = nullptr;
    SwrContext* pSwr = nullptr;
    // What the resampler was made for.
    int swrFormat = -1;
    int swrRate = 0;
    int swrChannels = 0;
    uint32_t outRate = 0;
    AudioSink sink;
    // Reused for each sound frame, so the sink must copy what it wants to keep beyond its call.
    std::vector<int16_t> pcm;
    // Where the first sound frame starts, in seconds; negative until one was decoded.
    double audioStart = -1.0;
    // Stereo pairs made so far, counted at outRate and not at the stream's own rate.
    uint64_t audioFrames = 0;

    void DecodeAudio(const AVPacket* pPacket);
    bool Resample(const AVFrame& c_rFrame);
};

CMovieDecoder::CMovieDecoder(std::unique_ptr<SState> pState) : m_pState(std::move(pState))
{
}
CMovieDecoder::~CMovieDecoder() = default;

// pError is written without a null check on failure; a null pDemand accepts any container and
// codec.
std::unique_ptr<CMovieDecoder> CMovieDecoder::OpenFile(const std::string& c_rstPath, const SMovieDemand* pDemand,
                                                       std::string* pError)
{
    auto pState = std::make_unique<SState>();
    pState->pFile = std::fopen(c_rstPath.c_str(), "rb");
    if (!pState->pFile)
    {
        *pError = "file not found";
        return nullptr;
    }
    return Open(std::move(pState), pDemand, pError);
}

std::unique_ptr<CMovieDecoder> CMovieDecoder::OpenMemory(std::span<const uint8_t> bytes, const SMovieDemand* pDemand,
                                                         std::string* pError)
{
    auto pState = std::make_unique<SState>();
    pState->memory = bytes;
    return Open(std::move(pState), pDemand, pError);
}

// Each failure just returns: pState goes out of scope and its destructor frees whatever was made
// so far.
std::unique_ptr<CMovieDecoder> CMovieDecoder::Open(std::unique_ptr<SState> pState, const SMovieDemand* pDemand,
                                                   std::string* pError)
{
    QuietLibrary();
    SState& r = *pState;
    auto* pBuffer = static_cast<uint8_t*>(av_malloc(c_iIoBufferSize));
    r.pIo =
        pBuffer ? avio_alloc_context(pBuffer, c_iIoBufferSize, 0, &r, &SState::Read, nullptr, &SState::Seek) : nullptr;
    // Without an I/O context nobody owns the buffer yet, so it is freed here.
    if (!r.pIo)
        av_free(pBuffer);
    r.pFormat = r.pIo ? avformat_alloc_context() : nullptr;
    r.pPacket = av_packet_alloc();
    r.pFrame = av_frame_alloc();
    r.pAudioFrame = av_frame_alloc();
    if (!r.pFormat || !r.pPacket || !r.pFrame || !r.pAudioFrame)
    {
        *pError = "out of memory";
        return nullptr;
    }
    r.pFormat->pb = r.pIo;
    // Marks pb as ours, so closing the format context leaves it to our destructor.
    r.pFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    r.pFormat->io_open = &RefuseNestedOpen;
    const AVInputFormat* pInput = nullptr;
    if (pDemand && pDemand->szContainer)
        pInput = av_find_input_format(pDemand->szContainer);
    // On failure FFmpeg frees the context itself and nulls pFormat, so the destructor finds
    // nothing left to close.
    if (const int code = avformat_open_input(&r.pFormat, "", pInput, nullptr); code < 0)
    {
        *pError = pInput ? std::string("not a file of the ") + pInput->long_name + " kind: " + ErrorText(code)
                         : "not a movie file: " + ErrorText(code);
        return nullptr;
    }
    // Reads ahead to fill in what the header does not tell, such as picture size and frame rate.
    // The packets read are kept and still come out of av_read_frame.
    if (const int code = avformat_find_stream_info(r.pFormat, nullptr); code < 0)
    {
        *pError = "cannot read the streams: " + ErrorText(code);
        return nullptr;
    }
    for (unsigned i = 0; i < r.pFormat->nb_streams; ++i)
    {
        const AVStream* pStream = r.pFormat->streams[i];
        const AVMediaType type = pStream->codecpar->codec_type;
        // Cover art is stored as a video stream of one picture; taking it would hide the real
        // movie.
        if (type == AVMEDIA_TYPE_VIDEO && r.videoIndex < 0 && !(pStream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            r.videoIndex = int(i);
        else if (type == AVMEDIA_TYPE_AUDIO && r.audioIndex < 0)
            r.audioIndex = int(i);
    }
    if (r.videoIndex < 0)
    {
        *pError = "no video stream";
        return nullptr;
    }
    const AVStream& rVideo = *r.pFormat->streams[r.videoIndex];
    if (pDemand && !Accepts(pDemand->videoCodecs, rVideo.codecpar->codec_id))
    {
        *pError = std::string("video of kind ") + avcodec_get_name(rVideo.codecpar->codec_id) +
                  " does not belong in this file kind";
        return nullptr;
    }
    if (!OpenCodec(rVideo, r.video, pError))
        return nullptr;
    r.width = r.video.pContext->width;
    r.height = r.video.pContext->height;
    if (r.width <= 0 || r.height <= 0 || r.width > c_iMaxSide || r.height > c_iMaxSide)
    {
        *pError = "bad picture size " + std::to_string(r.width) + "x" + std::to_string(r.height);
        return nullptr;
    }
    // A rate of 25/1 is inverted to 0.04 s. At 1/2 picture a second the 2 s are cut to c_dMaxGap.
    const AVRational rate = av_guess_frame_rate(r.pFormat, r.pFormat->streams[r.videoIndex], nullptr);
    if (rate.num > 0 && rate.den > 0)
        r.frameDuration = std::clamp(av_q2d(av_inv_q(rate)), 0.001, c_dMaxGap);
    if (r.pFormat->start_time != AV_NOPTS_VALUE)
        r.origin = double(r.pFormat->start_time) / AV_TIME_BASE;

    // A sound that cannot be decoded leaves the movie silent.
    if (r.audioIndex >= 0)
    {
        std::string ignored;
        const AVStream& rAudio = *r.pFormat->streams[r.audioIndex];
        if ((pDemand && !Accepts(pDemand->audioCodecs, rAudio.codecpar->codec_id)) ||
            !OpenCodec(rAudio, r.audio, &ignored))
            r.audioIndex = -1;
    }
    // Runs after the sound was accepted or refused, so a refused sound stream is discarded too and
    // its packets never reach NextFrame.
    for (unsigned i = 0; i < r.pFormat->nb_streams; ++i)
        if (int(i) != r.videoIndex && int(i) != r.audioIndex)
            r.pFormat->streams[i]->discard = AVDISCARD_ALL;
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<CMovieDecoder>(new CMovieDecoder(std::move(pState)));
}

int CMovieDecoder::Width() const
{
    return m_pState->width;
}

int CMovieDecoder::Height() const
{
    return m_pState->height;
}

// Can turn false during play: DecodeAudio drops the stream when the resampler refuses it.
bool CMovieDecoder::HasAudio() const
{
    return m_pState->audioIndex >= 0;
}

// Sound packets read before this call are already gone, so set the sink before the first NextFrame
// to hear the start.
void CMovieDecoder::SetAudioSink(uint32_t rate, AudioSink sink)
{
    m_pState->outRate = rate;
    m_pState->sink = std::move(sink);
}

const std::string& CMovieDecoder::Error() const
{
    return m_pState->error;
}

// Counts what was handed to the sink, not the stream's stamps: a start of 0.1 s and 44100 frames
// at 22050 give 2.1 s.
double CMovieDecoder::AudioEnd() const
{
    const SState& r = *m_pState;
    if (r.audioStart < 0.0 || r.outRate == 0)
        return 0.0;
    return r.audioStart + double(r.audioFrames) / r.outRate;
}

// Asks the decoder for a picture first and feeds it a packet only when it has none, since one
// packet may yield no picture or several. The two outputs are written only with Frame.
CMovieDecoder::ENext CMovieDecoder::NextFrame(double* pTime, double* pDuration)
{
    SState& r = *m_pState;
    for (;;)
    {
        const int received = avcodec_receive_frame(r.video.pContext, r.pFrame);
        if (received == 0)
        {
            const int64_t pts = r.pFrame->best_effort_timestamp;
            // The guess for a picture without a stamp: zero for the first, otherwise one duration
            // after the last.
            const double next = r.lastTime < 0.0 ? 0.0 : r.lastTime + r.frameDuration;
            double time = next;
            // A stamp of 180000 in units of 1/90000 s is 2.0 s; with an origin of 0.5 the picture
            // is due at 1.5.
            if (pts != AV_NOPTS_VALUE)
                time = double(pts) * av_q2d(r.pFormat->streams[r.videoIndex]->time_base) - r.origin;
            // Never backwards, never a long hold.
            const double earliest = std::max(0.0, r.lastTime);
            // After a picture at 2.0, a stamp of 10.0 becomes 3.0 and one of 1.5 becomes 2.0.
            time = std::clamp(time, earliest, earliest + c_dMaxGap);
            r.lastTime = time;
            *pTime = time;
            *pDuration = r.frameDuration;
            return ENext::Frame;
        }
        if (received == AVERROR_EOF)
            return ENext::End;
        if (received != AVERROR(EAGAIN))
        {
            r.error = "cannot decode a picture: " + ErrorText(received);
            return ENext::Error;
        }
        if (r.bInputEnded)
            return ENext::End;

        const int read = av_read_frame(r.pFormat, r.pPacket);
        if (read == AVERROR_EOF)
        {
            r.bInputEnded = true;
            // A null packet starts draining: pictures held back for reordering come out on the
            // next rounds. The sound decoder is drained the same way.
            avcodec_send_packet(r.video.pContext, nullptr);
            r.DecodeAudio(nullptr);
            continue;
        }
        if (read < 0)
        {
            r.error = "cannot read the file: " + ErrorText(read);
            return ENext::Error;
        }
        // Stays 0 for sound packets, so a damaged one never ends the movie.
        int sent = 0;
        if (r.pPacket->stream_index == r.videoIndex)
            sent = avcodec_send_packet(r.video.pContext, r.pPacket);
        else if (r.pPacket->stream_index == r.audioIndex)
            r.DecodeAudio(r.pPacket);
        av_packet_unref(r.pPacket);
        if (sent < 0 && sent != AVERROR(EAGAIN))
        {
            r.error = "cannot decode a picture: " + ErrorText(sent);
            return ENext::Error;
        }
    }
}

// A null packet drains the decoder. Decoding errors are passed over in silence; only a failing
// Resample ends the sound for good.
void CMovieDecoder::SState::DecodeAudio(const AVPacket* pAudioPacket)
{
    if (audioIndex < 0 || !sink || outRate == 0)
        return;
    if (avcodec_send_packet(audio.pContext, pAudioPacket) < 0)
        return;
    while (avcodec_receive_frame(audio.pContext, pAudioFrame) == 0)
    {
        // Only the first frame's stamp counts, held between 0 and 1 s; from there on the sound's
        // position follows from audioFrames.
        if (audioStart < 0.0)
        {
            const int64_t pts = pAudioFrame->best_effort_timestamp;
            const double start =
                pts == AV_NOPTS_VALUE ? 0.0 : double(pts) * av_q2d(pFormat->streams[audioIndex]->time_base) - origin;
            audioStart = std::clamp(start, 0.0, c_dMaxGap);
        }
        if (!Resample(*pAudioFrame))
        {
            // A sound the resampler cannot take ends the sound, not the movie.
            audioIndex = -1;
            return;
        }
    }
}

// False means the sound cannot go on; true covers also the case where nothing came out.
bool CMovieDecoder::SState::Resample(const AVFrame& c_rFrame)
{
    const int channels = c_rFrame.ch_layout.nb_channels;
    // An empty frame is harmless and skipped; one with samples but no channels or rate is a
    // failure.
    if (channels <= 0 || c_rFrame.sample_rate <= 0 || c_rFrame.nb_samples <= 0)
        return c_rFrame.nb_samples <= 0;
    // The stream may change its layout on the way; the resampler follows.
    if (!pSwr || swrFormat != c_rFrame.format || swrRate != c_rFrame.sample_rate || swrChannels != channels)
    {
        swr_free(&pSwr);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&pSwr, &stereo, AV_SAMPLE_FMT_S16, int(outRate),
                                const_cast<AVChannelLayout*>(&c_rFrame.ch_layout), AVSampleFormat(c_rFrame.format),
                                c_rFrame.sample_rate, 0, nullptr) < 0 ||
            swr_init(pSwr) < 0)
            return false;
        swrFormat = c_rFrame.format;
        swrRate = c_rFrame.sample_rate;
        swrChannels = channels;
    }
    // An upper bound in frames per channel, including samples the resampler still holds. Room for
    // 600 frames needs 1200 values, since left and right are interleaved.
    const int room = swr_get_out_samples(pSwr, c_rFrame.nb_samples);
    if (room <= 0)
        return true;
    pcm.resize(size_t(room) * 2);
    uint8_t* pOut = reinterpret_cast<uint8_t*>(pcm.data());
    const int made =
        swr_convert(pSwr, &pOut, room, const_cast<const uint8_t**>(c_rFrame.extended_data), c_rFrame.nb_samples);
    if (made < 0)
        return false;
    // The resampler may keep all its input for the next call and make nothing; the sink is then
    // not called.
    if (made > 0)
    {
        audioFrames += uint64_t(made);
        sink(pcm.data(), size_t(made));
    }
    return true;
}

// pDest must hold Height() rows, pitch bytes apart, of Width() * 4 bytes each. Before the first
// picture pDest stays untouched.
void CMovieDecoder::ConvertFrame(uint8_t* pDest, int pitch)
{
    SState& r = *m_pState;
    const AVFrame& f = *r.pFrame;
    if (f.width <= 0 || f.height <= 0)
        return;
    // A stream that changes its picture size on the way is scaled to the size it started with.
    r.pSws = sws_getCachedContext(r.pSws, f.width, f.height, AVPixelFormat(f.format), r.width, r.height,
                                  AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!r.pSws)
        return;
    // swscale takes arrays of up to four planes; BGRA is packed and fills only the first.
    uint8_t* planes[4] = {pDest, nullptr, nullptr, nullptr};
    int pitches[4] = {pitch, 0, 0, 0};
    sws_scale(r.pSws, f.data, f.linesize, 0, f.height, planes, pitches);
}
} // namespace platform
