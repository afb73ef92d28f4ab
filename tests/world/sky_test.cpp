/*
 * Drives a CSkyBox on a headless device whose recorder keeps the calls made to it, and checks the
 * quads, colours, matrices and draws that come out. In each test a mode and levels are set first,
 * Refresh then builds the quads, the colour setters fill the transitions held at the quads'
 * corners, and Update moves the corners' diffuse colours along them. Render draws the faces and
 * RenderCloud the cloud, and the tests read the result back from the recorder. Two clocks are in
 * play: transitions follow the tick in m_dwTick, cloud scrolling follows m_timer.
 */
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "platform/Clock.h"
#include "tests/world/WorldFixture.h"
#include "world/sky/SkyBox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testsupport::MakeTga;

// Gives each test a fresh sky, a hand-driven tick and a fixed-step timer, so that time passes just
// where a test says so.
class SkyTest : public worldtest::WorldFixture
{
protected:
    void SetUp() override
    {
        // The base fixture and the window come before the sky, and TearDown undoes this in
        // reverse.
        WorldFixture::SetUp();
        CreateWindowed();
        // The lambda reads m_dwTick through this at each call, so a test moves time by changing
        // the member. It must not outlive the fixture, hence the reset in TearDown.
        platform::SetTimeSource([this] { return m_dwTick; });
        m_timer.UseFixedStepTime();
        m_timer.ResetCurrentTime();
        m_sky = std::make_unique<CSkyBox>();
    }
    void TearDown() override
    {
        // The sky is destroyed while the base fixture's set-up still stands; leaving it to the
        // member destructor would be too late, as that runs after TearDown.
        m_sky.reset();
        platform::SetTimeSource({});
        WorldFixture::TearDown();
    }

    // Builds the gradient sky. Mode and levels must be in place before Refresh, which makes the
    // quads from them: levels 3 and 2 give each side face 3 + 2 = 5 bands.
    void Gradient(BYTE byUpper, BYTE byLower)
    {
        m_sky->SetRenderMode(CSkyObject::SKY_RENDER_MODE_DIFFUSE);
        m_sky->SetGradientLevel(byUpper, byLower);
        m_sky->Refresh();
    }
    // Writes a 2 x 2 picture under the given name, for tests in which the file has to exist before
    // the sky is told to use it.
    void Picture(const char* c_szName) { Write(c_szName, MakeTga(2, 2, {0xff102030, 1, 2, 3})); }
    // Picks the DrawPrimitive calls out of the recording. The pointers refer to the recorder's own
    // entries, so use them before the next Clear.
    std::vector<const platform::d3d::SD3DCall*> Draws() const
    {
        return platform::d3d::HeadlessMachine().recorder.Find("DrawPrimitive");
    }

    // Milliseconds, as the transition durations are. Starting above zero keeps a start time of
    // 1000 distinct from an unset 0.
    DWORD m_dwTick = 1000;
    CTimer m_timer;
    CCameraManager m_cameras;
    // Held by pointer so that TearDown can choose the moment of its destruction.
    std::unique_ptr<CSkyBox> m_sky;
};

float Z(const CSkyObjectQuad& c_rQuad, int iCorner)
{
    return c_rQuad.GetVertex(iCorner).position.z;
}

// The upper level splits height 1 to 0 and the lower level splits 0 to -1, each evenly, with the
// bands stored from the top down.
TEST_F(SkyTest, GradientBandsSpanTheirEdgesAndDrawAsStrips)
{
    Gradient(3, 2);
    // Six edges bound the five bands: steps of 1/3 above the horizon, of 1/2 below it. Band j lies
    // between edges j and j + 1, so neighbouring bands share an edge and leave no gap.
    const float c_afEdges[] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f, -0.5f, -1.0f};
    for (int iFace = ENV_SKYBOX_FACE_FRONT; iFace <= ENV_SKYBOX_FACE_RIGHT; ++iFace)
    {
        const auto& c_rQuads = m_sky->GetFace(iFace).m_SkyObjectQuadVector;
        ASSERT_EQ(c_rQuads.size(), 5u) << iFace;
        for (size_t j = 0; j < 5; ++j)
        {
            // Corners 0 and 2 on the lower edge, 1 and 3 on the upper.
            EXPECT_FLOAT_EQ(Z(c_rQuads[j], 1), c_afEdges[j]);
            EXPECT_FLOAT_EQ(Z(c_rQuads[j], 3), c_afEdges[j]);
            EXPECT_FLOAT_EQ(Z(c_rQuads[j], 0), c_afEdges[j + 1]);
            EXPECT_FLOAT_EQ(Z(c_rQuads[j], 2), c_afEdges[j + 1]);
        }
    }
    // The levels divide the four side faces; top and bottom stay a single quad.
    EXPECT_EQ(m_sky->GetFace(ENV_SKYBOX_FACE_TOP).m_SkyObjectQuadVector.size(), 1u);
    EXPECT_EQ(m_sky->GetFace(ENV_SKYBOX_FACE_BOTTOM).m_SkyObjectQuadVector.size(), 1u);
    ASSERT_EQ(m_sky->GetCloudFace().m_SkyObjectQuadVector.size(), 1u);

    Recorder().Clear();
    m_sky->Render();
    const auto c_draws = Draws();
    // 4 sides x 5 bands + top + bottom = 22. The cloud has a quad too but is not among them, since
    // RenderCloud draws it.
    ASSERT_EQ(c_draws.size(), 22u);
    // The front face's topmost band is expected as the first draw, so draw 0 can be compared with
    // it.
    const CSkyObjectQuad& c_rFirst = m_sky->GetFace(ENV_SKYBOX_FACE_FRONT).m_SkyObjectQuadVector[0];
    EXPECT_EQ(c_draws[0]->Arg(0), DWORD(D3DPT_TRIANGLESTRIP));
    // Four strip vertices make two triangles.
    EXPECT_EQ(c_draws[0]->Arg(2), 2u);
    EXPECT_EQ(c_draws[0]->vertexShader, 322u);
    ASSERT_EQ(c_draws[0]->VertexCount(), 4u);
    // The strip runs corners 0, 2, 1, 3.
    const int c_aiStrip[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i)
    {
        // The vertices lie one after another in the call's data, so vertex i starts at byte i x
        // sizeof(SPDTVertex).
        const SPDTVertex v = c_draws[0]->DataAs<SPDTVertex>(size_t(i) * sizeof(SPDTVertex));
        EXPECT_EQ(v.position.x, c_rFirst.GetVertex(c_aiStrip[i]).position.x) << i;
        EXPECT_EQ(v.position.z, c_rFirst.GetVertex(c_aiStrip[i]).position.z) << i;
    }
}

// Every quad of either mode lies on its face of the unit box and turns its first triangle towards the eye at the
// centre (the picture of the bottom is the one exception: it winds the other way), so one wrong row of a corner table
// shows; the cloud's square lies at height 0 and faces down to the eye.
TEST_F(SkyTest, EveryQuadLiesOnItsFaceAndFacesTheEye)
{
    // An axis-aligned plane: the index of a coordinate (0 for x, 1 for y, 2 for z) and the value
    // it has at every point of the plane.
    struct SPlane
    {
        int axis;
        float value;
    };
    // Front y = -1, back y = 1, top z = 1, bottom z = -1; left and right differ between the modes.
    const SPlane c_aTexturePlanes[6] = {{1, -1}, {1, 1}, {0, 1}, {0, -1}, {2, 1}, {2, -1}};
    // Rows follow the face numbers, as in the table above. Rows 2 and 3 have their signs swapped
    // against it, so a check with the wrong table fails on those two faces.
    const SPlane c_aGradientPlanes[6] = {{1, -1}, {1, 1}, {0, -1}, {0, 1}, {2, 1}, {2, -1}};
    // The normal of the triangle of corners 0, 2, 1.
    auto normal = [](const CSkyObjectQuad& c_rQuad)
    {
        // Both edges start at corner 0; their order in the cross product decides the sign of the
        // normal, and the facing checks rest on it.
        const D3DXVECTOR3 e1 = c_rQuad.GetVertex(2).position - c_rQuad.GetVertex(0).position;
        const D3DXVECTOR3 e2 = c_rQuad.GetVertex(1).position - c_rQuad.GetVertex(0).position;
        D3DXVECTOR3 v3Normal;
        D3DXVec3Cross(&v3Normal, &e1, &e2);
        return v3Normal;
    };
    // Checks position and winding together. A normal towards the eye at the origin points against
    // the quad's centre: on the front face, centre y = -1 and a normal with y > 0 give a negative
    // dot product. A fFacing of -1 asks for the opposite winding.
    auto check = [&](const CSkyObjectQuad& c_rQuad, const SPlane& c_rPlane, float fFacing, const std::string& c_rWhat)
    {
        D3DXVECTOR3 v3Centre(0, 0, 0);
        for (int i = 0; i < 4; ++i)
        {
            const D3DXVECTOR3 v3 = c_rQuad.GetVertex(i).position;
            // Indexing from the address of x relies on x, y and z lying next to each other in
            // D3DXVECTOR3.
            EXPECT_EQ((&v3.x)[c_rPlane.axis], c_rPlane.value) << c_rWhat << " corner " << i;
            // A quarter of each corner adds up to the average of the four, which lies on the plane
            // as they do.
            v3Centre += v3 * 0.25f;
        }
        const D3DXVECTOR3 v3Normal = normal(c_rQuad);
        EXPECT_LT(D3DXVec3Dot(&v3Normal, &v3Centre) * fFacing, 0.0f) << c_rWhat;
    };

    // This mode makes one quad a face, so at(0) reaches the whole face and throws should a face be
    // empty.
    m_sky->SetRenderMode(CSkyObject::SKY_RENDER_MODE_TEXTURE);
    m_sky->Refresh();
    for (int iFace = 0; iFace < ENV_SKYBOX_FACE_NUM; ++iFace)
    {
        const CSkyObjectQuad& c_rQuad = m_sky->GetFace(iFace).m_SkyObjectQuadVector.at(0);
        check(c_rQuad, c_aTexturePlanes[iFace], iFace == ENV_SKYBOX_FACE_BOTTOM ? -1.0f : 1.0f,
              "texture face " + std::to_string(iFace));
        // Corner 1 at the picture's top left, corner 2 at its bottom right.
        EXPECT_EQ(c_rQuad.GetVertex(1).texCoord.x, 0.0f);
        EXPECT_EQ(c_rQuad.GetVertex(1).texCoord.y, 0.0f);
        EXPECT_EQ(c_rQuad.GetVertex(2).texCoord.x, 1.0f);
        EXPECT_EQ(c_rQuad.GetVertex(2).texCoord.y, 1.0f);
    }
    // Goes on with the same sky in the other mode. One level above and one below give two bands a
    // side, and each band must pass by itself.
    Gradient(1, 1);
    for (int iFace = 0; iFace < ENV_SKYBOX_FACE_NUM; ++iFace)
        for (const CSkyObjectQuad& c_rQuad : m_sky->GetFace(iFace).m_SkyObjectQuadVector)
            check(c_rQuad, c_aGradientPlanes[iFace], 1.0f, "gradient face " + std::to_string(iFace));

    const CSkyObjectQuad& c_rCloud = m_sky->GetCloudFace().m_SkyObjectQuadVector.at(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c_rCloud.GetVertex(i).position.z, 0.0f);
    // The cloud lies in the plane z = 0, where a centre would give a zero dot product, so the sign
    // of the normal is tested directly.
    EXPECT_LT(normal(c_rCloud).z, 0.0f);
    // Corners 0 and 3 are opposite corners of the square from -1 to 1, so these four values fix
    // its size and orientation.
    EXPECT_EQ(c_rCloud.GetVertex(0).position.x, 1.0f);
    EXPECT_EQ(c_rCloud.GetVertex(0).position.y, 1.0f);
    EXPECT_EQ(c_rCloud.GetVertex(3).position.x, -1.0f);
    EXPECT_EQ(c_rCloud.GetVertex(3).position.y, -1.0f);
}

// Runs three Refresh cases on one sky, in an order that matters: no levels when nothing was built,
// no levels after quads exist, then a mode that builds no faces.
TEST_F(SkyTest, RefreshRebuildsOnlyWhatItsModeBuilds)
{
    // A new sky with no levels has nothing to draw, not even the cloud.
    Picture("cloud.tga");
    m_sky->SetCloudTexture("cloud.tga");
    // The texture is set beforehand, so the missing cloud draw comes from the missing quad and not
    // from a missing picture.
    Gradient(0, 0);
    EXPECT_TRUE(m_sky->GetFace(ENV_SKYBOX_FACE_FRONT).m_SkyObjectQuadVector.empty());
    EXPECT_TRUE(m_sky->GetCloudFace().m_SkyObjectQuadVector.empty());
    Recorder().Clear();
    m_sky->Render();
    m_sky->RenderCloud();
    EXPECT_EQ(Draws().size(), 0u);

    // One that had quads keeps them.
    Gradient(2, 2);
    // Zero levels leave the earlier 2 + 2 = 4 bands in place instead of emptying the face.
    Gradient(0, 0);
    EXPECT_EQ(m_sky->GetFace(ENV_SKYBOX_FACE_BACK).m_SkyObjectQuadVector.size(), 4u);

    // Another mode rebuilds the cloud alone: its colours start again, the faces keep theirs.
    const TGradientColorVector c_colors(4, SGradientColor{{1, 0, 0, 1}, {0, 1, 0, 1}});
    m_sky->SetSkyColor(c_colors, c_colors, 1);
    // Blue 1 marks the old cloud quad. Reading 0 after the Refresh shows that a new quad took its
    // place, while the red of the faces shows that theirs are the old ones.
    m_sky->SetCloudColor({0, 0, 1, 1}, {0, 0, 1, 1}, 1);
    m_sky->SetRenderMode(3);
    m_sky->Refresh();
    EXPECT_EQ(m_sky->GetFace(ENV_SKYBOX_FACE_BACK).m_SkyObjectQuadVector.size(), 4u);
    EXPECT_EQ(m_sky->GetFace(ENV_SKYBOX_FACE_BACK).m_SkyObjectQuadVector[0].GetTransition(1).m_EndColor.r, 1.0f);
    EXPECT_EQ(m_sky->GetCloudFace().m_SkyObjectQuadVector.at(0).GetTransition(0).m_EndColor.b, 0.0f);
}

// Record i paints band i: its up colour goes to the upper corners 1 and 3, its down colour to the
// lower corners 0 and 2.
TEST_F(SkyTest, SkyColorPaintsBandEdgesTopAndBottom)
{
    // 2 + 1 = 3 bands, so three records cover them exactly.
    Gradient(2, 1);
    TGradientColorVector start, end;
    for (int i = 0; i < 3; ++i)
    {
        // Up colours vary in red and down colours in green, by 0.1 a band, and the end values lie
        // 0.5 higher. A mixed-up band, edge, or start and end therefore gives a different number.
        start.push_back({{0.1f * float(i), 0, 0, 1}, {0, 0.1f * float(i), 0, 1}});
        end.push_back({{0.5f + 0.1f * float(i), 0, 0, 1}, {0, 0.5f + 0.1f * float(i), 0, 1}});
    }
    m_sky->SetSkyColor(start, end, 7);
    for (int iFace = ENV_SKYBOX_FACE_FRONT; iFace <= ENV_SKYBOX_FACE_RIGHT; ++iFace)
        for (size_t i = 0; i < 3; ++i)
        {
            const CSkyObjectQuad& c_rBand = m_sky->GetFace(iFace).m_SkyObjectQuadVector[i];
            for (int iCorner : {1, 3})
            {
                EXPECT_EQ(c_rBand.GetTransition(iCorner).m_StartColor, start[i].m_UpColor);
                EXPECT_EQ(c_rBand.GetTransition(iCorner).m_EndColor, end[i].m_UpColor);
                EXPECT_EQ(c_rBand.GetTransition(iCorner).m_dwDuration, 7u);
            }
            for (int iCorner : {0, 2})
                EXPECT_EQ(c_rBand.GetTransition(iCorner).m_EndColor, end[i].m_DownColor);
        }
    // The top takes the first record's up colour and the bottom the last record's down colour, so
    // each matches the band edge it touches.
    for (int iCorner = 0; iCorner < 4; ++iCorner)
    {
        EXPECT_EQ(m_sky->GetFace(ENV_SKYBOX_FACE_TOP).m_SkyObjectQuadVector[0].GetTransition(iCorner).m_EndColor,
                  end[0].m_UpColor);
        EXPECT_EQ(m_sky->GetFace(ENV_SKYBOX_FACE_BOTTOM).m_SkyObjectQuadVector[0].GetTransition(iCorner).m_StartColor,
                  start[2].m_DownColor);
    }
    // Setting neither starts the transition nor touches the current colour.
    EXPECT_EQ(m_sky->GetFace(0).m_SkyObjectQuadVector[0].GetTransition(1).m_bActive, 0);
    // SetSkyColor fills in the transition alone; the packed current colour stays at its initial 0
    // until the transition runs.
    EXPECT_EQ(m_sky->GetFace(0).m_SkyObjectQuadVector[0].GetTransition(1).m_dwCurColor, 0u);
}

// Levels 200 and 100 make 300 bands while the environment holds (200 + 100) mod 256 = 44 records.
TEST_F(SkyTest, ShortGradientReadsOnlyItsRecords)
{
    Gradient(200, 100);
    // Paints all 300 bands grey first, so that bands the short list leaves alone can be recognised
    // afterwards.
    const TGradientColorVector c_old(300, SGradientColor{{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}});
    m_sky->SetSkyColor(c_old, c_old, 1);
    TGradientColorVector colors(44, SGradientColor{{1, 0, 0, 1}, {0, 0, 1, 1}});
    // Only the last record has a green lower edge, which lets the bottom face show which record it
    // was painted from.
    colors.back().m_DownColor = {0, 1, 0, 1};
    m_sky->SetSkyColor(colors, colors, 1);

    const auto& c_rBands = m_sky->GetFace(ENV_SKYBOX_FACE_LEFT).m_SkyObjectQuadVector;
    ASSERT_EQ(c_rBands.size(), 300u);
    // Records 0 to 43 repaint bands 0 to 43; from band 44 to band 299 the grey stays.
    EXPECT_EQ(c_rBands[43].GetTransition(1).m_EndColor, colors[43].m_UpColor);
    EXPECT_EQ(c_rBands[44].GetTransition(1).m_EndColor, c_old[44].m_UpColor);
    EXPECT_EQ(c_rBands[299].GetTransition(0).m_EndColor, c_old[299].m_DownColor);
    // The bottom follows the last record supplied, number 43, and not the last band, number 299.
    EXPECT_EQ(m_sky->GetFace(ENV_SKYBOX_FACE_BOTTOM).m_SkyObjectQuadVector[0].GetTransition(0).m_EndColor,
              colors[43].m_DownColor);
}

// Advances the tick by hand through a 10 ms transition, then repeats it with the shortest
// durations.
TEST_F(SkyTest, TransitionsFollowTheTickAndStop)
{
    Gradient(1, 0);
    const TGradientColorVector c_start(1, SGradientColor{{0, 0, 0, 0}, {0, 0, 0, 0}});
    const TGradientColorVector c_end(1, SGradientColor{{1, 0.5f, 0.25f, 1}, {0.3f, 0.7f, 0.9f, 0.6f}});
    m_sky->SetSkyColor(c_start, c_end, 10);
    m_sky->StartTransition();
    // The reference stays usable to the end of the test because nothing below calls Refresh, which
    // could replace the quads.
    const CSkyObjectQuad& c_rBand = m_sky->GetFace(ENV_SKYBOX_FACE_FRONT).m_SkyObjectQuadVector[0];

    m_dwTick += 5;
    m_sky->Update();
    EXPECT_TRUE(m_sky->IsTransitionRunning());
    // The bytes are alpha, red, green, blue. Green is at 0.25 x 255 = 63.75, giving 0x3f, and blue
    // at 0.125 x 255 = 31.875, giving 0x1f.
    EXPECT_EQ(c_rBand.GetVertex(1).diffuse, 0x7f7f3f1fu); // half way: 0.5 x 255 = 127.5 -> 127
    m_dwTick += 5;
    m_sky->Update();
    // Exactly the end colour at the end, even where start + (end - start) would round off it.
    EXPECT_EQ(c_rBand.GetVertex(1).diffuse, 0xffff7f3fu);
    // The lower corner has its own end colour, with four different channels, so it is compared
    // through the same packing function.
    EXPECT_EQ(c_rBand.GetVertex(0).diffuse, PackTransitionColor(c_end[0].m_DownColor));
    EXPECT_FALSE(m_sky->IsTransitionRunning());
    EXPECT_EQ(c_rBand.GetTransition(0).m_bActive, 0);

    // 1 ms: the end colour at the first update after a millisecond; 0 ms: at once.
    for (DWORD dwDuration : {1u, 0u})
    {
        // Runs the colours backwards to all zeros, whose packed value is 0.
        m_sky->SetSkyColor(c_end, c_start, dwDuration);
        m_sky->StartTransition();
        // For a duration of 0 the tick stays where it is, so Update sees no time pass and must
        // still finish the transition.
        m_dwTick += dwDuration;
        m_sky->Update();
        EXPECT_EQ(c_rBand.GetVertex(1).diffuse, 0u) << dwDuration;
        EXPECT_FALSE(m_sky->IsTransitionRunning()) << dwDuration;
    }
}

// Packing multiplies a channel by 255, cuts off the fraction and keeps the low byte, without
// clamping to 0..1.
TEST_F(SkyTest, ChannelsWrapThroughEightBitsAndNaNGivesZero)
{
    // The colour is written as red, green, blue, alpha, but the packed value starts with alpha:
    // {2, 0, 0, 1} becomes ff for alpha, then 510 = 0x1fe cut to fe for red.
    struct
    {
        D3DXCOLOR color;
        DWORD packed;
    } const c_aCases[] = {
        {{2.0f, 0.0f, 0.0f, 1.0f}, 0xfffe0000u},          // 510 keeps its low 8 bits
        {{std::nanf(""), 1.0f, 0.0f, 1.0f}, 0xff00ff00u}, // NaN gives 0
        {{1e30f, -1.0f, 0.0f, 0.0f}, 0x00000100u},        // beyond 64 bits gives 0; -255 wraps to 1
        {{0.999f, 0.5f, 0.25f, 0.1f}, 0x19fe7f3fu},       // truncated, not rounded
    };
    for (const auto& c_rCase : c_aCases)
        EXPECT_EQ(PackTransitionColor(c_rCase.color), c_rCase.packed) << std::hex << c_rCase.packed;
}

// Both matrices are translated to the eye, the cloud's with its height added, and Update redoes
// this when the eye or the sky-box scale has changed.
TEST_F(SkyTest, PlacementFollowsTheEyeAndTheScale)
{
    m_sky->SetCloudHeight(300.0f);
    CCamera* pCamera = m_cameras.GetCurrentCamera();
    // The eye is at (10, 20, 30), looking along +y. The cloud's z is then 30 + 300 = 330.
    pCamera->SetViewParams({10, 20, 30}, {10, 120, 30}, {0, 0, 1});
    m_sky->Update();
    EXPECT_EQ(m_sky->GetWorldMatrix()._41, 10.0f);
    EXPECT_EQ(m_sky->GetCloudWorldMatrix()._43, 330.0f);

    // Still eye: a new cloud scale or height does not move anything until the eye or the sky-box scale changes.
    m_sky->SetCloudScale({5.0f, 6.0f});
    m_sky->SetCloudHeight(500.0f);
    m_sky->Update();
    // After the setters the cloud matrix has the new scale but no translation, and an Update with
    // a still eye does not put it back: z reads 0, not 30 + 500 = 530.
    EXPECT_EQ(m_sky->GetCloudWorldMatrix()._43, 0.0f);
    EXPECT_EQ(m_sky->GetCloudWorldMatrix()._11, 5.0f);
    // Setting this scale clears the translation at once but also marks the placement as stale, so
    // the next Update places both matrices and picks up the cloud height of 500 set above.
    m_sky->SetSkyBoxScale({100.0f, 100.0f, 50.0f});
    EXPECT_EQ(m_sky->GetWorldMatrix()._41, 0.0f);
    m_sky->Update();
    EXPECT_EQ(m_sky->GetWorldMatrix()._41, 10.0f);
    EXPECT_EQ(m_sky->GetWorldMatrix()._33, 50.0f);
    EXPECT_EQ(m_sky->GetCloudWorldMatrix()._43, 530.0f);
    // Moves the eye by 1 along x; a change of the eye alone is enough to place sky and cloud
    // again.
    pCamera->SetViewParams({11, 20, 30}, {11, 120, 30}, {0, 0, 1});
    m_sky->Update();
    EXPECT_EQ(m_sky->GetWorldMatrix()._41, 11.0f);
    EXPECT_EQ(m_sky->GetCloudWorldMatrix()._41, 11.0f);
}

// Starts each test with the quads of texture mode already built, so that a test has just the
// pictures left to set.
class SkyTextureTest : public SkyTest
{
protected:
    void SetUp() override
    {
        // Must come first, since it creates m_sky.
        SkyTest::SetUp();
        m_sky->SetRenderMode(CSkyObject::SKY_RENDER_MODE_TEXTURE);
        m_sky->Refresh();
    }
    // Names the faces' files (nullptr leaves a face unset) and counts the faces drawn.
    size_t DrawnFaces(const std::array<const char*, 6>& c_rNames)
    {
        // The position in the array is the face number handed to SetFaceTexture.
        for (int i = 0; i < 6; ++i)
            if (c_rNames[size_t(i)])
                m_sky->SetFaceTexture(c_rNames[size_t(i)], i);
        // Cleared after the pictures are set, so the count covers this Render alone.
        Recorder().Clear();
        m_sky->Render();
        return Draws().size();
    }
};

// Faces are drawn in the order of their numbers, and the first one without a picture ends the
// drawing. A missing last picture costs one face; a missing first one costs all six.
TEST_F(SkyTextureTest, DrawingStopsAtTheFirstFaceWithoutAPicture)
{
    for (const char* c_szName : {"f.tga", "b.tga", "l.tga", "r.tga", "t.tga"})
        Picture(c_szName);
    // The bottom's file does not exist: only the bottom is dropped.
    EXPECT_EQ(DrawnFaces({"f.tga", "b.tga", "l.tga", "r.tga", "t.tga", "missing.tga"}), 5u);

    // A second sky, so that the pictures set on m_sky above play no part.
    CSkyBox sky;
    sky.SetRenderMode(CSkyObject::SKY_RENDER_MODE_TEXTURE);
    sky.Refresh();
    sky.SetFaceTexture("b.tga", ENV_SKYBOX_FACE_BACK);
    sky.SetFaceTexture("b.tga", 6); // ignored
    Recorder().Clear();
    sky.Render(); // the front has no picture: nothing at all
    EXPECT_EQ(Draws().size(), 0u);
}

// The sky keeps its pictures by file name, so several faces can use one entry.
TEST_F(SkyTextureTest, TwoFacesMayShareAPicture)
{
    Picture("one.tga");
    EXPECT_EQ(DrawnFaces({"one.tga", "one.tga", "one.tga", "one.tga", "one.tga", "one.tga"}), 6u);
    EXPECT_EQ(m_sky->GetFace(ENV_SKYBOX_FACE_BOTTOM).m_strTextureFileName, "one.tga");
    // Six faces use the picture, yet the resource counts one reference, because the sky holds it
    // once for the name.
    EXPECT_EQ(m_manager->GetResourcePointer("one.tga")->GetReferenceCount(), 1);

    // Once destroyed, the table loads its pictures again.
    m_sky->Destroy();
    EXPECT_FALSE(m_sky->HasTexture("one.tga"));
    // Destroy emptied the table, so naming the file again has to load it anew.
    m_sky->SetFaceTexture("one.tga", 0);
    EXPECT_TRUE(m_sky->HasTexture("one.tga"));
}

// Checks the scroll offsets frame by frame, and that RenderCloud puts back the device states it
// changes.
TEST_F(SkyTest, CloudScrollsWrapsAndRestoresItsStates)
{
    Picture("cloud.tga");
    // The cloud's quad is built by Refresh together with the bands; with levels of 0 there would
    // be nothing to draw.
    Gradient(1, 1);
    m_sky->SetCloudTexture("cloud.tga");
    m_sky->SetCloudTextureScale({4.0f, 3.0f});
    // Texture units a second, so each step of 1000 ms adds 0.5 to u and 0.25 to v.
    m_sky->SetCloudScrollSpeed({0.5f, 0.25f});

    D3DXMATRIX matProjection, matTexture;
    // These four values are read before the first cloud draw and compared after the last one.
    STATEMANAGER.GetTransform(D3DTS_PROJECTION, &matProjection);
    STATEMANAGER.GetTransform(D3DTS_TEXTURE0, &matTexture);
    const DWORD c_dwDestBlend = STATEMANAGER.GetRenderState(D3DRS_DESTBLEND);
    const DWORD c_dwFlags = STATEMANAGER.GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS);

    // Each frame draws the offsets of the step before it; 1.0 wraps to 0.
    const float c_afDrawnU[] = {0.0f, 0.0f, 0.5f, 0.0f};
    // The offset after each frame. Frame 0 sees no time pass; frame 1 draws 0 and moves on to 0.5;
    // frame 2 draws 0.5 and reaches 1.0, which wraps to 0; frame 3 draws that 0 and ends at 0.5.
    const float c_afNextU[] = {0.0f, 0.5f, 0.0f, 0.5f};
    for (int i = 0; i < 4; ++i)
    {
        Recorder().Clear();
        m_sky->RenderCloud();
        EXPECT_EQ(Draws().size(), 1u);
        EXPECT_FLOAT_EQ(m_sky->GetCloudTextureMatrix()._31, c_afDrawnU[i]) << i;
        EXPECT_FLOAT_EQ(m_sky->GetCloudScrollPosition().x, c_afNextU[i]) << i;
        // Time moves after the draw, which is why the first frame does not scroll.
        m_timer.Adjust(1000);
    }
    // Four frames hold three steps of time: 3 x 0.25 = 0.75, short of the wrap.
    EXPECT_FLOAT_EQ(m_sky->GetCloudScrollPosition().y, 0.75f);
    EXPECT_EQ(m_sky->GetCloudTextureMatrix()._11, 4.0f);
    EXPECT_EQ(m_sky->GetCloudTextureMatrix()._22, 3.0f);

    D3DXMATRIX matAfter;
    STATEMANAGER.GetTransform(D3DTS_PROJECTION, &matAfter);
    // A comparison byte by byte: the matrix must come back unchanged, not merely close.
    EXPECT_EQ(std::memcmp(&matAfter, &matProjection, sizeof(matAfter)), 0);
    STATEMANAGER.GetTransform(D3DTS_TEXTURE0, &matAfter);
    EXPECT_EQ(std::memcmp(&matAfter, &matTexture, sizeof(matAfter)), 0);
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_DESTBLEND), c_dwDestBlend);
    EXPECT_EQ(STATEMANAGER.GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), c_dwFlags);
}

TEST_F(SkyTest, CloudDrawsWithItsOwnProjectionAndTextureTransform)
{
    Picture("cloud.tga");
    Gradient(1, 1);
    m_sky->SetCloudTexture("cloud.tga");
    m_sky->SetCloudScale({200.0f, 100.0f});
    ASSERT_TRUE(STATEMANAGER.BeginScene());
    Recorder().Clear();
    m_sky->RenderCloud();
    STATEMANAGER.EndScene();

    D3DXMATRIX matExpected;
    // 45 degrees of view with planes at 50 and 999999. The match below is bitwise, so 1.33333f
    // must stay as written; 4.0f / 3.0f is another float.
    D3DXMatrixPerspectiveFovRH(&matExpected, D3DX_PI / 4.0f, 1.33333f, 50.0f, 999999.0f);
    bool bProjection = false, bWorld = false;
    for (const auto* c_pCall : Recorder().Find("SetTransform"))
    {
        const D3DXMATRIX m = c_pCall->DataAs<D3DXMATRIX>();
        // Stops looking after the first match, because the former projection is set again once the
        // cloud is drawn and would otherwise overwrite the result.
        if (c_pCall->Arg(0) == D3DTS_PROJECTION && !bProjection)
            bProjection = std::memcmp(&m, &matExpected, sizeof(m)) == 0;
        if (c_pCall->Arg(0) == D3DTS_WORLD)
            bWorld |= m._11 == 200.0f && m._22 == 100.0f;
    }
    EXPECT_TRUE(bProjection);
    EXPECT_TRUE(bWorld);
    // Read after RenderCloud has returned, so this operation stays set, unlike the states compared
    // in the test above.
    EXPECT_EQ(STATEMANAGER.GetTextureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATEINVALPHA_ADDCOLOR));
}
} // namespace
