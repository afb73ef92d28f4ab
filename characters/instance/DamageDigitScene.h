#pragma once
// The damage digits on the screen (each an effect of the effect manager), for the picture checks beside a screenshot
// (graphics/screen/SceneThings.h). Kept only while asked: otherwise a digit shown leaves nothing behind.
#include "graphics/screen/SceneThings.h"
#include "platform/Types.h"

void KeepSceneDamageDigits(bool bKeep);
// A digit of a damage number shown over the character: its place counts from the ones (0).
void NoteSceneDamageDigit(DWORD dwVID, DWORD dwDamage, DWORD dwPlace, DWORD dwEffectIndex);
// Each digit whose effect still draws a particle, "digit <vid> <damage> <place>" with the box of its quads; the
// digits whose effect has ended are forgotten.
void ListSceneDamageDigits(TSceneThings& rThings);
