#include "app/player/EffectBindings.h"

#include "characters/manager/PythonCharacterManager.h"

bool CEffectSelectedCharacterBinding::GetSelectedPixelPosition(D3DXVECTOR3* pv3Position)
{
    CInstanceBase* pInstance = m_rChrMgr.GetSelectedInstancePtr();
    if (!pInstance)
        return false;
    TPixelPosition kPosition;
    pInstance->GetPixelPosition(&kPosition);
    // y negated: pixel positions run y the other way from the scene the effect lives in, so it stands on the character.
    *pv3Position = D3DXVECTOR3(kPosition.x, -kPosition.y, kPosition.z);
    return true;
}
