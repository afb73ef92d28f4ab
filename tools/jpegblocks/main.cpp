// jpegblocks: a baseline JPEG on standard input, its blocks on standard output in the form
// tools/testserver/jpeg_blocks.py reads (JpegBlocks.h); a file it refuses gets the reason on standard error, exit 1.
#include "tools/jpegblocks/JpegBlocks.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: %s <picture.jpg >blocks\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        data.insert(data.end(), buffer, buffer + got);
    if (std::ferror(stdin))
    {
        std::fprintf(stderr, "jpegblocks: cannot read standard input\n");
        return 1;
    }
    jpegblocks::SPicture picture;
    std::string error;
    if (!jpegblocks::DecodeBlocks(data, &picture, &error))
    {
        std::fprintf(stderr, "jpegblocks: %s\n", error.c_str());
        return 1;
    }
    const std::string out = jpegblocks::EncodeBlocks(picture);
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    {
        std::fprintf(stderr, "jpegblocks: cannot write standard output\n");
        return 1;
    }
    return 0;
}
