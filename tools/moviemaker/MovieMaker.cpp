/*
 * Renders synthetic pictures and a sine tone and encodes them into a movie file with FFmpeg's
 * libraries. MakeMovie hands the spec to a CWriter, which checks it, opens container, encoders and
 * output file in that order, and then alternates pictures and sound by time. Paint and FillAudio
 * produce the raw data, and Drain moves each encoded packet into the container. A failure stores
 * its reason in the caller's string and ends the run, leaving the writer's destructor to release
 * whatever had been opened.
 */
#include "tools/moviemaker/MovieMaker.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace moviemaker
{
namespace
{
// Colours are 0x00RRGGBB. The colour pattern cycles through all eight; the logo's square uses only
// the first six, leaving out the two greys.
constexpr std::array<uint32_t, 8> c_adwColours = {0xC03030, 0x30C030, 0x3030C0, 0xC0C030,
                                                  0x30C0C0, 0xC030C0, 0xE0E0E0, 0x808080};

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// The picture of frame i as BGRA rows.
void Paint(const SMovieSpec& c_rSpec, int frame, std::vector<uint8_t>& rPixels)
{
    const int w = c_rSpec.width;
    const int h = c_rSpec.height;
    rPixels.resize(size_t(w) * size_t(h) * 4);
    auto put = [&](int x, int y, uint32_t rgb)
    {
        // Storing the low byte first gives the B, G, R, A order that AV_PIX_FMT_BGRA expects:
        // 0xC03030 becomes 30 30 C0 FF.
        uint8_t* p = &rPixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
        p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16), p[3] = 0xFF;
    };
    if (c_rSpec.pattern == EPattern::Colours)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put(x, y, FrameColour(frame));
        return;
    }
    // Runs from 0 on the first frame to 1 on the last; a single frame gets 0 instead of a division
    // by zero.
    const float t = c_rSpec.frames > 1 ? float(frame) / float(c_rSpec.frames - 1) : 0.0f;
    // The centre travels from -0.2 to 1.2, starting outside the picture: at the top left of frame
    // 0 the distance is 0.2, past the band's reach of 0.125, so no light shows.
    const float band = -0.2f + 1.4f * t;
    // Four colour steps a second: at 25 frames a second, frames 0 to 6 give index 0 and frame 7
    // gives 28 / 25 = 1.
    const uint32_t square = c_adwColours[size_t(frame * 4 / std::max(1, c_rSpec.fps)) % 6];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float u = float(x) / float(w);
            const float v = float(y) / float(h);
            // Full light on the band's centre line, fading to none at a distance of 1/8. The 0.3 *
            // v term slants the band.
            const float light = std::max(0.0f, 1.0f - std::fabs(u + 0.3f * v - band) * 8.0f);
            uint32_t r = uint32_t(16 + 40 * v + 180 * light);
            uint32_t g = uint32_t(20 + 30 * v + 180 * light);
            // Blue can reach nearly 60 + 80 + 150 = 290 at the bottom of the band, so the channels
            // are clamped below; otherwise the excess would spill into green.
            uint32_t b = uint32_t(60 + 80 * v + 150 * light);
            // The vertical limit is scaled by w / h so the shape is square in pixels: at 320x240
            // it extends about 32 pixels from the centre both ways.
            if (std::fabs(u - 0.5f) < 0.1f && std::fabs(v - 0.5f) < 0.1f * float(w) / float(h))
                r = (square >> 16) & 0xFF, g = (square >> 8) & 0xFF, b = square & 0xFF;
            put(x, y, (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u));
        }
}

// Sample n of the tone, -1..1.
float Tone(const SMovieSpec& c_rSpec, int64_t n)
{
    // The peak is 0.4, well inside full scale, so the integer conversions in FillAudio cannot
    // overflow.
    return 0.4f * std::sin(2.0f * 3.14159265f * c_rSpec.hz * float(n) / float(c_iAudioRate));
}

// Fills the frame's samples (any of the encoders' formats, two channels) from sample `first` on; silence from `total`.
void FillAudio(const SMovieSpec& c_rSpec, AVFrame& rFrame, int64_t first, int64_t total)
{
    const auto format = AVSampleFormat(rFrame.format);
    const bool bPlanar = av_sample_fmt_is_planar(format);
    for (int i = 0; i < rFrame.nb_samples; ++i)
    {
        // The last frame usually runs past the end of the sound, and its remaining samples are
        // zeroed.
        const float value = first + i < total ? Tone(c_rSpec, first + i) : 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            // Planar formats keep each channel in its own plane, indexed by sample. Packed ones
            // interleave both in plane 0, so the right channel of sample 5 is at index 11.
            uint8_t* pBase = rFrame.data[bPlanar ? c : 0];
            const size_t index = bPlanar ? size_t(i) : size_t(i) * 2 + size_t(c);
            switch (av_get_packed_sample_fmt(format))
            {
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<int16_t*>(pBase)[index] = int16_t(value * 32767.0f);
                break;
            case AV_SAMPLE_FMT_S32:
                reinterpret_cast<int32_t*>(pBase)[index] = int32_t(value * 2147483647.0f);
                break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(pBase)[index] = value;
                break;
            default:
                break;
            }
        }
    }
}

// Writes one movie per object. The pointers start out null and are filled as Write proceeds, so
// the destructor can clean up from any stage.
class CWriter
{
public:
    // The free functions used here accept null, but the output handle needs its own check. It is
    // closed before the format context that holds it goes; the streams belong to that context and
    // are freed with it.
    ~CWriter()
    {
        avcodec_free_context(&m_pVideo);
        avcodec_free_context(&m_pAudio);
        av_frame_free(&m_pFrame);
        av_frame_free(&m_pAudioFrame);
        av_packet_free(&m_pPacket);
        sws_freeContext(m_pSws);
        if (m_pFormat && m_pFormat->pb)
            avio_closep(&m_pFormat->pb);
        avformat_free_context(m_pFormat);
    }

    bool Write(const SMovieSpec& c_rSpec, const std::string& c_rstPath, std::string* pError)
    {
        m_spec = c_rSpec;
        m_pError = pError;
        const bool bMpeg = c_rSpec.kind == EKind::Mpeg1;
        // Sizes must be even because YUV 4:2:0 keeps one chroma sample for each 2x2 block of
        // pixels. The lower bound on fps also protects the divisions by it further down.
        if (c_rSpec.width < 16 || c_rSpec.height < 16 || c_rSpec.width > 4080 || c_rSpec.height > 4080 ||
            c_rSpec.width % 2 || c_rSpec.height % 2 || c_rSpec.frames < 1 || c_rSpec.fps < 1 || c_rSpec.fps > 60)
            return Fail("even sizes 16..4080, at least one frame, 1..60 frames a second");
        if (bMpeg && c_rSpec.fps != 24 && c_rSpec.fps != 25 && c_rSpec.fps != 30 && c_rSpec.fps != 50 &&
            c_rSpec.fps != 60)
            return Fail("MPEG-1 takes 24, 25, 30, 50 or 60 frames a second");
        // The container is chosen by name, not by the path's extension, so the output file may be
        // called anything.
        if (const int code = avformat_alloc_output_context2(&m_pFormat, nullptr, bMpeg ? "mpeg" : "avi", nullptr);
            code < 0)
            return Fail("no container: " + ErrorText(code));
        // As much delay as the system stream's buffer model wants, so it never underflows.
        m_pFormat->max_delay = int(0.7 * AV_TIME_BASE);
        m_pPacket = av_packet_alloc();
        if (!m_pPacket || !OpenVideo(bMpeg ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MSMPEG4V3))
            return false;
        // Debian's libavcodec has no MPEG layer-3 encoder of its own; it reaches the LAME library for that one.
        if (c_rSpec.hz > 0.0f && !OpenAudio(bMpeg ? AV_CODEC_ID_MP2 : AV_CODEC_ID_MP3))
            return false;
        // Opened only after the encoders are ready, so a bad spec or an absent encoder leaves an
        // existing file at this path untouched.
        if (const int code = avio_open(&m_pFormat->pb, c_rstPath.c_str(), AVIO_FLAG_WRITE); code < 0)
            return Fail("cannot write " + c_rstPath + ": " + ErrorText(code));
        if (const int code = avformat_write_header(m_pFormat, nullptr); code < 0)
            return Fail("cannot write the header: " + ErrorText(code));

        // The sound lasts as long as the pictures: 50 frames at 25 a second make 88200 samples.
        // The 64-bit product matters from 48696 frames on, where 32 bits would overflow.
        const int64_t audioSamples = int64_t(c_rSpec.frames) * c_iAudioRate / c_rSpec.fps;
        int frame = 0;
        int64_t sample = 0;
        while (frame < c_rSpec.frames || (m_pAudio && sample < audioSamples))
        {
            // Picks the stream that is behind, comparing frame / fps with sample / rate
            // cross-multiplied to stay in integers. At 25 frames a second picture 1 is due at
            // sample 1764, so with 1152-sample audio frames two of them go between pictures 0 and
            // 1.
            const bool bVideoFirst =
                !m_pAudio || sample >= audioSamples ||
                (frame < c_rSpec.frames && int64_t(frame) * c_iAudioRate <= sample * int64_t(c_rSpec.fps));
            if (bVideoFirst)
            {
                if (!WriteVideo(frame++))
                    return false;
            }
            else
            {
                if (!WriteAudio(sample, audioSamples))
                    return false;
                // Advances by a whole encoder frame, so sample may end above audioSamples: 88200
                // samples in frames of 1152 take 77 frames, the last with 504 silent samples.
                sample += m_pAudioFrame->nb_samples;
            }
        }
        // Encoders may hold packets back. They have to be flushed before the trailer closes the
        // container.
        if (!Drain(m_pVideo, m_pVideoStream, nullptr) || (m_pAudio && !Drain(m_pAudio, m_pAudioStream, nullptr)))
            return false;
        if (const int code = av_write_trailer(m_pFormat); code < 0)
            return Fail("cannot finish the file: " + ErrorText(code));
        return true;
    }

private:
    // Returns false so that callers can report and leave in one statement.
    bool Fail(std::string text)
    {
        *m_pError = std::move(text);
        return false;
    }

    // The encoder's context, its stream and a frame to fill; null with the reason given when there is none.
    const AVCodec* NewEncoder(AVCodecID id, AVCodecContext** ppContext, AVStream** ppStream, AVFrame** ppFrame)
    {
        const AVCodec* pCodec = avcodec_find_encoder(id);
        if (!pCodec)
            return Fail(std::string("no encoder for ") + avcodec_get_name(id)), nullptr;
        *ppContext = avcodec_alloc_context3(pCodec);
        *ppStream = avformat_new_stream(m_pFormat, nullptr);
        *ppFrame = av_frame_alloc();
        // The results already sit in the writer's members, so if only some allocations succeeded
        // the destructor still frees them.
        if (!*ppContext || !*ppStream || !*ppFrame)
            return Fail("out of memory"), nullptr;
        // Such containers keep codec headers apart from the packets. The encoder must know this
        // before it is opened.
        if (m_pFormat->oformat->flags & AVFMT_GLOBALHEADER)
            (*ppContext)->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return pCodec;
    }

    bool OpenEncoder(const AVCodec* pCodec, AVCodecContext* pContext, AVStream* pStream)
    {
        if (const int code = avcodec_open2(pContext, pCodec, nullptr); code < 0)
            return Fail(std::string("cannot open the ") + pCodec->name + " encoder: " + ErrorText(code));
        // Copied after opening, because opening fills in fields such as the extra data. The time
        // base set next is only a proposal that the container may change when the header is
        // written.
        avcodec_parameters_from_context(pStream->codecpar, pContext);
        pStream->time_base = pContext->time_base;
        return true;
    }

    bool OpenVideo(AVCodecID id)
    {
        const AVCodec* pCodec = NewEncoder(id, &m_pVideo, &m_pVideoStream, &m_pFrame);
        if (!pCodec)
            return false;
        m_pVideo->width = m_spec.width;
        m_pVideo->height = m_spec.height;
        // One tick per picture, which lets WriteVideo use the frame number as its timestamp.
        m_pVideo->time_base = {1, m_spec.fps};
        m_pVideo->framerate = {m_spec.fps, 1};
        m_pVideo->pix_fmt = AV_PIX_FMT_YUV420P;
        m_pVideo->gop_size = 12;
        // Without B-frames pictures are encoded in display order.
        m_pVideo->max_b_frames = 0;
        m_pVideo->thread_count = 1;
        // A fine fixed quantiser: the colours come out as they went in, give or take a few steps.
        m_pVideo->flags |= AV_CODEC_FLAG_QSCALE;
        m_pVideo->global_quality = FF_QP2LAMBDA * 2;
        // What the system stream's multiplex rate is reckoned from.
        m_pVideo->bit_rate = 20000000;
        if (!OpenEncoder(pCodec, m_pVideo, m_pVideoStream))
            return false;
        // Format and size must be set before av_frame_get_buffer, which works out the planes from
        // them.
        m_pFrame->format = m_pVideo->pix_fmt;
        m_pFrame->width = m_spec.width;
        m_pFrame->height = m_spec.height;
        if (av_frame_get_buffer(m_pFrame, 0) < 0)
            return Fail("out of memory");
        // Source and target have the same size, so only the pixel format changes.
        m_pSws = sws_getContext(m_spec.width, m_spec.height, AV_PIX_FMT_BGRA, m_spec.width, m_spec.height,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        return m_pSws ? true : Fail("no picture converter");
    }

    bool OpenAudio(AVCodecID id)
    {
        const AVCodec* pCodec = NewEncoder(id, &m_pAudio, &m_pAudioStream, &m_pAudioFrame);
        if (!pCodec)
            return false;
        // Takes the first format the encoder lists, or 16-bit if it has no list; FillAudio adapts
        // to the frame's format.
        m_pAudio->sample_fmt = pCodec->sample_fmts ? pCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        m_pAudio->sample_rate = c_iAudioRate;
        m_pAudio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        m_pAudio->bit_rate = 128000;
        // One tick per sample, so a frame's timestamp is the number of its first sample.
        m_pAudio->time_base = {1, c_iAudioRate};
        if (!OpenEncoder(pCodec, m_pAudio, m_pAudioStream))
            return false;
        m_pAudioFrame->format = m_pAudio->sample_fmt;
        m_pAudioFrame->sample_rate = c_iAudioRate;
        // Known only once the encoder is open. Zero means it accepts any length, and 1152 is then
        // used.
        m_pAudioFrame->nb_samples = m_pAudio->frame_size > 0 ? m_pAudio->frame_size : 1152;
        av_channel_layout_copy(&m_pAudioFrame->ch_layout, &m_pAudio->ch_layout);
        return av_frame_get_buffer(m_pAudioFrame, 0) < 0 ? Fail("out of memory") : true;
    }

    bool WriteVideo(int frame)
    {
        // The encoder may still refer to the buffer of the previous picture. This gives the frame
        // a fresh one in that case, so painting does not alter a picture in use.
        if (av_frame_make_writable(m_pFrame) < 0)
            return Fail("out of memory");
        Paint(m_spec, frame, m_pixels);
        const uint8_t* planes[1] = {m_pixels.data()};
        const int pitches[1] = {m_spec.width * 4};
        sws_scale(m_pSws, planes, pitches, 0, m_spec.height, m_pFrame->data, m_pFrame->linesize);
        m_pFrame->pts = frame;
        // The fixed quantiser is also carried on each frame, with the value set in OpenVideo.
        m_pFrame->quality = m_pVideo->global_quality;
        return Drain(m_pVideo, m_pVideoStream, m_pFrame);
    }

    bool WriteAudio(int64_t first, int64_t total)
    {
        if (av_frame_make_writable(m_pAudioFrame) < 0)
            return Fail("out of memory");
        FillAudio(m_spec, *m_pAudioFrame, first, total);
        m_pAudioFrame->pts = first;
        return Drain(m_pAudio, m_pAudioStream, m_pAudioFrame);
    }

    // Sends the frame (null: the end) and writes every packet the encoder has ready.
    bool Drain(AVCodecContext* pCodec, AVStream* pStream, const AVFrame* pFrame)
    {
        if (const int code = avcodec_send_frame(pCodec, pFrame); code < 0)
            return Fail("cannot encode: " + ErrorText(code));
        for (;;)
        {
            const int code = avcodec_receive_packet(pCodec, m_pPacket);
            // EAGAIN means the encoder wants another frame, EOF that the flush is complete. Either
            // way nothing is left to write for now.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return true;
            if (code < 0)
                return Fail("cannot encode: " + ErrorText(code));
            // The encoder's priming samples would start the sound before zero and the container would shift the
            // pictures to make up for it.
            if (pCodec == m_pAudio && m_pPacket->pts != AV_NOPTS_VALUE)
            {
                m_pPacket->pts += pCodec->initial_padding;
                m_pPacket->dts += pCodec->initial_padding;
            }
            // Must follow the padding shift, which counts in the encoder's ticks. In a stream with
            // a 1/90000 base, picture 3 at 25 frames a second becomes 10800.
            av_packet_rescale_ts(m_pPacket, pCodec->time_base, pStream->time_base);
            m_pPacket->stream_index = pStream->index;
            // Takes over the packet's data and leaves the packet blank, ready for the next
            // receive.
            if (const int written = av_interleaved_write_frame(m_pFormat, m_pPacket); written < 0)
                return Fail("cannot write: " + ErrorText(written));
        }
    }

    SMovieSpec m_spec;
    // Belongs to the caller. Write sets it before anything can call Fail.
    std::string* m_pError = nullptr;
    AVFormatContext* m_pFormat = nullptr;
    AVCodecContext* m_pVideo = nullptr;
    AVCodecContext* m_pAudio = nullptr;
    // Both streams are owned by m_pFormat and must not be freed separately.
    AVStream* m_pVideoStream = nullptr;
    AVStream* m_pAudioStream = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVFrame* m_pAudioFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
    SwsContext* m_pSws = nullptr;
    // Kept between pictures so that its storage is reused.
    std::vector<uint8_t> m_pixels;
};
} // namespace

// An unknown name leaves *pKind as it was; ParsePattern treats its target the same way.
bool ParseKind(std::string_view name, EKind* pKind)
{
    if (name == "mpg")
        *pKind = EKind::Mpeg1;
    else if (name == "mp43")
        *pKind = EKind::Mp43;
    else
        return false;
    return true;
}

bool ParsePattern(std::string_view name, EPattern* pPattern)
{
    if (name == "colours")
        *pPattern = EPattern::Colours;
    else if (name == "logo")
        *pPattern = EPattern::Logo;
    else
        return false;
    return true;
}

uint32_t FrameColour(int frame)
{
    // Frame 9 gives colour 1. The unsigned conversion keeps the index in range even for a negative
    // frame.
    return c_adwColours[size_t(frame) % c_adwColours.size()];
}

bool MakeMovie(const SMovieSpec& c_rSpec, const std::string& c_rstPath, std::string* pError)
{
    // This setting applies to the whole process, not just to this movie.
    av_log_set_level(AV_LOG_ERROR);
    // The temporary writer is destroyed at the end of this statement, so the output is closed by
    // the time the caller has the result.
    return CWriter().Write(c_rSpec, c_rstPath, pError);
}
} // namespace moviemaker
