#include "graphics/collision/CollisionInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

SStaticCollisionRecord Record(DWORD dwType, D3DXVECTOR3 v3Position, float f0, float f1 = 0.0f, float f2 = 0.0f)
{
    SStaticCollisionRecord r;
    r.dwType = dwType;
    r.v3Position = v3Position;
    r.fDimensions[0] = f0;
    r.fDimensions[1] = f1;
    r.fDimensions[2] = f2;
    return r;
}

struct DestroyInstance
{
    void operator()(CBaseCollisionInstance* p) const
    {
        if (p)
            p->Destroy();
    }
};
using InstancePtr = std::unique_ptr<CBaseCollisionInstance, DestroyInstance>;

InstancePtr Build(const SStaticCollisionRecord& r, const D3DXMATRIX& m = Identity())
{
    return InstancePtr(CBaseCollisionInstance::BuildCollisionInstance(r, m));
}

SDynamicSphere Moving(D3DXVECTOR3 v3Last, D3DXVECTOR3 v3Now, float fRadius)
{
    SDynamicSphere s;
    s.v3LastPosition = v3Last;
    s.v3Position = v3Now;
    s.fRadius = fRadius;
    return s;
}

SDynamicSphere Standing(D3DXVECTOR3 v3At, float fRadius)
{
    return Moving(v3At, v3At, fRadius);
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

const D3DXVECTOR3 c_v3Zero(0.0f, 0.0f, 0.0f);

TEST(CollisionTest, ShapeCases)
{
    // Sphere r 10 at the origin; cylinder r 10, h 100 from the origin up; box and oriented box of half size 10.
    const InstancePtr sphere = Build(Record(COLLISION_TYPE_SPHERE, c_v3Zero, 10.0f));
    const InstancePtr cylinder = Build(Record(COLLISION_TYPE_CYLINDER, c_v3Zero, 10.0f, 100.0f));
    const InstancePtr box = Build(Record(COLLISION_TYPE_AABB, c_v3Zero, 10.0f, 10.0f, 10.0f));
    const InstancePtr obb = Build(Record(COLLISION_TYPE_OBB, c_v3Zero, 10.0f, 10.0f, 10.0f));

    struct
    {
        const char* name;
        const CBaseCollisionInstance* shape;
        SDynamicSphere s;
        bool collides;
        bool movement;
    } cases[] = {
        // Through the sphere with both ends outside it; moving away along the same line is no approach.
        {"sphere passed through", sphere.get(), Moving({-50, 1, 0}, {50, 2, 0}, 1), true, false},
        {"sphere approached", sphere.get(), Moving({-50, 0, 0}, {-10, 0, 0}, 1), true, true},
        {"sphere missed", sphere.get(), Moving({-50, 20, 0}, {50, 20, 0}, 1), false, false},
        // x inside the box's range, y off by exactly R and by a little more.
        {"box beside in y", box.get(), Standing({0, 15, 0}, 5), true, true},
        {"box beyond in y", box.get(), Standing({0, 15.01f, 0}, 5), false, false},
        {"box above its footprint", box.get(), Standing({3, -4, 500}, 1), true, true},
        {"box inside", box.get(), Standing({1, 1, 1}, 0), true, true},
        {"oriented box beside in y", obb.get(), Standing({0, 15, 0}, 5), true, true},
        {"oriented box above", obb.get(), Standing({0, 0, 900}, 1), true, true},
        {"oriented box away", obb.get(), Standing({0, 16, 0}, 5), false, false},
        // More than R below the base: out at once even though it stands on the axis.
        {"cylinder below", cylinder.get(), Standing({0, 0, -5.5f}, 5), false, false},
        {"cylinder above", cylinder.get(), Standing({0, 0, 105.5f}, 5), false, false},
        {"cylinder touched", cylinder.get(), Moving({-30, 0, 50}, {-15, 0, 50}, 5), true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape->CollisionTest(c.s), c.collides);
        EXPECT_EQ(c.shape->MovementCollisionTest(c.s), c.movement);
    }
}

TEST(CollisionTest, CylinderMovementTakesSubStepsOnlyForLongMoves)
{
    // A thin post the sphere's path runs right through; start and end are as far from it, so no approach.
    const InstancePtr post = Build(Record(COLLISION_TYPE_CYLINDER, {50, 0, 0}, 1.0f, 100.0f));
    EXPECT_TRUE(post->CollisionTest(Moving({0, 0, 10}, {100, 0, 10}, 2)));
    EXPECT_TRUE(post->MovementCollisionTest(Moving({0, 0, 10}, {100, 0, 10}, 2)));
    // The same path beside the post, and a post the path never comes near.
    EXPECT_FALSE(post->MovementCollisionTest(Moving({0, 10, 10}, {100, 10, 10}, 2)));
    const InstancePtr far = Build(Record(COLLISION_TYPE_CYLINDER, {50, 100, 0}, 1.0f, 100.0f));
    EXPECT_FALSE(far->MovementCollisionTest(Moving({0, 0, 10}, {100, 0, 10}, 2)));
    // Shorter than 2 R: no sub-steps, and moving away from a touched post is no collision.
    EXPECT_FALSE(post->MovementCollisionTest(Moving({50, 2.5f, 10}, {50, 3.5f, 10}, 2)));
}

TEST(CollisionTest, PlaneCollisionAndPushOut)
{
    // A 100 x 100 quad at height 0, facing up.
    const InstancePtr plane = Build(Record(COLLISION_TYPE_PLANE, c_v3Zero, 100.0f, 100.0f));
    const auto& data = static_cast<CPlaneCollisionInstance*>(plane.get())->GetAttribute();
    ExpectNear(data.v3Normal, {0, 0, 1});

    const SDynamicSphere down = Moving({0, 0, 10}, {0, 0, -5}, 1);
    EXPECT_TRUE(plane->CollisionTest(down)); // crosses the plane
    EXPECT_TRUE(plane->MovementCollisionTest(down));
    // Back to the plane along the movement, then R up on the side it came from.
    ExpectNear(plane->GetPushOutVector(down), {0, 0, 6});

    EXPECT_FALSE(plane->CollisionTest(Moving({60, 0, 10}, {60, 0, -5}, 1)));           // beside the quad
    EXPECT_FALSE(plane->CollisionTest(Standing({0, 0, 2}, 1)));                        // over it, out of reach
    EXPECT_FALSE(plane->MovementCollisionTest(Moving({0, 0, 0.5f}, {0, 0, 0.8f}, 1))); // leaving it
    // Movement along the plane: nothing to trace back.
    EXPECT_EQ(plane->GetPushOutVector(Moving({0, 0, 0.5f}, {10, 0, 0.5f}, 1)), c_v3Zero);
}

TEST(CollisionTest, PushOuts)
{
    const InstancePtr sphere = Build(Record(COLLISION_TYPE_SPHERE, c_v3Zero, 10.0f));
    const InstancePtr cylinder = Build(Record(COLLISION_TYPE_CYLINDER, {0, 0, -100}, 10.0f, 50.0f));
    const InstancePtr box = Build(Record(COLLISION_TYPE_AABB, c_v3Zero, 10.0f, 10.0f, 10.0f));
    const InstancePtr obb = Build(Record(COLLISION_TYPE_OBB, c_v3Zero, 10.0f, 10.0f, 10.0f));

    const SDynamicSphere into = Moving({-10, 5, 0}, {0, 5, 0}, 5);
    EXPECT_EQ(box->GetPushOutVector(into), c_v3Zero);
    EXPECT_EQ(obb->GetPushOutVector(into), c_v3Zero);
    EXPECT_EQ(sphere->GetPushOutVector(Standing({0, 15, 0}, 5)), c_v3Zero); // just touching
    EXPECT_EQ(sphere->GetPushOutVector(Standing({0, 5, 0}, 5)), c_v3Zero);  // no movement: no sideways
    // Sideways to the movement (along y), away from the centre.
    const D3DXVECTOR3 v3Out = sphere->GetPushOutVector(into);
    EXPECT_EQ(v3Out.x, 0.0f);
    EXPECT_GT(v3Out.y, 0.0f);
    // The cylinder ignores height: the same push far below the sphere's level.
    ExpectNear(cylinder->GetPushOutVector(into), v3Out);
}

TEST(CollisionTest, SegmentRoutines)
{
    D3DXVECTOR3 a, b;
    ClosestPointsOfSegments({0, 0, 0}, {1, 0, 0}, {0.5f, -1, 1}, {0.5f, 1, 1}, &a, &b);
    ExpectNear(a, {0.5f, 0, 0});
    ExpectNear(b, {0.5f, 0, 1});

    // Parallel, side by side, overlapping over x 5..10: the middle of the clamped projections on the first.
    ClosestPointsOfSegments({0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {15, 1, 0}, &a, &b);
    ExpectNear(a, {7.5f, 0, 0});
    ExpectNear(b, {7.5f, 1, 0});

    // Lines crossing outside the first segment: clamp on the first, project on the second.
    ClosestPointsOfSegments({0, 0, 0}, {1, 0, 0}, {3, -1, 1}, {3, 1, 1}, &a, &b);
    ExpectNear(a, {1, 0, 0});
    ExpectNear(b, {3, 0, 1});

    // A point segment.
    ClosestPointsOfSegments({2, 2, 0}, {2, 2.05f, 0}, {0, 0, 0}, {4, 0, 0}, &a, &b);
    ExpectNear(a, {2, 2, 0});
    ExpectNear(b, {2, 0, 0});

    EXPECT_FLOAT_EQ(PointToSegmentDistance({0, 0, 0}, {10, 0, 0}, {-3, 4, 0}), 25.0f); // before the start
    EXPECT_FLOAT_EQ(PointToSegmentDistance({0, 0, 0}, {10, 0, 0}, {13, 0, 4}), 25.0f); // past the end
    EXPECT_FLOAT_EQ(PointToSegmentDistance({0, 0, 0}, {10, 0, 0}, {5, 3, 4}), 25.0f);  // beside it
}

TEST(CollisionTest, BuildingPlacesShapesWithoutScaling)
{
    D3DXMATRIX matPlace, matScale, matTurn, matMove;
    D3DXMatrixScaling(&matScale, 2.0f, 2.0f, 2.0f);
    D3DXMatrixRotationZ(&matTurn, D3DX_PI / 2.0f);
    D3DXMatrixTranslation(&matMove, 100.0f, 0.0f, 0.0f);
    matPlace = matScale * matMove;

    const InstancePtr sphere = Build(Record(COLLISION_TYPE_SPHERE, {1, 0, 0}, 10.0f), matPlace);
    const auto& s = static_cast<CSphereCollisionInstance*>(sphere.get())->GetAttribute();
    ExpectNear(s.v3Position, {102, 0, 0});
    EXPECT_EQ(s.fRadius, 10.0f);

    const InstancePtr box = Build(Record(COLLISION_TYPE_AABB, c_v3Zero, 1, 2, 3), matMove);
    ExpectNear(static_cast<CAABBCollisionInstance*>(box.get())->GetAttribute().v3Min, {99, -2, -3});
    ExpectNear(static_cast<CAABBCollisionInstance*>(box.get())->GetAttribute().v3Max, {101, 2, 3});

    // A long oriented box turned a quarter round: its long side now runs along y.
    const InstancePtr obb = Build(Record(COLLISION_TYPE_OBB, c_v3Zero, 10, 2, 5), matTurn * matMove);
    const auto& o = static_cast<COBBCollisionInstance*>(obb.get())->GetAttribute();
    ExpectNear(o.v3Min, {90, -2, -5});
    EXPECT_EQ(o.matRot._41, 0.0f);
    EXPECT_TRUE(obb->CollisionTest(Standing({100, 8, 0}, 1)));
    EXPECT_FALSE(obb->CollisionTest(Standing({108, 0, 0}, 1)));

    // The plane alone uses the record's rotation: a quarter turn about x stands it up, facing -y.
    SStaticCollisionRecord wall = Record(COLLISION_TYPE_PLANE, c_v3Zero, 10.0f, 10.0f);
    const D3DXVECTOR3 v3AxisX(1, 0, 0);
    D3DXQuaternionRotationAxis(&wall.quatRotation, &v3AxisX, D3DX_PI / 2.0f);
    const InstancePtr plane = Build(wall, matMove);
    ExpectNear(static_cast<CPlaneCollisionInstance*>(plane.get())->GetAttribute().v3Normal, {0, -1, 0});
}

TEST(CollisionTest, RecordsWithoutShapeAndPools)
{
    EXPECT_FALSE(Build(Record(COLLISION_TYPE_BOX, c_v3Zero, 1, 1, 1)));
    EXPECT_FALSE(Build(Record(7, c_v3Zero, 1)));

    CSphereCollisionInstance::DestroyPool();
    CBaseCollisionInstance* pkFirst =
        CBaseCollisionInstance::BuildCollisionInstance(Record(COLLISION_TYPE_SPHERE, c_v3Zero, 1.0f), Identity());
    pkFirst->Destroy();
    // Given back, then handed out again with new data.
    CBaseCollisionInstance* pkAgain =
        CBaseCollisionInstance::BuildCollisionInstance(Record(COLLISION_TYPE_SPHERE, {5, 0, 0}, 2.0f), Identity());
    EXPECT_EQ(pkAgain, pkFirst);
    EXPECT_EQ(static_cast<CSphereCollisionInstance*>(pkAgain)->GetAttribute().fRadius, 2.0f);
    EXPECT_EQ(CSphereCollisionInstance::GetPoolCapacity(), 1u);
    // Shutdown deletes what is still held.
    CBaseCollisionInstance::DestroySystem();
    EXPECT_EQ(CSphereCollisionInstance::GetPoolCapacity(), 0u);
}
} // namespace
