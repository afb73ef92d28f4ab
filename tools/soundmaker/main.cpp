// soundmaker <out.wav> <pcm8|pcm16|ima|ms> [rate] [channels] [seconds] [hz] [amplitude 0..1]: writes a sine tone.
// soundmaker tune <out.wav> <pcm8|pcm16|ima|ms> <rate> <beats a minute> <note>...: writes a tune (Tune.h), mono.
#include "tools/soundmaker/SoundMaker.h"
#include "tools/soundmaker/Tune.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Returns false after naming the file on stderr. A stream that failed to open also fails the
// write, so one test covers both.
bool Write(const char* c_szFile, const std::vector<uint8_t>& c_rWav)
{
    std::ofstream out(c_szFile, std::ios::binary);
    if (!out.write(reinterpret_cast<const char*>(c_rWav.data()), std::streamsize(c_rWav.size())))
    {
        std::fprintf(stderr, "soundmaker: cannot write %s\n", c_szFile);
        return false;
    }
    return true;
}

// Exit status 2 means bad arguments or a bad note, 1 a file that could not be written, 0 success.
int MakeTuneFile(int argc, char** argv)
{
    soundmaker::EFormat format{};
    // The count is tested before argv[3] is read. Seven covers the program name, the mode, file,
    // format, rate, beats and at least one note.
    if (argc < 7 || !soundmaker::ParseFormat(argv[3], &format))
    {
        std::fprintf(stderr,
                     "usage: soundmaker tune <out.wav> <pcm8|pcm16|ima|ms> <rate> <beats a minute> <note>...\n");
        return 2;
    }
    const std::vector<std::string> notes(argv + 6, argv + argc);
    std::vector<int16_t> samples;
    std::string error;
    // Text that is no number parses as 0, which is below MakeTune's lower limits for both rate and
    // beats, so it is refused there.
    if (!soundmaker::MakeTune(uint32_t(std::strtoul(argv[4], nullptr, 10)), std::strtof(argv[5], nullptr), notes,
                              &samples, &error))
    {
        std::fprintf(stderr, "soundmaker: %s\n", error.c_str());
        return 2;
    }
    return Write(argv[2], soundmaker::MakeWav(format, uint32_t(std::strtoul(argv[4], nullptr, 10)), 1, samples)) ? 0
                                                                                                                 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // The mode word is looked for first, so a sine file can't be called plain "tune"; "./tune"
    // would work.
    if (argc > 1 && std::string_view(argv[1]) == "tune")
        return MakeTuneFile(argc, argv);
    soundmaker::EFormat format{};
    if (argc < 3 || argc > 8 || !soundmaker::ParseFormat(argv[2], &format))
    {
        std::fprintf(stderr, "usage: soundmaker <out.wav> <pcm8|pcm16|ima|ms> [rate 22050] [channels 1] "
                             "[seconds 1] [hz 440] [amplitude 0.5]\n");
        return 2;
    }
    // Omitted arguments take the defaults. A word that is no number reads as 0, which the checks
    // below refuse for rate, channels and hz but accept for seconds and amplitude.
    const long rate = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 22050;
    const long channels = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 1;
    const double seconds = argc > 5 ? std::strtod(argv[5], nullptr) : 1.0;
    const double hz = argc > 6 ? std::strtod(argv[6], nullptr) : 440.0;
    const double amplitude = argc > 7 ? std::strtod(argv[7], nullptr) : 0.5;
    // These checks come before the narrowing casts further down. The negated forms also refuse
    // NaN. The pitch must stay below half the rate, under 11025 Hz at 22050, because a higher one
    // would alias to another tone.
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 2 || !(seconds >= 0.0 && seconds <= 600.0) ||
        !(hz > 0.0 && hz < rate / 2.0) || !(amplitude >= 0.0 && amplitude <= 1.0))
    {
        std::fprintf(stderr, "soundmaker: rate 1000..384000, channels 1 or 2, seconds 0..600, hz below half the "
                             "rate, amplitude 0..1\n");
        return 2;
    }
    const auto samples =
        soundmaker::MakeSine(uint32_t(rate), int(channels), float(seconds), float(hz), float(amplitude));
    const auto wav = soundmaker::MakeWav(format, uint32_t(rate), int(channels), samples);
    return Write(argv[1], wav) ? 0 : 1;
}
