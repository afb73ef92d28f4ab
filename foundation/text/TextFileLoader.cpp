/*
 * Parses a script into a tree of groups and answers questions about the group that is current.
 * Load copies the file into the loader's buffer and LoadGroup builds the tree recursively, taking
 * nodes from a pool shared by all loaders. The Set methods move m_pcurNode through the tree, and
 * the GetToken methods look up keys in that node by CRC32. Values stay text until they are asked
 * for, and the typed getters convert them on each call. Cache keeps loaders by file name, and
 * DestroySystem drops them together with the pool.
 */
#include "foundation/text/TextFileLoader.h"

#include "foundation/base/Crc32.h"
#include "foundation/base/Pool.h"
#include "foundation/base/Utils.h"
#include "foundation/log/Debug.h"
#include "foundation/text/TextFileSource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>

namespace
{
// Deeper nesting than any script has; it bounds the recursion of the parser on hostile files.
constexpr int c_iMaxNesting = 256;

struct SStatics
{
    // The pool is declared first so that it outlives the cached loaders that give their nodes back to it.
    CDynamicPool<CTextFileLoader::SGroupNode> nodePool;
    // Keyed by the CRC32 of the file name exactly as passed, so two spellings of one path are two
    // entries.
    std::map<DWORD, std::unique_ptr<CTextFileLoader>> cache;
    bool isCacheMode = false;
};

SStatics& Statics()
{
    // Built on first use, so a loader created during static initialization already finds the pool.
    static SStatics s_statics;
    return s_statics;
}

bool StartsWith(const std::string& token, char c)
{
    return !token.empty() && token[0] == c;
}

// Created once and kept for the whole run. With it strtod_l takes '.' as the decimal point even
// when the process locale uses a comma.
locale_t CLocale()
{
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return s_cLocale;
}
} // namespace

// Blanks a node before it goes back to the pool. The child pointers are only forgotten, not freed,
// because the loader lists its nodes separately.
void CTextFileLoader::SGroupNode::Clear()
{
    dwGroupNameKey = 0;
    strGroupName.clear();
    LocalTokenVectorMap.clear();
    pParentNode = nullptr;
    ChildNodeVector.clear();
}

// The root is a member of the loader and does not come from the pool, so it is not entered in
// m_NodePointerVector, whose nodes the destructor gives back.
CTextFileLoader::CTextFileLoader()
{
    m_globalNode.strGroupName = "global";
    m_pcurNode = &m_globalNode;
    m_NodePointerVector.reserve(128);
}

CTextFileLoader::~CTextFileLoader()
{
    auto& pool = Statics().nodePool;
    // The flat list holds the nodes of all depths, so no walk of the tree is needed, and groups
    // from a parse that failed halfway are returned too.
    for (SGroupNode* pNode : m_NodePointerVector)
    {
        pNode->Clear();
        pool.Free(pNode);
    }
}

bool CTextFileLoader::Load(const char* c_szFileName)
{
    // Cleared first, so that IsEmpty is true after a file that could not be read. A file that was
    // read but failed to parse keeps its name.
    m_strFileName.clear();

    CMappedFile file;
    const void* pvData = nullptr;
    if (!c_szFileName || !GetTextFileSource(file, c_szFileName, &pvData))
        return false;

    const DWORD dwSize = file.Size();
    if (m_acBufData.size() < dwSize)
        m_acBufData.resize(dwSize);
    std::memcpy(m_acBufData.data(), pvData, dwSize);
    // The buffer may be longer than this file after an earlier, larger one, so the real size is
    // kept apart and given to Bind.
    m_dwBufSize = dwSize;
    m_strFileName = c_szFileName;
    m_dwcurLineIndex = 0;
    m_textFileLoader.Bind(m_dwBufSize, m_acBufData.data());
    return LoadGroup(&m_globalNode, 0);
}

// Reads lines into pGroupNode until its closing brace or the end of the file. All levels share
// m_dwcurLineIndex: a child starts on the line after its header and returns with the index on its
// '}', which the caller's loop then steps over. iDepth goes to 1 at '{' and back to 0 at '}'; a
// group still open at the end of the file has 1 and gives false, which each caller passes up.
bool CTextFileLoader::LoadGroup(SGroupNode* pGroupNode, int iNesting)
{
    // The root is level 0, so 256 nested groups are accepted and the 257th is refused.
    if (iNesting > c_iMaxNesting)
    {
        TraceError("CTextFileLoader::LoadGroup : groups nested deeper than %d (filename: %s line: %u)", c_iMaxNesting,
                   m_strFileName.c_str(), m_dwcurLineIndex);
        return false;
    }

    int iDepth = 0;
    CTokenVector stTokenVector;
    const DWORD dwLineCount = m_textFileLoader.GetLineCount();
    for (; m_dwcurLineIndex < dwLineCount; ++m_dwcurLineIndex)
    {
        const int iResult = m_textFileLoader.SplitLine2(m_dwcurLineIndex, &stTokenVector);
        // A line with an unclosed quote is reported and skipped; the parse goes on with the next
        // one.
        if (iResult == -2)
        {
            TraceError("cannot find \" in %s:%lu", m_strFileName.c_str(), (unsigned long)m_dwcurLineIndex);
            continue;
        }
        if (iResult != 0 || stTokenVector.empty())
            continue;

        std::string& rstrKey = stTokenVector[0];
        StringToLower(rstrKey);

        if (StartsWith(rstrKey, '{'))
        {
            ++iDepth;
        }
        else if (StartsWith(rstrKey, '}'))
        {
            --iDepth;
            return iDepth == 0;
        }
        else if (rstrKey == "group")
        {
            if (stTokenVector.size() != 2)
                continue;
            SGroupNode* pNewNode = Statics().nodePool.Alloc();
            // Listed before its contents are read, so the destructor returns the node even when
            // the recursion below fails.
            m_NodePointerVector.push_back(pNewNode);
            pNewNode->pParentNode = pGroupNode;
            // The name stays as written (effect scripts tell their element kinds by it, case included); lookups
            // go by the key of its lower-case form.
            pNewNode->strGroupName = std::move(stTokenVector[1]);
            std::string strKeyName = pNewNode->strGroupName;
            StringToLower(strKeyName);
            pNewNode->dwGroupNameKey = GetCRC32(strKeyName);
            pGroupNode->ChildNodeVector.push_back(pNewNode);

            // Moves past the header line, so the child's first line is the one with its '{'.
            ++m_dwcurLineIndex;
            if (!LoadGroup(pNewNode, iNesting + 1))
                return false;
        }
        else if (rstrKey == "list")
        {
            if (stTokenVector.size() != 2)
                continue;
            std::string strListName = std::move(stTokenVector[1]);
            StringToLower(strListName);
            CTokenVector stListVector;
            CTokenVector stLineTokens;
            // The tokens of all lines go into one flat vector, whatever the line breaks. Braces do
            // not nest here: the first line starting with '}' ends the list.
            for (++m_dwcurLineIndex; m_dwcurLineIndex < dwLineCount; ++m_dwcurLineIndex)
            {
                if (!m_textFileLoader.SplitLine(m_dwcurLineIndex, &stLineTokens))
                    continue;
                if (StartsWith(stLineTokens[0], '{'))
                    continue;
                if (StartsWith(stLineTokens[0], '}'))
                    break;
                for (std::string& rstrToken : stLineTokens)
                    stListVector.push_back(std::move(rstrToken));
            }
            // Lists and plain keys share one map, so GetTokenVector finds both, and of two entries
            // with the same name the first stays.
            pGroupNode->LocalTokenVectorMap.try_emplace(GetCRC32(strListName), std::move(stListVector));
        }
        else
        {
            if (stTokenVector.size() == 1)
            {
                TraceError("CTextFileLoader::LoadGroup : must have a value (filename: %s line: %d key: %s)",
                           m_strFileName.c_str(), int(m_dwcurLineIndex), rstrKey.c_str());
                return iDepth == 0;
            }
            // The hash must be taken before the erase below, which shifts the first value into the
            // slot rstrKey refers to.
            const DWORD dwKey = GetCRC32(rstrKey);
            auto [it, inserted] = pGroupNode->LocalTokenVectorMap.try_emplace(dwKey);
            if (inserted)
            {
                stTokenVector.erase(stTokenVector.begin());
                it->second = std::move(stTokenVector);
            }
        }
    }
    return iDepth == 0;
}

CTextFileLoader* CTextFileLoader::Cache(const char* c_szFileName)
{
    SStatics& statics = Statics();
    const DWORD dwKey = GetCRC32(c_szFileName ? std::string_view(c_szFileName) : std::string_view());
    auto it = statics.cache.find(dwKey);
    if (it != statics.cache.end() && statics.isCacheMode)
    {
        // A cached loader still stands in the group where its last reader left it, so it is set
        // back to the root.
        it->second->SetTopNode();
        return it->second.get();
    }

    auto pLoader = std::make_unique<CTextFileLoader>();
    // The result is not checked: a loader whose file could not be read is stored as well, and
    // IsEmpty tells the caller.
    pLoader->Load(c_szFileName);
    CTextFileLoader* pResult = pLoader.get();
    // Replacing an entry deletes the loader stored there before, so pointers from an earlier call
    // for this name must not be used any more.
    statics.cache[dwKey] = std::move(pLoader);
    return pResult;
}

void CTextFileLoader::SetCacheMode()
{
    Statics().isCacheMode = true;
}

// The cache goes first, because the destructors of its loaders give their nodes back to the pool.
// Loaders held outside the cache must be gone before this call for the same reason.
void CTextFileLoader::DestroySystem()
{
    SStatics& statics = Statics();
    statics.cache.clear();
    statics.nodePool.Destroy();
}

size_t CTextFileLoader::GetNodePoolCapacity()
{
    return Statics().nodePool.GetCapacity();
}

void CTextFileLoader::SetTopNode()
{
    m_pcurNode = &m_globalNode;
}

// Searches the direct children in file order. The first of several groups with the same name is
// taken; the others can be reached by index. Without a match the current group stays as it was.
bool CTextFileLoader::SetChildNode(std::string_view c_strKey)
{
    if (!m_pcurNode)
        return false;
    const DWORD dwKey = GetCRC32(c_strKey);
    for (SGroupNode* pChild : m_pcurNode->ChildNodeVector)
    {
        if (pChild->dwGroupNameKey == dwKey)
        {
            m_pcurNode = pChild;
            return true;
        }
    }
    return false;
}

bool CTextFileLoader::SetNumberedChildNode(std::string_view c_strKey, UINT uNumber)
{
    char szKey[32];
    // The precision bounds the read, as a string_view need not end in NUL. Numbers have at least
    // two digits: 3 gives "03" and 120 gives "120".
    std::snprintf(szKey, sizeof(szKey), "%.*s%02u", int(c_strKey.size()), c_strKey.data(), uNumber);
    return SetChildNode(szKey);
}

bool CTextFileLoader::SetChildNodeByIndex(DWORD dwIndex)
{
    if (!m_pcurNode || dwIndex >= m_pcurNode->ChildNodeVector.size())
        return false;
    m_pcurNode = m_pcurNode->ChildNodeVector[dwIndex];
    return true;
}

bool CTextFileLoader::SetParentNode()
{
    // The root has no parent, so at the top this gives false and the position does not change.
    if (!m_pcurNode || !m_pcurNode->pParentNode)
        return false;
    m_pcurNode = m_pcurNode->pParentNode;
    return true;
}

DWORD CTextFileLoader::GetChildNodeCount() const
{
    return m_pcurNode ? DWORD(m_pcurNode->ChildNodeVector.size()) : 0;
}

bool CTextFileLoader::GetCurrentNodeName(std::string* pstrName) const
{
    // The parent test keeps the root's own name, "global", from being reported as a group of the
    // file.
    if (!m_pcurNode || !m_pcurNode->pParentNode)
        return false;
    *pstrName = m_pcurNode->strGroupName;
    return true;
}

bool CTextFileLoader::GetTokenVector(std::string_view c_strKey, const CTokenVector** ppTokenVector) const
{
    if (!m_pcurNode)
        return false;
    auto it = m_pcurNode->LocalTokenVectorMap.find(GetCRC32(c_strKey));
    if (it == m_pcurNode->LocalTokenVectorMap.end())
        return false;
    *ppTokenVector = &it->second;
    return true;
}

// The first value of the key, or null when the key is missing or names an empty list. The pointer
// refers into the node, so it lasts no longer than the loader.
const std::string* CTextFileLoader::GetFirstToken(std::string_view c_strKey) const
{
    const CTokenVector* pTokenVector = nullptr;
    if (!GetTokenVector(c_strKey, &pTokenVector) || pTokenVector->empty())
        return nullptr;
    return &pTokenVector->front();
}

bool CTextFileLoader::GetTokenString(std::string_view c_strKey, std::string* pstrValue) const
{
    const std::string* pToken = GetFirstToken(c_strKey);
    if (!pToken)
        return false;
    *pstrValue = *pToken;
    return true;
}

// Shared by the integer getters, with the width set by TValue. "300" read as a BYTE gives 44 (300
// - 256), and text without a leading number gives 0 and still returns true.
template <typename TValue>
bool CTextFileLoader::GetTokenCut(std::string_view c_strKey, TValue* pValue) const
{
    const std::string* pToken = GetFirstToken(c_strKey);
    if (!pToken)
        return false;
    // Read as 64 bits, then keep the low bits: "-1" and "4294967295" give the same DWORD.
    *pValue = TValue(uint64_t(std::strtoll(pToken->c_str(), nullptr, 10)));
    return true;
}

bool CTextFileLoader::GetTokenDoubleWord(std::string_view c_strKey, DWORD* pdwValue) const
{
    return GetTokenCut(c_strKey, pdwValue);
}

bool CTextFileLoader::GetTokenInteger(std::string_view c_strKey, int* piValue) const
{
    return GetTokenCut(c_strKey, piValue);
}

bool CTextFileLoader::GetTokenWord(std::string_view c_strKey, WORD* pwValue) const
{
    return GetTokenCut(c_strKey, pwValue);
}

bool CTextFileLoader::GetTokenByte(std::string_view c_strKey, BYTE* pbyValue) const
{
    return GetTokenCut(c_strKey, pbyValue);
}

bool CTextFileLoader::GetTokenFloat(std::string_view c_strKey, float* pfValue) const
{
    const std::string* pToken = GetFirstToken(c_strKey);
    if (!pToken)
        return false;
    *pfValue = float(strtod_l(pToken->c_str(), nullptr, CLocale()));
    return true;
}

bool CTextFileLoader::GetTokenFloats(std::string_view c_strKey, std::span<float> out) const
{
    const CTokenVector* pTokenVector = nullptr;
    // The count is compared before anything is written, so a key with three values asked for as
    // four leaves out untouched.
    if (!GetTokenVector(c_strKey, &pTokenVector) || pTokenVector->size() != out.size())
        return false;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(strtod_l((*pTokenVector)[i].c_str(), nullptr, CLocale()));
    return true;
}
