#pragma once
// What the effect module asks of the floors above it; the application binds the implementations. Without one, the
// module's rows that need it do only what is safe.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

// The character manager's selected character.
class IEffectSelectedCharacter : public TAbstractSingleton<IEffectSelectedCharacter>
{
public:
    // False when no character is selected; else its pixel position (y already negated).
    virtual bool GetSelectedPixelPosition(D3DXVECTOR3* pv3Position) = 0;
};

// The flying manager's indexed flying data.
class IEffectFlyingData : public TAbstractSingleton<IEffectFlyingData>
{
public:
    virtual bool RegisterIndexFlyData(DWORD dwIndex, BYTE byFlyType, const char* c_szFileName) = 0;
};
