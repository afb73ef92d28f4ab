#include "actors/race/ScriptReading.h"

#include "effects/manager/EffectManager.h"

void NRaceData::RegisterEffectScript(const char* c_szFileName)
{
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        pManager->RegisterEffect(c_szFileName);
}

#include <clocale>
#include <cstdlib>
#include <locale.h>

float NRaceData::TokenToFloat(const std::string& c_rstrToken)
{
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return float(strtod_l(c_rstrToken.c_str(), nullptr, s_cLocale));
}
