// moviemaker <out> <mpg|mp43> [width 320] [height 240] [frames 50] [fps 25] [colours|logo] [hz 440, 0 silent]
#include "tools/moviemaker/MovieMaker.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    moviemaker::SMovieSpec spec;
    // The argument count is tested first, so argv[2] is read only when present. Bad usage exits
    // with 2, a failed movie with 1.
    if (argc < 3 || argc > 9 || !moviemaker::ParseKind(argv[2], &spec.kind) ||
        (argc > 7 && !moviemaker::ParsePattern(argv[7], &spec.pattern)))
    {
        std::fprintf(stderr, "usage: moviemaker <out> <mpg|mp43> [width 320] [height 240] [frames 50] [fps 25] "
                             "[colours|logo] [hz 440, 0 for no sound]\n");
        return 2;
    }
    // An omitted argument takes the default. Text that is no number reads as 0, which MakeMovie
    // refuses for each of these four.
    auto number = [&](int i, long fallback) { return argc > i ? std::strtol(argv[i], nullptr, 10) : fallback; };
    spec.width = int(number(3, 320));
    spec.height = int(number(4, 240));
    spec.frames = int(number(5, 50));
    spec.fps = int(number(6, 25));
    spec.hz = argc > 8 ? float(std::strtod(argv[8], nullptr)) : 440.0f;
    // Written as a negated range so that NaN is refused too. The limit is 22050, half the sample
    // rate, the highest pitch sampling can represent.
    if (!(spec.hz >= 0.0f && spec.hz < moviemaker::c_iAudioRate / 2))
    {
        std::fprintf(stderr, "moviemaker: hz 0..%d\n", moviemaker::c_iAudioRate / 2);
        return 2;
    }
    std::string error;
    if (!moviemaker::MakeMovie(spec, argv[1], &error))
    {
        std::fprintf(stderr, "moviemaker: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
