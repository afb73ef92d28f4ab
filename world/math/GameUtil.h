#pragma once
// The game's angle conventions and the swept-sphere tests shared by the world, the actors and the scripts. Angles
// are degrees 0 to 360 with -y = 0, +x = 90, +y = 180, -x = 270.
#include "graphics/collision/CollisionData.h"
#include "platform/d3d/D3DX8Math.h"

enum
{
    DEGREE_DIRECTION_SAME = 0,
    DEGREE_DIRECTION_RIGHT = 1,
    DEGREE_DIRECTION_LEFT = 2,
};

float GetSquaredDistance(const D3DXVECTOR3& c_rv3A, const D3DXVECTOR3& c_rv3B);
// fmod(540 - degree, 360): the sign follows 540 - degree.
float ReflectDegree(float fDegree);
// The components are floored first; a difference that floors to (0, 0) answers 0.
float GetDegreeFromPosition(float fdx, float fdy);
float GetDegreeFromPosition2(float fx1, float fy1, float fx2, float fy2);
// 0 to 180.
float GetDegreeDifference(float fa, float fb);
// DEGREE_DIRECTION_RIGHT (towards smaller angles) or DEGREE_DIRECTION_LEFT, whichever turn is shorter; never SAME.
int GetRotatingDirection(float fFrom, float fTo);
// Not reduced to 0..360: 10 towards 350 runs from 370 to 350.
float InterpolateDegree(float fFrom, float fTo, float fRatio);

bool CheckCollisionSweptSphere(const SDynamicSphere& c_rA, const SDynamicSphere& c_rB);
// The same with heights ignored.
bool CheckCollisionSweptSphere2D(const SDynamicSphere& c_rA, const SDynamicSphere& c_rB);
