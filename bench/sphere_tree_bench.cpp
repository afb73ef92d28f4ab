// One frame of a busy world: 8,000 objects, 1,000 of them moving, the frustum pass and 1,000 range queries; the
// sphere tree against a scan of every object.
#include "graphics/culling/SpherePackFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int c_iObjects = 8000, c_iMoving = 1000, c_iQueries = 1000;
constexpr float c_fWorld = 25600.0f, c_fQueryRadius = 1000.0f;

struct SObject
{
    D3DXVECTOR3 v3Center;
    float fRadius;
    bool bShown;
    SpherePack* pkNode;
};

class CScene
{
public:
    CScene() : m_rng(7), m_objects(c_iObjects)
    {
        std::uniform_real_distribution<float> world(0.0f, c_fWorld), radius(50.0f, 500.0f);
        for (SObject& o : m_objects)
            o = {{world(m_rng), world(m_rng), 0.0f}, radius(m_rng), true, nullptr};
        for (int i = 0; i < c_iQueries; ++i)
            m_queries.push_back({world(m_rng), world(m_rng), 0.0f});

        const D3DXVECTOR3 v3Eye(c_fWorld / 2, 0.0f, 1000.0f), v3Look(0.0f, 1.0f, -0.1f), v3Up(0.0f, 0.0f, 1.0f);
        const D3DXVECTOR3 v3At = v3Eye + v3Look;
        D3DXMATRIX matView, matProj;
        D3DXMatrixLookAtRH(&matView, &v3Eye, &v3At, &v3Up);
        D3DXMatrixPerspectiveFovRH(&matProj, D3DXToRadian(40.0f), 4.0f / 3.0f, 100.0f, 20000.0f);
        D3DXVECTOR3 v3Unit;
        D3DXVec3Normalize(&v3Unit, &v3Look);
        m_frustum.BuildViewFrustum(matView * matProj, 100.0f, 20000.0f, 40.0f, 4.0f / 3.0f, v3Eye, v3Unit);
    }

    // The next 1,000 objects walk a step each.
    template <typename Moved>
    void Move(Moved&& moved)
    {
        std::uniform_real_distribution<float> step(-30.0f, 30.0f);
        for (int i = 0; i < c_iMoving; ++i)
        {
            SObject& o = m_objects[size_t(m_iNextMover)];
            m_iNextMover = (m_iNextMover + 1) % c_iObjects;
            o.v3Center.x = std::fmin(std::fmax(o.v3Center.x + step(m_rng), 0.0f), c_fWorld);
            o.v3Center.y = std::fmin(std::fmax(o.v3Center.y + step(m_rng), 0.0f), c_fWorld);
            moved(o);
        }
    }

    std::mt19937 m_rng;
    std::vector<SObject> m_objects;
    std::vector<D3DXVECTOR3> m_queries;
    Frustum m_frustum;
    int m_iNextMover = 0;
};

class CCounter : public SpherePackCallback
{
public:
    void VisibilityCallback(const Frustum&, SpherePack* pkNode, int iState) override
    {
        static_cast<SObject*>(pkNode->GetUserData())->bShown = iState != VS_OUTSIDE;
    }
    void RangeTestCallback(const D3DXVECTOR3&, float, SpherePack*, int) override { ++m_iFound; }
    int m_iFound = 0;
};

void BM_SphereTreeFrame(benchmark::State& state)
{
    CScene scene;
    SpherePackFactory factory(10000, 6400.0f, 1600.0f, 400.0f);
    for (SObject& o : scene.m_objects)
        o.pkNode = factory.AddSphere(o.v3Center, o.fRadius, &o, 0, SPF_LEAF_TREE);
    factory.Process();
    factory.Process();
    CCounter counter;
    for (auto _ : state)
    {
        scene.Move([](SObject& o) { o.pkNode->NewPos(o.v3Center); });
        factory.Process();
        factory.FrustumTest(scene.m_frustum, &counter);
        for (const D3DXVECTOR3& c : scene.m_queries)
            factory.RangeTest(c, c_fQueryRadius, &counter);
    }
    benchmark::DoNotOptimize(counter.m_iFound);
}

// The yardstick: every object tested for every question.
void BM_BruteForceFrame(benchmark::State& state)
{
    CScene scene;
    int iFound = 0;
    for (auto _ : state)
    {
        scene.Move([](SObject&) {});
        for (SObject& o : scene.m_objects)
            o.bShown = scene.m_frustum.ViewVolumeTest(o.v3Center, o.fRadius) != VS_OUTSIDE;
        for (const D3DXVECTOR3& c : scene.m_queries)
            for (const SObject& o : scene.m_objects)
            {
                const float dx = o.v3Center.x - c.x, dy = o.v3Center.y - c.y, dz = o.v3Center.z - c.z;
                const float fReach = o.fRadius + c_fQueryRadius;
                if (dx * dx + dy * dy + dz * dz <= fReach * fReach)
                    ++iFound;
            }
    }
    benchmark::DoNotOptimize(iFound);
}
} // namespace

BENCHMARK(BM_SphereTreeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceFrame)->Unit(benchmark::kMillisecond);
