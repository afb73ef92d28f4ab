#pragma once
// A baseline JPEG read block by block the way tools/testserver/jpeg_blocks.py reads it in Python, value for value:
// the same entropy decoding (and the same files refused), each block's DC mean, and its 64 pixel values from the same
// float inverse DCT summed in the same order. The picture checks run the program beside this (main.cpp) to spare
// decoding every screenshot in Python; a file it refuses is read by the Python decoder, whose verdict stands, so this
// may refuse more than the Python does but must never read a file otherwise.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace jpegblocks
{
struct SComponent
{
    int id = 0;
    int horizontal = 0; // sampling factors
    int vertical = 0;
    int quantTable = 0;
};

// A component's blocks in the order the scan holds them: MCU by MCU (rows of MCUs top down), within an MCU the
// component's rows of blocks top down.
struct SPlane
{
    std::vector<double> means;  // a block's mean value from its DC coefficient
    std::vector<double> values; // 64 a block, row by row, clamped to 0..255
};

struct SPicture
{
    int width = 0;
    int height = 0;
    std::vector<SComponent> components;
    // The luma's and, with three components or more, the first two colour planes': what the checks read.
    std::vector<SPlane> planes;
};

// False with the reason in *pstrError where the file is no JPEG, not baseline, broken, or beyond what the Python
// reads the same way.
bool DecodeBlocks(std::span<const uint8_t> data, SPicture* pPicture, std::string* pstrError);

// The cosine table of the inverse DCT, [x][u]: written with the blocks so the reader can tell it computes the same.
const double (&InverseDctCosines())[8][8];

// The binary form jpeg_blocks.py reads, native byte order: "VJB1", uint32 width, height, component count, each
// component's uint32 horizontal and vertical sampling, the 64 cosines [x][u] as doubles, uint32 plane count, then each
// plane's uint32 block count, its blocks' means and its blocks' 64 values, as doubles.
std::string EncodeBlocks(const SPicture& picture);
} // namespace jpegblocks
