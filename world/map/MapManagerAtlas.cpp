// The atlas: one line per map, "name base-x base-y width height", sizes in terrains.
#include "foundation/base/Saturate.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/text/TextFileSource.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"

#include <cstdint>

namespace
{
constexpr size_t c_uMaxMapNameLength = 255;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void SkipBlanks(std::string_view text, size_t* puPos)
{
    while (*puPos < text.size() && IsBlank(text[*puPos]))
        ++*puPos;
}

// A decimal integer after blanks, with an optional sign; saturated to int.
bool ScanInt(std::string_view text, size_t* puPos, int* piValue)
{
    // A local position, so a failed scan leaves the caller's where it was.
    size_t uPos = *puPos;
    SkipBlanks(text, &uPos);
    bool bNegative = false;
    if (uPos < text.size() && (text[uPos] == '+' || text[uPos] == '-'))
        bNegative = text[uPos++] == '-';
    if (uPos >= text.size() || text[uPos] < '0' || text[uPos] > '9')
        return false;
    int64_t llValue = 0;
    // Once the value passes 2^40, further digits are consumed but no longer added, so the 64-bit
    // sum cannot overflow. Twenty nines stop at 9,999,999,999,999, which saturates to
    // 2,147,483,647.
    for (; uPos < text.size() && text[uPos] >= '0' && text[uPos] <= '9'; ++uPos)
        if (llValue <= INT64_C(1) << 40)
            llValue = llValue * 10 + (text[uPos] - '0');
    *piValue = SaturateInt<int>(bNegative ? -llValue : llValue);
    *puPos = uPos;
    return true;
}

// A name and four numbers, else nothing: a short line never takes numbers from another.
bool ScanLine(std::string_view line, TMapInfo* pkMapInfo)
{
    size_t uPos = 0;
    SkipBlanks(line, &uPos);
    const size_t uNameStart = uPos;
    while (uPos < line.size() && !IsBlank(line[uPos]))
        ++uPos;
    const size_t uNameEnd = uPos;
    if (uNameEnd == uNameStart || uNameEnd - uNameStart > c_uMaxMapNameLength)
        return false;
    int aiValue[4] = {};
    // No blank is required between numbers, so "12-5" reads as 12 and -5, while "12.5" gives 12
    // and then fails at the point.
    for (int& rValue : aiValue)
        if (!ScanInt(line, &uPos, &rValue))
            return false;

    // Written only once all four numbers are read, so a rejected line leaves the record untouched.
    // Text after the fourth number is ignored.
    pkMapInfo->m_strName = std::string(line.substr(uNameStart, uNameEnd - uNameStart));
    pkMapInfo->m_dwBaseX = aiValue[0];
    pkMapInfo->m_dwBaseY = aiValue[1];
    pkMapInfo->m_dwSizeX = aiValue[2];
    pkMapInfo->m_dwSizeY = aiValue[3];
    // Sizes are in terrains; the sums saturate rather than wrap.
    const int64_t c_llTerrainSize = CMapOutdoor::c_iTerrainSize;
    // For "name 0 25600 4 5" the ends are 0 + 4 x 25,600 = 102,400 and 25,600 + 5 x 25,600 =
    // 153,600.
    pkMapInfo->m_dwEndX = SaturateInt<int>(int64_t(aiValue[0]) + int64_t(aiValue[2]) * c_llTerrainSize);
    pkMapInfo->m_dwEndY = SaturateInt<int>(int64_t(aiValue[1]) + int64_t(aiValue[3]) * c_llTerrainSize);
    return true;
}
} // namespace

size_t CMapManager::ParseAtlasInfo(std::string_view text, TMapInfoVector* pkVct_kMapInfo)
{
    CMemoryTextFileLoader kLoader;
    kLoader.Bind(text.size(), text.data());
    size_t uTaken = 0;
    for (DWORD i = 0; i < kLoader.GetLineCount(); ++i)
    {
        TMapInfo kMapInfo;
        // Blank or malformed lines are passed over without stopping the read.
        if (!ScanLine(kLoader.GetLineString(i), &kMapInfo))
            continue;
        pkVct_kMapInfo->push_back(std::move(kMapInfo));
        ++uTaken;
    }
    return uTaken;
}

bool CMapManager::LoadAtlasInfo()
{
    mc_pcurEnvironmentData = nullptr;

    for (const char* c_szFileName : {m_strAtlasInfoFileName.c_str(), "AtlasInfo.txt"})
    {
        // The mapping lives for one pass of the loop; the records copy their names, so nothing
        // points into the file afterwards.
        CMappedFile kFile;
        const void* c_pvData = nullptr;
        if (!GetTextFileSource(kFile, c_szFileName, &c_pvData))
            continue;
        ParseAtlasInfo(std::string_view(static_cast<const char*>(c_pvData), kFile.Size()), &m_kVct_kMapInfo);
        // The first file that opens settles it, even if no line in it was taken.
        return true;
    }
    return false;
}
