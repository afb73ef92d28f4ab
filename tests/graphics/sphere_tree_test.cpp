#include "graphics/culling/SpherePackFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace
{
struct SObject
{
    D3DXVECTOR3 v3Center{0.0f, 0.0f, 0.0f};
    float fRadius = 0.0f;
    bool bShown = false;
    int iVisibilityCalls = 0;
    SpherePack* pkNode = nullptr;
};

// Collects what the queries report.
class CCollector : public SpherePackCallback
{
public:
    void VisibilityCallback(const Frustum&, SpherePack* pkNode, int iState) override
    {
        SObject* pObject = Object(pkNode);
        pObject->bShown = iState != VS_OUTSIDE;
        ++pObject->iVisibilityCalls;
    }
    void RangeTestCallback(const D3DXVECTOR3&, float, SpherePack* pkNode, int iState) override
    {
        m_found.insert(Object(pkNode));
        m_states.push_back(iState);
    }
    void PointTest2dCallback(const D3DXVECTOR3&, SpherePack* pkNode, int) override { m_found.insert(Object(pkNode)); }
    void RayTestCallback(const D3DXVECTOR3&, const D3DXVECTOR3&, float, const D3DXVECTOR3& c_rv3Hit,
                         SpherePack* pkNode) override
    {
        m_found.insert(Object(pkNode));
        m_hits.push_back(c_rv3Hit);
    }

    void Reset()
    {
        m_found.clear();
        m_states.clear();
        m_hits.clear();
    }

    std::set<SObject*> m_found;
    std::vector<int> m_states;
    std::vector<D3DXVECTOR3> m_hits;

private:
    static SObject* Object(SpherePack* pkNode) { return static_cast<SObject*>(pkNode->GetUserData()); }
};

Frustum LookingFrom(const D3DXVECTOR3& v3Eye, const D3DXVECTOR3& v3Look, float fFar = 8000.0f)
{
    const float fFov = 40.0f, fAspect = 4.0f / 3.0f, fNear = 100.0f;
    const D3DXVECTOR3 v3At = v3Eye + v3Look, v3Up(0.0f, 0.0f, 1.0f);
    D3DXMATRIX matView, matProj;
    D3DXMatrixLookAtRH(&matView, &v3Eye, &v3At, &v3Up);
    D3DXMatrixPerspectiveFovRH(&matProj, D3DXToRadian(fFov), fAspect, fNear, fFar);
    Frustum frustum;
    frustum.BuildViewFrustum(matView * matProj, fNear, fFar, fFov, fAspect, v3Eye, v3Look);
    return frustum;
}

class SphereTreeTest : public testing::Test
{
protected:
    // The culling manager's sizes.
    SpherePackFactory m_factory{10000, 6400.0f, 1600.0f, 400.0f};
    CCollector m_collector;

    void Add(SObject& o, D3DXVECTOR3 v3Center, float fRadius)
    {
        o.v3Center = v3Center;
        o.fRadius = fRadius;
        o.pkNode = m_factory.AddSphere(v3Center, fRadius, &o, 0, SPF_LEAF_TREE);
        ASSERT_NE(o.pkNode, nullptr);
    }
    // Two passes: the second integrates the link nodes the first made.
    void Settle()
    {
        m_factory.Process();
        m_factory.Process();
    }
};

TEST_F(SphereTreeTest, NearbyObjectJoinsTheSuperSphere)
{
    SObject a, b;
    Add(a, {0, 0, 0}, 100.0f);
    Settle();
    SpherePack* pkSuper = a.pkNode->GetParent();
    ASSERT_TRUE(pkSuper->IsSuperSphere());
    EXPECT_EQ(pkSuper->GetRadius(), 500.0f); // the object's radius plus the gravy

    Add(b, {50, 0, 0}, 10.0f);
    Settle();
    EXPECT_EQ(b.pkNode->GetParent(), pkSuper);
    EXPECT_EQ(pkSuper->GetChildCount(), 2);
}

TEST_F(SphereTreeTest, GrowthIsCappedAtTheLeafSize)
{
    SObject a, grown, apart;
    Add(a, {0, 0, 0}, 100.0f);
    Settle();
    SpherePack* pkSuper = a.pkNode->GetParent();

    // 500 + 200 growth + 400 = 1,100: the super-sphere grows, then shrinks around its two children.
    Add(grown, {600, 0, 0}, 100.0f);
    Settle();
    EXPECT_EQ(grown.pkNode->GetParent(), pkSuper);
    EXPECT_FLOAT_EQ(pkSuper->GetRadius(), 800.0f);
    EXPECT_FLOAT_EQ(pkSuper->GetCenter().x, 300.0f);

    // Far enough that growing would pass 1,600: a super-sphere of its own.
    Add(apart, {2400, 0, 0}, 100.0f);
    Settle();
    EXPECT_NE(apart.pkNode->GetParent(), pkSuper);
    EXPECT_EQ(apart.pkNode->GetParent()->GetRadius(), 500.0f);
}

TEST_F(SphereTreeTest, SmallMovesStayAndLastChildTakesItsSuperSphereAlong)
{
    SObject a;
    Add(a, {0, 0, 0}, 100.0f);
    Settle();
    const size_t uUsed = m_factory.GetUsedCount();
    EXPECT_EQ(uUsed, 2u + 4u); // the two tops, the object, its super-sphere, the link, the root-tree super-sphere

    SpherePack* pkSuper = a.pkNode->GetParent();
    a.pkNode->NewPos({399, 0, 0}); // binding distance 400
    EXPECT_EQ(a.pkNode->GetParent(), pkSuper);
    EXPECT_FALSE(a.pkNode->HasFlag(SPF_INTEGRATE));
    EXPECT_FALSE(pkSuper->HasFlag(SPF_RECOMPUTE));
    m_factory.Process();
    EXPECT_EQ(m_factory.GetUsedCount(), uUsed);

    m_factory.Remove(a.pkNode);
    EXPECT_EQ(m_factory.GetUsedCount(), 2u);
    EXPECT_EQ(m_factory.GetRoot()->GetChildCount(), 0);
    EXPECT_EQ(m_factory.GetLeafRoot()->GetChildCount(), 0);
}

TEST_F(SphereTreeTest, ObjectInsideTwoFramesGetsOneCallback)
{
    SObject a;
    Add(a, {0, 3000, 0}, 50.0f);
    Settle();
    const Frustum frustum = LookingFrom({0, 0, 0}, {0, 1, 0});
    m_factory.FrustumTest(frustum, &m_collector);
    EXPECT_TRUE(a.bShown);
    EXPECT_EQ(a.iVisibilityCalls, 1);
    m_factory.FrustumTest(frustum, &m_collector);
    EXPECT_EQ(a.iVisibilityCalls, 1);

    // Turning away hides it, once.
    const Frustum away = LookingFrom({0, 0, 0}, {0, -1, 0});
    m_factory.FrustumTest(away, &m_collector);
    m_factory.FrustumTest(away, &m_collector);
    EXPECT_FALSE(a.bShown);
    EXPECT_EQ(a.iVisibilityCalls, 2);
}

TEST_F(SphereTreeTest, JoiningAnInsideSuperSphereIsStillShown)
{
    // A super-sphere wholly in view keeps its mark; a newcomer must not inherit "nothing to do".
    SObject a, b;
    Add(a, {0, 3000, 0}, 50.0f);
    Settle();
    const Frustum frustum = LookingFrom({0, 0, 0}, {0, 1, 0});
    m_factory.FrustumTest(frustum, &m_collector);

    Add(b, {0, 3100, 0}, 20.0f);
    Settle();
    ASSERT_EQ(b.pkNode->GetParent(), a.pkNode->GetParent());
    m_factory.FrustumTest(frustum, &m_collector);
    EXPECT_TRUE(b.bShown);
}

TEST_F(SphereTreeTest, RangeStatesAndPoints)
{
    SObject a, b, c;
    Add(a, {0, 0, 0}, 100.0f);
    Add(b, {150, 0, 0}, 50.0f);
    Add(c, {5000, 0, 0}, 100.0f);
    Settle();
    ASSERT_EQ(a.pkNode->GetParent(), b.pkNode->GetParent());

    // Contains the whole super-sphere of a and b: state 0 for both.
    m_factory.RangeTest({0, 0, 0}, 5000.0f, &m_collector);
    EXPECT_EQ(m_collector.m_found, (std::set<SObject*>{&a, &b, &c}));
    EXPECT_EQ(std::count(m_collector.m_states.begin(), m_collector.m_states.end(), 0), 2);

    m_collector.Reset();
    m_factory.RangeTest({260, 0, 0}, 70.0f, &m_collector); // touches b only
    EXPECT_EQ(m_collector.m_found, std::set<SObject*>{&b});
    EXPECT_EQ(m_collector.m_states, std::vector<int>{1});

    m_collector.Reset();
    m_factory.PointTest2d({5050, 50, 9999}, &m_collector); // height does not count
    EXPECT_EQ(m_collector.m_found, std::set<SObject*>{&c});
}

TEST_F(SphereTreeTest, Rays)
{
    SObject a, b;
    Add(a, {0, 0, 0}, 100.0f);
    Add(b, {1000, 0, 0}, 100.0f);
    Settle();

    // A zero direction finds only spheres holding the origin, at the origin.
    m_factory.RayTest({50, 0, 0}, {0, 0, 0}, &m_collector);
    EXPECT_EQ(m_collector.m_found, std::set<SObject*>{&a});
    ASSERT_EQ(m_collector.m_hits.size(), 1u);
    EXPECT_EQ(m_collector.m_hits[0], D3DXVECTOR3(50, 0, 0));

    // From inside a: its exit point ahead; b's entry point is past the ray's length of 800.
    m_collector.Reset();
    m_factory.RayTest({50, 0, 0}, {800, 0, 0}, &m_collector);
    EXPECT_EQ(m_collector.m_found, std::set<SObject*>{&a});
    EXPECT_NEAR(m_collector.m_hits[0].x, 100.0f, 1e-3f);

    // Long enough for b, and nothing behind the origin.
    m_collector.Reset();
    m_factory.RayTest({300, 0, 0}, {900, 0, 0}, &m_collector);
    EXPECT_EQ(m_collector.m_found, std::set<SObject*>{&b});
}

TEST_F(SphereTreeTest, RayFromInsideALargeSuperSphereKeepsItsShortHits)
{
    // The super-sphere's exit point lies far beyond a short ray that still reaches an object.
    SObject a, b;
    Add(a, {0, 0, 0}, 10.0f);
    Add(b, {600, 0, 0}, 10.0f);
    Settle();
    ASSERT_EQ(a.pkNode->GetParent(), b.pkNode->GetParent());
    m_factory.RayTest({-30, 0, 0}, {25, 0, 0}, &m_collector);
    EXPECT_EQ(m_collector.m_found, std::set<SObject*>{&a});
}

TEST(SphereTreePoolTest, AnExhaustedPoolKeepsObjectsReachable)
{
    // Four nodes: the two tops and two more; no room for a super-sphere and its link.
    SpherePackFactory factory(1, 6400.0f, 1600.0f, 400.0f);
    SObject a, b, c;
    a.pkNode = factory.AddSphere({0, 0, 0}, 10.0f, &a, 0, SPF_LEAF_TREE);
    factory.Process();
    b.pkNode = factory.AddSphere({5000, 0, 0}, 10.0f, &b, 0, SPF_LEAF_TREE);
    factory.Process();
    EXPECT_EQ(factory.AddSphere({0, 0, 0}, 10.0f, &c, 0, SPF_LEAF_TREE), nullptr);

    CCollector collector;
    factory.RangeTest({0, 0, 0}, 6000.0f, &collector);
    EXPECT_EQ(collector.m_found, (std::set<SObject*>{&a, &b}));
    factory.FrustumTest(LookingFrom({0, -3000, 0}, {0, 1, 0}), &collector);
    EXPECT_TRUE(a.bShown);
    EXPECT_FALSE(b.bShown);

    factory.Remove(a.pkNode);
    factory.Remove(b.pkNode);
    EXPECT_EQ(factory.GetFreeCount(), 2u);
}

// Random scenes against a scan of every object: the tree must find exactly what the scan finds, and every object in
// view must be shown after each frame's pass.
TEST(SphereTreeDifferentialTest, MovingSceneMatchesBruteForce)
{
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> world(0.0f, 25600.0f), radius(50.0f, 500.0f), unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> chance(0.0f, 1.0f);

    SpherePackFactory factory(10000, 6400.0f, 1600.0f, 400.0f);
    std::vector<SObject> objects(1500);
    for (SObject& o : objects)
    {
        o.v3Center = {world(rng), world(rng), unit(rng) * 200.0f};
        o.fRadius = radius(rng);
        o.pkNode = factory.AddSphere(o.v3Center, o.fRadius, &o, 0, SPF_LEAF_TREE);
    }

    CCollector collector;
    auto brute = [&](auto&& meets)
    {
        std::set<SObject*> found;
        for (SObject& o : objects)
            if (o.pkNode && meets(o))
                found.insert(&o);
        return found;
    };

    for (int iFrame = 0; iFrame < 60; ++iFrame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << iFrame);
        for (int i = 0; i < 200; ++i)
        {
            SObject& o = objects[rng() % objects.size()];
            const float fRoll = chance(rng);
            if (fRoll < 0.02f)
            {
                // Leave and come back elsewhere.
                if (o.pkNode)
                    factory.Remove(o.pkNode);
                o.v3Center = {world(rng), world(rng), 0.0f};
                o.pkNode = factory.AddSphere(o.v3Center, o.fRadius, &o, 0, SPF_LEAF_TREE);
                continue;
            }
            const float fStep = fRoll < 0.8f ? 60.0f : 3000.0f; // mostly walking, sometimes a jump
            o.v3Center += D3DXVECTOR3(unit(rng), unit(rng), unit(rng) * 0.1f) * fStep;
            if (fRoll > 0.9f)
            {
                o.fRadius = radius(rng);
                o.pkNode->NewPosRadius(o.v3Center, o.fRadius);
            }
            else
                o.pkNode->NewPos(o.v3Center);
        }
        factory.Process();

        // A camera wandering over the world at the height of a character's view.
        const float fAngle = float(iFrame) * 0.35f;
        const D3DXVECTOR3 v3Eye(12800.0f + 9000.0f * std::cos(fAngle * 0.3f),
                                12800.0f + 9000.0f * std::sin(fAngle * 0.2f), 800.0f);
        D3DXVECTOR3 v3Look(std::cos(fAngle), std::sin(fAngle), -0.2f);
        D3DXVec3Normalize(&v3Look, &v3Look);
        const Frustum frustum = LookingFrom(v3Eye, v3Look);
        factory.FrustumTest(frustum, &collector);
        for (const SObject& o : objects)
        {
            if (o.pkNode && frustum.ViewVolumeTest(o.v3Center, o.fRadius) != VS_OUTSIDE)
            {
                ASSERT_TRUE(o.bShown) << "object at " << o.v3Center.x << "," << o.v3Center.y;
            }
        }

        for (int q = 0; q < 10; ++q)
        {
            const D3DXVECTOR3 c(world(rng), world(rng), unit(rng) * 300.0f);
            const float r = chance(rng) * 3000.0f;
            collector.Reset();
            factory.RangeTest(c, r, &collector);
            ASSERT_EQ(collector.m_found, brute(
                                             [&](const SObject& o)
                                             {
                                                 const D3DXVECTOR3 d = o.v3Center - c;
                                                 return !(D3DXVec3Length(&d) - r > o.fRadius);
                                             }));

            collector.Reset();
            factory.PointTest2d(c, &collector);
            ASSERT_EQ(collector.m_found, brute(
                                             [&](const SObject& o)
                                             {
                                                 const float dx = o.v3Center.x - c.x, dy = o.v3Center.y - c.y;
                                                 return dx * dx + dy * dy <= o.fRadius * o.fRadius;
                                             }));

            const D3DXVECTOR3 v3Dir = D3DXVECTOR3(unit(rng), unit(rng), unit(rng) * 0.2f) * (chance(rng) * 20000.0f);
            const float fLength = D3DXVec3Length(&v3Dir);
            const D3DXVECTOR3 u = fLength > 0.0f ? v3Dir / fLength : D3DXVECTOR3(0, 0, 0);
            collector.Reset();
            factory.RayTest(c, v3Dir, &collector);
            ASSERT_EQ(collector.m_found,
                      brute(
                          [&](const SObject& o)
                          {
                              D3DXVECTOR3 v3Hit;
                              return Sphere(o.v3Center, o.fRadius).RayIntersectionInRange(c, u, fLength, &v3Hit);
                          }));
        }
    }
}

// The frustum pass over the query layout against the same pass over the nodes: two trees built by the same moves must
// get the same callbacks in the same order and end with the same marks on every node, frame after frame.
TEST(SphereTreeDifferentialTest, LayoutPassMatchesTheNodeWalk)
{
    struct SCall
    {
        const void* pvObject;
        int iState;
        bool operator==(const SCall&) const = default;
    };
    class CRecorder : public SpherePackCallback
    {
    public:
        void VisibilityCallback(const Frustum&, SpherePack* pkNode, int iState) override
        {
            m_calls.push_back({pkNode->GetUserData(), iState});
        }
        std::vector<SCall> m_calls;
    };
    // Every node's flags, depth first from the root, with a link node's leaf super-sphere under it.
    auto marks = [](const SpherePackFactory& factory)
    {
        std::vector<DWORD> flags;
        auto walk = [&](auto&& self, const SpherePack* pkNode) -> void
        {
            flags.push_back(pkNode->GetFlags());
            if (pkNode->IsLinkNode() && pkNode->GetUserData())
                self(self, static_cast<const SpherePack*>(pkNode->GetUserData()));
            for (const SpherePack* pkChild = pkNode->GetChildren(); pkChild; pkChild = pkChild->GetNextSibling())
                self(self, pkChild);
        };
        walk(walk, factory.GetRoot());
        return flags;
    };

    std::mt19937 rng(99);
    std::uniform_real_distribution<float> world(0.0f, 25600.0f), radius(50.0f, 500.0f), unit(-1.0f, 1.0f);
    SpherePackFactory layout(3000, 6400.0f, 1600.0f, 400.0f), nodes(3000, 6400.0f, 1600.0f, 400.0f);
    std::vector<SObject> objects(2500);
    std::vector<SpherePack*> shadows(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        SObject& o = objects[i];
        o.v3Center = {world(rng), world(rng), unit(rng) * 200.0f};
        o.fRadius = radius(rng);
        o.pkNode = layout.AddSphere(o.v3Center, o.fRadius, &o, 0, SPF_LEAF_TREE);
        shadows[i] = nodes.AddSphere(o.v3Center, o.fRadius, &o, 0, SPF_LEAF_TREE);
    }
    CRecorder fromLayout, fromNodes;
    for (int iFrame = 0; iFrame < 80; ++iFrame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << iFrame);
        // Walks, jumps and new sizes, the same on both trees; some frames none, so that marks carry over.
        for (int i = 0; iFrame % 3 != 2 && i < 150; ++i)
        {
            const size_t k = rng() % objects.size();
            SObject& o = objects[k];
            o.v3Center += D3DXVECTOR3(unit(rng), unit(rng), 0.0f) * (i % 10 ? 80.0f : 4000.0f);
            if (i % 7 == 0)
            {
                o.fRadius = radius(rng);
                o.pkNode->NewPosRadius(o.v3Center, o.fRadius);
                shadows[k]->NewPosRadius(o.v3Center, o.fRadius);
            }
            else
            {
                o.pkNode->NewPos(o.v3Center);
                shadows[k]->NewPos(o.v3Center);
            }
        }
        layout.Process();
        nodes.Process();

        // Turning on the spot, so that whole super-spheres go from inside to outside and back.
        const float fAngle = float(iFrame) * 0.3f;
        const Frustum frustum = LookingFrom({12800.0f, 12800.0f, 600.0f}, {std::cos(fAngle), std::sin(fAngle), -0.1f},
                                            6000.0f + 1500.0f * float(iFrame % 5));
        fromLayout.m_calls.clear();
        fromNodes.m_calls.clear();
        layout.FrustumTest(frustum, &fromLayout);
        nodes.FrustumTestByNodes(frustum, &fromNodes);
        ASSERT_FALSE(fromNodes.m_calls.empty());
        ASSERT_EQ(fromLayout.m_calls, fromNodes.m_calls);
        ASSERT_EQ(marks(layout), marks(nodes));
    }
}
} // namespace
