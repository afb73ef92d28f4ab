/*
 * Fits a cubic spline through time-stamped points and reads it off at whole multiples of a step.
 * SampleTraceCurve first drops repeated ages, then has Slopes solve for one slope vector per
 * remaining knot, then builds the cubic of the segment each sample falls in. Sample times only
 * grow, so the segments are walked once, from the newest knot to the oldest.
 */
#include "actors/trace/TraceCurve.h"

namespace
{
// One knot per distinct age: two samples taken in one frame share an age and would divide by zero.
std::vector<STracePoint> DistinctAges(const std::deque<STracePoint>& c_rPoints)
{
    std::vector<STracePoint> knots;
    knots.reserve(c_rPoints.size());
    for (const STracePoint& c_rPoint : c_rPoints)
        if (knots.empty() || c_rPoint.fAge > knots.back().fAge)
            knots.push_back(c_rPoint);
    return knots;
}

// Slopes D0..Dn of the spline: 2 D0 + D1 = r0; D(i-1) + 4 Di + D(i+1) = r(i-1) + ri; D(n-1) + 2 Dn = r(n-1).
std::vector<D3DXVECTOR3> Slopes(const std::vector<STracePoint>& c_rKnots)
{
    // Needs two knots or more, since r[0] is read below; the caller handles none and one itself.
    const size_t n = c_rKnots.size() - 1;
    std::vector<D3DXVECTOR3> r(n);
    for (size_t i = 0; i < n; ++i)
    {
        const float h = c_rKnots[i + 1].fAge - c_rKnots[i].fAge;
        r[i] = (c_rKnots[i + 1].v3Position - c_rKnots[i].v3Position) * (3.0f / h);
    }

    std::vector<float> factor(n + 1, 0.0f);
    std::vector<D3DXVECTOR3> slope(n + 1);
    // Forward elimination: factor[i] is what remains of the coefficient of D(i+1) once row i is
    // scaled to a diagonal of 1. It runs 1/2, then 1/(4 - 1/2) = 2/7, so the divisors stay well
    // above zero.
    factor[0] = 0.5f;
    slope[0] = r[0] * 0.5f;
    for (size_t i = 1; i < n; ++i)
    {
        factor[i] = 1.0f / (4.0f - factor[i - 1]);
        slope[i] = (r[i - 1] + r[i] - slope[i - 1]) * factor[i];
    }
    const float fLast = 1.0f / (2.0f - factor[n - 1]);
    slope[n] = (r[n - 1] - slope[n - 1]) * fLast;
    // Back substitution: slope[n] is final already, and each earlier slope needs the finished one
    // after it.
    for (size_t i = n; i-- > 0;)
        slope[i] -= slope[i + 1] * factor[i];
    return slope;
}
} // namespace

std::vector<STraceCurveSample> SampleTraceCurve(const std::deque<STracePoint>& c_rPoints, float fStep, float fSpan)
{
    std::vector<STraceCurveSample> samples;
    const std::vector<STracePoint> knots = DistinctAges(c_rPoints);
    // Written as a negation so that a NaN step is refused too; a step of zero would keep t at 0
    // and never end the loop below.
    if (knots.empty() || !(fStep > 0.0f))
        return samples;
    if (knots.size() == 1)
    {
        if (fSpan >= 0.0f)
            samples.push_back({0.0f, knots[0].v3Position});
        return samples;
    }

    const std::vector<D3DXVECTOR3> slope = Slopes(knots);
    const float fNewest = knots[0].fAge;
    size_t i = 0;
    for (size_t k = 0;; ++k)
    {
        const float t = float(k) * fStep; // no running sum: it would drift past the span's last step
        if (t > fSpan)
            break;
        // A loop, not a single test, because one step may jump several short segments: with ages
        // 0, 0.001, 0.002 and 0.01, t = 0.003 moves i from 0 to 2.
        while (i + 1 < knots.size() && t > knots[i + 1].fAge - fNewest)
            ++i;
        if (i + 1 == knots.size())
            break; // past the oldest point

        const float h = knots[i + 1].fAge - knots[i].fAge;
        const D3DXVECTOR3 dp = knots[i + 1].v3Position - knots[i].v3Position;
        const D3DXVECTOR3& d0 = slope[i];
        const D3DXVECTOR3& d1 = slope[i + 1];
        // With dp the way to the next knot, c and d make the cubic reach that knot at s = h with
        // slope d1; position and slope at s = 0 are given by the knot and d0.
        const D3DXVECTOR3 c = (dp * 3.0f - d1 * h - d0 * (2.0f * h)) / (h * h);
        const D3DXVECTOR3 d = (dp * -2.0f + (d0 + d1) * h) / (h * h * h);
        const float s = t - (knots[i].fAge - fNewest);
        samples.push_back({t, knots[i].v3Position + d0 * s + c * (s * s) + d * (s * s * s)});
    }
    return samples;
}
