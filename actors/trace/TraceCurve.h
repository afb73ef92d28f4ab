#pragma once
// A smooth curve through time-stamped points, sampled at even age steps: a cubic spline in the age with the end
// slopes free (second derivative 0 at both ends).
#include "platform/d3d/D3DX8Math.h"

#include <deque>
#include <vector>

struct STracePoint
{
    float fAge = 0.0f;
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
};

struct STraceCurveSample
{
    float fTime = 0.0f; // age step from the newest point
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
};

// Points newest first, ages not decreasing. Samples t = 0, step, 2 step, ... while t <= span and t lies on the curve
// (within the oldest point's age from the newest). Neighbouring points of equal age count once.
std::vector<STraceCurveSample> SampleTraceCurve(const std::deque<STracePoint>& c_rPoints, float fStep, float fSpan);
