// Drawing an actor: the states each render mode draws the model with, the diffuse tint, the add colour, the
// shadow-map chain, the debug lines, the building test the map asks, the weapon trails and the fly targets.
#include "actors/actor/ActorInstance.h"
#include "actors/motion/RaceMotionData.h"
#include "actors/trace/WeaponTrace.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"
#include "tests/actors/ActorScriptFixture.h"
#include "tests/models/LODFixture.h"
#include "world/map/ActorBuildingTest.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace modeltest;
using platform::d3d::SD3DCall;

// Reaches what the owner and the other parts of the actor fill in.
struct ActorProbe : CActorInstance
{
    using CActorInstance::m_dwMtrlColor;
    using CActorInstance::m_dwRenderMode;
    using CActorInstance::m_pkCurRaceMotionData;
    using CActorInstance::m_WeaponTraceVector;
};

// A render or texture-stage state: the call that sets it and the arguments that name it.
struct SStateKey
{
    // A key holds one number for a render state and two, stage then type, for a texture-stage
    // state. The value being set is the argument right after the key, so its index equals
    // key.size().
    const char* szCall;
    std::vector<DWORD> key;
};

SStateKey RS(D3DRENDERSTATETYPE eType)
{
    return {"SetRenderState", {DWORD(eType)}};
}

SStateKey TSS(DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType)
{
    return {"SetTextureStageState", {dwStage, DWORD(eType)}};
}

DWORD CurrentValue(const SStateKey& c_rKey)
{
    // The key's length alone tells the two kinds of state apart, so a key must have one or two
    // entries.
    if (c_rKey.key.size() == 1)
        return STATEMANAGER.GetRenderState(D3DRENDERSTATETYPE(c_rKey.key[0]));
    return STATEMANAGER.GetTextureStageState(c_rKey.key[0], D3DTEXTURESTAGESTATETYPE(c_rKey.key[1]));
}

bool Names(const SD3DCall& c_rCall, const SStateKey& c_rKey)
{
    if (c_rCall.Name() != c_rKey.szCall)
        return false;
    // Compares just the leading arguments that name the state. The value after them is left out,
    // so a call matches whatever it sets.
    for (size_t i = 0; i < c_rKey.key.size(); ++i)
        if (c_rCall.Arg(UINT(i)) != c_rKey.key[i])
            return false;
    return true;
}

// What one render of the actor did.
struct SRender
{
    // Counts DrawIndexedPrimitive calls. The debug lines go through DrawPrimitive and are not
    // included.
    size_t draws = 0;
    // The states as the first model draw saw them (order of the keys asked for).
    std::vector<DWORD> atDraw;
    // The material the first draw saw and the one left behind.
    D3DMATERIAL8 drawMaterial{};
    // Stays all zero when the render sets no material, whereas drawMaterial then holds what the
    // state manager had before the render.
    D3DMATERIAL8 lastMaterial{};
};

class ActorRenderTest : public LODFixture
{
protected:
    void SetUp() override
    {
        LODFixture::SetUp();
        m_cameras = std::make_unique<CCameraManager>();
        m_pBody = LoadThing("character/body.gr2", Figure({6}));
        m_pSword = LoadThing("character/sword.gr2", Weapon());
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // both models without checking them again.
        ASSERT_TRUE(m_pBody && m_pSword);
    }
    void TearDown() override
    {
        // The switch is static and outlives the actor, so a test that turned it on would otherwise
        // add lines to the draws of later tests.
        CActorInstance::ShowDirectionLine(false);
        CWeaponTrace::DestroySystem();
        m_cameras.reset();
        LODFixture::TearDown();
    }

    // One posed body part at the place.
    void Build(CActorInstance& rActor, const D3DXVECTOR3& c_rv3Position = {0, 0, 0})
    {
        // The order matters: slots are reserved before they are filled, the model is registered
        // before an instance of it is chosen, and the position is set before Transform and Deform
        // use it. A failed assert leaves only this helper, and the calling test goes on.
        rActor.ReserveModelThing(1);
        rActor.RegisterModelThing(0, m_pBody);
        rActor.ReserveModelInstance(1);
        ASSERT_TRUE(rActor.SetModelInstance(0, 0, 0));
        rActor.SetPosition(c_rv3Position);
        rActor.CGraphicObjectInstance::Transform();
        rActor.Deform();
    }

    // Replays the recorded calls to learn the states at the first model draw, as the device would
    // have seen them. The result's atDraw has the same order and length as the keys passed in.
    SRender Render(CActorInstance& rActor, const std::vector<SStateKey>& c_rKeys = {})
    {
        SRender result;
        // Starts from the values in force before the render, because a state that OnRender does
        // not set gives no call to find. Such a state keeps this starting value in the result.
        for (const SStateKey& c_rKey : c_rKeys)
            result.atDraw.push_back(CurrentValue(c_rKey));
        STATEMANAGER.GetMaterial(&result.drawMaterial);
        // Drops the calls made while the test prepared its states, so that what follows comes from
        // OnRender alone.
        Recorder().Clear();
        rActor.OnRender();

        bool isDrawn = false;
        for (const SD3DCall& c_rCall : Recorder().Calls())
        {
            if (c_rCall.Name() == "DrawIndexedPrimitive")
            {
                ++result.draws;
                isDrawn = true;
            }
            if (c_rCall.Name() == "SetMaterial")
            {
                result.lastMaterial = c_rCall.DataAs<D3DMATERIAL8>();
                // Later SetMaterial calls before the first draw overwrite earlier ones. After that
                // draw just lastMaterial moves on, which shows what the render leaves behind.
                if (!isDrawn)
                    result.drawMaterial = result.lastMaterial;
            }
            // The scan of states stops at the first draw, so values put back afterwards do not
            // hide what the model was drawn with. If a state is set twice before the draw, the
            // later value wins.
            for (size_t i = 0; i < c_rKeys.size() && !isDrawn; ++i)
                if (Names(c_rCall, c_rKeys[i]))
                    result.atDraw[i] = c_rCall.Arg(UINT(c_rKeys[i].key.size()));
        }
        return result;
    }

    std::unique_ptr<CCameraManager> m_cameras;
    CGraphicThing* m_pBody = nullptr;
    CGraphicThing* m_pSword = nullptr;
};

void ExpectDiffuse(const D3DMATERIAL8& c_rMaterial, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c_rMaterial.Diffuse.r, r);
    EXPECT_FLOAT_EQ(c_rMaterial.Diffuse.g, g);
    EXPECT_FLOAT_EQ(c_rMaterial.Diffuse.b, b);
    EXPECT_FLOAT_EQ(c_rMaterial.Diffuse.a, a);
}
} // namespace

TEST_F(ActorRenderTest, EachRenderModeDrawsWithItsStatesAndPutsThemBack)
{
    // The checks below read atDraw by position in this list: 0 blending, 1 culling, 2 texture
    // factor, 3 and 4 the stage 0 alpha operation and argument, 5 and 6 the stage 1 colour
    // operation and argument. Reordering the keys means renumbering those checks.
    const std::vector<SStateKey> keys = {RS(D3DRS_ALPHABLENDENABLE), RS(D3DRS_CULLMODE),       RS(D3DRS_TEXTUREFACTOR),
                                         TSS(0, D3DTSS_ALPHAOP),     TSS(0, D3DTSS_ALPHAARG2), TSS(1, D3DTSS_COLOROP),
                                         TSS(1, D3DTSS_COLORARG2)};
    struct SCase
    {
        const char* szName;
        DWORD dwMode;
        float fAlpha;
        bool isDrawn;
        DWORD dwBlend, dwFactor, dwAlphaOp, dwStage1Op;
    };
    // An easily recognised value: modes that have no use for the texture factor must leave it as
    // it is.
    const DWORD c_dwFactor = 0x12345678; // left by an earlier draw
    // Expected factors are ARGB bytes. Alpha 0.5 gives 127.5, rounded to 0x80, over white. The add
    // colour 0.2, 0.4, 0.6 gives 51, 102 and 153, which is 0x336699, with alpha FF although 0 was
    // passed. The normal row must stay ahead of the full-alpha row, which is compared with it. The
    // zeros in undrawn rows are not read.
    const SCase cases[] = {
        {"normal", 0, 0.0f, true, FALSE, c_dwFactor, D3DTOP_MODULATE, D3DTOP_DISABLE},
        {"fading at full alpha", 1, 1.0f, true, FALSE, c_dwFactor, D3DTOP_MODULATE, D3DTOP_DISABLE},
        {"fading", 1, 0.5f, true, TRUE, 0x80FFFFFF, D3DTOP_SELECTARG2, D3DTOP_DISABLE},
        {"fading to nothing", 1, 0.0f, false, 0, 0, 0, 0},
        {"fading below nothing", 1, -0.5f, false, 0, 0, 0, 0},
        {"add colour", 2, 0.0f, true, FALSE, 0xFF336699, D3DTOP_MODULATE, D3DTOP_ADD},
        {"modulate colour", 3, 0.0f, true, FALSE, 0xFF336699, D3DTOP_MODULATE, D3DTOP_MODULATE},
        {"unknown mode", 7, 1.0f, false, 0, 0, 0, 0}, // as a corrupted caller could leave it
    };

    ActorProbe actor;
    Build(actor);
    actor.SetAddColor(D3DXCOLOR(0.2f, 0.4f, 0.6f, 0.0f));
    std::vector<DWORD> normal;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CStateManager& rState = STATEMANAGER;
        // Set again for every row, since an earlier row may have left other values. Culling and
        // the stage 0 alpha operation start at values no drawn row expects, so a render that
        // forgot to set them would fail.
        rState.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        rState.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        rState.SetRenderState(D3DRS_TEXTUREFACTOR, c_dwFactor);
        rState.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        rState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        rState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

        // Written directly instead of through a setter, which also lets the table use a number
        // such as 7 that stands for no known mode.
        actor.m_dwRenderMode = c.dwMode;
        actor.SetAlphaValue(c.fAlpha);

        const SRender render = Render(actor, keys);
        if (!c.isDrawn)
        {
            EXPECT_EQ(render.draws, 0u);
            continue;
        }
        EXPECT_GT(render.draws, 0u);
        EXPECT_EQ(render.atDraw[0], c.dwBlend);
        EXPECT_EQ(render.atDraw[1], DWORD(D3DCULL_NONE));
        EXPECT_EQ(render.atDraw[2], c.dwFactor);
        EXPECT_EQ(render.atDraw[3], c.dwAlphaOp);
        EXPECT_EQ(render.atDraw[5], c.dwStage1Op);
        // The argument states count just where the mode reads the texture factor: stage 1 colour
        // in the add and modulate modes, stage 0 alpha while fading. Elsewhere they are not
        // checked.
        if (c.dwMode >= 2)
            EXPECT_EQ(render.atDraw[6], DWORD(D3DTA_TFACTOR));
        if (c.dwMode == 1 && c.fAlpha < 1.0f)
            EXPECT_EQ(render.atDraw[4], DWORD(D3DTA_TFACTOR));
        if (c.dwMode == 0)
            normal = render.atDraw;
        // Compares the whole list, including the argument states that the checks above leave out
        // for these two modes.
        if (c.dwMode == 1 && c.fAlpha == 1.0f)
            EXPECT_EQ(render.atDraw, normal) << "full alpha draws as the normal mode does";

        // What the render changed for its passes is back; stage 1 is off again.
        EXPECT_EQ(rState.GetRenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
        EXPECT_EQ(rState.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
        EXPECT_EQ(rState.GetRenderState(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
        EXPECT_EQ(rState.GetTextureStageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    }
}

TEST_F(ActorRenderTest, DiffuseColourTintsTheMaterialWhileTheActorDraws)
{
    ActorProbe actor;
    Build(actor);
    // The colour is ARGB: alpha byte 0x80 becomes 128/255 and red FF becomes 1. The second check
    // expects opaque white afterwards, so the tint does not carry over to whatever is drawn next.
    actor.m_dwMtrlColor = 0x80FF0000;
    const SRender render = Render(actor);
    ASSERT_GT(render.draws, 0u);
    ExpectDiffuse(render.drawMaterial, 1.0f, 0.0f, 0.0f, 128.0f / 255.0f);
    ExpectDiffuse(render.lastMaterial, 1.0f, 1.0f, 1.0f, 1.0f);

    // A new colour keeps the alpha byte, and the mount takes it first.
    CActorInstance mount;
    ASSERT_TRUE(actor.SetLinkedInstance(&mount));
    // The AA byte is dropped on both actors. The rider keeps its 80 and ends at 0x8000FF00, while
    // the mount, whose colour was not set before, keeps FF and ends at 0xFF00FF00.
    actor.SetColorRGB(0xAA00FF00);
    EXPECT_EQ(actor.GetDiffuseColor(), 0x8000FF00u);
    EXPECT_EQ(mount.GetDiffuseColor(), 0xFF00FF00u);
}

TEST_F(ActorRenderTest, AddColourIsOpaqueAndModeSettersOutlastAFade)
{
    CActorInstance actor;
    actor.SetAddColor(D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.2f));
    EXPECT_EQ(actor.GetAddColor(), D3DXCOLOR(0.1f, 0.2f, 0.3f, 1.0f));

    // Set during a fade, a mode is where the fade returns to.
    actor.SetAlphaValue(0.0f);
    // The fade starts at local time 0 and lasts one second. At 0.5 it is still running and the
    // mode is blending; at 2.0 it is over and the add mode chosen meanwhile takes effect.
    actor.BlendAlphaValue(1.0f, 1.0f);
    actor.SetAddRenderMode();
    actor.SetLocalTime(0.5f);
    actor.OnUpdate();
    EXPECT_EQ(actor.GetRenderMode(), DWORD(CActorInstance::RENDER_MODE_BLEND));
    actor.SetLocalTime(2.0f);
    actor.OnUpdate();
    EXPECT_EQ(actor.GetRenderMode(), DWORD(CActorInstance::RENDER_MODE_ADD));

    // This fade starts at local time 2, so it is over by 4. Restoring during the fade cancels the
    // modulate mode chosen just before, and the actor ends in the normal mode.
    actor.BlendAlphaValue(1.0f, 1.0f);
    actor.SetModulateRenderMode();
    actor.RestoreRenderMode();
    actor.SetLocalTime(4.0f);
    actor.OnUpdate();
    EXPECT_EQ(actor.GetRenderMode(), DWORD(CActorInstance::RENDER_MODE_NORMAL));
}

TEST_F(ActorRenderTest, ShadowMapStopsAtTheFirstActorFadedBelowHalf)
{
    // Three actors in a chain, each linked to the next. Their x positions differ so that a
    // recorded world matrix tells which one was drawn.
    CActorInstance rider, mount, carrier;
    Build(rider, {100, 0, 0});
    Build(mount, {200, 0, 0});
    Build(carrier, {300, 0, 0});
    ASSERT_TRUE(rider.SetLinkedInstance(&mount));
    ASSERT_TRUE(mount.SetLinkedInstance(&carrier));

    // Which actors drew a shadow, told apart by the place their meshes are drawn at (sent within a scene).
    const auto shadows = [&]
    {
        Recorder().Clear();
        EXPECT_TRUE(STATEMANAGER.BeginScene());
        rider.RenderToShadowMap();
        STATEMANAGER.EndScene();
        std::vector<int> drawn;
        int iPlace = -1;
        for (const SD3DCall& c_rCall : Recorder().Calls())
        {
            // _41 is the x translation of the world matrix, so the latest one set before a draw
            // names the actor: 100 is the rider, 200 the mount, 300 the carrier. Several draws in
            // a row at one place count as one entry.
            if (c_rCall.Name() == "SetTransform" && c_rCall.Arg(0) == DWORD(D3DTS_WORLD))
                iPlace = int(c_rCall.DataAs<D3DXMATRIX>()._41);
            if (c_rCall.Name() == "DrawIndexedPrimitive" && (drawn.empty() || drawn.back() != iPlace))
                drawn.push_back(iPlace);
        }
        return drawn;
    };
    EXPECT_EQ(shadows(), (std::vector<int>{100, 200, 300}));

    struct SCase
    {
        float fRiderAlpha, fMountAlpha;
        std::vector<int> drawn;
    };
    // In the first case 0.49 stops the chain at the rider, so even the opaque mount casts nothing.
    // In the second 0.5 is just enough for the rider, but the mount at 0.3 stops it, and the
    // carrier behind it is left out although it is not faded.
    for (const SCase& c : {SCase{0.49f, 1.0f, {}}, SCase{0.5f, 0.3f, {100}}, SCase{1.0f, 0.0f, {100}}})
    {
        rider.SetBlendRenderMode();
        rider.SetAlphaValue(c.fRiderAlpha);
        mount.SetBlendRenderMode();
        mount.SetAlphaValue(c.fMountAlpha);
        EXPECT_EQ(shadows(), c.drawn) << c.fRiderAlpha << " " << c.fMountAlpha;
    }

    // Only the blending mode fades: an added colour with alpha 0 still casts.
    rider.SetAddRenderMode();
    rider.SetAlphaValue(0.0f);
    // The mount still has alpha 0 from the last case. Leaving the blending mode is enough to make
    // it cast again and to let the chain reach the carrier.
    mount.RestoreRenderMode();
    EXPECT_EQ(shadows(), (std::vector<int>{100, 200, 300}));
}

TEST_F(ActorRenderTest, DirectionLinesShowWhereTheActorAdvancesAndFaces)
{
    CActorInstance actor;
    Build(actor);
    actor.SetPixelPosition(D3DXVECTOR3(10.0f, -20.0f, 5.0f)); // world (10, 20, 5)
    actor.SetRotation(0.0f);
    actor.SetAdvancingRotation(90.0f);

    Recorder().Clear();
    actor.OnRender();
    EXPECT_EQ(Recorder().Count("DrawPrimitive"), 0u) << "the switch is off";

    CActorInstance::ShowDirectionLine(true);
    ASSERT_TRUE(CActorInstance::IsShowDirectionLine());
    CStateManager& rState = STATEMANAGER;
    // Both states are switched on first, so the checks at the end can tell whether drawing the
    // lines left them off.
    rState.SetRenderState(D3DRS_ZENABLE, TRUE);
    rState.SetRenderState(D3DRS_LIGHTING, TRUE);
    Recorder().Clear();
    actor.OnRender();
    const auto lines = Recorder().Find("DrawPrimitive");
    ASSERT_EQ(lines.size(), 2u);
    struct SLine
    {
        DWORD dwColor;
        D3DXVECTOR3 v3End;
    };
    // Yellow along the advancing rotation (90: +x), cyan along the rotation (0: -y), both 200 long.
    const SLine expected[] = {{0xFFFFFF00, {210, 20, 5}}, {0xFF00FFFF, {10, -180, 5}}};
    // Each call carries two vertices, the start and then the end. From (10, 20) the first line
    // ends at x = 10 + 200 = 210 and the second at y = 20 - 200 = -180. The advancing line must
    // also be recorded first.
    for (size_t i = 0; i < 2; ++i)
    {
        const SPDTVertex start = lines[i]->DataAs<SPDTVertex>();
        const SPDTVertex end = lines[i]->DataAs<SPDTVertex>(sizeof(SPDTVertex));
        EXPECT_EQ(start.diffuse, expected[i].dwColor);
        EXPECT_NEAR(start.position.x, 10.0f, 1e-3f);
        EXPECT_NEAR(start.position.y, 20.0f, 1e-3f);
        EXPECT_NEAR(end.position.x, expected[i].v3End.x, 1e-3f);
        EXPECT_NEAR(end.position.y, expected[i].v3End.y, 1e-3f);
        EXPECT_NEAR(end.position.z, expected[i].v3End.z, 1e-3f);
    }
    EXPECT_EQ(rState.GetRenderState(D3DRS_ZENABLE), DWORD(TRUE));
    EXPECT_EQ(rState.GetRenderState(D3DRS_LIGHTING), DWORD(TRUE));
}

TEST_F(ActorRenderTest, CollisionDrawingCirclesEachSphereInItsColour)
{
    CActorInstance actor;
    Build(actor);
    Recorder().Clear();
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, TRUE);
    STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    actor.RenderCollisionData();
    // The bounding sphere of a shown actor, in yellow, as a circle of 50 lines.
    const auto lines = Recorder().Find("DrawPrimitive");
    // One draw call per line, so exactly 50 calls also means that a single sphere was drawn.
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[0]->DataAs<SPDTVertex>().diffuse, 0xFFFFFF00u);
    // Hiding the actor does not stop its sphere from being drawn: it changes the colour from
    // yellow to red.
    actor.Hide();
    Recorder().Clear();
    actor.RenderCollisionData();
    EXPECT_EQ(Recorder().Last("DrawPrimitive")->DataAs<SPDTVertex>().diffuse, 0xFFFF0000u);
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ZENABLE), DWORD(TRUE));
}

TEST_F(ActorRenderTest, BuildingActorsAreWhatTheMapAsksAbout)
{
    CActorInstance building, player;
    building.SetActorType(CActorInstance::TYPE_BUILDING);
    EXPECT_TRUE(IActorBuildingTest::IsBuildingActor(&building));
    EXPECT_FALSE(IActorBuildingTest::IsBuildingActor(&player));
    CGraphicThingInstance* pThing = CGraphicThingInstance::New();
    // A plain thing instance that is not an actor may reach the map's question as well, and the
    // answer must be no. It goes back through Delete before the system that made it is destroyed.
    EXPECT_FALSE(IActorBuildingTest::Get()->IsBuilding(pThing));
    CGraphicThingInstance::Delete(pThing);
    CGraphicThingInstance::DestroySystem();
}

TEST_F(ActorRenderTest, DeformHandsTheTrailsTheActorsPlace)
{
    ActorProbe actor;
    actor.ReserveModelThing(2);
    actor.RegisterModelThing(0, m_pBody);
    actor.RegisterModelThing(1, m_pSword);
    actor.ReserveModelInstance(2);
    ASSERT_TRUE(actor.SetModelInstance(0, 0, 0));
    ASSERT_TRUE(actor.SetModelInstance(1, 1, 0));
    // Part 1, the sword, hangs on the bone "hand" of part 0, the body, so the trail's place
    // depends on the body's pose as well as on the actor's position and rotation.
    actor.AttachModelInstance(0, "hand", 1);
    actor.Deform();
    CWeaponTrace* pTrace = CWeaponTrace::New();
    ASSERT_TRUE(pTrace->Create(&actor, 1, nullptr));
    // From here the actor is responsible for the trail, and Destroy empties the list. The test
    // must not use pTrace after that.
    actor.m_WeaponTraceVector.push_back(pTrace);
    pTrace->StartSampling();

    // Standing at (100, 200, 1) turned a quarter: the hand at (0, 5, 10) of the body lies at (95, 200, 11).
    actor.SetPixelPosition(D3DXVECTOR3(100.0f, -200.0f, 1.0f));
    actor.SetRotation(90.0f);
    actor.Deform();
    // Sampling began after the first Deform, so the second one gives the single sample.
    ASSERT_EQ(pTrace->GetBaseSamples().size(), 1u);
    // The quarter turn takes the hand's (0, 5) to (-5, 0). Adding the actor's world place (100,
    // 200, 1), whose y is the pixel y with its sign changed, gives (95, 200, 11).
    const D3DXVECTOR3 base = pTrace->GetBaseSamples().front().v3Position;
    EXPECT_NEAR(base.x, 95.0f, 1e-3f);
    EXPECT_NEAR(base.y, 200.0f, 1e-3f);
    EXPECT_NEAR(base.z, 11.0f, 1e-3f);

    // One sample draws no trail yet; the actor gives its trails back when destroyed.
    Recorder().Clear();
    actor.RenderWeaponTraces();
    EXPECT_EQ(Recorder().Count("DrawPrimitiveUP"), 0u);
    actor.Destroy();
    EXPECT_TRUE(actor.m_WeaponTraceVector.empty());
}

TEST_F(ActorRenderTest, SecondFlyTargetWaitsBehindTheCurrentOne)
{
    CActorInstance shooter;
    // With no target yet, the first one added becomes current at once. The second finds that place
    // taken and waits, so the pending count is 1 and not 2.
    shooter.AddFlyTarget(CFlyTarget(D3DXVECTOR3(1, 2, 3)));
    shooter.AddFlyTarget(CFlyTarget(D3DXVECTOR3(4, 5, 6)));
    EXPECT_TRUE(shooter.GetFlyTarget().IsPosition());
    EXPECT_EQ(shooter.GetPendingFlyTargetCount(), 1u);
    CFlyTarget current = shooter.GetFlyTarget();
    EXPECT_EQ(current.GetFlyTargetPosition(), D3DXVECTOR3(1, 2, 3));
    EXPECT_FALSE(shooter.IsFlyTargetObject());

    // Setting replaces only the current one.
    auto pVictim = std::make_unique<CActorInstance>();
    Build(*pVictim, {100, 0, 0}); // straight along +x
    // The target now refers to the victim actor itself, and the waiting position from before stays
    // in the queue.
    shooter.SetFlyTarget(CFlyTarget(pVictim.get()));
    EXPECT_TRUE(shooter.IsFlyTargetObject());
    EXPECT_EQ(shooter.GetPendingFlyTargetCount(), 1u);
    // The shooter was never moved from the origin and the victim stands at x = 100. A rotation of
    // 0 faces -y and 90 faces +x, so the expected angle is 90.
    shooter.LookAtFlyTarget();
    EXPECT_FLOAT_EQ(shooter.GetTargetRotation(), 90.0f);

    // A victim that goes away leaves a point to aim at.
    pVictim.reset();
    EXPECT_FALSE(shooter.IsFlyTargetObject());
    EXPECT_TRUE(shooter.GetFlyTarget().IsValidTarget());
    // Clears the 90 left by the earlier look, so that a turn towards the remembered point would
    // show up as a changed target rotation.
    shooter.SetRotation(0.0f);
    shooter.LookAtFlyTarget();
    EXPECT_EQ(shooter.GetTargetRotation(), 0.0f) << "only an object target is looked at";

    shooter.ClearFlyTarget();
    EXPECT_FALSE(shooter.GetFlyTarget().IsValidTarget());
    EXPECT_FALSE(shooter.GetBackupFlyTarget().IsValidTarget());
    EXPECT_EQ(shooter.GetPendingFlyTargetCount(), 0u);
    // After the clear there is no current target, so an added one takes that place directly and
    // the queue stays empty.
    shooter.AddFlyTarget(CFlyTarget(D3DXVECTOR3(7, 8, 9)));
    EXPECT_TRUE(shooter.GetFlyTarget().IsValidTarget());
    EXPECT_EQ(shooter.GetPendingFlyTargetCount(), 0u);
}

class MotionTargetEventTest : public ActorScriptFixture
{
protected:
    void TearDown() override { CRaceMotionData::DestroySystem(); }

    // Motion data whose single event is of the type.
    CRaceMotionData* MotionWithEvent(int iType)
    {
        // The type is part of the file name, so the scripts for different event types do not
        // overwrite each other.
        const std::string name = "event" + std::to_string(iType) + ".tsa";
        WriteText(name, "MotionFileName \"m.gr2\"\nMotionDuration 1\nGroup MotionEventData\n{\nMotionEventDataCount 1\n"
                        "Group Event00\n{\nMotionEventType " +
                            std::to_string(iType) + "\nStartingTime 0\n}\n}\n");
        CRaceMotionData* pData = CRaceMotionData::New();
        // EXPECT is used because a fatal assert cannot return from a function that has a result.
        // The caller owns the data and must hand it to CRaceMotionData::Delete.
        EXPECT_TRUE(pData->LoadMotionData(name.c_str()));
        return pData;
    }
};

TEST_F(MotionTargetEventTest, OnlyFlyWarpAndTargetEffectsAreTargetEvents)
{
    ActorProbe actor;
    // Without motion data the answer is false, the same as for a motion that does have a target
    // event, so false alone does not prove that such an event exists.
    EXPECT_FALSE(actor.IsMotionWithoutTargetEvent()) << "no motion data";
    struct SCase
    {
        int iType;
        bool isWithout;
    };
    for (const SCase& c : {SCase{NMotionEvent::MOTION_EVENT_TYPE_CHARACTER_HIDE, true},
                           SCase{NMotionEvent::MOTION_EVENT_TYPE_WARP, false}})
    {
        CRaceMotionData* pData = MotionWithEvent(c.iType);
        actor.m_pkCurRaceMotionData = pData;
        EXPECT_EQ(actor.IsMotionWithoutTargetEvent(), c.isWithout) << c.iType;
        // The pointer is cleared before the data is deleted, so the actor does not keep pointing
        // at data that is gone, either in the next round or in its destructor.
        actor.m_pkCurRaceMotionData = nullptr;
        CRaceMotionData::Delete(pData);
    }
}
