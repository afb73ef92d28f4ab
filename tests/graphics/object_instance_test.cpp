/*
 * Drives CGraphicObjectInstance through a subclass that counts the hooks it receives, then tests
 * culling with the same kind of object. Position and rotation reach the matrix only in Transform,
 * and collision and height data are placed by that matrix, so Transform has to come first. For
 * culling, an object's own Update passes its sphere on to its node, and the manager's Update and
 * Process then show or hide the object by the current view.
 */
#include "graphics/attribute/AttributeInstance.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/culling/CullingManager.h"
#include "graphics/object/GraphicObjectInstance.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The six render and deform hooks share one counter, so a single check for 0 covers them all.
class CTestObject : public CGraphicObjectInstance
{
public:
    DWORD GetType() const override { return 1; }
    bool GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius) override
    {
        // Counted so that a test can tell whether the sphere was asked for at all. The centre is
        // the raw position, so a move shows here without Transform.
        ++m_iSphereAsks;
        v3Center = m_v3Position;
        fRadius = m_fRadius;
        return true;
    }
    void OnRender() override { ++m_iRenders; }
    void OnBlendRender() override { ++m_iRenders; }
    void OnRenderShadow() override { ++m_iRenders; }
    void OnRenderShadowReceiver() override { ++m_iRenders; }
    void OnRenderPCBlocker() override { ++m_iRenders; }
    void OnDeform() override { ++m_iRenders; }
    void OnClear() override { ++m_iClears; }
    void OnUpdateCollisionData(const CStaticCollisionDataVector* pscdVector) override
    {
        // Records are placed by the matrix as it stands, so Transform must have run since the last
        // move.
        for (const SStaticCollisionRecord& c_rRecord : *pscdVector)
            AddCollision(c_rRecord, GetTransform());
    }
    void OnUpdateHeightInstance(CAttributeInstance* pAttributeInstance) override
    {
        // The pointer is only borrowed: the height test deletes the instance itself.
        m_pHeightAttributeInstance = pAttributeInstance;
    }
    bool OnGetObjectHeight(float fx, float fy, float* pfHeight) override
    {
        // The pointer is used as it is, so this may be called only once an instance has been set.
        return m_pHeightAttributeInstance->GetHeight(fx, fy, pfHeight);
    }

    float m_fRadius = 50.0f;
    int m_iSphereAsks = 0;
    int m_iRenders = 0;
    int m_iClears = 0;
};

TEST(ObjectInstanceTest, PortalsAndRenderingOnlyWhenShown)
{
    CTestObject object;
    object.SetPortal(0, 7);
    // Slots run from 0 to 7. Index 8 is dropped when set and reads as 0, and the look at slot 7
    // shows that the value did not land in the last slot instead.
    object.SetPortal(8, 9);
    EXPECT_EQ(object.GetPortal(0), 7);
    EXPECT_EQ(object.GetPortal(8), 0);
    EXPECT_EQ(object.GetPortal(7), 0);

    object.Hide();
    EXPECT_FALSE(object.Render());
    object.BlendRender();
    object.RenderShadow();
    object.RenderShadowReceiver();
    object.RenderPCBlocker();
    object.Deform();
    EXPECT_EQ(object.m_iRenders, 0);
    object.Show();
    EXPECT_TRUE(object.Render());
    object.Deform();
    EXPECT_EQ(object.m_iRenders, 2);

    object.Clear();
    EXPECT_EQ(object.GetPortal(0), 0);
    EXPECT_EQ(object.m_iClears, 1);
}

TEST(ObjectInstanceTest, ClearKeepsTheRotationAndTransformHasNoScale)
{
    CTestObject object;
    object.SetRotation(0, 0, 90);
    object.SetPosition(1, 2, 3);
    // Clear zeroes the stored angles and the position but leaves the rotation that Transform uses,
    // so a roll of 0 does not mean that the object is unturned.
    object.Clear();
    EXPECT_EQ(object.GetRoll(), 0.0f);
    EXPECT_EQ(object.GetPosition(), D3DXVECTOR3(0, 0, 0));
    object.SetPosition(10, 20, 30);
    object.Transform();
    // Still turned a quarter round about z: x becomes y.
    D3DXVECTOR3 v3Out;
    const D3DXVECTOR3 v3In(1, 0, 0);
    // (1, 0, 0) turns into (0, 1, 0), and adding the position (10, 20, 30) gives (10, 21, 30).
    D3DXVec3TransformCoord(&v3Out, &v3In, object.GetTransform());
    EXPECT_NEAR(v3Out.x, 10.0f, 1e-4f);
    EXPECT_NEAR(v3Out.y, 21.0f, 1e-4f);
    EXPECT_NEAR(v3Out.z, 30.0f, 1e-4f);
    // Only rotation and translation: the basis rows stay unit length.
    const D3DXMATRIX& m = *object.GetTransform();
    EXPECT_NEAR(m._11 * m._11 + m._12 * m._12 + m._13 * m._13, 1.0f, 1e-5f);
    EXPECT_EQ(m._44, 1.0f);

    // A quaternion turns it without touching the stored angles.
    object.SetRotationZ(45);
    D3DXQUATERNION q;
    D3DXQuaternionIdentity(&q);
    // With 45 degrees in force _11 would be about 0.707. A value of 1 shows that the identity
    // quaternion took over, while GetRoll keeps its 45.
    object.SetRotationQuaternion(q);
    object.Transform();
    EXPECT_EQ(object.GetRoll(), 45.0f);
    EXPECT_EQ(object.GetTransform()->_11, 1.0f);

    // Initialize resets the rotation as well.
    object.SetRotationZ(90);
    // A quarter turn left over would make _11 about 0.
    object.Initialize();
    object.Transform();
    EXPECT_EQ(object.GetTransform()->_11, 1.0f);
}

TEST(ObjectInstanceTest, CollisionInstances)
{
    CTestObject object;
    object.SetPosition(100, 0, 0);
    object.Transform();
    SStaticCollisionRecord box, sphere, plane;
    box.dwType = COLLISION_TYPE_BOX; // builds nothing
    sphere.dwType = COLLISION_TYPE_SPHERE;
    sphere.fDimensions[0] = 10.0f;
    plane.dwType = COLLISION_TYPE_PLANE;
    // Far below the walker, so the plane plays no part in the results that follow.
    plane.v3Position = D3DXVECTOR3(0, 0, -500);
    plane.fDimensions[0] = plane.fDimensions[1] = 10.0f;
    const CStaticCollisionDataVector records = {box, sphere, plane};
    object.UpdateCollisionData(&records);
    // Three records make two instances: the box is left out, the sphere takes index 0, and index 2
    // is past the end.
    ASSERT_EQ(object.GetCollisionInstanceCount(), 2u);
    EXPECT_EQ(object.GetCollisionInstanceData(2), nullptr);

    SDynamicSphere walker;
    walker.fRadius = 5.0f;
    walker.v3LastPosition = D3DXVECTOR3(70, 5, 0);
    walker.v3Position = D3DXVECTOR3(90, 5, 0); // into the sphere placed at x 100
    // The sphere's centre is (100, 0, 0) and the radii add up to 15. The walker ends about 11.2
    // from the centre, 10 along x and 5 along y, after starting about 30.4 away, so it both
    // touches the sphere and moves into it.
    EXPECT_TRUE(object.CollisionTest(walker));
    EXPECT_TRUE(object.MovementCollisionTest(walker));
    EXPECT_EQ(object.GetPushOutVector(walker), object.GetCollisionInstanceData(0)->GetPushOutVector(walker));
    EXPECT_GT(object.GetPushOutVector(walker).y, 0.0f);

    walker.v3LastPosition = D3DXVECTOR3(90, 5, 0);
    walker.v3Position = D3DXVECTOR3(70, 5, 0); // leaving it: no movement collision, no push
    // Now the start is 11.2 away and the end 30.4, beyond the 15. CollisionTest still says true,
    // so it does not go by the new position alone.
    EXPECT_TRUE(object.CollisionTest(walker));
    EXPECT_EQ(object.GetPushOutVector(walker), D3DXVECTOR3(0, 0, 0));

    // Updating gives the old instances back to their pools first.
    const size_t uFree = CSphereCollisionInstance::GetPoolFreeCount();
    // One sphere goes back and one is taken out, so the free count stays the same; ClearCollision
    // then raises it by one.
    object.UpdateCollisionData(&records);
    EXPECT_EQ(CSphereCollisionInstance::GetPoolFreeCount(), uFree);
    object.ClearCollision();
    EXPECT_EQ(object.GetCollisionInstanceCount(), 0u);
    EXPECT_EQ(object.GetPushOutVector(walker), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(CSphereCollisionInstance::GetPoolFreeCount(), uFree + 1);
}

TEST(ObjectInstanceTest, HeightThroughTheAttributeInstance)
{
    CTestObject object;
    float z = -1.0f;
    EXPECT_FALSE(object.IsObjectHeight());
    EXPECT_FALSE(object.GetObjectHeight(0, 0, &z));

    CAttributeData data("roof.tdatr");
    SHeightData roof;
    roof.v3VertexVector = {{-10, -10, 30}, {10, -10, 30}, {0, 10, 30}};
    // The file is built by hand: these 22 bytes, 32 zero bytes, the vertex count 3 and three
    // vertices of 12 bytes, 94 bytes in all.
    std::vector<BYTE> bytes = {'A', 't', 't', 'r', 'i', 'b', 'u', 't', 'e', 'D', 'a',
                               't', 'a', 0,   0,   0,   0,   0,   1,   0,   0,   0};
    bytes.resize(bytes.size() + 32, 0);
    const DWORD dwCount = 3;
    bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(&dwCount), reinterpret_cast<const BYTE*>(&dwCount) + 4);
    for (const D3DXVECTOR3& v : roof.v3VertexVector)
        bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(&v), reinterpret_cast<const BYTE*>(&v) + 12);
    ASSERT_TRUE(data.OnLoad(int(bytes.size()), bytes.data()));

    CAttributeInstance* pInstance = CAttributeInstance::New();
    pInstance->SetObjectPointer(&data);
    object.SetPosition(500, 600, 0);
    // The attribute instance is given this matrix next, so it has to be up to date by then.
    object.Transform();
    pInstance->UpdateTransform(object.GetTransform());
    object.UpdateHeightInstance(pInstance);
    EXPECT_TRUE(object.IsObjectHeight());
    // The query takes y with its sign turned: the roof stands at y 600 and is found at -600. The
    // triangle is flat, so its height is 30 plus the object's z of 0.
    EXPECT_TRUE(object.GetObjectHeight(500, -600, &z));
    EXPECT_EQ(z, 30.0f);

    // Clear makes the object forget the instance, which can then be deleted without leaving a
    // pointer behind. The delete comes before DestroySystem and before data goes out of scope.
    object.Clear();
    EXPECT_FALSE(object.IsObjectHeight());
    CAttributeInstance::Delete(pInstance);
    CAttributeInstance::DestroySystem();
}

// The camera stands at the origin with z up and sees from 100 to 10000 units along +y until a test
// turns it. The members outlive the objects, which are locals of the test bodies.
class CullingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CGraphicBase::SetPerspective(40.0f, 4.0f / 3.0f, 100.0f, 10000.0f);
        LookAlong({0, 1, 0});
    }
    static void LookAlong(const D3DXVECTOR3& v3Look)
    {
        // With the eye at the origin, the point looked at is also the direction of view.
        CGraphicBase::SetEyeCamera(0, 0, 0, v3Look.x, v3Look.y, v3Look.z, 0, 0, 1);
    }

    CCameraManager m_cameras;
    CCullingManager m_culling;
};

TEST_F(CullingTest, VisibilityPassShowsAndHides)
{
    CTestObject ahead, behind, unregistered;
    ahead.SetPosition(0, 3000, 0);
    behind.SetPosition(0, -3000, 0);
    behind.Hide(); // hidden before it is ever tested
    ahead.RegisterBoundingSphere();
    behind.RegisterBoundingSphere();
    ASSERT_NE(ahead.GetCullingHandle(), nullptr);

    unregistered.Update(); // nothing to move: the sphere is not even asked for
    EXPECT_EQ(unregistered.m_iSphereAsks, 0);

    m_culling.Update();
    m_culling.Process();
    EXPECT_TRUE(ahead.IsShow());
    EXPECT_FALSE(behind.IsShow());

    // Walks into view, and the other one out of it.
    behind.SetPosition(0, 2000, 0);
    ahead.SetPosition(0, -2000, 0);
    // SetPosition alone does not move the node; the object's Update does, so it comes before the
    // manager's.
    behind.Update();
    ahead.Update();
    m_culling.Update();
    m_culling.Process();
    EXPECT_TRUE(behind.IsShow());
    EXPECT_FALSE(ahead.IsShow());

    // Only the view turns, so Process is enough without another Update. By now ahead stands at y
    // -2000 and behind at y 2000, so their names no longer match the view.
    LookAlong({0, -1, 0});
    m_culling.Process();
    EXPECT_TRUE(ahead.IsShow());
    EXPECT_FALSE(behind.IsShow());
}

TEST_F(CullingTest, QueriesReachObjectsAndLeavingFreesTheNode)
{
    const size_t uUsed = m_culling.GetFactory()->GetUsedCount();
    {
        CTestObject a, b;
        a.SetPosition(100, 100, 0);
        b.SetPosition(3000, 0, 0);
        a.RegisterBoundingSphere();
        b.RegisterBoundingSphere();
        a.m_fRadius = 80.0f; // a bigger sphere moves the node with its new radius
        a.Update();
        EXPECT_EQ(a.GetCullingHandle()->GetRadius(), 80.0f);
        m_culling.Update();

        std::vector<CGraphicObjectInstance*> found;
        auto collect = [&found](CGraphicObjectInstance* pObject) { found.push_back(pObject); };
        // The centre of a is about 141.4 away, within 100 + 80, while b is 3000 away. The callback
        // only appends, so found is cleared between queries.
        m_culling.ForInRange(D3DXVECTOR3(0, 0, 0), 100.0f, &collect);
        EXPECT_EQ(found, std::vector<CGraphicObjectInstance*>{&a});
        found.clear();
        // Height is ignored: z 999 would be a miss, but in the plane the point is 40 from b's
        // centre, inside its radius of 50.
        m_culling.ForInRange2d(D3DXVECTOR3(3000, 40, 999), &collect);
        EXPECT_EQ(found, std::vector<CGraphicObjectInstance*>{&b});
        found.clear();
        // The second vector holds direction and length: the ray runs from y -1000 to y 1000 at x
        // 3000, through b's centre.
        m_culling.ForInRay(D3DXVECTOR3(3000, -1000, 0), D3DXVECTOR3(0, 2000, 0), &collect);
        EXPECT_EQ(found, std::vector<CGraphicObjectInstance*>{&b});

        // A range limit shorter than the ray ignores it.
        found.clear();
        // The ray enters b after 950 units, which is also past the limit of 500.
        RangeTester<decltype(collect)> limited(&collect, 500.0f);
        m_culling.GetFactory()->RayTest(D3DXVECTOR3(3000, -1000, 0), D3DXVECTOR3(0, 2000, 0), &limited);
        EXPECT_TRUE(found.empty());

        // The manager's own callbacks collect into its result list.
        m_culling.GetFactory()->RangeTest(D3DXVECTOR3(0, 0, 0), 5000.0f, &m_culling);
        // Both centres lie within 5000. The list keeps its entries until ClearResultList, so it is
        // emptied before the objects go.
        EXPECT_EQ(m_culling.GetResultList().size(), 2u);
        m_culling.ClearResultList();

        // Registering again replaces the node.
        a.RegisterBoundingSphere();
        b.Clear();
        EXPECT_EQ(b.GetCullingHandle(), nullptr);
    }
    m_culling.Update();
    // Here a has given up its node by leaving scope and b by Clear. Being back at uUsed also shows
    // that a's first node did not stay behind when it registered twice.
    EXPECT_EQ(m_culling.GetFactory()->GetUsedCount(), uUsed);
}
} // namespace
