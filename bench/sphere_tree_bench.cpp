// One frame of a busy world: 8,000 objects, 1,000 of them moving, the frustum pass and 1,000 range queries; the
// sphere tree against a scan of every object. Then a frame's visibility alone, at 1,000 to 100,000 objects with a tenth
// of them in view and the camera turning a little each frame.
#include "graphics/culling/SpherePackFactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
    // Stays null in the scan benchmarks; the tree benchmarks keep here what AddSphere returns.
    SpherePack* pkNode;
};

// The seed is fixed, so both frame benchmarks get the same objects, the same queries and the same
// walk. Construction and Move draw from one generator, so adding or reordering a draw changes
// everything after it.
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
        // The projection takes the field of view in radians, BuildViewFrustum the same 40 in
        // degrees; near, far and aspect are repeated there and must stay equal. v3Look is about
        // 1.005 long, hence the unit copy.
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
            // The index carries on between frames: eight calls go through all 8,000 objects and
            // the ninth starts again at object 0.
            SObject& o = m_objects[size_t(m_iNextMover)];
            m_iNextMover = (m_iNextMover + 1) % c_iObjects;
            // Clamping keeps the walkers on the ground square: from x = 25590 a step of 20 would
            // reach 25610 and ends at 25600.
            o.v3Center.x = std::fmin(std::fmax(o.v3Center.x + step(m_rng), 0.0f), c_fWorld);
            o.v3Center.y = std::fmin(std::fmax(o.v3Center.y + step(m_rng), 0.0f), c_fWorld);
            // Called once both coordinates are final, since the tree benchmark passes the centre
            // on to the node here.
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
        // The user data is the SObject address given to AddSphere. Anything but VS_OUTSIDE counts
        // as shown, the same rule as in the scans.
        static_cast<SObject*>(pkNode->GetUserData())->bShown = iState != VS_OUTSIDE;
    }
    void RangeTestCallback(const D3DXVECTOR3&, float, SpherePack*, int) override { ++m_iFound; }
    int m_iFound = 0;
};

void BM_SphereTreeFrame(benchmark::State& state)
{
    CScene scene;
    SpherePackFactory factory(10000, 6400.0f, 1600.0f, 400.0f);
    // The addresses handed over as user data stay good because m_objects is not resized after
    // construction.
    for (SObject& o : scene.m_objects)
        o.pkNode = factory.AddSphere(o.v3Center, o.fRadius, &o, 0, SPF_LEAF_TREE);
    factory.Process();
    factory.Process();
    CCounter counter;
    for (auto _ : state)
    {
        // The new centres go in first, then Process, and only then the questions. Drawing the
        // random steps is timed here and in the scan alike.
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
        // There is no tree to tell, but the call draws the same steps, so both benchmarks ask
        // about the same positions.
        scene.Move([](SObject&) {});
        for (SObject& o : scene.m_objects)
            o.bShown = scene.m_frustum.ViewVolumeTest(o.v3Center, o.fRadius) != VS_OUTSIDE;
        for (const D3DXVECTOR3& c : scene.m_queries)
            for (const SObject& o : scene.m_objects)
            {
                const float dx = o.v3Center.x - c.x, dy = o.v3Center.y - c.y, dz = o.v3Center.z - c.z;
                const float fReach = o.fRadius + c_fQueryRadius;
                // Spheres touch when the centres are no further apart than both radii together;
                // comparing squares saves the root. With radius 200 the reach is 1200: at dx =
                // 900, dy = 700 the sum 1,300,000 is below 1,440,000, so it counts.
                if (dx * dx + dy * dy + dz * dz <= fReach * fReach)
                    ++iFound;
            }
    }
    benchmark::DoNotOptimize(iFound);
}

// Objects at a fixed density on the ground; a player's camera above the middle of one edge, looking over the world
// and a little down, with its far plane where a tenth of the objects lie in view.
class CVisibilityScene
{
public:
    explicit CVisibilityScene(int iCount) : m_objects(size_t(iCount))
    {
        std::mt19937 rng(11);
        // The side grows with the root of the count, which keeps the density fixed: 1,000 objects
        // get a side of about 9,051, 100,000 about 90,510.
        m_fSide = 25600.0f * std::sqrt(float(iCount) / 8000.0f);
        std::uniform_real_distribution<float> world(0.0f, m_fSide), radius(50.0f, 500.0f);
        for (SObject& o : m_objects)
            o = {{world(rng), world(rng), 0.0f}, radius(rng), true, nullptr};
        float fLow = 1000.0f, fHigh = 2.0f * m_fSide;
        for (int i = 0; i < 30; ++i)
        {
            // Bisection: a longer view takes in more objects, so over a tenth in view lowers the
            // upper bound, otherwise the lower one rises. FrustumOf reads m_fFar, so it must be
            // set before the count. Frame 0 looks straight ahead, and the tenth is tuned for that
            // view.
            m_fFar = (fLow + fHigh) / 2;
            (CountInView(FrustumOf(0)) * 10 > iCount ? fHigh : fLow) = m_fFar;
        }
    }

    // Frame f turns the camera a little, to and fro.
    Frustum FrustumOf(int iFrame) const
    {
        const float fTurn = D3DXToRadian(8.0f) * std::sin(float(iFrame) * 0.05f);
        const D3DXVECTOR3 v3Eye(m_fSide / 2, 0.0f, 1500.0f);
        D3DXVECTOR3 v3Look(std::sin(fTurn), std::cos(fTurn), -0.2f);
        D3DXVec3Normalize(&v3Look, &v3Look);
        const D3DXVECTOR3 v3At = v3Eye + v3Look, v3Up(0.0f, 0.0f, 1.0f);
        D3DXMATRIX matView, matProj;
        D3DXMatrixLookAtRH(&matView, &v3Eye, &v3At, &v3Up);
        D3DXMatrixPerspectiveFovRH(&matProj, D3DXToRadian(40.0f), 4.0f / 3.0f, 100.0f, m_fFar);
        Frustum frustum;
        frustum.BuildViewFrustum(matView * matProj, 100.0f, m_fFar, 40.0f, 4.0f / 3.0f, v3Eye, v3Look);
        return frustum;
    }

    int CountInView(const Frustum& c_rFrustum) const
    {
        return int(std::count_if(m_objects.begin(), m_objects.end(),
                                 [&c_rFrustum](const SObject& o)
                                 { return c_rFrustum.ViewVolumeTest(o.v3Center, o.fRadius) != VS_OUTSIDE; }));
    }

    int CountShown() const
    {
        return int(std::count_if(m_objects.begin(), m_objects.end(), [](const SObject& o) { return o.bShown; }));
    }

    std::vector<SObject> m_objects;
    float m_fSide;
    float m_fFar;
};

constexpr int c_iFrameCycle = 126; // one turn there and back

void BM_SphereTreeVisibility(benchmark::State& state)
{
    CVisibilityScene scene(int(state.range(0)));
    std::vector<Frustum> frustums;
    // Built ahead, so that the loop times the tests and not the matrix work.
    for (int i = 0; i < c_iFrameCycle; ++i)
        frustums.push_back(scene.FrustumOf(i));
    SpherePackFactory factory(int(state.range(0)), 6400.0f, 1600.0f, 400.0f);
    for (SObject& o : scene.m_objects)
        o.pkNode = factory.AddSphere(o.v3Center, o.fRadius, &o, 0, SPF_LEAF_TREE);
    factory.Process();
    factory.Process();
    CCounter counter;
    int iFrame = 0;
    for (auto _ : state)
        factory.FrustumTest(frustums[size_t(iFrame++ % c_iFrameCycle)], &counter);
    // Counts the flags left by the last frame run. Which frame that is depends on the iteration
    // count, so the figure can differ a little from the scan's.
    state.counters["shown"] = scene.CountShown();
}

// The yardstick: every object tested against the frustum.
void BM_ScanVisibility(benchmark::State& state)
{
    CVisibilityScene scene(int(state.range(0)));
    std::vector<Frustum> frustums;
    for (int i = 0; i < c_iFrameCycle; ++i)
        frustums.push_back(scene.FrustumOf(i));
    int iFrame = 0;
    for (auto _ : state)
    {
        const Frustum& frustum = frustums[size_t(iFrame++ % c_iFrameCycle)];
        for (SObject& o : scene.m_objects)
            o.bShown = frustum.ViewVolumeTest(o.v3Center, o.fRadius) != VS_OUTSIDE;
    }
    state.counters["shown"] = scene.CountShown();
}
} // namespace

BENCHMARK(BM_SphereTreeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereTreeVisibility)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanVisibility)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
