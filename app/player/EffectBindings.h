#pragma once
// The effect module's view of the character manager, bound at start-up.
#include "effects/module/EffectServices.h"

class CPythonCharacterManager;

class CEffectSelectedCharacterBinding : public IEffectSelectedCharacter
{
public:
    explicit CEffectSelectedCharacterBinding(CPythonCharacterManager& rChrMgr) : m_rChrMgr(rChrMgr) {}

    bool GetSelectedPixelPosition(D3DXVECTOR3* pv3Position) override;

private:
    CPythonCharacterManager& m_rChrMgr;
};
