/*
 * Checks the D3DX math functions, the matrix stack and vertex sizes against values worked out by
 * hand. Vectors are rows with the matrix on their right, so in A * B the effect of A comes first,
 * and much of what is tested is this order. Typically a point is sent through a matrix and
 * compared within kEps; exact comparison is kept for results that must match to the bit, such as
 * packed colours.
 */
#include "platform/d3d/D3DX8Math.h"
#include "platform/d3d/D3DX8MatrixStack.h"
#include "platform/d3d/D3DX8Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float kEps = 1e-5f;

// The point is taken with w = 1 and the result is divided by its new w, so the same helper serves
// projections as well as rotations and moves.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, kEps);
    EXPECT_NEAR(v.y, y, kEps);
    EXPECT_NEAR(v.z, z, kEps);
}

void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), kEps) << "at " << r << "," << c;
    }
}

const float k90 = D3DXToRadian(90.0f);

TEST(D3DXMath, YawPitchRollRollsFirstThenPitchesThenYaws)
{
    // Hand-computed: roll 90 about z takes x to y, pitch 90 about x takes y to z, yaw 90 about y takes z to x.
    struct Case
    {
        // The fields follow the argument order, while the turns apply in reverse. In the second
        // row, roll takes x to y, pitch takes y to z and yaw takes z back to x, so the point
        // returns to where it began.
        float yaw, pitch, roll;
        D3DXVECTOR3 in, out;
    } cases[] = {
        {k90, k90, 0.0f, {1, 0, 0}, {0, 0, -1}}, {k90, k90, k90, {1, 0, 0}, {1, 0, 0}},
        {0.0f, 0.0f, k90, {1, 0, 0}, {0, 1, 0}}, {0.0f, k90, 0.0f, {0, 1, 0}, {0, 0, 1}},
        {k90, 0.0f, 0.0f, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll);
        ExpectVec(Transform(c.in, m), c.out.x, c.out.y, c.out.z);

        // The quaternion route must give the same matrix, which ties its order of turns to the one
        // just checked.
        D3DXQUATERNION q;
        D3DXMATRIX fromQuaternion;
        D3DXQuaternionRotationYawPitchRoll(&q, c.yaw, c.pitch, c.roll);
        ExpectMatrixNear(*D3DXMatrixRotationQuaternion(&fromQuaternion, &q), m);
    }
}

TEST(D3DXMath, QuaternionMultiplyAppliesTheFirstRotationFirst)
{
    D3DXQUATERNION qz, qx, q;
    const D3DXVECTOR3 z(0, 0, 1), x(1, 0, 0);
    D3DXQuaternionRotationAxis(&qz, &z, k90);
    D3DXQuaternionRotationAxis(&qx, &x, k90);
    // The left operand is the turn applied first, as with the matrices, and opposite to the usual
    // reading of a quaternion product.
    D3DXQuaternionMultiply(&q, &qz, &qx);

    D3DXMATRIX m, mz, mx;
    D3DXMatrixRotationQuaternion(&m, &q);
    // x -> y by the z turn, then y -> z by the x turn.
    ExpectVec(Transform({1, 0, 0}, m), 0, 0, 1);
    ExpectMatrixNear(m, *D3DXMatrixRotationZ(&mz, k90) * *D3DXMatrixRotationX(&mx, k90));
    EXPECT_EQ(qz * qx, q);

    D3DXQUATERNION back;
    D3DXQuaternionRotationMatrix(&back, &m);
    // A quaternion and its negative describe the same rotation, and the conversion may return
    // either, so only the size of the dot product is compared.
    EXPECT_NEAR(std::abs(D3DXQuaternionDot(&back, &q)), 1.0f, kEps);
}

TEST(D3DXMath, LookAtRHLooksDownMinusZ)
{
    const D3DXVECTOR3 eye(10, 0, 0), at(0, 0, 0), up(0, 0, 1);
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    // The view axes are the columns: right is world y, up is world z, and the third points from
    // target to eye, along world x. The last row moves the eye to the origin, hence -10.
    const D3DXMATRIX expected(0, 0, 1, 0, //
                              1, 0, 0, 0, //
                              0, 1, 0, 0, //
                              0, 0, -10, 1);
    ExpectMatrixNear(view, expected);
    // The target is 10 in front (-z); +y of the world is to the right, +z of the world is up.
    ExpectVec(Transform({0, 5, 3}, view), 5, 3, -10);

    D3DXMATRIX lh;
    D3DXMatrixLookAtLH(&lh, &eye, &at, &up);
    // The left-handed form looks along +z, so the same target comes out at +10.
    ExpectVec(Transform({0, 0, 0}, lh), 0, 0, 10);
}

TEST(D3DXMath, PerspectiveFovRHMapsNearToZeroAndFarToOne)
{
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovRH(&proj, k90, 2.0f, 1.0f, 101.0f);
    // A field of 90 degrees gives a height scale of cot 45 = 1, halved for the width by the aspect
    // of 2. The depth terms are 101 / (1 - 101) = -1.01 and 1 * 101 / (1 - 101) = -1.01.
    EXPECT_NEAR(proj._11, 0.5f, kEps);
    EXPECT_NEAR(proj._22, 1.0f, kEps);
    EXPECT_NEAR(proj._33, -1.01f, kEps);
    EXPECT_EQ(proj._34, -1.0f);
    EXPECT_NEAR(proj._43, -1.01f, kEps);
    EXPECT_EQ(proj._44, 0.0f);
    ExpectVec(Transform({0, 0, -1}, proj), 0, 0, 0);
    // At z = -101 the depth is 101 * 1.01 - 1.01 = 101 and w is 101, so the division gives 1.
    ExpectVec(Transform({0, 0, -101}, proj), 0, 0, 1);
    ExpectVec(Transform({2, 1, -1}, proj), 1, 1, 0);
}

TEST(D3DXMath, OrthographicProjections)
{
    D3DXMATRIX m;
    // Bottom is 600 and top is 0, which makes y grow downwards as on a screen: (0, 0) maps to the
    // upper left corner, (-1, 1).
    D3DXMatrixOrthoOffCenterRH(&m, 0, 800, 600, 0, 0, 1000);
    ExpectVec(Transform({0, 0, 0}, m), -1, 1, 0);
    ExpectVec(Transform({800, 600, -1000}, m), 1, -1, 1);
    D3DXMatrixOrthoRH(&m, 200, 100, 0, 10);
    ExpectVec(Transform({100, -50, -10}, m), 1, -1, 1);
}

TEST(D3DXMath, InverseOfScaleThenTranslate)
{
    D3DXMATRIX s, t, inverse;
    const D3DXMATRIX m = *D3DXMatrixScaling(&s, 2, 4, 8) * *D3DXMatrixTranslation(&t, 1, 2, 3);
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inverse, &det, &m), nullptr);
    EXPECT_NEAR(det, 64.0f, kEps);
    // The inverse undoes the move first and then the scale, so its last row is the negated move
    // divided by the scale: -1/2, -2/4, -3/8.
    const D3DXMATRIX expected(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1);
    ExpectMatrixNear(inverse, expected);

    D3DXMATRIX identity;
    ExpectMatrixNear(m * inverse, *D3DXMatrixIdentity(&identity));

    // A zero scale makes the determinant 0. The function then returns null and must leave the
    // output as it was.
    D3DXMATRIX singular = *D3DXMatrixScaling(&s, 1, 0, 1);
    D3DXMATRIX untouched = expected;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, nullptr, &singular), nullptr);
    EXPECT_EQ(untouched, expected);
}

TEST(D3DXMath, ProjectToViewport)
{
    const D3DVIEWPORT8 viewport = {0, 0, 800, 600, 0.0f, 1.0f};
    D3DXVECTOR3 out;
    const D3DXVECTOR3 origin(0, 0, 0), corner(1, 1, 0.5f);
    // Null matrices count as identity, so only the viewport acts: x is (0 + 1) * 400 and y is (1 -
    // 0) * 300, with y turned downwards.
    ExpectVec(*D3DXVec3Project(&out, &origin, &viewport, nullptr, nullptr, nullptr), 400, 300, 0);
    ExpectVec(*D3DXVec3Project(&out, &corner, &viewport, nullptr, nullptr, nullptr), 800, 0, 0.5f);
    D3DXVECTOR3 back;
    // Takes the corner that the previous call left in out, so the order of these calls matters.
    ExpectVec(*D3DXVec3Unproject(&back, &out, &viewport, nullptr, nullptr, nullptr), 1, 1, 0.5f);
}

TEST(D3DXMath, ColorConversionClampsAndRounds)
{
    // Red is cut to 1 and blue to 0, and green, 0.5 * 255 = 127.5, rounds up to 128, or 0x80.
    EXPECT_EQ(DWORD(D3DXCOLOR(1.2f, 0.5f, -0.1f, 1.0f)), 0xffff8000u);
    // NaN counts as 0, infinities as the ends.
    constexpr float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(DWORD(D3DXCOLOR(std::nanf(""), inf, -inf, 0.5f)), 0x8000ff00u);
    const D3DXCOLOR c(0x80ff0040u);
    EXPECT_NEAR(c.a, 128.0f / 255.0f, kEps);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(DWORD(c), 0x80ff0040u);
}

TEST(D3DXMatrixStack, WorldSideAndLocalSide)
{
    ID3DXMatrixStack* pStack = nullptr;
    ASSERT_EQ(D3DXCreateMatrixStack(0, &pStack), S_OK);
    const D3DXVECTOR3 z(0, 0, 1);

    // Translate, then RotateAxis: Top = T x R, the turn applies after the move.
    pStack->Translate(10, 0, 0);
    pStack->RotateAxis(&z, k90);
    ExpectVec(Transform({0, 0, 0}, *pStack->GetTop()), 0, 10, 0);

    // The Local forms multiply on the other side: Top = R x T.
    pStack->LoadIdentity();
    pStack->Translate(10, 0, 0);
    pStack->RotateAxisLocal(&z, k90);
    // The turn now comes before the move. The origin is unaffected by it and lands at (10, 0, 0),
    // while (1, 0, 0) first becomes (0, 1, 0) and then lands at (10, 1, 0).
    ExpectVec(Transform({0, 0, 0}, *pStack->GetTop()), 10, 0, 0);
    ExpectVec(Transform({1, 0, 0}, *pStack->GetTop()), 10, 1, 0);

    // Push copies the top; Pop returns to it; the last entry cannot be popped.
    pStack->Push();
    pStack->TranslateLocal(0, 0, 5);
    ExpectVec(Transform({0, 0, 0}, *pStack->GetTop()), 10, 0, 5);
    EXPECT_EQ(pStack->Pop(), S_OK);
    ExpectVec(Transform({0, 0, 0}, *pStack->GetTop()), 10, 0, 0);
    EXPECT_NE(pStack->Pop(), S_OK);
    EXPECT_EQ(pStack->Release(), 0u);
}

TEST(D3DXMesh, VertexSizeOfFormats)
{
    EXPECT_EQ(D3DXGetFVFVertexSize(0x142), 24u);
    // Position 12, normal 12 and two texture coordinate sets of 8 make 40.
    EXPECT_EQ(D3DXGetFVFVertexSize(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2), 40u);
    EXPECT_EQ(
        D3DXGetFVFVertexSize(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)),
        36u);
    // Position 12, two blend weights 8, set 0 at its default of two floats 8, and set 1 cut to one
    // float 4, make 32.
    EXPECT_EQ(D3DXGetFVFVertexSize(D3DFVF_XYZB2 | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(1)), 32u);
}
} // namespace
