#pragma once
// The engine's Park-Miller generator, and the C runtime generator of the original platform for code whose results
// depend on its exact sequence.
#include "platform/Types.h"

void SetRandomSeed(int32_t lSeed);
// Next value of the minimal standard generator, 1 .. 2147483646.
DWORD GetRandom();
// min + GetRandom() mod (max - min + 1); the full 32-bit range (modulus 0) draws GetRandom() unreduced.
DWORD GetRandomInt(DWORD dwMin, DWORD dwMax);
// A value from min towards max.
float GetRandomFloat(float fMin, float fMax);

// rand()/srand() with the original C runtime's sequence: a 15-bit result from its linear congruential step.
constexpr int MSVC_RAND_MAX = 32767;
void msvc_srand(uint32_t uSeed);
int msvc_rand();
