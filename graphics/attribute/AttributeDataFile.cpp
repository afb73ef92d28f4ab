/*
 * Parses an attribute file held in memory: the magic, two record counts, then the collision
 * records followed by the height records. A reader walks forward through the bytes without
 * checking bounds itself, so each record function compares the room left before it reads.
 * Everything is collected in a local result that reaches the caller only at the end, so a failure
 * leaves the output untouched. Bytes after the last record are ignored.
 */
#include "graphics/attribute/AttributeDataFile.h"

#include "foundation/log/Debug.h"
#include "foundation/lzo/WordIO.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// The array is padded with zeros up to the magic size, and the comparison covers the padding as
// well as the letters.
constexpr char c_szMagic[c_uAttributeDataMagicSize] = "AttributeData";
// Added to each coordinate's magnitude for the instance's reach.
constexpr float c_fRadiusMargin = 50.0f;

class CReader
{
public:
    explicit CReader(std::span<const BYTE> bytes) : m_bytes(bytes) {}

    // Unsigned, so it holds only while the position never passes the end; a read without room
    // would make it wrap to a huge value.
    uint64_t Left() const { return m_bytes.size() - m_pos; }

    DWORD Dword()
    {
        const DWORD dw = LoadLE32(m_bytes.data() + m_pos);
        m_pos += 4;
        return dw;
    }
    float Float()
    {
        const DWORD dw = Dword();
        float f;
        std::memcpy(&f, &dw, sizeof(f));
        return f;
    }
    // Braces fix the evaluation order from left to right, so x, y and z are read in file order.
    D3DXVECTOR3 Vector() { return {Float(), Float(), Float()}; }
    void Name(char* szName, size_t uLength)
    {
        std::memcpy(szName, m_bytes.data() + m_pos, uLength);
        // Writes one byte beyond uLength, so the target needs room for uLength + 1.
        szName[uLength] = '\0';
        m_pos += uLength;
    }

private:
    std::span<const BYTE> m_bytes;
    size_t m_pos = 0;
};

// Callers check the room first; each read below stays inside what was checked.
bool ReadCollisionRecord(CReader& reader, SStaticCollisionRecord* pRecord)
{
    if (reader.Left() < c_uCollisionRecordBaseSize)
        return false;
    pRecord->dwType = reader.Dword();
    const UINT uDimensions = GetCollisionDimensionCount(pRecord->dwType);
    // The type's 4 bytes are already consumed, hence the minus 4; a shape with 2 dimensions then
    // needs 8 more bytes than the rest of the base.
    if (reader.Left() < c_uCollisionRecordBaseSize - 4 + uDimensions * 4)
        return false;
    reader.Name(pRecord->szName, COLLISION_NAME_LENGTH);
    pRecord->v3Position = reader.Vector();
    for (UINT i = 0; i < uDimensions; ++i)
        pRecord->fDimensions[i] = reader.Float();
    pRecord->quatRotation.x = reader.Float();
    pRecord->quatRotation.y = reader.Float();
    pRecord->quatRotation.z = reader.Float();
    pRecord->quatRotation.w = reader.Float();
    return true;
}

bool ReadHeightRecord(CReader& reader, SHeightData* pRecord, float* pfRadius)
{
    if (reader.Left() < c_uHeightRecordBaseSize)
        return false;
    reader.Name(pRecord->szName, ATTRIBUTE_HEIGHT_NAME_LENGTH);
    // Kept in 64 bits so the size check cannot wrap: 0x40000000 vertices of 12 bytes would come to
    // 0 in 32 bits and pass.
    const uint64_t uVertices = reader.Dword();
    if (uVertices * c_uHeightVertexSize > reader.Left())
        return false;
    pRecord->v3VertexVector.resize(size_t(uVertices));
    for (D3DXVECTOR3& v3 : pRecord->v3VertexVector)
    {
        // The radius follows the largest single coordinate, not the vector's length: (10, -300,
        // 20) gives 350.
        v3 = reader.Vector();
        *pfRadius = std::max({*pfRadius, std::fabs(v3.x) + c_fRadiusMargin, std::fabs(v3.y) + c_fRadiusMargin,
                              std::fabs(v3.z) + c_fRadiusMargin});
    }
    return true;
}
} // namespace

bool ReadAttributeDataFile(std::span<const BYTE> bytes, SAttributeDataFile* pOut)
{
    if (bytes.size() < c_uAttributeDataMagicSize || std::memcmp(bytes.data(), c_szMagic, sizeof(c_szMagic)) != 0)
    {
        TraceError("AttributeData: not an attribute data file");
        return false;
    }
    CReader reader(bytes.subspan(c_uAttributeDataMagicSize));
    if (reader.Left() < 8)
    {
        TraceError("AttributeData: the record counts are cut off");
        return false;
    }
    const uint64_t uCollisions = reader.Dword();
    const uint64_t uHeights = reader.Dword();
    // Each record takes at least its base size, so counts the rest of the file cannot hold are refused before
    // anything is reserved.
    if (uCollisions * c_uCollisionRecordBaseSize + uHeights * c_uHeightRecordBaseSize > reader.Left())
    {
        TraceError("AttributeData: %llu collision and %llu height records do not fit in %llu bytes",
                   (unsigned long long)uCollisions, (unsigned long long)uHeights, (unsigned long long)reader.Left());
        return false;
    }

    SAttributeDataFile file;
    file.collisionRecords.resize(size_t(uCollisions));
    file.heightRecords.resize(size_t(uHeights));
    for (SStaticCollisionRecord& record : file.collisionRecords)
    {
        // Still needed after the check on the counts, which covers base sizes only and not the
        // dimensions or vertices a record adds.
        if (!ReadCollisionRecord(reader, &record))
        {
            TraceError("AttributeData: collision record %u is cut off",
                       unsigned(&record - file.collisionRecords.data()));
            return false;
        }
    }
    for (SHeightData& record : file.heightRecords)
    {
        if (!ReadHeightRecord(reader, &record, &file.fMaximizeRadius))
        {
            TraceError("AttributeData: height record %u is cut off", unsigned(&record - file.heightRecords.data()));
            return false;
        }
    }
    *pOut = std::move(file);
    return true;
}
