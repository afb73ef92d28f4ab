/*
 * Implements the out-of-line half of the math: vector, matrix, quaternion, plane and colour
 * operations on plain values, with no state kept between calls. The matrix and quaternion product
 * operators hand over to D3DXMatrixMultiply and D3DXQuaternionMultiply, so composition order is
 * decided in those two places. Results are built in a temporary or from copied inputs before being
 * stored, which is what lets in-place calls such as normalising a vector onto itself work. The
 * pOut functions return their pointer so that calls can nest, and those that can fail (inverse,
 * unproject, plane against line) return null instead.
 */
#include "platform/d3d/D3DX8Math.h"

#include <algorithm>
#include <cmath>

D3DXVECTOR2& D3DXVECTOR2::operator+=(const D3DXVECTOR2& v)
{
    x += v.x;
    y += v.y;
    return *this;
}
D3DXVECTOR2& D3DXVECTOR2::operator-=(const D3DXVECTOR2& v)
{
    x -= v.x;
    y -= v.y;
    return *this;
}
D3DXVECTOR2& D3DXVECTOR2::operator*=(float f)
{
    x *= f;
    y *= f;
    return *this;
}
D3DXVECTOR2& D3DXVECTOR2::operator/=(float f)
{
    x /= f;
    y /= f;
    return *this;
}

D3DXVECTOR3& D3DXVECTOR3::operator+=(const D3DXVECTOR3& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}
D3DXVECTOR3& D3DXVECTOR3::operator-=(const D3DXVECTOR3& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}
D3DXVECTOR3& D3DXVECTOR3::operator*=(float f)
{
    x *= f;
    y *= f;
    z *= f;
    return *this;
}
D3DXVECTOR3& D3DXVECTOR3::operator/=(float f)
{
    x /= f;
    y /= f;
    z /= f;
    return *this;
}

// Reads exactly sixteen floats in row order, so pf[12] to pf[14] become the translation _41 to
// _43.
D3DXMATRIX::D3DXMATRIX(const float* pf)
{
    std::copy(pf, pf + 16, &_11);
}

// The arguments run row by row, the same order the other members rely on when they walk the matrix
// from &_11 as sixteen consecutive floats.
D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44)
    : D3DMATRIX{{{f11, f12, f13, f14, f21, f22, f23, f24, f31, f32, f33, f34, f41, f42, f43, f44}}}
{
}

// Output and left input are the same object here; this works because D3DXMatrixMultiply completes
// the product in a local before storing it. For the same reason m *= m squares correctly.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat)
{
    D3DXMatrixMultiply(this, this, &mat);
    return *this;
}
D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat)
{
    for (int i = 0; i < 16; ++i)
        (&_11)[i] += (&mat._11)[i];
    return *this;
}
D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat)
{
    for (int i = 0; i < 16; ++i)
        (&_11)[i] -= (&mat._11)[i];
    return *this;
}
D3DXMATRIX& D3DXMATRIX::operator*=(float f)
{
    for (int i = 0; i < 16; ++i)
        (&_11)[i] *= f;
    return *this;
}
// Scales by the reciprocal, so the last bit can differ from dividing each element separately. A
// zero f gives an infinite factor, which turns zero elements into NaN.
D3DXMATRIX& D3DXMATRIX::operator/=(float f)
{
    return *this *= 1.0f / f;
}
D3DXMATRIX D3DXMATRIX::operator-() const
{
    return *this * -1.0f;
}
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const
{
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, this, &mat);
    return out;
}
D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const
{
    D3DXMATRIX out = *this;
    return out += mat;
}
D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const
{
    D3DXMATRIX out = *this;
    return out -= mat;
}
D3DXMATRIX D3DXMATRIX::operator*(float f) const
{
    D3DXMATRIX out = *this;
    return out *= f;
}
D3DXMATRIX D3DXMATRIX::operator/(float f) const
{
    D3DXMATRIX out = *this;
    return out /= f;
}
// Exact element comparison with no tolerance: one rounding error makes two matrices unequal, and a
// NaN element makes a matrix unequal even to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const
{
    return std::equal(&_11, &_11 + 16, &mat._11);
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const
{
    D3DXQUATERNION out;
    D3DXQuaternionMultiply(&out, this, &q);
    return out;
}
D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q)
{
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

// Unpacks alpha from the top byte, then red, green and blue, mapping 0..255 onto 0..1. For example
// 0x80FF0000 gives r = 1, g = b = 0 and a = 128 / 255, about 0.502.
D3DXCOLOR::D3DXCOLOR(DWORD argb)
    : r(float((argb >> 16) & 0xff) / 255.0f), g(float((argb >> 8) & 0xff) / 255.0f), b(float(argb & 0xff) / 255.0f),
      a(float((argb >> 24) & 0xff) / 255.0f)
{
}

// Adding 0.5 before the truncating conversion rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128,
// while 1.0 becomes 255.5 and is cut to 255. The upper clamp matters for the shifts, since a
// channel above 255 would spill into its neighbour's byte.
D3DXCOLOR::operator DWORD() const
{
    // NaN counts as 0 (std::clamp would pass it on to the conversion).
    auto channel = [](float c) { return DWORD((c > 0.0f ? std::min(c, 1.0f) : 0.0f) * 255.0f + 0.5f); };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

float D3DXVec2Length(const D3DXVECTOR2* pV)
{
    return std::sqrt(D3DXVec2LengthSq(pV));
}
float D3DXVec2LengthSq(const D3DXVECTOR2* pV)
{
    return pV->x * pV->x + pV->y * pV->y;
}
float D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2)
{
    return pV1->x * pV2->x + pV1->y * pV2->y;
}
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV)
{
    // The len > 0 test avoids a division by zero. Comparisons with NaN are false, so a vector with
    // a NaN component also comes out as zero.
    const float len = D3DXVec2Length(pV);
    *pOut = len > 0.0f ? *pV / len : D3DXVECTOR2(0.0f, 0.0f);
    return pOut;
}
D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2)
{
    *pOut = *pV1 + *pV2;
    return pOut;
}
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2)
{
    *pOut = *pV1 - *pV2;
    return pOut;
}
D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, float s)
{
    *pOut = *pV * s;
    return pOut;
}
// s is not clamped: 0 gives pV1, 1 gives pV2 up to rounding, and values outside 0..1 extrapolate
// along the same line.
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, float s)
{
    *pOut = *pV1 + (*pV2 - *pV1) * s;
    return pOut;
}

float D3DXVec3Length(const D3DXVECTOR3* pV)
{
    return std::sqrt(D3DXVec3LengthSq(pV));
}
float D3DXVec3LengthSq(const D3DXVECTOR3* pV)
{
    return pV->x * pV->x + pV->y * pV->y + pV->z * pV->z;
}
float D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}
// Order matters, as swapping the inputs negates the result: (1,0,0) with (0,1,0) gives (0,0,1).
// The temporary is complete before the store, so pOut may be one of the inputs.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    *pOut = D3DXVECTOR3(pV1->y * pV2->z - pV1->z * pV2->y, pV1->z * pV2->x - pV1->x * pV2->z,
                        pV1->x * pV2->y - pV1->y * pV2->x);
    return pOut;
}
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    *pOut = *pV1 + *pV2;
    return pOut;
}
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    *pOut = *pV1 - *pV2;
    return pOut;
}
// Works per component, so the result need not equal either input: (1,5,2) and (3,4,2) give
// (1,4,2). Folding a set of points through this and D3DXVec3Maximize yields their bounding box
// corners.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    *pOut = D3DXVECTOR3(std::min(pV1->x, pV2->x), std::min(pV1->y, pV2->y), std::min(pV1->z, pV2->z));
    return pOut;
}
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2)
{
    *pOut = D3DXVECTOR3(std::max(pV1->x, pV2->x), std::max(pV1->y, pV2->y), std::max(pV1->z, pV2->z));
    return pOut;
}
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, float s)
{
    *pOut = *pV * s;
    return pOut;
}
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, float s)
{
    *pOut = *pV1 + (*pV2 - *pV1) * s;
    return pOut;
}
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV)
{
    // Uses the same zero guard as the 2D version. LookAt depends on it, and on pOut being allowed
    // to equal pV, when it normalises its x axis in place.
    const float len = D3DXVec3Length(pV);
    *pOut = len > 0.0f ? *pV / len : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return pOut;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    const D3DXVECTOR4 v(pV->x, pV->y, pV->z, 1.0f);
    return D3DXVec4Transform(pOut, &v, pM);
}
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    D3DXVECTOR4 v;
    D3DXVec3Transform(&v, pV, pM);
    // Perspective matrices leave a depth-dependent value in w, and dividing by it gives the
    // foreshortening. With w = 0 there is no finite point, so x, y and z are returned undivided.
    const float inv = v.w != 0.0f ? 1.0f / v.w : 1.0f;
    *pOut = D3DXVECTOR3(v.x * inv, v.y * inv, v.z * inv);
    return pOut;
}
// Row 4 is left out, so translation has no effect on a direction. The result is not renormalised
// and keeps any scale in the matrix; surface normals under non-uniform scaling need the inverse
// transpose passed as pM.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    const D3DXVECTOR3 v = *pV;
    *pOut = D3DXVECTOR3(v.x * pM->_11 + v.y * pM->_21 + v.z * pM->_31, v.x * pM->_12 + v.y * pM->_22 + v.z * pM->_32,
                        v.x * pM->_13 + v.y * pM->_23 + v.z * pM->_33);
    return pOut;
}

namespace
{
// Combines the matrices in the order a point meets them: world, then view, then projection.
// Starting from the identity lets a null pointer simply skip its stage, and sharing this between
// project and unproject keeps the two exact opposites.
D3DXMATRIX WorldViewProjection(const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (pWorld)
        m *= *pWorld;
    if (pView)
        m *= *pView;
    if (pProjection)
        m *= *pProjection;
    return m;
}
} // namespace

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT8* pViewport,
                             const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    const D3DXMATRIX m = WorldViewProjection(pProjection, pView, pWorld);
    D3DXVECTOR3 v;
    D3DXVec3TransformCoord(&v, pV, &m);
    if (pViewport)
    {
        // Maps -1..1 to the viewport's width: with X = 0 and Width = 640, -1 goes to 0, 0 to 320
        // and 1 to 640.
        v.x = float(pViewport->X) + (1.0f + v.x) * float(pViewport->Width) * 0.5f;
        // The sign of y flips because clip space points up while pixel rows count down, so y = 1
        // lands on the viewport's top edge.
        v.y = float(pViewport->Y) + (1.0f - v.y) * float(pViewport->Height) * 0.5f;
        v.z = pViewport->MinZ + v.z * (pViewport->MaxZ - pViewport->MinZ);
    }
    *pOut = v;
    return pOut;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT8* pViewport,
                               const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    D3DXMATRIX m = WorldViewProjection(pProjection, pView, pWorld);
    // Inverts in place. A combined matrix that cannot be inverted, for instance one with a zero
    // scale, ends the call here with pOut unwritten.
    if (!D3DXMatrixInverse(&m, nullptr, &m))
        return nullptr;
    D3DXVECTOR3 v = *pV;
    if (pViewport)
    {
        // Undoes the viewport mapping of D3DXVec3Project step by step: pixel 320 of a 640 wide
        // viewport at X = 0 becomes 320 * 2 / 640 - 1 = 0. Width, Height and the MinZ to MaxZ
        // range are divisors, so they must not be zero.
        v.x = (v.x - float(pViewport->X)) * 2.0f / float(pViewport->Width) - 1.0f;
        v.y = 1.0f - (v.y - float(pViewport->Y)) * 2.0f / float(pViewport->Height);
        v.z = (v.z - pViewport->MinZ) / (pViewport->MaxZ - pViewport->MinZ);
    }
    // The w divide inside D3DXVec3TransformCoord is needed on the way back too, because the
    // inverse of a perspective matrix generally yields w other than 1.
    return D3DXVec3TransformCoord(pOut, &v, &m);
}

float D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2)
{
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z + pV1->w * pV2->w;
}
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM)
{
    // Copied first so that pOut may be pV. Each result component is the dot product of the row
    // vector with one matrix column.
    const D3DXVECTOR4 v = *pV;
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = v.x * pM->m[0][c] + v.y * pM->m[1][c] + v.z * pM->m[2][c] + v.w * pM->m[3][c];
    *pOut = D3DXVECTOR4(r);
    return pOut;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut)
{
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}
// Meant for matrices that were set to the identity, not computed to it: the comparison is exact,
// so a matrix times its inverse can fail the test through rounding.
bool D3DXMatrixIsIdentity(const D3DXMATRIX* pM)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return *pM == identity;
}

namespace
{
// Cofactor expansion in double precision, so a matrix and its inverse multiply back to the identity closely.
double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    // The nine arguments are the 3x3 block row by row, expanded along its first row; the minus on
    // the middle term is that expansion's alternating sign.
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Signed minor of one element: drops its row and column, then takes the determinant of the nine
// elements left. For row 0, col 1 that leaves rows 1 to 3 of columns 0, 2 and 3.
double Cofactor(const D3DXMATRIX& m, int row, int col)
{
    double sub[9];
    int n = 0;
    for (int r = 0; r < 4; ++r)
    {
        if (r == row)
            continue;
        for (int c = 0; c < 4; ++c)
        {
            if (c != col)
                sub[n++] = m.m[r][c];
        }
    }
    const double minor = Det3(sub[0], sub[1], sub[2], sub[3], sub[4], sub[5], sub[6], sub[7], sub[8]);
    // Signs alternate like a chessboard, negative where row + col is odd, so (0,0) keeps its sign
    // and (0,1) is negated.
    return ((row + col) & 1) ? -minor : minor;
}
} // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* pM)
{
    double det = 0.0;
    // Expansion along the top row. The sum stays in double and is narrowed to float once, at the
    // return.
    for (int c = 0; c < 4; ++c)
        det += pM->m[0][c] * Cofactor(*pM, 0, c);
    return float(det);
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    // The product goes to a local because every output element needs a whole row and column of the
    // inputs; writing straight to an aliased pOut would overwrite values that later elements still
    // read.
    D3DXMATRIX out;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            out.m[r][c] = pM1->m[r][0] * pM2->m[0][c] + pM1->m[r][1] * pM2->m[1][c] + pM1->m[r][2] * pM2->m[2][c] +
                          pM1->m[r][3] * pM2->m[3][c];
        }
    }
    *pOut = out;
    return pOut;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM)
{
    // The local makes an in-place transpose possible: without it, the upper triangle would be
    // overwritten before the lower one had been read.
    D3DXMATRIX out;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = pM->m[c][r];
    }
    *pOut = out;
    return pOut;
}

// Inverse as the transposed cofactor matrix over the determinant. For a scaling by 2, 4 and 5 the
// determinant is 40 and the first cofactor 4 * 5 = 20, giving 20 / 40 = 0.5, the reciprocal of 2.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM)
{
    double cof[4][4];
    double det = 0.0;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            cof[r][c] = Cofactor(*pM, r, c);
    }
    // Reuses the top row of cofactors already computed, instead of calling D3DXMatrixDeterminant
    // and working them out again.
    for (int c = 0; c < 4; ++c)
        det += pM->m[0][c] * cof[0][c];
    // Written before the singular test, so a caller gets the 0 even when the function returns
    // null.
    if (pDeterminant)
        *pDeterminant = float(det);
    // Only an exact zero counts as singular. A nearly singular matrix passes and produces very
    // large elements.
    if (det == 0.0)
        return nullptr;
    D3DXMATRIX out;
    for (int r = 0; r < 4; ++r)
    {
        // The swapped indices cof[c][r] do the transposing; with cof[r][c] the result would be the
        // transpose of the inverse.
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = float(cof[c][r] / det);
    }
    *pOut = out;
    return pOut;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz)
{
    *pOut = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return pOut;
}
// With row vectors the fourth row is multiplied by w, so points (w = 1) move by x, y, z and
// directions (w = 0) stay put.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z)
{
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return pOut;
}
// A quarter turn takes +y to +z: (0,1,0) picks out the second row, (0, c, s) = (0,0,1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return pOut;
}
// A quarter turn takes +z to +x: (0,0,1) picks out the third row, (s, 0, c) = (1,0,0). That is why
// the minus sign sits in the first row here, unlike in the X and Z versions.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *pOut = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return pOut;
}
// A quarter turn takes +x to +y, as the first row becomes (c, s, 0) = (0,1,0).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    *pOut = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}
// The axis may have any non-zero length, since it is normalised first. A zero axis stays zero and
// leaves cos(angle) on the 3x3 diagonal, which is a scale and not a rotation.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, float angle)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, pV);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *pOut = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0, //
                       t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0, //
                       t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0, //
                       0, 0, 0, 1);
    return pOut;
}
// Expects a unit quaternion; any other length gives a matrix that is not a pure rotation. For a
// turn about z, x = y = 0 and 2 z w = 2 sin(a/2) cos(a/2) = sin(a), matching _12 of
// D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ)
{
    const float x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
    *pOut = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, //
                       2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, //
                       2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0, //
                       0, 0, 0, 1);
    return pOut;
}
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, float yaw, float pitch, float roll)
{
    D3DXMATRIX mz, mx, my;
    D3DXMatrixRotationZ(&mz, roll);
    D3DXMatrixRotationX(&mx, pitch);
    D3DXMatrixRotationY(&my, yaw);
    *pOut = mz * mx * my;
    return pOut;
}

namespace
{
// Inverse of the camera's placement, written directly: for orthonormal axes the inverse rotation
// is the transpose, hence axes in columns, and the negated dot products move the eye to the
// origin.
D3DXMATRIX ViewFromAxes(const D3DXVECTOR3& xaxis, const D3DXVECTOR3& yaxis, const D3DXVECTOR3& zaxis,
                        const D3DXVECTOR3& eye)
{
    return D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, //
                      xaxis.y, yaxis.y, zaxis.y, 0, //
                      xaxis.z, yaxis.z, zaxis.z, 0, //
                      -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1);
}

D3DXMATRIX LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& forward, const D3DXVECTOR3& up)
{
    D3DXVECTOR3 zaxis, xaxis, yaxis;
    D3DXVec3Normalize(&zaxis, &forward);
    // Crossing up with z gives a sideways axis, so up needs neither unit length nor a right angle
    // to the view direction. It must not be parallel to it, though: the cross product is then
    // zero, and so are both remaining axes.
    D3DXVec3Cross(&xaxis, &up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    // Needs no normalising, because the cross product of two perpendicular unit vectors already
    // has length 1.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    return ViewFromAxes(xaxis, yaxis, zaxis, eye);
}
} // namespace

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp)
{
    // The view looks down -z: z points from the target back to the eye.
    *pOut = LookAt(*pEye, *pEye - *pAt, *pUp);
    return pOut;
}
// Here z points from the eye to the target, so what lies ahead gets positive z: with the eye at
// (0,0,-5) and the target at the origin, the origin maps to z = 5.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp)
{
    *pOut = LookAt(*pEye, *pAt - *pEye, *pUp);
    return pOut;
}

// Depth runs from 0 at the near plane to 1 at the far plane. With zn = 1 and zf = 101, _33 and _43
// are both -1.01: z = -1 gives 0, and z = -101 gives 101, divided by w = 101 to make 1. The -1 in
// _34 sets w to -z, the distance ahead of the eye.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf)
{
    const float ys = 1.0f / std::tan(fovy * 0.5f), xs = ys / aspect;
    *pOut = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
    return pOut;
}
// Left-handed twin: _34 is +1, so w is z itself, and the depth terms change so that z = zn still
// maps to 0 and z = zf to 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf)
{
    const float ys = 1.0f / std::tan(fovy * 0.5f), xs = ys / aspect;
    *pOut = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return pOut;
}
// w stays 1, so size does not depend on distance. Visible z is negative, and -zn..-zf maps
// linearly to 0..1.
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* pOut, float w, float h, float zn, float zf)
{
    *pOut = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zn - zf), 0, 0, 0, zn / (zn - zf), 1);
    return pOut;
}
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float w, float h, float zn, float zf)
{
    *pOut = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return pOut;
}
// The fourth row recentres the box: with l = 0 and r = 640, x = 0 gives -1 and x = 320 gives 320 *
// 2 / 640 - 1 = 0. Passing b = 480 and t = 0 puts y = 0 at the top.
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, float l, float r, float b, float t, float zn, float zf)
{
    *pOut = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zn - zf), 0, //
                       (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
    return pOut;
}
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, float l, float r, float b, float t, float zn, float zf)
{
    *pOut = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0, //
                       (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut)
{
    *pOut = D3DXQUATERNION(0, 0, 0, 1);
    return pOut;
}
float D3DXQuaternionDot(const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2)
{
    return pQ1->x * pQ2->x + pQ1->y * pQ2->y + pQ1->z * pQ2->z + pQ1->w * pQ2->w;
}
float D3DXQuaternionLength(const D3DXQUATERNION* pQ)
{
    return std::sqrt(D3DXQuaternionDot(pQ, pQ));
}
// A zero quaternion stays all zeros and does not become the identity, so the result is not a
// usable rotation in that case.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    const float len = D3DXQuaternionLength(pQ);
    *pOut = len > 0.0f ? *pQ * (1.0f / len) : D3DXQUATERNION(0, 0, 0, 0);
    return pOut;
}
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    *pOut = D3DXQUATERNION(-pQ->x, -pQ->y, -pQ->z, pQ->w);
    return pOut;
}
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    // Taken before the conjugate is stored, because pOut may be pQ. For a unit quaternion the
    // squared length is 1 and the inverse equals the conjugate.
    const float lenSq = D3DXQuaternionDot(pQ, pQ);
    D3DXQuaternionConjugate(pOut, pQ);
    if (lenSq > 0.0f)
        *pOut = *pOut * (1.0f / lenSq);
    return pOut;
}
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2)
{
    // The copies allow aliasing, and the swap of names yields the first-then-second order. With
    // pQ1 = (1,0,0,0) and pQ2 = (0,1,0,0) the result is (0,0,-1,0); the opposite order would give
    // +1 in z.
    const D3DXQUATERNION a = *pQ2, b = *pQ1;                              // Hamilton product a b
    *pOut = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, //
                           a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, //
                           a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, //
                           a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return pOut;
}
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, float angle)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, pV);
    // Quaternions carry half the angle, because the rotation formula applies them on both sides of
    // the vector. A zero axis leaves only w, which is then not of unit length in general.
    const float s = std::sin(angle * 0.5f);
    *pOut = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
    return pOut;
}
// Expects a pure rotation in the upper 3x3, without scale. Each branch takes one component from
// the diagonal and gets the other three by dividing by s, which is four times that component's
// magnitude.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM)
{
    const D3DXMATRIX& m = *pM;
    const float trace = m._11 + m._22 + m._33;
    // A positive trace means w is large enough to divide by. Otherwise the branches below pick the
    // largest diagonal element: for a half turn about z the diagonal is (-1,-1,1), so the last
    // branch gets s = 4, z = 1 and w near 0.
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        *pOut = D3DXQUATERNION((m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, 0.25f * s);
    }
    else if (m._11 > m._22 && m._11 > m._33)
    {
        const float s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2.0f;
        *pOut = D3DXQUATERNION(0.25f * s, (m._12 + m._21) / s, (m._13 + m._31) / s, (m._23 - m._32) / s);
    }
    else if (m._22 > m._33)
    {
        const float s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2.0f;
        *pOut = D3DXQUATERNION((m._12 + m._21) / s, 0.25f * s, (m._23 + m._32) / s, (m._31 - m._13) / s);
    }
    else
    {
        const float s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2.0f;
        *pOut = D3DXQUATERNION((m._13 + m._31) / s, (m._23 + m._32) / s, 0.25f * s, (m._12 - m._21) / s);
    }
    return pOut;
}
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, float yaw, float pitch, float roll)
{
    // Each factor is a turn about a single axis. Since operator* applies its left operand first,
    // the product has the same roll, pitch, yaw order as the matrix version.
    const D3DXQUATERNION qRoll(0, 0, std::sin(roll * 0.5f), std::cos(roll * 0.5f));
    const D3DXQUATERNION qPitch(std::sin(pitch * 0.5f), 0, 0, std::cos(pitch * 0.5f));
    const D3DXQUATERNION qYaw(0, std::sin(yaw * 0.5f), 0, std::cos(yaw * 0.5f));
    *pOut = qRoll * qPitch * qYaw;
    return pOut;
}
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2, float t)
{
    D3DXQUATERNION q2 = *pQ2;
    float cosom = D3DXQuaternionDot(pQ1, &q2);
    // q and -q are the same rotation, so a negative dot product means the other sign of pQ2 is
    // nearer. Flipping it makes the blend take the shorter arc; at t = 1 the result is then -pQ2.
    if (cosom < 0.0f)
    {
        cosom = -cosom;
        q2 = -q2;
    }
    float s1 = 1.0f - t, s2 = t;
    // For nearly equal inputs sinom approaches 0, so the linear weights stay in use. This also
    // keeps acos away from a dot product rounded slightly above 1. Otherwise, with cosom = 0.5 and
    // t = 0.5, omega is 60 degrees and both weights are sin 30 / sin 60, about 0.577.
    if (1.0f - cosom > 1e-5f)
    {
        const float omega = std::acos(cosom), sinom = std::sin(omega);
        s1 = std::sin((1.0f - t) * omega) / sinom;
        s2 = std::sin(t * omega) / sinom;
    }
    *pOut = *pQ1 * s1 + q2 * s2;
    return pOut;
}
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, float* pAngle)
{
    // The axis is copied as it stands: for a unit quaternion its length is sin(angle / 2), and it
    // is zero for the identity. Either output pointer may be null.
    if (pAxis)
        *pAxis = D3DXVECTOR3(pQ->x, pQ->y, pQ->z);
    // The clamp absorbs rounding that leaves w just outside -1..1, where acos would return NaN.
    if (pAngle)
        *pAngle = 2.0f * std::acos(std::clamp(pQ->w, -1.0f, 1.0f));
}

float D3DXPlaneDot(const D3DXPLANE* pP, const D3DXVECTOR4* pV)
{
    return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d * pV->w;
}
float D3DXPlaneDotCoord(const D3DXPLANE* pP, const D3DXVECTOR3* pV)
{
    return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d;
}
float D3DXPlaneDotNormal(const D3DXPLANE* pP, const D3DXVECTOR3* pV)
{
    return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z;
}
// d is scaled along with the normal, which keeps the plane in place: (0,2,0,-6) becomes
// (0,1,0,-3), still y = 3. A zero normal gives all zeros, d included.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP)
{
    const float len = std::sqrt(pP->a * pP->a + pP->b * pP->b + pP->c * pP->c);
    const float inv = len > 0.0f ? 1.0f / len : 0.0f;
    *pOut = D3DXPLANE(pP->a * inv, pP->b * inv, pP->c * inv, pP->d * inv);
    return pOut;
}
// d is chosen so that pPoint itself evaluates to 0. The normal is used as given, so
// D3DXPlaneDotCoord yields true distances only if it has unit length.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal)
{
    *pOut = D3DXPLANE(pNormal->x, pNormal->y, pNormal->z, -D3DXVec3Dot(pPoint, pNormal));
    return pOut;
}
// Swapping two of the points turns the normal round. Points on one line give a zero cross product
// and therefore an all-zero plane.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3)
{
    const D3DXVECTOR3 e1 = *pV2 - *pV1, e2 = *pV3 - *pV1;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(pOut, pV1, &n);
}
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                    const D3DXVECTOR3* pV2)
{
    const D3DXVECTOR3 d = *pV2 - *pV1;
    const float denom = D3DXPlaneDotNormal(pP, &d);
    if (denom == 0.0f)
        return nullptr;
    // Fraction of the way from pV1 to pV2, not limited to 0..1, so the hit may lie beyond either
    // point. For the plane (0,1,0,-3) and a line from the origin to (0,6,0), t = 3 / 6 and the hit
    // is (0,3,0).
    const float t = -D3DXPlaneDotCoord(pP, pV1) / denom;
    *pOut = *pV1 + d * t;
    return pOut;
}

D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2, float s)
{
    *pOut = *pC1 + (*pC2 - *pC1) * s;
    return pOut;
}
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2)
{
    *pOut = D3DXCOLOR(pC1->r * pC2->r, pC1->g * pC2->g, pC1->b * pC2->b, pC1->a * pC2->a);
    return pOut;
}
