/*
 * Turns the token lists of an area's placement files into SObjectData records. EntriesBelowCount
 * picks the numbered entries, and the two placement readers then convert one entry each, filling
 * the record from its defaults. Numbers are read leniently: text that is no number gives 0, and
 * trailing characters are ignored.
 */
#include "world/area/AreaText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace areatext
{
namespace
{

// The leading integer of a text, like atoi, but saturated instead of undefined when it overflows.
long long LeadingInteger(const char* c_szText)
{
    return std::strtoll(c_szText, nullptr, 10);
}

// "12.7" gives 12, and "99999999999" is held at 2147483647.
int LeadingInt(const char* c_szText)
{
    return int(std::clamp<long long>(LeadingInteger(c_szText), INT32_MIN, INT32_MAX));
}

// Like atof; a value that is not finite reads as 0.
float ReadFloat(const std::string& c_rText)
{
    const double value = std::strtod(c_rText.c_str(), nullptr);
    return std::isfinite(value) && std::fabs(value) <= 3.0e38 ? float(value) : 0.0f;
}

// Keeps the low 32 bits, so "-1" and "4294967295" give the same CRC.
DWORD ReadCRC(const std::string& c_rText)
{
    return DWORD(uint64_t(LeadingInteger(c_rText.c_str())));
}

} // namespace

// The returned pointers lead into c_rMap, so they are valid only while the map lives and its
// entries stay.
std::vector<const CTokenVector*> EntriesBelowCount(const CTokenVectorMap& c_rMap)
{
    std::vector<const CTokenVector*> entries;
    const auto itCount = c_rMap.find("objectcount");
    if (itCount == c_rMap.end() || itCount->second.empty())
        return entries;
    const DWORD dwCount = DWORD(uint64_t(LeadingInteger(itCount->second[0].c_str())));
    std::vector<std::pair<DWORD, const CTokenVector*>> numbered;
    // The map is ordered, so all keys with this prefix lie together; "objectcount" is among them
    // and fails the digit test below.
    for (auto it = c_rMap.lower_bound("object"); it != c_rMap.end() && it->first.compare(0, 6, "object") == 0; ++it)
    {
        const std::string& c_rKey = it->first;
        // Three to ten digits after the prefix: "%03d" writes at least three, and INT32_MAX has
        // ten.
        if (c_rKey.size() < 9 || c_rKey.size() > 16 ||
            !std::all_of(c_rKey.begin() + 6, c_rKey.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const unsigned long long ullNumber = std::strtoull(c_rKey.c_str() + 6, nullptr, 10);
        if (ullNumber >= dwCount || ullNumber > INT32_MAX)
            continue;
        // Only the spelling the loop would look up: "object007", not "object0007".
        char szKey[33];
        std::snprintf(szKey, sizeof(szKey), "object%03d", int(ullNumber));
        if (c_rKey != szKey)
            continue;
        numbered.emplace_back(DWORD(ullNumber), &it->second);
    }
    // Key order is not number order: "object1000" sorts before "object101".
    std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [dwNumber, pTokens] : numbered)
        entries.push_back(pTokens);
    return entries;
}

// "10#20#30" gives yaw 10, pitch 20 and roll 30, while "45" sets only roll and leaves the other
// two alone.
void ReadRotation(const std::string& c_rToken, CArea::SObjectData& rData)
{
    const size_t L = c_rToken.find('#');
    if (L == std::string::npos)
    {
        rData.m_fRoll = float(LeadingInt(c_rToken.c_str()));
        return;
    }
    const size_t P = c_rToken.find('#', L + 1);
    rData.m_fYaw = float(LeadingInt(c_rToken.substr(0, L).c_str()));
    rData.m_fPitch =
        float(LeadingInt(c_rToken.substr(L + 1, P == std::string::npos ? std::string::npos : P - L - 1).c_str()));
    // With one '#' the text after "the second" starts at the token's start.
    rData.m_fRoll = float(LeadingInt(c_rToken.substr(P == std::string::npos ? 0 : P + 1).c_str()));
}

bool ReadObjectPlacement(const CTokenVector& c_rTokens, CArea::SObjectData& rData)
{
    // A line that is too short leaves rData untouched.
    if (c_rTokens.size() < 4)
        return false;
    rData = CArea::SObjectData();
    rData.Position = D3DXVECTOR3(ReadFloat(c_rTokens[0]), ReadFloat(c_rTokens[1]), ReadFloat(c_rTokens[2]));
    rData.dwCRC = ReadCRC(c_rTokens[3]);
    if (c_rTokens.size() > 4)
        ReadRotation(c_rTokens[4], rData);
    if (c_rTokens.size() > 5)
        rData.m_fHeightBias = ReadFloat(c_rTokens[5]);
    // Token 6 fills slot 0. Tokens beyond the last slot are ignored, and each id keeps its low
    // eight bits.
    for (size_t i = 6; i < c_rTokens.size() && i - 6 < CArea::PORTAL_ID_MAX_NUM; ++i)
        rData.abyPortalID[i - 6] = BYTE(LeadingInteger(c_rTokens[i].c_str()));
    return true;
}

bool ReadAmbiencePlacement(const CTokenVector& c_rTokens, CArea::SObjectData& rData)
{
    if (c_rTokens.size() < 5)
        return false;
    rData = CArea::SObjectData();
    rData.Position = D3DXVECTOR3(ReadFloat(c_rTokens[0]), ReadFloat(c_rTokens[1]), ReadFloat(c_rTokens[2]));
    rData.dwCRC = ReadCRC(c_rTokens[3]);
    // Wraps to 32 bits, so a negative range becomes a very large one.
    rData.dwRange = DWORD(uint64_t(LeadingInteger(c_rTokens[4].c_str())));
    if (c_rTokens.size() > 5)
        rData.fMaxVolumeAreaPercentage = ReadFloat(c_rTokens[5]);
    return true;
}

} // namespace areatext
