/*
 * Takes the low byte of successive std::mt19937 outputs, so equal seeds and sizes give equal
 * bytes.
 */
#pragma once
// Reproducible test data.
#include <cstdint>
#include <random>
#include <vector>

namespace testsupport
{
inline std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = uint8_t(rng());
    return bytes;
}
} // namespace testsupport
