/*
 * Keeps one file-wide list of shown digits, which noting fills while the switch is on and listing
 * both reads and prunes. Effects are held by index and looked up again at each listing, so an
 * ended effect is found as null instead of leaving a stale pointer. Records leave the list only
 * during a listing or when keeping is switched off.
 */
#include "characters/instance/DamageDigitScene.h"

#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"

#include <string>
#include <vector>

namespace
{
struct SShownDigit
{
    DWORD dwVID = 0;
    DWORD dwDamage = 0;
    DWORD dwPlace = 0;
    DWORD dwEffectIndex = 0;
};

bool s_bKeep = false;
std::vector<SShownDigit> s_kShown;
} // namespace

void KeepSceneDamageDigits(bool bKeep)
{
    s_bKeep = bKeep;
    if (!bKeep)
        s_kShown.clear();
}

void NoteSceneDamageDigit(DWORD dwVID, DWORD dwDamage, DWORD dwPlace, DWORD dwEffectIndex)
{
    if (s_bKeep)
        s_kShown.push_back({dwVID, dwDamage, dwPlace, dwEffectIndex});
}

void ListSceneDamageDigits(TSceneThings& rThings)
{
    const CEffectManager* pEffects = CEffectManager::InstancePtr();
    std::erase_if(s_kShown,
                  [&](const SShownDigit& c_rDigit)
                  {
                      const CEffectInstance* pEffect =
                          pEffects ? pEffects->GetInstance(c_rDigit.dwEffectIndex) : nullptr;
                      // Without an effect manager the lookup is null too, so the record is
                      // dropped.
                      if (!pEffect)
                          return true;
                      // A hidden effect still exists: its digit is left out now but kept for a
                      // later listing.
                      if (!pEffect->IsShow())
                          return false;
                      // The digit is the effect's particle; its ring or glow is not.
                      SSceneThing kThing;
                      kThing.strKind = "digit";
                      kThing.strName = std::to_string(c_rDigit.dwVID) + " " + std::to_string(c_rDigit.dwDamage) + " " +
                                       std::to_string(c_rDigit.dwPlace);
                      if (pEffect->ProjectParticles(&kThing))
                          rThings.push_back(std::move(kThing));
                      return false;
                  });
}
