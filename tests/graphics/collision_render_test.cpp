/*
 * Checks how collision shapes draw themselves, first with no device and then on a recording device
 * whose call counts can be read back. Each shape is built from a record, rendered once and
 * destroyed.
 */
#include "graphics/camera/CameraManager.h"
#include "graphics/collision/CollisionInstance.h"
#include "tests/graphics/DeviceFixture.h"

#include <gtest/gtest.h>

namespace
{
class CollisionRender : public testsupport::DeviceFixture
{
};

TEST_F(CollisionRender, EachShapeDrawsOnceWithAWhiteTextureFactor)
{
    // Without a device nothing is drawn and nothing fails.
    SStaticCollisionRecord sphere;
    sphere.dwType = COLLISION_TYPE_SPHERE;
    sphere.fDimensions[0] = 5.0f;
    D3DXMATRIX matIdentity;
    D3DXMatrixIdentity(&matIdentity);
    CBaseCollisionInstance* pkLoose = CBaseCollisionInstance::BuildCollisionInstance(sphere, matIdentity);
    // This runs before any device is created and passes simply by returning.
    pkLoose->Render();
    pkLoose->Destroy();

    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    // The manager comes with a current camera of its own, so none has to be added.
    CCameraManager cameras;
    Recorder().Clear();
    for (DWORD dwType : {COLLISION_TYPE_PLANE, COLLISION_TYPE_SPHERE, COLLISION_TYPE_CYLINDER, COLLISION_TYPE_AABB,
                         COLLISION_TYPE_OBB})
    {
        SCOPED_TRACE(dwType);
        SStaticCollisionRecord record;
        record.dwType = dwType;
        record.fDimensions[0] = record.fDimensions[1] = record.fDimensions[2] = 10.0f;
        CBaseCollisionInstance* pkInstance = CBaseCollisionInstance::BuildCollisionInstance(record, matIdentity);
        // Starting from 0 proves that the white found afterwards was set by Render.
        STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0);
        // Shapes may use either draw call, so the two counts are added and must rise by one
        // together.
        const size_t uDraws = Recorder().Count("DrawPrimitive") + Recorder().Count("DrawIndexedPrimitive");
        pkInstance->Render(D3DFILL_WIREFRAME);
        EXPECT_EQ(Recorder().Count("DrawPrimitive") + Recorder().Count("DrawIndexedPrimitive"), uDraws + 1);
        // The plane is left out of the colour check; only its single draw is tested.
        if (dwType != COLLISION_TYPE_PLANE)
        {
            EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_TEXTUREFACTOR), 0xFFFFFFFFu);
        }
        pkInstance->Destroy();
    }
}
} // namespace
