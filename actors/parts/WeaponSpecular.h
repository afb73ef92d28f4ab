#pragma once
// Whether attached weapon models shine: one process-wide switch, on until a script turns it off.
void SetWeaponSpecularEnable(bool bEnable);
bool IsWeaponSpecularEnable();
