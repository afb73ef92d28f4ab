/*
 * Holds one process-wide flag, read and written without any locking.
 */
#include "actors/parts/WeaponSpecular.h"

namespace
{
bool s_bWeaponSpecularEnable = true;
}

void SetWeaponSpecularEnable(bool bEnable)
{
    s_bWeaponSpecularEnable = bEnable;
}

bool IsWeaponSpecularEnable()
{
    return s_bWeaponSpecularEnable;
}
