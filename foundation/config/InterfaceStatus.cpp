// "interface.cfg": the ten window status records as they lie in memory, five little-endian 32-bit integers each.
#include "foundation/config/PythonSystem.h"

#include "foundation/log/Debug.h"

#include "foundation/python/PythonUtils.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace
{
constexpr const char* c_szInterfaceFileName = "interface.cfg";
constexpr size_t c_valueNum = CPythonSystem::WINDOW_STATUS_VALUE_NUM;
constexpr size_t c_recordSize = c_valueNum * 4;
constexpr size_t c_blockSize = CPythonSystem::WINDOW_MAX_NUM * c_recordSize;
// Ten windows of five 4-byte values make 200 bytes; changing either enum count stops the build
// here, since it would change the file layout.
static_assert(c_blockSize == 200);

using SWindowStatusBlock = std::array<CPythonSystem::SWindowStatus, CPythonSystem::WINDOW_MAX_NUM>;

// Flattens the records into one run of values. Value 7 is window 7 / 5 = 1, slot 7 % 5 = 2, and
// fills bytes 28 to 31, lowest byte first.
std::array<unsigned char, c_blockSize> EncodeBlock(const SWindowStatusBlock& c_rStatus)
{
    std::array<unsigned char, c_blockSize> block{};
    for (size_t i = 0; i < c_blockSize / 4; ++i)
    {
        const uint32_t u = uint32_t(c_rStatus[i / c_valueNum][i % c_valueNum]);
        for (size_t b = 0; b < 4; ++b)
            block[i * 4 + b] = static_cast<unsigned char>(u >> (8 * b));
    }
    return block;
}

SWindowStatusBlock DecodeBlock(const std::array<unsigned char, c_blockSize>& c_rBlock)
{
    SWindowStatusBlock status{};
    for (size_t i = 0; i < c_blockSize / 4; ++i)
    {
        const unsigned char* p = &c_rBlock[i * 4];
        // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more does not
        // shift into the sign bit of an int.
        const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        status[i / c_valueNum][i % c_valueNum] = int32_t(u);
    }
    return status;
}
} // namespace

// Returns false only when the file cannot be opened, leaving the records untouched; a short or
// empty file still counts as loaded.
bool CPythonSystem::LoadInterfaceStatus()
{
    FILE* fp = std::fopen(c_szInterfaceFileName, "rb");
    if (!fp)
        return false;
    // A short file overwrites only the bytes it holds.
    std::array<unsigned char, c_blockSize> block = EncodeBlock(m_WindowStatus);
    std::fread(block.data(), 1, block.size(), fp);
    std::fclose(fp);
    m_WindowStatus = DecodeBlock(block);
    return true;
}

void CPythonSystem::SaveInterfaceStatus()
{
    // Without a handler nothing is written, and an existing file keeps its contents.
    if (!m_poInterfaceHandler.Get())
        return;
    // The handler stores its windows through SaveWindowStatus.
    PyCallMethod(m_poInterfaceHandler.Get(), "OnSaveInterfaceStatus", PyTuple_New(0));

    // Must follow the handler call, or the file would get the records from before the windows
    // stored their current state.
    const std::array<unsigned char, c_blockSize> block = EncodeBlock(m_WindowStatus);
    FILE* fp = std::fopen(c_szInterfaceFileName, "wb");
    if (!fp)
    {
        TraceError("Cannot open interface.cfg");
        return;
    }
    std::fwrite(block.data(), 1, block.size(), fp);
    std::fclose(fp);
}
