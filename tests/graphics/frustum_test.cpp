#include "graphics/culling/Frustum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Eye at the origin looking along +y with z up, 40 degrees, 4:3, near 100, far 10,000.
class FrustumTest : public testing::Test
{
protected:
    static constexpr float c_fFov = 40.0f, c_fAspect = 4.0f / 3.0f, c_fNear = 100.0f, c_fFar = 10000.0f;

    void SetUp() override
    {
        const D3DXVECTOR3 v3Eye(0.0f, 0.0f, 0.0f), v3Look(0.0f, 1.0f, 0.0f), v3Up(0.0f, 0.0f, 1.0f);
        D3DXMATRIX matView, matProj;
        D3DXMatrixLookAtRH(&matView, &v3Eye, &v3Look, &v3Up);
        D3DXMatrixPerspectiveFovRH(&matProj, D3DXToRadian(c_fFov), c_fAspect, c_fNear, c_fFar);
        m_frustum.BuildViewFrustum(matView * matProj, c_fNear, c_fFar, c_fFov, c_fAspect, v3Eye, v3Look);
    }

    // The far corner to the right and top, in world space.
    static D3DXVECTOR3 FarCorner()
    {
        const float fHalfHeight = c_fFar * std::tan(D3DXToRadian(c_fFov) / 2.0f);
        return {fHalfHeight * c_fAspect, c_fFar, fHalfHeight};
    }

    Frustum m_frustum;
};

TEST_F(FrustumTest, ClassifiesInsidePartlyInsideAndOutside)
{
    struct
    {
        D3DXVECTOR3 center;
        float radius;
        VISIBILITY expected;
    } cases[] = {
        {{0.0f, 5000.0f, 0.0f}, 10.0f, VS_INSIDE},      {{0.0f, 100.0f, 0.0f}, 10.0f, VS_PARTIAL}, // on the near plane
        {{0.0f, 10000.0f, 0.0f}, 50.0f, VS_PARTIAL},                                               // on the far plane
        {{0.0f, 5000.0f, 1820.0f}, 30.0f, VS_PARTIAL},                                             // on the top plane
        {{0.0f, -500.0f, 0.0f}, 10.0f, VS_OUTSIDE},                                                // behind the eye
        {{0.0f, 10100.0f, 0.0f}, 50.0f, VS_OUTSIDE},                                               // past the far plane
        {{-4000.0f, 5000.0f, 0.0f}, 10.0f, VS_OUTSIDE},                                            // left of the volume
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.center.x << "," << c.center.y << "," << c.center.z);
        EXPECT_EQ(m_frustum.ViewVolumeTest(c.center, c.radius), c.expected);
    }
}

TEST_F(FrustumTest, BoundingSphereRejectsWhatThePlanesOnlyGraze)
{
    // Beyond the far corner along the sphere's radius: every plane sees it partly inside.
    const D3DXVECTOR3 v3Corner = FarCorner();
    D3DXVECTOR3 v3Out = v3Corner - m_frustum.m_v3Center;
    D3DXVec3Normalize(&v3Out, &v3Out);
    const D3DXVECTOR3 v3Center = v3Corner + v3Out * 130.0f;
    EXPECT_EQ(m_frustum.ViewVolumeTest(v3Center, 100.0f), VS_OUTSIDE);

    Frustum planesOnly = m_frustum;
    planesOnly.m_bUsingSphere = false;
    EXPECT_EQ(planesOnly.ViewVolumeTest(v3Center, 100.0f), VS_PARTIAL);
}

TEST_F(FrustumTest, BoundingSphereHoldsTheFarCorners)
{
    // Just inside each far corner; a sphere smaller than the volume would call these outside.
    const D3DXVECTOR3 v3Corner = FarCorner();
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
        {
            const D3DXVECTOR3 v3Point(sx * v3Corner.x * 0.999f, v3Corner.y * 0.999f, sz * v3Corner.z * 0.999f);
            EXPECT_EQ(m_frustum.ViewVolumeTest(v3Point, 0.5f), VS_PARTIAL);
        }
}
} // namespace
