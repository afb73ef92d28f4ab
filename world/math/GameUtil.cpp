#include "world/math/GameUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
float Lerp(float fx, float fy, float fr)
{
    return fx + (fy - fx) * fr;
}

bool BoxesApart(const SDynamicSphere& c_rA, const SDynamicSphere& c_rB)
{
    const float* a0 = &c_rA.v3Position.x;
    const float* a1 = &c_rA.v3LastPosition.x;
    const float* b0 = &c_rB.v3Position.x;
    const float* b1 = &c_rB.v3LastPosition.x;
    for (int i = 0; i < 3; ++i)
    {
        const float aMin = std::min(a0[i], a1[i]) - c_rA.fRadius;
        const float aMax = std::max(a0[i], a1[i]) + c_rA.fRadius;
        const float bMin = std::min(b0[i], b1[i]) - c_rB.fRadius;
        const float bMax = std::max(b0[i], b1[i]) + c_rB.fRadius;
        if (aMin > bMax || bMin > aMax)
            return true;
    }
    return false;
}
} // namespace

float GetSquaredDistance(const D3DXVECTOR3& c_rv3A, const D3DXVECTOR3& c_rv3B)
{
    const float dx = c_rv3A.x - c_rv3B.x;
    const float dy = c_rv3A.y - c_rv3B.y;
    const float dz = c_rv3A.z - c_rv3B.z;
    return dx * dx + dy * dy + dz * dz;
}

float ReflectDegree(float fDegree)
{
    return std::fmod(540.0f - fDegree, 360.0f);
}

float GetDegreeFromPosition(float fdx, float fdy)
{
    const float fx = std::floor(fdx);
    const float fy = std::floor(fdy);
    const float fLength = std::sqrt(fx * fx + fy * fy);
    if (!(fLength > 0.0f) || !std::isfinite(fLength))
        return 0.0f;
    const float fAngle = std::acos(std::clamp(-fy / fLength, -1.0f, 1.0f)) * 57.295776f;
    return fx < 0.0f ? 360.0f - fAngle : fAngle;
}

float GetDegreeFromPosition2(float fx1, float fy1, float fx2, float fy2)
{
    return GetDegreeFromPosition(fx2 - fx1, fy2 - fy1);
}

float GetDegreeDifference(float fa, float fb)
{
    if (fa < 180.0f)
    {
        if (fa > fb)
            return fa - fb;
        const float d = fb - fa;
        return d > 180.0f ? 360.0f - d : d;
    }
    if (fb > fa)
        return fb - fa;
    const float d = fa - fb;
    return d > 180.0f ? 360.0f - d : d;
}

int GetRotatingDirection(float fFrom, float fTo)
{
    if (fFrom < 180.0f)
    {
        if (fFrom > fTo)
            return DEGREE_DIRECTION_RIGHT;
        return 360.0f - fTo + fFrom >= 180.0f ? DEGREE_DIRECTION_LEFT : DEGREE_DIRECTION_RIGHT;
    }
    if (fTo > fFrom)
        return DEGREE_DIRECTION_LEFT;
    return 360.0f - fFrom + fTo < 180.0f ? DEGREE_DIRECTION_LEFT : DEGREE_DIRECTION_RIGHT;
}

float InterpolateDegree(float fFrom, float fTo, float fRatio)
{
    if (fFrom < fTo)
    {
        // The whole part is taken in double, so a huge angle cannot overflow an integer.
        const float fWhole = float(std::fabs(std::trunc(double(360.0f - fTo + fFrom))));
        if (fWhole >= fTo - fFrom)
            return Lerp(fFrom, fTo, fRatio);
        return Lerp(fFrom, fTo - 360.0f, fRatio) + 360.0f;
    }
    if (360.0f - fFrom + fTo > fFrom - fTo)
        return Lerp(fFrom, fTo, fRatio);
    return Lerp(fFrom, fTo + 360.0f, fRatio);
}

bool CheckCollisionSweptSphere(const SDynamicSphere& c_rA, const SDynamicSphere& c_rB)
{
    if (BoxesApart(c_rA, c_rB))
        return false;
    D3DXVECTOR3 v3OnA, v3OnB;
    ClosestPointsOfSegments(c_rA.v3LastPosition, c_rA.v3Position, c_rB.v3LastPosition, c_rB.v3Position, &v3OnA, &v3OnB);
    const float fReach = c_rA.fRadius + c_rB.fRadius;
    return GetSquaredDistance(v3OnA, v3OnB) <= fReach * fReach;
}

bool CheckCollisionSweptSphere2D(const SDynamicSphere& c_rA, const SDynamicSphere& c_rB)
{
    SDynamicSphere a = c_rA;
    SDynamicSphere b = c_rB;
    a.v3Position.z = a.v3LastPosition.z = 0.0f;
    b.v3Position.z = b.v3LastPosition.z = 0.0f;
    return CheckCollisionSweptSphere(a, b);
}
