/*
 * Runs particle systems and single particles on hand-built properties and checks what they emit,
 * how their decorator chains grow and shrink, and which quads reach the device. The fixture owns
 * one CParticleSystemData that its systems point to, so a test steers a running system by changing
 * the properties between updates and renders. NewSystem attaches the data and a matrix, Update
 * creates and moves particles, and DrawnQuads renders and reads the corners back from the recorded
 * draw calls. Tests of the chain steps work on a CParticleInstance directly, without a system.
 */
#include "effects/particle/Decorators.h"
#include "effects/particle/ParticleSystemData.h"
#include "effects/particle/ParticleSystemInstance.h"
#include "foundation/base/Random.h"
#include "graphics/state/StateManager.h"
#include "tests/effects/EffectFixture.h"

#include <cmath>

namespace
{
using namespace NEffectUpdateDecorator;

// A single key at time 0 holds its value for all later times, which makes the table a constant.
TTimeEventTableFloat Constant(float fValue)
{
    return {{0.0f, fValue}};
}

class ParticleSystemTest : public EffectFixture
{
protected:
    // The base values let tests count on simple sums: 20 particles a second, lives of 100 s that
    // no test runs out, and a cycle of 100 s. There is no texture yet, and a system without one
    // emits nothing, so tests that need particles call AddTextures first.
    void SetUp() override
    {
        EffectFixture::SetUp();
        CEmitterProperty& e = *m_data.GetEmitterPropertyPointer();
        e.m_iMaxEmissionCount = 1000;
        e.m_fCycleLength = 100.0f;
        e.m_TimeEventEmissionCountPerSecond = Constant(20.0f);
        e.m_TimeEventLifeTime = Constant(100.0f);
        e.m_TimeEventSizeX = Constant(1.0f);
        e.m_TimeEventSizeY = Constant(2.0f);
        CParticleProperty& p = *m_data.GetParticlePropertyPointer();
        p.m_TimeEventScaleX = Constant(1.0f);
        p.m_TimeEventScaleY = Constant(1.0f);
        p.m_TimeEventColor = {{0.0f, 0xffffffff}};
        D3DXMatrixIdentity(&m_matGlobal);
    }
    // The systems point to m_data, so they are deleted before it is cleared.
    void TearDown() override
    {
        for (CParticleSystemInstance* pSystem : m_systems)
            CParticleSystemInstance::Delete(pSystem);
        m_data.Clear();
        EffectFixture::TearDown();
    }

    // The names start at t0.tga on each call, so a second call in a test would insert the same
    // names again.
    void AddTextures(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const std::string name = "t" + std::to_string(i) + ".tga";
            WritePicture(name);
            m_data.GetParticlePropertyPointer()->InsertTexture(name.c_str());
        }
    }
    // Without an argument the system follows m_matGlobal itself: changing that matrix later moves
    // what is drawn, as the attached particle test needs. The system is kept in m_systems, and
    // TearDown deletes it.
    CParticleSystemInstance* NewSystem(const D3DXMATRIX* c_pmat = nullptr)
    {
        CParticleSystemInstance* pSystem = CParticleSystemInstance::New();
        pSystem->SetDataPointer(&m_data);
        pSystem->SetGlobalMatrix(c_pmat ? c_pmat : &m_matGlobal);
        m_systems.push_back(pSystem);
        return pSystem;
    }
    // The particles each of a run of updates created.
    static std::vector<int> Emitted(CParticleSystemInstance* pSystem, float fElapsed, int iUpdates)
    {
        std::vector<int> counts;
        for (int i = 0; i < iUpdates; ++i)
        {
            // The count is a difference, so a particle that died during the update would lower it.
            // The long default life rules that out.
            const int iBefore = pSystem->GetParticleCount();
            pSystem->Update(fElapsed);
            counts.push_back(pSystem->GetParticleCount() - iBefore);
        }
        return counts;
    }
    // The quads drawn by the system's render, as four corners each.
    std::vector<std::array<D3DXVECTOR3, 4>> DrawnQuads(CParticleSystemInstance* pSystem)
    {
        // Clearing the recorder first leaves only the draws of this render. Each DrawPrimitiveUP
        // call is taken as one quad.
        Recorder().Clear();
        pSystem->Render();
        std::vector<std::array<D3DXVECTOR3, 4>> quads;
        for (const auto* pCall : Recorder().Find("DrawPrimitiveUP"))
        {
            std::array<D3DXVECTOR3, 4> quad;
            // The position sits at the start of a vertex, so stepping by the size of a whole
            // vertex reads the four corners.
            for (size_t i = 0; i < 4; ++i)
                quad[i] = pCall->DataAs<D3DXVECTOR3>(i * sizeof(SParticleVertex));
            quads.push_back(quad);
        }
        return quads;
    }

    // Shared by all systems of a test and read while they run, so a change here also affects
    // systems that already exist.
    CParticleSystemData m_data;
    D3DXMATRIX m_matGlobal;
    std::vector<CParticleSystemInstance*> m_systems;
};

D3DXVECTOR3 Unit(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 u;
    D3DXVec3Normalize(&u, &v);
    return u;
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

TEST_F(ParticleSystemTest, EmissionRateInSinglePrecision)
{
    AddTextures(1);
    // At 20 a second, 0.25 s gives 5 particles and 0.1 s gives 2. Updates of 0.01 s add only 0.2
    // each, so the fraction has to carry over from one update to the next.
    EXPECT_EQ(Emitted(NewSystem(), 0.25f, 3), (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(Emitted(NewSystem(), 0.1f, 3), (std::vector<int>{2, 2, 2}));
    // 0.01 s updates: the sum reaches 1 on the 6th update, not the 5th.
    EXPECT_EQ(Emitted(NewSystem(), 0.01f, 6), (std::vector<int>{0, 0, 0, 0, 0, 1}));
}

TEST_F(ParticleSystemTest, TheMaximumDropsWhatIsOverAndALifeOfZeroCreatesNone)
{
    AddTextures(1);
    m_data.GetEmitterPropertyPointer()->m_iMaxEmissionCount = 100;
    m_data.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = Constant(98.0f);
    CParticleSystemInstance* pSystem = NewSystem();
    pSystem->Update(1.0f);
    ASSERT_EQ(pSystem->GetParticleCount(), 98);
    // There is room for 2 more below the maximum of 100. The rate owes 5.5, so 5 are due, 2 are
    // created and 0.5 is carried on.
    m_data.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = Constant(5.5f);
    pSystem->Update(1.0f);
    EXPECT_EQ(pSystem->GetParticleCount(), 100);
    EXPECT_EQ(pSystem->GetEmissionRemainder(), 0.5f); // the 3 over are dropped, not owed

    m_data.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = Constant(20.0f);
    m_data.GetEmitterPropertyPointer()->m_TimeEventLifeTime = Constant(0.0f);
    CParticleSystemInstance* pLifeless = NewSystem();
    // 0.3 s at 20 a second makes 6 due. None is created, yet the remainder goes back to about 0,
    // so they are not made up for later.
    pLifeless->Update(0.3f);
    EXPECT_EQ(pLifeless->GetParticleCount(), 0);
    EXPECT_NEAR(pLifeless->GetEmissionRemainder(), 0.0f, 1e-6f); // consumed all the same
}

TEST_F(ParticleSystemTest, RandomDirectionTextureAnimationPicksAStartAndAWay)
{
    AddTextures(3);
    m_data.GetParticlePropertyPointer()->m_byTexAniType = CParticleProperty::TEXTURE_ANIMATION_TYPE_RANDOM_DIRECTION;
    // The delay is far longer than the update, so no particle leaves its starting frame and the
    // frame index shows where it began.
    m_data.GetParticlePropertyPointer()->m_fTexAniDelay = 1000.0f;
    CParticleSystemInstance* pSystem = NewSystem();
    pSystem->Update(2.0f);
    int iForward = 0, iBackward = 0;
    for (DWORD dwFrame = 0; dwFrame < 3; ++dwFrame)
        for (const CParticleInstance* p : pSystem->GetParticles(dwFrame))
        {
            // The random type is settled when the particle is created: it becomes either CW from
            // the first frame or CCW from the last, here 2.
            if (p->m_byTextureAnimationType == CParticleProperty::TEXTURE_ANIMATION_TYPE_CW)
            {
                EXPECT_EQ(p->m_byFrameIndex, 0);
                ++iForward;
            }
            else
            {
                EXPECT_EQ(p->m_byTextureAnimationType, CParticleProperty::TEXTURE_ANIMATION_TYPE_CCW);
                EXPECT_EQ(p->m_byFrameIndex, 2);
                ++iBackward;
            }
        }
    // 2 s at 20 a second gives 40 particles, spread over the lists of the three frames.
    EXPECT_EQ(iForward + iBackward, 40);
    EXPECT_GT(iForward, 0);
    EXPECT_GT(iBackward, 0);

    // With a random start frame the way stays one of the two.
    m_data.GetParticlePropertyPointer()->m_bTexAniRandomStartFrameFlag = 1;
    CParticleSystemInstance* pRandomStart = NewSystem();
    pRandomStart->Update(2.0f);
    // Frame 1 is neither the first nor the last, so within this delay only a random start can put
    // a particle there.
    size_t uOnFrame1 = pRandomStart->GetParticles(1).size();
    EXPECT_GT(uOnFrame1, 0u);
    for (const CParticleInstance* p : pRandomStart->GetParticles(1))
        EXPECT_NE(p->m_byTextureAnimationType, CParticleProperty::TEXTURE_ANIMATION_TYPE_RANDOM_DIRECTION);
}

TEST_F(ParticleSystemTest, EachSystemTurnsAboutItsOwnAxis)
{
    AddTextures(1);
    m_data.GetEmitterPropertyPointer()->m_TimeEventEmittingAngularVelocity = Constant(10.0f);
    D3DXMATRIX matTurned;
    D3DXMatrixRotationX(&matTurned, D3DX_PI / 2);
    CParticleSystemInstance* pUpright = NewSystem();
    CParticleSystemInstance* pTurned = NewSystem(&matTurned);
    // The updates alternate, so an axis shared between the systems would spoil one of the two
    // results.
    for (int i = 0; i < 3; ++i)
    {
        pUpright->Update(0.1f);
        pTurned->Update(0.1f);
    }
    ExpectNear(pUpright->GetRotationAxis(), D3DXVECTOR3(0, 0, 1));
    D3DXVECTOR3 v3Expected;
    const D3DXVECTOR3 c_v3Z(0, 0, 1);
    // A quarter turn about x takes the z axis to about (0, -1, 0), well apart from the upright
    // system's (0, 0, 1).
    D3DXVec3TransformNormal(&v3Expected, &c_v3Z, &matTurned);
    ExpectNear(pTurned->GetRotationAxis(), v3Expected);
}

TEST_F(ParticleSystemTest, AnElementWithoutTexturesEmitsNothingAndDiesWithItsCycle)
{
    m_data.GetEmitterPropertyPointer()->m_fCycleLength = 0.5f;
    CParticleSystemInstance* pSystem = NewSystem();
    // Two updates of 0.25 s reach the end of the 0.5 s cycle. No particle is left to wait for, so
    // the second update returns false.
    EXPECT_TRUE(pSystem->Update(0.25f));
    EXPECT_EQ(pSystem->GetParticleCount(), 0);
    EXPECT_FALSE(pSystem->Update(0.25f)); // the cycle is over
}

TEST_F(ParticleSystemTest, ChainsHoldOnlyTheStepsTheElementNeeds)
{
    CParticleProperty& p = *m_data.GetParticlePropertyPointer();
    // Builds a chain on a new particle each time, so a length depends only on the properties as
    // they are at the call.
    auto length = [&]
    {
        CParticleInstance particle;
        m_data.BuildDecorator(&particle);
        return GetChainLength(particle.m_pDecorator);
    };
    // Header, colour, scale x and y, null.
    EXPECT_EQ(length(), 5u);
    p.m_TimeEventGravity = Constant(9.0f);
    EXPECT_EQ(length(), 6u); // a constant gravity, no time-event step
    // A second key makes the gravity vary, which adds the time-event step to the gravity step: 5 +
    // 2 = 7.
    p.m_TimeEventGravity.push_back({1.0f, 0.0f});
    EXPECT_EQ(length(), 7u);
    p.m_TimeEventGravity.clear();

    // Rotation by time event takes two steps even at speed 0, while the CW type at speed 0 takes
    // none.
    p.m_byRotationType = CParticleProperty::ROTATION_TYPE_TIME_EVENT;
    p.m_fRotationSpeed = 0.0f;
    EXPECT_EQ(length(), 7u);
    p.m_byRotationType = CParticleProperty::ROTATION_TYPE_CW;
    EXPECT_EQ(length(), 5u);
    p.m_byRotationType = CParticleProperty::ROTATION_TYPE_NONE;

    AddTextures(2);
    CParticleInstance particle;
    // The animation type is set on the particle, not on the property, as BuildDecorator goes by
    // the particle's own type here.
    particle.m_byTextureAnimationType = CParticleProperty::TEXTURE_ANIMATION_TYPE_CW;
    // A delay this small counts as no animation, and the length stays 5. With 0.1 the texture step
    // appears, and with a single texture it is gone again, having nothing to change to.
    p.m_fTexAniDelay = 0.000001f;
    m_data.BuildDecorator(&particle);
    EXPECT_EQ(GetChainLength(particle.m_pDecorator), 5u);
    // The same particle gets three chains in turn, so the old one is deleted before the next is
    // built.
    particle.DeleteDecorators();
    p.m_fTexAniDelay = 0.1f;
    m_data.BuildDecorator(&particle);
    EXPECT_EQ(GetChainLength(particle.m_pDecorator), 6u);
    particle.DeleteDecorators();
    p.m_ImageVector.resize(1);
    m_data.BuildDecorator(&particle);
    EXPECT_EQ(GetChainLength(particle.m_pDecorator), 5u);
}

TEST_F(ParticleSystemTest, TextureSteps)
{
    CParticleInstance particle;
    std::vector<int> frames;
    CTextureAnimationCCWDecorator backward(1.0f, 4, &particle);
    for (int i = 0; i < 5; ++i)
    {
        // Each update lasts exactly one delay. The first still shows frame 0; after that each goes
        // back one frame, and 0 wraps to 3.
        backward.Execute({0.0f, 1.0f, &particle});
        frames.push_back(particle.m_byFrameIndex);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 3, 2, 1, 0}));

    // Ten delays in one update draw one random frame.
    CTextureAnimationRandomDecorator random(0.1f, 4, &particle);
    SetRandomSeed(7);
    random.Execute({0.0f, 1.0f, &particle});
    // If the step drew once, this is the second number of seed 7. The lines below draw twice from
    // the same seed and must end at the same number.
    const DWORD dwNext = GetRandom();
    SetRandomSeed(7);
    GetRandom();
    EXPECT_EQ(GetRandom(), dwNext);

    // A tiny delay against a long update ends.
    CTextureAnimationCWDecorator forward(0.0000011f, 3, &particle);
    // About 909 million delays fit into this update, and the frame must still end up within 0 to
    // 2.
    forward.Execute({0.0f, 1000.0f, &particle});
    EXPECT_LT(particle.m_byFrameIndex, 3);
}

TEST_F(ParticleSystemTest, ColourStepLeavesTheChainPastItsLastKey)
{
    CParticleProperty& p = *m_data.GetParticlePropertyPointer();
    p.m_TimeEventColor = {{0.0f, 0x00000000}, {0.5f, 0xff804020}};
    CParticleInstance particle;
    m_data.BuildDecorator(&particle);
    // 0.25 is halfway to the key at 0.5. Alpha goes from 0 to 255 * 128 / 256 = 127, or 0x7f, and
    // 0x80 becomes 0x40.
    RunChain(particle.m_pDecorator, {0.25f, 0.1f, &particle});
    EXPECT_EQ(particle.m_dcColor, 0x7f402010u); // each channel weighted by 128 of 256
    // The one-key scale steps are gone after their first run; header, colour and null remain.
    EXPECT_EQ(GetChainLength(particle.m_pDecorator), 3u);
    // Past the last key the colour is that key's exact value. The step then removes itself,
    // leaving the header and null.
    RunChain(particle.m_pDecorator, {0.75f, 0.1f, &particle});
    EXPECT_EQ(particle.m_dcColor, 0xff804020u);
    EXPECT_EQ(GetChainLength(particle.m_pDecorator), 2u);
    particle.DeleteDecorators();
}

TEST_F(ParticleSystemTest, AirResistanceActsPerUpdate)
{
    m_data.GetParticlePropertyPointer()->m_TimeEventAirResistance = Constant(0.1f);
    auto speedAfterOneSecond = [&](int iUpdatesPerSecond)
    {
        CParticleInstance particle;
        m_data.BuildDecorator(&particle);
        particle.m_fLifeTime = particle.m_fLastLifeTime = 10.0f;
        particle.m_v3Velocity = D3DXVECTOR3(100, 0, 0);
        for (int i = 0; i < iUpdatesPerSecond; ++i)
            particle.Update(1.0f / float(iUpdatesPerSecond), 0.0f, D3DXVECTOR3(0, 0, 1));
        return particle.m_v3Velocity.x;
    };
    // Each update takes away a tenth of the speed, however short it is. One second therefore
    // leaves about 4.24 of 100 at 30 updates and about 0.18 at 60.
    EXPECT_NEAR(speedAfterOneSecond(30), 100.0f * std::pow(0.9f, 30.0f), 0.01f);
    EXPECT_NEAR(speedAfterOneSecond(60), 100.0f * std::pow(0.9f, 60.0f), 0.01f);
}

TEST_F(ParticleSystemTest, CrossedBillboardsDrawTwoOrThreeQuads)
{
    AddTextures(1);
    CParticleProperty& p = *m_data.GetParticlePropertyPointer();
    m_data.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = Constant(1.0f);
    CParticleSystemInstance* pSystem = NewSystem();
    // One second at one a second creates exactly one particle, so the number of quads below is the
    // number drawn per particle.
    pSystem->Update(1.0f);
    ASSERT_EQ(pSystem->GetParticleCount(), 1);

    // The camera looks along +y: B of the upright pair is -x, turned about z by the quad's angle.
    auto across = [](const std::array<D3DXVECTOR3, 4>& q) { return Unit(q[1] - q[0]); };
    const float c_fDegree = D3DX_PI / 180.0f;
    // The type is read at render time, so the same particle can be drawn in each form without
    // another update.
    p.m_byBillboardType = 4;
    auto pair = DrawnQuads(pSystem);
    ASSERT_EQ(pair.size(), 2u);
    // Type 4 draws two quads turned by -30 and 30 degrees. Type 5 draws three, the first at 0 and
    // the last at 60 degrees, and type 6 draws none.
    ExpectNear(across(pair[0]), D3DXVECTOR3(-std::cos(-30 * c_fDegree), -std::sin(-30 * c_fDegree), 0));
    ExpectNear(across(pair[1]), D3DXVECTOR3(-std::cos(30 * c_fDegree), -std::sin(30 * c_fDegree), 0));
    p.m_byBillboardType = 5;
    auto triple = DrawnQuads(pSystem);
    ASSERT_EQ(triple.size(), 3u);
    ExpectNear(across(triple[0]), D3DXVECTOR3(-1, 0, 0));
    ExpectNear(across(triple[2]), D3DXVECTOR3(-std::cos(60 * c_fDegree), -std::sin(60 * c_fDegree), 0));
    p.m_byBillboardType = 6;
    EXPECT_TRUE(DrawnQuads(pSystem).empty());

    // Upright at rotation 0 stands along z; any other rotation takes the quarter-turned pair.
    p.m_byBillboardType = 2;
    CParticleInstance* pParticle = pSystem->GetParticles(0)[0];
    ExpectNear(Unit(DrawnQuads(pSystem)[0][2] - DrawnQuads(pSystem)[0][0]), D3DXVECTOR3(0, 0, 1));
    // Only a rotation of exactly 0 counts as none. This tiny angle already turns the quad's long
    // side from z to x, and the wider tolerance allows for the angle itself.
    pParticle->m_fRotation = 0.001f;
    ExpectNear(Unit(DrawnQuads(pSystem)[0][2] - DrawnQuads(pSystem)[0][0]), D3DXVECTOR3(1, 0, 0), 1e-3f);
}

TEST_F(ParticleSystemTest, StretchedParticlesLieAlongTheirMotion)
{
    CParticleProperty& p = *m_data.GetParticlePropertyPointer();
    p.m_bStretchFlag = 1;
    p.m_byBillboardType = 3;
    CParticleInstance particle;
    particle.m_pParticleProperty = &p;
    particle.m_fSizeY = 2.0f;
    particle.m_fScaleY = 3.0f;
    particle.m_fSizeX = 1.0f;
    // A particle that has not moved is drawn along z. Its half length is size 2 times scale 3, so
    // the full length is 12.
    particle.BuildQuad(nullptr, SParticleCamera());
    ExpectNear(particle.m_ParticleMesh[2].position - particle.m_ParticleMesh[0].position, D3DXVECTOR3(0, 0, 12));

    const float L = 5.0f;
    particle.m_v3Position = D3DXVECTOR3(L, 0, 0);
    particle.BuildQuad(nullptr, SParticleCamera());
    // The corners span the full length, so it is halved. After a move of 5, ln(6) + 1 is about
    // 2.79, and times 6 that gives a half length of about 16.75 along x.
    const D3DXVECTOR3 v3Along = (particle.m_ParticleMesh[2].position - particle.m_ParticleMesh[0].position) * 0.5f;
    ExpectNear(v3Along, D3DXVECTOR3((std::log(L + 1.0f) + 1.0f) * 2.0f * 3.0f, 0, 0));
}

TEST_F(ParticleSystemTest, ParticlesOutsideTheViewAreSkipped)
{
    AddTextures(1);
    m_data.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = Constant(2.0f);
    CParticleSystemInstance* pSystem = NewSystem();
    pSystem->Update(1.0f);
    ASSERT_EQ(pSystem->GetParticles(0).size(), 2u);
    pSystem->GetParticles(0)[0]->m_v3Position = D3DXVECTOR3(0, -5000, 0); // behind the camera
    const auto quads = DrawnQuads(pSystem);
    ASSERT_EQ(quads.size(), 1u);
    // Corners 0 and 3 lie diagonally across, so their midpoint is the centre. It shows that the
    // quad drawn is the particle left at the origin.
    ExpectNear((quads[0][0] + quads[0][3]) * 0.5f, D3DXVECTOR3(0, 0, 0));
}

TEST_F(ParticleSystemTest, AttachedParticlesFollowTheMatrixFreeOnesStay)
{
    AddTextures(1);
    m_data.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = Constant(1.0f);
    D3DXMatrixTranslation(&m_matGlobal, 100, 0, 0);
    auto centre = [&](CParticleSystemInstance* pSystem)
    {
        const auto quads = DrawnQuads(pSystem);
        // If nothing was drawn, this returns a point none of the checks expect, so the test fails
        // instead of reading an empty list.
        return quads.empty() ? D3DXVECTOR3(-1, -1, -1) : (quads[0][0] + quads[0][3]) * 0.5f;
    };
    CParticleSystemInstance* pFree = NewSystem();
    pFree->Update(1.0f);
    // The flag lies in the shared data, so it is switched around each system: 0 while the free
    // particle is created, 1 for the attached one, and 0 again before the free one is drawn.
    m_data.GetParticlePropertyPointer()->m_bAttachFlag = 1;
    CParticleSystemInstance* pAttached = NewSystem();
    pAttached->Update(1.0f);

    ExpectNear(centre(pAttached), D3DXVECTOR3(100, 0, 0));
    D3DXMatrixTranslation(&m_matGlobal, 200, 0, 0);
    // There is no update between moving the matrix and drawing. An attached particle takes the
    // matrix at render time, while the free one keeps the 100 it was created at.
    ExpectNear(centre(pAttached), D3DXVECTOR3(200, 0, 0));
    m_data.GetParticlePropertyPointer()->m_bAttachFlag = 0;
    ExpectNear(centre(pFree), D3DXVECTOR3(100, 0, 0));
}
} // namespace
