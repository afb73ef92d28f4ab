// The per-frame search for shadow receivers and view blockers among 2,000 placed objects of one sector, through the
// sphere tree, against the same exact tests run on every object.
#include "graphics/camera/CameraManager.h"
#include "graphics/culling/CullingManager.h"
#include "models/thing/GraphicThingInstance.h"
#include "tests/support/SphereObject.h"
#include "world/map/MapOutdoor.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int c_iObjects = 2000;
constexpr float c_fSector = 25600.0f;

// A sphere that stands still. The constructor sets the position and transforms first because the
// collision record takes GetTransform(), and registers the bounding sphere last, once place and
// collision data are set. fRadius goes both to the base class and to the record, so the two
// describe the same sphere.
class CBenchObject : public testsupport::CSphereObject
{
public:
    explicit CBenchObject(const D3DXVECTOR3& c_rv3Position, float fRadius) : CSphereObject(fRadius)
    {
        SetPosition(c_rv3Position);
        Transform();
        SStaticCollisionRecord record;
        record.dwType = COLLISION_TYPE_SPHERE;
        record.fDimensions[0] = fRadius;
        AddCollision(record, GetTransform());
        RegisterBoundingSphere();
    }
    DWORD GetType() const override { return CGraphicThingInstance::Type(); }
};

// Objects of 50 to 400 units over one sector; the character walks a circle in it with the camera 1,000 behind.
struct SBlockerScene
{
    CCameraManager cameras;
    CCullingManager culling;
    CMapOutdoor map;
    // Declared after the managers and the map, so the objects are destroyed before them.
    std::vector<std::unique_ptr<CBenchObject>> objects;
    std::vector<D3DXVECTOR3> path;

    SBlockerScene()
    {
        // The fixed seed repeats the same layout in each run of one build, which keeps timings
        // comparable.
        std::mt19937 rng(11);
        // The second coordinate is negated when used, so objects lie at x from 0 to 25,600 and y
        // from -25,600 to 0.
        std::uniform_real_distribution<float> place(0.0f, c_fSector), size(50.0f, 400.0f);
        for (int i = 0; i < c_iObjects; ++i)
            objects.push_back(std::make_unique<CBenchObject>(D3DXVECTOR3(place(rng), -place(rng), 0.0f), size(rng)));
        // Once is enough: the objects are all registered by now and do not move afterwards.
        culling.Update();
        for (int i = 0; i < 64; ++i)
        {
            // 64 steps of 0.1 radian end at 6.3, just past a full turn of 6.283, so the jump from
            // the last point back to the first is small. With radius 6,000 round 12,800, x stays
            // between 6,800 and 18,800, inside the sector.
            const float a = float(i) * 0.1f;
            path.emplace_back(12800.0f + 6000.0f * std::cos(a), -12800.0f + 6000.0f * std::sin(a), 0.0f);
        }
    }
    void Look(const D3DXVECTOR3& c_rv3Character)
    {
        cameras.GetCurrentCamera()->SetViewParams(c_rv3Character + D3DXVECTOR3(0.0f, -1000.0f, 300.0f),
                                                  c_rv3Character + D3DXVECTOR3(0.0f, 0.0f, 150.0f), {0, 0, 1});
    }
};

SBlockerScene& Scene()
{
    // Built on the first call and shared by both benchmarks, so they search the same objects. Both
    // call it before their timed loop, which keeps the setup out of the measurement.
    static SBlockerScene s_scene;
    return s_scene;
}

void BM_UpdateShadowReceiversAndPCBlockers(benchmark::State& state)
{
    SBlockerScene& scene = Scene();
    size_t uFrame = 0, uFound = 0;
    for (auto _ : state)
    {
        const D3DXVECTOR3& c_rv3Character = scene.path[uFrame++ % scene.path.size()];
        scene.Look(c_rv3Character);
        scene.map.UpdateShadowReceiversAndPCBlockers(c_rv3Character);
        uFound += scene.map.GetPCBlockers().size() + scene.map.GetShadowReceivers().size();
    }
    benchmark::DoNotOptimize(uFound);
}
BENCHMARK(BM_UpdateShadowReceiversAndPCBlockers);

// The yardstick: every object through the five swept-sphere tests and the two height reads.
void BM_TestEveryObjectForReceiversAndBlockers(benchmark::State& state)
{
    SBlockerScene& scene = Scene();
    size_t uFrame = 0, uFound = 0;
    // The length is 50, the radius of the fifth sphere below. Twice its x and y, 43.3 and 25, give
    // the offset of the second height read.
    const D3DXVECTOR3 v3Light(21.65f, 12.5f, -43.3f);
    for (auto _ : state)
    {
        const D3DXVECTOR3& p = scene.path[uFrame++ % scene.path.size()];
        scene.Look(p);
        const CCamera& c_rCamera = *scene.cameras.GetCurrentCamera();
        const D3DXVECTOR3& e = c_rCamera.GetEye();
        const D3DXVECTOR3 m = (e + p) * 0.5f;
        const float r = c_rCamera.GetDistance() * 0.5f;
        // The first four spheres cover the line between eye and character in halves, each half
        // swept both ways, with half the camera distance as radius. The fifth runs along the light
        // direction from the character.
        const SDynamicSphere spheres[5] = {
            {m, e, r}, {p, m, r}, {m, p, r}, {e, m, r}, {p + 2.0f * v3Light, p + v3Light, 50.0f}};
        for (const auto& pObject : scene.objects)
        {
            float h = 0.0f;
            // The second height is read only if the first read fails, so an object adds at most 1
            // here and at most 5 from the sphere tests.
            uFound +=
                pObject->GetObjectHeight(p.x, -p.y, &h) || pObject->GetObjectHeight(p.x + 43.3f, -p.y - 25.0f, &h);
            for (const SDynamicSphere& c_rSphere : spheres)
                uFound += pObject->CollisionTest(c_rSphere);
        }
    }
    benchmark::DoNotOptimize(uFound);
}
BENCHMARK(BM_TestEveryObjectForReceiversAndBlockers);
} // namespace
