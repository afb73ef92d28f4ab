/*
 * Checks lights by the calls the device recorder sees, not by drawing. CLightManager hands out ids
 * that double as device light indices, and a CLight gathers its settings in a record that goes to
 * the device when the light is switched on. SetUp clears the recorder last, so the counts start
 * with the test's own calls.
 */
#include "graphics/light/Light.h"
#include "tests/graphics/DeviceFixture.h"

#include <vector>

namespace
{
class Lights : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
        m_manager.Initialize();
        Recorder().Clear();
    }
    void TearDown() override
    {
        // Runs while the device still exists, since giving up a light can call LightEnable.
        m_manager.Destroy();
        DeviceFixture::TearDown();
    }

    TLightID Create()
    {
        // Ids start at 1, so a 0 coming back would mean that none was set.
        TLightID id = 0;
        m_manager.CreateLight(m_record, &id);
        return id;
    }

    CLightManager m_manager;
    // Only Attenuation1 is set, so brightness falls as 1 / distance: a tenth at 10 units.
    D3DLIGHT8 m_record{D3DLIGHT_POINT, {1, 0.5f, 0.25f, 1}, {}, {}, {1, 2, 3}, {}, 100.0f, 0, 0, 1, 0, 0, 0};
};

TEST_F(Lights, IdsAreHandedOutInOrderAndTheLastFreedComesBackFirst)
{
    EXPECT_EQ(Create(), 1u);
    EXPECT_EQ(Create(), 2u);
    EXPECT_EQ(Create(), 3u);
    // Freed ids are stacked: 1 and then 3 go in, 3 and then 1 come out, and 4 follows once the
    // stack is empty.
    m_manager.DeleteLight(1);
    m_manager.DeleteLight(3);
    EXPECT_EQ(m_manager.GetLight(1), nullptr);
    EXPECT_EQ(Create(), 3u);
    EXPECT_EQ(Create(), 1u);
    EXPECT_EQ(Create(), 4u);
    EXPECT_EQ(m_manager.GetLight(2)->GetLightRecord().Range, 100.0f);

    // Initialize starts over without touching the device.
    Recorder().Clear();
    m_manager.Initialize();
    EXPECT_EQ(Create(), 1u);
    EXPECT_EQ(Recorder().Count("LightEnable"), 0u);
}

TEST_F(Lights, DeletingSwitchesOffTheDeviceLightOfThatIndex)
{
    Create();
    Create();
    m_manager.DeleteLight(2);
    const auto calls = Recorder().Find("LightEnable");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->Arg(0), 2u);
    EXPECT_EQ(calls[0]->Arg(1), DWORD(FALSE));
    EXPECT_EQ(Recorder().Count("SetLight"), 0u);

    Recorder().Clear();
    // Id 2 is already free and 42 was never handed out, so neither call may reach the device.
    m_manager.DeleteLight(2);
    m_manager.DeleteLight(42);
    EXPECT_EQ(Recorder().Calls().size(), 0u);
    EXPECT_EQ(Create(), 2u);
}

TEST_F(Lights, EnablingSendsTheRecordAndDestroyingSwitchesItOff)
{
    CLight light;
    EXPECT_TRUE(light.IsChanged()) << "a cleared light counts as changed";
    EXPECT_EQ(light.GetLightRecord().Type, D3DLIGHT_POINT);
    EXPECT_EQ(light.GetLightRecord().Attenuation1, 1.0f);

    light.SetLightRecord(5, m_record);
    // The setters change only the stored record; a single SetLight then carries all of them.
    light.SetRange(250.0f);
    light.SetPosition(4, 5, 6);
    light.SetDiffuseColor(0.5f, 0.5f, 0.5f);
    light.SetDeviceLight(true);
    ASSERT_EQ(Recorder().Count("SetLight"), 1u);
    const auto* pSet = Recorder().Last("SetLight");
    EXPECT_EQ(pSet->Arg(0), 5u);
    const D3DLIGHT8 sent = pSet->DataAs<D3DLIGHT8>();
    EXPECT_EQ(sent.Range, 250.0f);
    EXPECT_EQ(sent.Position.z, 6.0f);
    EXPECT_EQ(sent.Diffuse.a, 1.0f);
    EXPECT_EQ(Recorder().Last("LightEnable")->Arg(1), DWORD(TRUE));

    light.Destroy();
    EXPECT_EQ(Recorder().Last("LightEnable")->Arg(0), 5u);
    EXPECT_EQ(Recorder().Last("LightEnable")->Arg(1), DWORD(FALSE));
    EXPECT_EQ(light.GetLightID(), 0u);
}
} // namespace
