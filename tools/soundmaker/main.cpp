// soundmaker <out.wav> <pcm8|pcm16|ima|ms> [rate] [channels] [seconds] [hz] [amplitude 0..1]: writes a sine tone.
#include "tools/soundmaker/SoundMaker.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    soundmaker::EFormat format{};
    if (argc < 3 || argc > 8 || !soundmaker::ParseFormat(argv[2], &format))
    {
        std::fprintf(stderr, "usage: soundmaker <out.wav> <pcm8|pcm16|ima|ms> [rate 22050] [channels 1] "
                             "[seconds 1] [hz 440] [amplitude 0.5]\n");
        return 2;
    }
    const long rate = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 22050;
    const long channels = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 1;
    const double seconds = argc > 5 ? std::strtod(argv[5], nullptr) : 1.0;
    const double hz = argc > 6 ? std::strtod(argv[6], nullptr) : 440.0;
    const double amplitude = argc > 7 ? std::strtod(argv[7], nullptr) : 0.5;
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
    std::ofstream out(argv[1], std::ios::binary);
    if (!out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size())))
    {
        std::fprintf(stderr, "soundmaker: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
