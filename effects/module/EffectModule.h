#pragma once
// Registers the script module "effect": effect scripts registered, created, moved and destroyed through the effect
// manager, and indexed flying data.
bool initeffect();
