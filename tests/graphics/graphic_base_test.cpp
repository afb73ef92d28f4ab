/*
 * Exercises the static drawing helpers of CGraphicBase against a recorded Direct3D device. A test
 * calls a helper, then compares the calls the recorder kept, the transforms in the state cache or
 * the placement of the current camera with values worked out by hand. Time is under test control
 * in two ways: m_now feeds the platform clock, and m_timer steps the time a camera shake lasts.
 * Both the device and the fake clock must be set up before a test body runs.
 */
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "platform/Clock.h"
#include "tests/graphics/DeviceFixture.h"

#include <cmath>

using platform::d3d::SD3DCall;
using testsupport::GraphicBaseProbe;

namespace
{
constexpr float kEps = 1e-4f;

class GraphicBase : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The time source captures this fixture, so TearDown has to take it away again before the
        // fixture is destroyed. It goes in before the device is created, and comes out after the
        // device is torn down.
        platform::SetTimeSource([this] { return m_now; });
        ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
        // Creating the device records calls of its own. Dropping them lets the tests count from
        // zero and lets Last find only what the test caused.
        Recorder().Clear();
    }
    void TearDown() override
    {
        DeviceFixture::TearDown();
        platform::SetTimeSource({});
    }

    std::vector<SPDTVertex> Vertices(UINT n)
    {
        std::vector<SPDTVertex> v(n);
        for (UINT i = 0; i < n; ++i)
            v[i] = {{float(i), 0, 0}, 0xffffffff, {0, 0}};
        return v;
    }

    DWORD m_now = 1000;
    // The static camera helpers act on the current camera of this manager, which is why tests read
    // their results from it.
    CCameraManager m_cameras;
    CTimer m_timer;
};

TEST(GraphicBasePure, PackARGBColorTruncatesAndWraps)
{
    // Arguments run red, green, blue, alpha, while the result holds alpha in the top byte. 0.5 x
    // 255 = 127.5 is cut to 127, or 0x7f, not rounded up.
    EXPECT_EQ(PackARGBColor(1.0f, 0.5f, 0.0f, 1.0f), 0xffff7f00u);
    EXPECT_EQ(PackARGBColor(0.0f, 0.0f, 0.0f, 0.0f), 0u);
    // 2 x 255 = 510 keeps its low byte 254; -0.1 x 255 = -25.5 truncates to -25, low byte 231.
    EXPECT_EQ(PackARGBColor(2.0f, -0.1f, 0.0f, 1.0f), 0xfffee700u);

    const D3DXVECTOR3 source(1, 2, 3);
    D3DXVECTOR3 destination;
    CopyVectorWithNegatedY(&source, &destination);
    EXPECT_EQ(destination, D3DXVECTOR3(1, -2, 3));
}

TEST_F(GraphicBase, SmallBatchesRotateThroughTheSharedBuffers)
{
    const auto v = Vertices(16);
    // 15 is the largest batch taken: 15 x 24 = 360 bytes. The lock discards the old contents, so
    // the device need not wait for a draw that still reads them.
    EXPECT_TRUE(GraphicBaseProbe::SetPDTStreamDirect(v.data(), 15));
    const SD3DCall* pLock = Recorder().Last("Lock");
    ASSERT_NE(pLock, nullptr);
    EXPECT_EQ(pLock->Arg(1), 15u * 24);
    EXPECT_EQ(pLock->Arg(2), D3DLOCK_DISCARD);
    const SD3DCall* pStream = Recorder().Last("SetStreamSource");
    EXPECT_EQ(pStream->pObject, GraphicBaseProbe::PDTBuffer(0));
    EXPECT_EQ(pStream->Arg(2), 24u);
    EXPECT_EQ(GraphicBaseProbe::NextPDTBuffer(), 1u);

    EXPECT_FALSE(GraphicBaseProbe::SetPDTStreamDirect(v.data(), 16)); // refused, but the rotation moved on
    EXPECT_EQ(GraphicBaseProbe::NextPDTBuffer(), 2u);
    EXPECT_FALSE(GraphicBaseProbe::SetPDTStreamDirect(v.data(), 0)); // refused without moving
    EXPECT_EQ(GraphicBaseProbe::NextPDTBuffer(), 2u);

    // From a fresh rotation, the 101st batch reuses buffer 0.
    GraphicBaseProbe::ResetFlags();
    // The first hundred batches use buffers 0 to 99 in order, one batch each, and the next one
    // wraps to buffer 0.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(CGraphicBase::SetPDTStream(v.data(), 3));
    EXPECT_EQ(Recorder().Last("SetStreamSource")->pObject, GraphicBaseProbe::PDTBuffer(99));
    ASSERT_TRUE(CGraphicBase::SetPDTStream(v.data(), 3));
    EXPECT_EQ(Recorder().Last("SetStreamSource")->pObject, GraphicBaseProbe::PDTBuffer(0));
    EXPECT_EQ(Recorder().Last("Unlock")->Arg(0), DWORD(D3DRTYPE_VERTEXBUFFER));

    // A failed lock leaves no stream 0.
    Faults().Inject("Lock", D3DERR_INVALIDCALL);
    EXPECT_FALSE(CGraphicBase::SetPDTStream(v.data(), 3));
    // Stream 0 is set to null with stride 0, so a later draw can't pick up the previous batch by
    // mistake.
    EXPECT_EQ(Recorder().Last("SetStreamSource")->pObject, nullptr);
    EXPECT_EQ(Recorder().Last("SetStreamSource")->Arg(2), 0u);
}

TEST_F(GraphicBase, ProjectionsAndViewReachTheStateCache)
{
    CGraphicBase::SetPerspective(30.0f, 1.5f, 100.0f, 20000.0f);
    D3DXMATRIX expected, actual;
    // The comparison is exact, so the degrees must be turned into radians with this same constant.
    D3DXMatrixPerspectiveFovRH(&expected, 30.0f * 0.017453292f, 1.5f, 100.0f, 20000.0f);
    STATEMANAGER.GetTransform(D3DTS_PROJECTION, &actual);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(CGraphicBase::GetFieldOfView(), 30.0f);
    EXPECT_EQ(CGraphicBase::GetFarDistance(), 20000.0f);

    CGraphicBase::SetOrtho2D(800, 600, 1000);
    STATEMANAGER.GetTransform(D3DTS_PROJECTION, &actual);
    D3DXVECTOR3 corner;
    const D3DXVECTOR3 screen(800, 600, 0);
    // The lower right corner of the screen has to land on x = 1, y = -1 in clip space, which means
    // pixel y grows downwards.
    D3DXVec3TransformCoord(&corner, &screen, &actual);
    EXPECT_NEAR(corner.x, 1.0f, kEps);
    EXPECT_NEAR(corner.y, -1.0f, kEps);

    CGraphicBase::SetEyeCamera(0, -100, 50, 0, 0, 0, 0, 0, 1);
    STATEMANAGER.GetTransform(D3DTS_VIEW, &actual);
    EXPECT_EQ(actual, *CGraphicBase::GetViewMatrix());
    EXPECT_EQ(actual, m_cameras.GetCurrentCamera()->GetViewMatrix());
    // The fourth row of an inverse view matrix is the eye's position, here (0, -100, 50).
    EXPECT_NEAR(CGraphicBase::GetInverseViewMatrix()._42, -100.0f, kEps);
    EXPECT_NEAR(CGraphicBase::GetInverseViewMatrix()._43, 50.0f, kEps);
    EXPECT_EQ(Recorder().Count("SetTransform"), 0u); // no scene is open

    // Without a current camera the placements do nothing.
    m_cameras.SetCurrentCamera(200);
    CGraphicBase::SetEyeCamera(5, 5, 5, 0, 0, 0, 0, 0, 1);
    CGraphicBase::SetAroundCamera(100, 10, 10, 10);
    CGraphicBase::SetPositionCamera(1, 2, 3, 100, 10, 10);
    // The view still equals the one read after the first SetEyeCamera.
    EXPECT_EQ(actual, *CGraphicBase::GetViewMatrix());
}

TEST_F(GraphicBase, AroundAndPositionPlacements)
{
    CGraphicBase::SetAroundCamera(1000.0f, 30.0f, 0.0f, 150.0f);
    const CCamera* pCamera = m_cameras.GetCurrentCamera();
    EXPECT_NEAR(pCamera->GetTarget().z, 150.0f, kEps);
    EXPECT_NEAR(pCamera->GetEye().z, 500.0f, 0.01f); // 1000 x sin 30, the eye stays where the orbit put it

    // Pitch 90 places the camera as pitch 80.
    CGraphicBase::SetPositionCamera(10, 20, 30, 1000, 90, 45);
    const D3DXMATRIX at90 = pCamera->GetViewMatrix();
    CGraphicBase::SetPositionCamera(10, 20, 30, 1000, 80, 45);
    // Exact equality shows that the pitch is limited before the view is built. The matrix was
    // copied into at90 because the second call changes the same camera.
    EXPECT_EQ(pCamera->GetViewMatrix(), at90);
    EXPECT_NEAR(pCamera->GetTarget().x, 10.0f, kEps);
    EXPECT_NEAR(pCamera->GetTarget().y, 20.0f, kEps);
    EXPECT_NEAR(pCamera->GetTarget().z, 30.0f, kEps);
    EXPECT_NEAR(pCamera->GetPitch(), 80.0f, 0.01f);
}

TEST_F(GraphicBase, ShakeMovesTheTargetWithinItsBoundForItsDuration)
{
    m_timer.UseFixedStepTime();
    CGraphicBase::SetCameraShake(0.5f, 20);
    const CCamera* pCamera = m_cameras.GetCurrentCamera();
    bool moved = false;
    // The timer is not advanced in this loop, so the shake stays active for all 200 placements.
    // The offset is random, so the test checks its range each time and asks only that it was
    // clearly above zero at least once.
    for (int i = 0; i < 200; ++i)
    {
        CGraphicBase::SetPositionCamera(0, 0, 0, 1000, 30, 0);
        for (float f : {pCamera->GetTarget().x, pCamera->GetTarget().y, pCamera->GetTarget().z})
        {
            EXPECT_GE(f, -kEps);
            EXPECT_LE(f, 1.9f + kEps);
            moved = moved || f > 0.05f;
        }
    }
    EXPECT_TRUE(moved);

    for (int i = 0; i < 31; ++i) // 31 fixed steps pass 500 ms
        m_timer.Advance();
    CGraphicBase::SetPositionCamera(0, 0, 0, 1000, 30, 0);
    EXPECT_NEAR(D3DXVec3Length(&pCamera->GetTarget()), 0.0f, kEps);

    CGraphicBase::SetCameraShake(10.0f, 20);
    // This shake would last 10 seconds, so a target back at the origin shows that InitScreenEffect
    // ended it.
    CGraphicBase::InitScreenEffect();
    CGraphicBase::SetPositionCamera(0, 0, 0, 1000, 30, 0);
    EXPECT_NEAR(D3DXVec3Length(&pCamera->GetTarget()), 0.0f, kEps);
}

TEST_F(GraphicBase, MatrixStackAndIndexBuffers)
{
    CGraphicBase::PushMatrix();
    CGraphicBase::Translate(10, 0, 0);
    CGraphicBase::Rotate(90.0f, 0, 0, 1);
    D3DXVECTOR3 p;
    const D3DXVECTOR3 origin(0, 0, 0);
    // The rotation applies after the translation: the origin moves to (10, 0, 0) and then turns 90
    // degrees about z to (0, 10, 0). In the other order it would stay at (10, 0, 0).
    D3DXVec3TransformCoord(&p, &origin, CGraphicBase::GetMatrixStack()->GetTop());
    EXPECT_NEAR(p.x, 0.0f, kEps);
    EXPECT_NEAR(p.y, 10.0f, kEps);
    CGraphicBase::PopMatrix();
    EXPECT_TRUE(D3DXMatrixIsIdentity(CGraphicBase::GetMatrixStack()->GetTop()));

    CGraphicBase::SetDefaultIndexBuffer(CGraphicBase::DEFAULT_IB_FILL_RECT);
    EXPECT_EQ(Recorder().Last("SetIndices")->pObject,
              GraphicBaseProbe::DefaultIndexBuffer(CGraphicBase::DEFAULT_IB_FILL_RECT));
    CGraphicBase::SetDefaultIndexBuffer(7);
    // The unknown kind 7 makes no device call, so the count stays at 1.
    EXPECT_EQ(Recorder().Count("SetIndices"), 1u);
}

TEST_F(GraphicBase, TextureMemoryIsAskedAtMostEveryFiveSeconds)
{
    const DWORD first = CGraphicBase::GetAvailableTextureMemory();
    EXPECT_EQ(first, 256u << 20);
    Adapter().availableTextureMem = 1u << 20;
    m_now += 5000;
    // At exactly 5000 ms the old figure is still returned although the adapter now reports 1 MB.
    // One millisecond more makes it ask again.
    EXPECT_EQ(CGraphicBase::GetAvailableTextureMemory(), first);
    m_now += 1;
    EXPECT_EQ(CGraphicBase::GetAvailableTextureMemory(), 1u << 20);
    EXPECT_TRUE(CGraphicBase::IsTLVertexClipping());
}
} // namespace
