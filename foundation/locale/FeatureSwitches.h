#pragma once
// Switches and values the scripts set for game layers that read them (text tails, character and actor drawing, the
// skill table, the item and player status).
#include "platform/Types.h"

struct SGameFeatureSwitches
{
    DWORD dwTextTailLivingTime = 5000;
    bool isHairColorEnable = false;
    bool isArmorSpecularEnable = false;
    bool isSkillEffectUpgradeEnable = false;
    int iTwoHandedWeaponAttSpeedDecreaseValue = 0;
};

SGameFeatureSwitches& GameFeatureSwitches();
