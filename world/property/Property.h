#pragma once
// One placeable kind of world object: a "QPRT" header, CR LF, then text whose first line is the property CRC and
// whose further lines are a key and its values.
#include "platform/Types.h"

#include <map>
#include <string>
#include <vector>

class CProperty
{
public:
    using TTokenVector = std::vector<std::string>;

    explicit CProperty(const char* c_szFileName);
    virtual ~CProperty() = default;
    CProperty(const CProperty&) = delete;
    CProperty& operator=(const CProperty&) = delete;

    // c_szFileName names the file in the message only.
    bool ReadFromMemory(const void* c_pvData, long lSize, const char* c_szFileName);

    DWORD GetCRC() const { return m_dwCRC; }
    const char* GetCRCString() const { return m_strCRC.c_str(); }
    const char* GetFileName() const { return m_strFileName.c_str(); }
    // The part after the last '/', or the whole name.
    const char* GetFileNamePart() const { return m_strFileName.c_str() + m_uNamePartOffset; }

    // The first value of the key (any case); false when the key is absent or has no value.
    bool GetString(const char* c_szKey, const char** c_pszValue) const;
    // Appends every value of the key; false when the key is absent.
    bool GetVector(const char* c_szKey, TTokenVector& rTokenVector) const;
    // The first pair of a key wins.
    void PutVector(const char* c_szKey, const TTokenVector& c_rTokenVector);

private:
    std::string m_strFileName;
    size_t m_uNamePartOffset = 0;
    std::string m_strCRC;
    DWORD m_dwCRC = 0;
    std::map<std::string, TTokenVector> m_stTokenMap;
};

enum EPropertyType
{
    PROPERTY_TYPE_NONE,
    PROPERTY_TYPE_TREE,
    PROPERTY_TYPE_BUILDING,
    PROPERTY_TYPE_EFFECT,
    PROPERTY_TYPE_AMBIENCE,
    PROPERTY_TYPE_DUNGEON_BLOCK,
    PROPERTY_TYPE_MAX_NUM,
};
