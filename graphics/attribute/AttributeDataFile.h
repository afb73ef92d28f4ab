#pragma once
// The "AttributeData" file: collision shape records and walkable height meshes of a placed object.
//
// Layout, little-endian: the 14-byte magic "AttributeData\0"; collision record count N and height record count H
// (32 bits each); N collision records (type, 32-byte name, position, the dimensions the type carries, rotation);
// H height records (32-byte name, vertex count V, V vertices of three floats).
#include "graphics/collision/CollisionData.h"

#include <cstddef>
#include <span>
#include <vector>

enum
{
    ATTRIBUTE_HEIGHT_NAME_LENGTH = 32,
};

struct SHeightData
{
    char szName[ATTRIBUTE_HEIGHT_NAME_LENGTH + 1]{};
    // Consecutive triples are triangles.
    std::vector<D3DXVECTOR3> v3VertexVector;
};

struct SAttributeDataFile
{
    std::vector<SStaticCollisionRecord> collisionRecords;
    std::vector<SHeightData> heightRecords;
    // The largest |x| + 50, |y| + 50, |z| + 50 over the vertices; 0 without any.
    float fMaximizeRadius = 0.0f;
};

constexpr size_t c_uAttributeDataMagicSize = 14;
constexpr size_t c_uAttributeDataHeaderSize = c_uAttributeDataMagicSize + 4 + 4;
// A collision record without dimensions: type, name, position, rotation.
constexpr size_t c_uCollisionRecordBaseSize = 4 + COLLISION_NAME_LENGTH + 3 * 4 + 4 * 4;
constexpr size_t c_uHeightRecordBaseSize = ATTRIBUTE_HEIGHT_NAME_LENGTH + 4;
constexpr size_t c_uHeightVertexSize = 3 * 4;
static_assert(c_uAttributeDataHeaderSize == 22);
static_assert(c_uCollisionRecordBaseSize == 64);
static_assert(c_uHeightRecordBaseSize == 36);

// False, with a log line saying why, for a wrong magic or a file shorter than its counts declare; pOut is then
// left as it was.
bool ReadAttributeDataFile(std::span<const BYTE> bytes, SAttributeDataFile* pOut);
