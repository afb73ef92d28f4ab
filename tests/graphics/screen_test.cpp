/*
 * Checks drawing, cursor picking, projection, device recovery and presenting against a fixture
 * that records device calls and can make chosen ones fail. A test calls the screen, then reads the
 * recorded calls, with Vertices copying out the vertex data, or asks the state cache through
 * STATEMANAGER. The camera, the matrix stack and the drawing colours are reached without an
 * instance and outlive a single call, so a test sets the camera it needs and SetUp fixes the
 * colour. Recorded calls pile up until the recorder is cleared, which has to happen before a
 * second drawing is counted. The last two tests turn scene boxes and points into viewport pixels.
 */
#include "graphics/camera/CameraManager.h"
#include "graphics/screen/SceneThings.h"
#include "graphics/screen/Screen.h"
#include "tests/graphics/DeviceFixture.h"
#include "tests/support/SyserrCapture.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using platform::d3d::SD3DCall;

namespace
{
// Reaches the shared state a test needs to arrange.
struct ScreenProbe : CScreen
{
    static void SetLineDrawingOff(bool isOff) { ms_isLineDrawingOff = isOff; }
    static const D3DXVECTOR3& PickRayDirection() { return ms_vtPickRayDir; }
};

// Fits only draws whose vertices are SPDTVertex; the sphere and cylinder meshes bring their own
// format. DataAs takes an offset in bytes, hence the multiplication.
std::vector<SPDTVertex> Vertices(const SD3DCall& call)
{
    std::vector<SPDTVertex> vertices;
    for (UINT i = 0; i < call.VertexCount(); ++i)
        vertices.push_back(call.DataAs<SPDTVertex>(i * sizeof(SPDTVertex)));
    return vertices;
}

class Screen : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
        // A colour with four different bytes, so that swapped channels or a leftover white would
        // show in the vertices.
        CScreen::SetDiffusePackedColor(0xff102030);
        // Drops the calls made while the device was created, so the counts in the tests start at
        // zero.
        Recorder().Clear();
    }
    void TearDown() override
    {
        // The colour is static and would otherwise carry over into the next test.
        CScreen::SetDiffusePackedColor(0xffffffff);
        DeviceFixture::TearDown();
    }

    // A wrong number of draws is reported here and gives null, so the caller has to check the
    // pointer before reading from it.
    const SD3DCall* OnlyDraw(const char* c_szName = "DrawPrimitive")
    {
        const auto draws = Recorder().Find(c_szName);
        EXPECT_EQ(draws.size(), 1u);
        return draws.size() == 1 ? draws[0] : nullptr;
    }
    // Adds both kinds of draw call, so an expectation of zero covers shapes drawn with indices
    // too.
    size_t Draws() { return Recorder().Count("DrawPrimitive") + Recorder().Count("DrawIndexedPrimitive"); }

    CScreen m_screen;
    CCameraManager m_cameras;
};

TEST_F(Screen, Box2dIsFourLinesWithTheBottomOneReachingPastTheCorner)
{
    m_screen.RenderBox2d(10, 10, 20, 20, 0.5f);
    const SD3DCall* pDraw = OnlyDraw();
    ASSERT_NE(pDraw, nullptr);
    EXPECT_EQ(pDraw->Arg(0), DWORD(D3DPT_LINELIST));
    // For DrawPrimitive argument 2 is the number of primitives. For DrawIndexedPrimitive it is the
    // number of vertices, and the primitives are in argument 4.
    EXPECT_EQ(pDraw->Arg(2), 4u);
    EXPECT_EQ(pDraw->vertexShader, c_dwPDTVertexFVF);
    const auto v = Vertices(*pDraw);
    ASSERT_EQ(v.size(), 8u);
    // Each pair of points is one line: top, left, right, bottom. Direct3D leaves out the last
    // pixel of a line, so the right line stops short of (20, 20); the bottom one runs to x = 21
    // and thereby fills that corner.
    const float expected[8][2] = {{10, 10}, {20, 10}, {10, 10}, {10, 20}, {20, 10}, {20, 20}, {10, 20}, {21, 20}};
    for (size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].position, D3DXVECTOR3(expected[i][0], expected[i][1], 0.5f));
        EXPECT_EQ(v[i].diffuse, 0xff102030u);
        EXPECT_EQ(v[i].texCoord, D3DXVECTOR2(0, 0));
    }
    // The vertex format stays set after drawing, and the cache has to know about it.
    EXPECT_EQ(STATEMANAGER.GetVertexShader(), c_dwPDTVertexFVF);
}

TEST_F(Screen, LineDrawingOffLeavesLinesOutButBarsStillDraw)
{
    ScreenProbe::SetLineDrawingOff(true);
    m_screen.RenderLine2d(0, 0, 5, 5);
    m_screen.RenderLine3d(0, 0, 0, 5, 5, 5);
    m_screen.RenderBox2d(0, 0, 5, 5);
    m_screen.RenderBox3d(0, 0, 0, 5, 5, 5);
    EXPECT_EQ(Draws(), 0u);

    m_screen.RenderBar2d(0, 0, 5, 5);
    const SD3DCall* pDraw = OnlyDraw();
    ASSERT_NE(pDraw, nullptr);
    EXPECT_EQ(pDraw->Arg(0), DWORD(D3DPT_TRIANGLESTRIP));
    // A strip of four vertices makes 4 - 2 = 2 triangles.
    EXPECT_EQ(pDraw->Arg(2), 2u);
    const auto v = Vertices(*pDraw);
    ASSERT_EQ(v.size(), 4u);
    // The strip goes top left, bottom left, top right, bottom right. Without a depth argument z is
    // 0.
    EXPECT_EQ(v[1].position, D3DXVECTOR3(0, 5, 0));
    EXPECT_EQ(v[2].position, D3DXVECTOR3(5, 0, 0));
}

TEST_F(Screen, GradationRunsFromTheTopEdgeToTheBottomAndNeedsAnArea)
{
    // No width in the first call and no height in the second; either one is enough to draw
    // nothing.
    m_screen.RenderGradationBar2d(5, 0, 5, 10, 0xff0000ff, 0xffff0000);
    m_screen.RenderGradationBar2d(0, 5, 10, 5, 0xff0000ff, 0xffff0000);
    EXPECT_EQ(Draws(), 0u);

    m_screen.RenderGradationBar2d(0, 0, 10, 10, 0xff0000ff, 0xffff0000);
    const SD3DCall* pDraw = OnlyDraw();
    ASSERT_NE(pDraw, nullptr);
    const auto v = Vertices(*pDraw);
    ASSERT_EQ(v.size(), 4u);
    // In strip order the even vertices lie on the top edge and the odd ones on the bottom edge, so
    // the two colours alternate.
    EXPECT_EQ(v[0].diffuse, 0xff0000ffu);
    EXPECT_EQ(v[1].diffuse, 0xffff0000u);
    EXPECT_EQ(v[1].position.y, 10.0f);
    EXPECT_EQ(v[2].diffuse, 0xff0000ffu);
    EXPECT_EQ(v[3].diffuse, 0xffff0000u);
}

TEST_F(Screen, FourCornerBarRunsThroughTheFirstThirdSecondAndFourth)
{
    const D3DXVECTOR3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    m_screen.RenderBar3d(corners);
    const SD3DCall* pDraw = OnlyDraw();
    ASSERT_NE(pDraw, nullptr);
    const auto v = Vertices(*pDraw);
    ASSERT_EQ(v.size(), 4u);
    // Swapping the middle two corners covers the same square but reverses the winding of its
    // triangles.
    EXPECT_EQ(v[1].position, corners[2]);
    EXPECT_EQ(v[2].position, corners[1]);
}

TEST_F(Screen, CubeTakesTheWorldFromTheMatrixStack)
{
    ASSERT_TRUE(STATEMANAGER.BeginScene());
    CGraphicBase::PushMatrix();
    CGraphicBase::Translate(5, 6, 7);
    // The corners are given in local space. The offset of 5, 6, 7 must arrive through the world
    // transform and not be added to the vertices.
    m_screen.RenderCube(0, 0, 0, 1, 2, 3);

    D3DXMATRIX world;
    STATEMANAGER.GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world, *CGraphicBase::GetMatrixStack()->GetTop());
    // Direct3D matrices keep the translation in the fourth row, so _42 is the y offset.
    EXPECT_FLOAT_EQ(world._42, 6.0f);
    // The stack is shared, so the pushed matrix is taken off again before anything else draws.
    CGraphicBase::PopMatrix();
    STATEMANAGER.EndScene();

    const SD3DCall* pDraw = OnlyDraw("DrawIndexedPrimitive");
    ASSERT_NE(pDraw, nullptr);
    EXPECT_EQ(pDraw->Arg(0), DWORD(D3DPT_TRIANGLELIST));
    EXPECT_EQ(pDraw->Arg(2), 8u);
    // Six faces of two triangles each make 12, and their 36 indices take two bytes apiece, 72 in
    // all.
    EXPECT_EQ(pDraw->Arg(4), 12u);
    EXPECT_EQ(pDraw->indices.size(), 36u * 2);
    const auto v = Vertices(*pDraw);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0].position, D3DXVECTOR3(0, 0, 0));
    // The corner number works as three bits, for x, y and z from the lowest up. Corner 5 is binary
    // 101, so x and z are at their far ends and y is at its near end: (1, 0, 3).
    EXPECT_EQ(v[5].position, D3DXVECTOR3(1, 0, 3));
    EXPECT_EQ(v[7].position, D3DXVECTOR3(1, 2, 3));

    // Turned about its centre: a half turn about z swaps the x and y extremes.
    Recorder().Clear();
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, D3DX_PI);
    m_screen.RenderCube(0, 0, 0, 1, 2, 3, turn);
    const auto turned = Vertices(*OnlyDraw("DrawIndexedPrimitive"));
    // The centre is (0.5, 1, 1.5), so the corner (0, 0, 0) moves to (1, 2, 0). The turn is applied
    // to the vertices themselves, and the tolerance is needed because D3DX_PI is rounded.
    EXPECT_NEAR(turned[0].position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(turned[0].position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(turned[0].position.z, 0.0f, 1e-5f);
}

TEST_F(Screen, SphereDrawsInTheFillModeAndPutsTheStatesBack)
{
    ASSERT_TRUE(STATEMANAGER.BeginScene());
    STATEMANAGER.SetVertexShader(c_dwPDTVertexFVF);
    D3DXMATRIX before;
    // A world transform other than the identity, so that putting back the old one can be told from
    // a plain reset.
    D3DXMatrixTranslation(&before, 1, 1, 1);
    STATEMANAGER.SetTransform(D3DTS_WORLD, &before);
    // Needed for the front() look-ups below: the first recorded state and transform must be those
    // of RenderSphere and not the ones set up above.
    Recorder().Clear();

    m_screen.RenderSphere(nullptr, 10, 20, 30, 2.0f, D3DFILL_WIREFRAME);

    const SD3DCall* pDraw = OnlyDraw("DrawIndexedPrimitive");
    ASSERT_NE(pDraw, nullptr);
    ID3DXMesh* pSphere = CGraphicBase::GetSphereMesh();
    // The counts and the vertex format are compared with the shared mesh, so the test holds for
    // any subdivision of the sphere.
    EXPECT_EQ(pDraw->Arg(2), pSphere->GetNumVertices());
    EXPECT_EQ(pDraw->Arg(4), pSphere->GetNumFaces());
    EXPECT_EQ(pDraw->vertexShader, pSphere->GetFVF());

    // While drawing: wireframe, the texture factor as colour, and scale then translation as the world.
    const auto fill = Recorder().Find("SetRenderState");
    ASSERT_FALSE(fill.empty());
    // This expects the fill mode to be the very first render state set, so reordering the states
    // in RenderSphere breaks the test.
    EXPECT_EQ(fill.front()->Arg(0), DWORD(D3DRS_FILLMODE));
    EXPECT_EQ(fill.front()->Arg(1), DWORD(D3DFILL_WIREFRAME));
    const D3DXMATRIX drawn = Recorder().Find("SetTransform").front()->DataAs<D3DXMATRIX>();
    // The radius 2 is the scale and 30 is the z position. In the opposite order the position would
    // be scaled as well and _43 would be 60.
    EXPECT_FLOAT_EQ(drawn._11, 2.0f);
    EXPECT_FLOAT_EQ(drawn._43, 30.0f);

    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
    EXPECT_EQ(STATEMANAGER.GetVertexShader(), c_dwPDTVertexFVF);
    // The device is asked as well as the cache, because a D3DX mesh sets its vertex format on the
    // device directly and the two could then disagree.
    DWORD dwDeviceShader = 0;
    CGraphicBase::GetD3DDevice()->GetVertexShader(&dwDeviceShader);
    EXPECT_EQ(dwDeviceShader, c_dwPDTVertexFVF);
    D3DXMATRIX after;
    STATEMANAGER.GetTransform(D3DTS_WORLD, &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(STATEMANAGER.GetTextureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    STATEMANAGER.EndScene();

    // The cylinder is the unit cylinder scaled by the radius alone.
    Recorder().Clear();
    m_screen.RenderCylinder(nullptr, 0, 0, 0, 3.0f, 50.0f, D3DFILL_SOLID);
    EXPECT_EQ(OnlyDraw("DrawIndexedPrimitive")->Arg(4), CGraphicBase::GetCylinderMesh()->GetNumFaces());
}

TEST_F(Screen, CircleFacesTheCameraAndOneSegmentIsALineToItself)
{
    CGraphicBase::SetEyeCamera(0, -100, 0, 0, 0, 0, 0, 0, 1);
    // With one segment the step is a full turn, so the line ends where it began.
    m_screen.RenderCircle3d(1, 2, 3, 10.0f, 1);
    const SD3DCall* pDraw = OnlyDraw();
    ASSERT_NE(pDraw, nullptr);
    const auto v = Vertices(*pDraw);
    ASSERT_EQ(v.size(), 2u);
    // The sum checked below equals the radius only for a point straight beside or above the
    // centre; at 45 degrees it would be about 14.1. The first point of the circle must therefore
    // lie on one of its axes.
    EXPECT_EQ(v[0].position, v[1].position);
    // The camera looks along +y, so the circle lies in the x-z plane around the centre.
    EXPECT_NEAR(std::fabs(v[0].position.x - 1.0f) + std::fabs(v[0].position.z - 3.0f), 10.0f, 1e-3f);
    EXPECT_NEAR(v[0].position.y, 2.0f, 1e-3f);

    Recorder().Clear();
    m_screen.RenderCircle3d(0, 0, 0, 10.0f, 8);
    // Each segment is a draw call of its own.
    EXPECT_EQ(Recorder().Count("DrawPrimitive"), 8u);
    Recorder().Clear();
    // Zero or negative segment counts draw nothing.
    m_screen.RenderCircle3d(0, 0, 0, 10.0f, 0);
    m_screen.RenderCircle3d(0, 0, 0, 10.0f, -3);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(Screen, TexturePresetsGoThroughTheStateCache)
{
    // One row for each preset: the two colour arguments, then the colour and alpha operations
    // expected at stage 0.
    struct
    {
        const char* name;
        void (*apply)();
        DWORD arg1, arg2, colorOp, alphaOp;
    } cases[] = {
        {"default", CScreen::SetDefaultTextureStageStates, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE,
         D3DTOP_MODULATE},
        {"diffuse texture", CScreen::SetDiffuseTextureStageStates, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE,
         D3DTOP_SELECTARG1},
        {"diffuse", CScreen::SetDiffuseOperation, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTOP_DISABLE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts each row from the defaults, so a value left by the previous preset cannot make
        // the next one pass.
        STATEMANAGER.SetDefaultState();
        c.apply();
        EXPECT_EQ(STATEMANAGER.GetTextureStageState(0, D3DTSS_COLORARG1), c.arg1);
        EXPECT_EQ(STATEMANAGER.GetTextureStageState(0, D3DTSS_COLORARG2), c.arg2);
        EXPECT_EQ(STATEMANAGER.GetTextureStageState(0, D3DTSS_COLOROP), c.colorOp);
        EXPECT_EQ(STATEMANAGER.GetTextureStageState(0, D3DTSS_ALPHAOP), c.alphaOp);
        // A disabled stage 1 ends the texture cascade, so stage 0 alone decides the colour and the
        // alpha.
        EXPECT_EQ(STATEMANAGER.GetTextureStageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(STATEMANAGER.GetTextureStageState(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
    }
}

TEST_F(Screen, CursorGroundPointFollowsTheObliquePickingRay)
{
    CGraphicBase::SetPerspective(40.0f, 800.0f / 600.0f, 100.0f, 20000.0f);
    // An oblique view and a cursor away from the centre, so that a mixed-up axis or sign cannot
    // cancel out.
    CGraphicBase::SetEyeCamera(300, -900, 700, 250, -100, 0, 0, 0, 1);
    m_screen.SetCursorPosition(530, 410, 800, 600);

    const CRay& ray = CScreen::GetRay();
    EXPECT_NEAR(ray.GetStartPoint().x, 300.0f, 1e-3f);
    EXPECT_NEAR(ray.GetStartPoint().y, -900.0f, 1e-3f);
    EXPECT_NEAR(ray.GetStartPoint().z, 700.0f, 1e-3f);
    EXPECT_EQ(ray.GetLength(), 51200.0f);
    // The stored pick direction points against the ray, hence the minus sign. Both vectors have
    // unit length after this, so a dot product of 1 means that they point the same way.
    D3DXVECTOR3 v3Expected = -ScreenProbe::PickRayDirection();
    D3DXVec3Normalize(&v3Expected, &v3Expected);
    EXPECT_NEAR(D3DXVec3Dot(&v3Expected, &ray.GetDirection()), 1.0f, 1e-6f);
    // Holds only if the direction has unit length, so this checks the normalising too.
    const D3DXVECTOR3 v3End = ray.GetStartPoint() + ray.GetDirection() * 51200.0f;
    EXPECT_NEAR(ray.GetEndPoint().x, v3End.x, 1e-2f);
    EXPECT_NEAR(ray.GetEndPoint().z, v3End.z, 1e-2f);
    EXPECT_LT(ray.GetDirection().z, 0.0f) << "into the scene, down towards the ground";

    // Where the ray meets z = 0, computed in double precision.
    const D3DXVECTOR3& o = ray.GetStartPoint();
    const D3DXVECTOR3& d = ray.GetDirection();
    const double s = -double(o.z) / d.z;
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(m_screen.GetCursorPosition3d(&x, &y, &z));
    EXPECT_NEAR(x, o.x + d.x * s, 1e-3);
    EXPECT_NEAR(y, o.y + d.y * s, 1e-3);
    // The returned z is not the height at the returned x and y. It is taken where the ray crosses
    // the plane y = 0, which needs its own distance along the ray, while x and y belong to the
    // plane z = 0.
    const double sy = -double(o.y) / d.y;
    EXPECT_NEAR(z, o.z + d.z * sy, 1e-2);
}

TEST_F(Screen, CursorRayWithoutAYComponentFindsNoPoint)
{
    CGraphicBase::SetPerspective(40.0f, 800.0f / 600.0f, 100.0f, 20000.0f);
    // Looking down at 45 degrees along x: the ray through the centre stays in the plane y = 0.
    CGraphicBase::SetEyeCamera(0, 0, 100, 100, 0, 0, 0, 0, 1);
    m_screen.SetCursorPosition(400, 300, 800, 600);
    // Exactly zero is required here. The ray does meet the ground, at x = 100, but the returned z
    // needs a division by the y part of the direction, so the whole query reports failure.
    ASSERT_EQ(CScreen::GetRay().GetDirection().y, 0.0f);
    float x, y, z;
    EXPECT_FALSE(m_screen.GetCursorPosition3d(&x, &y, &z));

    // Looking level: the ray never meets the ground.
    CGraphicBase::SetEyeCamera(0, 0, 100, 0, 100, 100, 0, 0, 1);
    // The opposite case: the direction has a y part but no z part, so the division for the ground
    // point is impossible.
    m_screen.SetCursorPosition(400, 300, 800, 600);
    EXPECT_FALSE(m_screen.GetCursorPosition3d(&x, &y, &z));
}

TEST_F(Screen, ProjectionAndFrustumFollowTheCamera)
{
    CGraphicBase::SetPerspective(40.0f, 800.0f / 600.0f, 100.0f, 20000.0f);
    // Placing the camera this way also takes the world transform that projection uses.
    CGraphicBase::SetPositionCamera(0, 0, 0, 1000.0f, 0.0f, 0.0f);
    float sx, sy, sz;
    // The origin is the point the camera looks at, 1000 units away, so it lands in the middle of
    // the 800 by 600 viewport with a depth strictly between the near and far planes.
    m_screen.ProjectPosition(0, 0, 0, &sx, &sy, &sz);
    EXPECT_NEAR(sx, 400.0f, 1e-3f);
    EXPECT_NEAR(sy, 300.0f, 1e-3f);
    EXPECT_GT(sz, 0.0f);
    EXPECT_LT(sz, 1.0f);

    // Has to follow the camera set-up, because the frustum is built from the camera as it stands
    // at this call.
    m_screen.BuildViewFrustum();
    const Frustum& frustum = CScreen::GetFrustum();
    // The eye is at y = -1000 and the near plane at y = -900. A sphere at the origin is well
    // inside, one at -2000 is behind the eye, and one of radius 10 at -900 straddles the near
    // plane.
    EXPECT_EQ(frustum.ViewVolumeTest({0, 0, 0}, 10.0f), VS_INSIDE);
    EXPECT_EQ(frustum.ViewVolumeTest({0, -2000, 0}, 10.0f), VS_OUTSIDE);
    EXPECT_EQ(frustum.ViewVolumeTest({0, -900, 0}, 10.0f), VS_PARTIAL);
}

TEST_F(Screen, LostDeviceRecoversWithOneResetAndTheDefaultStates)
{
    // Scripts three answers in order: IsLostDevice uses up the first "lost", the first
    // RestoreDevice the second, and the next RestoreDevice hears that a reset is possible. After
    // that the device answers normally.
    Faults().Inject("TestCooperativeLevel", D3DERR_DEVICELOST, 2);
    Faults().Inject("TestCooperativeLevel", D3DERR_DEVICENOTRESET, 1);
    // Differs from the default, so finding solid fill afterwards proves that the defaults were set
    // again.
    STATEMANAGER.SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);

    EXPECT_TRUE(m_screen.IsLostDevice());
    EXPECT_FALSE(m_screen.RestoreDevice());
    EXPECT_EQ(Recorder().Count("Reset"), 0u);
    EXPECT_TRUE(m_screen.RestoreDevice());
    EXPECT_EQ(Recorder().Count("Reset"), 1u);
    // The back buffer takes its format from the desktop.
    EXPECT_EQ(Recorder().Last("Reset")->DataAs<D3DPRESENT_PARAMETERS>().BackBufferFormat, Adapter().desktop.Format);
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
    EXPECT_EQ(DeviceMaxAnisotropy(), 4u);
    // The default states reach the device after the reset.
    const auto& calls = Recorder().Calls();
    // Finds the place of the reset in the call list; the search relies on one having been
    // recorded.
    size_t reset = 0;
    while (calls[reset].Name() != "Reset")
        ++reset;
    size_t statesAfter = 0;
    // The comparison adds 1 for each SetRenderState from the reset onwards. The cache alone could
    // look right while the freshly reset device had received nothing.
    for (size_t i = reset; i < calls.size(); ++i)
        statesAfter += calls[i].Name() == "SetRenderState";
    EXPECT_GT(statesAfter, 50u);

    EXPECT_FALSE(m_screen.IsLostDevice());
    // A healthy device counts as restored without another reset.
    EXPECT_TRUE(m_screen.RestoreDevice());
    EXPECT_EQ(Recorder().Count("Reset"), 1u);
}

TEST_F(Screen, RecoveryFailsWhileTheDeviceCannotBeReset)
{
    // A count of -1 keeps the fault in force, so each RestoreDevice below finds a device waiting
    // for its reset.
    Faults().Inject("TestCooperativeLevel", D3DERR_DEVICENOTRESET, -1);
    Faults().Inject("Reset", D3DERR_INVALIDCALL, 1);
    EXPECT_FALSE(m_screen.RestoreDevice());
    // Without a display mode the attempt ends before Reset is called, which is why the count stays
    // at 1.
    Adapter().bDisplayModeFails = true;
    EXPECT_FALSE(m_screen.RestoreDevice());
    EXPECT_EQ(Recorder().Count("Reset"), 1u);
    Adapter().bDisplayModeFails = false;
    EXPECT_TRUE(m_screen.RestoreDevice());
    // The refused reset and the successful one.
    EXPECT_EQ(Recorder().Count("Reset"), 2u);
}

TEST_F(Screen, PresentingALostFrameStartsRecovery)
{
    Faults().Inject("Present", D3DERR_DEVICELOST, 1);
    Faults().Inject("TestCooperativeLevel", D3DERR_DEVICENOTRESET, 1);
    // The refused Present leads straight into the recovery, but the frame itself is not presented
    // again.
    m_screen.Show();
    EXPECT_EQ(Recorder().Count("Present"), 1u);
    EXPECT_EQ(Recorder().Count("Reset"), 1u);
}

TEST_F(Screen, WebPageModePresentsAroundTheKeptRectangle)
{
    m_device.EnableWebBrowserMode(RECT{100, 50, 300, 250});
    // Only the calls made by Show are of interest, not those from switching the mode on.
    Recorder().Clear();
    m_screen.Show();
    const auto presents = Recorder().Find("Present");
    ASSERT_EQ(presents.size(), 4u);
    // Above, below, left and right of the kept rectangle. The first two take the full width and
    // the others only y from 50 to 250, so the strips cover the rest without overlapping.
    const RECT expected[4] = {{0, 0, 800, 50}, {0, 250, 800, 600}, {0, 50, 100, 250}, {300, 50, 800, 250}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // The recorded data holds the source rectangle followed by the destination. They have to
        // be equal, so the picture is neither moved nor stretched.
        const RECT source = presents[i]->DataAs<RECT>(0), dest = presents[i]->DataAs<RECT>(sizeof(RECT));
        for (const RECT& r : {source, dest})
        {
            EXPECT_EQ(r.left, expected[i].left);
            EXPECT_EQ(r.top, expected[i].top);
            EXPECT_EQ(r.right, expected[i].right);
            EXPECT_EQ(r.bottom, expected[i].bottom);
        }
    }
    m_device.DisableWebBrowserMode();
}

TEST_F(Screen, FrameBracketClearsAndReportsARefusedScene)
{
    CScreen::SetClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    m_screen.Clear();
    m_screen.ClearDepthBuffer();
    const auto clears = Recorder().Find("Clear");
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0]->Arg(1), D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    // The colour is given as red, green, blue, alpha but packed with alpha on top, so opaque red
    // becomes 0xffff0000.
    EXPECT_EQ(clears[0]->Arg(2), 0xffff0000u);
    EXPECT_EQ(clears[0]->FloatArg(3), 1.0f);
    EXPECT_EQ(clears[1]->Arg(1), D3DCLEAR_ZBUFFER);
    // The clear colour is static, so it is set back to zero for whatever draws next.
    CScreen::SetClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    // A count other than zero, to show that Begin starts it afresh.
    CGraphicBase::AddRenderedFaceCount(7);
    ASSERT_TRUE(m_screen.Begin());
    EXPECT_EQ(CGraphicBase::GetRenderedFaceCount(), 0u);
    m_screen.End();

    testsupport::SyserrCapture syserr;
    // The refusal is reported in the log file, so it must be open before Begin fails.
    OpenLogFile(true);
    Faults().Inject("BeginScene", D3DERR_INVALIDCALL, 1);
    EXPECT_FALSE(m_screen.Begin());
    m_screen.End();
    EXPECT_NE(testsupport::ReadFile("log.txt").find("BeginScene FAILED"), std::string::npos);
}
} // namespace

// The picture checks' boxes: a box in front of the eye (which looks along +y at the origin from 1000 units away) comes
// out round the middle of the viewport, cut to it; one reaching behind the eye or past the far plane, or whose middle
// misses the viewport, is left out.
TEST_F(Screen, SceneBoxesAreProjectedAndCutToTheViewport)
{
    CGraphicBase::SetPerspective(40.0f, 800.0f / 600.0f, 100.0f, 20000.0f);
    CGraphicBase::SetPositionCamera(0, 0, 0, 1000.0f, 0.0f, 0.0f);

    SSceneThing kNear, kFar, kMoved;
    ASSERT_TRUE(ProjectSceneBox({-50, -50, -50}, {50, 50, 50}, &kNear));
    EXPECT_LT(kNear.fLeft, 400.0f);
    EXPECT_GT(kNear.fRight, 400.0f);
    EXPECT_LT(kNear.fTop, 300.0f);
    EXPECT_GT(kNear.fBottom, 300.0f);
    // The box is centred on the line of sight, so its edges lie equally far from the middle
    // column.
    EXPECT_NEAR(kNear.fRight - 400.0f, 400.0f - kNear.fLeft, 0.5f);
    // The front face is 950 units from the eye for the near box and 2950 for this one, so this one
    // comes out about three times smaller.
    ASSERT_TRUE(ProjectSceneBox({-50, 1950, -50}, {50, 2050, 50}, &kFar));
    EXPECT_LT(kFar.fRight - kFar.fLeft, kNear.fRight - kNear.fLeft) << "farther, smaller";
    EXPECT_GT(kNear.fDepth, 0.0f);
    EXPECT_LT(kNear.fDepth, kFar.fDepth);
    EXPECT_LT(kFar.fDepth, 1.0f);
    // A model's box placed by its world matrix.
    D3DXMATRIX matMoved;
    D3DXMatrixTranslation(&matMoved, 0, 2000, 0);
    // Moving the box by 2000 along y gives the same corners as writing them out from 1950 to 2050,
    // so both must project alike.
    ASSERT_TRUE(ProjectSceneBox({-50, -50, -50}, {50, 50, 50}, &kMoved, &matMoved));
    EXPECT_FLOAT_EQ(kMoved.fLeft, kFar.fLeft);
    EXPECT_FLOAT_EQ(kMoved.fBottom, kFar.fBottom);

    // Reaching far to every side: cut at the viewport's edges.
    SSceneThing kCut;
    ASSERT_TRUE(ProjectSceneBox({-5000, -50, -5000}, {5000, 50, 5000}, &kCut));
    EXPECT_EQ(kCut.fLeft, 0.0f);
    EXPECT_EQ(kCut.fRight, 800.0f);
    EXPECT_EQ(kCut.fTop, 0.0f);
    EXPECT_EQ(kCut.fBottom, 600.0f);

    SSceneThing kLeftOut;
    // The eye is at y = -1000, so a box starting at -1100 reaches 100 units behind it, where a
    // projection has no meaning.
    EXPECT_FALSE(ProjectSceneBox({-50, -1100, -50}, {50, 50, 50}, &kLeftOut)) << "behind the eye";
    // The far plane lies at y = 19000, that is 20000 from the eye.
    EXPECT_FALSE(ProjectSceneBox({-50, -50, -50}, {50, 30000, 50}, &kLeftOut)) << "past the far plane";
    EXPECT_FALSE(ProjectSceneBox({5000, -50, -50}, {6000, 50, 50}, &kLeftOut)) << "beside the viewport";
    // Its near corner in view, its middle beside it: the part in view may hold nothing of the thing.
    EXPECT_FALSE(ProjectSceneBox({300, -50, -50}, {2000, 50, 50}, &kLeftOut)) << "its middle beside the viewport";
    // An empty list has no extent, so it is refused rather than given an empty rectangle.
    EXPECT_FALSE(ProjectScenePoints({}, &kLeftOut)) << "nothing to place";

    // Points: the box round them all, within the box of the box they span.
    const std::vector<D3DXVECTOR3> kPoints = {{-50, -50, -50}, {50, 50, 50}};
    SSceneThing kRound;
    ASSERT_TRUE(ProjectScenePoints(kPoints, &kRound));
    // The two points are opposite corners of the near box. (50, 50, 50) is on its back face, 1050
    // units away, while the box also has corners at 950 that spread wider, so the points'
    // rectangle can only be equal or smaller.
    EXPECT_LE(kNear.fLeft, kRound.fLeft);
    EXPECT_GE(kNear.fRight, kRound.fRight);
    EXPECT_LT(kRound.fLeft, 400.0f);
    EXPECT_GT(kRound.fRight, 400.0f);
}

// A figure's points for the picture checks: its head above its feet comes out higher on the screen, each appended as
// its key and its pixel; a point behind the eye appends nothing.
TEST_F(Screen, ScenePointsAreAppendedWithTheirPixels)
{
    CGraphicBase::SetPerspective(40.0f, 800.0f / 600.0f, 100.0f, 20000.0f);
    CGraphicBase::SetPositionCamera(0, 0, 0, 1000.0f, 0.0f, 0.0f);

    SSceneThing kFigure;
    // The feet stand where the camera looks, so they should land on the viewport's middle, (400,
    // 300).
    ASSERT_TRUE(AddScenePoint("feet", {0, 0, 0}, &kFigure));
    ASSERT_TRUE(AddScenePoint("head", {0, 0, 180}, &kFigure));
    EXPECT_FALSE(AddScenePoint("hand", {0, -1100, 0}, &kFigure)) << "behind the eye";
    int iFeetX = 0, iFeetY = 0, iHeadX = 0, iHeadY = 0;
    // A result of 4 means that both names matched in the order they were added and that each was
    // followed by two whole numbers.
    ASSERT_EQ(std::sscanf(kFigure.strMore.c_str(), " feet %d %d head %d %d", &iFeetX, &iFeetY, &iHeadX, &iHeadY), 4)
        << kFigure.strMore;
    EXPECT_NEAR(iFeetX, 400, 1);
    EXPECT_NEAR(iFeetY, 300, 1);
    EXPECT_NEAR(iHeadX, 400, 1);
    // Screen y grows downwards, so the higher point has the smaller value.
    EXPECT_LT(iHeadY, iFeetY - 50) << "up on the screen";
    // A refused point must not leave even its key behind, or the text would no longer pair names
    // with pixels.
    EXPECT_EQ(kFigure.strMore.find("hand"), std::string::npos);
}
