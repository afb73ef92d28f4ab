/*
 * Tests the static ray routines against a triangle, a box and an indexed mesh. The triangle cases
 * fix what the returned x, y and t mean, and the box and mesh cases add a world matrix, a limit on
 * the vertex count and the log message written when it is exceeded.
 */
#include "foundation/log/Debug.h"
#include "graphics/collision/GraphicCollisionObject.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const D3DXVECTOR3 c_v3A(0.0f, 0.0f, 0.0f), c_v3B(10.0f, 0.0f, 0.0f), c_v3C(0.0f, 10.0f, 0.0f);

TEST(CollisionObject, IntersectTriangleTakesEitherFaceAndPointsBehind)
{
    // The parameter t counts in lengths of the direction vector and may be negative. From z = 5
    // with direction (0,0,2) the plane is reached at 5 + 2t = 0, so t = -2.5. The oblique ray gets
    // from z = 4 to 0 at t = 2, which is the point (2,2).
    struct
    {
        const char* name;
        D3DXVECTOR3 origin, direction;
        bool hit;
        float x, y, t;
    } cases[] = {
        {"down onto the front face", {2, 3, 5}, {0, 0, -1}, true, 2, 3, 5},
        {"up onto the back face", {2, 3, -5}, {0, 0, 1}, true, 2, 3, 5},
        {"triangle behind the origin", {2, 3, 5}, {0, 0, 2}, true, 2, 3, -2.5f},
        {"oblique", {0, 0, 4}, {1, 1, -2}, true, 2, 2, 2},
        {"outside past the long edge", {6, 6, 5}, {0, 0, -1}, false, 0, 0, 0},
        {"outside left of A", {-1, 3, 5}, {0, 0, -1}, false, 0, 0, 0},
        {"parallel to the plane", {2, 3, 5}, {1, 0, 0}, false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        float x = -99, y = -99, t = -99;
        ASSERT_EQ(CGraphicCollisionObject::IntersectTriangle(c.origin, c.direction, c_v3A, c_v3B, c_v3C, &x, &y, &t),
                  c.hit);
        if (c.hit)
        {
            EXPECT_NEAR(x, c.x, 1e-5f);
            EXPECT_NEAR(y, c.y, 1e-5f);
            EXPECT_NEAR(t, c.t, 1e-5f);
        }
    }
}

TEST(CollisionObject, IntersectCubeMovesTheBoxByTheMatrix)
{
    // The box spans -1 to 1 and is moved to x 99 to 101. The ray at x = 100.5 hits it there, while
    // the one at 0.5 would hit only a box left in place.
    D3DXMATRIX matWorld;
    D3DXMatrixTranslation(&matWorld, 100.0f, 0.0f, 0.0f);
    float x, y, t;
    const D3DXVECTOR3 v3Down(0.0f, 0.0f, -1.0f);
    EXPECT_TRUE(CGraphicCollisionObject::IntersectCube(&matWorld, -1, -1, -1, 1, 1, 1, {100.5f, 0.25f, 10.0f}, v3Down,
                                                       &x, &y, &t));
    EXPECT_NEAR(x, 100.5f, 1e-4f);
    EXPECT_NEAR(y, 0.25f, 1e-4f);
    EXPECT_FALSE(CGraphicCollisionObject::IntersectCube(&matWorld, -1, -1, -1, 1, 1, 1, {0.5f, 0.25f, 10.0f}, v3Down,
                                                        &x, &y, &t));
}

TEST(CollisionObject, IntersectMeshTakesUpTo1024Vertices)
{
    testsupport::TempDir dir;
    testsupport::SyserrCapture syserr;
    // The log has to be open before the oversized mesh is tried, because its message is looked up
    // in log.txt at the end.
    OpenLogFile(true);
    D3DXMATRIX matIdentity;
    D3DXMatrixIdentity(&matIdentity);

    // One triangle at the end of the vertex list, the rest unused; an index past the count is skipped.
    for (DWORD dwCount : {1024u, 1025u})
    {
        std::vector<D3DXVECTOR3> vertices(dwCount, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        vertices[dwCount - 3] = c_v3A;
        vertices[dwCount - 2] = c_v3B;
        vertices[dwCount - 1] = c_v3C;
        // The first triangle starts with an index equal to the vertex count, one past the last
        // vertex. The second uses the last three vertices and is the one the ray can hit.
        const WORD awIndices[6] = {WORD(dwCount), 0, 1, WORD(dwCount - 3), WORD(dwCount - 2), WORD(dwCount - 1)};
        float x, y, t;
        // The ray and triangle are the same both times, so the miss at 1025 comes from the limit
        // alone.
        EXPECT_EQ(CGraphicCollisionObject::IntersectMesh(&matIdentity, vertices.data(), sizeof(D3DXVECTOR3), dwCount,
                                                         awIndices, 6, {2, 3, 5}, {0, 0, -1}, &x, &y, &t),
                  dwCount == 1024);
    }
    EXPECT_NE(testsupport::ReadFile("log.txt").find(
                  "The vertex count of mesh which is worked collision detection is too much : 1025 / 1024"),
              std::string::npos);
}
} // namespace
