// The intro movie played off screen through the OpenGL device (decode, convert, draw, present; the clock moved by the
// waits instead of waiting) against bare libavcodec decoding of the same file plus a bare OpenGL upload of as many
// frames of the same size, and bare OpenGL drawing as many full frames (what a software rasteriser spends on the
// pictures themselves). Two seconds of 640x480 MPEG-1 with its sound; process CPU time, the rasteriser's threads
// included.
#include "app/movie/MovieMan.h"
#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/gl/GLYardstick.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tests/support/PresentParameters.h"
#include "tools/moviemaker/MovieMaker.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace
{
constexpr int c_iWidth = 640;
constexpr int c_iHeight = 480;
constexpr int c_iFrames = 50;

// The movie, made once in a folder of its own that the benchmarks run in.
class CMovieFolder
{
public:
    CMovieFolder()
        : m_path(std::filesystem::temp_directory_path() / ("vesk-movie-bench-" + std::to_string(getpid()))),
          m_previous(std::filesystem::current_path())
    {
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
        std::string error;
        m_bMade = moviemaker::MakeMovie(
            {moviemaker::EKind::Mpeg1, c_iWidth, c_iHeight, c_iFrames, 25, moviemaker::EPattern::Logo, 440.0f}, Name(),
            &error);
    }
    ~CMovieFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(m_previous, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    static const char* Name() { return "logo.mpg"; }
    bool IsMade() const { return m_bMade; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
    bool m_bMade = false;
};

void BM_MoviePlay(benchmark::State& state)
{
    CMovieFolder folder;
    if (!folder.IsMade())
        return state.SkipWithError("no movie");
    platform::d3d::HeadlessMachine().Reset();
    platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
    platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Offscreen);
    ComPtr<IDirect3D8> d3d;
    d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
    platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MovieBench";
    RegisterClassA(&wc);
    HWND hWnd =
        CreateWindowExA(0, "MovieBench", "", WS_POPUP, 0, 0, c_iWidth, c_iHeight, nullptr, nullptr, nullptr, nullptr);
    D3DPRESENT_PARAMETERS pp = testsupport::LockableWindowedParameters(c_iWidth, c_iHeight);
    ComPtr<IDirect3DDevice8> device;
    if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                  device.GetAddressOf()) != D3D_OK)
        return state.SkipWithError("no OpenGL context");
    platform::SetMovieDisplayFactory([&](HWND h, IDirect3DDevice8*)
                                     { return platform::CreateDeviceMovieDisplay(h, device.Get()); });
    DWORD dwNow = 0;
    platform::SetTimeSource([&] { return dwNow; });
    platform::SetSleepFunction([&](DWORD ms) { dwNow += ms; });
    CMovieMan movieMan;
    movieMan.SetWindow(hWnd);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(movieMan.PlayMovie(CMovieFolder::Name()));
        platform::d3d::gl::FinishRendering();
    }
    state.counters["frames"] = c_iFrames;
    platform::SetSleepFunction({});
    platform::SetTimeSource({});
    platform::SetMovieDisplayFactory({});
    device = nullptr;
    d3d = nullptr;
    DestroyWindow(hWnd);
}
BENCHMARK(BM_MoviePlay)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The yardstick: libavcodec decoding every picture of the file, and OpenGL taking as many frames of that size.
void BM_BareMovieDecodeAndUpload(benchmark::State& state)
{
    CMovieFolder folder;
    auto bare = platform::d3d::gl::CBareGL::Create(c_iWidth, c_iHeight);
    if (!folder.IsMade() || !bare)
        return state.SkipWithError("no movie or no OpenGL context");
    const std::vector<uint8_t> bits(size_t(c_iWidth) * c_iHeight * 4, 0x5a);
    for (auto _ : state)
    {
        AVFormatContext* pFormat = nullptr;
        if (avformat_open_input(&pFormat, CMovieFolder::Name(), nullptr, nullptr) < 0)
            return state.SkipWithError("cannot open");
        avformat_find_stream_info(pFormat, nullptr);
        const int index = av_find_best_stream(pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* pCodec = avcodec_find_decoder(pFormat->streams[index]->codecpar->codec_id);
        AVCodecContext* pContext = avcodec_alloc_context3(pCodec);
        avcodec_parameters_to_context(pContext, pFormat->streams[index]->codecpar);
        pContext->thread_count = 1;
        avcodec_open2(pContext, pCodec, nullptr);
        AVPacket* pPacket = av_packet_alloc();
        AVFrame* pFrame = av_frame_alloc();
        int frames = 0;
        auto receive = [&]
        {
            while (avcodec_receive_frame(pContext, pFrame) == 0)
            {
                bare->UploadTexture(c_iWidth, c_iHeight, false, bits.data(), bits.size());
                ++frames;
            }
        };
        while (av_read_frame(pFormat, pPacket) >= 0)
        {
            if (pPacket->stream_index == index && avcodec_send_packet(pContext, pPacket) == 0)
                receive();
            av_packet_unref(pPacket);
        }
        avcodec_send_packet(pContext, nullptr);
        receive();
        platform::d3d::gl::FinishRendering();
        benchmark::DoNotOptimize(frames);
        av_frame_free(&pFrame);
        av_packet_free(&pPacket);
        avcodec_free_context(&pContext);
        avformat_close_input(&pFormat);
    }
    state.counters["frames"] = c_iFrames;
}
BENCHMARK(BM_BareMovieDecodeAndUpload)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// What drawing the frames alone costs bare OpenGL: 50 full-frame textured quads (the rasteriser's share of a play).
void BM_BareMovieFrameDraws(benchmark::State& state)
{
    auto bare = platform::d3d::gl::CBareGL::Create(c_iWidth, c_iHeight);
    if (!bare)
        return state.SkipWithError("no OpenGL context");
    const std::vector<DWORD> pixels(size_t(c_iWidth) * c_iHeight, 0xff405060);
    const UINT texture = bare->AddTexture(c_iWidth, c_iHeight, pixels.data());
    const std::vector<platform::d3d::gl::CBareGL::SQuad> quads = {
        {0, 0, float(c_iWidth), float(c_iHeight), texture, 0xffffffff, false}};
    for (auto _ : state)
    {
        for (int i = 0; i < c_iFrames; ++i)
            bare->DrawQuads(quads);
        platform::d3d::gl::FinishRendering();
    }
}
BENCHMARK(BM_BareMovieFrameDraws)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
} // namespace
