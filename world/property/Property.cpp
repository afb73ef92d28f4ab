#include "world/property/Property.h"

#include "foundation/base/Path.h"
#include "foundation/base/Utils.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/log/Debug.h"
#include "world/base/Numbers.h"

#include <cstring>

namespace
{
constexpr BYTE c_abyFourCC[4] = {'Q', 'P', 'R', 'T'};
constexpr long c_lHeaderSize = 6;
} // namespace

CProperty::CProperty(const char* c_szFileName) : m_strFileName(c_szFileName ? c_szFileName : "")
{
    NormalizePathInPlace(m_strFileName);
    const size_t uSlash = m_strFileName.rfind('/');
    m_uNamePartOffset = uSlash == std::string::npos ? 0 : uSlash + 1;
}

bool CProperty::ReadFromMemory(const void* c_pvData, long lSize, const char* c_szFileName)
{
    const BYTE* c_pbData = static_cast<const BYTE*>(c_pvData);
    if (!c_pbData || lSize < 4 || std::memcmp(c_pbData, c_abyFourCC, 4) != 0)
        return false;
    if (lSize < c_lHeaderSize || c_pbData[4] != '\r' || c_pbData[5] != '\n')
    {
        TraceError("CProperty::ReadFromMemory: File format error after FourCC: %s\n", c_szFileName ? c_szFileName : "");
        return false;
    }

    CMemoryTextFileLoader textFileLoader;
    textFileLoader.Bind(size_t(lSize - c_lHeaderSize), c_pbData + c_lHeaderSize);

    if (textFileLoader.GetLineCount() > 0)
        m_strCRC = textFileLoader.GetLineString(0);
    else
        m_strCRC.clear();
    m_dwCRC = ParseLow32(m_strCRC);

    TTokenVector stTokenVector;
    for (DWORD i = 1; i < textFileLoader.GetLineCount(); ++i)
    {
        // A line whose quote is left open still gives the tokens before it.
        textFileLoader.SplitLine(i, &stTokenVector);
        if (stTokenVector.empty())
            continue;
        std::string strKey = std::move(stTokenVector[0]);
        stTokenVector.erase(stTokenVector.begin());
        PutVector(strKey.c_str(), stTokenVector);
    }
    return true;
}

bool CProperty::GetString(const char* c_szKey, const char** c_pszValue) const
{
    std::string strKey = c_szKey ? c_szKey : "";
    StringToLower(strKey);
    const auto it = m_stTokenMap.find(strKey);
    if (it == m_stTokenMap.end() || it->second.empty())
        return false;
    *c_pszValue = it->second[0].c_str();
    return true;
}

bool CProperty::GetVector(const char* c_szKey, TTokenVector& rTokenVector) const
{
    std::string strKey = c_szKey ? c_szKey : "";
    StringToLower(strKey);
    const auto it = m_stTokenMap.find(strKey);
    if (it == m_stTokenMap.end())
        return false;
    rTokenVector.insert(rTokenVector.end(), it->second.begin(), it->second.end());
    return true;
}

void CProperty::PutVector(const char* c_szKey, const TTokenVector& c_rTokenVector)
{
    std::string strKey = c_szKey ? c_szKey : "";
    StringToLower(strKey);
    m_stTokenMap.try_emplace(std::move(strKey), c_rTokenVector);
}
