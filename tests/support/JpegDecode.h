/*
 * Decompresses a whole JPEG held in memory into one tightly packed buffer, three bytes a pixel,
 * top row first.
 */
#pragma once
// Decodes JPEG bytes into RGB rows with the library, for tests that check what was written.
#include "platform/Types.h"

#include <string>
#include <vector>

#include <jpeglib.h>

namespace testsupport
{
struct SImage
{
    int width = 0;
    int height = 0;
    std::vector<BYTE> pixels;
};

inline SImage DecodeJpeg(const std::string& bytes)
{
    SImage image;
    // Empty input gives a 0 by 0 image without starting the library.
    if (bytes.empty())
        return image;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // Set after the header is read, which chooses a default, and before decompression starts,
    // which fixes the output format.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    image = {int(cinfo.output_width), int(cinfo.output_height), {}};
    image.pixels.resize(size_t(image.width) * image.height * 3);
    // Each read advances output_scanline, which ends the loop; at width 10, row 2 starts at byte
    // 60.
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = &image.pixels[size_t(cinfo.output_scanline) * image.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}
} // namespace testsupport
