#pragma once
// The grouped text format of the data scripts: lines of a key and its values, nested named groups in braces, and
// named lists. A file is parsed once into a tree of group nodes; the reader walks the tree and asks typed questions
// about the keys of the current group.
#include "foundation/file/MemoryTextFileLoader.h"
#include "platform/Types.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CTextFileLoader
{
public:
    struct SGroupNode
    {
        DWORD dwGroupNameKey = 0; // GetCRC32 of the lower-case name; 0 for the root
        // As written after the group keyword.
        std::string strGroupName;
        std::map<DWORD, CTokenVector> LocalTokenVectorMap; // by GetCRC32 of the lower-case key
        SGroupNode* pParentNode = nullptr;
        std::vector<SGroupNode*> ChildNodeVector;

        void Clear();
    };

    CTextFileLoader();
    virtual ~CTextFileLoader();
    CTextFileLoader(const CTextFileLoader&) = delete;
    CTextFileLoader& operator=(const CTextFileLoader&) = delete;

    // Reads and parses the file into the root. A second load into the same loader adds to what the first gave.
    bool Load(const char* c_szFileName);
    bool IsEmpty() const { return m_strFileName.empty(); }
    const char* GetFileName() const { return m_strFileName.c_str(); }

    // The loader of that file, owned by the cache (never freed by the caller), with its root current. With the cache
    // mode off a name seen before is loaded again into a new loader.
    static CTextFileLoader* Cache(const char* c_szFileName);
    // Turns the cache mode on for good.
    static void SetCacheMode();
    // Deletes every cached loader and every node the pool ever made. At shutdown only.
    static void DestroySystem();
    // Nodes the pool holds, in use or free. For tests.
    static size_t GetNodePoolCapacity();

    void SetTopNode();
    // Names are matched by GetCRC32 of the text as given: pass lower case.
    bool SetChildNode(std::string_view c_strKey);
    // "%s%02u": effect and 3 look for effect03.
    bool SetNumberedChildNode(std::string_view c_strKey, UINT uNumber);
    bool SetChildNodeByIndex(DWORD dwIndex);
    bool SetParentNode();
    DWORD GetChildNodeCount() const;
    // False at the root.
    bool GetCurrentNodeName(std::string* pstrName) const;

    // Keys are hashed as given: pass lower case. The vector stays owned by the node.
    bool GetTokenVector(std::string_view c_strKey, const CTokenVector** ppTokenVector) const;
    bool GetTokenString(std::string_view c_strKey, std::string* pstrValue) const;
    // Decimal, 64 bits, then cut to the width: 4294967295 and -1 both give 0xFFFFFFFF.
    bool GetTokenDoubleWord(std::string_view c_strKey, DWORD* pdwValue) const;
    bool GetTokenInteger(std::string_view c_strKey, int* piValue) const;
    bool GetTokenWord(std::string_view c_strKey, WORD* pwValue) const;
    bool GetTokenByte(std::string_view c_strKey, BYTE* pbyValue) const;
    // Read in the C locale whatever the process locale is.
    bool GetTokenFloat(std::string_view c_strKey, float* pfValue) const;
    // The key must have exactly as many values as out has floats; else false with out unchanged.
    bool GetTokenFloats(std::string_view c_strKey, std::span<float> out) const;

    template <typename TVector2>
    bool GetTokenVector2(std::string_view c_strKey, TVector2* pVector) const
    {
        float v[2];
        if (!GetTokenFloats(c_strKey, v))
            return false;
        pVector->x = v[0];
        pVector->y = v[1];
        return true;
    }
    template <typename TVector3>
    bool GetTokenVector3(std::string_view c_strKey, TVector3* pVector) const
    {
        float v[3];
        if (!GetTokenFloats(c_strKey, v))
            return false;
        pVector->x = v[0];
        pVector->y = v[1];
        pVector->z = v[2];
        return true;
    }
    template <typename TVector3>
    bool GetTokenPosition(std::string_view c_strKey, TVector3* pVector) const
    {
        return GetTokenVector3(c_strKey, pVector);
    }
    // Colours (red, green, blue, alpha) and quaternions (x, y, z, w).
    template <typename TVector4>
    bool GetTokenVector4(std::string_view c_strKey, TVector4* pVector) const
    {
        float v[4];
        if (!GetTokenFloats(c_strKey, v))
            return false;
        if constexpr (requires { pVector->r; })
        {
            pVector->r = v[0];
            pVector->g = v[1];
            pVector->b = v[2];
            pVector->a = v[3];
        }
        else
        {
            pVector->x = v[0];
            pVector->y = v[1];
            pVector->z = v[2];
            pVector->w = v[3];
        }
        return true;
    }

private:
    bool LoadGroup(SGroupNode* pGroupNode, int iNesting);
    template <typename TValue>
    bool GetTokenCut(std::string_view c_strKey, TValue* pValue) const;
    const std::string* GetFirstToken(std::string_view c_strKey) const;

    std::string m_strFileName;
    std::vector<char> m_acBufData; // grown for larger files, never shrunk
    DWORD m_dwBufSize = 0;
    DWORD m_dwcurLineIndex = 0;
    CMemoryTextFileLoader m_textFileLoader;
    SGroupNode m_globalNode;
    SGroupNode* m_pcurNode = nullptr;
    std::vector<SGroupNode*> m_NodePointerVector;
};

// Returns the loader to the parent group when the reading of a child group ends, however it ends.
class CTextFileLoaderGroupScope
{
public:
    explicit CTextFileLoaderGroupScope(CTextFileLoader& rLoader) : m_rLoader(rLoader) {}
    ~CTextFileLoaderGroupScope() { m_rLoader.SetParentNode(); }
    CTextFileLoaderGroupScope(const CTextFileLoaderGroupScope&) = delete;
    CTextFileLoaderGroupScope& operator=(const CTextFileLoaderGroupScope&) = delete;

private:
    CTextFileLoader& m_rLoader;
};
