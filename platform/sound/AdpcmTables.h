#pragma once
// The ADPCM tables the decoders and the tone maker share: IMA step sizes and index moves, Microsoft ADPCM delta
// adaptation and its seven standard predictor pairs.
#include <array>

namespace soundrt
{
inline constexpr std::array<int, 89> c_aiImaStep = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr std::array<int, 8> c_aiImaIndex = {-1, -1, -1, -1, 2, 4, 6, 8};
inline constexpr std::array<int, 16> c_aiMsAdapt = {230, 230, 230, 230, 307, 409, 512, 614,
                                                    768, 614, 512, 409, 307, 230, 230, 230};
inline constexpr std::array<std::array<int, 2>, 7> c_aiMsCoef = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};
} // namespace soundrt
