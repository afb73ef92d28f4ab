// Intro movie files: the first byte picks the file kind the name would give ("mpg", "mp43", any other), the rest is
// the file, decoded picture by picture with its sound; any bytes end in a clean failure or the movie's end.
#include "platform/movie/MovieDecoder.h"

#include <vector>

namespace
{
// Enough pictures to reach the inter frames; a long hostile movie adds nothing after these.
constexpr int c_iMaxFrames = 24;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const platform::SMovieDemand* pDemand = data[0] == 0   ? &platform::c_kMpegDemand
                                            : data[0] == 1 ? &platform::c_kMp43Demand
                                                           : nullptr;
    std::string error;
    auto pDecoder = platform::CMovieDecoder::OpenMemory({data + 1, size - 1}, pDemand, &error);
    if (!pDecoder)
        return 0;
    size_t samples = 0;
    pDecoder->SetAudioSink(22050, [&](const int16_t*, size_t frames) { samples += frames; });
    std::vector<uint8_t> pixels(size_t(pDecoder->Width()) * size_t(pDecoder->Height()) * 4);
    double time = 0.0;
    double duration = 0.0;
    for (int i = 0; i < c_iMaxFrames && pDecoder->NextFrame(&time, &duration) == platform::CMovieDecoder::ENext::Frame;
         ++i)
        pDecoder->ConvertFrame(pixels.data(), pDecoder->Width() * 4);
    return 0;
}
