#pragma once
// Collision shape records of placed objects, the moving sphere tested against them, and two segment routines.
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <vector>

namespace collision
{
inline float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVec3Dot(&a, &b);
}
} // namespace collision

enum ECollisionType : DWORD
{
    COLLISION_TYPE_PLANE = 0,
    COLLISION_TYPE_BOX = 1, // carries three dimensions but builds no instance
    COLLISION_TYPE_SPHERE = 2,
    COLLISION_TYPE_CYLINDER = 3,
    COLLISION_TYPE_AABB = 4,
    COLLISION_TYPE_OBB = 5,
};

enum
{
    COLLISION_NAME_LENGTH = 32,
};

struct SStaticCollisionRecord
{
    DWORD dwType = COLLISION_TYPE_PLANE;
    char szName[COLLISION_NAME_LENGTH + 1]{};
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
    // Plane: width, height. Sphere: radius. Cylinder: radius, height. Boxes: half sizes.
    float fDimensions[3]{};
    // Used only by the plane.
    D3DXQUATERNION quatRotation{0.0f, 0.0f, 0.0f, 1.0f};
};

using CStaticCollisionDataVector = std::vector<SStaticCollisionRecord>;

// How many dimensions a record of this type carries in the file.
UINT GetCollisionDimensionCount(DWORD dwType);

// The moving sphere: where it is now, where it was on the previous step.
struct SDynamicSphere
{
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 v3LastPosition{0.0f, 0.0f, 0.0f};
    float fRadius = 0.0f;
};

// The closest points of the segments a0-a1 and b0-b1; a segment shorter than 0.1 counts as its start point.
void ClosestPointsOfSegments(const D3DXVECTOR3& c_rv3A0, const D3DXVECTOR3& c_rv3A1, const D3DXVECTOR3& c_rv3B0,
                             const D3DXVECTOR3& c_rv3B1, D3DXVECTOR3* pv3OnA, D3DXVECTOR3* pv3OnB);

// The squared distance from the point to the segment.
float PointToSegmentDistance(const D3DXVECTOR3& c_rv3Start, const D3DXVECTOR3& c_rv3End, const D3DXVECTOR3& c_rv3Point);
