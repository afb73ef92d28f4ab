/*
 * Compares one 1/60 second step of 10,000 engine particles, Update followed by BuildQuad, with the
 * same arithmetic written out over a flat array. FillData sets up the effect for the engine side,
 * while the bare loop repeats its numbers as literals, so a change to one must be made in the
 * other. Both sides report particles per second.
 */
#include "effects/particle/Decorators.h"
#include "effects/particle/ParticleInstance.h"
#include "effects/particle/ParticleSystemData.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr int c_iParticles = 10000;
constexpr float c_fElapsed = 1.0f / 60.0f;
// Far longer than any run, so no particle expires and the count stays constant.
constexpr float c_fLife = 1.0e6f;
constexpr float c_fDegreeToRadian = 0.017453292f;

// Colour and scale over two keys each, gravity, a turning quad facing the camera.
void FillData(CParticleSystemData& rData)
{
    CParticleProperty& p = *rData.GetParticlePropertyPointer();
    // Key times are fractions of the lifetime, from 0 at birth to 1 at the end.
    p.m_TimeEventColor = {{0.0f, 0xffffffff}, {1.0f, 0x00ff0000}};
    p.m_TimeEventScaleX = {{0.0f, 1.0f}, {1.0f, 3.0f}};
    p.m_TimeEventScaleY = {{0.0f, 1.0f}, {1.0f, 3.0f}};
    p.m_TimeEventGravity = {{0.0f, 9.8f}};
    p.m_byRotationType = CParticleProperty::ROTATION_TYPE_CW;
    p.m_fRotationSpeed = 30.0f;
}

void BM_ParticlesUpdateAgeAndBuildQuads(benchmark::State& state)
{
    CParticleSystemData data;
    FillData(data);
    std::vector<CParticleInstance*> particles;
    for (int i = 0; i < c_iParticles; ++i)
    {
        CParticleInstance* p = CParticleInstance::New();
        // The particles point into data, so it has to outlive them.
        p->m_pParticleProperty = &data.GetParticleProperty();
        p->m_fLifeTime = p->m_fLastLifeTime = c_fLife;
        p->m_v3Velocity = D3DXVECTOR3(float(i % 7), float(i % 5), 10.0f);
        p->m_fSizeX = p->m_fSizeY = 4.0f;
        p->m_fRotation = 1.0f;
        // Only the first particle has its decorator chain built from the property; the others
        // clone that chain, with the first particle replaced by themselves. FillData must
        // therefore have run already, and the push into the vector comes last.
        if (particles.empty())
            data.BuildDecorator(p);
        else
            p->m_pDecorator = NEffectUpdateDecorator::CloneChain(particles.front()->m_pDecorator, particles.front(), p);
        particles.push_back(p);
    }
    const SParticleCamera c_kCamera;
    const D3DXVECTOR3 c_v3Axis(0, 0, 1);
    for (auto _ : state)
        for (CParticleInstance* p : particles)
        {
            // The quad is built from the position, size and rotation this step leaves, so Update
            // goes first.
            p->Update(c_fElapsed, 0.0f, c_v3Axis);
            p->BuildQuad(nullptr, c_kCamera);
            benchmark::DoNotOptimize(p->m_ParticleMesh[3].position.x);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iParticles);
    for (CParticleInstance* p : particles)
        CParticleInstance::Delete(p);
}

struct SBareParticle
{
    D3DXVECTOR3 position, velocity;
    float life, rotation, scaleX, scaleY;
    DWORD colour;
    D3DXVECTOR3 quad[4];
};

// The yardstick: the same arithmetic on plain records, without pools, chains or virtual calls.
void BM_ParticlesBareLoop(benchmark::State& state)
{
    std::vector<SBareParticle> particles(c_iParticles);
    for (int i = 0; i < c_iParticles; ++i)
    {
        particles[i].position = D3DXVECTOR3(0, 0, 0);
        particles[i].velocity = D3DXVECTOR3(float(i % 7), float(i % 5), 10.0f);
        particles[i].life = c_fLife;
        particles[i].rotation = 1.0f;
    }
    const SParticleCamera c_kCamera;
    for (auto _ : state)
        for (SBareParticle& p : particles)
        {
            p.life -= c_fElapsed;
            const float f = (c_fLife - p.life) / c_fLife;
            p.scaleX = p.scaleY = (1.0f - f) * 1.0f + f * 3.0f;
            // The weights are in 256ths, and each product is truncated on its own. At f = 0 they
            // are 256 and 0 and the colour is 0xffffffff; at f = 0.5 both are 128 and it is
            // 0x7ffe7f7f, with red at 254 instead of 255.
            const int w0 = int((1.0f - f) * 256.0f), w1 = int(f * 256.0f);
            p.colour = 0;
            for (int shift = 0; shift < 32; shift += 8)
                p.colour |=
                    DWORD(((0xffffffffu >> shift & 0xff) * w0) / 256 + ((0x00ff0000u >> shift & 0xff) * w1) / 256)
                    << shift;
            // Gravity changes the velocity before the move uses it: in the first step z speed
            // falls from 10 to about 9.837, and the particle rises about 0.164.
            p.velocity.z -= 9.8f * c_fElapsed;
            // Half a degree a step, kept in degrees and converted only for the sine and cosine.
            p.rotation += 30.0f * c_fElapsed;
            p.position += p.velocity * c_fElapsed;
            // Camera axes turned about the view direction (Rodrigues).
            const float r = p.rotation * c_fDegreeToRadian, c = std::cos(r), s = std::sin(r);
            auto turn = [&](const D3DXVECTOR3& v)
            {
                // The formula holds only for an axis of unit length.
                D3DXVECTOR3 k = c_kCamera.v3View, kxv;
                D3DXVec3Cross(&kxv, &k, &v);
                return v * c + kxv * s + k * (D3DXVec3Dot(&k, &v) * (1.0f - c));
            };
            // The 4.0 repeats the size given to the engine's particles. It is a half extent: at
            // scale 1 the quad measures 8 along each axis.
            const D3DXVECTOR3 A = turn(-c_kCamera.v3Cross) * (p.scaleY * 4.0f);
            const D3DXVECTOR3 B = turn(c_kCamera.v3Up) * (p.scaleX * 4.0f);
            // Corners 0 and 1 share the -A side, 2 and 3 the +A side, which is triangle strip
            // order.
            p.quad[0] = p.position - A - B;
            p.quad[1] = p.position - A + B;
            p.quad[2] = p.position + A - B;
            p.quad[3] = p.position + A + B;
            benchmark::DoNotOptimize(p.quad[3].x);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iParticles);
}
} // namespace

BENCHMARK(BM_ParticlesUpdateAgeAndBuildQuads);
BENCHMARK(BM_ParticlesBareLoop);
