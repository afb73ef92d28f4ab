#include "foundation/base/Random.h"

namespace
{
int32_t g_lRandomSeed = 1;
uint32_t g_uMsvcRandState = 1;
} // namespace

void SetRandomSeed(int32_t lSeed)
{
    g_lRandomSeed = lSeed;
}

DWORD GetRandom()
{
    // Schrage's form keeps seed * 16807 mod (2^31 - 1) inside 32 bits.
    constexpr int32_t a = 16807;
    constexpr int32_t m = 2147483647;
    constexpr int32_t q = 127773; // m / a
    constexpr int32_t r = 2836;   // m % a
    const int32_t hi = g_lRandomSeed / q;
    const int32_t lo = g_lRandomSeed % q;
    // Bounded by a * q and r * (|seed| / q), both below 2^31 in magnitude, whatever seed was set.
    int64_t next = int64_t(a) * lo - int64_t(r) * hi;
    if (next <= 0)
        next += m;
    g_lRandomSeed = int32_t(next);
    return DWORD(g_lRandomSeed);
}

DWORD GetRandomInt(DWORD dwMin, DWORD dwMax)
{
    const DWORD dwModulus = dwMax - dwMin + 1;
    if (dwModulus == 0)
        return dwMin + GetRandom();
    return dwMin + GetRandom() % dwModulus;
}

float GetRandomFloat(float fMin, float fMax)
{
    return float(GetRandom()) * (1.0f / 2147483648.0f) * (fMax - fMin) + fMin;
}

void msvc_srand(uint32_t uSeed)
{
    g_uMsvcRandState = uSeed;
}

int msvc_rand()
{
    g_uMsvcRandState = g_uMsvcRandState * 214013u + 2531011u;
    return int((g_uMsvcRandState >> 16) & 0x7FFF);
}
