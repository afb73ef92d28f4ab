// 1,000 homing projectiles that hit nothing, one manager update a frame, against a bare loop over 1,000 plain records
// doing the same vector and quaternion arithmetic (aim, limited turn, move, range, target distance).
#include "actors/flying/FlyingManager.h"
#include "bench/BenchTempFile.h"
#include "effects/base/Direction.h"
#include "foundation/timer/Timer.h"
#include "graphics/collision/CollisionData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int c_iFlies = 1000;
// The huge range keeps projectiles from expiring during the run. The plain loop repeats the speed,
// range and angle by hand, so change them together.
constexpr const char* c_szScript = "InitialVelocity 100\nRange 1000000000\nHomingFlag 1\nHomingMaxAngle 3\n";

// A target far away that circles, so every projectile keeps turning and none arrives.
struct SOrbitTarget : IFlyTargetableObject
{
    D3DXVECTOR3 GetFlyTargetPosition() override { return v3Position; }
    void OnShootDamage() override {}
    void Step()
    {
        // At a radius of 1e6, a step of 0.01 radians moves the target about 10,000 units.
        fAngle += 0.01f;
        v3Position = D3DXVECTOR3(std::cos(fAngle) * 1e6f, std::sin(fAngle) * 1e6f, 0.0f);
    }
    float fAngle = 0.0f;
    D3DXVECTOR3 v3Position{1e6f, 0.0f, 0.0f};
};

struct SFlyingBench
{
    CTimer timer;
    CFlyingManager manager;
    SOrbitTarget target;
    benchsupport::CTempFile script{c_szScript, ".msf"};

    SFlyingBench()
    {
        timer.UseFixedStepTime();
        DWORD dwKey = 0;
        manager.RegisterFlyingData(script.Name(), &dwKey);
        // The projectiles start on a grid 40 wide with a spacing of 10: number 85 stands at x 50,
        // y 20.
        for (int i = 0; i < c_iFlies; ++i)
            manager.CreateFly(dwKey, D3DXVECTOR3(float(i % 40) * 10.0f, float(i / 40) * 10.0f, 0.0f),
                              CFlyTarget(&target), false);
        timer.Advance();
    }
};

void BM_FlyingManagerHomingUpdate(benchmark::State& state)
{
    SFlyingBench bench;
    for (auto _ : state)
    {
        bench.target.Step();
        bench.manager.Update();
    }
    // Counted after the run: a figure below 1,000 would mean that projectiles were lost and less
    // work was timed.
    state.counters["flies"] = double(bench.manager.GetInstanceCount());
}
BENCHMARK(BM_FlyingManagerHomingUpdate);

struct SPlainFly
{
    D3DXVECTOR3 position;
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 accel;
    D3DXQUATERNION rotation;
    float range;
};

// Rotates v by a quaternion without building a matrix, as v + 2w(u × v) + 2u × (u × v), where u is
// the vector part. This holds only for a unit quaternion.
D3DXVECTOR3 Turn(const D3DXQUATERNION& q, const D3DXVECTOR3& v)
{
    const D3DXVECTOR3 u(q.x, q.y, q.z);
    D3DXVECTOR3 t;
    D3DXVec3Cross(&t, &u, &v);
    t *= 2.0f;
    D3DXVECTOR3 ut;
    D3DXVec3Cross(&ut, &u, &t);
    return v + t * q.w + ut;
}

void BM_PlainHomingLoop(benchmark::State& state)
{
    std::vector<SPlainFly> flies(c_iFlies);
    for (int i = 0; i < c_iFlies; ++i)
        flies[size_t(i)] = {D3DXVECTOR3(float(i % 40) * 10.0f, float(i / 40) * 10.0f, 0.0f),
                            D3DXVECTOR3(100.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                            D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f), 1e9f};
    SOrbitTarget target;
    // A quaternion's w is the cosine of half its turn, so capping at the cosine of 3 degrees
    // allows a turn of up to 6 degrees a frame.
    const float c = std::cos(D3DXToRadian(3.0f));
    const float s = std::sin(D3DXToRadian(3.0f));
    const float dt = 0.0165f;
    D3DXQUATERNION spin(0.0f, 0.0f, 0.0f, 1.0f);
    for (auto _ : state)
    {
        target.Step();
        for (SPlainFly& f : flies)
        {
            const D3DXVECTOR3 p = target.GetFlyTargetPosition();
            D3DXVECTOR3 d = p - f.position;
            d /= D3DXVec3Length(&d);
            D3DXVECTOR3 v = f.velocity / D3DXVec3Length(&f.velocity);
            const D3DXVECTOR3 gap = d - v;
            // Below this squared gap, about 1.8 degrees between the unit directions, the
            // projectile counts as aimed and flies straight on.
            if (D3DXVec3LengthSq(&gap) >= 0.001f)
            {
                D3DXQUATERNION q;
                QuaternionFromTwoDirections(&q, &v, &d);
                if (q.w <= c)
                {
                    // Shrinks the vector part to length s so that, with w set to c, the quaternion
                    // keeps unit length. The root cannot be zero, as w is at most c here.
                    const float k = s / std::sqrt(1.0f - q.w * q.w);
                    q = D3DXQUATERNION(q.x * k, q.y * k, q.z * k, c);
                }
                f.velocity = Turn(q, f.velocity);
                f.accel = Turn(q, f.accel);
                D3DXQuaternionMultiply(&f.rotation, &f.rotation, &q);
            }
            const D3DXVECTOR3 last = f.position;
            f.velocity += f.accel * dt;
            const D3DXVECTOR3 step = f.velocity * dt;
            f.range -= D3DXVec3Length(&step);
            f.position += step;
            D3DXQUATERNION yawPitchRoll;
            // Zero angles give the identity, so spin never changes; the product is there for its
            // cost.
            D3DXQuaternionRotationYawPitchRoll(&yawPitchRoll, 0.0f, 0.0f, 0.0f);
            D3DXQuaternionMultiply(&spin, &spin, &yawPitchRoll);
            // Measures the target's distance to the whole path flown this frame, not just to its
            // end point. DoNotOptimize keeps the unused result from being dropped.
            benchmark::DoNotOptimize(PointToSegmentDistance(last, f.position, p));
        }
        benchmark::DoNotOptimize(flies.data());
    }
    state.counters["flies"] = double(flies.size());
}
BENCHMARK(BM_PlainHomingLoop);
} // namespace
